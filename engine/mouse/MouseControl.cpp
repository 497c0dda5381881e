/*
 * Turns raw mouse, wheel, key and timer input into numbered events, offering each first to the
 * mouse control's own record and then, for most kinds, to one control. Input methods update
 * m_state before posting, because PostSlot copies that state into the event. OnMove also decides
 * which entity is hovered, through a hit test and the leave and enter steps, and the button
 * methods rely on that result. The moved mark and pressed_entity link the two: the mark withholds
 * presses from controls, and the pressed entity silences other controls until the capture ends.
 */
#include "engine/mouse/MouseControl.h"

#include "engine/base/EngineLog.h"
#include "engine/core/ControlRecord.h"
#include "engine/core/GameCore.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/resources/ResourceManager.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace engine {

namespace {

// Counters stop at the top instead of wrapping back below the thresholds.
void AddTick(std::uint32_t& counter)
{
    // The limit leaves room for one more tick, so the sum reaches at most the largest 32-bit
    // value.
    constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max() - MouseControl::kTickMs;
    counter = std::min(counter, kTop) + MouseControl::kTickMs;
}

} // namespace

MouseControl::MouseControl()
{
    // If no cursor port is installed yet, the arrow is only remembered, and a later ApplyCursor
    // can show it.
    SetCursorName(system_cursor::kArrow);
    ClearState();
}

void MouseControl::ClearState()
{
    m_state = MouseState {};
}

// ---- posting ----

int MouseControl::PostSlot(ControlRecord* record, int kind)
{
    if (!m_core || !record)
        return 0;
    const HandlerSlot* slot = record->GetHandler(kind);
    if (!slot)
        return 0;
    GameEvent event { slot->code, EventData::Borrowed(slot->data), slot->target };
    // A slot without data of its own gets an owned snapshot, so an event that waits in the queue
    // still shows the state at posting time, not the one at delivery.
    if (!slot->data)
        event.data = EventData::Owned(std::make_unique<MouseState>(m_state));
    // A refused post drops the event, and the copy with it.
    return m_core->PostEvent(std::move(event), post_mode::kDeliverNow);
}

int MouseControl::PostGlobal(int kind)
{
    return PostSlot(m_record, kind);
}

int MouseControl::PostToControl(ControlRecord* record, int kind)
{
    // The press capture: while one entity holds the press, only its control hears anything.
    if (m_state.pressed_entity != 0 && m_state.pressed_entity != m_state.hovered_entity)
        return 0;
    return PostSlot(record, kind);
}

ControlRecord* MouseControl::HoveredControl() const
{
    return m_core && m_state.hovered_control ? m_core->FindControl(m_state.hovered_control) : nullptr;
}

ControlRecord* MouseControl::FocusControl() const
{
    return m_core && m_core->GetFocus() ? m_core->FindControl(m_core->GetFocus()) : nullptr;
}

ControlRecord* MouseControl::FocusItemControl() const
{
    if (!m_core)
        return nullptr;
    const std::int32_t id = m_core->GetFocusEntity();
    return id ? m_core->FindControl(id) : nullptr;
}

bool MouseControl::HoveredEntityExists() const
{
    // The id alone proves nothing, since a handler may have removed the entity after it was
    // hovered.
    return m_core && m_state.hovered_entity != 0 && m_core->FindEntity(m_state.hovered_entity) != nullptr;
}

void MouseControl::ClearLongHover()
{
    m_hover_counter = 0;
    Clear(mouse_flag::kLongHover);
}

void MouseControl::ClearHover()
{
    m_state.hovered_entity = 0;
    m_state.pressed_entity = 0;
    m_state.hovered_control = 0;
}

// ---- move ----

