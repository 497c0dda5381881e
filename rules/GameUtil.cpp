/*
 * Supplies the small calculations the rules share: random draws, score levels, and tests over
 * plain int arrays passed with a length. Dice and permutation draw through UT_Random, which takes
 * its numbers from the generator behind UT_RandomSource. The level functions search one table and
 * use the index found in a second table of the same length. The set tests build on each other:
 * same-set is two subset tests, and each of those asks UT_Contains for one id at a time.
 */
#include "rules/GameUtil.h"

#include "platform/Clock.h"
#include "rules/RandomSource.h"

#include <algorithm>
#include <cstring>

namespace rules {

// Must stay in ascending order, because UT_LevelFromScore searches from the top and stops at the
// first threshold reached.
const std::array<std::int32_t, kLevelCount> kLevelThresholds = { 0,     10,    30,    60,    100,
                                                                 200,   400,   640,   920,   1240,
                                                                 2140,  4640,  7390,  10390, 13640,
                                                                 20640, 35640, 51640, 68640, 86640 };
const std::array<std::int32_t, kLevelCount> kLevelBases = { 1,  2,  3,  4,  5,  10,  12,  14,  16,  18,
                                                            50, 55, 60, 65, 70, 150, 160, 170, 180, 190 };

int UT_Random(int n)
{
    if (n <= 0) {
        return 0;
    }
    return static_cast<int>(UT_RandomSource().below(static_cast<std::uint32_t>(n)));
}

int UT_RandomRange(int a, int b)
{
    if (a >= b) {
        return a == b ? b : a;
    }
    // Computed in 64 bits because b - a can exceed an int. For a = -2 and b = 3 the span is 6, the
    // draw is 0..5 and the result -2..3.
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(b) - a + 1);
    return static_cast<int>(a + static_cast<std::int64_t>(UT_RandomSource().below(span)));
}

int UT_RollDice(int* die1, int* die2, int)
{
    *die1 = UT_Random(6) + 1;
    *die2 = UT_Random(6) + 1;
    return 1;
}

int UT_RandomPermutation(std::vector<std::int32_t>& array, int n, int)
{
    if (n <= 0) {
        return 1;
    }
    // Draw-and-reject as the shuffle always did, with a scratch array of taken flags; an even
    // Fisher-Yates would give the same distribution, but this keeps the drawn sequence's shape.
    std::vector<char> taken(static_cast<std::size_t>(n), 0);
    std::vector<std::int32_t> order;
    order.reserve(static_cast<std::size_t>(n));
    // Repeated draws are thrown away, so the number of generator calls varies. With n = 3 the
    // draws 2, 2, 0, 1 give the order 2, 0, 1.
    while (static_cast<int>(order.size()) < n) {
        const int draw = UT_Random(n);
        if (!taken[static_cast<std::size_t>(draw)]) {
            taken[static_cast<std::size_t>(draw)] = 1;
            order.push_back(draw);
        }
    }
    // The permutation goes in front of what the vector already holds, which is kept behind it.
    array.insert(array.begin(), order.begin(), order.end());
    return 1;
}

int UT_ElapsedTime(const platform::Clock& clock, std::uint32_t stamp, int* seconds, int* minutes, int limit)
{
    // A zero stamp means no start time; the 0 returned tells this apart from a real elapsed time
    // of zero seconds.
    if (stamp == 0) {
        *seconds = 0;
        *minutes = 0;
        return 0;
    }
    const std::uint32_t elapsed = (clock.now_ms() - stamp) / 1000u;
    int secs = static_cast<int>(std::min<std::uint32_t>(elapsed, 0x7fffffffu));
    // A time over the limit becomes 0, not the limit, and still returns 1. Minutes restate the
    // whole time: 125 seconds give 125 and 2, not 5 and 2.
    if (secs > limit) {
        secs = 0;
    }
    *seconds = secs;
    *minutes = secs / 60;
    return 1;
}

int UT_LevelFromScore(int score, int factor)
{
    if (score <= 0) {
        return 0;
    }
    for (int level = kLevelCount - 1; level >= 0; --level) {
        // The product needs 64 bits for large factors. With factor 10 a score of 650 reaches 60 *
        // 10 but not 100 * 10, so the level is 3.
        if (static_cast<std::int64_t>(score) >= static_cast<std::int64_t>(factor) * kLevelThresholds[level]) {
            return level;
        }
    }
    return 0;
}

