// The quli program playing whole hands in real processes (the test game server with bots, the
// test lobby, the client auto-playing at chair 0):
//   - launch to a dealt hand: the lobby starts the client, which presses start; the server deals
//     the hand to it;
//   - message to screen: the server sends a discard (its event line) -> the client's log line of
//     the first frame composed after it (target at most 35 ms);
//   - auto-played hands: the client's CPU time as a share of one core over the hands, its CPU
//     while it rests at each result, and its resident memory after hand 5 and after the last
//     hand (the next hands are started through the window, so this one needs an X server).
// Reference figures come from QuliRunBench in the same program (launch to the first frame, the
// framework client's quiet table).
#include "../../tests/e2e/GameTable.h"
#include "ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using benchproc::cpu_seconds;
using benchproc::resident_mb;

// One table: the server with three bots and the client at chair 0 with auto-play set.
class Table
{
public:
    explicit Table(int hands)
    {
        // The client writes its daily log to its working folder, the one it inherits.
        m_previous_folder = std::filesystem::current_path();
        std::filesystem::current_path(m_folders.root());
        m_server = std::make_unique<nettest::TestServerProcess>(
            m_keys.path(), std::vector<std::string> { "--seed", "7", "--bots", "3", "--hands",
                                                      std::to_string(hands), "--deal-wait", "6000",
                                                      "--discard-seconds", "6", "--claim-seconds", "3" });
    }
    ~Table()
    {
        if (m_lobby)
            m_lobby->command("vanish");
        m_lobby.reset();
        m_server.reset();
        std::error_code ignored;
        std::filesystem::current_path(m_previous_folder, ignored);
    }
    // With `scene_hook` the scene notes where its buttons are, for the clicks between hands.
    bool start(bool scene_hook = false)
    {
        if (m_server->port() <= 0)
            return false;
        m_folders.export_environment(m_keys.path());
        if (scene_hook)
            ::setenv("QULI_TEST_HAND_DUMP", m_scene.file().c_str(), 1);
        m_lobby = std::make_unique<e2e::LobbyProcess>(std::vector<std::string> {
            "--client", m_folders.program(), "--port", std::to_string(m_server->port()), "--user", "101",
            "--table", "1", "--chair", "0", "--seats", "4", "--onlookers", "0", "--options", "0" });
        const std::string spawned = m_lobby->wait_for("spawned ");
        ::unsetenv("QULI_TEST_HAND_DUMP");
        m_pid = spawned.empty() ? -1 : std::atoi(spawned.c_str() + 8);
        return m_pid > 0;
    }
    nettest::TestServerProcess& server() { return *m_server; }
    pid_t pid() const { return m_pid; }
    e2e::TableWindow& window() { return m_window; }
    e2e::SceneDump& scene() { return m_scene; }
    bool wait_logged(const std::string& part, std::chrono::milliseconds timeout) const
    {
        const auto deadline = Clock::now() + timeout;
        while (log_lines(part).empty()) {
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // The lines of the client's log that hold `part`.
    std::vector<std::string> log_lines(const std::string& part) const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_folders.root())) {
            if (entry.path().extension() != ".log")
                continue;
            std::ifstream file(entry.path());
            for (std::string line; std::getline(file, line);)
                if (line.find(part) != std::string::npos)
                    found.push_back(line);
        }
        return found;
    }

private:
    nettest::KeyFileFixture m_keys;
    e2e::ClientFolders m_folders { "bench" };
    std::unique_ptr<nettest::TestServerProcess> m_server;
    std::unique_ptr<e2e::LobbyProcess> m_lobby;
    e2e::TableWindow m_window;
    e2e::SceneDump m_scene { m_folders.root() / "scene.txt" };
    pid_t m_pid { -1 };
    std::filesystem::path m_previous_folder;
};

void BM_LaunchToDealtHand(benchmark::State& state)
{
    for (auto _ : state) {
        Table table(1);
        const auto start = Clock::now();
        if (!table.start() || !table.wait_logged("frame shows own hand", 30s)) {
            state.SkipWithError("the dealt hand was not drawn");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// The client times each discard from its arrival to the first frame composed after it, and logs
// it; the engine's frame time (FCT, logged by the table view) is the reference.
void BM_DiscardToFrame(benchmark::State& state)
{
    for (auto _ : state) {
        Table table(1);
        if (!table.start() || table.server().wait_for("result 1 ", 180000).empty()) {
            state.SkipWithError("the hand did not reach its result");
            return;
        }
        std::vector<double> latencies;
        for (const std::string& line : table.log_lines("frame shows discard ")) {
            const auto comma = line.rfind(", ");
            if (comma != std::string::npos)
                latencies.push_back(std::atof(line.c_str() + comma + 2) / 1000.0);
        }
        if (latencies.empty()) {
            state.SkipWithError("no discard was shown");
            return;
        }
        std::sort(latencies.begin(), latencies.end());
        const double median = latencies[latencies.size() / 2];
        state.SetIterationTime(median / 1000.0);
        state.counters["discards"] = static_cast<double>(latencies.size());
        state.counters["median_ms"] = median;
        state.counters["max_ms"] = latencies.back();
        const auto frames = table.log_lines("FCT ");
        if (!frames.empty())
            state.counters["fct_ms"] = std::atof(frames.back().c_str() + frames.back().rfind("FCT ") + 4);
    }
}

void BM_AutoPlayedHands(benchmark::State& state)
{
    const int hands = static_cast<int>(state.range(0));
    if (!e2e::have_display()) {
        state.SkipWithError("the later hands are started through the window: needs an X server");
        return;
    }
    for (auto _ : state) {
        Table table(hands);
        if (!table.start(true) || !table.window().find(table.pid())) {
            state.SkipWithError("the client did not open its window");
            return;
        }
        const pid_t pid = table.pid();
        double rss_hand5 = 0, rest_cpu = 0, rest_wall = 0;
        const double cpu_start = cpu_seconds(pid);
        const auto start = Clock::now();
        for (int hand = 1; hand <= hands; ++hand) {
            if (table.server().wait_for("result " + std::to_string(hand) + " ", 180000).empty()) {
                state.SkipWithError("a hand reached no result");
                return;
            }
            // At rest under the result panel, after its effects.
            std::this_thread::sleep_for(2s);
            const double rest_before = cpu_seconds(pid);
            const auto rest_start = Clock::now();
            std::this_thread::sleep_for(3s);
            rest_cpu += cpu_seconds(pid) - rest_before;
            rest_wall += std::chrono::duration<double>(Clock::now() - rest_start).count();
            if (hand == std::min(5, hands))
                rss_hand5 = resident_mb(pid);
            if (hand < hands && (!table.window().next_hand(table.scene()).empty() ||
                                 table.server().wait_for("ready 0", 15000).empty())) {
                state.SkipWithError("the next hand could not be started");
                return;
            }
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * (cpu_seconds(pid) - cpu_start) / wall;
        state.counters["rest_cpu_percent"] = rest_wall > 0 ? 100.0 * rest_cpu / rest_wall : -1;
        state.counters["rss_mb_hand5"] = rss_hand5;
        state.counters["rss_mb_last"] = resident_mb(pid);
    }
}

BENCHMARK(BM_LaunchToDealtHand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DiscardToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// 20 hands for the figures; a shorter count is given with --benchmark_filter=.../6.
BENCHMARK(BM_AutoPlayedHands)->Arg(6)->Arg(20)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
