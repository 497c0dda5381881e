// The table of view kind 1 without a view: the drop places of a dragged own tile, the hit tests,
// the pointer's raise, click and right press, and the deal, dice and clock hand as timer steps.
#include "../core/TableFixtures.h"
// The recording double leaves a call's text to its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "RecordingDc.h"
#pragma GCC diagnostic pop
#include "../scene/SceneFixture.h"

#include "table/base/CMJTableBase.h"
#include "table/base/TimerSteps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using table::TileId;

class BaseTable : public table::CMJTableBase
{
public:
    using table::CMJTableBase::CMJTableBase;
    using table::CMJTableBase::m_drag;
    using table::CMJTableBase::m_hands;

    std::vector<std::string> calls;
    // A recorded action is never carried out.
    bool Record(std::string what)
    {
        calls.push_back(std::move(what));
        return false;
    }
    void ShowHandTiles(int seat) override { calls.push_back("ShowHandTiles " + std::to_string(seat)); }
    bool DoDiscard(int entry) override { return Record("DoDiscard " + std::to_string(entry)); }
    bool DoFlower(int entry) override { return Record("DoFlower " + std::to_string(entry)); }
    bool DoChow() override { return Record("DoChow"); }
    bool DoConcealedKong(TileId t) override { return Record("DoConcealedKong " + std::to_string(t)); }
    bool DoUpgradeKong(TileId t) override { return Record("DoUpgradeKong " + std::to_string(t)); }
    void DrawClock() override { calls.push_back("DrawClock " + std::to_string(Clock().shown_direction)); }
    void DrawDice(int first, int second, int frame) override
    {
        calls.push_back("DrawDice " + std::to_string(first) + " " + std::to_string(second) + " " +
                        std::to_string(frame));
    }

    table::HandRow& Own() { return m_hands[table::kOwnSeat]; }
    // Records 1..ids.size() hold the ids, laid from the right (record 1 rightmost) 42 apart.
    void Deal(const std::vector<TileId>& ids, TileId drawn = table::kNoTile)
    {
        for (auto& r : Own())
            r = table::MJTile {};
        const int n = static_cast<int>(ids.size());
        for (int i = 0; i < n; ++i) {
            table::MJTile& r = Own()[static_cast<std::size_t>(i + 1)];
            r.nTile = ids[static_cast<std::size_t>(i)];
            r.bUsed = r.bInHand = 1;
            r.nX = (n - 1 - i) * 42 + 60;
            r.nY = 10;
        }
        if (drawn != table::kNoTile) {
            table::MJTile& r = Own()[0];
            r.nTile = drawn;
            r.bUsed = r.bInHand = 1;
            r.nX = n * 42 + 60 + 20;
            r.nY = 10;
        }
    }
    std::vector<TileId> Ids(int first, int last)
    {
        std::vector<TileId> out;
        for (int i = first; i <= last; ++i)
            out.push_back(Own()[static_cast<std::size_t>(i)].nTile);
        return out;
    }
    // A point inside record i's box, in view pixels.
    std::pair<int, int> PointOn(int i, int dx = 20, int dy = 30) const
    {
        const engine::Rect row = GetSeatRect(table::kOwnSeat);
        const table::MJTile& r = m_hands[table::kOwnSeat][static_cast<std::size_t>(i)];
        return { row.left + r.nX + dx, row.top + r.nY + dy };
    }
};

class TableBase : public ::testing::Test
{
protected:
    TableBase()
    {
        host.config = &config;
        host.chair = 0;
    }
    tabletest::FakeHost host;
    tabletest::TestConfig config { host };
    scenetest::FakeSceneHost services;
    BaseTable table { host, services };
};

TEST_F(TableBase, ADraggedTileLandsJustRightOfTheTileUnderTheCursor)
{
    struct Case
    {
        int from;
        int target;
        bool drawn;
        std::vector<TileId> rows_1_to_5;
    };
    // Ids 11..15 in records 1..5; record 0 holds the drawn tile 99 where `drawn`.
    const Case cases[] {
        { 2, 4, false, { 11, 13, 12, 14, 15 } }, // 2 to 4 ends in 3, record 4 unchanged
        { 2, 1, false, { 12, 11, 13, 14, 15 } }, // 2 to 1 ends in 1
        { 2, 0, false, { 12, 11, 13, 14, 15 } }, // 0 without a drawn tile is record 1
        { 4, 2, false, { 11, 14, 12, 13, 15 } },
        { 3, 3, false, { 11, 12, 13, 14, 15 } }, // onto itself: nothing moves
        { 3, 4, false, { 11, 12, 13, 14, 15 } }, // the place just above is its own
        { 3, 0, true, { 13, 11, 12, 14, 15 } },  // with a drawn tile 0 stays 0: ends in record 0
    };
    for (const Case& c : cases) {
        table.Deal({ 11, 12, 13, 14, 15 }, c.drawn ? 99 : table::kNoTile);
        table.m_drag.source = c.from;
        table.m_drag.tile = table.Own()[static_cast<std::size_t>(c.from)].nTile;
        table.m_drag.x = table.Own()[static_cast<std::size_t>(c.from)].nX;
        table.DropDraggedTile(c.target);
        const std::vector<TileId> got = c.drawn && c.target == 0 ? table.Ids(0, 4) : table.Ids(1, 5);
        const std::vector<TileId> want =
            c.drawn && c.target == 0 ? std::vector<TileId> { 13, 99, 11, 12, 14 } : c.rows_1_to_5;
        EXPECT_EQ(got, want) << "from " << c.from << " to " << c.target;
        EXPECT_EQ(table.m_drag.source, -1);
    }
}

