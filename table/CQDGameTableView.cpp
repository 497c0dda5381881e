#include "table/CQDGameTableView.h"

#include "client/FrameworkSeams.h"

#include <QEvent>

namespace table {

CQDGameTableView::CQDGameTableView(QWidget* parent, engine::HostInputOptions options)
    : CGameTableView(kTemplateId, parent), m_bridge(*this, *this, options)
{
    // The engine paints every pixel of the view from its own frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

CQDGameTableView::~CQDGameTableView()
{
    // The window's end: the engine shuts down (and saves what its scene keeps) while the view's
    // timers can still be killed.
    m_bridge.destroy();
}

int CQDGameTableView::AttachGame(engine::GameBase* engine)
{
    return m_bridge.host().AttachGame(engine);
}

void CQDGameTableView::SetInitOnAttach(int flag)
{
    m_bridge.host().SetInitOnAttach(flag);
}

void CQDGameTableView::OnInitialUpdate()
{
    CGameTableView::OnInitialUpdate();
    m_bridge.host().OnInitialUpdate();
}

int CQDGameTableView::OnStartEngine()
{
    return m_bridge.host().OnStartEngine();
}

void CQDGameTableView::KillTimers()
{
    m_bridge.host().KillTimers();
}

int CQDGameTableView::AddFrameTime(int ms)
{
    return m_bridge.host().AddFrameTime(ms);
}

platform::LResult CQDGameTableView::on_message(platform::Message& message)
{
    if (message.id == client::kPaneGameEntered)
        return OnStartEngine();
    // Every timer of the view goes to the host: the render and hover timers it runs itself, the
    // others (the game timer among them) to the engine.
    if (m_bridge.handle_message(message))
        return 0;
    return CGameTableView::on_message(message);
}

bool CQDGameTableView::event(QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // The pane keeps its size first; then the engine resizes its screen.
        const bool handled = CGameTableView::event(event);
        m_bridge.handle_event(event);
        return handled;
    }
    if (m_bridge.handle_event(event))
        return true;
    return CGameTableView::event(event);
}

} // namespace table
