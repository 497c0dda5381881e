#pragma once
// Test helpers around the test game server: it runs as a child process with its commands on a
// pipe and its event lines collected by a reader thread; a key file fixture gives it random keys.

#include <algorithm>
#include <array>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace nettest {

inline std::string server_binary()
{
    return std::string(QULI_BINARY_DIR) + "/bin/quli-testserver";
}

// A key file with random keys, mode 0600, in a fresh temporary folder.
class KeyFileFixture
{
public:
    KeyFileFixture()
    {
        m_dir =
            std::filesystem::temp_directory_path() / ("quli-keys-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(m_dir);
        std::mt19937 rng(std::random_device {}());
        for (auto& b : game)
            b = static_cast<std::uint8_t>(rng());
        std::string hex;
        char digits[3];
        for (auto b : game) {
            std::snprintf(digits, sizeof digits, "%02x", b);
            hex += digits;
        }
        std::ofstream(path()) << "[KEYS]\r\nGame=" << hex << "\r\nLobby=" << hex << "\r\n";
        ::chmod(path().c_str(), 0600);
    }
    ~KeyFileFixture()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string path() const { return (m_dir / "keys.ini").string(); }
    std::array<std::uint8_t, 16> game {};

private:
    std::filesystem::path m_dir;
};

class TestServerProcess
{
public:
    // How long the server may take to start or to confirm a command on a loaded machine.
    static constexpr int kAnswerMs = 10000;

    explicit TestServerProcess(const std::string& keys_file = "", const std::vector<std::string>& extra = {})
    {
        int in_pipe[2], out_pipe[2];
        if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
        posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
        posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
        std::vector<std::string> args { server_binary(), "--listen", "127.0.0.1:0" };
        if (!keys_file.empty()) {
            args.push_back("--keys");
            args.push_back(keys_file);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        m_commands = in_pipe[1];
        m_output = out_pipe[0];
        m_reader = std::thread([this] { read_lines(); });
        std::string first = wait_for("listening ", kAnswerMs);
        std::size_t colon = first.rfind(':');
        if (colon != std::string::npos)
            m_port = std::atoi(first.c_str() + colon + 1);
    }
    ~TestServerProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        ::close(m_commands);
        m_reader.join();
        ::close(m_output);
    }
    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    // Waits for the server to end by itself; its exit status, or -1 when it still runs.
    int wait_exit(int timeout_ms)
    {
        if (m_pid <= 0)
            return -1;
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
        if (pidfd < 0)
            return -1;
        pollfd p { pidfd, POLLIN, 0 };
        const bool ended = ::poll(&p, 1, timeout_ms) == 1;
        ::close(pidfd);
        int status = 0;
        if (!ended || ::waitpid(m_pid, &status, 0) != m_pid)
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }

    // Sends a command and waits for the server to confirm it.
    bool command(const std::string& line)
    {
        return write_line(line) && !wait_for("ok " + line, kAnswerMs).empty();
    }
    bool write_line(const std::string& line)
    {
        std::string text = line + "\n";
        return ::write(m_commands, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // The first line not yet taken that starts with `prefix`; empty on time-out.
    std::string wait_for(const std::string& prefix, int timeout_ms)
    {
        std::unique_lock lock(m_lock);
        std::string found;
        m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
            for (std::size_t i = m_taken; i < m_lines.size(); ++i)
                if (m_lines[i].rfind(prefix, 0) == 0) {
                    found = m_lines[i];
                    m_taken = i + 1;
                    return true;
                }
            return false;
        });
        return found;
    }
    // Whether a line starting with `prefix` came (or comes within the time-out); takes nothing.
    bool has_line(const std::string& prefix, int timeout_ms)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
            return std::any_of(m_lines.begin(), m_lines.end(),
                               [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        });
    }
    std::vector<std::string> lines()
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }

private:
    void read_lines()
    {
        std::string pending;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(m_output, buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending.append(buffer, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                std::lock_guard lock(m_lock);
                m_lines.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
                m_changed.notify_all();
            }
        }
    }

    pid_t m_pid { -1 };
    int m_port { 0 };
    int m_commands { -1 };
    int m_output { -1 };
    std::thread m_reader;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::size_t m_taken { 0 };
};

} // namespace nettest
