#pragma once
// Small helpers shared by the rules functions and the table logic: random numbers, dice and
// shuffling, elapsed time, levels of a score, flag tests over per-chair arrays, and arrays of ids
// in which -1 marks an empty slot.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {
class Clock;
}

namespace rules {

// Random numbers come from the one process-wide generator (RandomSource.h). The offset k of the
// dice and the permutation only kept calls of one second apart; with a generator that is never
// reseeded it has no effect.
int UT_Random(int n);             // 0..n-1; 0 for n <= 0
int UT_RandomRange(int a, int b); // a..b; b when a == b, a when a > b
int UT_RollDice(int* die1, int* die2, int k);
int UT_RandomPermutation(std::vector<std::int32_t>& array, int n, int k);

int UT_ElapsedTime(const platform::Clock& clock, std::uint32_t stamp, int* seconds, int* minutes, int limit);

constexpr int kLevelCount = 20;
extern const std::array<std::int32_t, kLevelCount> kLevelThresholds;
extern const std::array<std::int32_t, kLevelCount> kLevelBases;

int UT_LevelFromScore(int score, int factor);
int UT_LevelBaseOfMinimum(const std::int32_t* values, int ignored, int n, int factor);
int UT_PowerBaseOfMinimum(const std::int32_t* values, int factor, int n);

int UT_AllHaveFlags(const std::int32_t* values, int n, std::uint32_t mask);
int UT_AnyHasFlags(const std::int32_t* values, int n, std::uint32_t mask);
int UT_AllHaveFlag2(const std::int32_t* values, int n);
int UT_AllHaveFlag4(const std::int32_t* values, int n);
int UT_AllHaveFlag4000(const std::int32_t* values, int n);

void UT_FillInvalid(std::int32_t* values, int n);
int UT_CountValid(const std::int32_t* values, int n);
int UT_Sum(const std::int32_t* values, int n);
int UT_IsUnique(const std::int32_t* values, int n);
int UT_Contains(const std::int32_t* values, int n, std::int32_t x);
int UT_IsSubset(const std::int32_t* values, int n, const std::int32_t* other, int m);
int UT_IsSameSet(const std::int32_t* values, int n, const std::int32_t* other, int m);

template <typename Record> int UT_CopyMeldRecords(std::vector<Record>& dst, const std::vector<Record>& src)
{
    dst.clear();
    dst.insert(dst.end(), src.begin(), src.end());
    return static_cast<int>(dst.size());
}

// A level-title record: a value and a 32-byte zero-terminated text.
struct TitleRecord
{
    std::int32_t value { 0 };
    char text[32] {};
};
using TitleMap = std::unordered_map<std::uint32_t, TitleRecord>;

// Copies the text under `key` (empty when absent) into `text` (32 bytes); returns `text`.
char* UT_LookupText(const TitleMap& map, std::uint32_t key, char* text);

} // namespace rules
