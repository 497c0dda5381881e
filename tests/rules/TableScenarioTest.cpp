// A hand scripted tile by tile on a stacked wall: a concealed kong, three pengs from one player,
// and a self-drawn one-suit win whose losses the third claim's source pays.
#include "platform/DailyLog.h"
#include "rules/GameUtil.h"
#include "tests/rules/RecordAt.h"
#include "tests/rules/TableDriver.h"
#include "tests/rules/TestHands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace rules;
using rules_test::RecordAt;
using rules_test::ScriptedLogic;
using rules_test::SeatResultAt;

namespace {

// The wall position of the first dealt tile. StackWall lays tiles from here and the tail tests
// count back from it, so it must stay in step with the dice and banker set in Scenario::SetUp; the
// first scenario asserts that WallStart() agrees.
constexpr int kWallStart = 54; // dice 1, 2, 3, 4 with banker 0

// Builds a wall that deals the given hands (chairs in deal order 0, 3, 2, 1) and then gives the
// head draws in order; the first tail draw gets `tail`. Everything else fills the rest.
std::vector<std::int32_t> StackWall(const std::array<std::vector<int>, 4>& hands,
                                    const std::vector<int>& head, int tail)
{
    // -1 marks a slot not yet filled. The last loop relies on it to tell scripted tiles from
    // places that need filler, so it must not be a real tile id.
    std::vector<std::int32_t> wall(136, -1);
    int copies[64] = {};
    std::set<int> used;
    auto take = [&](int kind) {
        // Each call hands out the next copy of the kind, so the same kind in two hands gives two
        // different ids. A kind has four tiles, so hands, head and tail together may name it at
        // most four times.
        const int id = rules_test::TileOf(kind, copies[kind]++);
        used.insert(id);
        return id;
    };
    const int order[4] = { 0, 3, 2, 1 };
    int k = 0;
    // Positions wrap past the end of the wall: with the start at 54, the tile with k = 82 goes to
    // slot 0.
    auto place = [&](int id) { wall[static_cast<std::size_t>((kWallStart + k++) % 136)] = id; };
    std::array<std::size_t, 4> next {};
    // Three rounds of four tiles give each chair twelve, 48 in all. The order of the tiles inside
    // a hand's list does not change who gets them, only where in the wall they lie.
    for (int round = 0; round < 3; ++round) {
        for (int chair : order) {
            for (int i = 0; i < 4; ++i) {
                place(take(hands[chair][next[chair]++]));
            }
        }
    }
    for (int chair : order) {
        // The banker takes two tiles here and the others one, so chair 0's list needs 14 kinds and
        // the other lists 13. That makes 48 + 5 = 53 dealt tiles, and the head draws start at slot
        // 107.
        for (int i = 0; i < (chair == 0 ? 2 : 1); ++i) {
            place(take(hands[chair][next[chair]++]));
        }
    }
    for (int kind : head) {
        place(take(kind));
    }
    // The tail is drawn from just before the deal start, and the first tile it gives lies two
    // places back, at slot 52, not directly beside the start.
    wall[static_cast<std::size_t>(kWallStart - 2)] = take(tail);
    int filler = 0;
    for (auto& slot : wall) {
        if (slot != -1) {
            continue;
        }
        // Filler ids rise from 0 and skip those already placed, so the finished wall holds each id
        // once. Filler lies outside the scripted draws: a test that draws beyond its head list or
        // takes a second tail tile gets whatever fell there.
        while (used.count(filler)) {
            ++filler;
        }
        slot = filler;
        used.insert(filler);
    }
    return wall;
}

// Seats four players with 500 points each at a table that keeps `clock`.
void SeatFourPlayers(CGameLogic& logic, platform::FakeClock& clock)
{
    logic.SetClock(clock);
    for (int c = 0; c < 4; ++c) {
        auto p = std::make_unique<LogicPlayer>();
        // User ids 1001 to 1004 stand for chairs 0 to 3. The checks on the paying player rely on
        // this: 1003 is chair 2.
        p->user_id = 1001 + c;
        p->score = 500;
        logic.SeatPlayer(c, std::move(p));
    }
}

// A table with scripted dice, banker, clock and wall, plus helpers that play whole turns. A test
// sets logic.wall and calls StartGame, then alternates Discard with PassAndDraw or Peng. Turns run
// 0, 3, 2, 1, and a chair that has claimed a peng discards without drawing.
class Scenario : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SeatFourPlayers(logic, clock);
        logic.dice = { 1, 2, 3, 4 };
        logic.forcedBanker = 0;
    }

    // Returns the id of the first tile of this kind in the chair's hand, or -1 if there is none.
    // It searches the hand only, so a tile must be looked up before it is discarded.
    int Find(int chair, int kind)
    {
        std::int32_t ids[64];
        const int n = logic.ListHandCards(chair, ids, 64);
        for (int i = 0; i < n; ++i) {
            if (MJ_GetTileKind(ids[i], 0) == kind) {
                return ids[i];
            }
        }
        return -1;
    }

    // ASSERT in a helper leaves only the helper, not the test that called it. If the removal is
    // refused, OnCardsPlayed is skipped, no claim window opens for the tile, and the test's later
    // steps fail as a consequence.
    void Discard(int chair, int tile)
    {
        std::int32_t ids[64];
        // The removal call takes a 64-entry list, so the entries after the one discarded tile are
        // set to the invalid value rather than left as stack contents.
        UT_FillInvalid(ids, 64);
        ids[0] = tile;
        ASSERT_GE(logic.RemoveHandTiles(chair, ids), 0) << "chair " << chair << " tile " << tile;
        logic.OnCardsPlayed();
    }

    // Everyone passes; the next chair draws from the head.
    int PassAndDraw(int discarder)
    {
        // The discarder is passed along with the others, which leaves no chair with an open answer
        // before the turn moves on.
        for (int c = 0; c < 4; ++c) {
            logic.OnChairPass(c, 0);
        }
        clock.advance(9600);
        EXPECT_TRUE(logic.IsClaimWindowOver(logic.GetNextChair(discarder)));
        // PassTurn reports whose turn is next, and the chair must be made current before it draws.
        // DrawTile returns a wall position, not a tile id, so the position is translated at the
        // end for callers that compare or discard the tile.
        const int chair = logic.PassTurn();
        logic.SetCurrentChair(chair);
        const int position = logic.DrawTile(chair);
        logic.SetAwaitDiscard();
        return logic.GetCardIdAt(position);
    }

    // Claims the discard for a peng: v[3] is the claimer, v[4] the discarder, v[5] the claimed
    // tile, v[6] and v[7] the two matching hand tiles. The claimer must hold at least two of the
    // kind.
    void Peng(int chair, int source, int tile)
    {
        for (int c = 0; c < 4; ++c) {
            // The claimer itself must not pass, since its answer is the peng. The other three pass
            // first so that no better claim can hold the request back.
            if (c != chair) {
                logic.OnChairPass(c, 0);
            }
        }
        MJRequest req;
        req.v[3] = chair;
        req.v[4] = source;
        req.v[5] = tile;
        req.v[6] = Find(chair, MJ_GetTileKind(tile, 0));
        std::int32_t ids[64];
        const int n = logic.ListHandCards(chair, ids, 64);
        for (int i = 0; i < n; ++i) {
            // The second tile must differ from the one in v[6], otherwise the request would offer
            // the same physical tile twice.
            if (MJ_GetTileKind(ids[i], 0) == MJ_GetTileKind(tile, 0) && ids[i] != req.v[6]) {
                req.v[7] = ids[i];
                break;
            }
        }
        ASSERT_TRUE(logic.IsRequestFromSeat(req, chair));
        ASSERT_EQ(logic.CheckPengRequest(req), 1);
        // This has to be 0 before the peng is carried out; a result of 1 means the claim is held
        // while another chair may still win, as PengWaitsWhileABetterClaimMayCome shows.
        ASSERT_EQ(logic.IsHuClaimPending(req), 0);
        logic.ExecPeng(req);
    }

    platform::FakeClock clock { 5000 };
    ScriptedLogic logic;
};

} // namespace

