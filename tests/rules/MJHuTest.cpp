/*
 * Tests the winning-hand check, where 8 means a win and 0 none. Chosen hands come first and pin
 * down the recorded melds, the rule flags, the forced patterns and the result helpers. After that,
 * MJ_CheckHu is run on a sweep of single-suit hands and on random hands, and each answer is
 * compared with that of LookupTableChecker. Both sweeps pass through ExpectAgree, which also
 * counts the wins so that the tests can show their hands were not nearly all losers.
 */
#include "rules/MJHu.h"
#include "tests/rules/LookupTableChecker.h"
#include "tests/rules/TestHands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace rules;
using rules_test::CountsOf;
using rules_test::TileOf;

namespace {

// Moves the first wildcard to the end, where it can be left out, and fixes the second at -1, so
// most calls stay short.
int Hu(const MJTileCounts& counts, MJTileId tile, MJRuleFlags flags, MJHuPatternFlags pattern, MJHuResult* r,
       MJHuMode mode = 0, MJTileId wild1 = -1)
{
    return MJ_CheckHu(counts, tile, wild1, -1, flags, pattern, r, mode);
}

} // namespace

TEST(MJHu, StandardHandRecordsDeepestMeldFirst)
{
    const MJTileCounts counts = CountsOf({ 1, 1, 1, 2, 3, 4, 5, 6, 7, 31, 31, 31, 34 });
    MJHuResult r;
    // The assertion stops the test on a failed check, because the meld entries below mean nothing
    // without a win.
    ASSERT_EQ(Hu(counts, TileOf(34, 1), 0, 0, &r, kHuOnDiscard), 8);
    ASSERT_EQ(r.meld_count, 5);
    // The melds come out in reverse of the split: the triplet of ones, taken first, is at index 4,
    // and the closing pair at index 0.
    EXPECT_EQ(r.melds[0].type, kMeldPair);
    EXPECT_EQ(r.melds[0].kinds[0], 34);
    EXPECT_EQ(r.melds[4].type, kMeldTriplet);
    EXPECT_EQ(r.melds[4].kinds[0], 1);
    EXPECT_EQ(r.melds[3].type, kMeldSequence);
    EXPECT_EQ(r.melds[3].kinds[2], 4);
}

TEST(MJHu, WildcardCompletesThePair)
{
    // 北风 replaced by a wildcard (一条, kind 11): the pair is recorded as (北风, -11).
    const MJTileCounts counts = CountsOf({ 1, 1, 1, 2, 3, 4, 5, 6, 7, 31, 31, 31, 11 });
    MJHuResult r;
    ASSERT_EQ(Hu(counts, TileOf(34), 0x1, 0, &r, kHuOnDiscard, TileOf(11)), 8);
    EXPECT_EQ(r.melds[0].type, kMeldPair);
    EXPECT_EQ(r.melds[0].kinds[0], 34);
    // A wildcard is recorded as the negative of its own kind, which keeps it apart from the
    // natural 34 beside it.
    EXPECT_EQ(r.melds[0].kinds[1], -11);
}