void MouseControl::OnMove(int x, int y, int)
{
    if (x != m_state.x || y != m_state.y) {
        // 5000 lies far above the default double-click limit of 500, so two presses with a
        // movement between them count as two single presses.
        m_press_counter = kAfterMove;
        Set(mouse_flag::kMoved);
    }
    // The deltas need the old position, so they are taken before it is overwritten.
    m_state.dx = x - m_state.x;
    m_state.dy = y - m_state.y;
    m_state.x = x;
    m_state.y = y;

    PostGlobal(mouse_event::kMove);
    if (Held(mouse_flag::kLeftHeld))
        PostGlobal(mouse_event::kLeftDrag);
    if (Held(mouse_flag::kRightHeld))
        PostGlobal(mouse_event::kRightDrag);
    if (Held(mouse_flag::kLongHover))
        PostGlobal(mouse_event::kLongHoverEnd);

    // A delivered drag keeps the dragged control as the hovered one: no hit test on that move.
    const bool can_drag = Held(mouse_flag::kMoved) && HoveredEntityExists();
    bool reached = false;
    // With both buttons held the right drag goes first, and the left one is tried only if the
    // right one was not accepted.
    if (can_drag && Held(mouse_flag::kRightHeld))
        reached = PostToControl(HoveredControl(), mouse_event::kRightDrag) != 0;
    if (!reached && can_drag && Held(mouse_flag::kLeftHeld))
        reached = PostToControl(HoveredControl(), mouse_event::kLeftDrag) != 0;
    if (!reached && m_core) {
        m_state.hit_entity = m_core->GetDisplayList().HitTest(x, y);
        reached = FollowHitEntity(m_state.hit_entity);
    }
    // If no control was reached the mark stays set, and a following button press is then kept from
    // the hovered control.
    if (reached)
        Clear(mouse_flag::kMoved);
}

bool MouseControl::FollowHitEntity(std::int32_t hit)
{
    // The result says whether a control was there for the move, not whether it had a handler: a
    // control without a move slot still counts as reached.
    if (m_state.hovered_entity != 0) {
        if (hit == m_state.hovered_entity) {
            ControlRecord* control = HoveredControl();
            if (!control)
                return false;
            PostToControl(control, mouse_event::kMove);
            return true;
        }
        PostGlobal(mouse_event::kLeave);
        if (ControlRecord* control = HoveredControl()) {
            // The leave goes out before hovered_entity is cleared. PostToControl compares that
            // field with the pressed entity, so clearing it first would hide the leave from a
            // control that holds the press.
            PostToControl(control, mouse_event::kLeave);
            if (Held(mouse_flag::kLongHover))
                PostToControl(HoveredControl(), mouse_event::kLongHoverEnd);
        }
        ClearLongHover();
        m_state.hovered_entity = 0;
        m_state.hovered_control = 0;
    }
    return EnterEntity(hit);
}

bool MouseControl::EnterEntity(std::int32_t hit)
{
    const Entity* entity = hit ? m_core->FindEntity(hit) : nullptr;
    if (!entity)
        return false;
    // An entity without a control becomes hovered too, so its hover time still runs and global
    // listeners can hear the long hover.
    m_state.hovered_entity = hit;
    m_state.hovered_control = entity->GetControlId();
    m_state.entity_state = entity->GetState();
    ControlRecord* control = HoveredControl();
    if (!control)
        return false;
    PostToControl(control, mouse_event::kEnter);
    // Refresh can bring a new entity under a cursor that has not moved; its control then hears the
    // enter but no move.
    if (!Held(mouse_flag::kMoved))
        return false;
    PostToControl(HoveredControl(), mouse_event::kMove);
    return true;
}

// ---- buttons ----

void MouseControl::OnLButtonDown(int, int, int)
{
    Clear(mouse_flag::kLongHover);
    Set(mouse_flag::kLeftHeld);
    // The counter restarts at a press on a control and grows by 100 a tick. With the default of
    // 500, a second press after four ticks (400) is a double click, and after five (500) it is
    // not.
    const bool double_click = m_press_counter < m_double_click_time;
    if (double_click) {
        // If the control accepts the double click, the counter stays at this high value and a
        // quick third press counts as single.
        m_press_counter = kAfterMove;
        // Global listeners without a double-click handler get an ordinary press instead.
        if (!PostGlobal(mouse_event::kDoubleClick))
            PostGlobal(mouse_event::kLeftPress);
    } else {
        PostGlobal(mouse_event::kLeftPress);
    }
    if (!HoveredEntityExists() || !HoveredControl())
        return;
    if (double_click && PostToControl(HoveredControl(), mouse_event::kDoubleClick))
        return;
    // Double-click timing starts at a press on a control, never at a press elsewhere.
    m_press_counter = 0;
    // A handler may have released the button or moved things meanwhile.
    if (Held(mouse_flag::kLeftHeld) && !Held(mouse_flag::kMoved)) {
        PostToControl(HoveredControl(), mouse_event::kLeftPress);
        // The capture begins only after the press handlers have run, on whatever entity is hovered
        // by then.
        m_state.pressed_entity = m_state.hovered_entity;
    }
}

