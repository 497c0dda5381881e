/*
 * Exercises the small helpers shared by the rules code: score levels, random draws, elapsed time,
 * id arrays and text lookup. The random helpers draw from one installed source, so a test that
 * needs known draws swaps in a SeededRandom and keeps the previous source to put back. Time comes
 * from a FakeClock passed as an argument, so nothing waits.
 */
#include "rules/GameUtil.h"
#include "platform/Clock.h"
#include "rules/RandomSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace rules;

TEST(GameUtil, LevelsAndBases)
{
    EXPECT_EQ(UT_LevelFromScore(0, 1), 0);
    EXPECT_EQ(UT_LevelFromScore(-5, 1), 0);
    EXPECT_EQ(UT_LevelFromScore(9, 1), 0);
    EXPECT_EQ(UT_LevelFromScore(10, 1), 1);
    EXPECT_EQ(UT_LevelFromScore(100, 10), 1);
    EXPECT_EQ(UT_LevelFromScore(86640, 1), 19);
    // The level stops at 19 however large the score grows.
    EXPECT_EQ(UT_LevelFromScore(2000000000, 1), 19);
    const std::int32_t scores[] = { 50, 2140, 700 };
    EXPECT_EQ(UT_LevelBaseOfMinimum(scores, 0, 3, 1), 3);
    const std::int32_t deposits[] = { 350, 900 };
    EXPECT_EQ(UT_PowerBaseOfMinimum(deposits, 25, 2), 6);
    const std::int32_t low[] = { 80 };
    EXPECT_EQ(UT_PowerBaseOfMinimum(low, 0, 1), 1);
    const std::int32_t big[] = { 1700 };
    EXPECT_EQ(UT_PowerBaseOfMinimum(big, 9, 1), 16);
}

TEST(GameUtil, RandomRangesAndGuards)
{
    auto previous = UT_SetRandomSource(std::make_unique<SeededRandom>(7));
    EXPECT_EQ(UT_RandomRange(7, 7), 7);
    EXPECT_EQ(UT_RandomRange(9, 3), 9) << "an inverted range answers its lower end";
    EXPECT_EQ(UT_Random(0), 0);
    EXPECT_EQ(UT_Random(-4), 0);
    for (int i = 0; i < 200; ++i) {
        const int r = UT_RandomRange(-3, 3);
        EXPECT_GE(r, -3);
        EXPECT_LE(r, 3);
        int d1 = 0;
        int d2 = 0;
        UT_RollDice(&d1, &d2, 1);
        EXPECT_TRUE(d1 >= 1 && d1 <= 6 && d2 >= 1 && d2 <= 6);
    }
    // The two entries already present must survive: the permutation of 136 goes in front, giving
    // 138 entries with 500 moved to index 136.
    std::vector<std::int32_t> wall { 500, 501 };
    UT_RandomPermutation(wall, 136, 3);
    ASSERT_EQ(wall.size(), 138u);
    EXPECT_EQ(wall[136], 500);
    // Sorting the first 136 entries and matching them with 0 to 135 shows that no id is missing or
    // doubled.
    std::vector<std::int32_t> sorted(wall.begin(), wall.begin() + 136);
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::int32_t> ids(136);
    std::iota(ids.begin(), ids.end(), 0);
    EXPECT_EQ(sorted, ids);
    UT_SetRandomSource(std::move(previous));
}

TEST(GameUtil, SameSeedSameGame)
{
    auto run = [] {
        // Each run installs a fresh source with seed 42, so the second run does not continue where
        // the first one stopped.
        auto previous = UT_SetRandomSource(std::make_unique<SeededRandom>(42));
        std::vector<std::int32_t> wall;
        UT_RandomPermutation(wall, 136, 0);
        UT_SetRandomSource(std::move(previous));
        return wall;
    };
    EXPECT_EQ(run(), run());
}

TEST(GameUtil, ElapsedTimeWrapsAndLimits)
{
    // The clock starts 4096 ms before the 32-bit counter wraps.
    platform::FakeClock clock(0xFFFFF000u);
    int seconds = -1;
    int minutes = -1;
    // A stamp of 0 answers 0 seconds, although the raw difference would be far over the limit.
    EXPECT_EQ(UT_ElapsedTime(clock, 0, &seconds, &minutes, 60), 0);
    EXPECT_EQ(seconds, 0);
    const std::uint32_t stamp = clock.now_ms();
    clock.advance(90000); // wraps past 2^32
    // 90 seconds exceed the limit of 60, so both outputs are zeroed while the result is still 1.
    EXPECT_EQ(UT_ElapsedTime(clock, stamp, &seconds, &minutes, 60), 1);
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(minutes, 0);
    EXPECT_EQ(UT_ElapsedTime(clock, stamp, &seconds, &minutes, 600), 1);
    // Seconds hold the whole span, not the remainder after minutes: 90 and 1, not 30 and 1.
    EXPECT_EQ(seconds, 90);
    EXPECT_EQ(minutes, 1);
}

TEST(GameUtil, IdArrays)
{
    // Slots of -1 are empty, so two of them are no duplicate.
    const std::int32_t a[] = { -1, -1, 3 };
    EXPECT_EQ(UT_IsUnique(a, 3), 1);
    const std::int32_t b[] = { 3, 4, 3 };
    EXPECT_EQ(UT_IsUnique(b, 3), 0);
    const std::int32_t x[] = { 1, 2, -1 };
    const std::int32_t y[] = { 2, 1, -1 };
    EXPECT_EQ(UT_IsSameSet(x, 3, y, 3), 1);
    const std::int32_t p[] = { 1, 2 };
    const std::int32_t q[] = { 1, 2, 2 };
    EXPECT_EQ(UT_IsSameSet(p, 2, q, 3), 0);
    EXPECT_EQ(UT_Contains(a, 3, -1), 0);
    EXPECT_EQ(UT_Contains(a, 3, 3), 1);
    EXPECT_EQ(UT_CountValid(x, 3), 2);
    EXPECT_EQ(UT_Sum(b, 3), 10);
    const std::int32_t flags[] = { 6, 0x4006 };
    EXPECT_EQ(UT_AllHaveFlag2(flags, 2), 1);
    EXPECT_EQ(UT_AllHaveFlag4000(flags, 2), 0);
    EXPECT_EQ(UT_AnyHasFlags(flags, 2, 0x4000), 1);
    // With a length of 0 no element can fail, so the answer is 1.
    EXPECT_EQ(UT_AllHaveFlags(flags, 0, 0x8), 1);
}

TEST(GameUtil, LookupText)
{
    TitleMap map;
    TitleRecord record;
    std::snprintf(record.text, sizeof record.text, "%s", "Title");
    map[3] = record;
    char text[32] = "junk";
    EXPECT_STREQ(UT_LookupText(map, 3, text), "Title");
    // The buffer still holds "Title" here, so a missing key must clear it.
    EXPECT_STREQ(UT_LookupText(map, 4, text), "");
}
