/*
 * Pins down how tile ids map to kinds, which kinds count as wildcards, and how counting, listing
 * and tail draws treat empty slots, full outputs and wrap-around. A kind is ten times the suit
 * plus the value, and wildcards are passed as tile ids, not as kinds. The functions are free
 * functions, so the tests share only the rule callbacks, which one test swaps and must put back
 * before it ends.
 */
#include "rules/MJTile.h"
#include "rules/GameUtil.h"

#include <gtest/gtest.h>

using namespace rules;

TEST(MJTile, IdsClassifyBySuitAndValue)
{
    struct Case
    {
        MJTileId id;
        int suit;
        int value;
        MJTileKind kind;
    };
    const Case cases[] = { { 0, 0, 1, 1 },     { 35, 0, 9, 9 },    { 36, 1, 1, 11 },
                           { 108, 3, 1, 31 },  { 135, 3, 7, 37 },  { 136, 4, 1, 41 },
                           { 151, 4, 16, 56 }, { -1, -1, 0, -10 }, { 152, -1, 0, -10 } };
    for (const Case& c : cases) {
        EXPECT_EQ(MJ_DefaultTileSuit(c.id, 0), c.suit) << c.id;
        EXPECT_EQ(MJ_DefaultTileValue(c.id, 0), c.value) << c.id;
        EXPECT_EQ(MJ_GetTileKind(c.id, 0), c.kind) << c.id;
    }
    // Inside a suit the values repeat every nine ids, so the copies of kind 1 are 0, 9, 18 and 27,
    // not four neighbouring ids.
    EXPECT_EQ(MJ_GetTileKind(27, 0), 1); // the fourth 一万
}

TEST(MJTile, WildcardsAndSubstitute)
{
    EXPECT_EQ(MJ_IsWildTile(-1, 0, -1, 0x1), 0);
    EXPECT_EQ(MJ_DefaultIsWildKind(5, -1, 4, 0x1), 0) << "wild1 -1 hides wild2";
    // Wildcard id 4 is kind 5, so kind 5 is wild here. The next check clears bit 0x1 and the same
    // wildcard no longer counts.
    EXPECT_EQ(MJ_DefaultIsWildKind(5, 4, -1, 0x1), 1);
    EXPECT_EQ(MJ_DefaultIsWildKind(5, 4, -1, 0x90082100), 0);
    EXPECT_EQ(MJ_DefaultIsWildKind(15, -1, -1, 0x1), 0);
    EXPECT_EQ(MJ_DefaultIsWildKind(52, 147, -1, 0x1), 0) << "flowers of value 10+ are never wild";
    for (MJTileId id : { 114, 121, 128, 135 }) {
        EXPECT_EQ(MJ_IsWildSubstituteTile(id, -1, -1, 0), 37);
        EXPECT_EQ(MJ_IsWildSubstituteTile(id, 3, -1, 0x90082100), 37);
    }
    EXPECT_EQ(MJ_IsWildSubstituteTile(113, -1, -1, 0), 0);
    EXPECT_EQ(MJ_FirstTileOfKind(37, 0), 114);
    EXPECT_EQ(MJ_FirstTileOfKind(0, 0), -1);
    EXPECT_EQ(MJ_Is258Kind(15), 1);
    EXPECT_EQ(MJ_Is258Kind(35), 0);
    EXPECT_EQ(MJ_Is258Kind(3), 0);
}

