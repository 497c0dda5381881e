#pragma once
// The engine's drawn button: a text entity whose canvas the button repaints from a small
// description (a fill colour or a picture rectangle, a one-pixel border, a rich-text label at a
// position) and whose alpha shows its state — 1.0 hovered, 0.8 idle, 0.3 pressed or disabled. It
// plays program sounds on hover, leave and press, reacts to a hot key, posts a click event, and
// saves and restores its settings through events 72/73 (an AdvancedButtonSettings block) and its
// extra block through 75/76 (a byte vector); those four leave the block with its sender.
//
// Two variants: the table scene's button and the engine's own (message boxes), which deletes
// itself — or the entity it is a child of, with close-on-click — when clicked. A button deleted
// from its own handler lives until that delivery has returned (the core defers its destruction).

#include "engine/core/GameEvent.h"
#include "engine/game/Control.h"
#include "engine/pictures/FrameRect.h"
#include "engine/pixels/Colour.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace button_state {
inline constexpr std::int32_t kHovered = 0x1;
inline constexpr std::int32_t kIdle = 0x2;
inline constexpr std::int32_t kPressed = 0x4; // pressed or disabled
} // namespace button_state

namespace button_background {
inline constexpr std::int32_t kFill = 2;
inline constexpr std::int32_t kPicture = 3;
} // namespace button_background

// Events an advanced button answers besides the mouse kinds.
namespace button_event {
inline constexpr std::int32_t kSetCaption = 71;   // data: std::string, the new label fitted to the button
inline constexpr std::int32_t kSaveSettings = 72; // data: AdvancedButtonSettings, filled in
inline constexpr std::int32_t kLoadSettings = 73; // data: AdvancedButtonSettings, taken over
inline constexpr std::int32_t kSaveExtra = 75;    // data: std::vector<std::uint8_t>, filled in
inline constexpr std::int32_t kLoadExtra = 76;    // data: std::vector<std::uint8_t>, copied in
} // namespace button_event

// Every setting of a button (what events 72 and 73 carry).
struct AdvancedButtonSettings
{
    std::int32_t background_mode { 0 };
    std::string label_text; // at most 255 bytes
    std::int32_t label_x { 0 };
    std::int32_t label_y { 0 };
    ColourRef blend_colour { 0 };
    ColourRef fill_colour { kKeyColour };
    ColourRef border_colour { kKeyColour };
    FrameRect picture {};
    double picture_alpha { 0.0 };
    double picture_angle { 0.0 };
    std::int32_t state { button_state::kHovered | button_state::kIdle };
    std::int32_t hot_key { 0 };
    std::int32_t click_code { 0 };
    void* click_data { nullptr }; // the caller's, posted borrowed
    std::int32_t click_target { 0 };
    std::int32_t enter_sound { 0 }; // program sound numbers, 0 = silent
    std::int32_t press_sound { 0 };
    std::int32_t leave_sound { 0 };
    void* user_data { nullptr };
    std::int32_t close_on_click { 0 };
};

class AdvancedButton : public Control
{
public:
    enum class Variant
    {
        Table,
        Engine,
    };
    static constexpr std::size_t kMaxLabel = 255;

    explicit AdvancedButton(Variant variant = Variant::Table) : m_variant(variant) {}

    void ReleaseClassData() override;
    int OnEvent(const GameEvent* event) override;
    // Slots 2, 3, 4, 5 and 8 post to this button (as the image button's).
    void Subscribe() override;

    // The label on its own entity, hidden or shown, posting `code` when clicked.
    void Create(std::int32_t code, int x, int y, int width, int height, int shown);
    // The label through the engine object's text factory (shared renderer), with a click event
    // whose data stays the caller's: the button lends it to every click.
    void CreateImage(std::int32_t target, std::int32_t code, void* data, int x, int y, int width, int height,
                     int shown);

    void SetText(int x, int y, std::string_view text, int redraw);
    void SetTextFit(std::string_view text, int pad_x, int pad_y, int redraw, int size);
    void SetTextColour(ColourRef colour, int redraw);
    void SetColour(ColourRef colour);
    void SetBackColour(ColourRef colour, int redraw);
    void SetImageFrame(const FrameRect* rect, double angle, double alpha, int redraw);
    void SetBorderColour(ColourRef colour, int redraw);
    void SetUserData(void* data) { m_settings.user_data = data; }
    void* GetUserData() const { return m_settings.user_data; }
    void SetCloseOnClick(int on) { m_settings.close_on_click = on; }
    void SetHotKey(std::int32_t key) { m_settings.hot_key = key; }
    void SetSounds(std::int32_t enter, std::int32_t press, std::int32_t leave);

    virtual void OnHover();
    void Redraw();
    // The engine variant's event handling: a click also deletes the button (or its box).
    int OnEventClose(const GameEvent* event);

    const AdvancedButtonSettings& Settings() const { return m_settings; }
    std::int32_t GetLabel() const { return m_label; }
    const std::vector<std::uint8_t>& Extra() const { return m_extra; }

protected:
    // The table variant's handling of every code.
    int HandleEvent(const GameEvent* event);

private:
    Entity* Label() const;
    void SetLabelAlpha(double alpha);
    void PlaySound(std::int32_t number);
    void PostClick();

    Variant m_variant;
    std::int32_t m_label { 0 }; // entity id
    AdvancedButtonSettings m_settings;
    std::vector<std::uint8_t> m_extra; // nothing fills it but event 76
};

} // namespace engine
