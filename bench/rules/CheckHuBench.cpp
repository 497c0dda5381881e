// MJ_CheckHu per hand on random, winning and adversarial hands with 0 to 4 wildcards, next to the
// table-based checker of the tests; the waiting-tile analysis per hand.
#include "rules/MJHu.h"
#include "rules/MJWait.h"
#include "tests/rules/LookupTableChecker.h"
#include "tests/rules/TestHands.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace rules;

namespace {

// The 34 kinds, with gaps at 10, 20 and 30 so that k % 10 gives the rank in a suit. The wildcard
// kind stands last, so drawing an index with rng() % 33 leaves it out.
constexpr MJTileKind kKinds[] = { 1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17, 18,
                                  19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37 };
constexpr MJTileKind kWildKind = 37; // 白板 as the wildcard kind: never part of a sequence

// The wildcard number is held twice, in jokers and in counts[kWildKind]. The two must agree,
// because the table checker reads the first and MJ_CheckHu is given the second.
struct Hand
{
    MJTileCounts counts {};
    int jokers { 0 };
};

const rules_test::LookupTableChecker& Table()
{
    static const rules_test::LookupTableChecker table;
    return table;
}

bool TableWins(const Hand& h)
{
    MJTileCounts rest = h.counts;
    // The wildcards go to the table as a separate number, so leaving them in the counts as well
    // would count them twice.
    rest[kWildKind] = 0;
    return Table().wins(rest.data(), h.jokers);
}

// Wildcards count towards the 14 tiles. A fifth copy of a kind is refused and another drawn; even
// one suit has 36 tiles, so the loop can fill the hand.
Hand RandomHand(std::mt19937_64& rng, int jokers, bool oneSuit)
{
    Hand h;
    h.jokers = jokers;
    h.counts[kWildKind] = jokers;
    int tiles = jokers;
    while (tiles < 14) {
        const MJTileKind k = oneSuit ? static_cast<MJTileKind>(1 + rng() % 9) : kKinds[rng() % 33];
        if (h.counts[k] < 4) {
            ++h.counts[k];
            ++tiles;
        }
    }
    return h;
}

// Builds four groups of three and then a pair, 4 * 3 + 2 = 14, swaps some tiles for wildcards and
// keeps the hand only if the table checker agrees that it wins; otherwise it starts afresh.
Hand WinningHand(std::mt19937_64& rng, int jokers)
{
    for (;;) {
        Hand h;
        int tiles = 0;
        bool pair = false;
        while (tiles < 14) {
            const MJTileKind k = kKinds[rng() % 33];
            if (!pair && 14 - tiles == 2) {
                if (h.counts[k] <= 2) {
                    h.counts[k] += 2;
                    tiles += 2;
                    pair = true;
                }
                continue;
            }
            // A sequence may start at rank 7 at most, as in 17-18-19, and only below 30, so
            // honours form triplets alone. The count tests here and below keep every kind at four
            // or fewer.
            if (rng() % 2 && k < 30 && k % 10 <= 7 && h.counts[k] < 4 && h.counts[k + 1] < 4 &&
                h.counts[k + 2] < 4) {
                ++h.counts[k];
                ++h.counts[k + 1];
                ++h.counts[k + 2];
                tiles += 3;
            } else if (h.counts[k] <= 1) {
                h.counts[k] += 3;
                tiles += 3;
            }
        }
        // Replace `jokers` real tiles by wildcards.
        for (int j = 0; j < jokers;) {
            // Draws that hit a kind not in the hand are repeated without advancing j, so exactly
            // `jokers` tiles leave and the total stays 14.
            const MJTileKind k = kKinds[rng() % 33];
            if (h.counts[k] > 0) {
                --h.counts[k];
                ++j;
            }
        }
        h.counts[kWildKind] = jokers;
        h.jokers = jokers;
        if (TableWins(h)) {
            return h;
        }
    }
}

double Seconds()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

int CheckHu(const Hand& h)
{
    MJHuResult r;
    return MJ_CheckHu(h.counts, -1, rules_test::TileOf(kWildKind), -1, 0x1, 0, &r, 0);
}

// The slowest of many dense one-suit hands that do not win.
std::vector<Hand> AdversarialHands(int jokers)
{
    std::mt19937_64 rng(99 + static_cast<std::uint64_t>(jokers));
    std::vector<std::pair<double, Hand>> timed;
    for (int i = 0; i < 4000; ++i) {
        Hand h = RandomHand(rng, jokers, true);
        if (TableWins(h)) {
            continue;
        }
        const double start = Seconds();
        // Twenty calls per sample lift the time of a short check above the clock's noise; only the
        // ranking matters, so the sum is not divided.
        for (int rep = 0; rep < 20; ++rep) {
            benchmark::DoNotOptimize(CheckHu(h));
        }
        timed.emplace_back(Seconds() - start, h);
    }
    // Compares times alone, as Hand has no ordering. The slowest comes first, which is why
    // BM_CheckHuWorstHand takes front().
    std::sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Hand> worst;
    for (std::size_t i = 0; i < timed.size() && i < 32; ++i) {
        worst.push_back(timed[i].second);
    }
    return worst;
}

enum class Corpus
{
    Random,
    Winning,
    Adversarial
};

std::vector<Hand> MakeCorpus(Corpus corpus, int jokers)
{
    if (corpus == Corpus::Adversarial) {
        return AdversarialHands(jokers);
    }
    // The seed depends only on the wildcard number, so both checkers get the same random and
    // winning hands.
    std::mt19937_64 rng(7 + static_cast<std::uint64_t>(jokers));
    std::vector<Hand> hands;
    for (int i = 0; i < 4096; ++i) {
        hands.push_back(corpus == Corpus::Random ? RandomHand(rng, jokers, false) : WinningHand(rng, jokers));
    }
    return hands;
}

void BM_CheckHu(benchmark::State& state, Corpus corpus)
{
    const std::vector<Hand> hands = MakeCorpus(corpus, static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CheckHu(hands[i]));
        // Cycling through hands made beforehand keeps their generation out of the timing and
        // varies the input from call to call.
        i = (i + 1) % hands.size();
    }
}

