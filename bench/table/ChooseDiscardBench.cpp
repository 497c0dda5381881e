// Auto-play's discard choice on a hand late in a game: 14 concealed tiles, a pong, and every
// river holding 18 discards, so that the seen counts walk all the records they can.

#include "BenchTable.h"
#include "table/core/AutoPlayDecision.h"
#include "table/core/CQuliTableConfig.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ChooseDiscard(benchmark::State& state)
{
    static benchtable::QuietSink quiet;
    engine::SetLogSink(&quiet);
    benchtable::Host host;
    table::CQuliTableConfig config(host);
    host.config = &config;
    benchtable::Table t(host);
    t.rule_flags = 0x90082100;
    t.ClearTable();
    // 1-2-3万 4-5-6万 7筒 8筒 2条 2条 5条 东 白 with 9条 drawn.
    const table::TileId own[] = {
        9 + 8, 0, 1, 2, 3, 4, 5, 36 + 6, 36 + 7, 72 + 1, 72 + 10, 72 + 4, 108, 114
    };
    for (int i = 0; i < 14; ++i) {
        table::MJTile& r = *t.GetTileRecord(2, 3, i);
        r.nTile = own[i];
        r.bUsed = 1;
        r.bInHand = 1;
    }
    for (int i = 15; i < 18; ++i) {
        table::MJTile& r = *t.GetTileRecord(2, 3, i);
        r.nTile = 108 + 7 * (i - 15) + 3;
        r.bUsed = 1;
        r.nMeld = table::kMeldPong;
    }
    for (int seat = 0; seat < 4; ++seat) {
        for (int i = 0; i < 18; ++i) {
            table::MJTile& r = *t.GetTileRecord(5, seat, i);
            r.nTile = (seat * 31 + i * 7) % 136;
            r.bUsed = 1;
            r.nFace = table::kFaceUp;
        }
    }
    const table::AIWeights weights;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table::AutoPlayDecision(t, weights).ChooseDiscard());
    }
}
BENCHMARK(BM_ChooseDiscard)->Unit(benchmark::kMicrosecond);

} // namespace
