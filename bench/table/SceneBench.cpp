// The game's table scene on the test harness's windowless engine (a host port that records nothing,
// a fake clock), with the generated skins of the build's share folder: a full table of 336 bound
// pool sprites (the whole wall, four hands of 14, rivers of 30, six flowers a seat).
//
// RefreshItems(100) over the bound table, beside a full rebind of the same table from an empty
// pool; a frame of the full table at 1024x768 with the whole screen invalidated, beside the same
// frame of the empty table (the cloth alone).

#include "table/scene/CQuliTableScene.h"
#include "tests/harness/SceneHostHarness.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr std::uint32_t kFrameMs = 17;

class BenchScene : public table::CQuliTableScene
{
public:
    using table::CQuliTableScene::CQuliTableScene;

    // Every record the table can show at once within the pool: 136 + 4 x 14 + 4 x 30 + 4 x 6.
    void FillTable()
    {
        ClearTable();
        for (int seat = 0; seat < table::kSeats; ++seat) {
            table::HandRow& row = m_hands[static_cast<std::size_t>(seat)];
            for (int i = 0; i < 14; ++i) {
                table::MJTile& r = row[static_cast<std::size_t>(i)];
                r.nTile = seat == table::kOwnSeat ? i * 5 : table::kUnknownTile;
                r.bUsed = 1;
                r.bInHand = 1;
            }
            for (int i = 0; i < 30; ++i)
                AddDiscard(seat, (seat * 31 + i * 7) % 136);
            for (int f = 0; f < 6; ++f)
                AddFlower(seat, 136 + (seat * 6 + f) % 16);
        }
        RefreshItems(table::refresh_kind::kAll);
    }
    int BoundEntries() const
    {
        int n = 0;
        for (int i = 1; i < table::kSpritePoolEntries; ++i)
            n += PoolEntry(i).kind != 0 ? 1 : 0;
        return n;
    }
};

struct SceneBench : harness::BasicTableSceneRig<BenchScene, false>
{
    SceneBench() : BasicTableSceneRig(std::filesystem::path(QULI_BINARY_DIR) / "share")
    {
        dir = std::filesystem::temp_directory_path() / ("quli-scene-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        services.ini = dir / "Quli.ini";
        CreateScene();
        ok = StartScene();
    }
    ~SceneBench()
    {
        StopScene();
        std::filesystem::remove_all(dir);
    }
    void Frame() { BasicTableSceneRig::Frame(kFrameMs); }

    std::filesystem::path dir;
    bool ok { false };
};

bool ready(benchmark::State& state, SceneBench& bench, int bound)
{
    if (!bench.ok) {
        state.SkipWithError("the scene did not start");
        return false;
    }
    state.counters["bound"] = bound;
    return true;
}

void BM_RefreshItemsAllBound(benchmark::State& state)
{
    SceneBench bench;
    bench.scene->FillTable();
    if (!ready(state, bench, bench.scene->BoundEntries()))
        return;
    for (auto _ : state)
        bench.scene->RefreshItems(table::refresh_kind::kAll);
}
BENCHMARK(BM_RefreshItemsAllBound)->Unit(benchmark::kMicrosecond);

// Reference: every entry returned and the whole table bound again.
void BM_RefreshItemsFromEmptyPool(benchmark::State& state)
{
    SceneBench bench;
    bench.scene->FillTable();
    if (!ready(state, bench, bench.scene->BoundEntries()))
        return;
    for (auto _ : state) {
        bench.scene->ReleaseAllSprites();
        bench.scene->RefreshItems(table::refresh_kind::kAll);
    }
}
BENCHMARK(BM_RefreshItemsFromEmptyPool)->Unit(benchmark::kMicrosecond);

// Whole frames of the table as it stands: everything invalidated, then drawn.
void measure_frames(benchmark::State& state, SceneBench& bench)
{
    if (!ready(state, bench, bench.scene->BoundEntries()))
        return;
    bench.Frame();
    for (auto _ : state) {
        bench.scene->InvalidateAll();
        bench.Frame();
    }
}

void BM_FullTableFrame(benchmark::State& state)
{
    SceneBench bench;
    bench.scene->FillTable();
    measure_frames(state, bench);
}
BENCHMARK(BM_FullTableFrame)->Unit(benchmark::kMicrosecond);

// Reference: the same frame of the empty table.
void BM_EmptyTableFrame(benchmark::State& state)
{
    SceneBench bench;
    bench.scene->ClearTable();
    measure_frames(state, bench);
}
BENCHMARK(BM_EmptyTableFrame)->Unit(benchmark::kMicrosecond);

} // namespace
