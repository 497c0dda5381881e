/*
 * Checks the table logic around the play itself: starting a hand, fees and settlement, bidding,
 * time limits, request checks, the test deal file and the payer rule. Small subclasses open
 * protected state, so that settlement can be tested with chosen numbers and no hand played. Time
 * comes from a fake clock, which lets the limits be checked to the millisecond. The deal file
 * tests also depend on an environment variable and a folder of their own, both removed afterwards.
 */
#include "platform/Clock.h"
#include "rules/CQuliGameLogic.h"
#include "rules/DealFile.h"
#include "tests/rules/RecordAt.h"
#include "tests/rules/TableDriver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>

using namespace rules;
using rules_test::RecordAt;

namespace {

// Exposes the settlement helpers with chosen start values.
class SettleLogic : public CQuliGameLogic
{
public:
    explicit SettleLogic(std::uint32_t option = CQuliGameLogic::kRuleWord)
        : CQuliGameLogic(-1, -1, 1, 4, option, 0, 3, CardParams {}, MJParams {},
                         CQuliGameLogic::GameCallbacks())
    {
    }
    // Writes the start values directly, so the settlement helpers can run without a successful
    // StartGame.
    void SetStart(const StartValues& v) { m_start = v; }
    void Seat(int chair, int score, int deposit, int flags = 0)
    {
        auto p = std::make_unique<LogicPlayer>();
        p->user_id = 2000 + chair;
        p->score = score;
        p->deposit = deposit;
        SeatPlayer(chair, std::move(p));
        // The flags are set after the player has been seated, since they belong to the chair's
        // player.
        SetPlayerFlags(chair, flags);
    }
    int Games() const { return m_games_played; }
};

} // namespace

TEST(TableLogic, ChairOrder)
{
    CQuliGameLogic logic;
    // Play runs downwards through the chair numbers: 0 is followed by 3, and 1 by 0. The next
    // banker in the last test follows the same order.
    EXPECT_EQ(logic.GetNextChair(0), 3);
    EXPECT_EQ(logic.GetPrevChair(3), 0);
    EXPECT_EQ(logic.GetNextChair(1), 0);
}

TEST(TableLogic, StartFailuresChangeNothing)
{
    SettleLogic logic;
    logic.Seat(0, 100, 1000);
    logic.Seat(1, 100, 1000);
    logic.Seat(3, 100, 1000);
    StartValues v;
    v.min_score = 0;
    v.max_score = 1000;
    int out = -1;
    EXPECT_EQ(logic.StartGame(&out, v, 1), kStartChairEmpty);
    // On a refusal the output names the chair at fault: first the empty chair 2, then chair 2
    // again with -5 under the minimum of 0.
    EXPECT_EQ(out, 2);
    EXPECT_EQ(logic.Games(), 0);
    logic.Seat(2, -5, 1000);
    EXPECT_EQ(logic.StartGame(&out, v, 1), kStartScoreLow);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(logic.Games(), 0) << "a refused start leaves the counters as they were";
    // The lower minimum now admits the -5, so the maximum is what fails. Chairs 0, 1 and 3 all
    // hold 100 against 50, and the first of them is reported.
    v.min_score = -10;
    v.max_score = 50;
    EXPECT_EQ(logic.StartGame(&out, v, 1), kStartScoreHigh);
    EXPECT_EQ(out, 0);
    v.max_score = 1000;
    EXPECT_EQ(logic.StartGame(&out, v, 1), 1);
    EXPECT_EQ(logic.Games(), 1);
    EXPECT_EQ(std::strlen(logic.GameKey()), 30u);
}

TEST(TableLogic, DepositGameNeedsMinimumDeposit)
{
    SettleLogic logic;
    for (int c = 0; c < 4; ++c) {
        // Chair 1 holds 50 against a minimum of 100 while the others hold 1000, so the refusal
        // must name chair 1.
        logic.Seat(c, 100, c == 1 ? 50 : 1000, 4);
    }
    StartValues v;
    v.min_deposit = 100;
    v.max_score = 1000;
    int out = -1;
    EXPECT_EQ(logic.StartGame(&out, v, 1), kStartDepositLow);
    EXPECT_EQ(out, 1);
}