TEST(MJHu, EdgeCases)
{
    struct Case
    {
        const char* name;
        std::initializer_list<MJTileKind> hand;
        MJTileId tile;
        MJRuleFlags flags;
        MJHuPatternFlags pattern;
        MJHuMode mode;
        int expected;
    };
    // A pair is not required: 1-1-1 alone wins, and so do two fours with two triplets, which make
    // up 14 tiles. The two rule rows reuse a hand that otherwise wins and are refused because flag
    // 0x200 meets mode 1 and flag 0x400 meets mode 4. The seven pairs win only in the row with
    // pattern bits; mode 0x10 alone does not help. The near miss has four complete runs but is
    // left with 21 and 23, which are no pair.
    const Case cases[] = {
        { "melds only", { 1, 1, 1 }, -1, 0, 0, 0, 8 },
        { "two quads two triplets",
          { 1, 1, 1, 1, 5, 5, 5, 5, 12, 12, 12, 33, 33 },
          TileOf(33, 2),
          0,
          0,
          0,
          8 },
        { "no win on discard rule",
          { 1, 1, 1, 2, 3, 4, 5, 6, 7, 31, 31, 31, 34 },
          TileOf(34, 1),
          0x200,
          0,
          1,
          0 },
        { "no win robbing rule",
          { 1, 1, 1, 2, 3, 4, 5, 6, 7, 31, 31, 31, 34 },
          TileOf(34, 1),
          0x400,
          0,
          4,
          0 },
        { "flower blocks", { 1, 1, 1, 2, 3, 4, 5, 6, 7, 31, 31, 31, 41 }, TileOf(41), 0, 0, 0, 0 },
        { "seven pairs", { 1, 1, 4, 4, 7, 7, 11, 11, 14, 14, 31, 31, 37 }, TileOf(37, 1), 0, 0x3017, 0, 8 },
        { "seven pairs off", { 1, 1, 4, 4, 7, 7, 11, 11, 14, 14, 31, 31, 37 }, TileOf(37, 1), 0, 0, 0, 0 },
        { "forced pairs off",
          { 1, 1, 4, 4, 7, 7, 11, 11, 14, 14, 31, 31, 37 },
          TileOf(37, 1),
          0,
          0,
          0x10,
          0 },
        { "honour run off", { 31, 32 }, TileOf(34), 0, 0, 0, 0 },
        { "honour run on", { 31, 32 }, TileOf(34), 0x20, 0, 0, 8 },
        { "near miss", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 21 }, TileOf(23), 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        MJHuResult r;
        // The name identifies the failing row, and the loop goes on to the remaining ones.
        EXPECT_EQ(Hu(CountsOf(c.hand), c.tile, c.flags, c.pattern, &r, c.mode), c.expected) << c.name;
    }
}

TEST(MJHu, HonourSequenceGaps)
{
    MJHuResult r;
    // The run may skip a kind inside the honours, and the record must show the kinds really used:
    // 31, 32, 34 here and 31, 33, 34 below.
    ASSERT_EQ(Hu(CountsOf({ 31, 32 }), TileOf(34), 0x20, 0, &r), 8);
    ASSERT_EQ(r.meld_count, 1);
    EXPECT_EQ(r.melds[0].kinds[0], 31);
    EXPECT_EQ(r.melds[0].kinds[1], 32);
    EXPECT_EQ(r.melds[0].kinds[2], 34);
    ASSERT_EQ(Hu(CountsOf({ 31, 33 }), TileOf(34), 0x20, 0, &r), 8);
    EXPECT_EQ(r.melds[0].kinds[1], 33);
}

TEST(MJHu, LeftoverWildcardsAfterPair)
{
    // 一万 pair plus two wildcards (kind 9): the two cannot form a second pair.
    const MJTileCounts counts = CountsOf({ 1, 1, 9, 9 });
    MJHuResult r;
    EXPECT_EQ(Hu(counts, -1, 0x1, 0, &r, 0, TileOf(9)), 0);
    // A third wildcard makes five tiles, which split into a pair and a triplet.
    EXPECT_EQ(Hu(CountsOf({ 1, 1, 9, 9, 9 }), -1, 0x1, 0, &r, 0, TileOf(9)), 8);
}

TEST(MJHu, ForcedPatternsSetTheirBit)
{
    const MJTileCounts pairs = CountsOf({ 1, 1, 4, 4, 7, 7, 11, 11, 14, 14, 31, 31, 37 });
    MJHuResult r;
    EXPECT_EQ(MJ_CheckHuSevenPairs(pairs, TileOf(37, 1), -1, -1, 0, 0x10, &r, 1), 8);
    // The pattern bit handed to a forced check must come back in the first flag word, so a caller
    // can tell which pattern won.
    EXPECT_EQ(r.flags[0] & 0x10, 0x10);
    EXPECT_EQ(r.meld_count, 7);
    const MJTileCounts honours = CountsOf({ 31, 31, 31, 32, 32, 32, 35, 35, 35, 36, 36, 36, 37 });
    EXPECT_EQ(MJ_CheckHuAllHonours(honours, TileOf(37, 1), -1, -1, 0, 0x80, &r, 1, 0), 8);
    EXPECT_EQ(r.flags[0] & 0x80, 0x80);
    // Only the last argument differs from the winning call above.
    EXPECT_EQ(MJ_CheckHuAllHonours(honours, TileOf(37, 1), -1, -1, 0, 0x80, &r, 1, 2), 0);
    // No kind repeats, and within a suit the tiles lie three apart: 1-4-7, 12-15-18 and 23-26-29,
    // with five different honours.
    const MJTileCounts unrelated = CountsOf({ 1, 4, 7, 12, 15, 18, 23, 26, 29, 31, 32, 33, 34 });
    EXPECT_EQ(MJ_CheckHuUnrelated(unrelated, TileOf(35), -1, -1, 0, 0x20, &r, 1), 8);
    EXPECT_EQ(r.melds[0].type, kMeldUnrelated);
    // All ranks are 2, 5 or 8, and the hand also splits normally into 222, 555, 888, a pair of 12
    // and, with the tested tile, 15-15-15.
    const MJTileCounts all258 = CountsOf({ 2, 2, 2, 5, 5, 5, 8, 8, 8, 12, 12, 15, 15 });
    EXPECT_EQ(MJ_CheckHuAll258(all258, TileOf(15, 2), -1, -1, 0, 0x1000000, &r, 1, 0), 8);
}

