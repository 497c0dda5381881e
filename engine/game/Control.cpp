/*
 * Applies moves, sizes, turns and other changes to the one entity that a control's record is bound
 * to. The entity operations pass a small function to Change, which finds the entity, runs the
 * function, updates the entity and, where asked, calls HoverCheck. HoverCheck queues a refresh
 * event when the hovered entity no longer agrees with the cursor position. Handler, focus, capture
 * and parent calls go through the record or the core instead.
 */
#include "engine/game/Control.h"

#include "engine/base/PlaneGeometry.h"
#include "engine/core/ControlRecord.h"
#include "engine/core/GameCore.h"
#include "engine/entities/Entity.h"
#include "engine/game/GameBase.h"
#include "engine/mouse/MouseControl.h"
#include "engine/mouse/MouseState.h"

namespace engine {

namespace {
constexpr int kBindFlags = 0x90;
} // namespace

Entity* Control::Bound() const
{
    if (!m_core || !m_record || m_record->GetEntityId() == 0)
        return nullptr;
    return m_core->FindEntity(m_record->GetEntityId());
}

GameBase* Control::Engine() const
{
    return m_core ? dynamic_cast<GameBase*>(m_core->GetEngineObject()) : nullptr;
}

template <typename ChangeFn> void Control::Change(ChangeFn change, bool hover_check)
{
    Entity* entity = Bound();
    if (!entity)
        return;
    change(*entity);
    // The update comes before HoverCheck, so that the edges compared with the cursor are those of
    // the changed entity.
    entity->Update();
    if (hover_check)
        HoverCheck();
}

int Control::Bind(Entity* entity)
{
    if (!m_core)
        return 0;
    return m_core->BindControl(m_record, entity ? entity->GetId() : 0, kBindFlags);
}

void Control::MoveBy(int dx, int dy)
{
    Change([&](Entity& e) { e.MoveBy(dx, dy); }, true);
}

void Control::MoveTo(int x, int y)
{
    Change([&](Entity& e) { e.MoveTo(x, y); }, true);
}

void Control::SetLayer(int z)
{
    Change([&](Entity& e) { e.SetLayer(z); }, true);
}

void Control::SetSize(int width, int height)
{
    Change([&](Entity& e) { e.SetSize(width, height); }, true);
}

void Control::ScaleSize(double sx, double sy)
{
    Change([&](Entity& e) { e.ScaleSize(sx, sy); }, true);
}

// Alpha and clip changes skip the hover check, whose test reads the entity's edges and shown state
// but neither of these values.
void Control::SetAlpha(double alpha)
{
    Change([&](Entity& e) { e.SetAlpha(alpha); }, false);
}

void Control::SetDisplayFlags(std::uint32_t flags)
{
    Change([&](Entity& e) { e.SetFlags(flags); }, true);
}

void Control::SetClipRect(const Rect& clip)
{
    Change([&](Entity& e) { e.SetClipRect(clip); }, false);
}

void Control::RotateBy(double da)
{
    Change([&](Entity& e) { e.RotateBy(da); }, true);
}

void Control::SetAngle(double angle)
{
    Change([&](Entity& e) { e.SetAngle(angle); }, true);
}

void Control::RotateAround(int cx, int cy, double da)
{
    Change([&](Entity& e) { e.RotateAround(cx, cy, da); }, true);
}

void Control::Show()
{
    Change([](Entity& e) { e.Show(); }, true);
}

void Control::Hide()
{
    Change([](Entity& e) { e.Hide(); }, true);
}

// This changes the record rather than the entity, so it does not go through Change and calls
// HoverCheck itself.
void Control::SetEnabled(int on)
{
    if (!m_record)
        return;
    m_record->SetEnabled(on);
    HoverCheck();
}

void Control::CaptureOn()
{
    if (!Bound())
        return;
    m_core->CaptureOn(GetControlId());
    m_core->PostFocusEvent(kRefreshMouseEvent, EventData {});
}

void Control::CaptureOff()
{
    if (!Bound())
        return;
    m_core->CaptureOff(GetControlId());
    m_core->PostFocusEvent(kRefreshMouseEvent, EventData {});
}

int Control::SetFocus()
{
    if (!m_core || !m_record)
        return 0;
    return m_core->SetFocus(GetControlId());
}

// Drops the focus whichever control holds it; there is no test that it is this one.
void Control::ClearFocus()
{
    if (m_core)
        m_core->SetFocus(0);
}

int Control::SetParentById(std::int32_t parent)
{
    if (!m_core || !m_record)
        return 0;
    return m_core->AddChildControlById(parent, GetControlId());
}

void Control::SetParentControl(ControlRecord* parent)
{
    if (m_core && m_record)
        m_core->AddChildControl(parent, m_record);
}

void Control::SetHandler(std::uint32_t slot, std::int32_t code, void* data)
{
    if (slot >= kHandlerSlotCount || !m_record)
        return;
    // Code 0 stands for the slot's own number: slot 8 with code 0 posts 8, with code 30 it posts
    // 30.
    m_record->SetHandler(slot, code != 0 ? code : static_cast<std::int32_t>(slot), GetControlId(), data);
}

void Control::SubscribeButtonEvents()
{
    if (!m_record)
        return;
    // Each kind serves as both slot and code, so OnEvent can switch on the same constants.
    for (int kind : { mouse_event::kEnter, mouse_event::kLeave, mouse_event::kLeftPress,
                      mouse_event::kLeftRelease, mouse_event::kClick })
        m_record->SetHandler(static_cast<unsigned>(kind), kind, GetControlId(), nullptr);
}

void Control::HoverCheck()
{
    Entity* entity = Bound();
    if (!entity || !entity->GetHitTestable())
        return;
    const MouseState* mouse = GetMouseState();
    if (!mouse)
        return;
    const EntityTransform t = entity->GetState();
    Point cursor { mouse->x, mouse->y };
    // The cursor is turned about the entity's position, so a tilted entity can be compared by its
    // upright edges.
    if (t.angle != 0.0)
        cursor = RotatePoint(cursor, t.x, t.y, t.angle, 0);
    const bool inside = entity->GetLeft() < cursor.x && cursor.x < entity->GetRight() &&
                        entity->GetTop() < cursor.y && cursor.y < entity->GetBottom();
    const bool hovered = mouse->hovered_entity == entity->GetId();
    const bool shown = entity->GetShown() != 0;
    // A refresh is due when the mouse state and the geometry disagree: the entity is marked
    // hovered but is hidden or no longer under the cursor, or it is shown under the cursor without
    // being marked. If they agree, nothing is queued.
    const bool changed = hovered ? !(shown && inside) : (shown && inside);
    if (changed)
        m_core->SendEvent(0, kRefreshMouseEvent, EventData {}, post_mode::kQueue);
}

} // namespace engine
