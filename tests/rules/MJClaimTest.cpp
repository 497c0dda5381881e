/*
 * Tests which claims a hand allows on a tile. The MJ_Can and MJ_Find functions take 32 slots of
 * tile ids and write the tiles to use into an output array, while the MJ_Test functions answer
 * from counts per kind. In both forms 0 means no claim, 1 a triplet, 2 a kong, 4 a sequence and 16
 * a flower. MJ_PrepareCounts is tested last and shows how the tested tile and the wildcards change
 * the counts.
 */
#include "rules/MJClaim.h"
#include "tests/rules/TestHands.h"

#include <gtest/gtest.h>

using namespace rules;
using rules_test::CountsOf;
using rules_test::IdsOf;
using rules_test::TileOf;

namespace {

// ChiCases shows that these flags refuse a sequence which flags of 0 allow.
constexpr MJRuleFlags kGameRules = 0x90082100;

// Pads a tile list to the 32 slots the calls read, with -1 marking an empty slot; tiles past the
// 32nd are dropped.
struct Hand
{
    MJTileId ids[32];
    explicit Hand(const std::vector<MJTileId>& tiles)
    {
        for (int i = 0; i < 32; ++i) {
            ids[i] = i < static_cast<int>(tiles.size()) ? tiles[static_cast<std::size_t>(i)] : -1;
        }
    }
};

} // namespace

TEST(MJClaim, PengAndExposedKongListFirstIdsInSlotOrder)
{
    Hand hand(IdsOf({ 5, 5, 5, 1, 2 }));
    MJTileId out[32];
    EXPECT_EQ(MJ_CanPeng(hand.ids, 32, TileOf(5, 3), -1, -1, kGameRules, out), 1);
    EXPECT_EQ(out[0], TileOf(5, 0));
    EXPECT_EQ(out[1], TileOf(5, 1));
    // The list ends with -1, and the kong call below must overwrite that slot with the third copy.
    EXPECT_EQ(out[2], -1);
    EXPECT_EQ(MJ_CanMingGang(hand.ids, 32, TileOf(5, 3), -1, -1, kGameRules, out), 2);
    EXPECT_EQ(out[2], TileOf(5, 2));
    EXPECT_EQ(MJ_CanPeng(hand.ids, 32, TileOf(1, 1), -1, -1, kGameRules, out), 0);
    // A refused claim also clears the first slot, which still held an id from the kong call.
    EXPECT_EQ(out[0], -1);
}

TEST(MJClaim, UnknownTileIsNeverAnIndex)
{
    // The ids -1, 999 and -5 stand for no tile, so each test must answer 0 before using them to
    // index the counts.
    const MJTileCounts counts = CountsOf({ 1, 1, 1 });
    EXPECT_EQ(MJ_TestPeng(counts, -1, -1, -1, 0), 0);
    EXPECT_EQ(MJ_TestMingGang(counts, 999, -1, -1, 0), 0);
    EXPECT_EQ(MJ_TestFlower(counts, -1, -1, -1, 0), 0);
    EXPECT_EQ(MJ_TestChi(counts, -5, -1, -1, 0), 0);
}

TEST(MJClaim, ChiCases)
{
    MJTileId out[32];
    {
        Hand hand(IdsOf({ 3, 4, 11, 12 }));
        EXPECT_EQ(MJ_CanChi(hand.ids, 32, TileOf(5), -1, -1, kGameRules, out), 0);
        EXPECT_EQ(out[0], -1);
        EXPECT_EQ(MJ_CanChi(hand.ids, 32, TileOf(5), -1, -1, 0, out), 4);
        EXPECT_EQ(out[0], TileOf(3));
        EXPECT_EQ(out[1], TileOf(4));
        EXPECT_EQ(out[2], -1);
    }
    {
        Hand hand(IdsOf({ 4, 6, 7 }));
        EXPECT_EQ(MJ_CanChi(hand.ids, 32, TileOf(5), -1, -1, 0, out), 4);
        // Pairs are written one after another, lowest run first: (4, 6) for 4-5-6, then (6, 7) for
        // 5-6-7. Tile 6 appears twice because it serves both.
        EXPECT_EQ(out[0], TileOf(4));
        EXPECT_EQ(out[1], TileOf(6));
        EXPECT_EQ(out[2], TileOf(6));
        EXPECT_EQ(out[3], TileOf(7));
    }
    {
        // 18 and 19 would need 17 or 20; 21 belongs to the next suit and cannot stand in.
        Hand hand(IdsOf({ 19, 21 }));
        EXPECT_EQ(MJ_CanChi(hand.ids, 32, TileOf(18), -1, -1, 0, out), 0);
    }
    struct Case
    {
        std::initializer_list<MJTileKind> held;
        MJRuleFlags flags;
        int expected;
    };
    // Flag 0x20 lets 31, 32 and 34 form a run despite the gap, and adding 0x4 takes that away
    // again.
    const Case honours[] = {
        { { 32, 34 }, 0x20, 4 }, { { 32 }, 0x20, 0 }, { { 32, 34 }, 0x24, 0 }, { { 32, 34 }, 0, 0 }
    };
    for (const Case& c : honours) {
        EXPECT_EQ(MJ_TestChi(CountsOf(c.held), TileOf(31), -1, -1, c.flags), c.expected) << c.flags;
    }
}

