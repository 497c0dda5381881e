// The game scene's result panel drawn once from a stored result of three winners (their tiles,
// melds with a concealed kong, fan lines, the four columns), on a whole engine with the generated
// skins at 1024 × 768, beside one full frame of the same table with the panel up; and the frame
// time while the dice roll and the hands are dealt with the auto-play banner on.

#include "../../tests/table/core/MessageRecords.h"
#include "fuzz/table/FuzzTable.h"
#include "tests/harness/SceneHostHarness.h"

#include "engine/base/LogSink.h"
#include "rules/LogicRecords.h"
#include "table/scene/CQuliTableScene.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// A result of three winners: chair 0 with a concealed kong, chairs 2 and 3 with a pong each.
std::vector<std::uint8_t> ThreeWinners()
{
    rules::QuliResultRecord record {};
    record.mj.winners = 3;
    record.mj.source = 1;
    record.mj.tile = 15;
    for (auto& hand : record.hand_ids)
        std::fill(std::begin(hand), std::end(hand), -1);
    for (auto& kongs : record.concealed_kong_tiles)
        std::fill(std::begin(kongs), std::end(kongs), -1);
    std::strcpy(record.fan_names, "清一色|碰碰胡|门前清|杠上开花");
    for (int c : { 0, 2, 3 }) {
        record.mj.winner_flags[c] = 1;
        record.hand_counts[c] = 10;
        for (int k = 0; k < 10; ++k)
            record.hand_ids[c][k] = c * 30 + k;
    }
    std::vector<std::uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    // Melds: the kong of chair 0 (ids 100-103, concealed), a pong for chairs 2 and 3.
    auto put = [&](std::size_t at, std::int32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    for (int c = 0; c < 4; ++c)
        for (int g = 0; g < 4; ++g)
            for (int k = 0; k < 7; ++k)
                put(1652 + static_cast<std::size_t>((c * 4 + g) * 28 + k * 4), -1);
    for (int k = 0; k < 4; ++k) {
        put(1652 + static_cast<std::size_t>(k * 4), 100 + k);
        put(2100 + static_cast<std::size_t>(k * 4), 100 + k);
    }
    for (int c : { 2, 3 })
        for (int k = 0; k < 3; ++k)
            put(1652 + static_cast<std::size_t>(c * 112 + k * 4), 108 + c * 4 + k);
    for (int c = 0; c < 4; ++c) {
        rules::SeatResultBlock entry {};
        entry.chair = c;
        const auto* p = reinterpret_cast<const std::uint8_t*>(&entry);
        bytes.insert(bytes.end(), p, p + sizeof entry);
        for (int f = 0; f < 3; ++f)
            put(bytes.size() - sizeof entry + 12 + static_cast<std::size_t>(f) * 4, f == 2 ? -2 : 4 + f);
    }
    return bytes;
}

// The rig's scene host reports no game running and has no settings file.
class PanelTable
{
public:
    PanelTable()
    {
        engine::SetLogSink(&m_log);
        m_rig.services.running = 0;
        m_rig.CreateScene();
        m_rig.StartScene();
    }
    ~PanelTable()
    {
        m_rig.StopScene();
        engine::SetLogSink(nullptr);
    }
    void ShowResult()
    {
        const std::vector<std::uint8_t> bytes = ThreeWinners();
        m_rig.config.SetResult(bytes);
        table::ResultNotice notice;
        notice.record = bytes;
        notice.winners = 3;
        m_rig.scene->OnGameResult(notice);
    }
    // A new round dealt by the own chair: the dice roll, then the deal (about 5.5 s of frames).
    void NewRound()
    {
        rules::BriefInfoRecord record = tabletest::NewRoundRecord(1);
        record.summary.status = 0x101;
        std::vector<std::uint8_t> bytes(932);
        std::memcpy(bytes.data(), &record, bytes.size());
        m_rig.config.SetTableInfo(bytes);
        m_rig.scene->OnNewRound();
    }
    table::CQuliTableScene& Scene() { return *m_rig.scene; }
    void Frame() { m_rig.Frame(30); }

private:
    fuzztable::QuietSink m_log;
    harness::BasicTableSceneRig<table::CQuliTableScene, false> m_rig {
        std::filesystem::path(QULI_BINARY_DIR) / "share"
    };
};

void BM_DrawResultPanel(benchmark::State& state)
{
    PanelTable table;
    table.ShowResult();
    for (auto _ : state)
        table.Scene().DrawResultPanel();
}
BENCHMARK(BM_DrawResultPanel)->Unit(benchmark::kMillisecond);

// Reference: one frame of the same table with the panel up (everything drawn).
void BM_FrameWithResultPanel(benchmark::State& state)
{
    PanelTable table;
    table.ShowResult();
    for (auto _ : state) {
        table.Scene().InvalidateAll();
        table.Frame();
    }
}
BENCHMARK(BM_FrameWithResultPanel)->Unit(benchmark::kMillisecond);

// One 30 ms frame while the dice roll and the hands are dealt, with the auto-play banner on and
// changing colour; a new round starts again every 300 frames.
void BM_FrameDuringDiceAndDeal(benchmark::State& state)
{
    PanelTable table;
    table.Scene().ToggleAutoPlay();
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 300 == 0) {
            state.PauseTiming();
            table.NewRound();
            state.ResumeTiming();
        }
        if (state.range(0) == 1)
            table.Scene().InvalidateAll();
        table.Frame();
    }
}
// Argument 0: the engine redraws what changed; 1: the whole view every frame (the upper bound).
BENCHMARK(BM_FrameDuringDiceAndDeal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
