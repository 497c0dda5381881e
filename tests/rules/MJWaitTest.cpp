/*
 * Checks the wait tests, which ask whether a tile completes a 13-tile hand through one given
 * shape. A hand is built as counts per kind and the tested tile is passed beside it, not counted
 * in. On success the call returns 8 here, sets the bit of the shape in flags[1] of the result and
 * records the completing meld last. Later tests add seven pairs, honour sequences and wildcards,
 * which depend on the rule and pattern flags and on how the tile was won.
 */
#include "rules/MJWait.h"
#include "tests/rules/TestHands.h"

#include <gtest/gtest.h>

using namespace rules;
using rules_test::CountsOf;
using rules_test::TileOf;

namespace {

using WaitTest = int (*)(const MJTileCounts&, MJTileId, MJTileId, MJTileId, MJRuleFlags, MJHuPatternFlags,
                         MJHuResult*, MJHuMode);

// A complete rest of four melds that no tested tile below touches.
MJTileCounts Rest()
{
    return CountsOf({ 21, 22, 23, 25, 25, 25, 31, 31, 31, 36, 36 });
}

MJTileCounts Hand(std::initializer_list<MJTileKind> wait)
{
    MJTileCounts counts = Rest();
    for (MJTileKind k : wait) {
        ++counts[k];
    }
    return counts;
}

} // namespace

TEST(MJWait, WaitShapes)
{
    struct Case
    {
        const char* name;
        std::initializer_list<MJTileKind> wait;
        MJTileKind tested;
        WaitTest test;
        int bit;
        int expected;
    };
    // Each shape is tried where it fits and where a neighbouring shape does. 2 and 3 can be
    // completed by 1 or 4, so 4 is two-sided, while 1 and 2 take only 3, an edge. A pair of 14
    // read as a pair wait would leave the other 14 without a meld.
    const Case cases[] = {
        { "two-sided 23+4", { 2, 3 }, 4, MJ_WaitTwoSided, kWaitTwoSided, 8 },
        { "edge refuses 23+4", { 2, 3 }, 4, MJ_WaitEdge, kWaitEdge, 0 },
        { "edge 12+3", { 1, 2 }, 3, MJ_WaitEdge, kWaitEdge, 8 },
        { "two-sided refuses 12+3", { 1, 2 }, 3, MJ_WaitTwoSided, kWaitTwoSided, 0 },
        { "middle 79+8", { 17, 19 }, 18, MJ_WaitMiddle, kWaitMiddle, 8 },
        { "edge 89+7", { 18, 19 }, 17, MJ_WaitEdge, kWaitEdge, 8 },
        { "edge refuses 78+9", { 17, 18 }, 19, MJ_WaitEdge, kWaitEdge, 0 },
        { "two-sided 78+9", { 17, 18 }, 19, MJ_WaitTwoSided, kWaitTwoSided, 8 },
        { "triplet", { 14, 14 }, 14, MJ_WaitTriplet, kWaitTriplet, 8 },
        { "triplet refuses a pair wait", { 14, 14 }, 14, MJ_WaitPair, kWaitPair, 0 },
        { "no win no wait", { 1, 5 }, 9, MJ_WaitPair, kWaitPair, 0 },
    };
    for (const Case& c : cases) {
        MJHuResult r;
        const int got = c.test(Hand(c.wait), TileOf(c.tested, 3), -1, -1, 0, 0, &r, kHuOnDiscard);
        EXPECT_EQ(got, c.expected) << c.name;
        // The result is looked at only after a win, since nothing here fixes what a refusal leaves
        // in it.
        if (got) {
            EXPECT_EQ(r.flags[1] & c.bit, c.bit) << c.name;
        }
    }
}

TEST(MJWait, PairWait)
{
    // Four melds are complete and a single 12 is left over, so the tested 12 can only make the
    // pair. The triplet test fails because one held 12 and no wildcard are too few.
    const MJTileCounts counts = CountsOf({ 21, 22, 23, 25, 25, 25, 31, 31, 31, 14, 14, 14, 12 });
    MJHuResult r;
    ASSERT_EQ(MJ_WaitPair(counts, TileOf(12, 1), -1, -1, 0, 0, &r, kHuOnDiscard), 8);
    EXPECT_EQ(r.melds[r.meld_count - 1].type, kMeldPair);
    EXPECT_EQ(r.melds[r.meld_count - 1].kinds[0], 12);
    EXPECT_EQ(MJ_WaitTriplet(counts, TileOf(12, 1), -1, -1, 0, 0, &r, kHuOnDiscard), 0);
}