TEST(MJTile, CountsSkipEmptySlotsAndBadKinds)
{
    MJTileId hand[32];
    UT_FillInvalid(hand, 32);
    for (int i = 0; i < 13; ++i) {
        // Ids 0, 3, 6 up to 36 give kinds 1, 4 and 7 four times each and kind 11 once; the other
        // 19 slots stay empty.
        hand[i] = i * 3;
    }
    MJTileCounts counts {};
    EXPECT_EQ(MJ_CountTiles(hand, 32, counts, 0), 13);
    EXPECT_EQ(counts[0], 0);

    // A replaced suit function that answers a kind outside the count array is refused, not indexed.
    MJRuleCallbacks odd = MJ_DefaultRuleCallbacks();
    odd.TileSuit = [](MJTileId, MJRuleFlags) { return 9; };
    MJ_SetRuleCallbacks(odd);
    MJTileCounts guarded {};
    const MJTileId one[1] = { 5 };
    EXPECT_EQ(MJ_CountTiles(one, 1, guarded, 0), 0);
    MJ_SetRuleCallbacks(MJ_DefaultRuleCallbacks());
}

TEST(MJTile, WildCountsAndFlowers)
{
    MJTileCounts counts {};
    counts[5] = 2;
    counts[15] = 1;
    counts[41] = 1;
    counts[56] = 2;
    int extra = 0;
    // Id 4 is kind 5 and id 40 is kind 15. The return value counts the first wildcard, 2, and the
    // second goes to extra, 1.
    EXPECT_EQ(MJ_CountWildInCounts(counts, 4, 40, 0x1, &extra), 2);
    EXPECT_EQ(extra, 1);
    extra = 0;
    EXPECT_EQ(MJ_CountWildInCounts(counts, -1, 40, 0x1, &extra), 0);
    EXPECT_EQ(MJ_CountWildInCounts(counts, 4, 40, 0, &extra), 0);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(MJ_CountFlowers(counts, -1, -1, 0), 3);
    MJTileKind k1 = -7;
    MJTileKind k2 = -7;
    EXPECT_EQ(MJ_GetWildKinds(4, -1, 0, &k1, &k2), 1);
    EXPECT_EQ(k1, 5);
    // An absent second wildcard leaves its output untouched, so a caller must set it beforehand.
    EXPECT_EQ(k2, -7);
}

TEST(MJTile, ListsKeepSourceOrder)
{
    // Ids 13, 4, 22 and 31 are all kind 5, while 40 is kind 15. The output size caps the answer,
    // so room for two returns 2, not 4.
    const MJTileId hand[] = { 13, -1, 4, 22, 31, 40 };
    MJTileId out[4] = { -1, -1, -1, -1 };
    EXPECT_EQ(MJ_ListSameKind(hand, 6, 4, out, 4, 0), 4);
    EXPECT_EQ(out[0], 13);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(out[3], 31);
    EXPECT_EQ(MJ_ListSameKind(hand, 6, 4, out, 2, 0), 2);
    EXPECT_EQ(MJ_ListKind(hand, 6, 5, out, 2, 0), 2);
    MJ_ClearFourTiles(out);
    EXPECT_EQ(out[3], -1);
}

TEST(MJTile, TailDrawSequence)
{
    int counter = 0;
    int skipped = -1;
    // Places are taken in pairs going back from the start: 10 - 2 = 8, then 9, then 10 - 4 = 6,
    // then 7.
    const int expected[] = { 8, 9, 6, 7 };
    for (int e : expected) {
        EXPECT_EQ(MJ_TailDrawPosition(10, -1, 136, &counter, &skipped), e);
        EXPECT_EQ(skipped, 0);
    }
    counter = 0;
    EXPECT_EQ(MJ_TailDrawPosition(1, -1, 136, &counter, &skipped), 135);

    counter = 2; // would give 10 - 4 = 6, the indicator
    EXPECT_EQ(MJ_TailDrawPosition(10, 6, 136, &counter, &skipped), 7);
    EXPECT_EQ(skipped, 1);
    // Passing over the indicator uses up a step as well, so the counter moves from 2 to 4.
    EXPECT_EQ(counter, 4);
    counter = 0; // start 1: position 135 is the indicator, the next place wraps to 0
    EXPECT_EQ(MJ_TailDrawPosition(1, 135, 136, &counter, &skipped), 0);
}
