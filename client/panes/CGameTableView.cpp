#include "client/panes/CGameTableView.h"

#include "client/SystemColors.h"
#include "platform/qt/GuiQueue.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace client {

CGameTableView::CGameTableView(int template_id, QWidget* parent) : CGameFormView(template_id, parent)
{
    setMouseTracking(true); // the cursor is chosen on every move, as the set-cursor message did
    if (platform::GuiQueue* queue = platform::GuiQueue::current())
        queue->set_input_guard(
            this, [this] { return SeenState(); }, [this](QPoint at) { return SteadyAt(at); });
}

CGameTableView::~CGameTableView()
{
    if (platform::GuiQueue* queue = platform::GuiQueue::current())
        queue->clear_input_guard(this);
    StopGameTimer();
}

std::uint64_t CGameTableView::SeenState() const
{
    // The count in the high half; what a click can press mixed in, so that either changes it.
    return (m_changes << 32) ^ ClickableState();
}

std::uint64_t CGameTableView::SteadyAt(QPoint at) const
{
    // The layout's count in the high half: a tool in a new layout is another place.
    const std::uint32_t control = SteadyControlAt(at);
    if (control == 0)
        return 0;
    const std::uint64_t key = (m_resizes << 32) | control;
    return control == kCaughtClick ? key | platform::HeldInput::kAnyPicture : key;
}

platform::TimerId CGameTableView::StartGameTimer()
{
    return StartGameTimerAs(kGameTimerId);
}

platform::TimerId CGameTableView::StartGameTimerAs(platform::TimerId id)
{
    StopGameTimer();
    set_timer(id, std::chrono::milliseconds(kGameTimerPeriodMs));
    m_game_timer = id;
    return m_game_timer;
}

void CGameTableView::PhaseGameTimer(int first_tick_ms)
{
    if (m_game_timer == 0)
        return;
    set_timer(m_game_timer, std::chrono::milliseconds(kGameTimerPeriodMs),
              std::chrono::milliseconds(std::clamp(first_tick_ms, 0, kGameTimerPeriodMs)));
}

void CGameTableView::StopGameTimer()
{
    if (m_game_timer == 0)
        return;
    kill_timer(m_game_timer);
    m_game_timer = 0;
}

void CGameTableView::OnDrawBackground(QPainter& /*dc*/, const QRect& /*rect*/) {}

void CGameTableView::DrawBackground(QPainter& dc, const QRect& rect)
{
    if (m_cached_background.width() > 0)
        dc.drawPixmap(rect, m_cached_background, rect);
    else
        dc.fillRect(rect, to_qcolor(m_background_colour));
}

int CGameTableView::RebuildBackground()
{
    if (m_background_picture.isNull())
        return 0;
    m_cached_background = QPixmap();
    if (GetViewWidth() <= 0 || GetViewHeight() <= 0)
        return 1;
    // One stretch per size; painting only copies from the cache.
    m_cached_background = QPixmap::fromImage(m_background_picture.scaled(
        GetViewWidth(), GetViewHeight(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    return 1;
}

bool CGameTableView::OnSetCursor()
{
    switch (m_cursor_mode) {
    case kCursorArrow:
        setCursor(m_arrow_cursor);
        break;
    case kCursorHand:
        setCursor(m_hand_cursor);
        break;
    case kCursorMove:
        setCursor(m_move_cursor);
        break;
    default:
        break;
    }
    return true;
}

int CGameTableView::OnSize(int type, int cx, int cy)
{
    if (!CGameFormView::OnSize(type, cx, cy))
        return 0;
    update(0, 0, cx, cy);
    RebuildBackground();
    return 1;
}

platform::LResult CGameTableView::on_message(platform::Message& message)
{
    if (message.id == platform::timer_message) {
        OnTimer(message.wparam);
        return 0;
    }
    return CGameFormView::on_message(message);
}

bool CGameTableView::event(QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)
        OnSetCursor();
    if (event->type() == QEvent::Resize) {
        ++m_changes; // a new layout: the places of the old one are gone
        ++m_resizes;
    }
    return CGameFormView::event(event);
}

} // namespace client
