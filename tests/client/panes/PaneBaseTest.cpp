/*
 * Tests the behaviour shared by the game's panes, and the timer, cursor and background of the
 * table view. Two small subclasses expose the protected hooks: one logs the call made before a
 * window is hidden, the other collects timer ticks. Some tests call handlers such as OnSize
 * directly on a pane that was never shown, while others show a frame or splitter and check the
 * geometry that results from real events.
 */
#include "PaneSupport.h"
#include "client/CFlatSplitterWnd.h"
#include "client/panes/CGameTableView.h"

#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

using client::CGameFormView;
using client::CGameTableView;
using namespace std::chrono_literals;

namespace {

class RecordingPane : public CGameFormView
{
public:
    RecordingPane() : CGameFormView(132) {}
    // Not owned. It must be set before a window is hidden through ShowPane, because the hook
    // writes through it unchecked.
    std::vector<std::string>* log { nullptr };

protected:
    void SkinBeforeHide(QWidget* window) override
    {
        // Notes the visibility at the moment of the call, which is how the test knows the hook ran
        // before the window went away.
        log->push_back(std::string("skin:") + (window->isVisible() ? "visible" : "hidden"));
    }
};

class CountingTableView : public CGameTableView
{
public:
    CountingTableView() : CGameTableView(128) {}
    std::vector<platform::TimerId> ticks;
    int rebuilds { 0 };

protected:
    // The base handler is not called, so a tick does nothing but leave its id here.
    void OnTimer(platform::TimerId id) override { ticks.push_back(id); }
};

class PaneBase : public ::testing::Test
{
protected:
    // Tests create their views as locals of the test body, so those are gone before this queue is.
    panes_test::TestQueue m_gui;
};

TEST_F(PaneBase, SizeCacheIgnoresZeroAndRepeatedSizes)
{
    RecordingPane pane;
    struct Case
    {
        int cx, cy, result, width, height;
    };
    // One pane runs through the cases in order, so each starts from the size the last one left. A
    // size with a zero side or equal to the cached one returns 0 and keeps the cache: 0 × 0 after
    // 100 × 50 still reads 100 × 50.
    const Case cases[] = {
        { 0, 50, 0, 0, 0 },      { 100, 0, 0, 0, 0 },  { 100, 50, 1, 100, 50 },
        { 100, 50, 0, 100, 50 }, { 0, 0, 0, 100, 50 }, { 101, 50, 1, 101, 50 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pane.OnSize(0, c.cx, c.cy), c.result) << c.cx << "x" << c.cy;
        EXPECT_EQ(pane.CachedWidth(), c.width);
        EXPECT_EQ(pane.CachedHeight(), c.height);
    }
}

// The pane moves its corner by -1 and adds 2 to each side: (10, 20, 100, 50) becomes (9, 19, 102,
// 52). The cached size is the enlarged one.
TEST_F(PaneBase, PaneReachesOnePixelBeyondItsRectangle)
{
    QWidget frame;
    frame.resize(400, 300);
    auto* pane = new RecordingPane;
    ASSERT_TRUE(pane->CreatePane(&frame));
    pane->setGeometry(10, 20, 100, 50); // before the frame shows: the events come at show time
    frame.show();
    EXPECT_EQ(pane->geometry(), QRect(9, 19, 102, 52));
    EXPECT_EQ(pane->CachedWidth(), 102);
    EXPECT_EQ(pane->CachedHeight(), 52);

    pane->setGeometry(0, 0, 200, 100); // while shown
    EXPECT_EQ(pane->geometry(), QRect(-1, -1, 202, 102));
    EXPECT_EQ(pane->CachedWidth(), 202);
    // The size is already enlarged and must not grow again: it stays 202 × 102 while the corner
    // goes to (49, 59).
    pane->move(50, 60); // a move alone keeps the size
    EXPECT_EQ(pane->geometry(), QRect(49, 59, 202, 102));
    pane->resize(300, 150); // a resize alone keeps the place
    EXPECT_EQ(pane->geometry(), QRect(49, 59, 302, 152));

    auto* corner = new RecordingPane; // a first rectangle at the origin
    corner->CreatePane(&frame);
    // A new widget already sits at (0, 0), so this changes the size alone; the corner must still
    // shift to (-1, -1).
    corner->setGeometry(0, 0, 40, 30);
    corner->show();
    EXPECT_EQ(corner->geometry(), QRect(-1, -1, 42, 32));
}

TEST_F(PaneBase, PanesInTheFramesSplitterKeepTheirOverlap)
{
    client::CFlatSplitterWnd splitter(Qt::Horizontal);
    auto* left = new RecordingPane;
    auto* right = new RecordingPane;
    splitter.addWidget(left);
    splitter.addWidget(right);
    splitter.resize(405, 200);
    // The splitter may adjust these to the room it has, so the checks below read sizes() back
    // instead of expecting 200.
    splitter.setSizes({ 200, 200 });
    splitter.show();
    QCoreApplication::processEvents();
    // Each pane is one pixel larger on every side than the place the splitter gives it, inside
    // the splitter's border.
    const QRect inside = splitter.contentsRect();
    EXPECT_EQ(left->geometry().top(), inside.top() - 1);
    EXPECT_EQ(left->geometry().left(), inside.left() - 1);
    EXPECT_EQ(left->height(), inside.height() + 2);
    EXPECT_EQ(left->width(), splitter.sizes()[0] + 2);
    EXPECT_EQ(right->geometry().right(), inside.right() + 1);
    EXPECT_EQ(right->CachedWidth(), right->width());
    // After a divider change the overlap is taken from the new place, so the panes are again 2
    // wider than their share, not 4.
    splitter.setSizes({ 100, 300 });
    QCoreApplication::processEvents();
    EXPECT_EQ(left->width(), splitter.sizes()[0] + 2);
    EXPECT_EQ(right->width(), splitter.sizes()[1] + 2);
    EXPECT_EQ(right->geometry().right(), inside.right() + 1);
    EXPECT_EQ(right->CachedWidth(), right->width());
}

TEST_F(PaneBase, HidingAPaneShowsItToTheSkinLibraryFirst)
{
    std::vector<std::string> log;
    QWidget frame;
    auto* pane = new RecordingPane;
    pane->log = &log;
    pane->CreatePane(&frame);
    // Declared after the frame so that it is destroyed first; otherwise the frame would delete a
    // child that lives on the stack.
    QWidget other(&frame);
    frame.show();

    // In both calls here the result tells whether the window was visible before: 1 when hiding a
    // shown one, 0 when showing a hidden one.
    EXPECT_EQ(pane->ShowPane(&other, CGameFormView::kHide), 1);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(log, std::vector<std::string> { "skin:visible" });
    EXPECT_EQ(pane->ShowPane(&other, CGameFormView::kShow), 0);
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(log.size(), 1u);      // showing does not call the skin library
    EXPECT_TRUE(pane->isVisible()); // the pane acted on the window it was given
}

TEST_F(PaneBase, TwoStartsLeaveOneGameTimer)
{
    CountingTableView view;
    // Read before the first start, so the bound below holds whether the second start keeps the
    // running timer or restarts its period.
    const auto first_start = std::chrono::steady_clock::now();
    EXPECT_EQ(view.StartGameTimer(), CGameTableView::kGameTimerId);
    panes_test::pump_for(300ms);
    EXPECT_EQ(view.StartGameTimer(), CGameTableView::kGameTimerId);
    EXPECT_EQ(view.GameTimer(), CGameTableView::kGameTimerId);
    // One timer ticks for the second time two periods after a start at the earliest (a timer is
    // never early; a busy machine makes it late); a second timer, started 300 ms after the first,
    // would have given the second tick 1.3 periods after the first start.
    ASSERT_TRUE(panes_test::pump_until([&] { return view.ticks.size() >= 2; },
                                       2 * std::chrono::milliseconds(CGameTableView::kGameTimerPeriodMs) +
                                           std::chrono::milliseconds(client_test::kSettleMs)));
    EXPECT_GE(std::chrono::steady_clock::now() - first_start,
              2 * std::chrono::milliseconds(CGameTableView::kGameTimerPeriodMs) - 2ms);
    // pump_until stops as soon as the second tick is in, so exactly two are expected, both with
    // the one id.
    EXPECT_EQ(view.ticks, std::vector<platform::TimerId>(2, CGameTableView::kGameTimerId));
    view.StopGameTimer();
    EXPECT_EQ(view.GameTimer(), 0u);
}

TEST_F(PaneBase, CursorFollowsTheModeAndOtherModesLeaveIt)
{
    CountingTableView view;
    struct Case
    {
        int mode;
        Qt::CursorShape expected;
    };
    const Case cases[] = {
        { CGameTableView::kCursorHand, Qt::PointingHandCursor },
        { CGameTableView::kCursorMove, Qt::SizeAllCursor },
        { CGameTableView::kCursorArrow, Qt::ArrowCursor },
    };
    for (const Case& c : cases) {
        // A shape that no mode sets, so a match cannot be left over from the case before.
        view.setCursor(Qt::IBeamCursor);
        view.SetCursorMode(c.mode);
        EXPECT_TRUE(view.OnSetCursor());
        EXPECT_EQ(view.cursor().shape(), c.expected) << c.mode;
    }
    view.setCursor(Qt::IBeamCursor);
    // A mode outside the three: OnSetCursor still returns true but leaves the cursor alone.
    view.SetCursorMode(3);
    EXPECT_TRUE(view.OnSetCursor());
    EXPECT_EQ(view.cursor().shape(), Qt::IBeamCursor);
}

TEST_F(PaneBase, BackgroundIsStretchedOncePerSize)
{
    CountingTableView view;
    // The red channel is the low byte, so 0x0000FF is red.
    view.SetBackgroundColour(0x0000FF); // red, while nothing is cached
    QImage canvas(20, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The scope ends the painter before the canvas is read.
        QPainter painter(&canvas);
        view.DrawBackground(painter, QRect(0, 0, 20, 10));
    }
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(view.RebuildBackground(), 0); // no picture

    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixelColor(0, 0, Qt::blue);
    picture.setPixelColor(1, 0, Qt::green);
    view.SetBackgroundPicture(picture);
    // A new size also builds the stretched copy, which the cache key below identifies.
    ASSERT_EQ(view.OnSize(0, 20, 10), 1);
    const qint64 first = view.CachedBackground().cacheKey();
    EXPECT_EQ(view.CachedBackground().size(), QSize(20, 10));
    EXPECT_EQ(view.OnSize(0, 20, 10), 0);
    EXPECT_EQ(view.OnSize(0, 0, 10), 0);
    // A rebuild would give the picture a new key, so an equal one shows that the repeated and the
    // zero size left the cached copy alone.
    EXPECT_EQ(view.CachedBackground().cacheKey(), first);

    {
        QPainter painter(&canvas);
        view.DrawBackground(painter, QRect(0, 0, 20, 10));
    }
    // Two pixels stretched to 20 columns meet at x = 10; 2 and 17 lie well away from that seam,
    // where smoothing could mix the colours.
    EXPECT_EQ(canvas.pixelColor(2, 5), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(17, 5), QColor(Qt::green));
}

} // namespace