TEST_F(Scenario, KongAndResponsiblePayerOnASelfDrawnOneSuitWin)
{
    // Junk for the three other players: no pairs among them and nothing chair 1 needs.
    const std::array<std::vector<int>, 4> hands = {
        std::vector<int> { 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 26 },
        std::vector<int> { 1, 1, 2, 2, 3, 3, 5, 5, 5, 7, 8, 31, 32 },
        std::vector<int> { 1, 2, 3, 27, 28, 29, 33, 35, 36, 37, 4, 9, 11 },
        std::vector<int> { 34, 34, 34, 34, 12, 13, 14, 15, 16, 17, 18, 19, 21 },
    };
    // One head tile for each PassAndDraw below, twelve in all. The last, 7, must fall to chair 1,
    // so adding or removing a turn moves the winning tile to another chair.
    const std::vector<int> head = { 22, 23, 24, 26, 27, 28, 29, 33, 35, 36, 37, 7 };
    logic.wall = StackWall(hands, head, 25);
    int outChair = -1;
    StartValues values;
    values.min_score = 0;
    values.max_score = 100000;
    ASSERT_EQ(logic.StartGame(&outChair, values, 1), 1);
    ASSERT_EQ(logic.WallStart(), 54);
    ASSERT_EQ(logic.HeadCount(), 53);
    ASSERT_EQ(logic.CountChairCards(0), 14);
    ASSERT_EQ(logic.CountChairCards(1), 13);

    // A discard of a tile the banker does not hold is refused and changes nothing.
    std::int32_t bad[64];
    UT_FillInvalid(bad, 64);
    // The tile lies in chair 1's hand. After the refusal its state must still be 1, the value a
    // dealt tile has in a hand.
    bad[0] = Find(1, 1);
    EXPECT_EQ(logic.RemoveHandTiles(0, bad), -1);
    EXPECT_EQ(logic.CountChairCards(0), 14);
    EXPECT_EQ(logic.Cards()[static_cast<std::size_t>(logic.FindCardIndex(bad[0]))].state, 1);

    Discard(0, Find(0, 11));
    int drawn = PassAndDraw(0); // chair 3
    ASSERT_EQ(logic.GetCurrentChair(), 3);
    {
        MJRequest kong;
        kong.v[3] = 3;
        kong.v[4] = 3;
        std::int32_t ids[64];
        const int n = logic.ListHandCards(3, ids, 64);
        int k = 0;
        for (int i = 0; i < n; ++i) {
            if (MJ_GetTileKind(ids[i], 0) == 34) {
                (k < 3 ? kong.v[6 + k] : kong.v[5]) = ids[i];
                ++k;
            }
        }
        ASSERT_EQ(logic.CheckAnGangRequest(kong), 1);
        logic.ExecAnGang(kong);
        // The kong takes four tiles out of the hand, so chair 3 draws a replacement before it
        // discards. It comes from the tail and must be the 25 that StackWall put at the first tail
        // place.
        drawn = logic.DrawFromTail(3);
        EXPECT_EQ(MJ_GetTileKind(drawn, 0), 25);
        EXPECT_EQ(logic.TailCounter(), 1);
    }
    Discard(3, Find(3, 12));
    PassAndDraw(3); // chair 2
    Discard(2, Find(2, 1));
    // The id is read from the river before the peng, because the claim removes it from there.
    const int claimed = logic.Discards(2).back();
    Peng(1, 2, claimed);
    EXPECT_EQ(logic.PengMatrix(2, 1), 1);
    EXPECT_TRUE(logic.Discards(2).empty()) << "the claimed tile leaves the river";
    EXPECT_EQ(logic.GetCardState(claimed), 30);
    EXPECT_EQ(logic.GetCardOwner(claimed), 2) << "a claimed tile keeps its discarder as owner";
    Discard(1, Find(1, 31));
    PassAndDraw(1); // chair 0
    Discard(0, Find(0, 12));
    PassAndDraw(0);
    Discard(3, Find(3, 13));
    PassAndDraw(3);
    Discard(2, Find(2, 2));
    Peng(1, 2, logic.Discards(2).back());
    // With 31, 32 and then 8 thrown away and three pengs laid down, chair 1 keeps 5, 5, 5, 7 and
    // waits for a second 7 to make the pair.
    Discard(1, Find(1, 32));
    PassAndDraw(1);
    Discard(0, Find(0, 13));
    PassAndDraw(0);
    Discard(3, Find(3, 14));
    PassAndDraw(3);
    Discard(2, Find(2, 3));
    Peng(1, 2, logic.Discards(2).back());
    Discard(1, Find(1, 8));
    // Meld indexes start at 0, so this asks for the source of chair 1's third claim, the one that
    // makes chair 2 liable for the whole win.
    EXPECT_EQ(logic.ClaimSource(1, 2), 2);
    PassAndDraw(1);
    Discard(0, Find(0, 14));
    PassAndDraw(0);
    Discard(3, Find(3, 15));
    PassAndDraw(3);
    Discard(2, Find(2, 27));
    drawn = PassAndDraw(2); // chair 1 draws its 七万
    ASSERT_EQ(logic.GetCurrentChair(), 1);
    ASSERT_EQ(MJ_GetTileKind(drawn, 0), 7);

    // In a win request v[3] is the winner and v[4] the chair the tile came from, here the same
    // chair. v[6] is 2 for a self-drawn win; the other tests use 1 for a discard and 4 for a
    // robbed kong.
    MJRequest hu;
    hu.v[3] = 1;
    hu.v[4] = 1;
    hu.v[5] = drawn;
    hu.v[6] = 2;
    ASSERT_EQ(logic.CheckHuRequest(hu), 8);
    ASSERT_EQ(logic.ExecHu(hu), 1);
    EXPECT_EQ(logic.HuMarker(1), 32) << "2 x 4 (all triplets) x 4 (one suit)";
    EXPECT_EQ(logic.SumFanCounters(logic.HuResult(1), 32), 16);
    logic.GetHuResultFlags();
    logic.SetStatus(kStatusHandOver);

    std::vector<std::uint8_t> result(static_cast<std::size_t>(logic.GetResultSize()), 0);
    TitleMap titles;
    logic.FinishGame(result.data(), 0, 0, 0, titles);
    // Kong: 3 gets +6, the others -2; the self-drawn 16 from each; then chair 2 pays every loss.
    const QuliResultRecord r = RecordAt<QuliResultRecord>(result);
    const GameResultRecord& game = r.mj.card.base;
    // Before the liability chairs 0 and 2 each lose 2 + 16 = 18, and chair 3 loses 16 - 6 = 10.
    // Chair 2 takes over all three: 18 + 18 + 10 = 46. Chair 1 gets 3 x 16 - 2 = 46, so the four
    // deltas still sum to zero.
    EXPECT_EQ(game.deltas[0], 0);
    EXPECT_EQ(game.deltas[1], 46);
    EXPECT_EQ(game.deltas[2], -46);
    EXPECT_EQ(game.deltas[3], 0);
    EXPECT_EQ(game.score_changes[1], 46);
    EXPECT_EQ(r.mj.payer_user_id, 1003) << "user id of the responsible payer";
    EXPECT_EQ(game.kind & kResultSelfDrawn, kResultSelfDrawn) << "self-drawn";
    EXPECT_EQ(r.mj.first_winner, 1);
    // Turns go from 0 to 3, so the bank passes to chair 3, not to chair 1 who won. EndGame below
    // makes the change take effect on the table.
    EXPECT_EQ(r.mj.next_banker, 3) << "the banker lost: the bank moves on";
    EXPECT_EQ(r.mj.variant_chair_count, 4);
    EXPECT_EQ(r.mj.concealed_kongs[3], 1) << "chair 3's concealed kong";
    EXPECT_EQ(r.concealed_kong_tiles[3][0], logic.ConcealedKongs(3)[0].tiles[0]);
    EXPECT_EQ(r.concealed_kong_tiles[3][1], -1);
    const SeatResultBlock seat1 = SeatResultAt(result, 1);
    EXPECT_EQ(seat1.chair, 1);
    EXPECT_EQ(seat1.counters[0], 2);
    EXPECT_EQ(seat1.counters[1], -2);
    EXPECT_EQ(seat1.counters[2], -4);
    EXPECT_EQ(seat1.fan_total, 16);
    EXPECT_EQ(SeatResultAt(result, 3).concealed_kong_score, 6) << "concealed-kong points of chair 3";
    EXPECT_EQ(SeatResultAt(result, 0).concealed_kong_score, -2);
    // Chair 1's three pengs stand in its meld records, hand tiles first, then the claimed tile.
    EXPECT_EQ(MJ_GetTileKind(r.melds[1][0].tiles[0], 0), 1);
    EXPECT_EQ(r.melds[1][0].source, 2) << "source chair";
    // Chair 1 has three melds, so the fourth record is empty. Unused places hold -1, and the five
    // tiles left in hand (5, 5, 5, 7, 7) are followed by -1 in the same way.
    EXPECT_EQ(r.melds[1][3].tiles[0], -1);
    EXPECT_EQ(r.hand_counts[1], 5);
    EXPECT_EQ(r.hand_ids[1][5], -1);

    // The seat record a reconnecting client reads keeps this result and the totals.
    std::vector<std::uint8_t> seat(7932, 0xCD);
    logic.FillSeatInfo(seat.data(), 7932, 1, 0);
    const SeatInfoRecord info = RecordAt<SeatInfoRecord>(seat);
    EXPECT_EQ(info.first_result_flag, 0) << "first-result flag cleared";
    EXPECT_EQ(info.last_score_changes[1], 46);
    EXPECT_EQ(info.score_totals[2], -46);
    EXPECT_EQ(info.kept_result.mj.payer_user_id, 1003);
    EXPECT_EQ(info.kept_seats[1].fan_total, 16);
    constexpr int kPengs = 0;
    constexpr int kConcealedKongs = 3;
    EXPECT_EQ(info.melds.kinds[kPengs].counts[1], 3) << "three pengs of chair 1 in the meld block";
    EXPECT_EQ(info.melds.kinds[kConcealedKongs].melds[3][0].source, 3)
        << "the concealed kong's source is its owner";
    EXPECT_EQ(info.hand_counts[1], 5);
    EXPECT_EQ(info.hand_ids[5], -1);
    EXPECT_EQ(info.summary.current_chair, 1) << "turn chair";
    EXPECT_EQ(info.summary.wall_start, 54) << "deal start";
    EXPECT_EQ(info.summary.tail_counter, 1) << "tail draws";
    EXPECT_EQ(info.summary.chi_allowed, 0) << "no chi in this game";
    EXPECT_EQ(info.summary.rule80000000, 1) << "rule bit 0x80000000";
    EXPECT_EQ(info.summary.indicator_tile, -1) << "no indicator";
    std::vector<std::uint8_t> hidden(7932, 0);
    logic.FillSeatInfo(hidden.data(), 7932, 1, 1);
    EXPECT_EQ(RecordAt<SeatInfoRecord>(hidden).hand_ids[0], -1) << "flag set: no hand shown";

    logic.EndGame(result.data(), 0);
    EXPECT_EQ(logic.Banker(), 3);
    EXPECT_EQ(logic.BankerStreak(), 1);
}

