// The table of view kind 1 without a view: the drop places of a dragged own tile, the hit tests,
// the pointer's raise, click and right press, and the deal, dice and clock hand with their
// blocking pauses (the recording scene host notes each pause and lets a test act inside it).
#include "../core/TableFixtures.h"
// The recording double leaves a call's text to its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "RecordingDc.h"
#pragma GCC diagnostic pop
#include "../net/NetFixtures.h"
#include "../scene/SceneFixture.h"

#include "table/base/CMJTableBase.h"
#include "table/core/GameMessageNotices.h"

#include <gtest/gtest.h>

#include <optional>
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
    // The game's eight flower places (the base class shows none).
    int GetFlowerSlots() const override { return 8; }
    void ShowHandTiles(int seat) override { calls.push_back("ShowHandTiles " + std::to_string(seat)); }
    bool DoDiscard(int entry) override { return Record("DoDiscard " + std::to_string(entry)); }
    bool DoFlower(int entry) override { return Record("DoFlower " + std::to_string(entry)); }
    bool DoChow() override { return Record("DoChow"); }
    bool DoConcealedKong(TileId t) override { return Record("DoConcealedKong " + std::to_string(t)); }
    bool DoUpgradeKong(TileId t) override { return Record("DoUpgradeKong " + std::to_string(t)); }
    void DrawClock() override { calls.push_back("DrawClock " + std::to_string(Clock().shown_direction)); }
    int PlaySound(int id, std::uint32_t flags) override
    {
        calls.push_back("PlaySound " + std::to_string(id) + " " + std::to_string(flags));
        return CMJTableBase::PlaySound(id, flags);
    }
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
        // Each pause in the table's record of calls.
        services.during_wait = [this](int ms) { table.calls.push_back("wait " + std::to_string(ms)); };
    }
    // The recorded calls that begin with one of `prefixes`, in order.
    std::vector<std::string> CallsOf(std::initializer_list<std::string> prefixes) const
    {
        std::vector<std::string> out;
        for (const std::string& c : table.calls)
            for (const std::string& p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    break;
                }
        return out;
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

// The dice show their nine frames with a pause of 60 ms between two; the clock hand shows each
// step and pauses 100 ms after it, its target set before the first.
TEST_F(TableBase, DiceAndClockHandPauseBetweenTheirStepsInOrder)
{
    table.RollDice(3, 5);
    std::vector<std::string> roll { "PlaySound 29101 1", "DrawDice 3 5 0" };
    for (int frame = 1; frame < 9; ++frame) {
        roll.push_back("wait 60");
        roll.push_back("DrawDice 3 5 " + std::to_string(frame));
    }
    EXPECT_EQ(table.calls, roll);

    table.calls.clear();
    int target_in_pause = -1;
    services.during_wait = [&](int ms) {
        table.calls.push_back("wait " + std::to_string(ms));
        if (target_in_pause < 0)
            target_in_pause = table.PW_GetPointTo();
    };
    table.PW_MoveClockHand(6, 2);
    EXPECT_EQ(target_in_pause, 2) << "the target is set at once";
    EXPECT_EQ(table.calls,
              (std::vector<std::string> { "DrawClock 5", "wait 100", "DrawClock 4", "wait 100", "DrawClock 3",
                                          "wait 100", "DrawClock 2", "wait 100" }));
}

// A new round on the table of view kind 1: the dice, then each seat's hand with the deal's own
// sound after it (which plays to its end: no pause of the table's own while sounds play), then each
// seat's flowers with 300 ms after them, from the banker on; the turn and its clock begin after
// the last pause. What the server sends meanwhile waits for the deal: the banker's quick discard,
// arriving while the dice roll, is seen after it and is not undone by the banker's deal.
TEST_F(TableBase, ANewRoundDealsInPausesAndWhatComesMeanwhileFollowsTheDeal)
{
    rules::SeatInfoRecord& block = config.Block();
    block.summary.banker = 2;
    block.summary.current_chair = 2;
    block.summary.status = 0x101;
    block.summary.dice[0] = 3;
    block.summary.dice[1] = 4;
    for (int chair = 0; chair < 4; ++chair)
        block.hand_counts[chair] = chair == 2 ? 14 : 13;
    for (int i = 0; i < 13; ++i)
        block.hand_ids[static_cast<std::size_t>(i)] = 4 * i;
    block.melds.flowers[3][0] = 137;
    block.melds.flower_counts[3] = 1;
    const int banker_seat = table.ChairToSeat(2);

    std::optional<table::DiscardNotice> held;
    std::vector<int> counting_in_pauses;
    services.during_wait = [&](int ms) {
        table.calls.push_back("wait " + std::to_string(ms));
        counting_in_pauses.push_back(table.Clock().counting);
        if (!held)
            held = table::DiscardNotice { .chair = 2, .options = {}, .tile = 30 };
    };
    table.calls.clear();
    table.OnNewRound();

    std::vector<std::string> expected { "PlaySound 29101 1", "DrawDice 3 4 0" };
    for (int frame = 1; frame < 9; ++frame) {
        expected.push_back("wait 60");
        expected.push_back("DrawDice 3 4 " + std::to_string(frame));
    }
    std::vector<int> order;
    for (int seat = banker_seat, i = 0; i < 4; ++i, seat = table.PrevSeat(seat))
        order.push_back(seat);
    for (int seat : order) {
        expected.push_back("ShowHandTiles " + std::to_string(seat));
        expected.push_back("PlaySound 29102 0");
    }
    for (int seat : order) {
        if (seat == table.ChairToSeat(3))
            expected.push_back("PlaySound 29103 0");
        expected.push_back("wait 300");
    }
    const std::vector<std::string> deal =
        CallsOf({ "PlaySound 2910", "DrawDice", "wait", "ShowHandTiles 0", "ShowHandTiles 1",
                  "ShowHandTiles 2", "ShowHandTiles 3" });
    ASSERT_GE(deal.size(), expected.size());
    EXPECT_EQ(
        std::vector<std::string>(deal.begin(), deal.begin() + static_cast<std::ptrdiff_t>(expected.size())),
        expected);
    for (int counting : counting_in_pauses)
        EXPECT_EQ(counting, 0) << "the clock waits for the deal";
    EXPECT_EQ(table.Clock().counting, 1);
    EXPECT_EQ(table.Clock().point_to, 2 * banker_seat);
    EXPECT_EQ(table.Clock().shown_direction, 2 * banker_seat) << "the painted hand points at the banker";
    EXPECT_EQ(table.CountFlowers(table.ChairToSeat(3)), 1);

    // The held discard, now that the pauses are over.
    ASSERT_TRUE(held);
    table.OnDiscard(*held);
    EXPECT_EQ(table.m_hands[static_cast<std::size_t>(banker_seat)][0].bUsed, 0);
    for (int k = 1; k < 14; ++k)
        EXPECT_EQ(table.m_hands[static_cast<std::size_t>(banker_seat)][static_cast<std::size_t>(k)].bUsed, 1)
            << k;
    EXPECT_EQ(table.GetTileRecord(static_cast<int>(table::PoolKind::Pending), banker_seat, 0)->nTile, 30);
}

// The table of view kind 1 making its own claims and plays against a scripted connection.
class ActingTable : public table::CMJTableBase
{
public:
    using table::CMJTableBase::CMJTableBase;
    using table::CMJTableBase::m_hands;
    using table::CMJTableBase::m_wall;
    int GetFlowerSlots() const override { return 8; }

    table::HandRow& Own() { return m_hands[table::kOwnSeat]; }
    // Records 1.. hold the ids, record 0 the drawn tile when it is not -1.
    void SetHand(const std::vector<TileId>& ids, TileId drawn = table::kNoTile)
    {
        for (auto& r : Own())
            r.bUsed = r.bInHand = 0;
        for (std::size_t i = 0; i < ids.size(); ++i)
            set(Own()[i + 1], ids[i]);
        if (drawn != table::kNoTile)
            set(Own()[0], drawn);
    }
    static void set(table::MJTile& r, TileId tile)
    {
        r.nTile = tile;
        r.bUsed = r.bInHand = 1;
    }
};

class TableBaseActions : public ::testing::Test
{
protected:
    TableBaseActions()
    {
        client_test::app();
        app.connection = &connect;
        EXPECT_TRUE(client_test::seat_app(app, client_test::four_seats()));
        host.config = &config;
        host.chair = app.GetChairNO();
        config.Block().summary.wait_seconds = 15;
        config.Block().summary.turn_seconds = 8;
        services.app = &app;
        services.connect = &connect;
        table.ClearTable();
    }
    void Answer(nettest_table::FrameworkAnswer answer) { connect.answers.push_back(std::move(answer)); }
    int Sent(int id) const
    {
        return static_cast<int>(std::count_if(connect.sent.begin(), connect.sent.end(),
                                              [&](const auto& r) { return r.id == id; }));
    }
    static nettest_table::FrameworkAnswer Replacement()
    {
        return { 1, 10, nettest_table::tile_reply(50, 60, 0) };
    }
    // The own kong's tiles (一萬 0, 9, 18, 27) are out of the hand; the replacement 50 in the drawn
    // place with its wall record taken.
    void ExpectReplaced(const std::vector<TileId>& melded)
    {
        for (TileId t : melded) {
            const int at = table.FindHandTile(table::kOwnSeat, t);
            ASSERT_GE(at, 0) << t;
            EXPECT_EQ(table.Own()[static_cast<std::size_t>(at)].bInHand, 0) << t;
        }
        EXPECT_EQ(table.Own()[0].bUsed, 1);
        EXPECT_EQ(table.Own()[0].nTile, 50);
        EXPECT_EQ(table.m_wall[60].bUsed, 0);
    }

    client_test::TestFolders folders;
    nettest_table::MJTestApp app;
    nettest_table::ScriptedMJConnect connect { app };
    tabletest::FakeHost host;
    tabletest::TestConfig config { host };
    scenetest::FakeSceneHost services;
    ActingTable table { host, services };
};

// A concealed kong, a kong on a discard and a flower: each lays what it lays, then pauses 200 ms
// through the host's blocking wait with the drawn place still empty, and takes its replacement
// before it returns, so that a click or a message held by the pause meets the hand with it.
TEST_F(TableBaseActions, AKongsOrAFlowersReplacementComesAfterABlockingPause)
{
    std::vector<int> drawn_in_pause;
    services.during_wait = [&](int) { drawn_in_pause.push_back(table.Own()[0].bUsed); };
    table.SetPointTo(table::kOwnDirection);

    table.SetHand({ 0, 9, 18, 70, 80 }, 27);
    Answer(Replacement());
    ASSERT_TRUE(table.DoConcealedKong(27));
    EXPECT_EQ(services.waits, std::vector<int> { 200 });
    EXPECT_EQ(drawn_in_pause, std::vector<int> { 0 });
    ExpectReplaced({ 0, 9, 18, 27 });

    table.ClearTable();
    table.SetPointTo(table::kOwnDirection);
    services.waits.clear();
    drawn_in_pause.clear();
    table.SetHand({ 0, 9, 18, 70, 80 });
    table::MJClaimChoice& kong = table.ClaimChoice(table::ClaimKind::Kong);
    kong.chair = (host.chair + 1) % 4;
    kong.tile = 27;
    kong.candidates[0] = 0;
    kong.candidates[1] = 9;
    kong.candidates[2] = 18;
    Answer(Replacement());
    ASSERT_TRUE(table.DoKong());
    EXPECT_EQ(services.waits, std::vector<int> { 200 });
    EXPECT_EQ(drawn_in_pause, std::vector<int> { 0 });
    ExpectReplaced({ 0, 9, 18 });

    table.ClearTable();
    table.SetPointTo(table::kOwnDirection);
    services.waits.clear();
    drawn_in_pause.clear();
    table.SetHand({ 1, 2, 3, 4 }, 137);
    Answer(Replacement());
    ASSERT_TRUE(table.DoFlower(0));
    EXPECT_EQ(services.waits, std::vector<int> { 200 });
    EXPECT_EQ(drawn_in_pause, std::vector<int> { 0 });
    ExpectReplaced({});
    EXPECT_EQ(table.CountFlowers(table::kOwnSeat), 1);
}

// The added kong waits, when its announce says another player may rob it, for the claim seconds
// plus those left minus the discard seconds before it is sent (here 8 + 10 - 15), then pauses
// 200 ms for its replacement; a pong that waited for another player's win is tried again after a
// pause of 500 ms at the time-out. Each pause blocks: nothing is sent during it.
TEST_F(TableBaseActions, TheAddedKongsWaitAndTheClaimRetryArePausesToo)
{
    const int own = host.chair;
    table.SetPointTo(table::kOwnDirection);
    table.SetHand({ 9, 18, 70, 80 });
    table::MJClaimChoice& pong = table.ClaimChoice(table::ClaimKind::Pong);
    pong.chair = (own + 2) % 4;
    pong.tile = 0;
    pong.candidates[0] = 9;
    pong.candidates[1] = 18;
    Answer({ 1, 10, {} });
    ASSERT_TRUE(table.DoPong());
    ActingTable::set(table.Own()[0], 27);
    table.SetSeconds(10);

    std::vector<int> sent_in_pause;
    services.waits.clear();
    services.during_wait = [&](int) { sent_in_pause.push_back(Sent(229049)); };
    std::vector<std::uint8_t> announce(table::kKongClaimReplyBytes, 0);
    announce[16 + 1] = 0x01; // 0x100 in the second chair's option word: it may rob the kong
    Answer({ 1, 10, announce });
    Answer(Replacement());
    ASSERT_TRUE(table.DoUpgradeKong(27));
    EXPECT_EQ(services.waits, (std::vector<int> { 3000, 200 }));
    EXPECT_EQ(sent_in_pause, (std::vector<int> { 0, 1 }));
    ExpectReplaced({ 0, 9, 18, 27 });

    // Robbed during the wait: the robber's result stops the clock, and the kong is not sent.
    table.ClearTable();
    table.SetPointTo(table::kOwnDirection);
    table.SetHand({ 9, 18, 70, 80 });
    Answer({ 1, 10, {} });
    ASSERT_TRUE(table.DoPong());
    ActingTable::set(table.Own()[0], 27);
    table.SetSeconds(10);
    const int kongs = Sent(229049);
    services.during_wait = [&](int) {
        services.clock_timer = 0;
        table.OnGameResult(table::ResultNotice {});
    };
    Answer({ 1, 10, announce });
    EXPECT_FALSE(table.DoUpgradeKong(27));
    EXPECT_EQ(Sent(229049), kongs);
    services.clock_timer = 10000;

    // A queued pong, tried again at the time-out after its pause.
    table.ClearTable();
    table.SetPointTo(table::kOwnDirection);
    table.SetHand({ 9, 18, 70, 80 });
    table.SetWaitKind(table::wait_kind::kClaim);
    services.waits.clear();
    sent_in_pause.clear();
    services.during_wait = [&](int) { sent_in_pause.push_back(Sent(229025)); };
    const int pongs = Sent(229025);
    Answer({ 1, 229450, {} });
    table.OnTimeOut();
    EXPECT_EQ(services.waits, std::vector<int> { 500 });
    EXPECT_EQ(sent_in_pause, std::vector<int> { pongs });
    EXPECT_EQ(Sent(229025), pongs + 1);
}

// The claim window's end draws the own tile at once when the discard before the own turn lies
// on the table; in the own turn (a drawn tile in hand) it throws nothing.
TEST_F(TableBaseActions, TheWindowsEndDrawsTheOwnTileButNeverThrowsOne)
{
    for (const bool drawn : { false, true }) {
        SCOPED_TRACE(drawn ? "own turn" : "before the own turn");
        table.ClearTable();
        table.SetHand({ 9, 18, 70, 80 }, drawn ? 27 : table::kNoTile);
        table.SetPointTo(table::kOwnDirection);
        table::MJTile* pending = table.GetTileRecord(static_cast<int>(table::PoolKind::Pending), 0, 0);
        ASSERT_NE(pending, nullptr);
        pending->bUsed = drawn ? 0 : 1;
        pending->nTile = 100;
        const int draws = Sent(229000);
        const int discards = Sent(229030);
        Answer({ 1, 10, nettest_table::tile_reply(60, 70, 8) });
        table.OnClaimClosed();
        EXPECT_EQ(Sent(229000), draws + (drawn ? 0 : 1));
        EXPECT_EQ(Sent(229030), discards);
        connect.answers.clear();
    }
}

// The painted deal: each seat's hand waits for the deal's sound to end, or half a second when no
// device played it.
TEST_F(TableBaseActions, EachSeatOfTheDealPausesUnlessItsSoundHeldTheDeal)
{
    config.Block().summary.banker = 0;
    for (const int answer : { 0, table::ITableHost::kSoundNotPlayed }) {
        SCOPED_TRACE(answer);
        host.sound_answer = answer;
        host.sounds.clear();
        services.waits.clear();
        table.DealAnimation();
        const auto deal_sounds = std::count(host.sounds.begin(), host.sounds.end(),
                                            std::pair<int, std::uint32_t> { table::table_sound::kHandTiles, 0 });
        EXPECT_EQ(deal_sounds, 4);
        EXPECT_EQ(std::count(services.waits.begin(), services.waits.end(), table::kDealStepMs), answer ? 4 : 0);
    }
    host.sound_answer = 0;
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
