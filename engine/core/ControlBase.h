#pragma once
// The interface of every engine object that receives events (the engine object, buttons, frames,
// the mouse control, the script manager). A registered object is owned by the core's
// control-object list and is reached through its own control record.

#include "engine/core/GameEvent.h"

#include <cstdint>
#include <string_view>

namespace engine {

class GameCore;
class ControlRecord;
class MouseControl;
struct MouseState;

class ControlBase
{
public:
    ControlBase() = default;
    ControlBase(const ControlBase&) = delete;
    ControlBase& operator=(const ControlBase&) = delete;
    virtual ~ControlBase() = default;

    // Releases class-wide data before the object is destroyed.
    virtual void ReleaseClassData() {}
    // Handles an event delivered to this object; nonzero means handled.
    virtual int OnEvent(const GameEvent* event);
    virtual void Attach(GameCore* core) { m_core = core; }
    // Sets up the object's handler slots once it is registered.
    virtual void Subscribe() {}

    GameCore* GetCore() const { return m_core; }
    ControlRecord* GetRecord() const { return m_record; }
    void SetRecord(ControlRecord* record) { m_record = record; }

protected:
    GameCore* m_core { nullptr };
    ControlRecord* m_record { nullptr };
};

class ControlObject : public ControlBase
{
public:
    // Deletes the object through its core: with its record when it owns one. An object never
    // attached to a core is left alone.
    virtual void Destroy();
    // The engine's cursor, through its mouse control: a system shape by id, or the cursor kept
    // under a resource name. Nothing happens without a mouse control. These and the two mouse
    // functions below are built with the mouse control (mouse/ControlObjectMouse.cpp).
    virtual void SetCursor(std::int32_t system_cursor_id);
    virtual void SetCursorRes(std::string_view name);

    // The own record's id, 0 without a record.
    std::int32_t GetControlId() const;
    // The engine's mouse control (the owner of the record whose id the core keeps as the
    // mouse-control id); null without a core or a mouse control.
    MouseControl* FindMouseControl() const;
    // The mouse control's state, null without a mouse control.
    const MouseState* GetMouseState() const;
};

} // namespace engine