TEST(MJWait, WaitMeldRecordedLast)
{
    MJHuResult r;
    ASSERT_EQ(MJ_WaitTwoSided(Hand({ 2, 3 }), TileOf(4), -1, -1, 0, 0, &r, kHuOnDiscard), 8);
    const MJMeld& last = r.melds[r.meld_count - 1];
    EXPECT_EQ(last.type, kMeldSequence);
    EXPECT_EQ(last.kinds[0], 2);
    EXPECT_EQ(last.kinds[2], 4);
    ASSERT_EQ(MJ_WaitEdge(Hand({ 18, 19 }), TileOf(17), -1, -1, 0, 0, &r, kHuOnDiscard), 8);
    // A suited run is stored in rising order whatever tile was tested: 17 comes first here, while
    // 4 came last above.
    EXPECT_EQ(r.melds[r.meld_count - 1].kinds[0], 17);
    EXPECT_EQ(r.melds[r.meld_count - 1].kinds[2], 19);
}

TEST(MJWait, SevenPairsPairWait)
{
    // Six pairs and a single 37 form no ordinary hand, so the wait is found only when the pattern
    // flags admit it; with pattern 0 the same tiles are refused.
    const MJTileCounts counts = CountsOf({ 1, 1, 4, 4, 7, 7, 11, 11, 14, 14, 31, 31, 37 });
    MJHuResult r;
    EXPECT_EQ(MJ_WaitPair(counts, TileOf(37, 1), -1, -1, 0, 0x3017, &r, kHuOnDiscard), 8);
    EXPECT_EQ(r.flags[1] & kWaitPair, kWaitPair);
    EXPECT_EQ(MJ_WaitPair(counts, TileOf(37, 1), -1, -1, 0, 0, &r, kHuOnDiscard), 0);
}

TEST(MJWait, HonoursNeedTheRule)
{
    // 32 and 34 around 33 would be a middle wait in a suit. Honours make no sequence without rule
    // 0x20, and with it this one passes the two-sided test.
    const MJTileCounts counts = Hand({ 32, 34 });
    MJHuResult r;
    EXPECT_EQ(MJ_WaitTwoSided(counts, TileOf(33), -1, -1, 0, 0, &r, kHuOnDiscard), 0);
    EXPECT_EQ(MJ_WaitTwoSided(counts, TileOf(33), -1, -1, 0x20, 0, &r, kHuOnDiscard), 8);
    // Unlike a suited run, the honour sequence is not sorted: the tested 33 sits last although 34
    // is held.
    EXPECT_EQ(r.melds[r.meld_count - 1].kinds[2], 33);
    int marks[64] = {};
    int first = 0;
    int last = 0;
    EXPECT_EQ(MJ_MarkHonourPartners(counts, 33, 0, 0x20, marks, &first, &last), 1);
    EXPECT_EQ(first, 31);
    EXPECT_EQ(last, 34);
    EXPECT_EQ(marks[32], 1);
    // The tested kind itself is not marked as its own partner, even though it lies inside the
    // range 31 to 34.
    EXPECT_EQ(marks[33], 0);
}

// Twelve tiles in four finished melds and no pair, so adding one tile gives a hand of 13 that
// waits for its pair.
MJTileCounts Melds()
{
    return CountsOf({ 21, 22, 23, 25, 25, 25, 31, 31, 31, 36, 36, 36 });
}