TEST(MJHu, ResultHelpers)
{
    int s1 = 2;
    int s2 = 1;
    // The second supply is used up first: one 6, then two fives, then 0 when both are empty.
    EXPECT_EQ(MJ_TakeWildKind(&s1, &s2, 5, 6), 6);
    EXPECT_EQ(MJ_TakeWildKind(&s1, &s2, 5, 6), 5);
    EXPECT_EQ(MJ_TakeWildKind(&s1, &s2, 5, 6), 5);
    EXPECT_EQ(MJ_TakeWildKind(&s1, &s2, 5, 6), 0);
    int o1 = 0;
    int o2 = 0;
    int w1 = 1;
    int w2 = 1;
    // Three wildcards are asked for but only two exist, so the result is the number really spent.
    EXPECT_EQ(MJ_SpendWilds(&o1, &o2, &w1, &w2, 3), 2);
    EXPECT_EQ(w1 + w2, 0);
    EXPECT_EQ(o1, 1);
    // A negative count makes the sum 0, not 1.
    EXPECT_EQ(MJ_AddCounts(2, -1), 0);
    EXPECT_EQ(MJ_IsOneOf(3, 4, 3), 1);

    MJHuResult r;
    // The last two arguments place the gap: this run starts at 31 and skips 32.
    MJ_AddMeld(&r, kMeldSequence, 31, 0, 0, 0, 0, 2, 1);
    EXPECT_EQ(r.melds[0].kinds[1], 33);
    EXPECT_EQ(r.melds[0].kinds[2], 34);
    MJ_AddMeld(&r, kMeldSequence, 4, 1, 0, 9, 0, 0, 0);
    EXPECT_EQ(r.melds[1].kinds[0], -9);
    MJ_AddMeld(&r, kMeldFour, 7, 0, 0, 0, 0, 2, 0);
    EXPECT_EQ(MJ_CountFourMelds(&r), 1);
    // Only the slot holding -9 counts; the four of a kind and the honour run are natural.
    EXPECT_EQ(MJ_CountWildPositions(&r), 1);
    EXPECT_EQ(MJ_CountNaturalWildMelds(&r, -1, -1, 0), 0) << "(9, 4, 5) is no sequence";
    // The second meld is natural, since its wildcard 5 stands in the place of a 5, but the first
    // is not. One unnatural meld brings the whole count to 0.
    MJHuResult natural;
    MJ_AddMeld(&natural, kMeldSequence, 4, 1, 0, 6, 0, 1, 0); // (4, 6 as wildcard, 6)
    MJ_AddMeld(&natural, kMeldSequence, 4, 1, 0, 5, 0, 1, 0); // (4, 5 as wildcard, 6)
    EXPECT_EQ(MJ_CountNaturalWildMelds(&natural, -1, -1, 0), 0);
    // Here both wildcards stand for their own kind, in 4-5-6 and in 3-3, so both melds count.
    MJHuResult good;
    MJ_AddMeld(&good, kMeldSequence, 4, 1, 0, 5, 0, 1, 0);
    MJ_AddMeld(&good, kMeldPair, 3, 1, 0, 3, 0, 2, 0);
    EXPECT_EQ(MJ_CountNaturalWildMelds(&good, -1, -1, 0), 2);
    MJHuResult sum;
    sum.flags[0] = 1;
    sum.counters[3] = 2;
    MJ_MergeHuResult(&sum, &good);
    good.flags[2] = 4;
    MJ_MergeHuResult(&sum, &good);
    EXPECT_EQ(sum.flags[2], 4);
    EXPECT_EQ(sum.counters[3], 2);
    // Merging carries flags over but not melds: good holds two, and sum still has none.
    EXPECT_EQ(sum.meld_count, 0);
}

