#include "TableFixtures.h"

#include "table/core/AutoPlayDecision.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace table;
using namespace tabletest;

namespace {

TileList ListOf(std::initializer_list<TileId> ids)
{
    TileList list = EmptyTileList();
    std::size_t i = 0;
    for (const TileId id : ids) {
        list[i++] = id;
    }
    return list;
}

KindCounts AllLive()
{
    KindCounts live {};
    live.fill(4);
    return live;
}

class AutoPlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.config = &config;
        config.Block().summary.wild_card = -1;
        config.Block().summary.second_wild_card = -1;
        table.ClearTable();
    }
    int Evaluate(const TileList& list, const KindCounts& live, const SuitGroupCounts& melds,
                 int excluded) const
    {
        return AutoPlayDecision(table, weights).EvaluateHand(list, live, melds, excluded);
    }
    int Choose() const { return AutoPlayDecision(table, weights).ChooseDiscard(); }
    // A meld tile of the own hand at record `index` (in use, not concealed).
    void MeldTile(int index, TileId tile, int meld = kMeldPong)
    {
        MJTile& r = table.Hand(3)[index];
        r = {};
        r.nTile = tile;
        r.bUsed = 1;
        r.nMeld = meld;
        r.nFace = kFaceUp;
    }
    void RiverTile(int seat, int index, TileId tile, int face = kFaceUp)
    {
        MJTile& r = table.m_rivers[seat][index];
        r.nTile = tile;
        r.bUsed = 1;
        r.nFace = face;
    }

    FakeHost host;
    TestConfig config { host };
    TestTable table { host };
    AIWeights weights;
};

} // namespace

TEST_F(AutoPlay, WorkedExampleScoresFiveHundredFivePlusTheShapeBonus)
{
    // Pair 1万, triplet 5筒 (fourth tile unseen), runs 2-3-4 and 6-7-8 of the third suit; place 0
    // (东) is the tile taken out.
    const TileList list = ListOf({ H(1), T(0, 1), T(0, 1, 1), T(1, 5), T(1, 5, 1), T(1, 5, 2), T(2, 2),
                                   T(2, 3), T(2, 4), T(2, 6), T(2, 7), T(2, 8) });
    // Shape: no melds, so each tile adds its suit's count: 2 x 2 + 3 x 3 + 6 x 6.
    EXPECT_EQ(Evaluate(list, AllLive(), {}, 0), 100 + 205 + 200 + 49);
    // The same hand without the shape weight is exactly the example's 505.
    weights.shape = 0;
    EXPECT_EQ(Evaluate(list, AllLive(), {}, 0), 505);
    // Taking out a tile of a run instead breaks one run and leaves 东 (no suit bonus) behind.
    EXPECT_LT(Evaluate(list, AllLive(), {}, 6), 505);
}

TEST_F(AutoPlay, PairsCountTheEyesOnceAndLivePairsBeyondThem)
{
    weights.shape = 0;
    struct Case
    {
        const char* what;
        int live_first;  // live tiles of 1万
        int live_second; // live tiles of 9条
        bool second_pair;
        int score;
    };
    const Case cases[] = {
        { "one live pair: only the eyes", 2, 4, false, 100 },
        { "one dead pair: still the eyes", 0, 4, false, 100 },
        { "two live pairs: eyes + one", 2, 2, true, 100 + 105 },
        { "one live, one dead: eyes + the live one", 2, 0, true, 100 + 105 },
        { "two dead pairs: the eyes only", 0, 0, true, 100 },
    };
    for (const Case& c : cases) {
        KindCounts live = AllLive();
        live[1] = c.live_first;
        live[29] = c.live_second;
        const TileList list = c.second_pair ? ListOf({ T(0, 1), T(0, 1, 1), T(2, 9), T(2, 9, 1) })
                                            : ListOf({ T(0, 1), T(0, 1, 1) });
        EXPECT_EQ(Evaluate(list, live, {}, -1), c.score) << c.what;
    }
}

