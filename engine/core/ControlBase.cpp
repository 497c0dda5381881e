/*
 * Every event counts as handled by default, and a control object is deleted through its core, by
 * way of its record when it has one.
 */
#include "engine/core/ControlBase.h"

#include "engine/core/ControlRecord.h"
#include "engine/core/GameCore.h"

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

} // namespace engine