TEST_F(TableBase, ADropBeyondTheLeftEndTakesTheLastPlaceOnlyOverTheRow)
{
    table.Deal({ 11, 12, 13, 14, 15 });
    // Dragged past the leftmost tile (record 5 at x 60): its right edge lies over the row.
    table.m_drag = { .tile = 12, .joker = 0, .source = 2, .x = table.Own()[2].nX };
    table.Own()[2].nX = 30;
    table.DropDraggedTile(-1);
    EXPECT_EQ(table.Ids(1, 5), (std::vector<TileId> { 11, 13, 14, 15, 12 }));
    EXPECT_EQ(table.Own()[5].nX, 60) << "each record keeps its place";
    // Its right edge beyond the row's last tile: no target, the tile goes back.
    table.Deal({ 11, 12, 13, 14, 15 });
    table.m_drag = { .tile = 12, .joker = 0, .source = 2, .x = table.Own()[2].nX };
    table.Own()[2].nX = 400;
    table.DropDraggedTile(-1);
    EXPECT_EQ(table.Ids(1, 5), (std::vector<TileId> { 11, 12, 13, 14, 15 }));
    EXPECT_EQ(table.Own()[2].nX, table.m_drag.x);
}

TEST_F(TableBase, HitTestsFindTheTileWhoseBoxHoldsThePoint)
{
    table.Deal({ 11, 12, 13, 14, 15 }, 99);
    table.Own()[4].bDisabled = 1;
    const engine::Rect row = table.GetSeatRect(table::kOwnSeat);
    struct Case
    {
        int record; // the box the point is taken from
        int dx, dy;
        int want;
    };
    const Case cases[] {
        { 1, 20, 30, 1 }, { 5, 0, 0, 5 },   { 5, 41, 69, 5 },  { 5, 42, 30, -1 },
        { 3, 41, 30, 3 }, { 0, 10, 10, 0 }, { 3, 20, 70, -1 }, { 4, 20, 30, -1 },
    };
    for (const Case& c : cases) {
        const auto [x, y] = table.PointOn(c.record, c.dx, c.dy);
        EXPECT_EQ(table.HitTestOwnHand(x, y), c.want) << "record " << c.record << " +" << c.dx << "," << c.dy;
    }
    EXPECT_EQ(table.HitTestOwnHand(row.left - 1, row.top + 20), -1);
}

TEST_F(TableBase, HoverRaisesAndAClickOnTheRaisedTileDiscards)
{
    table.Deal({ 11, 12, 13, 14, 15 }, 99);
    table.SetPointTo(table::kOwnDirection);
    const auto [x, y] = table.PointOn(3);
    // A click before the tile is raised does nothing; the hover raises it, the click plays it.
    table.OnLButtonDown(0, x, y);
    EXPECT_TRUE(table.calls.empty());
    table.OnMouseMove(0, x, y);
    EXPECT_EQ(table.GetRaisedTile(table::kOwnSeat), 3);
    EXPECT_EQ(table.LastCursorMode(), 1);
    table.OnLButtonDown(0, x, y);
    EXPECT_EQ(table.calls.back(), "DoDiscard 3");
    // Leaving the row lowers it.
    table.OnMouseMove(0, x, y - 200);
    EXPECT_EQ(table.GetRaisedTile(table::kOwnSeat), -1);
    // The clock at another seat: nothing.
    table.calls.clear();
    table.OnMouseMove(0, x, y);
    table.SetPointTo(2);
    table.OnLButtonDown(0, x, y);
    EXPECT_EQ(std::count(table.calls.begin(), table.calls.end(), "DoDiscard 3"), 0);
}

