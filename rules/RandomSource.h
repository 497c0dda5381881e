#pragma once
// The one random generator of the rules: seeded once from the system's entropy and never again,
// so neither dice nor walls follow the clock. Tests install a seeded source for repeatable games.

#include <cstdint>
#include <memory>
#include <random>

namespace rules {

class RandomSource
{
public:
    virtual ~RandomSource() = default;
    // Uniform in 0..n-1; n must be positive.
    virtual std::uint32_t below(std::uint32_t n) = 0;
};

// Mersenne twister seeded with the given seed, or from getrandom when none is given.
class SeededRandom final : public RandomSource
{
public:
    SeededRandom();
    explicit SeededRandom(std::uint64_t seed) : m_engine(seed) {}
    std::uint32_t below(std::uint32_t n) override;

private:
    std::mt19937_64 m_engine;
};

// The process-wide source used by the UT_ random functions.
RandomSource& UT_RandomSource();
// Replaces it (null restores a fresh entropy-seeded source); returns the previous one.
std::unique_ptr<RandomSource> UT_SetRandomSource(std::unique_ptr<RandomSource> source);

// Fills `out` (at least `size` bytes) from getrandom; false when the system gives nothing.
bool FillFromEntropy(void* out, std::size_t size);

} // namespace rules
