// The quli program playing whole hands in real processes (the test game server with bots, the
// test lobby, the client auto-playing at chair 0):
//   - launch to a dealt hand: the lobby starts the client, which presses start; the server deals
//     the hand to it. With a sound device (SDL's dummy driver, which plays in real time) and
//     without one (a driver SDL does not have, so no sound plays): the hand's arrival plays its
//     sound without the asynchronous flag, which holds the table until it has played, so only the
//     second is the client's own start;
//   - message to screen: the server sends a discard (its event line) -> the client's log line of
//     the first frame composed after it (target at most 35 ms);
//   - auto-played hands: the client's CPU time as a share of one core over the hands, its CPU
//     while it rests at each result, its resident memory after hand 5 and after the last hand,
//     and its daily log's lines per hand (the next hands are started through the window, so
//     this one needs an X server);
//   - waiting for the other seats: the client's CPU while bots think inside a hand (target at
//     most 2 % of one core), apart from its own turns and the rest of the hand.
// Reference figures come from QuliRunBench in the same program (launch to the first frame, the
// framework client's quiet table).
#include "../../tests/e2e/GameTable.h"
#include "ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using benchproc::cpu_seconds;
using benchproc::resident_mb;
using benchproc::status_mb;

// The client's resident memory in MB: all of it, its anonymous part (heap, stacks) and the pages
// of mapped files (program code, libraries, fonts), which fill in as new code runs and new
// characters are drawn.
struct Resident
{
    double total { 0 }, anonymous { 0 }, files { 0 };

    static Resident of(pid_t pid)
    {
        return { resident_mb(pid), status_mb(pid, "RssAnon:"),
                 status_mb(pid, "RssFile:") + status_mb(pid, "RssShmem:") };
    }
};

// How the server plays the table: the bots' time to think and the clocks of the client's turns.
struct TableOptions
{
    int hands { 1 };
    int bot_delay_ms { 600 };
    int deal_wait_ms { 6000 };
    int discard_seconds { 6 };
    int claim_seconds { 3 };
    std::string sound_driver { "dummy" }; // SDL_AUDIODRIVER of the client
};

