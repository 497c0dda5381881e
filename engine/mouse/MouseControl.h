#pragma once
// The engine's mouse control: the one place where the host's mouse, wheel and key input and its
// 100 ms hover tick become numbered event kinds (the handler-slot index of a control record).
// Each kind is offered to two listeners: the mouse control's own record (global listeners, who
// hear a kind wherever the cursor is) and one control — for mouse kinds the control bound to the
// entity under the cursor, for the wheel the control of the display list's captured item, for
// keys the core's focus control. A listener hears a kind when its record has a handler in that
// slot; the slot is posted through the core (targeted events are delivered at once, untargeted
// ones queued), with a copy of the mouse state as data when the slot has none.
//
// A press on an entity with a control starts the press capture: until the release no other
// control hears anything. Counters run in nominal 100 ms ticks, whatever the real interval.
//
// One per engine, registered with the core as a control object; user-interface thread only.
// Handlers run inside these calls and may change anything (hide entities, delete controls): the
// hovered entity and control are kept by id and looked up again each time.

#include "engine/core/ControlBase.h"
#include "engine/mouse/CursorPort.h"
#include "engine/mouse/MouseState.h"

#include <cstdint>
#include <string_view>

namespace engine {

class ControlRecord;

// The event kinds (handler-slot indexes) the mouse control raises.
namespace mouse_event {
inline constexpr int kMove = 1;
inline constexpr int kEnter = 2;
inline constexpr int kLeave = 3;
inline constexpr int kLeftPress = 4;
inline constexpr int kLeftRelease = 5;
inline constexpr int kRightPress = 6;
inline constexpr int kRightRelease = 7;
inline constexpr int kClick = 8;
inline constexpr int kDoubleClick = 9;
inline constexpr int kLeftDrag = 10;
inline constexpr int kRightDrag = 11;
inline constexpr int kLongHover = 12;
inline constexpr int kLongHoverEnd = 13;
inline constexpr int kWheelForward = 17;
inline constexpr int kWheelBack = 18;
inline constexpr int kThirdPress = 19;
inline constexpr int kThirdRelease = 20;
inline constexpr int kKeyRepeat = 21;
inline constexpr int kKeyDown = 22;
inline constexpr int kKeyUp = 23;
} // namespace mouse_event

class MouseControl : public ControlObject
{
public:
    static constexpr std::uint32_t kDefaultHoverTime = 1500;
    static constexpr std::uint32_t kDefaultDoubleClickTime = 500; // also the key-repeat delay
    static constexpr std::uint32_t kTickMs = 100;
    static constexpr std::uint32_t kAfterMove = 5000; // press counter after any movement
    static constexpr int kParked = -10000;            // where ReleaseAll parks the cursor

    // Arrow cursor, defaults, zeroed state.
    MouseControl();

    // Zeroes the mouse state (the subscribe step of registration).
    void Subscribe() override { ClearState(); }
    void ClearState();

    // Input, in logical coordinates. The button operations use the position of the latest move.
    void OnMove(int x, int y, int flags);
    void OnLButtonDown(int x, int y, int flags);
    void OnLButtonUp(int x, int y, int flags);
    void OnRButtonDown(int x, int y, int flags);
    void OnRButtonUp(int x, int y, int flags);
    void OnButton3Down(int x, int y, int flags);
    void OnButton3Up(int x, int y, int flags);
    // The delta is the low 16 bits of `delta`, signed.
    void OnWheel(int x, int y, int delta, int flags);
    void OnKeyDown(int key, int repeat, int flags);
    void OnKeyUp(int key, int ignored, int flags);
    // One hover tick: counts exactly 100 ms.
    void OnTimer(int tick_id);

    // Finds the entity under a still cursor again (after entities were shown, moved or removed),
    // unless the left or right button is held.
    void Refresh();
    // The mouse left the view: buttons released, cursor parked at (−10000, −10000) so every
    // hovered control gets its leave event.
    void ReleaseAll();
    // Resets the own record, then refreshes.
    void ResetRecord();

    // Cursors: a system shape by id, or the value the resource manager keeps under a name (a name
    // without a value leaves the cursor as it is). ApplyCursor shows the chosen one.
    void SetCursorName(std::int32_t system_cursor_id);
    // Every control object's SetCursorRes ends here; on the mouse control it is its own.
    void SetCursorRes(std::string_view name) override;
    void ApplyCursor() const;
    const Cursor& GetCursor() const { return m_cursor; }

    void SetHoverTime(std::uint32_t ms) { m_hover_time = ms; }

    const MouseState& State() const { return m_state; }

private:
    int PostGlobal(int kind);
    int PostToControl(ControlRecord* record, int kind);
    int PostSlot(ControlRecord* record, int kind);
    ControlRecord* HoveredControl() const;
    ControlRecord* FocusControl() const;
    ControlRecord* FocusItemControl() const;
    bool HoveredEntityExists() const;
    bool Held(std::uint32_t bit) const { return (m_state.flags & bit) != 0; }
    void Set(std::uint32_t bit) { m_state.flags |= bit; }
    void Clear(std::uint32_t bit) { m_state.flags &= ~bit; }
    void ClearLongHover();
    void ClearHover();
    // Steps 7 and 8 of a move: leave the old entity, enter the new one. True when the move reached
    // a control, so the moved mark is to be cleared.
    bool FollowHitEntity(std::int32_t hit);
    bool EnterEntity(std::int32_t hit);

    MouseState m_state {};
    std::uint32_t m_hover_time { kDefaultHoverTime };
    std::uint32_t m_double_click_time { kDefaultDoubleClickTime };
    Cursor m_cursor {};
    std::uint32_t m_hover_counter { 0 };
    std::uint32_t m_press_counter { kAfterMove }; // no press yet
    std::uint32_t m_repeat_counter { 0 };
    bool m_cursor_set { false };
};

} // namespace engine