// ---- The differential against the lookup-table checker ----

namespace {

// The 34 playable kinds, listed because the numbering has gaps at 10, 20 and 30; the draws below
// use 34 as the array length.
constexpr MJTileKind kSuitKinds[] = { 1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17, 18,
                                      19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37 };

const rules_test::LookupTableChecker& Checker()
{
    // Built once, on first use. The suit table has 5 to the power 9, or 1953125, entries, far too
    // many to rebuild for each hand.
    static const rules_test::LookupTableChecker checker;
    return checker;
}

// MJ_CheckHu with the wildcard kind `wild` (its tiles in counts) against the table on the rest.
void ExpectAgree(const MJTileCounts& counts, MJTileKind wild, MJTileId tile, std::uint64_t& wins)
{
    // MJ_CheckHu gets the original counts and adds the tile itself; this copy serves the table and
    // the failure text.
    MJTileCounts withTile = counts;
    if (tile >= 0) {
        ++withTile[MJ_GetTileKind(tile, 0)];
    }
    // The table wants the jokers as a separate number, so they are taken out of the counts first.
    // Left in, they would be read as ordinary tiles as well.
    MJTileCounts rest = withTile;
    const int jokers = rest[wild];
    rest[wild] = 0;
    MJHuResult r;
    const bool expected = Checker().wins(rest.data(), jokers);
    const bool got = MJ_CheckHu(counts, tile, TileOf(wild), -1, 0x1, 0, &r, 0) == 8;
    wins += got ? 1 : 0;
    if (expected != got) {
        std::string text;
        for (int k = 1; k < 64; ++k) {
            for (int i = 0; i < withTile[k]; ++i) {
                text += std::to_string(k) + " ";
            }
        }
        // This records the failure without stopping, so the callers look for it and leave their
        // loops.
        ADD_FAILURE() << "disagreement on " << text << "wild " << wild << ": table " << expected
                      << ", MJ_CheckHu " << got;
    }
}

std::uint64_t RandomHands(std::uint64_t hands, std::uint64_t seed)
{
    // Standard engine output reduced with the modulo operator gives the same hands on every
    // platform for a given seed; library distributions would not promise that.
    std::mt19937_64 engine(seed);
    std::uint64_t wins = 0;
    for (std::uint64_t n = 0; n < hands; ++n) {
        MJTileCounts counts {};
        const MJTileKind wild = kSuitKinds[engine() % 34];
        const int jokers = static_cast<int>(engine() % 5);
        // The wildcard kind holds only the jokers, and each later step avoids that kind so their
        // number stays as drawn.
        counts[wild] = jokers;
        int tiles = jokers;
        if (n % 2 == 0) {
            // Built from melds and then, half the time, one tile changed: near the winning border.
            while (tiles < 14) {
                const MJTileKind k = kSuitKinds[engine() % 34];
                const int shape = static_cast<int>(engine() % 3);
                int add[3] = { 0, 0, 0 };
                // Groups of three leave a remainder that depends on the jokers: with 4 of them, 10
                // tiles are needed, so three groups and one single tile; with none, four groups
                // and a pair. Handling 1 and 2 first keeps the total from passing 14.
                if (14 - tiles == 1) {
                    add[0] = 1;
                } else if (14 - tiles == 2 || shape == 0) {
                    // Two missing tiles become a pair; otherwise this is a triplet.
                    add[0] = 14 - tiles == 2 ? 2 : 3;
                } else if (k < 30 && k % 10 <= 7) {
                    add[0] = add[1] = add[2] = 1;
                } else {
                    add[0] = 3;
                }
                // The whole group is checked before anything is added, so a rejected draw leaves
                // the counts untouched and is simply drawn again.
                bool fits = k != wild;
                for (int i = 0; i < 3; ++i) {
                    fits = fits && (add[i] == 0 || (k + i != wild && counts[k + i] + add[i] <= 4));
                }
                if (!fits) {
                    continue;
                }
                for (int i = 0; i < 3; ++i) {
                    counts[k + i] += add[i];
                    tiles += add[i];
                }
            }
            // Moving one tile to another kind keeps the total at 14. The loop repeats until the
            // draw names a held tile and a kind with room.
            if (engine() % 2) {
                for (;;) {
                    const MJTileKind from = kSuitKinds[engine() % 34];
                    const MJTileKind to = kSuitKinds[engine() % 34];
                    if (from != wild && to != wild && counts[from] > 0 && counts[to] < 4 && from != to) {
                        --counts[from];
                        ++counts[to];
                        break;
                    }
                }
            }
        } else {
            // Odd hands are drawn tile by tile with no structure, so they also cover hands far
            // from winning.
            while (tiles < 14) {
                const MJTileKind k = kSuitKinds[engine() % 34];
                if (k != wild && counts[k] < 4) {
                    ++counts[k];
                    ++tiles;
                }
            }
        }
        // Half the hands pass their last tile as the tested tile.
        MJTileId tile = -1;
        // Taking n modulo 4 rather than 2 gives both ways of building hands a share of each form:
        // 0 and 1 pass a tile, 2 and 3 do not.
        if (n % 4 < 2) {
            for (MJTileKind k = 63; k >= 1; --k) {
                if (counts[k] > 0 && k != wild) {
                    // The tile leaves the counts because the check adds it back; the hand still
                    // has 14 tiles in all.
                    --counts[k];
                    tile = TileOf(k, 3);
                    break;
                }
            }
        }
        ExpectAgree(counts, wild, tile, wins);
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    return wins;
}

} // namespace

TEST(MJHuDifferential, EverySingleSuitHand)
{
    std::uint64_t hands = 0;
    std::uint64_t wins = 0;
#ifdef QULI_SANITIZE
    // 13 shares no factor with 5, so the samples still vary every base-5 digit; a step of 5 would
    // leave the lowest count at 0 throughout.
    constexpr int kStride = 13; // the sanitizer build samples every 13th vector to stay quick
#else
    constexpr int kStride = 1;
#endif
    for (int jokers = 0; jokers <= 4; ++jokers) {
        // The index is read as nine base-5 digits, one count from 0 to 4 per rank. Index 7, for
        // example, gives two of kind 11 and one of kind 12.
        for (int index = 0; index < 1953125; index += kStride) {
            MJTileCounts counts {};
            int rest = index;
            int sum = jokers;
            for (int v = 1; v <= 9; ++v) {
                counts[10 + v] = rest % 5; // the 条 suit; the wildcard is 东风
                sum += rest % 5;
                rest /= 5;
            }
            // More than 14 tiles is beyond what the table covers. Without jokers the small hands
            // are kept too; with jokers only totals of 11 to 14 are tried, which limits the
            // running time.
            if (sum > 14 || (jokers > 0 && sum < 11)) {
                continue;
            }
            // Kind 31 lies outside the tested suit, so the jokers never mix with the counted
            // tiles.
            counts[31] = jokers;
            ExpectAgree(counts, 31, -1, wins);
            ++hands;
            if (HasFailure()) {
                return;
            }
        }
    }
    // The lower bounds shrink with the stride and catch a filter that skips nearly everything,
    // which would otherwise let the test pass without comparing much.
    EXPECT_GT(hands, 600000u / kStride);
    EXPECT_GT(wins, 1000u / kStride);
}

TEST(MJHuDifferential, RandomHandsWithZeroToFourWildcards)
{
    std::uint64_t hands = 100000;
    // The environment can set a longer or shorter run. Text that is not a number parses as 0, and
    // the check on wins then fails, since 0 is not greater than 0.
    if (const char* env = std::getenv("QULI_DIFF_HANDS")) {
        hands = std::strtoull(env, nullptr, 10);
    }
    const std::uint64_t wins = RandomHands(hands, 20261215);
    EXPECT_GT(wins, hands / 20) << "the corpus must hold enough winning hands to mean something";
    std::printf("differential: %llu hands, %llu winning\n", static_cast<unsigned long long>(hands),
                static_cast<unsigned long long>(wins));
}
