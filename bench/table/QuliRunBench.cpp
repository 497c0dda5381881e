// The quli program in real processes, started by the test lobby against the test game server:
//   - launch to the first rendered frame of the table (target at most 1 s), beside the
//     framework's client without the engine and the table (the end-to-end frame client) from
//     launch to the entered table;
//   - a quiet table over 30 s: CPU time as a share of one core (target at most 2 %) and resident
//     memory (target at most 80 MB), beside the same figures of the framework's client.
// Run under an X server (xvfb-run) to draw on a real display; without one the clients run on Qt's
// offscreen platform.
#include "../../tests/e2e/QuliSession.h"
#include "ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using benchproc::cpu_seconds;
using benchproc::resident_mb;

enum class Client
{
    Quli,
    FrameClient
};

// Starts the client at a table and waits until it is there: quli's first rendered frame, the
// framework client's entered table. False when it did not get there in 10 s.
bool reach_table(e2e::QuliSession& session, Client client)
{
    if (client == Client::Quli)
        return session.start() && session.wait_log("table view: first frame", 10s, 2ms).has_value();
    return session.start(QULI_FRAME_CLIENT) && !session.lobby().wait_for("game entered ", 10s).empty();
}

void BM_LaunchToTable(benchmark::State& state, Client client)
{
    for (auto _ : state) {
        e2e::QuliSession session;
        const auto start = Clock::now();
        if (!reach_table(session, client)) {
            state.SkipWithError("the client did not reach the table");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        session.end();
    }
}

void BM_QuietTable(benchmark::State& state, Client client)
{
    constexpr auto kQuiet = 30s;
    for (auto _ : state) {
        e2e::QuliSession session;
        if (!reach_table(session, client)) {
            state.SkipWithError("the client did not reach the table");
            return;
        }
        std::this_thread::sleep_for(1s); // start-up work settles
        const pid_t pid = session.client_pid();
        const double cpu_before = cpu_seconds(pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(kQuiet);
        const double cpu_after = cpu_seconds(pid);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double rss = resident_mb(pid);
        if (cpu_before < 0 || cpu_after < 0 || rss < 0) {
            state.SkipWithError("the client's figures could not be read");
            return;
        }
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * (cpu_after - cpu_before) / wall;
        state.counters["rss_mb"] = rss;
        session.end();
    }
}

BENCHMARK_CAPTURE(BM_LaunchToTable, quli_first_frame, Client::Quli)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_LaunchToTable, framework_client_entered, Client::FrameClient)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_QuietTable, quli, Client::Quli)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_QuietTable, framework_client, Client::FrameClient)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace
