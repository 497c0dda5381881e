#pragma once
// The base of the engine's on-screen controls (image button, advanced button, button frame): an
// engine object whose control record is bound to one entity, with operations that move, size,
// turn, fade, show and hide that entity, give it the capture or the focus, fill the record's
// handler slots and check whether the cursor still lies over it. The bound entity is the one the
// record names; a control without record or entity is unbound and its operations do nothing.
//
// Controls reach the engine object of their core (GameCore::GetEngineObject) for the facade's
// creation and effect operations. User-interface thread only.

#include "engine/base/Rect.h"
#include "engine/core/ControlBase.h"

#include <cstdint>

namespace engine {

class Entity;
class GameBase;

// The untargeted event that makes the engine find the control under the cursor again.
inline constexpr std::int32_t kRefreshMouseEvent = 84;
// Delivered to a control to redraw it.
inline constexpr std::int32_t kRedrawEvent = 14;

class Control : public ControlObject
{
public:
    // Binds the own record to the entity (flags 0x90: deleting either deletes the other side).
    virtual int Bind(Entity* entity);
    virtual void MoveBy(int dx, int dy);
    virtual void MoveTo(int x, int y);
    virtual void SetLayer(int z);
    virtual void SetSize(int width, int height);
    virtual void ScaleSize(double sx, double sy);
    virtual void SetAlpha(double alpha);
    virtual void SetDisplayFlags(std::uint32_t flags);
    virtual void SetClipRect(const Rect& clip);
    virtual void RotateBy(double da);
    virtual void SetAngle(double angle);
    virtual void RotateAround(int cx, int cy, double da);
    virtual void Show();
    virtual void Hide();
    virtual void SetEnabled(int on);
    virtual void CaptureOn();
    virtual void CaptureOff();
    // The previous focus control id; 0 without a record.
    virtual int SetFocus();
    virtual void ClearFocus();
    // This control becomes the child of `parent`.
    virtual int SetParentById(std::int32_t parent);
    virtual void SetParentControl(ControlRecord* parent);
    // Slot `slot` posts `code` (the slot's own number when 0) with `data` to this control.
    virtual void SetHandler(std::uint32_t slot, std::int32_t code, void* data);
    // Queues event 84 when the change of the bound entity moved it under or away from a still
    // cursor.
    virtual void HoverCheck();

    // The bound entity, nullptr when unbound.
    Entity* Bound() const;
    // The engine object of the core, nullptr when the core has none.
    GameBase* Engine() const;

protected:
    // The buttons' subscription: slots 2, 3, 4, 5 and 8 (enter, leave, press, release, click)
    // post to this very control.
    void SubscribeButtonEvents();

private:
    // Runs an entity change, updates the entity and checks the hover.
    template <typename ChangeFn> void Change(ChangeFn change, bool hover_check);
};

} // namespace engine
