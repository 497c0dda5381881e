/*
 * Passes the widget's Qt events and the target's messages to the bridge, and gives the host its
 * initial update on the first show only.
 */
#include "host/qt/EngineView.h"

#include <QEvent>

namespace host {

EngineView::EngineView(platform::MessageQueue& queue, engine::HostInputOptions options, QWidget* parent)
    : QWidget(parent), platform::MessageTarget(queue), m_bridge(*this, *this, options)
{
}

EngineView::~EngineView()
{
    m_bridge.destroy();
}

platform::LResult EngineView::on_message(platform::Message& message)
{
    m_bridge.handle_message(message);
    return 0;
}

bool EngineView::event(QEvent* event)
{
    if (event->type() == QEvent::Show && !m_shown_once) {
        // Set first, so that a Show raised during the update does not repeat it.
        m_shown_once = true;
        m_bridge.host().OnInitialUpdate();
    }
    if (m_bridge.handle_event(event))
        return true;
    return QWidget::event(event);
}

} // namespace host
