#pragma once
// The fixture of the end-to-end games: a key file, the test game server started with the test's
// options, the test lobby that starts the real client (bin/quli) at chair 0 as user 101, and the
// client's window in the X server when there is one. The server's event lines are the record of
// what was played; screenshots go to the test's folder (kept when a test fails) and a copy to
// build/<config>/e2e-screens, named after the test.

#include "GameTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

class GameFixture : public ::testing::Test
{
protected:
    // How long a client may take from its spawn to its chair: the sanitizer build's start on a
    // machine loaded above its cores took more than half a minute.
    static constexpr int kClientStartMs = 90000;

    void TearDown() override
    {
        if (m_lobby) {
            // A failed test whose client ended early shows the lobby's log, whose "client exited"
            // line says how it ended (its status or signal).
            if (HasFailure() && client_exited())
                std::printf("the client ended during the test; the lobby's log:\n%s\n", m_lobby->log().c_str());
            m_lobby->command("vanish"); // the client's watchdog ends it
            expect_client_ends();
        }
        m_lobby.reset();
        m_server.reset();
    }

    // The client ends within seconds of its lobby vanishing. One that has not after half a minute
    // is a fault of its own: the test fails with the client's thread stacks, and the client is
    // killed, since it holds the test's output open and would keep ctest waiting on it.
    void expect_client_ends()
    {
        if (m_client_pid <= 0 ||
            !m_lobby->wait_for_anywhere("client exited", std::chrono::seconds(30)).empty())
            return;
        ADD_FAILURE() << "the client " << m_client_pid << " did not end 30 s after its lobby vanished\n"
                      << thread_stacks(m_client_pid);
        ::kill(-m_client_pid, SIGKILL);
        ::kill(m_client_pid, SIGKILL);
    }
    static std::string thread_stacks(pid_t pid)
    {
        const auto file = std::filesystem::temp_directory_path() / ("stacks-" + std::to_string(pid) + ".txt");
        const std::string command = "gdb -batch -nx -p " + std::to_string(pid) +
                                    " -ex 'thread apply all bt' >'" + file.string() + "' 2>&1";
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(file))
            return "(no stacks: gdb could not be run)";
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::filesystem::remove(file);
        return text.str();
    }

    void start_server_with(const std::vector<std::string>& args)
    {
        m_server = std::make_unique<nettest::TestServerProcess>(m_keys.path(), args);
        ASSERT_GT(m_server->port(), 0);
    }
    // The lobby starts the client at chair 0 of a table of four, as user 101, the other seats
    // named as the server's bots (`lobby_options` adds to its command line); the server then
    // prints `seated` ("entered " for a new player, "returned " for one back in a running hand).
    void start_client(const std::string& seated = "entered ",
                      const std::vector<std::string>& lobby_options = {})
    {
        ASSERT_NO_FATAL_FAILURE(launch_client(lobby_options));
        ASSERT_FALSE(m_server->wait_for(seated, kClientStartMs).empty()) << server_log();
        if (have_display()) {
            ASSERT_TRUE(m_window.find(m_client_pid)) << "no window of the client\n" << m_lobby->log();
        }
    }

    // The lobby started and the client spawned; nothing waited for beyond that.
    void launch_client(const std::vector<std::string>& lobby_options = {})
    {
        m_folders.export_environment(m_keys.path());
        std::vector<std::string> arguments { "--client",    m_folders.program(),
                                             "--port",      std::to_string(m_server->port()),
                                             "--user",      "101",
                                             "--table",     "1",
                                             "--chair",     "0",
                                             "--seats",     "4",
                                             "--onlookers", "0",
                                             "--options",   "0",
                                             "--bot-seats", "1" };
        arguments.insert(arguments.end(), lobby_options.begin(), lobby_options.end());
        m_lobby = std::make_unique<LobbyProcess>(arguments);
        const std::string spawned = m_lobby->wait_for("spawned ");
        ASSERT_FALSE(spawned.empty()) << m_lobby->log();
        m_client_pid = std::atoi(spawned.c_str() + 8);
    }

    // The button `name` pressed once the scene has shown it since the dump's mark.
    void press(SceneDump& dump, const std::string& name, const std::string& what)
    {
        const std::string error = m_window.press(dump, name, what);
        ASSERT_TRUE(error.empty()) << error << "\n" << server_log();
    }

    // A copy in build/<config>/e2e-screens, named after the test.
    static void keep_screen(const std::filesystem::path& shot, const std::string& name)
    {
        const auto kept = std::filesystem::path(QULI_BINARY_DIR) / "e2e-screens";
        std::filesystem::create_directories(kept);
        std::error_code ignored;
        std::string test = test_name();
        std::replace(test.begin(), test.end(), '/', '-'); // a parameterised test's "name/label"
        std::filesystem::copy_file(shot, kept / (test + "-" + name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    bool client_exited() { return !m_lobby->wait_for("client exited", 10ms).empty(); }
    // The client's windows besides its frame (its boxes) once there is one, or none after the
    // time-out.
    std::vector<std::string> wait_for_boxes(std::chrono::milliseconds timeout = kSettle) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<std::string> boxes = m_window.other_windows(m_client_pid);
        while (boxes.empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            boxes = m_window.other_windows(m_client_pid);
        }
        return boxes;
    }
    // The player closes the lost connection's box as soon as it is up (else it counts its 15 s
    // before the client ends), and the client ends; the lobby goes with it, so that another can
    // start the client again.
    void answer_the_lost_connection()
    {
        if (e2e::have_display()) {
            const std::vector<std::string> boxes = wait_for_boxes();
            ASSERT_EQ(boxes.size(), 1u) << "the lost connection's box";
            ASSERT_TRUE(TableWindow::press_key(boxes[0], "Return"));
        }
        ASSERT_FALSE(m_lobby->wait_for("client exited", 30s).empty()) << m_lobby->log();
        m_lobby.reset();
    }
    // Whether the client's windows besides its frame are all gone before `deadline`.
    bool boxes_gone_before(std::chrono::steady_clock::time_point deadline) const
    {
        for (;;) {
            if (m_window.other_windows(m_client_pid).empty())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(100ms);
        }
    }
    // The lines of the client's daily log (in its program folder) that hold `part`.
    std::vector<std::string> client_log(const std::string& part) const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_folders.program_dir())) {
            if (entry.path().extension() != ".log")
                continue;
            std::ifstream file(entry.path());
            for (std::string line; std::getline(file, line);)
                if (line.find(part) != std::string::npos)
                    found.push_back(line);
        }
        return found;
    }

    // The server's "final N CHAIR TILE..." lines of a hand, by chair.
    std::map<int, std::string> server_finals(int hand)
    {
        std::map<int, std::string> finals;
        const std::string prefix = "final " + std::to_string(hand) + " ";
        for (const std::string& line : m_server->lines())
            if (line.rfind(prefix, 0) == 0)
                finals[std::atoi(line.c_str() + prefix.size())] = line;
        return finals;
    }
    // The server's lines of hand N, from its deal to its result.
    std::vector<std::string> hand_lines(int hand)
    {
        std::vector<std::string> lines;
        bool inside = false;
        for (const std::string& line : m_server->lines()) {
            if (line.rfind("hand " + std::to_string(hand) + " ", 0) == 0)
                inside = true;
            if (inside)
                lines.push_back(line);
            if (line.rfind("result " + std::to_string(hand) + " ", 0) == 0)
                break;
        }
        return lines;
    }
    // In hand N, chair 0's discards and the times the server discarded for it when its time ran out.
    struct OwnDiscards
    {
        int discards { 0 };
        int timeouts { 0 };
    };
    OwnDiscards own_discards(int hand)
    {
        OwnDiscards counted;
        for (const std::string& line : hand_lines(hand)) {
            counted.discards += line.rfind("discard 0 ", 0) == 0;
            counted.timeouts += line.rfind("timeout 0 discard", 0) == 0;
        }
        return counted;
    }
    // The server never had to act for chair 0 (timeout 0 ...) and never saw it act late (late 0 ...).
    void expect_client_acted_in_time()
    {
        for (const std::string& line : m_server->lines()) {
            EXPECT_NE(line.rfind("timeout 0 ", 0), 0u) << line;
            EXPECT_NE(line.rfind("late 0 ", 0), 0u) << line;
        }
    }
    std::string server_log()
    {
        std::string all;
        for (const auto& line : m_server->lines())
            all += line + "\n";
        // A server that went before its test had done with it says so in no line of its own.
        if (const std::string ending = m_server->ending(); !ending.empty())
            all += "(the server " + ending + ")\n";
        return all;
    }
    static std::string test_name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    nettest::KeyFileFixture m_keys;
    ClientFolders m_folders { "game" };
    std::unique_ptr<nettest::TestServerProcess> m_server;
    std::unique_ptr<LobbyProcess> m_lobby;
    TableWindow m_window;
    pid_t m_client_pid { -1 };
};

// The tiles of a line after its first `skip` words, sorted.
inline std::vector<int> sorted_tiles(const std::string& line, int skip)
{
    std::istringstream words(line);
    std::string word;
    for (int i = 0; i < skip && words >> word; ++i) {
    }
    std::vector<int> tiles;
    for (int tile; words >> tile;)
        tiles.push_back(tile);
    std::sort(tiles.begin(), tiles.end());
    return tiles;
}

} // namespace e2e
