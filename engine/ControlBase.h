#pragma once
// The interface of every engine object that receives events (the engine object, buttons, frames,
// the mouse control, the script manager). A registered object is owned by the core's
// control-object list and is reached through its own control record.

#include "engine/GameEvent.h"

#include <cstdint>

namespace engine {

class GameCore;
class ControlRecord;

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

    // The own record's id, 0 without a record.
    std::int32_t GetControlId() const;
};

} // namespace engine