void MouseControl::OnLButtonUp(int, int, int)
{
    Clear(mouse_flag::kLeftHeld);
    Clear(mouse_flag::kLongHover);
    PostGlobal(mouse_event::kLeftRelease);
    PostGlobal(mouse_event::kClick);
    // Both ids are 0 when nothing was pressed or hovered; that case also ends here, with only the
    // global events sent.
    if (m_state.hovered_entity == m_state.pressed_entity) {
        m_state.pressed_entity = 0;
        // The control is checked and fetched anew for each post, since the global handlers or the
        // release handler may have removed it.
        if (HoveredEntityExists() && HoveredControl()) {
            PostToControl(HoveredControl(), mouse_event::kLeftRelease);
            PostToControl(HoveredControl(), mouse_event::kClick);
        }
        return;
    }
    // Released elsewhere: the capture ends without a release for the pressed control, and the
    // entity under the cursor is found again.
    ClearHover();
    // With the hover fields already cleared, the hit test goes straight to the enter step and
    // sends no leave. While the right button is held, Refresh does nothing and the next move finds
    // the entity.
    Refresh();
}

void MouseControl::OnRButtonDown(int, int, int)
{
    Clear(mouse_flag::kLongHover);
    Set(mouse_flag::kRightHeld);
    PostGlobal(mouse_event::kRightPress);
    // Unlike the left and third buttons, the right one does not set pressed_entity, so it starts
    // no capture.
    if (Held(mouse_flag::kRightHeld) && !Held(mouse_flag::kMoved))
        PostToControl(HoveredControl(), mouse_event::kRightPress);
}

void MouseControl::OnRButtonUp(int, int, int)
{
    Clear(mouse_flag::kRightHeld);
    Clear(mouse_flag::kLongHover);
    PostGlobal(mouse_event::kRightRelease);
    PostToControl(HoveredControl(), mouse_event::kRightRelease);
}

void MouseControl::OnButton3Down(int, int, int)
{
    Clear(mouse_flag::kLongHover);
    Set(mouse_flag::kThirdHeld);
    PostGlobal(mouse_event::kThirdPress);
    if (HoveredEntityExists() && HoveredControl() && Held(mouse_flag::kThirdHeld) &&
        !Held(mouse_flag::kMoved)) {
        PostToControl(HoveredControl(), mouse_event::kThirdPress);
        m_state.pressed_entity = m_state.hovered_entity;
    }
}

void MouseControl::OnButton3Up(int, int, int)
{
    Clear(mouse_flag::kThirdHeld);
    Clear(mouse_flag::kLongHover);
    PostGlobal(mouse_event::kThirdRelease);
    if (HoveredEntityExists() && HoveredControl())
        PostToControl(HoveredControl(), mouse_event::kThirdRelease);
    // The capture ends after the release is posted, so a control other than the pressed one does
    // not hear that release.
    m_state.pressed_entity = 0;
}

// ---- wheel and keys ----

void MouseControl::OnWheel(int, int, int delta, int)
{
    // Only the low 16 bits count, read as signed: 0xFF88 becomes -120 and so a backward turn.
    const auto wheel = static_cast<std::int16_t>(static_cast<std::uint32_t>(delta) & 0xFFFFu);
    if (wheel == 0)
        return;
    const int kind = wheel > 0 ? mouse_event::kWheelForward : mouse_event::kWheelBack;
    PostGlobal(kind);
    // The press capture applies here as well: while the pressed entity is not the hovered one, the
    // wheel reaches global listeners only.
    PostToControl(FocusItemControl(), kind);
}

