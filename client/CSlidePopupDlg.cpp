/*
 * Drives a notice window through its life with two timers and a list of open popups. Show fixes
 * the resting edges and starts the slide timer; timerEvent then leads through on_slide to
 * move_to_slide until the show timer takes over, and its end, or Close, reverses the direction.
 * m_rising decides which way a step goes. A popup joins the shared list in Show and leaves it in
 * its destructor, so one that is hidden and awaiting deletion still counts.
 */
#include "client/CSlidePopupDlg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <algorithm>

namespace client {

namespace {

std::vector<CSlidePopupDlg*>& popups()
{
    static std::vector<CSlidePopupDlg*> open;
    return open;
}

QRect desktop_work_area()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

} // namespace

CSlidePopupDlg::CSlidePopupDlg()
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_work_area(desktop_work_area())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt no longer clears the background, so paintEvent has to cover the whole window itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // On a work area from 0 to 1920 with two popups open, x is 1920 - 20 - 210 = 1690.
    m_x = m_work_area.x() + m_work_area.width() - kGapPerPopup * open_count() - kRightMargin;
}

CSlidePopupDlg::~CSlidePopupDlg()
{
    if (m_counted)
        std::erase(popups(), this);
}

const std::vector<CSlidePopupDlg*>& CSlidePopupDlg::open_popups()
{
    return popups();
}

void CSlidePopupDlg::CloseAll()
{
    // Each destructor takes its popup off the list.
    while (!popups().empty())
        delete popups().back();
}

void CSlidePopupDlg::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

bool CSlidePopupDlg::Show(int template_id, QWidget* /*front_window*/, QWidget* /*main_window*/)
{
    const int work_bottom = m_work_area.y() + m_work_area.height();
    // Top and bottom start equal, so the window has no height yet; the first slide step shows it.
    m_top = work_bottom;
    m_bottom = work_bottom;
    m_left = m_x;
    m_right = m_x + m_width;
    m_painter.SetDirection(CGradientPainter::kTopToBottom);
    m_painter.SetColours({ m_start_colour, m_start_colour, m_end_colour });
    // After a false return the popup is neither listed nor timed, so the caller still has to
    // delete it.
    if (!OnCreateFromTemplate(template_id) || !OnInitDialog())
        return false;
    set_timer(kSlideTimer, kSlideStepMs);
    m_since_show.start();
    popups().push_back(this);
    m_counted = true;
    return true;
}

void CSlidePopupDlg::Close()
{
    kill_timer(kShowTimer);
    set_timer(kSlideTimer, kSlideStepMs);
    m_rising = false;
}

void CSlidePopupDlg::set_timer(int id, int ms)
{
    // One Qt timer at most runs per id; without this a second Close would leave two slide timers.
    kill_timer(id);
    // At least 1 ms, because a Qt timer of 0 fires on every pass of the event loop.
    m_timers[id] = startTimer(std::max(ms, 1), Qt::PreciseTimer);
}

void CSlidePopupDlg::kill_timer(int id)
{
    if (auto it = m_timers.find(id); it != m_timers.end()) {
        killTimer(it->second);
        m_timers.erase(it);
    }
}

void CSlidePopupDlg::timerEvent(QTimerEvent* event)
{
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [event](const auto& entry) { return entry.second == event->timerId(); });
    if (it == m_timers.end()) {
        QWidget::timerEvent(event);
        return;
    }
    if (it->first == kShowTimer) {
        kill_timer(kShowTimer);
        set_timer(kSlideTimer, kSlideStepMs);
        m_rising = false;
        return;
    }
    on_slide();
}

void CSlidePopupDlg::on_slide()
{
    if (m_rising) {
        m_top -= kSlideStepPixels;
        if (m_top <= m_work_area.y() + m_work_area.height() - m_height) {
            // Up: the window stays where the last step put it, 5 pixels short of its height.
            kill_timer(kSlideTimer);
            set_timer(kShowTimer, m_show_ms);
            return;
        }
        move_to_slide();
        return;
    }
    // After a full rise this first step only takes back the last one, which was never shown.
    m_top += kSlideStepPixels;
    if (m_top >= m_bottom) {
        kill_timer(kSlideTimer);
        hide();
        deleteLater();
        return;
    }
    move_to_slide();
}

void CSlidePopupDlg::move_to_slide()
{
    setGeometry(slide_rect());
    if (!isVisible())
        QWidget::show();
    update();
}

void CSlidePopupDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_painter.Paint(painter, QRect(0, 0, m_right - m_left, m_bottom - m_top), 0, -1, 0);
}

} // namespace client