TEST(QuliRules, ConstructorValuesAndFanNames)
{
    CQuliGameLogic logic;
    EXPECT_EQ(logic.OptionWord(), 0x90082100u);
    EXPECT_EQ(logic.HuPatternWord(), 0x3017u);
    EXPECT_EQ(logic.ChairCount(), 4);
    // The result buffers of 2852 bytes in the tests below are this sum, so they must grow with the
    // record.
    EXPECT_EQ(logic.GetResultSize(), 2164 + 688);
    EXPECT_EQ(logic.GetSeatInfoSize(), 7932);
    EXPECT_EQ(logic.GetBriefInfoSize(), 948);
    EXPECT_EQ(logic.GetTableInfoSize(), 10716);
    EXPECT_EQ(MJ_RuleCallbacks().TileSuit, &CQuliGameLogic::TileSuitCallback);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(logic.RotationValue(c), 100);
    }
    std::vector<std::uint8_t> result(2852, 0);
    logic.SetResultKindDraw(0);
    logic.FillResult(result.data(), 0, 0);
    const std::string names(reinterpret_cast<const char*>(&result[1360]));
    // Lengths count bytes, with two per Chinese character. The five names take 4 + 6 + 6 + 6 + 4 =
    // 26 bytes and 31 separators make 57, so the other 27 of the 32 fields are empty.
    EXPECT_EQ(names.size(), 57u);
    EXPECT_EQ(names.substr(0, 30), "底分|碰碰胡|清一色|混一色|七对");
    EXPECT_EQ(std::count(names.begin(), names.end(), '|'), 31);
}