TEST_F(AutoPlay, TripletsRunsAndStartsFollowTheLiveCounts)
{
    weights.shape = 0;
    KindCounts live = AllLive();
    // A dead triplet scores without the extra for its unseen fourth tile.
    live[35] = 0;
    EXPECT_EQ(Evaluate(ListOf({ H(5), H(5, 1), H(5, 2) }), live, {}, -1), 200);
    // Honours form no runs: 东南西 scores nothing; 7-8-9万 is a run.
    EXPECT_EQ(Evaluate(ListOf({ H(1), H(2), H(3) }), AllLive(), {}, -1), 0);
    EXPECT_EQ(Evaluate(ListOf({ T(0, 7), T(0, 8), T(0, 9) }), AllLive(), {}, -1), 100);
    // A start 3-4万 counts while a 5万 is live, not once all four have been seen.
    EXPECT_EQ(Evaluate(ListOf({ T(0, 3), T(0, 4) }), AllLive(), {}, -1), 50);
    live = AllLive();
    live[5] = 0;
    EXPECT_EQ(Evaluate(ListOf({ T(0, 3), T(0, 4) }), live, {}, -1), 0);
    // 8-9万 looks at kind 10, which nobody ever sees, so it counts as a start; 9万 and 1筒 never
    // join across the suits.
    EXPECT_EQ(Evaluate(ListOf({ T(0, 8), T(0, 9), T(1, 1) }), AllLive(), {}, -1), 50);
    EXPECT_EQ(Evaluate(ListOf({ T(0, 9), T(1, 1), T(1, 3) }), AllLive(), {}, -1), 0);
}