namespace {

int MinimumOf(const std::int32_t* values, int n)
{
    if (n <= 0) {
        return 0;
    }
    return *std::min_element(values, values + n);
}

} // namespace

int UT_LevelBaseOfMinimum(const std::int32_t* values, int, int n, int factor)
{
    return kLevelBases[static_cast<std::size_t>(UT_LevelFromScore(MinimumOf(values, n), factor))];
}

int UT_PowerBaseOfMinimum(const std::int32_t* values, int factor, int n)
{
    const int m = std::max(MinimumOf(values, n), 100);
    const int q = m / 100;
    int power = 1;
    // Finds the largest power of two not above q, which is at least 1 after the clamp. A minimum
    // of 700 gives q = 7 and power 4; with factor 25 the result is 4 * 3 = 12.
    while (power <= q / 2) {
        power *= 2;
    }
    return power * (factor / 10 + 1);
}

int UT_AllHaveFlags(const std::int32_t* values, int n, std::uint32_t mask)
{
    for (int i = 0; i < n; ++i) {
        if ((static_cast<std::uint32_t>(values[i]) & mask) != mask) {
            return 0;
        }
    }
    // An empty array passes this test, while UT_AnyHasFlags returns 0 for it.
    return 1;
}

int UT_AnyHasFlags(const std::int32_t* values, int n, std::uint32_t mask)
{
    for (int i = 0; i < n; ++i) {
        if ((static_cast<std::uint32_t>(values[i]) & mask) == mask) {
            return 1;
        }
    }
    return 0;
}

int UT_AllHaveFlag2(const std::int32_t* values, int n)
{
    return UT_AllHaveFlags(values, n, 2);
}
int UT_AllHaveFlag4(const std::int32_t* values, int n)
{
    return UT_AllHaveFlags(values, n, 4);
}
int UT_AllHaveFlag4000(const std::int32_t* values, int n)
{
    return UT_AllHaveFlags(values, n, 0x4000);
}

void UT_FillInvalid(std::int32_t* values, int n)
{
    for (int i = 0; i < n; ++i) {
        values[i] = -1;
    }
}

int UT_CountValid(const std::int32_t* values, int n)
{
    return static_cast<int>(
        std::count_if(values, values + std::max(n, 0), [](std::int32_t v) { return v >= 0; }));
}

int UT_Sum(const std::int32_t* values, int n)
{
    std::int32_t total = 0;
    for (int i = 0; i < n; ++i) {
        total += values[i];
    }
    return total;
}

int UT_IsUnique(const std::int32_t* values, int n)
{
    for (int i = 0; i < n; ++i) {
        // Empty slots may repeat without making the array count as non-unique.
        if (values[i] == -1) {
            continue;
        }
        for (int j = i + 1; j < n; ++j) {
            if (values[j] == values[i]) {
                return 0;
            }
        }
    }
    return 1;
}

int UT_Contains(const std::int32_t* values, int n, std::int32_t x)
{
    // Stops an empty slot's -1 from being found as if it were an id.
    if (x < 0) {
        return 0;
    }
    return std::find(values, values + std::max(n, 0), x) != values + std::max(n, 0) ? 1 : 0;
}

int UT_IsSubset(const std::int32_t* values, int n, const std::int32_t* other, int m)
{
    for (int i = 0; i < m; ++i) {
        // The second array is the one that must lie within the first. Repeats are not counted, so
        // {1, 1} lies within {1}.
        if (other[i] != -1 && !UT_Contains(values, n, other[i])) {
            return 0;
        }
    }
    return 1;
}

int UT_IsSameSet(const std::int32_t* values, int n, const std::int32_t* other, int m)
{
    // Compares lengths and membership, not how often an id occurs: {1, 1, 2} and {1, 2, 2} count
    // as the same set.
    return (n == m && UT_IsSubset(values, n, other, m) && UT_IsSubset(other, m, values, n)) ? 1 : 0;
}

char* UT_LookupText(const TitleMap& map, std::uint32_t key, char* text)
{
    const auto found = map.find(key);
    if (found == map.end()) {
        text[0] = '\0';
        return text;
    }
    // Copies the full 32 bytes whatever the text length, so the caller's buffer must have that
    // size; the last byte is then forced to zero.
    std::memcpy(text, found->second.text, sizeof found->second.text);
    text[sizeof found->second.text - 1] = '\0';
    return text;
}

} // namespace rules