TEST(QuliRules, WallStartPriorityAndRotation)
{
    ScriptedLogic logic;
    logic.SetDice(1, 2, 3, 4);
    logic.SetBanker(0);
    EXPECT_EQ(logic.GetWallStartPos(), 54);
    struct Case
    {
        int chair, source, bits, expected;
    };
    // The bit gives a base and each step in turn order from the source takes one off: 8 starts at
    // 400, 2 at 300, 1 at 200, 4 at 100. From chair 2 the order is 1, 0, 3, so chair 3 with bit 1
    // gets 200 - 3 = 197. No bits give 0.
    const Case cases[] = {
        { 1, 2, 8, 399 }, { 3, 2, 1, 197 }, { 0, 2, 2, 298 }, { 0, 2, 0, 0 }, { 1, 2, 4, 99 }
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logic.GetClaimPriority(c.chair, c.source, c.bits), c.expected);
    }
    // The return value is -1 for chairs in range and for chair 7 alike, so only RotationValue
    // shows the effect. Each chair counts for itself: chair 0 also goes from 100 to 101 after
    // chair 2 has moved.
    EXPECT_EQ(logic.RotateCounter(2), -1);
    EXPECT_EQ(logic.RotationValue(2), 101);
    EXPECT_EQ(logic.RotateCounter(0), -1);
    EXPECT_EQ(logic.RotationValue(0), 101);
    EXPECT_EQ(logic.RotateCounter(7), -1);
}

TEST(QuliRules, MahjongLayerWallBreakAndNextTile)
{
    CMJGameLogic logic(-1, -1, 1, 4, 0x1, 0, 3, CardParams {}, MJParams {}, CQuliGameLogic::GameCallbacks());
    logic.SetDice(3, 4, 0, 0);
    logic.SetBanker(0);
    EXPECT_EQ(logic.GetWallStartPos(), 48);
    struct Case
    {
        int id, next;
    };
    // A suit fills 36 ids in sets of nine, and only its last id wraps: 8 goes on to 9, but 35
    // returns to 0. Honours run in sets of seven from 108, four winds then three dragons: 118 =
    // 108 + 7 + 3 is a last wind and returns to 108, 121 = 108 + 7 + 6 a last dragon and returns
    // to 112.
    const Case cases[] = { { 8, 9 },     { 35, 0 },    { 71, 36 },   { 107, 72 }, { 111, 108 },
                           { 118, 108 }, { 121, 112 }, { 135, 112 }, { 112, 113 } };
    for (const Case& c : cases) {
        EXPECT_EQ(logic.GetNextTile(c.id), c.next) << c.id;
    }
    // The rule callbacks are shared by all tables rather than kept in one object, so the quli set
    // is put back for the tests that run afterwards.
    MJ_SetRuleCallbacks(CQuliGameLogic::GameCallbacks());
}

