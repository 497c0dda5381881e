/*
 * Draws a horizontal bar from picture pieces and keeps the buttons in its slots lined up with it.
 * Create makes the bound plane entity, BuildFrame adds the pieces, Layout works out the slot
 * offsets from the bar's centre and PlaceButtons moves the buttons there. Entities and buttons are
 * held as ids and looked up again before use, because they may be deleted elsewhere. Enter and
 * leave events drive the fading: m_faded_in records the direction last asked for, and
 * EnableButtons drops a request that no longer agrees with it.
 */
#include "engine/game/ButtonFrame.h"

#include "engine/base/EngineLog.h"
#include "engine/base/PlaneGeometry.h"
#include "engine/core/ControlRecord.h"
#include "engine/core/GameCore.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/GameBase.h"
#include "engine/mouse/MouseControl.h"

#include <memory>

namespace engine {

namespace {

constexpr int kBindFlags = 0x90;
constexpr std::uint32_t kPartLinks = link_flag::kButtonFramePart;
// The pieces lie one layer above the frame, so buttons need two: a frame on layer 5 has its pieces
// on 6 and its buttons on 7.
constexpr int kButtonDepthAbove = 2;
constexpr int kCancelLevel = 3;
constexpr int kDropEvents = 1;
constexpr double kFadeStep = 0.1;
constexpr int kDeleteSurplus = 1;

} // namespace

Entity* BUTTONFRAME::Frame() const
{
    return m_core && m_frame ? m_core->FindEntity(m_frame) : nullptr;
}

Entity* BUTTONFRAME::ButtonEntity(ControlRecord* record) const
{
    return record && m_core ? m_core->FindEntity(record->GetEntityId()) : nullptr;
}

void BUTTONFRAME::ReleaseClassData()
{
    m_parts.clear();
    m_slots.clear();
}

// Zero slots are valid and, with a description, give a bar of just the two ends. Without a
// description the frame has no pieces, and the slot offsets stay 0.
int BUTTONFRAME::Create(int slots, const ButtonFrameDescription* description, int flags)
{
    if (!m_core || !m_record)
        return 0;
    if (slots < 0 || slots > kMaxSlots) {
        WriteDailyLog("BUTTONFRAME::Create错误,按键数%d越界", slots);
        return 0;
    }
    m_slot_count = slots;
    m_flags = flags;
    m_description = description;
    Entity* frame =
        m_core->CreateEntity(static_cast<int>(EntityKind::Plane), "某平面", 0, 0, 0, 0, 0.0, 1, 0, 1.0);
    if (!frame)
        return 0;
    m_frame = frame->GetId();
    frame->AttachToLayer(&m_core->GetDisplayList(), GameBase::kTopLayer);
    m_core->BindControl(m_record, m_frame, kBindFlags);
    // Layout refuses to run until m_created is set, and it writes into m_slots, so both must be
    // ready before BuildFrame, which ends by calling it.
    m_created = 1;
    m_slots.assign(static_cast<std::size_t>(slots), Slot {});
    if (description)
        BuildFrame();
    return 1;
}

// Here `slot` is a handler slot of the frame's own record, not a button slot. Unlike
// Control::SetHandler, a code of 0 is passed on as it is.
int BUTTONFRAME::SetButtonHandler(int slot, std::int32_t code, std::int32_t target)
{
    if (!m_created || !m_record) {
        WriteLogText("按键框控件设定错误，框体尚未初始化");
        return 0;
    }
    if (slot < 0)
        return 0;
    return m_record->SetHandler(static_cast<unsigned>(slot), code, target, nullptr);
}

void BUTTONFRAME::BuildFrame()
{
    Entity* frame = Frame();
    if (!m_description || !frame)
        return;
    const FrameRect& left = m_description->left;
    const FrameRect& right = m_description->right;
    const FrameRect& middle = m_description->middle;
    // Two ends plus one middle piece per slot. The width is their sum, while the height comes from
    // the left end alone: ends of 10 and three middles of 40 make 140.
    m_part_count = m_slot_count + 2;
    m_parts.assign(static_cast<std::size_t>(m_part_count), 0);
    frame->SetSize(m_slot_count * middle.width + right.width + left.width, left.height);
    frame->Update();
    const int z = frame->GetLayer();
    // A frame rebuilt while it is shown (a new skin) shows its new parts at once.
    const int shown = frame->GetShown() ? 1 : 0;
    for (int i = 0; i < m_part_count; ++i) {
        const FrameRect& rect = i == 0 ? left : i == 1 ? right : middle;
        Entity* part = m_core->CreateEntity(static_cast<int>(EntityKind::Sprite), "框体位图", 0, 0,
                                            rect.width, rect.height, 0.0, z + 1, shown, 1.0);
        // A piece that could not be created keeps id 0, so the other indexes still match their
        // slots and DeleteParts skips it.
        if (!part)
            continue;
        SpriteEntity(*part).SetImageArgs(rect.image, rect.x, rect.y, rect.width, rect.height, 0, kKeyColour);
        part->AttachToLayer(&m_core->GetDisplayList(), GameBase::kTopLayer);
        m_core->AddChildPtr(frame, part, static_cast<int>(kPartLinks));
        m_parts[static_cast<std::size_t>(i)] = part->GetId();
    }
    Layout();
}

// Lays the pieces edge to edge from the frame's left side and stores each middle piece's centre as
// a slot offset. With the frame at x 200 and widths 10, 40, 40, 40 and 10, the cursor starts at
// 200 − 70 = 130. The left end is centred on 135, the middles on 160, 200 and 240, giving offsets
// −40, 0 and 40, and the right end on 265.
int BUTTONFRAME::Layout()
{
    Entity* frame = Frame();
    if (!m_created || !frame)
        return 0;
    const int x = frame->GetX();
    const int y = frame->GetY();
    int cursor = x - (frame->GetWidth() + 1) / 2;
    auto place = [&](std::int32_t id) -> int {
        Entity* part = m_core->FindEntity(id);
        if (!part)
            return x;
        const int centre = cursor + (part->GetWidth() + 1) / 2;
        part->MoveTo(centre, y);
        part->Update();
        cursor += part->GetWidth();
        return centre;
    };
    if (m_part_count > 0) {
        place(m_parts[0]);
        for (int k = 0; k < m_slot_count && k + 2 < m_part_count; ++k) {
            const int centre = place(m_parts[static_cast<std::size_t>(k + 2)]);
            m_slots[static_cast<std::size_t>(k)].x_offset = centre - x;
            m_slots[static_cast<std::size_t>(k)].y_offset = 0;
        }
        // The right end is stored second but placed last, because the cursor reaches its position
        // only after the middles.
        place(m_parts[1]);
    }
    return PlaceButtons();
}

// Works from the offsets Layout stored, so it has to run after them. The result counts the buttons
// whose record still exists, including those without an entity to move.
int BUTTONFRAME::PlaceButtons()
{
    Entity* frame = Frame();
    int placed = 0;
    for (int k = 0; k < m_slot_count; ++k) {
        ControlRecord* record = GetButton(static_cast<std::uint32_t>(k));
        if (!record)
            continue;
        const Slot& slot = m_slots[static_cast<std::size_t>(k)];
        if (Entity* entity = ButtonEntity(record); entity && frame) {
            entity->MoveTo(frame->GetX() + slot.x_offset, frame->GetY() + slot.y_offset);
            entity->Update();
        }
        record->SendToOwner(kRedrawEvent, nullptr);
        ++placed;
    }
    return placed;
}

// Resolves the stored id afresh, which turns a deleted button into nullptr instead of a stale
// pointer. A negative index cast to unsigned becomes huge and fails the range test.
ControlRecord* BUTTONFRAME::GetButton(std::uint32_t slot)
{
    if (slot >= static_cast<std::uint32_t>(m_slot_count)) {
        WriteLogText("BUTTONFRAME::GetButton错误,一个越界的请求");
        return nullptr;
    }
    Slot& s = m_slots[slot];
    s.record = s.button != 0 && m_core ? m_core->FindControl(s.button) : nullptr;
    return s.record;
}

ControlRecord* BUTTONFRAME::OnButton(std::uint32_t slot, ControlRecord* button)
{
    if (slot >= static_cast<std::uint32_t>(m_slot_count)) {
        WriteLogText("BUTTONFRAME::OnButton()错误,一个越界的请求");
        return nullptr;
    }
    ControlRecord* previous = GetButton(slot);
    if (button == previous)
        return previous;
    Slot& s = m_slots[slot];
    s.record = button;
    s.button = button ? button->GetId() : 0;
    Entity* frame = Frame();
    if (Entity* entity = ButtonEntity(button); entity && frame) {
        entity->SetLayer(frame->GetLayer() + kButtonDepthAbove);
        frame->AddLink(entity, kPartLinks);
    }
    PlaceButtons();
    return previous;
}

ControlRecord* BUTTONFRAME::OffButton(std::uint32_t slot)
{
    if (slot >= static_cast<std::uint32_t>(m_slot_count)) {
        WriteLogText("BUTTONFRAME::OffButton()错误,一个越界的请求");
        return nullptr;
    }
    ControlRecord* button = GetButton(slot);
    if (!button)
        return nullptr;
    if (Entity* frame = Frame(); frame && button->GetEntityId() != 0)
        frame->RemoveLink(button->GetEntityId());
    // The id has to be gone before PlaceButtons runs, or the button just taken out would be moved
    // and redrawn with the rest.
    m_slots[slot] = Slot {};
    PlaceButtons();
    return button;
}

void BUTTONFRAME::DeleteParts()
{
    Entity* frame = Frame();
    for (std::int32_t id : m_parts) {
        if (id == 0)
            continue;
        if (frame)
            frame->RemoveLink(id);
        m_core->DeleteEntity(id);
    }
    m_parts.clear();
    m_part_count = 0;
}

// Empties the slots, rebuilds the pieces and puts the buttons back by index. Going from five full
// slots to three returns buttons 0 to 2 to their places; 3 and 4 are the surplus, so the result is
// 2. Growing leaves no surplus.
int BUTTONFRAME::Resize(int slots, const ButtonFrameDescription* description, int mode, int)
{
    if (!m_created)
        return -1;
    // Descriptions are compared by address: one edited in place, with the slot count unchanged, is
    // taken as no change.
    if (slots == m_slot_count && description == m_description)
        return -1;
    if (slots < -1 || slots > kMaxSlots) {
        WriteDailyLog("BUTTONFRAME::Resize错误,按键数%d越界", slots);
        return -1;
    }
    if (slots == -1)
        slots = m_slot_count;
    if (!description)
        description = m_description;
    // The buttons are looked up again by id after every step: a step may delete some.
    std::vector<std::int32_t> kept;
    for (int k = 0; k < m_slot_count; ++k) {
        ControlRecord* button = OffButton(static_cast<std::uint32_t>(k));
        kept.push_back(button ? button->GetId() : 0);
    }
    m_slot_count = slots;
    m_slots.assign(static_cast<std::size_t>(slots), Slot {});
    DeleteParts();
    m_description = description;
    if (description)
        BuildFrame();
    // With a description, BuildFrame has already run Layout here, so OnButton places each button
    // by the new offsets.
    for (int k = 0; k < static_cast<int>(kept.size()) && k < slots; ++k)
        if (ControlRecord* button =
                kept[static_cast<std::size_t>(k)] ? m_core->FindControl(kept[k]) : nullptr)
            OnButton(static_cast<std::uint32_t>(k), button);
    PlaceButtons();
    int surplus = 0;
    for (std::size_t k = static_cast<std::size_t>(slots); k < kept.size(); ++k) {
        if (kept[k] == 0 || !m_core->FindControl(kept[k]))
            continue;
        ++surplus;
        if (mode == kDeleteSurplus)
            m_core->DeleteControl(kept[k]);
    }
    return surplus;
}

int BUTTONFRAME::GetWidth() const
{
    const Entity* frame = Frame();
    return frame ? frame->GetWidth() : 0;
}

int BUTTONFRAME::GetHeight() const
{
    const Entity* frame = Frame();
    return frame ? frame->GetHeight() : 0;
}

// The comparison is strict, so a cursor exactly on an edge is outside. Turning the cursor lets a
// tilted frame be tested against upright edges.
bool BUTTONFRAME::CursorInside(const GameEvent& event) const
{
    const MouseState* mouse = event.data.typed<MouseState>();
    const Entity* frame = Frame();
    if (!mouse || !frame)
        return false;
    const Point cursor =
        RotatePoint(Point { mouse->x, mouse->y }, frame->GetX(), frame->GetY(), frame->GetAngle(), 0);
    return frame->GetLeft() < cursor.x && cursor.x < frame->GetRight() && frame->GetTop() < cursor.y &&
           cursor.y < frame->GetBottom();
}

int BUTTONFRAME::OnEvent(const GameEvent* event)
{
    if (!event)
        return 0;
    switch (event->type) {
    case mouse_event::kEnter:
        if (!(m_flags & frame_behaviour::kFadeWithCursor))
            return 0;
        if (CursorInside(*event) && !m_faded_in) {
            m_faded_in = 1;
            FadeTo(kFadeStep, 1.0);
        }
        return 1;
    case mouse_event::kLeave:
        if (!(m_flags & frame_behaviour::kFadeWithCursor))
            return 0;
        // Only a cursor that really left: a leave reported while it is still over the frame (a
        // button took the hover) keeps the frame up.
        if (event->data.typed<MouseState>() && !CursorInside(*event) && m_faded_in) {
            // The state must be cleared first, because EnableButtons(0) gives up while m_faded_in
            // is set.
            m_faded_in = 0;
            EnableButtons(0);
            FadeTo(-kFadeStep, 0.0);
        }
        return 1;
    case kRedrawEvent:
        if (m_flags & frame_behaviour::kEnableAfterFadeIn)
            EnableButtons(1);
        return 0;
    default:
        return 0;
    }
}

// The sign of `step` picks the branch. A fade-in hands over a redraw event for this control, which
// OnEvent can answer by enabling the buttons. A fade-out passes code 0 and disables sprite and
// text buttons before it starts.
void BUTTONFRAME::FadeTo(double step, double target)
{
    if (!m_record || !m_core)
        return;
    GameBase* engine = Engine();
    Entity* frame = Frame();
    if (!engine || !frame)
        return;
    engine->AddCommand(m_frame, kCancelLevel, kDropEvents);
    std::int32_t code = 0;
    std::int32_t event_target = 0;
    EventData data;
    if (step > 0) {
        code = kRedrawEvent;
        event_target = GetControlId();
        auto block = std::make_unique<MouseState>();
        block->hovered_control = GetControlId();
        data = EventData::Owned(std::move(block));
    } else {
        for (int k = 0; k < m_slot_count; ++k) {
            ControlRecord* record = GetButton(static_cast<std::uint32_t>(k));
            Entity* entity = ButtonEntity(record);
            if (!entity)
                continue;
            if (entity->GetKind() == EntityKind::Sprite)
                SpriteEntity(*entity).SetBackColour(kKeyColour);
            else if (entity->GetKind() == EntityKind::Text)
                TextEntity(*entity).SetBackgroundColour(kKeyColour);
            else
                continue;
            entity->Update();
            record->SetEnabled(0);
        }
    }
    engine->ApplyScale(Frame(), step, target, 0, 0, code, std::move(data), 0, event_target);
}

void BUTTONFRAME::EnableButtons(int on)
{
    for (int k = 0; k < m_slot_count; ++k) {
        ControlRecord* record = GetButton(static_cast<std::uint32_t>(k));
        Entity* entity = ButtonEntity(record);
        if (!entity || (entity->GetKind() != EntityKind::Sprite && entity->GetKind() != EntityKind::Text))
            continue;
        // Enabling needs m_faded_in set, disabling needs it clear. The test is made for each slot,
        // so if the state turns round during the loop, the remaining buttons are left alone.
        if (on ? !m_faded_in : m_faded_in)
            return;
        record->SetEnabled(on ? 1 : 0);
        // Looked up again in case the button was deleted by the call above, which would leave the
        // earlier pointer dangling.
        if ((record = GetButton(static_cast<std::uint32_t>(k))))
            record->SendToOwner(kRedrawEvent, nullptr);
    }
}

} // namespace engine
