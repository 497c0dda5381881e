// The script interpreter: a counting loop in ns per flat statement (beside Tcl's Tcl_Eval of the
// same loop), loading a 200 KB script file, 10,000 serial calls, and one frame pass that wakes 500
// instances waiting on 等待(0).

#include "engine/base/EngineClock.h"
#include "engine/base/LogSink.h"
#include "engine/core/GameCore.h"
#include "engine/entities/DisplayList.h"
#include "platform/Clock.h"
#include "script/ScriptEngine.h"

#include <benchmark/benchmark.h>
#include <tcl.h>

#include <memory>
#include <string>

namespace {

// Discards every line, so log output does not add to the measured times.
class DropLog final : public engine::LogSink
{
public:
    void write(std::string_view) override {}
};

engine::ScriptValue Text(const std::string& s)
{
    engine::ScriptValue v;
    v.AssignText(s);
    return v;
}

// Wraps a body in the script language's opening and closing lines, with CRLF line ends.
std::string Block(const std::string& name, const std::string& params, const std::string& body)
{
    return "脚本开始 " + name + "(" + params + ");\r\n" + body + "\r\n脚本结束;\r\n";
}

// The order of the members matters: the clock is built on ticks and the core on the clock, and
// destruction runs the other way round, so each outlives what uses it.
struct Engine
{
    platform::FakeClock ticks { 1000 };
    engine::EngineClock clock { ticks };
    engine::GameCore core { clock };
    script::ScriptEngine* manager { nullptr };

    Engine()
    {
        // Static, because the sink pointer handed to the log stays set after this Engine is gone.
        static DropLog log;
        engine::SetLogSink(&log);
        core.GetDisplayList().Init(800, 600);
        // The static_cast makes no check at run time; it relies on MakeScriptManager returning a
        // ScriptEngine.
        manager = static_cast<script::ScriptEngine*>(script::MakeScriptManager(core, nullptr));
    }
    // Runs while core, clock and ticks are all still alive, since members are destroyed only after
    // this body.
    ~Engine() { core.Cleanup(); }
    int Start(const std::string& name) { return manager->StartScript(Text(name), Text("")); }
};

// Flat statements of one pass of 当 (i<n) {i=i+1;}: the condition's four and the body's four.
constexpr int kStatementsPerPass = 8;

void BM_CountingLoop(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Engine e;
    e.manager->LoadScripts(Text(Block("loop", "", "i = 0; 当 (i < " + std::to_string(n) + ") {i=i+1;}")));
    for (auto _ : state)
        benchmark::DoNotOptimize(e.Start("loop"));
    // With n = 10000 one start counts as 80,000 statements. The first assignment and the last,
    // failing condition are left out, which hardly matters at these sizes.
    const double statements = static_cast<double>(state.iterations()) * n * kStatementsPerPass;
    // kIsRate with kInvert turns the count into seconds per statement, which the report prints
    // with a unit prefix such as n.
    state.counters["ns/statement"] =
        benchmark::Counter(statements, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CountingLoop)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TclCountingLoop(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Tcl_Interp* interp = Tcl_CreateInterp();
    // The braces hold back the substitution of $i until each test; without them the condition
    // would be fixed before the loop began.
    const std::string loop = "set i 0; while {$i < " + std::to_string(n) + "} {set i [expr {$i + 1}]}";
    for (auto _ : state)
        benchmark::DoNotOptimize(Tcl_Eval(interp, loop.c_str()));
    Tcl_DeleteInterp(interp);
    // This is per pass of the loop, not per statement: multiply the script engine's ns/statement
    // by 8 to compare them.
    state.counters["ns/pass"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TclCountingLoop)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// About 200 KB of blocks with assignments, conditions, loops and calls.
std::string LargeScriptFile()
{
    std::string text;
    // The limit is in bytes, 204,800, and the last block may run over it. The number in the name
    // keeps the blocks distinct.
    for (int b = 0; text.size() < 200 * 1024; ++b) {
        text += Block("块" + std::to_string(b), "甲, 乙",
                      "// 一个注释\r\n变量 计数 = 0;\r\n如果 (甲 > 3 && 乙 != 0) { 计数 = (甲 + 1) * 乙 - 2; }\r\n"
                      "否则 { 计数 = 甲 % 5; }\r\n从 (k = 0; k < 10; k = k + 1) { 计数 = 计数 + k; }\r\n"
                      "当 (计数 > 0) { 计数 = 计数 - 1; 如果 (计数 == 5) { 跳出; } }\r\n"
                      "p = 创建平面(32, 32); 操作实体(p, 坐标, 10, 20, 显示); 传出 计数, 1;");
    }
    return text;
}

void BM_LoadLargeScriptFile(benchmark::State& state)
{
    const engine::ScriptValue text = Text(LargeScriptFile());
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass loads into a new engine, so it does not meet blocks loaded earlier. Building
        // and destroying the engine happen while the timer is paused.
        auto e = std::make_unique<Engine>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(e->manager->LoadScripts(text));
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.text().size()));
}
BENCHMARK(BM_LoadLargeScriptFile)->Unit(benchmark::kMillisecond);

void BM_SerialCalls(benchmark::State& state)
{
    Engine e;
    // The caller's own counting and assignment are part of the figure per call. The 10000 in the
    // script must match the one in the counter below.
    e.manager->LoadScripts(Text(Block("caller", "", "从 (i = 0; i < 10000; i = i + 1) { r = 被叫(i); }") +
                                Block("被叫", "x", "传出 x;")));
    for (auto _ : state)
        benchmark::DoNotOptimize(e.Start("caller"));
    state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations()) * 10000,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SerialCalls)->Unit(benchmark::kMillisecond);

void BM_WakeWaitingInstances(benchmark::State& state)
{
    const int instances = static_cast<int>(state.range(0));
    Engine e;
    e.manager->LoadScripts(Text(Block("等", "", "当 (1) { 等待(0); }")));
    // The loop in the script has no end, so every started instance stays for all the timed passes.
    for (int i = 0; i < instances; ++i)
        e.Start("等");
    for (auto _ : state) {
        e.ticks.advance(30);
        // The reading itself is not used; the call lets the engine clock take up the advanced
        // ticks before the instances run.
        e.clock.GetTickMs();
        e.core.RunApplies(); // every instance wakes, runs its loop once and waits again
    }
    // Taken after the loop, so it shows whether all the started instances are still running.
    state.counters["instances"] = e.manager->RunningScriptCount();
}
BENCHMARK(BM_WakeWaitingInstances)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