namespace {

// Leaves one point unbalanced after the hu settlement.
class UnbalancedLogic : public CQuliGameLogic
{
public:
    int SettleHu(std::uint8_t*, int, int, i32* deltas) override
    {
        // The base settlement is not called, so this single point is the only imbalance FillResult
        // has to find: the four deltas sum to 1 instead of 0.
        deltas[0] += 1;
        return 0;
    }
};

} // namespace

TEST(QuliRules, UnbalancedSettlementIsLoggedAndCleared)
{
    std::string logged;
    platform::DailyLog::instance().set_capture(
        [&](std::string_view, std::string_view text) { logged += text; });
    UnbalancedLogic logic;
    std::vector<std::uint8_t> result(2852, 0);
    logic.FillResult(result.data(), 0, 0);
    // The capture holds a reference to the local string and the log outlives this test, so it must
    // be removed before the function returns.
    platform::DailyLog::instance().set_capture(nullptr);
    const GameResultRecord game = RecordAt<GameResultRecord>(result);
    for (int c = 0; c < 4; ++c) {
        // All four deltas are wiped, not just the one that was off, so an unbalanced hand moves no
        // points.
        EXPECT_EQ(game.deltas[c], 0);
    }
    EXPECT_NE(logged.find("错误的记分错误，记分总和不为0!"), std::string::npos);
    EXPECT_EQ(logged.substr(logged.size() - 2), "\r\n");
}

TEST(QuliRules, OnChairPassCountsAnswers)
{
    CQuliGameLogic logic;
    // The result is 1 only for the call that completes the set of four chairs. A repeated answer
    // and a chair out of range give 0.
    EXPECT_EQ(logic.OnChairPass(0, 0), 0);
    EXPECT_EQ(logic.OnChairPass(1, 0), 0);
    EXPECT_EQ(logic.OnChairPass(1, 0), 0) << "already answered";
    EXPECT_EQ(logic.OnChairPass(2, 0), 0);
    EXPECT_EQ(logic.OnChairPass(3, 0), 1) << "the last chair to answer";
    EXPECT_EQ(logic.OnChairPass(9, 0), 0);
    // The mahjong layer's hook is this one: an owner holding the base class reaches it.
    CQuliGameLogic other;
    // Called through the base reference on a fresh table, the count must behave just as it did on
    // the derived object.
    CMJGameLogic& base = other;
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(base.OnChairPass(c, 0), 0) << c;
    EXPECT_EQ(base.OnChairPass(3, 0), 1);
}

TEST(QuliRules, ShuffleIdsIsTheCardLayersPermutation)
{
    // The call returns the source that was installed before, which is kept so that it can be put
    // back.
    auto previous = UT_SetRandomSource(std::make_unique<SeededRandom>(11));
    std::vector<std::int32_t> card_layer;
    UT_RandomPermutation(card_layer, 136, 3);
    // The same seed is installed again because the first permutation has used up numbers; both
    // shuffles must start from the same point to be comparable.
    UT_SetRandomSource(std::make_unique<SeededRandom>(11));
    CQuliGameLogic logic;
    std::vector<std::int32_t> ids = { 900, 901 };
    EXPECT_EQ(logic.ShuffleIds(ids, 136, 3, 0), 1);
    // Restored ahead of the ASSERT lines, which leave the test on failure and would otherwise let
    // the seeded source leak into later tests.
    UT_SetRandomSource(std::move(previous));
    // The 136 shuffled ids go in front of the two already held, so the array grows to 138 and is
    // not replaced.
    ASSERT_EQ(ids.size(), 138u);
    EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.begin() + 136), card_layer);
    EXPECT_EQ(ids[136], 900) << "what the array held stays behind";
    std::vector<std::int32_t> sorted(ids.begin(), ids.begin() + 136);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 136; ++i)
        ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i);
}

namespace {

// The banker 0 throws its 白板; chair 3 draws and throws its draw; chair 2 draws and throws 五万.
class DiscardScenario : public Scenario
{
protected:
    // Deals the hands and plays up to chair 2's 5, leaving the claim window on it open so that the
    // tests can make their claims. Chair 0 needs a 37 and chair 2 a 5. The head gives 26 to chair
    // 3, which throws it again, and 27 to chair 2.
    void Play(const std::array<std::vector<int>, 4>& hands)
    {
        logic.wall = StackWall(hands, { 26, 27 }, 28);
        int outChair = -1;
        StartValues values;
        values.max_score = 100000;
        ASSERT_EQ(logic.StartGame(&outChair, values, 1), 1);
        Discard(0, Find(0, 37));
        const int drawn = PassAndDraw(0);
        Discard(3, drawn);
        PassAndDraw(3);
        // Kept in the fixture because Find no longer sees the tile once it has left the hand,
        // while the claims must name its id.
        five = Find(2, 5);
        Discard(2, five);
    }
    int five { -1 };
};

} // namespace