TEST(TableLogic, FeeModeSix)
{
    SettleLogic logic;
    StartValues v;
    v.fee_mode = 6;
    v.fee_rate = 1;
    logic.SetStart(v);
    struct Case
    {
        int gain, rate, fee;
    };
    // At rate 1 a gain of 100 is free, and 101 pays 1 percent rounded down. The share grows with
    // the gain: 1 percent at 20000, 2 percent at 30000 and 5 percent at 200000. At rate 10 a gain
    // of 20000 pays 1000, which is 5 percent and not 10.
    const Case cases[] = { { 100, 1, 0 },     { 101, 1, 1 },        { 10000, 1, 100 },  { 20000, 1, 200 },
                           { 30000, 1, 600 }, { 200000, 1, 10000 }, { 20000, 10, 1000 } };
    for (const Case& c : cases) {
        v.fee_rate = c.rate;
        logic.SetStart(v);
        i32 changes[8] = { c.gain, -c.gain, 0, 0 };
        i32 fees[8] = {};
        EXPECT_EQ(logic.TakeFees(changes, fees), c.fee) << c.gain;
        EXPECT_EQ(fees[0], c.fee);
        // The fee comes out of the winner's gain alone. The total returned equals fees[0], so the
        // loser is charged nothing.
        EXPECT_EQ(changes[0], c.gain - c.fee);
    }
}

TEST(TableLogic, FeeModeOneShortfall)
{
    SettleLogic logic;
    // With a fixed fee of 10, chair 0 has a deposit of 4 and can pay only that. Chair 1 pays its
    // own 10 and the missing 6, and its gain falls from 50 to 34.
    logic.Seat(0, 0, 4);
    logic.Seat(1, 0, 100);
    logic.Seat(2, 0, 100);
    logic.Seat(3, 0, 100);
    StartValues v;
    v.fee_mode = 1;
    v.fixed_fee = 10;
    logic.SetStart(v);
    i32 changes[8] = { 0, 50, -25, -25 };
    i32 fees[8] = {};
    logic.TakeFees(changes, fees);
    EXPECT_EQ(fees[0], 4);
    EXPECT_EQ(fees[1], 16) << "the missing 6 comes from the first winner";
    EXPECT_EQ(changes[1], 34);
}

TEST(TableLogic, LossesCutToDeposit)
{
    SettleLogic own(CQuliGameLogic::kRuleWord | 0x4000000);
    const i32 deposits[8] = { 300, 1000, 1000, 1000 };
    // Chair 0 can cover 300 of its 500, so the gains shrink in the same proportion: 400 * 300 /
    // 500 = 240 and 100 * 300 / 500 = 60. The changes still add up to zero.
    i32 changes[8] = { -500, 400, 100, 0 };
    own.LimitLossesToDeposit(deposits, changes);
    EXPECT_EQ(changes[0], -300);
    EXPECT_EQ(changes[1], 240);
    EXPECT_EQ(changes[2], 60);

    SettleLogic smallest; // without 0x4000000 every loser is held to the smallest deposit
    // The smallest deposit, 200, belongs to the winner, chair 1, and it still limits what chair 0
    // loses.
    const i32 deposits2[8] = { 1000, 200, 1000, 1000 };
    i32 changes2[8] = { -500, 500, 0, 0 };
    smallest.LimitLossesToDeposit(deposits2, changes2);
    EXPECT_EQ(changes2[0], -200);
    EXPECT_EQ(changes2[1], 200);
}

TEST(TableLogic, SilverFactorAndLevels)
{
    SettleLogic logic;
    const i32 deposits[8] = { 350, 900, 5000, 5000 };
    EXPECT_EQ(logic.GetSilverFactor(deposits, 25), 6);
    const i32 scores[8] = { 50, 2140, 700, 900 };
    EXPECT_EQ(logic.GetBaseScoreByLevel(scores, 0), 3);
    i32 levels[8] = {};
    const i32 changes[8] = { -50, 0, 0, 0 };
    logic.CalcLevels(scores, changes, levels);
    EXPECT_EQ(levels[0], 0);
    EXPECT_EQ(levels[1], 10);
}