void BM_TableChecker(benchmark::State& state, Corpus corpus)
{
    Table(); // built once, outside the timing
    const std::vector<Hand> hands = MakeCorpus(corpus, static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TableWins(hands[i]));
        i = (i + 1) % hands.size();
    }
}

// The slowest single adversarial hand, alone.
void BM_CheckHuWorstHand(benchmark::State& state)
{
    const std::vector<Hand> hands = AdversarialHands(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CheckHu(hands.front()));
    }
}

// The six wait tests and the special patterns on a 13-tile hand and its winning tile.
void BM_WaitAnalysis(benchmark::State& state)
{
    std::mt19937_64 rng(5);
    std::vector<std::pair<MJTileCounts, MJTileId>> hands;
    while (hands.size() < 1024) {
        Hand h = WinningHand(rng, 0);
        // Takes one tile of the lowest kind present and passes it as the winning tile. If the
        // lowest kind is 4, held three times, the hand keeps two of them and is left with 13
        // tiles.
        for (MJTileKind k = 1; k < 38; ++k) {
            if (h.counts[k] > 0) {
                --h.counts[k];
                hands.emplace_back(h.counts, rules_test::TileOf(k, 3));
                break;
            }
        }
    }
    std::size_t i = 0;
    for (auto _ : state) {
        // A fresh result for each call, so nothing carries over from the hand before.
        MJHuResult r;
        benchmark::DoNotOptimize(MJ_CheckHuAnyPattern(hands[i].first, hands[i].second, -1, -1, 0x90082100,
                                                      0x3017, &r, kHuOnDiscard, 0));
        i = (i + 1) % hands.size();
    }
}

} // namespace

// DenseRange(0, 4) makes five runs, one for each wildcard number, which the functions read as
// state.range(0).
BENCHMARK_CAPTURE(BM_CheckHu, random, Corpus::Random)->DenseRange(0, 4);
BENCHMARK_CAPTURE(BM_TableChecker, random, Corpus::Random)->DenseRange(0, 4);
BENCHMARK_CAPTURE(BM_CheckHu, winning, Corpus::Winning)->DenseRange(0, 4);
BENCHMARK_CAPTURE(BM_TableChecker, winning, Corpus::Winning)->DenseRange(0, 4);
BENCHMARK_CAPTURE(BM_CheckHu, adversarial, Corpus::Adversarial)->DenseRange(0, 4);
BENCHMARK_CAPTURE(BM_TableChecker, adversarial, Corpus::Adversarial)->DenseRange(0, 4);
BENCHMARK(BM_CheckHuWorstHand)->DenseRange(0, 4);
BENCHMARK(BM_WaitAnalysis);