TEST_F(DiscardScenario, SeveralWinnersGoInTurnOrderAfterTheDiscarder)
{
    // Once the 37 is gone, chairs 0 and 3 each hold four finished sets and a single 5, so both
    // wait on the 5 that chair 2 throws.
    Play({
        std::vector<int> { 11, 11, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 5, 37 },
        std::vector<int> { 1, 2, 4, 6, 8, 9, 18, 19, 24, 29, 31, 32, 34 },
        std::vector<int> { 5, 1, 2, 4, 6, 8, 9, 18, 19, 31, 32, 34, 36 },
        std::vector<int> { 24, 25, 26, 27, 28, 29, 33, 33, 33, 35, 35, 35, 5 },
    });
    EXPECT_TRUE(logic.ClaimOptions(0) & kClaimHu);
    EXPECT_TRUE(logic.ClaimOptions(3) & kClaimHu);
    MJRequest hu;
    // Chair 3 sends the request, but turns after chair 2 run 1, 0, 3. Chair 0 can also win and
    // comes sooner, so ExecHu awards it the hand and chair 3's marker stays 0.
    hu.v[3] = 3;
    hu.v[4] = 2;
    hu.v[5] = five;
    hu.v[6] = 1;
    ASSERT_EQ(logic.CheckHuRequest(hu), 8);
    ASSERT_EQ(logic.ExecHu(hu), 1);
    EXPECT_EQ(logic.FirstWinner(), 0) << "chair 1 is looked at first, then chair 0";
    EXPECT_GT(logic.HuMarker(0), 0);
    EXPECT_EQ(logic.HuMarker(3), 0);
    EXPECT_EQ(logic.HuSource(), 2);
}

TEST_F(DiscardScenario, PengWaitsWhileABetterClaimMayCome)
{
    // Chair 1 holds a pair of 5 for the peng, while chair 3 needs the same tile to complete its
    // hand.
    Play({
        std::vector<int> { 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 37 },
        std::vector<int> { 5, 5, 1, 2, 3, 6, 7, 8, 31, 32, 33, 34, 36 },
        std::vector<int> { 5, 1, 2, 4, 6, 8, 9, 18, 19, 31, 32, 34, 36 },
        std::vector<int> { 24, 25, 26, 27, 28, 29, 33, 33, 33, 35, 35, 35, 5 },
    });
    MJRequest peng;
    peng.v[3] = 1;
    peng.v[4] = 2;
    peng.v[5] = five;
    std::int32_t ids[64];
    const int n = logic.ListHandCards(1, ids, 64);
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if (MJ_GetTileKind(ids[i], 0) == 5) {
            peng.v[6 + k++] = ids[i];
        }
    }
    ASSERT_EQ(k, 2);
    ASSERT_EQ(logic.CheckPengRequest(peng), 1);
    ASSERT_TRUE(logic.ClaimOptions(3) & kClaimHu);
    EXPECT_EQ(logic.IsHuClaimPending(peng), 1) << "held: chair 3 may still win";
    // The peng base of 200 less one step, since chair 1 comes directly after the discarder. The
    // claim is remembered with this rank while chair 3 decides.
    EXPECT_EQ(logic.HeldPriority(1), 199);
    EXPECT_EQ(logic.IsClaimWindowOver(1), 0);
    // Only chair 3 passes explicitly, yet its answer completes the count: chair 1 has its held
    // peng, and chairs 0 and 2 are not waited for.
    EXPECT_EQ(logic.OnChairPass(3, 0), 1) << "the last chair to answer";
    EXPECT_EQ(logic.IsHuClaimPending(peng), 0) << "chair 3 passed";
}

TEST_F(Scenario, NoWinOfferedThatTheSearchRefuses)
{
    // Chair 1: two four-of-a-kinds, a triplet and a pair of 西风 waiting for the third: the split
    // reads it as a win without a pair, this game's search does not.
    logic.wall = StackWall(
        {
            std::vector<int> { 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 37 },
            std::vector<int> { 1, 1, 1, 1, 5, 5, 5, 5, 12, 12, 12, 33, 33 },
            std::vector<int> { 33, 2, 3, 4, 6, 7, 8, 9, 26, 27, 28, 29, 36 },
            std::vector<int> { 2, 3, 4, 6, 7, 8, 9, 26, 27, 28, 29, 31, 32 },
        },
        { 34, 35 }, 36);
    int outChair = -1;
    StartValues values;
    values.max_score = 100000;
    ASSERT_EQ(logic.StartGame(&outChair, values, 1), 1);
    Discard(0, Find(0, 37));
    Discard(3, PassAndDraw(0));
    PassAndDraw(3);
    const int tile = Find(2, 33);
    Discard(2, tile);
    MJTileCounts counts = logic.HandCounts(1);
    MJHuResult r;
    // The general check accepts the hand under this table's own rule words. The missing win offer
    // below therefore comes from the game's further search, not from the options or the pattern
    // word.
    EXPECT_EQ(MJ_CheckHu(counts, tile, -1, -1, logic.OptionWord(), logic.HuPatternWord(), &r, kHuOnDiscard),
              8);
    EXPECT_EQ(logic.ClaimOptions(1) & kClaimHu, 0);
    MJRequest hu;
    hu.v[3] = 1;
    hu.v[4] = 2;
    hu.v[5] = tile;
    hu.v[6] = 1;
    EXPECT_EQ(logic.CheckHuRequest(hu), 0);
    // Called in spite of the failed check to show that ExecHu refuses by itself and leaves the
    // other claims on the tile as they were.
    EXPECT_EQ(logic.ExecHu(hu), 0);
    EXPECT_EQ(logic.ClaimOptions(1) & kClaimPeng, kClaimPeng) << "the peng stays on offer";
}

TEST_F(Scenario, TailDrawsOnlyWallTiles)
{
    logic.wall.clear();
    int outChair = -1;
    StartValues values;
    values.max_score = 100000;
    ASSERT_EQ(logic.StartGame(&outChair, values, 1), 1);
    // The first tail place (two before the deal start) is forced into chair 2's hand.
    const int tailId = logic.GetCardIdAt(kWallStart - 2);
    // State and owner are set together so that the tile counts as held by chair 2 while its place
    // in the wall order stays the same.
    logic.SetCardState(tailId, 1);
    logic.SetCardOwner(tailId, 2);
    const int drawn = logic.DrawFromTail(1);
    EXPECT_NE(drawn, tailId);
    // The draw skips the taken place and gives the next tail tile, one before the deal start.
    // Chair 1 goes from 13 to 14 tiles and chair 2 keeps the forced one.
    EXPECT_EQ(drawn, logic.GetCardIdAt(kWallStart - 1));
    EXPECT_EQ(logic.GetCardOwner(tailId), 2);
    EXPECT_EQ(logic.CountChairCards(1), 14);
}

