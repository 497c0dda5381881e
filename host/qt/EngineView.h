#pragma once
// A widget that hosts one engine object: a platform message target on the GUI queue whose timers
// drive the engine, with an EngineWidgetBridge for its events. The engine's screen is set up when
// the view is first shown (or at start, without the first-update flag); the owner attaches the
// engine and starts it (EngineHost::AttachGame, EngineHost::OnStartEngine). Closing the view shuts
// the engine down.

#include "host/qt/EngineWidgetBridge.h"
#include "platform/MessageTarget.h"

#include <QWidget>

namespace host {

class EngineView : public QWidget, public platform::MessageTarget
{
    Q_OBJECT
public:
    EngineView(platform::MessageQueue& queue, engine::HostInputOptions options = {},
               QWidget* parent = nullptr);
    ~EngineView() override;

    engine::EngineHost& host() { return m_bridge.host(); }
    EngineWidgetBridge& bridge() { return m_bridge; }

    platform::LResult on_message(platform::Message& message) override;

protected:
    bool event(QEvent* event) override;

private:
    EngineWidgetBridge m_bridge;
    bool m_shown_once { false };
};

} // namespace host
