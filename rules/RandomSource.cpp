/*
 * Supplies the random numbers of the rules through one replaceable generator that callers reach by
 * reference. The generator is built on first use and swapped whole.
 */
#include "rules/RandomSource.h"

#include <sys/random.h>

#include <ctime>

namespace rules {

namespace {

// The function-local static delays construction until the first call, so initialisers in other
// files can call it too.
std::unique_ptr<RandomSource>& CurrentSource()
{
    static std::unique_ptr<RandomSource> source = std::make_unique<SeededRandom>();
    return source;
}

} // namespace

// getrandom may deliver fewer bytes than asked, so the loop continues from the count already
// written; on failure the buffer may be partly filled.
bool FillFromEntropy(void* out, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = getrandom(bytes + done, size - done, 0);
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

SeededRandom::SeededRandom()
{
    std::uint64_t seed = 0;
    if (!FillFromEntropy(&seed, sizeof seed)) {
        // No entropy at all: fall back to the steady clock rather than a fixed seed.
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        seed = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    }
    m_engine.seed(seed);
}

std::uint32_t SeededRandom::below(std::uint32_t n)
{
    // With n at 0, n - 1 would wrap to the largest 32-bit value.
    if (n == 0) {
        return 0;
    }
    std::uniform_int_distribution<std::uint32_t> dist(0, n - 1);
    return dist(m_engine);
}

RandomSource& UT_RandomSource()
{
    return *CurrentSource();
}

std::unique_ptr<RandomSource> UT_SetRandomSource(std::unique_ptr<RandomSource> source)
{
    if (!source) {
        source = std::make_unique<SeededRandom>();
    }
    // After the swap `source` holds the old generator; references taken earlier die with it.
    std::swap(CurrentSource(), source);
    return source;
}

} // namespace rules