namespace {

// The mahjong layer with wildcards in play (an indicator in the wall) and dice 1 and 1.
class IndicatorLogic : public CMJGameLogic
{
public:
    IndicatorLogic()
        : CMJGameLogic(-1, -1, 1, 4, kRuleWilds, 0, 3, CardParams {}, MJParams {},
                       CQuliGameLogic::GameCallbacks())
    {
    }
    // Fixed dice and a fixed first banker keep the deal start and the indicator at the same places
    // in each run, which the position arithmetic in the test needs.
    int RollDice() override
    {
        SetDice(1, 1, 0, 0);
        return 1;
    }
    int PickFirstBanker() override { return 0; }
};

} // namespace

// The tail reaches the indicator on its third draw (two places before the wall start); the
// indicator is burnt only when the tile beside it, the one the tail takes instead, is still in
// the wall.
TEST(MahjongLayer, TailBurnsASkippedIndicatorOnlyWhenItTakesTheTileBesideIt)
{
    for (const bool besideGone : { false, true }) {
        platform::FakeClock clock { 5000 };
        IndicatorLogic logic;
        SeatFourPlayers(logic, clock);
        int outChair = -1;
        StartValues values;
        values.max_score = 100000;
        ASSERT_EQ(logic.StartGame(&outChair, values, 1), 1);
        const int start = logic.WallStart();
        const int indicator = logic.IndicatorPos();
        // The tail goes back in pairs and takes the farther tile second to last: two places before
        // the start, then one, then four. Two draws therefore leave the indicator next. Adding 136
        // keeps the position from going negative.
        ASSERT_EQ(indicator, (start + 136 - 4) % 136);
        logic.DrawFromTail(1);
        logic.DrawFromTail(1);
        const int beside = logic.GetCardIdAt((indicator + 1) % 136);
        if (besideGone) {
            // This takes the neighbour out of the wall, so the third draw has to look elsewhere
            // and the indicator must keep state 0 instead of being burnt to -1.
            logic.SetCardState(beside, 1);
            logic.SetCardOwner(beside, 2);
        }
        const int drawn = logic.DrawFromTail(1);
        const int indicatorId = logic.GetCardIdAt(indicator);
        EXPECT_NE(drawn, indicatorId);
        EXPECT_EQ(logic.GetCardState(indicatorId), besideGone ? 0 : -1) << besideGone;
        EXPECT_EQ(drawn == beside, !besideGone) << besideGone;
    }
    MJ_SetRuleCallbacks(CQuliGameLogic::GameCallbacks());
}

TEST_F(Scenario, TableAndBriefRecords)
{
    logic.wall.clear();
    int outChair = -1;
    StartValues values;
    values.max_score = 100000;
    ASSERT_EQ(logic.StartGame(&outChair, values, 1), 1);
    // Filled with a nonzero byte so that the zero and -1 checks below prove the fields were
    // written.
    std::vector<std::uint8_t> info(10716, 0xEE);
    logic.FillTableInfo(info.data(), 10716, 0, 0);
    const MJInfoRecord table = RecordAt<MJInfoRecord>(info);
    EXPECT_EQ(table.card.base.chair_count, 4);
    EXPECT_EQ(table.card.base.option_word, static_cast<std::int32_t>(0x90082100));
    EXPECT_EQ(table.card.total_cards, 136);
    EXPECT_EQ(table.card.wait_seconds, 20) << "wait seconds";
    // Chair 0 is dealt first, so its first tile is the one at the deal start. The record is filled
    // for chair 0, hence only that hand is open.
    EXPECT_EQ(table.card.hands[0][0], logic.Cards()[static_cast<std::size_t>(kWallStart)].id)
        << "chair 0's first tile";
    EXPECT_EQ(table.card.hands[1][0], -1) << "other chairs' hands stay hidden";
    EXPECT_EQ(table.card.wall_start, 54);
    EXPECT_EQ(table.turn_seconds, 10);
    EXPECT_EQ(table.hu_pattern_word, 0x3017);
    EXPECT_EQ(table.head_count, 53) << "head count";
    EXPECT_EQ(table.zero10700[0], 0);
    EXPECT_EQ(table.melds.kinds[0].counts[0], 0) << "no pengs yet";
    EXPECT_EQ(table.melds.discards[0][0], -1);

    std::vector<std::uint8_t> brief(948, 0xEE);
    logic.FillBriefInfo(brief.data(), 948, 2, 0);
    const BriefInfoRecord b = RecordAt<BriefInfoRecord>(brief);
    EXPECT_EQ(b.summary.banker, 0) << "banker";
    EXPECT_EQ(b.summary.status, 0x101) << "hand on, banker must discard";
    EXPECT_EQ(b.summary.constant_two, 2);
    EXPECT_EQ(b.hand_counts[0], 14);
    EXPECT_EQ(b.hand_counts[2], 13);
    EXPECT_NE(b.hand_ids[0], -1);
    // Chair 2 has 13 tiles, in entries 0 to 12, so entry 13 is the first empty one. With the last
    // argument set to 1, the call further down hides even entry 0.
    EXPECT_EQ(b.hand_ids[13], -1);
    EXPECT_EQ(b.flowers[0][0], -1);
    EXPECT_EQ(b.flower_counts[0], 0);
    for (i32 zero : b.zero) {
        EXPECT_EQ(zero, 0);
    }
    logic.FillBriefInfo(brief.data(), 948, 2, 1);
    EXPECT_EQ(RecordAt<BriefInfoRecord>(brief).hand_ids[0], -1);
}

