/*
 * Turns the two long-hover mouse events into note events posted through the core and reports them
 * as handled. Everything else, including events arriving while the button has no core, goes to the
 * base button.
 */
#include "table/scene/ToolButton.h"

#include "engine/core/GameCore.h"
#include "engine/core/GameEvent.h"
#include "engine/mouse/MouseControl.h"

namespace table {

int ToolButton::OnEvent(const engine::GameEvent* event)
{
    if (event && GetCore()) {
        if (event->type == engine::mouse_event::kLongHover) {
            GetCore()->PostFocusEvent(kShowNoteEvent, engine::EventData::BorrowedAs(&m_label_text));
            return 1;
        }
        if (event->type == engine::mouse_event::kLongHoverEnd) {
            GetCore()->PostFocusEvent(kHideNoteEvent, engine::EventData {});
            return 1;
        }
    }
    return AdvancedButton::OnEvent(event);
}

} // namespace table
