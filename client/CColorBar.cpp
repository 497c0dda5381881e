/*
 * Computes six colours once, then animates them by rotating the stored array instead of
 * calculating new ones. SetColors fills the bands outwards from the peak, each timer tick rotates
 * them by one place and repaints, and paintEvent maps array index to position through band_rect.
 * Calling SetColors again puts the peak back at its starting band, whatever rotation had been
 * reached.
 */
#include "client/CColorBar.h"

#include "client/SystemColors.h"

#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

namespace client {

namespace {

int channel(std::uint32_t colour, int index)
{
    return static_cast<int>(colour >> (8 * index) & 0xFF);
}

// One band further from the peak: every channel moves a step towards the end colour, never past it.
std::uint32_t step_away(std::uint32_t colour, const std::array<int, 3>& steps, std::uint32_t end)
{
    // The sign of the step tells which side the end colour lies on, and so which clamp applies. A
    // zero step takes the min branch and yields the lower of the two values.
    int out[3];
    for (int i = 0; i < 3; ++i) {
        const int moved = channel(colour, i) - steps[static_cast<std::size_t>(i)];
        const int limit = channel(end, i);
        out[i] = steps[static_cast<std::size_t>(i)] > 0 ? std::max(moved, limit) : std::min(moved, limit);
    }
    return make_colorref(out[0], out[1], out[2]);
}

} // namespace

CColorBar::CColorBar(QWidget* parent) : QWidget(parent)
{
    // Until the owner colours it, the bar shows only its background.
    m_bands.fill(m_end);
}

CColorBar::~CColorBar() = default;

void CColorBar::SetColors(std::uint32_t peak, std::uint32_t end)
{
    m_peak = peak;
    m_end = end;
    // Integer division: a channel going from 255 to 0 over 3 bands steps by 85, so bands 0 to 5
    // hold 0, 85, 170, 255, 170, 85.
    for (int i = 0; i < 3; ++i)
        m_steps[static_cast<std::size_t>(i)] = (channel(peak, i) - channel(end, i)) / m_peak_band;
    m_bands[static_cast<std::size_t>(m_peak_band)] = peak;
    for (int band = m_peak_band - 1; band >= 0; --band)
        m_bands[static_cast<std::size_t>(band)] =
            step_away(m_bands[static_cast<std::size_t>(band) + 1], m_steps, end);
    for (int band = m_peak_band + 1; band < kBands; ++band)
        m_bands[static_cast<std::size_t>(band)] =
            step_away(m_bands[static_cast<std::size_t>(band) - 1], m_steps, end);
}

void CColorBar::Start(unsigned milliseconds)
{
    // A period of 0 is raised to 1 ms, because a zero Qt timer fires on every pass of the event
    // loop. The tick count carries on across restarts.
    m_timer.stop();
    m_timer.start(static_cast<int>(std::max(1u, milliseconds)), Qt::PreciseTimer, this);
}

void CColorBar::Stop()
{
    m_timer.stop();
}

void CColorBar::Paint()
{
    repaint();
}

void CColorBar::Rotate()
{
    // Forward turns a b c d e f into f a b c d e, through the reverse iterators.
    if (m_forward)
        std::rotate(m_bands.rbegin(), m_bands.rbegin() + 1, m_bands.rend());
    else
        std::rotate(m_bands.begin(), m_bands.begin() + 1, m_bands.end());
}

QRect CColorBar::band_rect(int band) const
{
    const QRect client = rect();
    const int length = m_horizontal ? client.width() : client.height();
    const int q = length / kBands;
    const int from = q * band;
    // The last band takes the division's remainder: at length 100 five bands get 16 pixels and the
    // last 20.
    const int to = band == kBands - 1 ? length : q * (band + 1);
    if (m_horizontal)
        return QRect(client.left() + from, client.top(), to - from, client.height());
    return QRect(client.left(), client.top() + from, client.width(), to - from);
}

void CColorBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), to_qcolor(m_end));
    for (int band = 0; band < kBands; ++band)
        painter.fillRect(band_rect(band), to_qcolor(m_bands[static_cast<std::size_t>(band)]));
}

void CColorBar::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    ++m_ticks;
    Rotate();
    Paint();
}

} // namespace client