TEST(TimerSteps, AStepThatAddsTheNextOnesKeepsTheSequenceRunning)
{
    scenetest::FakeSceneHost services;
    table::TimerSteps steps { 77 };
    bool running_inside = false;
    int ran = 0;
    steps.Add(0, [&] {
        running_inside = steps.Running();
        steps.Add(50, [&] { ++ran; });
    });
    steps.Start(services);
    EXPECT_TRUE(running_inside) << "the step in progress counts";
    EXPECT_TRUE(steps.Running());
    EXPECT_TRUE(steps.OnTimer(services, 77));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(steps.Running());
}

TEST_F(TableBase, WhileTheDiceRollTheOwnHandTakesNoPointerInput)
{
    table.Deal({ 11, 12, 13, 14, 15 }, 99);
    table.SetPointTo(table::kOwnDirection);
    table.RollDice(3, 5);
    table.calls.clear();
    const auto [x, y] = table.PointOn(3);
    table.OnMouseMove(0, x, y);
    EXPECT_EQ(table.GetRaisedTile(table::kOwnSeat), -1);
    EXPECT_EQ(table.BeginTileDrag(2, x, y), 0);
    table.Own()[3].bRaised = 1;
    table.OnLButtonDown(0, x, y);
    EXPECT_EQ(std::count(table.calls.begin(), table.calls.end(), "DoDiscard 3"), 0);
    // Once the last step has run, the hover and the click play the tile.
    for (int frame = 1; frame < 9; ++frame)
        table.OnTimer(table::table_timer::kDiceSteps);
    ASSERT_FALSE(table.IsDealing());
    table.Own()[3].bRaised = 0;
    table.OnMouseMove(0, x, y);
    EXPECT_EQ(table.GetRaisedTile(table::kOwnSeat), 3);
    table.OnLButtonDown(0, x, y);
    EXPECT_EQ(table.calls.back(), "DoDiscard 3");
}

TEST_F(TableBase, TheRightButtonDragsOnlyARaisedTile)
{
    table.Deal({ 11, 12, 13, 14, 15 }, 99);
    const auto [x, y] = table.PointOn(2);
    EXPECT_EQ(table.BeginTileDrag(2, x, y), 0) << "a tile that is not raised starts no drag";
    table.OnMouseMove(0, x, y);
    EXPECT_EQ(table.BeginTileDrag(2, x, y), 2);
    EXPECT_EQ(table.m_drag.source, 2);
    // Dragged left along the row, then out of it below the third tile's place: dropped there.
    table.OnMouseMove(2, x - 42, y);
    EXPECT_TRUE(table.Own()[2].bDragged);
    EXPECT_EQ(table.m_drag.dragging, 1);
    const auto [x4, y4] = table.PointOn(4, 21);
    table.OnMouseMove(2, x4 + table.m_drag.grab_offset, y4 + 200);
    EXPECT_EQ(table.Ids(1, 5), (std::vector<TileId> { 11, 13, 12, 14, 15 }));
    EXPECT_EQ(table.m_drag.source, -1);
}

TEST_F(TableBase, ALeftClickDuringARightDragDropsTheTileWhereTheClickIs)
{
    table.Deal({ 11, 12, 13, 14, 15 }, 99);
    const auto [x, y] = table.PointOn(2);
    table.OnMouseMove(0, x, y);
    ASSERT_EQ(table.BeginTileDrag(2, x, y), 2);
    table.OnMouseMove(2, x - 42, y);
    ASSERT_EQ(table.m_drag.dragging, 1);
    // The left button comes down over the fourth tile's place while the right one is held: the
    // tile lands just right of it, as a drop there would.
    const auto [x4, y4] = table.PointOn(4, 21);
    table.OnLButtonDown(1 | 2, x4 + table.m_drag.grab_offset, y4);
    EXPECT_EQ(table.Ids(1, 5), (std::vector<TileId> { 11, 13, 12, 14, 15 }));
    EXPECT_EQ(table.m_drag.source, -1);
    EXPECT_EQ(table.m_drag.dragging, 0);
    EXPECT_TRUE(std::count(table.calls.begin(), table.calls.end(), "DoDiscard 2") == 0)
        << "the click only drops";
}

TEST_F(TableBase, ChowAndKongChoicesAreMadeByLeftClicks)
{
    table.Deal({ 11, 12, 13, 14, 15 });
    table.SetPointTo(table::kOwnDirection);
    table.SetWaitKind(table::wait_kind::kChow);
    const auto [x1, y1] = table.PointOn(1);
    const auto [x2, y2] = table.PointOn(2);
    table.OnLButtonDown(0, x1, y1);
    EXPECT_TRUE(table.Own()[1].bRaised);
    EXPECT_EQ(std::count(table.calls.begin(), table.calls.end(), "DoChow"), 0);
    table.OnLButtonDown(0, x2, y2);
    EXPECT_EQ(table.calls.back(), "DoChow");

    // Four of a kind in the concealed tiles: the first raised is the concealed kong.
    const std::array<TileId, 4> four = table.GetSameKindTiles(40);
    table.Deal({ four[0], four[1], four[2], four[3], 15 }, 99);
    table.calls.clear();
    table.SetWaitKind(table::wait_kind::kKong);
    const auto [kx, ky] = table.PointOn(1);
    table.OnLButtonDown(0, kx, ky);
    EXPECT_EQ(table.calls.back(), "DoConcealedKong " + std::to_string(four[0]));
}