TEST(CardLayer, DealWholeWallAndWallCheck)
{
    CCardGameLogic cards(-1, -1, 1, 4, 0, 0, 3, CardParams {});
    // The plain card layer shares the whole wall among the four chairs, 136 / 4 = 34 each, so no
    // tile stays undealt after Deal.
    EXPECT_EQ(cards.GetHandSize(), 34);
    std::vector<std::int32_t> ids(136);
    for (int i = 0; i < 136; ++i) {
        ids[static_cast<std::size_t>(i)] = i;
    }
    cards.SetWall(ids);
    cards.Deal();
    for (const CardRecord& card : cards.Cards()) {
        EXPECT_EQ(card.state, 1);
    }
    CQuliGameLogic quli;
    quli.SetWall(ids);
    EXPECT_EQ(quli.IsWallComplete(), 1);
    // The id 1 now occurs twice and 0 is gone. The length is still 136, so the check has to look
    // at the ids themselves and not just count them.
    ids[0] = 1;
    CQuliGameLogic broken;
    broken.SetWall(ids);
    EXPECT_EQ(broken.IsWallComplete(), 0);
    CCardGameLogic empty(-1, -1, 1, 4, 0, 0, 3, CardParams {});
    empty.SetCurrentChair(1);
    EXPECT_EQ(empty.PassTurn(), 1) << "nobody holds cards: one round, then the turn stays";
}

TEST_F(Scenario, AddedKongIsRobbed)
{
    logic.wall = StackWall(
        {
            std::vector<int> { 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 31, 37 },
            std::vector<int> { 5, 5, 1, 2, 3, 7, 8, 9, 31, 32, 34, 36, 13 },
            std::vector<int> { 5, 1, 2, 3, 7, 8, 9, 32, 34, 36, 14, 15, 16 },
            std::vector<int> { 24, 25, 26, 27, 28, 29, 33, 33, 33, 35, 35, 4, 6 },
        },
        { 17, 18, 19, 21, 22, 5 }, 26);
    int outChair = -1;
    StartValues values;
    values.max_score = 100000;
    ASSERT_EQ(logic.StartGame(&outChair, values, 1), 1);
    Discard(0, Find(0, 37));
    Discard(3, PassAndDraw(0));
    PassAndDraw(3);
    const int five = Find(2, 5);
    Discard(2, five);
    ASSERT_TRUE(logic.ClaimOptions(3) & kClaimHu) << "chair 3 waits on 五万 in the middle";
    ASSERT_TRUE(logic.ClaimOptions(1) & kClaimPeng);
    // Letting the discard go does not bar chair 3 for good: it draws and discards once more, and
    // can then win on the same kind when chair 1 adds its tile.
    logic.OnChairPass(3, 0); // chair 3 lets it go
    Peng(1, 2, five);
    Discard(1, Find(1, 13));
    PassAndDraw(1);
    Discard(0, Find(0, 11));
    Discard(3, PassAndDraw(0));
    PassAndDraw(3);
    Discard(2, Find(2, 14));
    const int drawn = PassAndDraw(2);
    ASSERT_EQ(logic.GetCurrentChair(), 1);
    ASSERT_EQ(MJ_GetTileKind(drawn, 0), 5);

    MJRequest kong;
    kong.v[3] = 1;
    kong.v[4] = 1;
    kong.v[5] = drawn;
    for (int i = 0; i < 3; ++i) {
        // The added kong names the drawn tile in v[5] and the three tiles of the existing peng in
        // v[6] to v[8].
        kong.v[6 + i] = logic.Pengs(1)[0].tiles[i];
    }
    ASSERT_EQ(logic.CheckBuGangRequest(kong), 1);
    MJRequest pending;
    pending.v[3] = 1;
    pending.v[4] = 1;
    pending.v[5] = drawn;
    pending.v[6] = 2;
    // The kong is announced but not carried out, which gives the other chairs the chance to win on
    // its tile. ExecHu below ends the hand before it is made.
    logic.SetPendingKong(pending);
    EXPECT_EQ(logic.PendingKongTile(), drawn);
    std::int32_t claimants[8] = {};
    ASSERT_EQ(logic.ListHuClaimants(pending, claimants), 1);
    // The second half of the array holds the claim bits by chair, so chair 3 is at index 7.
    EXPECT_EQ(claimants[4 + 3] & 8, 8);
    MJRequest rob;
    rob.v[3] = 3;
    // The source is the chair making the kong, not the one that discarded the earlier 5, so chair
    // 1 pays the 2 points. Only the win is settled here, as the kong itself never came about.
    rob.v[4] = 1;
    rob.v[5] = drawn;
    rob.v[6] = 4;
    rob.v[7] = 2;
    ASSERT_EQ(logic.CheckHuRequest(rob), 8);
    ASSERT_EQ(logic.ExecHu(rob), 1);
    EXPECT_EQ(logic.FirstWinner(), 3);
    EXPECT_EQ(logic.HuSource(), 1) << "the kong's owner";
    logic.GetHuResultFlags();
    logic.SetStatus(kStatusHandOver);
    std::vector<std::uint8_t> result(static_cast<std::size_t>(logic.GetResultSize()), 0);
    TitleMap titles;
    logic.FinishGame(result.data(), 0, 0, 0, titles);
    const MJResultRecord r = RecordAt<MJResultRecord>(result);
    EXPECT_EQ(r.card.base.kind & kResultRobKong, kResultRobKong) << "won by robbing a kong";
    EXPECT_EQ(r.card.base.deltas[1], -2);
    EXPECT_EQ(r.card.base.deltas[3], 2);
    EXPECT_EQ(r.source, 1);
    EXPECT_EQ(r.tile, drawn);
    EXPECT_EQ(r.added_kongs[1], 0) << "the robbed kong was never made";
}
