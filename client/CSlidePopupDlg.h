#pragma once
// CSlidePopupDlg: a small notice that slides up out of the lower right corner of the screen's work
// area, stays for its show time and slides down again, without ever taking the focus. It paints
// a gradient from the start colour (two stops) to the end colour down its visible part. Several
// may be open at once: each new one stands 10 pixels further left than the count of open ones
// says at its making.
//
// Sliding: every 20 ms (timer 10) the top moves 5 pixels; rising stops 5 pixels short of the full
// height and starts the show timer (100); falling ends with the window closed and the object
// deleted (deleteLater). The object lives on the heap: made with new, given up by Show. GUI
// thread only.

#include "client/CGradientPainter.h"

#include <QElapsedTimer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <map>
#include <vector>

namespace client {

class CSlidePopupDlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSlideTimer = 10;
    static constexpr int kShowTimer = 100;
    static constexpr int kSlideStepMs = 20;
    static constexpr int kSlideStepPixels = 5;
    static constexpr int kGapPerPopup = 10;
    static constexpr int kRightMargin = 210;

    CSlidePopupDlg();
    ~CSlidePopupDlg() override;

    void SetSize(int width, int height);
    void SetShowTime(int seconds) { m_show_ms = seconds * 1000; }
    void SetStartColour(std::uint32_t colour) { m_start_colour = colour; }
    void SetEndColour(std::uint32_t colour) { m_end_colour = colour; }

    // Builds the notice from its template and starts it rising; false (and nothing counted) when
    // the template cannot be made. The popup never takes the foreground, so `front_window`
    // keeps it; `main_window` is not read.
    bool Show(int template_id, QWidget* front_window, QWidget* main_window);
    // Slides down at once, from rising or from being shown.
    void Close();

    // The popups that are open now (shown and not yet deleted), oldest first.
    static const std::vector<CSlidePopupDlg*>& open_popups();
    static int open_count() { return static_cast<int>(open_popups().size()); }
    // Every popup still open, or hidden and waiting for its deferred deletion, deleted: the
    // program's end, after its event loop has stopped, leaves none behind.
    static void CloseAll();

    // The window rectangle the slide has reached (screen coordinates, right and bottom outside).
    QRect slide_rect() const { return QRect(m_left, m_top, m_right - m_left, m_bottom - m_top); }
    // Rising or shown: not yet sliding down.
    bool rising() const { return m_rising; }
    // Milliseconds since Show started the slide; 0 before.
    qint64 shown_ms() const { return m_since_show.isValid() ? m_since_show.elapsed() : 0; }
    int show_ms() const { return m_show_ms; }
    const QRect& work_area() const { return m_work_area; }

protected:
    // Makes the notice's controls for its template; false when it has none.
    virtual bool OnCreateFromTemplate(int template_id) = 0;
    virtual bool OnInitDialog() { return true; }

    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void set_timer(int id, int ms);
    void kill_timer(int id);
    void on_slide();
    void move_to_slide();

    std::uint32_t m_end_colour { 0xFFFFFF };
    std::uint32_t m_start_colour { 0 };
    int m_left { 0 };
    int m_top { 0 };
    int m_right { 0 };
    int m_bottom { 0 };
    QRect m_work_area;
    int m_x { 0 };
    int m_width { 200 };
    int m_height { 120 };
    int m_show_ms { 3000 };
    bool m_rising { true };
    bool m_counted { false };
    QElapsedTimer m_since_show;
    CGradientPainter m_painter;
    std::map<int, int> m_timers; // our id -> Qt's
};

} // namespace client