TEST_F(TableBase, AClickOnTheIndicatorPeeksForASecondOnTimer3)
{
    table.ClearTable();
    config.Block().summary.wall_start = 40;
    config.Block().summary.indicator_pos = 30;
    config.Block().summary.indicator_tile = 77;
    config.Block().summary.next_draw_pos = 40;
    table.RestoreWall();
    const engine::Rect r = table.GetIndicatorRect();
    ASSERT_FALSE(r.empty());
    table.OnLButtonDown(0, r.left + 1, r.top + 1);
    ASSERT_FALSE(services.started_timers.empty());
    EXPECT_EQ(services.started_timers.back(), std::make_pair(table::table_timer::kIndicator, 1000));
    table.OnTimer(table::table_timer::kIndicator);
    EXPECT_EQ(services.killed.back(), table::table_timer::kIndicator);
}

TEST_F(TableBase, DiceAndClockHandStepOnTheViewTimerInOrder)
{
    table.RollDice(3, 5);
    // Frame 0 at once, then one frame a timer tick, 60 ms apart.
    ASSERT_FALSE(table.calls.empty());
    EXPECT_EQ(table.calls.front(), "DrawDice 3 5 0");
    for (int frame = 1; frame < 9; ++frame) {
        ASSERT_EQ(services.started_timers.back(), std::make_pair(table::table_timer::kDiceSteps, 60));
        table.OnTimer(table::table_timer::kDiceSteps);
        EXPECT_EQ(table.calls.back(), "DrawDice 3 5 " + std::to_string(frame));
    }
    table.calls.clear();
    table.PW_MoveClockHand(6, 2);
    EXPECT_EQ(table.PW_GetPointTo(), 2) << "the target is set at once";
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(services.started_timers.back(), std::make_pair(table::table_timer::kClockHandSteps, 100));
        table.OnTimer(table::table_timer::kClockHandSteps);
    }
    EXPECT_EQ(table.calls,
              (std::vector<std::string> { "DrawClock 5", "DrawClock 4", "DrawClock 3", "DrawClock 2" }));
}

TEST_F(TableBase, TheClockPaintsFaceHandAndTwoDigitsGreenKeyed)
{
    struct ClockTable : BaseTable
    {
        using BaseTable::BaseTable;
        using table::CMJTableBase::m_clock;
        void PaintOnly(gdi::Dc& dc) { table::CMJTableBase::PaintClock(dc); }
    } clock_table { host, services };
    clock_table.m_clock.shown = 1;
    clock_table.m_clock.show_digits = 1;
    clock_table.m_clock.seconds = 5;
    clock_table.m_clock.shown_direction = 4;
    gdi_test::CallLog log;
    gdi_test::RecordingDc dc(log);
    clock_table.PaintOnly(dc);
    const engine::Rect r = clock_table.GetClockRect();
    ASSERT_EQ(log.size(), 4u);
    for (const gdi_test::Call& c : log) {
        EXPECT_EQ(c.op, gdi_test::Op::kTransparentCopy);
        EXPECT_EQ(c.colour, gdi::kKeyGreen);
    }
    EXPECT_EQ(log[0].rect, (engine::Rect { r.left, r.top, r.left + 65, r.top + 65 }));
    EXPECT_EQ(log[1].rect, (engine::Rect { r.left + 4, r.top + 4, r.left + 60, r.top + 60 }));
    EXPECT_EQ(log[1].src_x, 4 * 56);
    // "05": the tens digit 0 at the digits offset, the units 5 nine pixels further.
    EXPECT_EQ(log[2].rect, (engine::Rect { r.left + 24, r.top + 25, r.left + 32, r.top + 42 }));
    EXPECT_EQ(log[2].src_x, 0);
    EXPECT_EQ(log[3].rect.left, r.left + 33);
    EXPECT_EQ(log[3].src_x, 5 * 8);
    // Without digits only face and hand; a hidden clock draws nothing.
    log.clear();
    clock_table.m_clock.show_digits = 0;
    clock_table.PaintOnly(dc);
    EXPECT_EQ(log.size(), 2u);
    log.clear();
    clock_table.m_clock.shown = 0;
    clock_table.PaintOnly(dc);
    EXPECT_TRUE(log.empty());
}

} // namespace
