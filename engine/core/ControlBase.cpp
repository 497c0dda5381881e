#include "engine/core/ControlBase.h"

#include "engine/core/ControlRecord.h"
#include "engine/core/GameCore.h"
#include "engine/mouse/MouseControl.h"

namespace engine {

int ControlBase::OnEvent(const GameEvent*)
{
    return 1;
}

void ControlObject::Destroy()
{
    if (!m_core)
        return;
    if (m_record)
        m_core->DeleteControl(m_record->GetId());
    else
        m_core->RemoveControlObject(this);
}

std::int32_t ControlObject::GetControlId() const
{
    return m_record ? m_record->GetId() : 0;
}

void ControlObject::SetCursor(std::int32_t system_cursor_id)
{
    if (MouseControl* mouse = FindMouseControl())
        mouse->SetCursorName(system_cursor_id);
}

void ControlObject::SetCursorRes(std::string_view name)
{
    if (MouseControl* mouse = FindMouseControl())
        mouse->SetCursorRes(name);
}

MouseControl* ControlObject::FindMouseControl() const
{
    if (!m_core || m_core->GetMouseControlId() == 0)
        return nullptr;
    ControlRecord* record = m_core->FindControl(m_core->GetMouseControlId());
    return record ? dynamic_cast<MouseControl*>(record->GetOwner()) : nullptr;
}

const MouseState* ControlObject::GetMouseState() const
{
    const MouseControl* mouse = FindMouseControl();
    return mouse ? &mouse->State() : nullptr;
}

} // namespace engine
