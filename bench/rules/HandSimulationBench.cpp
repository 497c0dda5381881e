// A whole hand of four seeded players through the rules chain, deal to settlement.
#include "tests/rules/TableDriver.h"

#include <benchmark/benchmark.h>

namespace {

void BM_WholeHand(benchmark::State& state)
{
    rules_test::TableDriver table(11);
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.PlayHand());
    }
}

} // namespace

BENCHMARK(BM_WholeHand)->Unit(benchmark::kMicrosecond);
