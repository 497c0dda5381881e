/*
 * Runs ClaimChoicesOfDiscard on small hands and checks the claim records it returns: the candidate
 * tiles, whether each claim is offered, and whether it has to wait. The rule word is read from the
 * table while everything about the discard travels in DiscardClaimFacts, so each test sets
 * table.rule_flags before the call. The result is indexed by ClaimKind, and the tests look at
 * candidates, offers and waits separately because one does not imply another.
 */
#include "table/core/ClaimChoicesOfDiscard.h"
#include "TableFixtures.h"
#include "table/core/GameMessageNotices.h"

#include <gtest/gtest.h>

#include <vector>

using namespace table;
using namespace tabletest;

namespace {

// The rule word without the chow ban (the game's own forbids chows), and one with wildcards.
constexpr std::uint32_t kChowsAllowed = 0;
constexpr std::uint32_t kWildcards = 0x1;

struct ClaimChoicesOfDiscardTest : ::testing::Test
{
    void SetUp() override
    {
        host.config = &config;
        // The wildcard applies to the kind, not to the single id: the last candidate case discards
        // 13, another 五萬, and expects no claim at all.
        config.Block().summary.wild_card = 4; // 五萬 is the wildcard where wildcards are in play
        config.Block().summary.second_wild_card = -1;
    }
    // The host has to stay the first member, since config and table are constructed from it and
    // members are built in declaration order.
    FakeHost host;
    TestConfig config { host };
    TestTable table { host };

    DiscardClaimFacts Facts(const std::vector<TileId>& hand, TileId discard, bool next) const
    {
        // The hand fills the front of own_tiles and the places behind it keep their initial
        // values. std::copy checks no bounds, so a hand must not be longer than own_tiles.
        DiscardClaimFacts facts;
        std::copy(hand.begin(), hand.end(), facts.own_tiles.begin());
        facts.discard = discard;
        facts.discarder_chair = 2;
        facts.own_seat_next = next;
        return facts;
    }
};

std::vector<TileId> listed(const MJClaimChoice& choice)
{
    // Empty places are dropped but the order is kept, so comparing with this list also checks the
    // order of the candidates. A gap between them would not show here.
    std::vector<TileId> ids;
    for (TileId id : choice.candidates)
        if (id != kNoTile)
            ids.push_back(id);
    return ids;
}

} // namespace

