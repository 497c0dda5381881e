#pragma once
// CGameTableView: what every table view shares. A cursor chosen by mode, a background picture
// stretched once per client size into a cached copy, and the one-second game timer: while it runs
// the application reports a game in progress (CGameApp::IsGameRunning reads its id through the
// frame). Timer ticks arrive as platform timer messages, so a blocking wait holds them like every
// other timer. The table client derives its views from this class.
//
// The view guards its clicks (platform::GuiQueue::set_input_guard): a click that a blocking wait
// held is dropped when the table changed before it could be delivered, so that it never acts on a
// table the player did not see. What the player sees is a number (SeenState) that changes when a
// game notification reaches the table (NoteTableChanged, from the frame), when the view's size
// changes, and when what a click can press changes (ClickableState, the derived view's). A click
// on a tool button (SteadyControlAt, the derived view's), whose press does not depend on the
// game, is kept while that button is still under it in the same layout.

#include "client/panes/CGameFormView.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <cstdint>

class QPainter;

namespace client {

class CGameTableView : public CGameFormView
{
    Q_OBJECT
public:
    // Cursor modes; other values leave the cursor as it is.
    static constexpr int kCursorArrow = 0;
    static constexpr int kCursorHand = 1;
    static constexpr int kCursorMove = 2;
    static constexpr platform::TimerId kGameTimerId = 1000;
    static constexpr int kGameTimerPeriodMs = 1000;

    explicit CGameTableView(int template_id, QWidget* parent = nullptr);
    ~CGameTableView() override;

    // Replaces a running game timer by a new one; returns its id.
    virtual platform::TimerId StartGameTimer();
    virtual void StopGameTimer();
    // The running game timer's next tick comes after `first_tick_ms` (0: at once), the later ones
    // every period: a clock whose seconds count from a moment part-way through one. Nothing while no
    // game timer runs.
    void PhaseGameTimer(int first_tick_ms);
    // The table closed or the player left; nothing in the base.
    virtual void EndGame() {}
    // Table views that paint their background call DrawBackground from here; nothing in the base.
    virtual void OnDrawBackground(QPainter& dc, const QRect& rect);

    // Copies `rect` of the cached background onto the same rectangle, or fills it with the
    // background colour when nothing is cached.
    void DrawBackground(QPainter& dc, const QRect& rect);
    // Stretches the background picture to the cached size; 0 (cache kept) without a picture.
    int RebuildBackground();

    int GetViewWidth() const { return CachedWidth(); }
    int GetViewHeight() const { return CachedHeight(); }
    platform::TimerId GameTimer() const { return m_game_timer; }

    int CursorMode() const { return m_cursor_mode; }
    void SetCursorMode(int mode) { m_cursor_mode = mode; }
    // The fill colour without a cached background (COLORREF).
    void SetBackgroundColour(std::uint32_t colour) { m_background_colour = colour; }
    std::uint32_t BackgroundColour() const { return m_background_colour; }
    // The picture to stretch; call RebuildBackground afterwards.
    void SetBackgroundPicture(QImage picture) { m_background_picture = std::move(picture); }
    const QPixmap& CachedBackground() const { return m_cached_background; }

    // Sets the cursor of the current mode; handled whatever the mode.
    bool OnSetCursor();

    int OnSize(int type, int cx, int cy) override;
    platform::LResult on_message(platform::Message& message) override;

    // A game notification has reached the table.
    void NoteTableChanged() { ++m_changes; }
    // What the player sees of the table, as a number that changes when it changes.
    std::uint64_t SeenState() const;
    // The key of the tool button under `at` (the view's pixels) in this layout; 0 where none is.
    std::uint64_t SteadyAt(QPoint at) const;

protected:
    // What a click on the view can press now (its lit buttons), as a number that changes when it
    // changes; nothing in the base.
    virtual std::uint64_t ClickableState() const { return 0; }
    // The id (non-zero) of the tool button under `at`, a button whose press does not depend on
    // what the table shows; 0 where there is none (none in the base).
    virtual std::uint32_t SteadyControlAt(QPoint /*at*/) const { return 0; }
    // What SteadyControlAt gives where a click goes only to the game's handler of every click
    // (control ids are positive): a press there means the same whatever the table showed.
    static constexpr std::uint32_t kCaughtClick = 0xFFFFFFFFu;
    // Starts `id` as the game timer (a table client's view keeps its own id), replacing a running
    // one; returns it.
    platform::TimerId StartGameTimerAs(platform::TimerId id);
    // A timer tick of this view (the game timer included); nothing in the base.
    virtual void OnTimer(platform::TimerId /*id*/) {}

    bool event(QEvent* event) override;

private:
    int m_cursor_mode { kCursorArrow };
    std::uint32_t m_background_colour { 0 };
    QImage m_background_picture;
    QPixmap m_cached_background;
    QCursor m_hand_cursor { Qt::PointingHandCursor };
    QCursor m_arrow_cursor { Qt::ArrowCursor };
    QCursor m_move_cursor { Qt::SizeAllCursor };
    platform::TimerId m_game_timer { 0 };
    std::uint64_t m_changes { 0 }; // notifications that reached the table, and resizes
    std::uint64_t m_resizes { 0 };
};

} // namespace client
