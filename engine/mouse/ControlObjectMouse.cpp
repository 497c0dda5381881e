// The cursor and mouse-state functions of every control object: they go through the engine's
// mouse control, so they are built beside it (the core itself does not know the mouse control).

#include "engine/core/ControlBase.h"
#include "engine/core/ControlRecord.h"
#include "engine/core/GameCore.h"
#include "engine/mouse/MouseControl.h"

namespace engine {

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