// One table: the server with three bots and the client at chair 0 with auto-play set.
class Table
{
public:
    explicit Table(const TableOptions& options)
    {
        // The client writes its daily log to its working folder, the one it inherits.
        m_previous_folder = std::filesystem::current_path();
        std::filesystem::current_path(m_folders.root());
        m_folders.use_sound_driver(options.sound_driver);
        m_server = std::make_unique<nettest::TestServerProcess>(
            m_keys.path(),
            std::vector<std::string> { "--seed", "7", "--bots", "3", "--hands", std::to_string(options.hands),
                                       "--bot-delay", std::to_string(options.bot_delay_ms), "--deal-wait",
                                       std::to_string(options.deal_wait_ms), "--discard-seconds",
                                       std::to_string(options.discard_seconds), "--claim-seconds",
                                       std::to_string(options.claim_seconds) });
    }
    explicit Table(int hands) : Table(TableOptions { .hands = hands }) {}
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
        // The client writes its daily log in its program folder.
        for (const auto& entry : std::filesystem::directory_iterator(m_folders.root() / "program")) {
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

void BM_LaunchToDealtHand(benchmark::State& state, const char* sound_driver)
{
    for (auto _ : state) {
        Table table(TableOptions { .sound_driver = sound_driver });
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

// Hands auto-played one after another: CPU over all of them and at rest under each result, and
// the resident memory after hands 5, 10 and 15 and after the last, with its growth from hand 5
// to the last split into anonymous memory and mapped files' pages. Arguments: hands, the bots'
// time to think in ms (0 keeps 20 hands quick; the memory figures do not depend on it).
void BM_AutoPlayedHands(benchmark::State& state)
{
    const int hands = static_cast<int>(state.range(0));
    if (!e2e::have_display()) {
        state.SkipWithError("the later hands are started through the window: needs an X server");
        return;
    }
    for (auto _ : state) {
        Table table(TableOptions { .hands = hands, .bot_delay_ms = static_cast<int>(state.range(1)) });
        if (!table.start(true) || !table.window().find(table.pid())) {
            state.SkipWithError("the client did not open its window");
            return;
        }
        const pid_t pid = table.pid();
        std::vector<Resident> after(static_cast<std::size_t>(hands) + 1);
        double rest_cpu = 0, rest_wall = 0;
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
            after[static_cast<std::size_t>(hand)] = Resident::of(pid);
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
        for (int hand : { 5, 10, 15 })
            if (hand < hands)
                state.counters["rss_mb_hand" + std::to_string(hand)] =
                    after[static_cast<std::size_t>(hand)].total;
        const Resident& last = after.back();
        const Resident& from = after[static_cast<std::size_t>(std::min(5, hands))];
        state.counters["rss_mb_last"] = last.total;
        state.counters["rss_growth_mb"] = last.total - from.total;
        state.counters["anon_growth_mb"] = last.anonymous - from.anonymous;
        state.counters["file_growth_mb"] = last.files - from.files;
        state.counters["log_lines_per_hand"] = static_cast<double>(table.log_lines("").size()) / hands;
    }
}

// The client while the other seats think: from shortly after a bot's draw to that bot's next line
// (its discard, mostly), summed over one hand, apart from the client's own turns, its claims and
// the effects of each discard. Argument: the bots' time to think in ms.
void BM_WaitingForOtherSeats(benchmark::State& state)
{
    constexpr std::chrono::milliseconds kSettle { 300 }; // the drawn tile's effects
    const int bot_delay = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Table table(TableOptions { .hands = 1, .bot_delay_ms = bot_delay });
        if (!table.start()) {
            state.SkipWithError("the client did not start");
            return;
        }
        const pid_t pid = table.pid();
        double waiting_cpu = 0, waiting_wall = 0;
        int stretches = 0;
        double hand_cpu_start = -1;
        Clock::time_point hand_start;
        constexpr int kLineWait = 180000;
        std::string line = table.server().wait_for("", kLineWait);
        for (;;) {
            if (line.empty()) {
                state.SkipWithError("the hand reached no result");
                return;
            }
            if (line.rfind("hand 1 ", 0) == 0) {
                hand_cpu_start = cpu_seconds(pid);
                hand_start = Clock::now();
            }
            if (line.rfind("result 1 ", 0) == 0)
                break;
            int chair = -1;
            const bool bot_drew =
                std::sscanf(line.c_str(), "draw %d", &chair) == 1 && chair >= 1 && chair <= 3;
            line = table.server().wait_for("", bot_drew ? static_cast<int>(kSettle.count()) : kLineWait);
            if (!bot_drew || !line.empty())
                continue; // not a bot's turn, or it ended within the drawn tile's effects
            // A bot drew and thinks: the client waits until the server's next line.
            const double cpu_before = cpu_seconds(pid);
            const auto stretch_start = Clock::now();
            line = table.server().wait_for("", kLineWait);
            waiting_cpu += cpu_seconds(pid) - cpu_before;
            waiting_wall += std::chrono::duration<double>(Clock::now() - stretch_start).count();
            ++stretches;
        }
        if (stretches == 0 || hand_cpu_start < 0) {
            state.SkipWithError("no bot's turn was waited for");
            return;
        }
        const double hand_cpu = cpu_seconds(pid) - hand_cpu_start;
        const double hand_wall = std::chrono::duration<double>(Clock::now() - hand_start).count();
        state.SetIterationTime(waiting_wall);
        state.counters["waiting_cpu_percent"] = 100.0 * waiting_cpu / waiting_wall;
        state.counters["waiting_s"] = waiting_wall;
        state.counters["stretches"] = stretches;
        state.counters["rest_of_hand_cpu_percent"] =
            100.0 * (hand_cpu - waiting_cpu) / std::max(hand_wall - waiting_wall, 1.0);
        state.counters["rss_mb"] = resident_mb(pid);
        state.counters["log_lines"] = static_cast<double>(table.log_lines("").size());
    }
}

// No SDL audio driver is named "none": the device cannot be opened and every sound is skipped.
BENCHMARK_CAPTURE(BM_LaunchToDealtHand, with_sound_device, "dummy")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_LaunchToDealtHand, without_sound_device, "none")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_DiscardToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// 20 hands with bots that act at once (the client paces each hand) for the memory figures; 6
// for a quick look.
BENCHMARK(BM_AutoPlayedHands)
    ->Args({ 6, 0 })
    ->Args({ 20, 0 })
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_WaitingForOtherSeats)->Arg(2000)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