TEST(TableLogic, SplitShareHasNoDivisionByZero)
{
    SettleLogic logic;
    logic.AssignSoloTeams();
    // Chair 1 pays 10 to three opponents: 10 / 3 is 3 with 1 left over. Chair 0 follows chair 1 in
    // play and gets 4, and chair 3 gets 3. The payer's own share is 0.
    EXPECT_EQ(logic.SplitShare(0, 1, 10), 3 + 1) << "the first opponent after the payer takes the remainder";
    EXPECT_EQ(logic.SplitShare(3, 1, 10), 3);
    EXPECT_EQ(logic.SplitShare(1, 1, 10), 0);
    // A table with one chair has no opponents, so the number to divide by would be zero; the share
    // must come back as 0.
    CQuliGameLogic lone(-1, -1, 1, 1, CQuliGameLogic::kRuleWord, 0, 3, CardParams {}, MJParams {},
                        CQuliGameLogic::GameCallbacks());
    lone.AssignSoloTeams();
    EXPECT_EQ(lone.SplitShare(1, 0, 10), 0);
}

TEST(TableLogic, LevelTitlesCutOnCharacterBoundary)
{
    SettleLogic logic;
    for (int c = 0; c < 4; ++c) {
        logic.Seat(c, 0, 0);
    }
    TitleMap titles;
    TitleRecord long_title;
    std::snprintf(long_title.text, sizeof long_title.text, "%s", "a一二三四五六七八九"); // 19 bytes
    titles[0] = long_title;
    std::vector<std::uint8_t> result(2852, 0);
    logic.FillLevelTitles(result.data(), 0, titles);
    const char* title = reinterpret_cast<const char*>(&result[416]);
    // The first letter takes one byte and the others two each, so seven of them make 1 + 14 = 15
    // bytes. An eighth would need 17.
    EXPECT_EQ(std::strlen(title), 15u) << "a and seven whole characters, never half of one";
}