TEST(MJClaim, ConcealedKongExactlyFourLowestFirst)
{
    Hand hand(IdsOf({ 9, 9, 9, 9, 1, 1, 1, 1 }));
    MJTileId out[32];
    EXPECT_EQ(MJ_CanAnGang(hand.ids, 32, -1, -1, -1, 0, out), 2);
    // The nines come first in the slots, yet the lowest kind is reported.
    EXPECT_EQ(out[0], TileOf(1, 0));
    EXPECT_EQ(out[3], TileOf(1, 3));
    const MJTileId wild = TileOf(1, 0);
    // Under 0x1 the four ones are wildcards, so the nines are found; adding 0x8 lets the ones
    // count as ordinary tiles again.
    EXPECT_EQ(MJ_FindAnGang(hand.ids, 32, wild, -1, 0x1, out), 2);
    EXPECT_EQ(out[0], TileOf(9, 0));
    EXPECT_EQ(MJ_FindAnGang(hand.ids, 32, wild, -1, 0x9, out), 2);
    EXPECT_EQ(out[0], TileOf(1, 0));
    // Five of a kind is not four, and the failed test resets the kind from -1 to 0.
    MJTileCounts five {};
    five[3] = 5;
    MJTileKind kind = -1;
    EXPECT_EQ(MJ_TestAnGang(five, -1, -1, -1, 0, &kind), 0);
    EXPECT_EQ(kind, 0);
}

TEST(MJClaim, DiscardedWildcardOnlyUnder0x8)
{
    // As ordinary tiles, these would allow a triplet, a kong and the run 4-5-6 on another 5.
    const MJTileCounts counts = CountsOf({ 5, 5, 5, 4, 6 });
    const MJTileId wild = TileOf(5, 0);
    EXPECT_EQ(MJ_TestPeng(counts, TileOf(5, 3), wild, -1, 0x1), 0);
    EXPECT_EQ(MJ_TestMingGang(counts, TileOf(5, 3), wild, -1, 0x1), 0);
    EXPECT_EQ(MJ_TestChi(counts, TileOf(5, 3), wild, -1, 0x1), 0);
    EXPECT_EQ(MJ_TestPeng(counts, TileOf(5, 3), wild, -1, 0x9), 1);
}

TEST(MJClaim, FlowerTest)
{
    const MJTileCounts counts = CountsOf({ 41, 3 });
    EXPECT_EQ(MJ_TestFlower(counts, 136, -1, -1, 0), 16);
    EXPECT_EQ(MJ_TestFlower(counts, TileOf(3), -1, -1, 0), 0);
}

TEST(MJClaim, PrepareCounts)
{
    MJTileCounts counts = CountsOf({ 5, 5, 37, 2 });
    MJTileKind kind = 0;
    int extra = -1;
    // Without 0x1 nothing is taken out: the tested 3 is added and both fives stay.
    EXPECT_EQ(MJ_PrepareCounts(counts, TileOf(3), TileOf(5), -1, &kind, 0, 0, &extra), 0);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(counts[3], 1);
    EXPECT_EQ(counts[5], 2);

    // The counts are changed in place, so each case starts from a fresh set.
    counts = CountsOf({ 5, 5, 37, 2 });
    EXPECT_EQ(MJ_PrepareCounts(counts, -1, TileOf(5), -1, &kind, 0x1, 0, &extra), 2);
    EXPECT_EQ(counts[5], 0);
    EXPECT_EQ(extra, 0);
    counts = CountsOf({ 5, 5, 37, 2 });
    EXPECT_EQ(MJ_PrepareCounts(counts, -1, TileOf(5), -1, &kind, 0x5, 0, &extra), 2);
    EXPECT_EQ(counts[5], 1) << "the substitute now stands under the wildcard's kind";
    EXPECT_EQ(counts[37], 0);
    counts = CountsOf({ 5, 5, 2 });
    EXPECT_EQ(MJ_PrepareCounts(counts, -1, TileOf(5), -1, &kind, 0x9, 1, &extra), 0);
    EXPECT_EQ(counts[5], 2) << "under 0x8 the claim reading keeps the wildcards";
}