TEST_F(AutoPlay, ShapeBonusFollowsTheMeldSuits)
{
    weights = AIWeights { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    const TileList list = ListOf({ T(0, 1), T(0, 5), T(0, 9), T(1, 2), T(1, 6) });
    EXPECT_EQ(Evaluate(list, AllLive(), {}, -1), 3 * 3 + 2 * 2) << "no melds: every tile";
    SuitGroupCounts one_group {};
    one_group[1] = 3;
    EXPECT_EQ(Evaluate(list, AllLive(), one_group, -1), 2 * 2) << "melds in 筒: only 筒 tiles";
    SuitGroupCounts two_groups {};
    two_groups[0] = 3;
    two_groups[2] = 3;
    EXPECT_EQ(Evaluate(list, AllLive(), two_groups, -1), 0) << "melds in two groups: none";
    EXPECT_EQ(Evaluate(list, AllLive(), {}, 0), 2 * 2 + 2 * 2) << "the excluded tile is not counted";
}

TEST_F(AutoPlay, ChoosesTheTileWhoseRemovalKeepsTheBestHand)
{
    // 1-2-3万, 4-5-6筒, 7-8-9条, 白白, 东东 with 北 drawn: 北 is the lone tile to go.
    table.SetHand(3,
                  { T(0, 1), T(0, 2), T(0, 3), T(1, 4), T(1, 5), T(1, 6), T(2, 7), T(2, 8), T(2, 9), H(7),
                    H(7, 1), H(1), H(1, 1) },
                  H(4));
    EXPECT_EQ(Choose(), 0);
    // Without 北 two pairs remain (548), without one 东 only one (436): 北 at place 0 goes.
}

TEST_F(AutoPlay, TiesGoToTheLowerPlaceAndZeroWeightsPlayTheFirstCandidate)
{
    // Two lone honours and nothing else scoring: 东 at place 1 and 南 at place 2 tie.
    weights.shape = 0;
    table.SetHand(3, { H(1), H(2) });
    EXPECT_EQ(Choose(), 1);

    // All weights 0 in the ini file: every score is 0 and the first candidate (place 0) goes.
    const auto ini =
        std::filesystem::temp_directory_path() / ("quli-ai-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(ini) << "[AI]\r\nweight_shape=0\r\nweight_Shun=0\r\nweight_Jiang=0\r\nweight_PnPn=0\r\n"
                          "weight_Gang=0\r\nweight_258Jiang=0\r\nweight_258=0\r\nweight_Feng=0\r\n"
                          "weight_7dui=0\r\nweight_use=0\r\n";
    weights = GameSettings(ini).ReadAIWeights();
    std::filesystem::remove(ini);
    table.SetHand(3, { T(0, 1), T(0, 1, 1), T(0, 2), T(0, 3) }, H(3));
    const AutoPlayDecision d(table, weights);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(d.EvaluateHand(d.CandidateList(), d.LiveCounts(), d.OwnMeldSuits(), i), 0);
    }
    EXPECT_EQ(Choose(), 0);
}

// Every weight at either end of its bound, on a hand where every term of the evaluation adds up
// (a concealed one-suit hand of pairs, sets and runs): every score keeps the sign and at least the
// size of its shape terms, and stays within int (the sanitizers catch any overflow on the way).
TEST_F(AutoPlay, WeightsAtTheirBoundsScoreWithoutOverflow)
{
    table.SetHand(3,
                  { T(0, 1), T(0, 1, 1), T(0, 1, 2), T(0, 2), T(0, 3), T(0, 4), T(0, 5), T(0, 5, 1), T(0, 6),
                    T(0, 6, 1), T(0, 7), T(0, 7, 1), T(0, 8) },
                  T(0, 9));
    for (const int limit : { AIWeights::kLimit, -AIWeights::kLimit }) {
        SCOPED_TRACE(limit);
        weights = AIWeights { .shape = limit,
                              .shun = limit,
                              .jiang = limit,
                              .pnpn = limit,
                              .gang = limit,
                              .jiang258 = limit,
                              .w258 = limit,
                              .feng = limit,
                              .qidui = limit,
                              .use = limit };
        const AutoPlayDecision d(table, weights);
        const std::int64_t shape_only = 13LL * 13 * limit; // 13 tiles of one suit, each scoring 13
        for (int i = 0; i < 14; ++i) {
            const int score = d.EvaluateHand(d.CandidateList(), AllLive(), d.OwnMeldSuits(), i);
            EXPECT_GT(std::abs(static_cast<std::int64_t>(score)), std::abs(shape_only) - 1) << i;
            EXPECT_LT(std::abs(static_cast<std::int64_t>(score)), std::int64_t { 1 } << 31) << i;
        }
        const int place = Choose();
        EXPECT_GE(place, 0);
        EXPECT_LT(place, 14);
    }
}

TEST_F(AutoPlay, SeenTilesCountRiversMeldsAndTheOwnHand)
{
    table.SetHand(3, { T(0, 5), T(1, 1) });
    RiverTile(0, 0, T(0, 5, 1));
    RiverTile(1, 3, T(0, 5, 2), kFaceDown); // face down: not seen
    table.m_hands[2][17] = MJTile { .nTile = T(0, 5, 3), .nFace = kFaceUp, .bUsed = 1, .nMeld = kMeldPong };
    table.m_hands[0][5] =
        MJTile { .nTile = T(2, 2), .bInHand = 1, .bUsed = 1 }; // a concealed tile of another seat
    table.m_pending[0] = MJTile { .nTile = T(2, 3), .nFace = kFaceUp, .bUsed = 1 }; // pending: not counted
    MeldTile(17, T(1, 9));
    const KindCounts live = AutoPlayDecision(table, weights).LiveCounts();
    EXPECT_EQ(live[5], 4 - 3) << "own tile, river tile, another seat's meld";
    EXPECT_EQ(live[11], 3);
    EXPECT_EQ(live[19], 3) << "the own meld";
    EXPECT_EQ(live[22], 4) << "another seat's concealed tile";
    EXPECT_EQ(live[23], 4) << "the pending tile";
    const SuitGroupCounts melds = AutoPlayDecision(table, weights).OwnMeldSuits();
    EXPECT_EQ(melds, (SuitGroupCounts { 0, 1, 0, 0, 0 }));
}

TEST_F(AutoPlay, NeverAWildcardWhileACandidateExistsAndUnknownTilesCountForNothing)
{
    config.Block().summary.wild_card = T(0, 5);
    config.Block().summary.second_wild_card = -1;
    table.rule_flags = 0x1;
    // Place 0 holds the wildcard; every other tile scores 0, which in the old argmax over all
    // places would have thrown place 0.
    weights = AIWeights { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    table.SetHand(3, { H(1), H(2) }, T(0, 5, 1));
    EXPECT_EQ(Choose(), 1);
    // Only wildcards left: one of them has to go.
    table.SetHand(3, { T(0, 5, 2) }, T(0, 5, 1));
    EXPECT_EQ(Choose(), 0);
    table.SetHand(3, {});
    EXPECT_EQ(Choose(), -1);

    // Unknown (200) and out-of-range ids count as no kind at all.
    weights = AIWeights {};
    const TileList odd = ListOf({ kUnknownTile, 151, 1000, -7, T(0, 1), T(0, 1, 1) });
    EXPECT_EQ(Evaluate(odd, AllLive(), {}, -1), 100 + 2 * 2);
}

TEST(AutoPlayPlan, TriesTheLitButtonsInTheirOrder)
{
    using M = AutoPlayMove;
    struct Case
    {
        const char* what;
        AutoPlayView view;
        AutoPlayPlan plan;
    };
    const Case cases[] = {
        { "onlooker",
          { .onlooker = true, .point_to = 6, .win_lit = true, .has_drawn_tile = true },
          { M::None, M::None, M::None } },
        { "another's turn, nothing offered",
          { .point_to = 4, .pong_lit = true },
          { M::None, M::None, M::None } },
        { "win first",
          { .point_to = 6, .win_lit = true, .kong_lit = true, .pass_lit = true },
          { M::Win, M::None, M::None } },
        { "a kong on a discard (杠 with 过)",
          { .point_to = 2, .kong_lit = true, .pong_lit = true, .pass_lit = true },
          { M::KongOnDiscard, M::None, M::None } },
        { "pong", { .point_to = 2, .pong_lit = true, .pass_lit = true }, { M::Pong, M::None, M::None } },
        { "own kong, then the discard",
          { .point_to = 6, .kong_lit = true, .has_drawn_tile = true },
          { M::OwnKong, M::Discard, M::None } },
        { "杠 lit without a drawn tile: discard nothing",
          { .point_to = 6, .kong_lit = true },
          { M::None, M::None, M::None } },
        { "pass a chow offer",
          { .point_to = 6, .pass_lit = true, .has_drawn_tile = true },
          { M::Pass, M::None, M::None } },
        { "discard", { .point_to = 6, .has_drawn_tile = true }, { M::Discard, M::None, M::None } },
        { "own turn without a drawn tile", { .point_to = 6 }, { M::None, M::None, M::None } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlanAutoPlayStep(c.view), c.plan) << c.what;
    }
}

TEST_F(AutoPlay, OwnKongTakesTheLastEnabledTileAndReadsHowItsKindIsHeld)
{
    // Four 3条 concealed, the others disabled as the kong choice leaves them.
    table.SetHand(3, { T(2, 3), T(2, 3, 1), T(2, 3, 2), H(1) }, T(2, 3, 3));
    table.Hand(3)[4].bDisabled = 1; // 东
    OwnKongChoice c = AutoPlayDecision(table, weights).ChooseOwnKong();
    EXPECT_EQ(c.kind, OwnKongKind::Concealed);
    EXPECT_EQ(c.tile, T(2, 3, 2));

    // 7万 pong in the meld block and the fourth 7万 drawn.
    table.SetHand(3, { H(2) }, T(0, 7, 3));
    table.Hand(3)[1].bDisabled = 1;
    MeldTile(17, T(0, 7));
    MeldTile(16, T(0, 7, 1));
    MeldTile(15, T(0, 7, 2));
    c = AutoPlayDecision(table, weights).ChooseOwnKong();
    EXPECT_EQ(c.kind, OwnKongKind::Upgrade);
    EXPECT_EQ(c.tile, T(0, 7, 3));

    // The kind's other tiles are nowhere in the hand: no kong.
    table.SetHand(3, { H(2) }, T(0, 8));
    table.Hand(3)[1].bDisabled = 1;
    EXPECT_EQ(AutoPlayDecision(table, weights).ChooseOwnKong().kind, OwnKongKind::None);
}
