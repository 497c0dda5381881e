// The game's table scene on a whole engine without a window (a host port that does nothing, a
// fake clock), with the generated skins of the build's share folder: a full table of 336 bound
// pool sprites (the whole wall, four hands of 14, rivers of 30, six flowers a seat).
//
// RefreshItems(100) over the bound table, beside a full rebind of the same table from an empty
// pool; a frame of the full table at 1024x768 with the whole screen invalidated, beside the same
// frame of the empty table (the cloth alone).

#include "engine/base/EngineClock.h"
#include "engine/game/EngineHost.h"
#include "engine/game/HostPort.h"
#include "engine/game/MainWindowPort.h"
#include "engine/resources/ResourceManager.h"
#include "engine/text/RichTextRenderer.h"
#include "host/media/FreeTypeGlyphSource.h"
#include "platform/Clock.h"
#include "table/core/CQuliSeatPainter.h"
#include "table/scene/CQuliTableScene.h"
#include "table/scene/SceneHost.h"
#include "tests/table/core/TableFixtures.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr std::uint32_t kFrameMs = 17;

struct QuietPort final : engine::HostPort
{
    void set_timer(engine::HostTimerId, int) override {}
    void kill_timer(engine::HostTimerId) override {}
    void invalidate(const engine::Rect&) override {}
    engine::HostSize client_size() const override { return { kWidth, kHeight }; }
    engine::Rect window_screen_rect() const override { return { 0, 0, kWidth, kHeight }; }
    engine::Point cursor_screen_pos() const override { return { 0, 0 }; }
    void set_cursor_screen_pos(engine::Point) override {}
};

struct VisibleWindow final : engine::MainWindowPort
{
    VisibleWindow() { engine::SetMainWindowPort(this); }
    ~VisibleWindow() override { engine::SetMainWindowPort(nullptr); }
    bool is_main_window_visible() const override { return true; }
    void show_chat_text(std::string_view) const override {}
    void post_quit() const override {}
};

struct QuietSceneHost final : table::ISceneHost
{
    std::filesystem::path ini;
    table::CMJSeatPainter* painter { nullptr };

    int IsGameRunning() const override { return 1; }
    int IsStandalone() const override { return 0; }
    int HasTableData() const override { return 0; }
    int HasMainWindow() const override { return 1; }
    void ShowChatText(const std::string&) override {}
    std::filesystem::path GetIniPath() const override { return ini; }
    std::int32_t GetOwnUserId() const override { return 101; }
    std::string GetUserDisplayName(std::int32_t) const override { return {}; }
    table::CMJSeatPainter* GetSeatPainter() override { return painter; }
    table::CMJGameConnect* GetGameConnect() override { return nullptr; }
    client::CGameApp* GetGameApp() override { return nullptr; }
    void KillViewTimer(std::uintptr_t) override {}
    std::uintptr_t GetClockTimerId() const override { return 10000; }
};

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

struct SceneBench
{
    SceneBench()
    {
        engine::SetEngineClock(&clock);
        media::InstallFreeTypeGlyphs();
        engine::ResourceManager::Instance().GetRichText()->Create();
        dir = std::filesystem::temp_directory_path() / ("quli-scene-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        table_host.program = std::filesystem::path(QULI_BINARY_DIR) / "share";
        table_host.config = &config;
        table_host.chair = 1;
        table_host.screen_width = kWidth;
        table_host.screen_height = kHeight;
        table_host.view_width = kWidth;
        table_host.view_height = kHeight;
        services.ini = dir / "Quli.ini";
        services.painter = &painter;
        scene = std::make_unique<BenchScene>(table_host, services);
        host.SetInitOnAttach(1);
        ok = host.AttachGame(scene.get()) == 1;
        host.OnInitialUpdate();
        ok = ok && host.OnStartEngine() == 1;
    }
    ~SceneBench()
    {
        host.OnDestroy();
        scene.reset();
        engine::SetEngineClock(nullptr);
        std::filesystem::remove_all(dir);
    }
    void Frame()
    {
        ticks.advance(kFrameMs);
        host.OnTimer(engine::EngineHost::kRenderTimerId);
    }

    platform::FakeClock ticks { 100000 };
    engine::EngineClock clock { ticks };
    VisibleWindow window;
    QuietPort port;
    engine::EngineHost host { port };
    tabletest::FakeHost table_host;
    tabletest::TestConfig config { table_host };
    table::CQuliSeatPainter painter { table_host };
    QuietSceneHost services;
    std::unique_ptr<BenchScene> scene;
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
