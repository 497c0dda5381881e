#pragma once
// The quli program at a table, in real processes: the test game server (which lets the table be
// entered), the test lobby that starts quli with its hand-over line, and a folder of their own
// (keys, runtime and data folders, and a program folder of its own: a hard link to the program
// beside links to the built assets, where the program writes its daily log). Under an X server quli draws on
// it; without one it runs on Qt's offscreen platform. Used by the end-to-end test and by the benchmarks of
// the running program; no test framework.

#include "../net/TestServerProcess.h"
#include "ClientFolders.h"
#include "Display.h"
#include "LobbyProcess.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace e2e {

class QuliSession
{
public:
    QuliSession()
    {
        m_dir = prepare_client_folders("quli-q", m_keys.path());
        ::setenv("QULI_TEST_BOX_SECONDS", "1", 1);
        ::setenv("QT_QPA_PLATFORM", have_display() ? "xcb" : "offscreen", 1);
        m_previous_folder = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
        m_server = std::make_unique<nettest::TestServerProcess>(m_keys.path());
    }
    ~QuliSession()
    {
        m_lobby.reset();
        m_server.reset();
        std::error_code ignored;
        std::filesystem::current_path(m_previous_folder, ignored);
        std::filesystem::remove_all(m_dir, ignored);
    }

    // The server set to let the table be entered, then the lobby that starts the client (quli
    // unless another is named); false when the server did not start or took no command.
    bool start(const std::string& program = QULI_PROGRAM)
    {
        if (m_server->port() <= 0 || !m_server->command("reply 200110 200500 -"))
            return false;
        const std::string own = own_program(program);
        m_lobby = std::make_unique<LobbyProcess>(
            std::vector<std::string> { "--client", own, "--port", std::to_string(m_server->port()), "--user",
                                       "101", "--table", "12", "--chair", "1", "--seats", "4" });
        const std::string spawned = m_lobby->wait_for("spawned ");
        if (spawned.empty())
            return false;
        m_client_pid = std::atoi(spawned.c_str() + 8);
        return m_client_pid > 0;
    }

    // The first line of the program's log that holds `part`, or nothing after the time-out.
    std::optional<std::string> wait_log(const std::string& part, std::chrono::milliseconds timeout,
                                        std::chrono::milliseconds poll = std::chrono::milliseconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto line = find_log(part))
                return line;
            if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(poll);
        }
    }
    std::optional<std::string> find_log(const std::string& part) const
    {
        std::error_code none;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir / "program", none)) {
            if (entry.path().extension() != ".log")
                continue;
            std::ifstream file(entry.path());
            std::string line;
            while (std::getline(file, line))
                if (line.find(part) != std::string::npos)
                    return line;
        }
        return std::nullopt;
    }

    // The lobby goes: quli ends by itself at its next lobby check (once a second). Its exit
    // status (-1 when it did not end within that second and what a busy machine adds).
    int end()
    {
        if (!m_lobby || !m_lobby->command("vanish"))
            return -1;
        const std::string exited = m_lobby->wait_for("client exited ", std::chrono::seconds(1) + kSettle);
        int status = -1;
        if (exited.empty() || std::sscanf(exited.c_str(), "client exited %d", &status) != 1)
            return -1;
        m_lobby->command("quit");
        return status;
    }

    pid_t client_pid() const { return m_client_pid; }
    LobbyProcess& lobby() { return *m_lobby; }
    nettest::TestServerProcess& server() { return *m_server; }
    const std::filesystem::path& folder() const { return m_dir; }

private:
    // The program linked into the session's program folder with the assets beside it.
    std::string own_program(const std::string& built)
    {
        const std::filesystem::path from(built);
        const std::filesystem::path folder = m_dir / "program";
        const std::filesystem::path to = folder / from.filename();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        std::filesystem::remove(to, error);
        std::filesystem::create_hard_link(from, to, error);
        if (error)
            std::filesystem::copy_file(from, to, error);
        for (const char* asset : { "skins", "res", "sound" })
            if (std::filesystem::exists(from.parent_path() / asset))
                std::filesystem::create_directory_symlink(
                    std::filesystem::canonical(from.parent_path() / asset), folder / asset, error);
        return to.string();
    }

    nettest::KeyFileFixture m_keys;
    std::filesystem::path m_dir;
    std::filesystem::path m_previous_folder;
    std::unique_ptr<nettest::TestServerProcess> m_server;
    std::unique_ptr<LobbyProcess> m_lobby;
    pid_t m_client_pid { -1 };
};

} // namespace e2e