TEST(MJWait, WildcardWaits)
{
    // Wildcard 九条 (kind 19); 五万 pair wait completed by a held wildcard.
    const MJTileId wild = TileOf(19);
    MJTileCounts counts = Melds();
    counts[19] = 1;
    MJHuResult r;
    EXPECT_EQ(MJ_WaitPair(counts, TileOf(5), wild, -1, 0x1, 0, &r, kHuSelfDrawn), 8);
    // A negative kind records a wildcard standing in for a tile: -19 is the held wildcard of kind
    // 19 used as the second 5.
    EXPECT_EQ(r.melds[r.meld_count - 1].kinds[1], -19);
    EXPECT_EQ(MJ_WaitPair(counts, TileOf(5), wild, -1, 0x1000001, 0, &r, kHuOnDiscard), 0);
    EXPECT_EQ(MJ_WaitWildPair(counts, TileOf(5), wild, -1, 0x1, 0, &r, kHuSelfDrawn), 8);
    EXPECT_EQ(r.flags[1] & kWaitWildPair, kWaitWildPair);
    EXPECT_EQ(MJ_WaitWildPair(counts, TileOf(5), wild, -1, 0x1, 0, &r, kHuOnDiscard), 0);
    // Value 6 lies three above the wildcard's value 3 in the same suit. Adding rule bit 0x4
    // switches this off in the next check.
    EXPECT_EQ(MJ_IsAboveWildByThree(1, 3 + 3, TileOf(13), -1, 0x1), 1);
    EXPECT_EQ(MJ_IsAboveWildByThree(1, 6, TileOf(13), -1, 0x5), 0);
    EXPECT_EQ(MJ_IsBelowWildByThree(1, 3, TileOf(16), -1, 0x1), 1);
}

// A self-drawn wildcard tested in its natural reading (rule 0x8): its partners out, the rest must
// win as a hand with the wildcards it still holds, not only as plain melds.
TEST(MJWait, AWildcardReadNaturallyLeavesARestThatMayUseWildcards)
{
    const MJTileId wild = TileOf(4); // 四万
    // 二万三万, then a rest whose pair of kind 36 becomes a triplet with the held 四万.
    const MJTileCounts counts = CountsOf({ 2, 3, 4, 21, 22, 23, 25, 25, 31, 31, 31, 36, 36 });
    MJHuResult r;
    // The flags 0x9 join 0x8 with 0x1. The drawn 4 completes 2-3-4, and the held 4 stays wild in
    // the rest, where it turns 36-36 into a triplet and leaves 25-25 as the pair.
    EXPECT_EQ(MJ_WaitTwoSided(counts, TileOf(4, 2), wild, -1, 0x9, 0, &r, kHuSelfDrawn), 8);
    EXPECT_EQ(r.flags[1] & kWaitTwoSided, kWaitTwoSided);
    ASSERT_GT(r.meld_count, 0);
    const MJMeld& last = r.melds[r.meld_count - 1];
    EXPECT_EQ(last.kinds[0], 2);
    EXPECT_EQ(last.kinds[1], 3);
    EXPECT_EQ(last.kinds[2], 4);
    // Without the natural reading the wildcard is any kind, and no honour sequence takes it.
    MJHuResult plain;
    EXPECT_EQ(MJ_WaitTwoSided(counts, TileOf(4, 2), wild, -1, 0x1, 0, &plain, kHuSelfDrawn), 0);
}

TEST(MJWait, AnyPatternAndAnyKind)
{
    MJHuResult r;
    EXPECT_EQ(MJ_CheckHuAnyPattern(Hand({ 2, 3 }), TileOf(4), -1, -1, 0, 0, &r, kHuOnDiscard, 0), 8);
    EXPECT_EQ(MJ_CheckHuAnyPattern(Hand({ 2, 3 }), TileOf(6), -1, -1, 0, 0, &r, kHuOnDiscard, 0), 0);
    // A self-drawn wildcard (kind 19) as any kind: the hand's single 四万 pairs with it.
    const MJTileId wild = TileOf(19);
    MJTileCounts counts = Melds();
    // This hand holds no wildcard of its own. The drawn kind 19 is the only one, so the pair it
    // makes with the single 4 is recorded under kind 4.
    counts[4] = 1;
    MJHuResult pair;
    EXPECT_EQ(MJ_WaitPair(counts, TileOf(19, 2), wild, -1, 0x1, 0, &pair, kHuSelfDrawn), 8);
    EXPECT_EQ(pair.flags[1] & kWaitPair, kWaitPair); // the any-kind reading is still a pair wait
    EXPECT_EQ(MJ_WaitPairAnyKind(counts, TileOf(19, 2), wild, -1, 0x1, 0, &r, kHuSelfDrawn), 8);
    EXPECT_EQ(r.melds[r.meld_count - 1].kinds[0], 4);
}