// Ids: 一萬 0, 9, 18, 27; 二萬 1; 三萬 2; 四萬 3; 五萬 4, 13, 22, 31; 六萬 5; 東 108, 南 109, 西 110.
TEST_F(ClaimChoicesOfDiscardTest, CandidatesOfEachKindFromTheOwnTiles)
{
    struct Case
    {
        const char* name;
        std::vector<TileId> hand;
        TileId discard;
        bool next;
        std::uint32_t rule_flags;
        // Chow candidates are a flat list of pairs, one pair per run. For discard 3 with 1, 2, 4,
        // 5 in hand the runs 1-2-3, 2-3-4 and 3-4-5 give 1, 2, 2, 4, 4, 5, and count is 6, the
        // tiles and not the runs.
        std::vector<TileId> pong, kong, chow;
    };
    const Case cases[] = {
        { "nothing to claim", { 0, 40, 50 }, 1, false, kChowsAllowed, {}, {}, {} },
        { "a pong", { 0, 9, 40 }, 18, false, kChowsAllowed, { 0, 9 }, {}, {} },
        { "a pong and a kong", { 0, 9, 18, 40 }, 27, false, kChowsAllowed, { 0, 9 }, { 0, 9, 18 }, {} },
        { "chow with the discard lowest", { 1, 2, 50 }, 0, true, kChowsAllowed, {}, {}, { 1, 2 } },
        { "chow with the discard in the middle", { 0, 2, 50 }, 1, true, kChowsAllowed, {}, {}, { 0, 2 } },
        { "chow with the discard highest", { 0, 1, 50 }, 2, true, kChowsAllowed, {}, {}, { 0, 1 } },
        { "three chows", { 1, 2, 4, 5 }, 3, true, kChowsAllowed, {}, {}, { 1, 2, 2, 4, 4, 5 } },
        { "a pong and a chow", { 0, 9, 1, 2 }, 18, true, kChowsAllowed, { 0, 9 }, {}, { 1, 2 } },
        { "no chow when the own seat is not next", { 1, 2, 50 }, 0, false, kChowsAllowed, {}, {}, {} },
        { "no chow under the game's rule word", { 1, 2, 50 }, 0, true, 0x90082100, {}, {}, {} },
        { "no chow of winds", { 109, 110 }, 108, true, kChowsAllowed, {}, {}, {} },
        { "五萬 without wildcards in play",
          { 4, 22, 31, 3, 5 },
          13,
          true,
          kChowsAllowed,
          { 4, 22 },
          { 4, 22, 31 },
          { 3, 5 } },
        { "a discarded wildcard is not claimed", { 4, 22, 31, 3, 5 }, 13, true, kWildcards, {}, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one table, so the flags are set anew each time or the previous case's
        // rules would carry over.
        table.rule_flags = c.rule_flags;
        const ClaimChoices claims = ClaimChoicesOfDiscard(table, Facts(c.hand, c.discard, c.next));
        const MJClaimChoice& pong = claims[static_cast<int>(ClaimKind::Pong)];
        const MJClaimChoice& kong = claims[static_cast<int>(ClaimKind::Kong)];
        const MJClaimChoice& chow = claims[static_cast<int>(ClaimKind::Chow)];
        EXPECT_EQ(listed(pong), c.pong);
        EXPECT_EQ(pong.count, static_cast<int>(c.pong.size()));
        EXPECT_EQ(listed(kong), c.kong);
        EXPECT_EQ(kong.count, static_cast<int>(c.kong.size()));
        EXPECT_EQ(listed(chow), c.chow);
        EXPECT_EQ(chow.count, static_cast<int>(c.chow.size()));
    }
}

TEST_F(ClaimChoicesOfDiscardTest, EveryKindNamesTheDiscardAndIsOfferedByItsOptionBit)
{
    table.rule_flags = kChowsAllowed;
    DiscardClaimFacts facts = Facts({ 0, 9, 1, 2 }, 18, true);
    facts.own_options = claim_option::kPong | claim_option::kPass;
    const ClaimChoices claims = ClaimChoicesOfDiscard(table, facts);
    // One entry per record: only places 1 and 5 are set, for the pong and pass bits given above.
    // Records outside the range from Pong to Pass are expected to keep chair and tile at 0.
    const int offered[] = { 0, 1, 0, 0, 0, 1, 0, 0, 0 };
    for (int k = 0; k < kClaimRecords; ++k) {
        SCOPED_TRACE(k);
        const MJClaimChoice& c = claims[static_cast<std::size_t>(k)];
        const bool kind = k >= static_cast<int>(ClaimKind::Pong) && k <= static_cast<int>(ClaimKind::Pass);
        EXPECT_EQ(c.offered, offered[k]);
        EXPECT_EQ(c.chair, kind ? 2 : 0);
        EXPECT_EQ(c.tile, kind ? 18 : 0);
    }
    EXPECT_EQ(claims[static_cast<int>(ClaimKind::Chow)].count, 2)
        << "offered or not, the candidates are listed";
}

TEST_F(ClaimChoicesOfDiscardTest, ClaimsWaitForAnotherWinAndAChowForAnyEarlierClaim)
{
    table.rule_flags = kChowsAllowed;
    struct Case
    {
        bool next, other_may_win, chow_waits;
        int wait, chow_wait;
    };
    // The chow's wait follows chow_waits when the own seat is next and other_may_win when it is
    // not: true, true, false gives waits 1 and 0, while false, true, false gives 1 and 1.
    const Case cases[] = {
        { true, false, false, 0, 0 }, { true, true, false, 1, 0 },  { true, false, true, 0, 1 },
        { true, true, true, 1, 1 },   { false, true, false, 1, 1 }, { false, false, true, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.next << c.other_may_win << c.chow_waits);
        DiscardClaimFacts facts = Facts({ 1, 2 }, 0, c.next);
        facts.other_may_win = c.other_may_win;
        facts.chow_waits = c.chow_waits;
        const ClaimChoices claims = ClaimChoicesOfDiscard(table, facts);
        for (ClaimKind kind : { ClaimKind::Pong, ClaimKind::Kong, ClaimKind::Win, ClaimKind::Pass })
            EXPECT_EQ(claims[static_cast<int>(kind)].wait, c.wait);
        EXPECT_EQ(claims[static_cast<int>(ClaimKind::Chow)].wait, c.chow_wait);
    }
}
