#include "table/frame/CQDGameTableView.h"

#include "client/FrameworkSeams.h"
#include "engine/game/GameBase.h"
#include "net/NkbLog.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
    log_frames();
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
    const bool was_started = Started();
    const int result = m_bridge.host().OnStartEngine();
    if (!was_started && Started())
        m_started_at = std::chrono::steady_clock::now();
    return result;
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
    if (m_bridge.handle_message(message)) {
        note_first_frame();
        return 0;
    }
    return CGameTableView::on_message(message);
}

bool CQDGameTableView::event(QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // The pane takes its overlapped size first; then the engine resizes its screen to the
        // widget's final size (the event may still carry the size from before the overlap).
        const bool handled = CGameTableView::event(event);
        m_bridge.host().OnSize(width(), height());
        return handled;
    }
    if (event->type() == QEvent::Paint) {
        m_bridge.host().DrawStill();
        paint_uncovered();
    }
    if (m_bridge.handle_event(event))
        return true;
    return CGameTableView::event(event);
}

std::uint64_t CQDGameTableView::ClickableState() const
{
    engine::GameBase* engine = Engine();
    return engine ? engine->Core().ClickableDigest() : 0;
}

std::uint32_t CQDGameTableView::SteadyControlAt(QPoint at) const
{
    engine::GameBase* engine = Engine();
    if (!engine)
        return 0;
    if (const std::int32_t tool = engine->PictureButtonAt(at.x(), at.y()))
        return static_cast<std::uint32_t>(tool);
    // Under 托管 a click on the bare cloth only ends it, whatever came meanwhile.
    return engine->ClickCaughtAt(at.x(), at.y()) ? kCaughtClick : 0;
}

void CQDGameTableView::paint_uncovered()
{
    QRect covered;
    if (engine::GameBase* engine = Engine()) {
        const engine::PixelSurface& frame = engine->CurrentOutput();
        covered = QRect(0, 0, std::max(frame.width(), 0), std::max(frame.height(), 0));
    }
    const QRegion bare = QRegion(rect()) - QRegion(covered);
    if (bare.isEmpty())
        return;
    QPainter painter(this);
    for (const QRect& area : bare)
        painter.fillRect(area, Qt::black);
}

void CQDGameTableView::note_first_frame()
{
    if (m_first_frame_noted || m_bridge.host().FramesRendered() == 0)
        return;
    m_first_frame_noted = true;
    net::Nkb_Log("table view: first frame");
#if defined(__GLIBC__)
    // The start is over: what its loading freed (files read, pictures decoded, the window's first
    // layouts) goes back to the system instead of staying with the allocator for good.
    ::malloc_trim(0);
#endif
}

void CQDGameTableView::log_frames()
{
    if (!Started() || !Engine())
        return;
    m_bridge.host().CatchUp(); // a sleeping render timer's quiet frames count
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_started_at);
    net::Nkb_Log("table view: %llu frames in %lld ms, FCT %d ms",
                 static_cast<unsigned long long>(m_bridge.host().FramesRendered()),
                 static_cast<long long>(elapsed.count()), Engine()->GetFct());
}

} // namespace table
