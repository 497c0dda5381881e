#pragma once
// CMJGameTableView: the table view of view kind 1, in which the table object paints itself. The
// view keeps one back buffer of its size: a paint after a resize, an end of hand or a whole
// redraw paints the background, the seat names and the table into it; the table's partial
// repaints draw into it between paints and the view only copies the rectangles they show. The
// claim buttons 碰 胡 豆 过 吃 (1813, 1811, 1812, 1810, 1814), the start button 1800 and the
// look-at-hand button 1801 "请求看牌" are real buttons of the view (form 140), hidden at creation;
// their commands, the timers and the pointer go to the table object. The right button reaches the
// table only while it waits for nothing (wait kind 0), and never for a looker-on.
//
// The table object and the seat painter are the application's; the view borrows them. GUI
// thread only.

#include "client/panes/CGameTableView.h"
#include "host/qt/gdi/Bitmap.h"
#include "host/qt/gdi/ImageDc.h"
#include "host/qt/gdi/PaintSurface.h"
#include "host/qt/gdi/WindowInput.h"
#include "table/base/GdiTableView.h"
#include "table/core/CMJSeatPainter.h"
#include "table/panes/SkinnedPane.h"

#include <QFont>
#include <map>

class QAbstractButton;

namespace client {
class CGameApp;
}

namespace table {

class CMJSeatPainter;
class CMJTableBase;
class IMJFrameHost;

class CMJGameTableView : public client::CGameTableView,
                         public SkinnedPane,
                         public IGdiTableView,
                         public gdi::PaintSurface,
                         public ISeatPainterPort
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 140;
    static constexpr platform::TimerId kClockTimerId = 10000;
    static constexpr std::uint32_t kDefaultTableColour = 0x4000;

    explicit CMJGameTableView(IMJFrameHost& app, QWidget* parent = nullptr);
    ~CMJGameTableView() override;

    // The turn clock: timer 10000 every second, replacing a running one.
    platform::TimerId StartGameTimer() override;
    void EndGame() override { StopGameTimer(); }
    void StopClock() { StopGameTimer(); }
    void RestartClock();
    // After a hand (no main window, or the clock still running: nothing).
    void ResetAfterHand();
    // Background, seat names and table into the back buffer.
    void RepaintBuffer();
    void LayoutControls(int width, int height);
    void CreateFonts();
    void ApplySkin() override;
    void OnInitialUpdate() override;
    int OnSize(int type, int cx, int cy) override;
    platform::LResult on_message(platform::Message& message) override;

    CMJTableBase* GetTable() const;
    CMJSeatPainter* GetSeatPainter() const;
    QAbstractButton* Control(int id) const;
    std::uint32_t TableColour() const { return m_table_colour; }
    const QImage& Buffer() const { return m_buffer.Image(); }
    bool Painted() const { return m_painted; }

    // IGdiTableView.
    void RedrawTable() override;
    void EnableControl(int control, bool on) override;
    void ShowControl(int control, bool show) override;
    bool IsControlVisible(int control) const override;
    void MoveControl(int control, const engine::Rect& rect) override;
    void SetControlText(int control, const std::string& text) override;
    std::string ControlText(int control) const override;

    // gdi::PaintSurface.
    std::unique_ptr<gdi::Dc> OpenBuffer() override;
    void PaintBackground(gdi::Dc& dc, const engine::Rect& r) override;
    void Present(const engine::Rect& r, bool now = false) override;

    // ISeatPainterPort: the names sit beside the table's hand rows; a changed box repaints the
    // table with the next paint.
    engine::Rect SeatArea(int seat) const override;
    void RedrawSeatName(int /*seat*/) override {}
    void RepaintSeatBox(int seat, const engine::Rect& box) override;

    // The command of a button (1800-1819).
    void OnCommand(int id);

protected:
    void OnTimer(platform::TimerId id) override;
    bool event(QEvent* event) override;
    // The buttons shown and enabled, a bit each.
    std::uint64_t ClickableState() const override;

private:
    void make_buttons();
    void on_game_entered();
    void request_look_at_hand();
    void note_places();
    void rebuild_buffer_if_stale();

    client::CGameApp& m_app;
    IMJFrameHost& m_host;
    std::map<int, QAbstractButton*> m_controls;
    gdi::BackBuffer m_buffer;
    gdi::WidgetInput m_input { *this };
    gdi::Bitmap m_background;
    std::uint32_t m_table_colour { kDefaultTableColour };
    QFont m_button_font;
    QFont m_large_font;
    bool m_stale { true };
    bool m_painted { false };
    bool m_buffer_open { false };
};

} // namespace table
