/*
 * Puts the table's cursor modes on a widget as Qt cursor shapes, and grabs or releases the mouse
 * for it.
 */
#include "host/qt/gdi/WindowInput.h"

#include <QWidget>

namespace gdi {

namespace {

Qt::CursorShape ShapeFor(CursorMode mode)
{
    switch (mode) {
    case CursorMode::kHand:
        return Qt::PointingHandCursor;
    case CursorMode::kDrag:
        return Qt::ClosedHandCursor;
    case CursorMode::kWait:
        return Qt::WaitCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

void WidgetInput::SetCursorMode(CursorMode mode)
{
    m_mode = mode;
    m_widget.setCursor(ShapeFor(mode));
}

void WidgetInput::CaptureMouse()
{
    // The flag makes repeated calls harmless, and ReleaseMouse leaves the widget alone unless the
    // grab was made through this object.
    if (!m_captured) {
        m_widget.grabMouse();
        m_captured = true;
    }
}

void WidgetInput::ReleaseMouse()
{
    if (m_captured) {
        m_widget.releaseMouse();
        m_captured = false;
    }
}

} // namespace gdi