TEST(TableLogic, BiddingAndTimeOuts)
{
    platform::FakeClock clock(1000);
    CCardGameLogic cards(-1, -1, 1, 4, 0x100000, 0, 3, CardParams {});
    cards.SetClock(clock);
    int done = 0;
    // Place 3 is the chair and place 5 the amount. Chair 1 sends 1 in place 4, and its call does
    // not stop the bidding from running on to chair 3.
    std::int32_t bid[8] = { 0, 0, 0, 0, 0, 100, 0, 0 };
    cards.Bid(bid, &done);
    bid[3] = 1;
    bid[4] = 1;
    cards.Bid(bid, &done);
    bid[3] = 2;
    bid[4] = 0;
    bid[5] = 150;
    cards.Bid(bid, &done);
    EXPECT_EQ(done, 0);
    bid[3] = 3;
    // Chair 3 repeats the standing 150. Its call is the fourth, so the bidding is done, and chair
    // 3 becomes banker although it did not raise.
    cards.Bid(bid, &done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(cards.CurrentBid(), 150);
    EXPECT_EQ(cards.Banker(), 3);
    done = 0;
    bid[3] = 9;
    EXPECT_EQ(cards.Bid(bid, &done), 0) << "a chair outside the table is refused";
    // Forty more calls are enough to fill the 32 records whatever was stored before, so the next
    // bid has to be turned away.
    for (int i = 0; i < 40; ++i) {
        bid[3] = i % 4;
        cards.Bid(bid, &done);
    }
    EXPECT_EQ(cards.Bid(bid, &done), 0) << "no record past the 32 bid records";

    cards.RestartTurnClock();
    // The limit itself is still in time: 22000 ms is no time-out, and 22001 ms is.
    clock.advance(22000);
    EXPECT_EQ(cards.IsBidTimeOut(0), 0);
    clock.advance(1);
    EXPECT_EQ(cards.IsBidTimeOut(0), 1);
    EXPECT_EQ(cards.GetCardPoints(11), 10) << "value 12";
}

TEST(TableLogic, ClaimWindowAndTurnTimeOut)
{
    // A fixed seed keeps the deal the same from run to run, so the claims on the banker's first
    // discard do not change.
    rules_test::TableDriver table(3);
    auto& logic = table.logic();
    int out = -1;
    ASSERT_EQ(logic.StartGame(&out, table.startValues(), 1), 1);
    std::uint32_t elapsed = 0;
    logic.RestartTurnClock();
    table.clock().advance(12000);
    EXPECT_EQ(logic.IsTurnTimeOut(0, &elapsed), 0);
    table.clock().advance(1);
    EXPECT_EQ(logic.IsTurnTimeOut(0, &elapsed), 1);
    EXPECT_EQ(elapsed, 12001u);
    const int banker = logic.Banker();
    std::int32_t ids[64];
    UT_FillInvalid(ids, 64);
    ids[0] = logic.GetFirstHandCard(banker);
    ASSERT_GE(logic.RemoveHandTiles(banker, ids), 0);
    logic.OnCardsPlayed();
    // Pretend a chair two seats on may still claim: the window stays open until 9.5 s have gone.
    const int next = logic.GetNextChair(banker);
    bool anyOther = false;
    for (int c = 0; c < 4; ++c) {
        // Whether a chair other than the next one may claim depends on the deal, so it is read
        // from the logic and the expected answer follows it. With no such chair the window is over
        // at once for the next chair.
        anyOther = anyOther || (c != next && c != banker && logic.ClaimOptions(c));
    }
    table.clock().advance(9499);
    EXPECT_EQ(logic.IsClaimWindowOver(next), anyOther ? 0 : 1);
    table.clock().advance(1);
    // Unlike the turn limit, which must be passed, the claim window is over as soon as exactly
    // 9500 ms have gone.
    EXPECT_EQ(logic.IsClaimWindowOver(next), 1);
    logic.SetStatus(kStatusHandOver);
    EXPECT_EQ(logic.IsClaimWindowOver(next), 0);
}

TEST(TableLogic, RequestBoundary)
{
    CQuliGameLogic logic;
    MJRequest r;
    r.v[3] = 2;
    r.v[4] = 1;
    r.v[5] = 40;
    EXPECT_TRUE(logic.IsRequestFromSeat(r, 2));
    // Place 3 names the seat the request speaks for, and it must match the seat that sent it.
    // Place 5 must be a tile of the 136-tile wall, so 135 is the highest id, and place 4 must be a
    // chair at the table.
    EXPECT_FALSE(logic.IsRequestFromSeat(r, 1)) << "not the sender's own seat";
    r.v[5] = 136;
    EXPECT_FALSE(logic.IsRequestFromSeat(r, 2));
    r.v[5] = 4;
    r.v[4] = -7;
    EXPECT_FALSE(logic.IsRequestFromSeat(r, 2));
    MJRequest hu;
    hu.v[3] = 7;
    hu.v[4] = 1;
    hu.v[5] = 3;
    hu.v[6] = 1;
    // Chair 7 does not exist, so both checks must answer 0 before the number is used to find a
    // player.
    EXPECT_EQ(logic.CheckHuRequest(hu), 0);
    EXPECT_EQ(logic.CheckPengRequest(hu), 0);
    EXPECT_EQ(kReplyBadDiscard, 229450);
}

namespace {

class DealFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name make the folder unique, so tests running side by side
        // do not read each other's deal.
        dir = std::filesystem::temp_directory_path() /
              ("quli-deal-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        setenv("QULI_TEST_DEAL", "1", 1);
    }
    void TearDown() override
    {
        // The variable belongs to the whole process. Left set, it would switch the deal file on
        // for later tests in the same run.
        unsetenv("QULI_TEST_DEAL");
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

} // namespace

TEST_F(DealFileTest, WritesTheWallThenReadsItBack)
{
    CQuliGameLogic logic;
    logic.SetDealFileFolder(dir.string());
    std::vector<std::int32_t> wall(136);
    // Counting up from the back puts 135 first and 0 last, an order that is easy to tell from the
    // rising one used below.
    std::iota(wall.rbegin(), wall.rend(), 0);
    ASSERT_EQ(logic.LoadOrSaveTestWall(wall), 1);
    const DealFile file((dir / "test.ini").string());
    const std::string total = file.ReadText("Card", "Total", 4095);
    EXPECT_EQ(total.substr(0, 8), "135|134|");
    EXPECT_EQ(total.back(), '|') << "the last id is followed by a bar too";
    int value = 7;
    logic.LoadOrSaveTestValue("Dice", &value);
    EXPECT_EQ(file.ReadInt("card", "dice", 0), 7) << "names match without regard to case";

    // Setting Made to 1 turns the next call from writing into reading, so the rising wall is
    // replaced by the stored falling one.
    ASSERT_TRUE(file.Write("Card", "Made", "1"));
    std::vector<std::int32_t> shuffled(136);
    std::iota(shuffled.begin(), shuffled.end(), 0);
    ASSERT_EQ(logic.LoadOrSaveTestWall(shuffled), 1);
    EXPECT_EQ(shuffled.front(), 135);
    EXPECT_EQ(shuffled.back(), 0);
    value = 0;
    EXPECT_EQ(logic.LoadOrSaveTestValue("Dice", &value), 7);
}

TEST_F(DealFileTest, DealThatIsNoPermutationIsIgnored)
{
    CQuliGameLogic logic;
    logic.SetDealFileFolder(dir.string());
    const DealFile file((dir / "test.ini").string());
    file.Write("Card", "Made", "1");
    // Three equal ids are no order of the 136 tiles, so the call answers 0 and the caller's wall
    // keeps its contents.
    file.Write("Card", "Total", "5|5|5|");
    std::vector<std::int32_t> wall(136);
    std::iota(wall.begin(), wall.end(), 0);
    const auto before = wall;
    EXPECT_EQ(logic.LoadOrSaveTestWall(wall), 0);
    EXPECT_EQ(wall, before);
}

// Without the variable the call must neither change anything nor leave a file behind, even though
// a folder has been set.
TEST(DealFileOff, NothingWithoutTheTestSetting)
{
    unsetenv("QULI_TEST_DEAL");
    const auto dir = std::filesystem::temp_directory_path() / ("quli-deal-off-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    CQuliGameLogic logic;
    logic.SetDealFileFolder(dir.string());
    std::vector<std::int32_t> wall(136, 1);
    EXPECT_EQ(logic.LoadOrSaveTestWall(wall), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "test.ini"));
    std::filesystem::remove_all(dir);
}

namespace {

// The mahjong layer with a chosen winner and claim history.
class PayerLogic : public CMJGameLogic
{
public:
    PayerLogic()
        : CMJGameLogic(-1, -1, 1, 4, 0x80000, 0, 3, CardParams {}, MJParams {},
                       CQuliGameLogic::GameCallbacks())
    {
        for (int c = 0; c < 4; ++c) {
            auto p = std::make_unique<LogicPlayer>();
            p->user_id = 3000 + c;
            SeatPlayer(c, std::move(p));
        }
    }
    void Win(int winner, int claimsOfChair0)
    {
        // The matrix is indexed by the claimant first and then by the chair that gave the tile, so
        // this is how often the winner claimed from chair 0.
        m_hu_summary.first_winner = winner, m_peng_matrix[winner][0] = claimsOfChair0;
    }
};

} // namespace

TEST(MahjongLayer, ResponsiblePayerMovesOnlyLosses)
{
    PayerLogic logic;
    std::vector<std::uint8_t> result(832, 0);
    i32 deltas[8] = { -5, 12, -10, 3 };
    // This must come before the first call to Win, which sets a winner that stays for the rest of
    // the test.
    EXPECT_EQ(logic.SettleResponsiblePayer(result.data(), 0, 0, deltas), -1) << "nobody won";
    logic.Win(1, 2);
    EXPECT_EQ(logic.SettleResponsiblePayer(result.data(), 0, 0, deltas), -1) << "two claims are not enough";
    logic.Win(1, 3);
    // Three claims make chair 0 responsible. It takes over the 10 that chair 2 lost and ends at -5
    // - 10 = -15, while the gains of chairs 1 and 3 do not move.
    EXPECT_EQ(logic.SettleResponsiblePayer(result.data(), 0, 0, deltas), 0);
    EXPECT_EQ(deltas[0], -15);
    EXPECT_EQ(deltas[1], 12);
    EXPECT_EQ(deltas[2], 0);
    EXPECT_EQ(deltas[3], 3) << "a gain stays where it is";
    EXPECT_EQ(deltas[0] + deltas[1] + deltas[2] + deltas[3], 0);
    EXPECT_EQ(RecordAt<MJResultRecord>(result).payer_user_id, 3000);
    // The bank passes to the chair after 0 in playing order, which is 3, and not to the winner,
    // chair 1.
    EXPECT_EQ(logic.DecideNextBanker(result.data(), 0), 3) << "the banker 0 did not win";
    EXPECT_EQ(logic.GetHuReplyCode(0), 10100);
}
