#pragma once
// A horizontal bar of N button slots drawn with three picture pieces: a left end, a right end and a
// middle piece repeated once per slot. Buttons (advanced or image buttons) put into slots move,
// fade, show and hide with the frame. With its behaviour flags the frame fades in when the cursor
// enters it and out when it leaves, enabling its buttons only while shown.
//
// The frame entity (a plane, hidden at creation) is bound to the frame's record; the pieces and the
// buttons' entities are its children (deleted, moved, sized, turned, faded, shown and hidden with
// it). Slots keep their button's control id: a button deleted elsewhere leaves its slot empty.

#include "engine/game/Control.h"
#include "engine/pictures/FrameRect.h"

#include <cstdint>
#include <vector>

namespace engine {

class ControlRecord;
struct ButtonFrameDescription;

namespace frame_behaviour {
inline constexpr int kFadeWithCursor = 0x1;
inline constexpr int kEnableAfterFadeIn = 0x2;
} // namespace frame_behaviour

class BUTTONFRAME : public Control
{
public:
    static constexpr int kMaxSlots = 1024;

    struct Slot
    {
        std::int32_t x_offset { 0 }; // the slot's centre relative to the frame's centre
        std::int32_t y_offset { 0 };
        std::int32_t width { 0 };
        std::int32_t height { 0 };
        std::int32_t button { 0 };         // control id, 0 = empty
        ControlRecord* record { nullptr }; // refreshed on every look-up
        std::int32_t spare { 0 };
    };

    ~BUTTONFRAME() override = default;

    void ReleaseClassData() override;
    int OnEvent(const GameEvent* event) override;

    // N slots, the behaviour flags and the pieces' description (borrowed: the caller keeps it);
    // 1, or 0 when N is out of range.
    int Create(int slots, const ButtonFrameDescription* description, int flags);
    void AddFlags(int bits) { m_flags |= bits; }
    int SetButtonHandler(int slot, std::int32_t code, std::int32_t target);
    virtual void BuildFrame();
    virtual int Layout();
    virtual int PlaceButtons();
    // Puts a button into a slot; the slot's previous button (which stays linked to the frame).
    virtual ControlRecord* OnButton(std::uint32_t slot, ControlRecord* button);
    // Takes the slot's button out (unlinked); the button, nullptr for an empty slot.
    virtual ControlRecord* OffButton(std::uint32_t slot);
    ControlRecord* GetButton(std::uint32_t slot);
    // A new slot count (−1: the same) and description (null: the same); the buttons go back into
    // the slots that remain. Returns the number of buttons left over (deleted in mode 1, else
    // taken out), −1 when nothing changes.
    int Resize(int slots, const ButtonFrameDescription* description, int mode, int reserved);
    int GetWidth() const;
    int GetHeight() const;
    void FadeTo(double step, double target);
    void EnableButtons(int on);

    int GetSlotCount() const { return m_slot_count; }
    const Slot& SlotAt(int index) const { return m_slots[static_cast<std::size_t>(index)]; }
    std::int32_t GetFrameEntity() const { return m_frame; }
    const std::vector<std::int32_t>& Parts() const { return m_parts; }
    int GetFlags() const { return m_flags; }
    int IsFadedIn() const { return m_faded_in; }

private:
    Entity* Frame() const;
    Entity* ButtonEntity(ControlRecord* record) const;
    // The event's cursor turned back by the frame's angle, inside the frame's rectangle.
    bool CursorInside(const GameEvent& event) const;
    void DeleteParts();

    std::int32_t m_frame { 0 }; // entity id
    int m_slot_count { 0 };
    int m_part_count { 0 };
    std::vector<Slot> m_slots;
    std::vector<std::int32_t> m_parts; // 0 left end, 1 right end, 2 … N + 1 middle pieces
    int m_created { 0 };
    int m_flags { 0 };
    const ButtonFrameDescription* m_description { nullptr };
    int m_faded_in { 0 };
};

} // namespace engine