void MouseControl::OnKeyDown(int key, int repeat, int flags)
{
    m_state.key_flags = static_cast<std::uint32_t>(flags);
    m_state.key_held = key;
    // A key is not reported as held and released at once, so pressing it again removes its old
    // release.
    if (m_state.key_released == key)
        m_state.key_released = 0;
    m_state.key_count = repeat;
    PostGlobal(mouse_event::kKeyDown);
    PostToControl(FocusControl(), mouse_event::kKeyDown);
    m_repeat_counter = 0;
}

void MouseControl::OnKeyUp(int key, int, int flags)
{
    m_state.key_flags = static_cast<std::uint32_t>(flags);
    m_state.key_released = key;
    // Releasing another key leaves the held one in place, but the reset below makes its repeat
    // delay start over.
    if (m_state.key_held == key)
        m_state.key_held = 0;
    PostGlobal(mouse_event::kKeyUp);
    PostToControl(FocusControl(), mouse_event::kKeyUp);
    m_repeat_counter = 0;
}

// ---- tick ----

void MouseControl::OnTimer(int)
{
    AddTick(m_press_counter);
    if (m_state.hovered_entity != 0) {
        AddTick(m_hover_counter);
        // With the default of 1500 the long hover comes on the 16th tick, at 1600; the flag then
        // keeps later ticks from raising it again.
        if (m_hover_counter > m_hover_time && !Held(mouse_flag::kLongHover)) {
            Set(mouse_flag::kLongHover);
            PostGlobal(mouse_event::kLongHover);
            PostToControl(HoveredControl(), mouse_event::kLongHover);
        }
    }
    if (m_state.key_held != 0) {
        AddTick(m_repeat_counter);
        // With the default of 500 the first repeat comes on the sixth tick. The counter is not
        // reset here, so each later tick repeats again until a key event resets it.
        if (m_repeat_counter > m_double_click_time) {
            // A bit, not a sum: adding it on every tick would carry into the bits above.
            m_state.key_flags |= kKeyRepeatFlag;
            PostGlobal(mouse_event::kKeyRepeat);
            PostToControl(FocusControl(), mouse_event::kKeyRepeat);
        }
    }
}

// ---- refresh ----

void MouseControl::Refresh()
{
    // With a button held, the OnMove below would report a drag although the cursor stands still.
    if (!m_core || Held(mouse_flag::kLeftHeld) || Held(mouse_flag::kRightHeld))
        return;
    OnMove(m_state.x, m_state.y, 0);
}

void MouseControl::ReleaseAll()
{
    // Buttons are released before the parking move. With one still held, that move would be a
    // drag, and an accepted drag skips the hit test that produces the leave event.
    if (Held(mouse_flag::kRightHeld))
        OnRButtonUp(m_state.x, m_state.y, 0);
    if (Held(mouse_flag::kLeftHeld))
        OnLButtonUp(m_state.x, m_state.y, 0);
    OnMove(kParked, kParked, 0);
}

void MouseControl::ResetRecord()
{
    if (!m_record)
        return;
    m_record->Reset();
    Refresh();
}

// ---- cursor ----

void MouseControl::SetCursorName(std::int32_t system_cursor_id)
{
    m_cursor_set = true;
    m_cursor = Cursor { Cursor::Source::System, system_cursor_id };
    ApplyCursor();
}

void MouseControl::SetCursorRes(std::string_view name)
{
    const std::int32_t value = ResourceManager::Instance().GetNamedValue(name);
    if (value == 0) {
        // No such cursor: keep the current one rather than showing none.
        WriteDailyLog("光标资源%s不存在", std::string(name).c_str());
        return;
    }
    m_cursor_set = true;
    m_cursor = Cursor { Cursor::Source::Resource, value };
    ApplyCursor();
}

void MouseControl::ApplyCursor() const
{
    if (!m_cursor_set)
        return;
    // Without a port the choice simply stays in m_cursor.
    if (CursorPort* port = GetCursorPort())
        port->set_cursor(m_cursor);
}

} // namespace engine
