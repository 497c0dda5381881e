// The mouse control over a table of 300 controls (a 20 × 15 grid of hit-testable entities, each
// listening to move, enter and leave): one hover tick plus a move that crosses from one entity to
// the next, with the posted events popped and freed. The display list's hit test at the same
// points is measured beside it: it is the part of a move the mouse control cannot avoid.

#include "engine/base/EngineClock.h"
#include "engine/core/ControlRecord.h"
#include "engine/core/GameCore.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/mouse/MouseControl.h"
#include "platform/Clock.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace engine;

namespace {

struct ControlGrid
{
    static constexpr int kColumns = 20;
    static constexpr int kRows = 15;
    static constexpr int kCell = 40;

    platform::FakeClock ticks { 1000 };
    EngineClock clock { ticks };
    GameCore core { clock };
    MouseControl* mouse { nullptr };

    ControlGrid()
    {
        core.GetDisplayList().Init(kColumns * kCell, kRows * kCell);
        mouse = static_cast<MouseControl*>(core.RegisterControlObject(std::make_unique<MouseControl>()));
        core.SetMouseControlId(mouse->GetControlId());
        for (int k : { mouse_event::kMove, mouse_event::kLongHover })
            mouse->GetRecord()->SetHandler(static_cast<unsigned>(k), 100 + k, 0, nullptr);
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                Entity* e = core.CreateEntity(0, "", column * kCell + kCell / 2, row * kCell + kCell / 2,
                                              kCell - 4, kCell - 4, 0.0, 1, 1, 1.0);
                e->AttachToLayer(&core.GetDisplayList(), 2);
                ControlRecord* record = core.AllocControl(e->GetId(), 0);
                for (int k : { mouse_event::kMove, mouse_event::kEnter, mouse_event::kLeave })
                    record->SetHandler(static_cast<unsigned>(k), 200 + k, 0, nullptr);
            }
    }
    // The centre of cell i, walking the grid row by row.
    static int X(int i) { return (i % kColumns) * kCell + kCell / 2; }
    static int Y(int i) { return (i / kColumns % kRows) * kCell + kCell / 2; }
    void Drain()
    {
        for (GameEvent e = core.PopEvent(); e.type != 0; e = core.PopEvent())
            benchmark::DoNotOptimize(e.type);
    }
};

void BM_MouseTickAndMove_300Controls(benchmark::State& state)
{
    ControlGrid grid;
    int i = 0;
    for (auto _ : state) {
        ++i;
        grid.mouse->OnMove(ControlGrid::X(i), ControlGrid::Y(i), 0);
        grid.mouse->OnTimer(0);
        grid.Drain();
    }
}
BENCHMARK(BM_MouseTickAndMove_300Controls);

void BM_MouseTickOnly_300Controls(benchmark::State& state)
{
    ControlGrid grid;
    grid.mouse->OnMove(ControlGrid::X(7), ControlGrid::Y(7), 0);
    grid.Drain();
    for (auto _ : state) {
        grid.mouse->OnTimer(0);
        grid.Drain();
    }
}
BENCHMARK(BM_MouseTickOnly_300Controls);

void BM_HitTestReference_300Items(benchmark::State& state)
{
    ControlGrid grid;
    int i = 0;
    for (auto _ : state) {
        ++i;
        benchmark::DoNotOptimize(grid.core.GetDisplayList().HitTest(ControlGrid::X(i), ControlGrid::Y(i)));
    }
}
BENCHMARK(BM_HitTestReference_300Items);

} // namespace
