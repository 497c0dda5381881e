#pragma once
// The table scene's picture button: a strip with one frame per state (0 normal, 1 hover,
// 2 pressed, 3 disabled) on a sprite far outside the view until placed, a text entity of the same
// size lying over it for the game to paint on, sounds for hover, leave and press, a hot key, and
// the click event it posts. Its own record posts enter, leave, press, release and click to it.

#include "engine/base/ScriptValue.h"
#include "engine/core/GameEvent.h"
#include "engine/game/Control.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameCore;

// Plays a control's sound: nothing for a value without type or the number 0, the program sound
// of a number, else the file of that name in the sound folder (a plain file name only).
void PlayControlSound(GameCore& core, const ScriptValue& sound);

class ImageButton : public Control
{
public:
    static constexpr int kStateNormal = 0;
    static constexpr int kStateHover = 1;
    static constexpr int kStatePressed = 2;
    static constexpr int kStateDisabled = 3;

    ~ImageButton() override = default;

    void ReleaseClassData() override;
    // Always 1.
    int OnEvent(const GameEvent* event) override;
    // Slots 2, 3, 4, 5 and 8 post to this button.
    void Subscribe() override;

    // Builds the sprite of the named picture's first frame, the click event and the overlay; the
    // result of linking the overlay to the sprite.
    virtual int Create(std::string_view picture, std::int32_t code, void* data, std::int32_t target);
    // Shows the state's frame (modulo the frame count); that frame's duration.
    virtual int SetState(int state);
    // A switch's button: latched (the switch is on), it rests on its pressed frame instead of its
    // normal one and its overlay shows a lit lamp at its right end, so that the player sees which
    // way the switch stands.
    void SetLatched(bool latched);
    bool IsLatched() const { return m_latched; }

    std::string GetName() const { return m_name.Text(); }
    void SetName(std::string_view name) { m_name.AssignText(name); }
    void SetStrings(const ScriptValue& press, const ScriptValue& enter, const ScriptValue& leave);
    void SetHotKey(std::int32_t key) { m_hot_key = key; }
    std::int32_t GetHotKey() const { return m_hot_key; }

    std::int32_t GetImage() const { return m_image; }
    std::int32_t GetOverlay() const { return m_overlay; }
    std::int32_t GetClickCode() const { return m_click_code; }
    // 0: a click posts nothing.
    void SetClickCode(std::int32_t code) { m_click_code = code; }

private:
    void PostClick();
    int RestingState() const { return m_latched ? kStatePressed : kStateNormal; }
    void DrawLamp();

    std::int32_t m_overlay { 0 }; // entity ids
    std::int32_t m_image { 0 };
    ScriptValue m_enter_sound;
    ScriptValue m_leave_sound;
    ScriptValue m_press_sound;
    ScriptValue m_name;
    std::int32_t m_click_code { 0 };
    void* m_click_data { nullptr }; // the caller's, posted borrowed
    std::int32_t m_click_target { 0 };
    std::int32_t m_hot_key { 0 };
    bool m_latched { false };
    std::vector<std::uint8_t> m_extra; // nothing fills it; freed with the button
};

} // namespace engine
