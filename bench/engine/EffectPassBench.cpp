// One frame's effect pass of the engine core: 500 entities moving on a display layer and 100
// events queued and pumped per frame; and the event queue's throughput on its own.

#include "engine/base/EngineClock.h"
#include "engine/core/ApplyParams.h"
#include "engine/core/ControlBase.h"
#include "engine/core/GameCore.h"
#include "engine/effects/EntityEffects.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/pixels/PixelBuffer.h"
#include "platform/Clock.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace engine;

namespace {

// Drives a GameCore by hand on a fake clock, so that a frame advances the time by 30 whatever the
// machine's speed. MovingScene fills a core with entities that each carry one endless move; a pass
// then advances the clock, sends events, runs the moves and pops events until one of type 0
// reports the queue empty. The other two benchmarks use a core without entities and time queueing
// and delivery to a chosen control.
struct MovingScene
{
    platform::FakeClock ticks { 1000 };
    EngineClock clock { ticks };
    // Each member is built on the one before it, so the order of ticks, clock and core must stay.
    GameCore core { clock };

    explicit MovingScene(int movers)
    {
        core.GetDisplayList().Init(1024, 768);
        for (int i = 0; i < movers; ++i) {
            Entity* e = core.CreateEntity(0, "", i % 1000, i % 700, 16, 16, 0.0, 1, 1, 1.0);
            e->AttachToLayer(&core.GetDisplayList(), 1);
            ApplyParams p;
            InitApplyParams(&p, ticks.now_ms(), 30, 0, EventData {}, 0);
            p[4] = 1'000'000; // far enough never to arrive
            p[5] = 1'000'000 + i;
            p[7] = 150;
            core.AddApply(e->GetId(), std::move(p), ApplyMoveTo, 0, 0, 0, 2);
        }
    }
};

void BM_EffectPassFrame(benchmark::State& state)
{
    const int movers = static_cast<int>(state.range(0));
    const int events = static_cast<int>(state.range(1));
    MovingScene scene(movers);
    PixelSurface screen(1024, 768);
    PixelBuffer target = screen.buffer();
    for (auto _ : state) {
        // The frame's drawing, which consumes the dirty records the moves leave, is not measured.
        state.PauseTiming();
        scene.core.Render(target);
        state.ResumeTiming();
        // Time has to move before RunApplies, or the moves would see the same moment as in the
        // last frame.
        scene.ticks.advance(30);
        for (int i = 0; i < events; ++i)
            scene.core.SendEvent(0, 100 + i, EventData {}, post_mode::kDeliverNow);
        scene.core.RunApplies();
        for (GameEvent e = scene.core.PopEvent(); e.type != 0; e = scene.core.PopEvent())
            benchmark::DoNotOptimize(e.type);
    }
    state.SetLabel(std::to_string(movers) + " movers, " + std::to_string(events) + " events");
}
// The second set sends no events, so the difference between the two is the cost of 100 events.
BENCHMARK(BM_EffectPassFrame)->Args({ 500, 100 })->Args({ 500, 0 })->Unit(benchmark::kMicrosecond);

class CountingControl final : public ControlObject
{
public:
    int OnEvent(const GameEvent* event) override
    {
        sum += event->type;
        return 1;
    }
    long sum { 0 };
};

void BM_EventQueueThroughput(benchmark::State& state)
{
    platform::FakeClock ticks { 0 };
    EngineClock clock { ticks };
    GameCore core { clock };
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Types start at 1 because 0 ends the drain below. Each event owns a heap integer, so its
        // allocation and release are part of the measured time.
        for (int i = 0; i < batch; ++i)
            core.PostEvent(GameEvent { 1 + i, EventData::Owned(std::make_unique<int>(i)), 0 }, 0);
        for (GameEvent e = core.PopEvent(); e.type != 0; e = core.PopEvent())
            benchmark::DoNotOptimize(e.data.get());
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_EventQueueThroughput)->Arg(100)->Arg(1000);

void BM_TargetedDelivery(benchmark::State& state)
{
    platform::FakeClock ticks { 0 };
    EngineClock clock { ticks };
    GameCore core { clock };
    for (int i = 0; i < 200; ++i)
        core.RegisterControlObject(std::make_unique<CountingControl>());
    std::int32_t target = 1;
    for (auto _ : state) {
        core.SendEvent(target, 7, EventData {}, post_mode::kDeliverNow);
        // Goes round the 200 controls: 1, 2 up to 200, then 200 % 200 + 1 = 1 again; consecutive
        // events name different targets.
        target = target % 200 + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TargetedDelivery);

} // namespace
