#pragma once
// CColorBar: the animated waiting bar of the status dialog. Six bands whose colours form a peak of
// one colour fading into a second one (the end colour, also the bar's background); every tick of
// its timer the colours move one band on, so the peak runs along the bar. GUI thread only; the
// owner sets the colours before the first tick and starts and stops the animation.

#include <QBasicTimer>
#include <QWidget>
#include <array>
#include <cstdint>

namespace client {

class CColorBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBands = 6;
    static constexpr int kDefaultPeakBand = 3;

    explicit CColorBar(QWidget* parent = nullptr);
    ~CColorBar() override;

    // Stores both colours (COLORREF) and computes the six bands; no repaint.
    void SetColors(std::uint32_t peak, std::uint32_t end);
    // (Re)starts the animation with the given period; Stop ends it.
    void Start(unsigned milliseconds);
    void Stop();
    // Paints the bar at once.
    void Paint();
    // One tick of the animation: the colours move one band on.
    void Rotate();

    void set_horizontal(bool horizontal) { m_horizontal = horizontal; }
    void set_forward(bool forward) { m_forward = forward; }
    bool running() const { return m_timer.isActive(); }
    // Ticks of the animation so far.
    int ticks() const { return m_ticks; }
    std::uint32_t band_colour(int band) const { return m_bands.at(static_cast<std::size_t>(band)); }
    std::uint32_t end_colour() const { return m_end; }
    // The band rectangles in the client area, left to right (or top to bottom).
    QRect band_rect(int band) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    std::array<std::uint32_t, kBands> m_bands {};
    std::uint32_t m_peak { 0xFFFFFF };
    std::uint32_t m_end { 0xFFFFFF };
    bool m_horizontal { true };
    bool m_forward { true };
    int m_peak_band { kDefaultPeakBand };
    std::array<int, 3> m_steps {};
    int m_ticks { 0 };
    QBasicTimer m_timer;
};

} // namespace client
