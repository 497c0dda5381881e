#pragma once
// Test helpers around the test game server: it runs as a child process with its commands on a
// pipe and its event lines collected by a reader thread, and ends with the object (or with the test
// program, should that die); a key file fixture gives it random keys.

#include "../harness/ChildProcess.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
        if (::pipe2(in_pipe, O_CLOEXEC) != 0)
            return;
        if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
            ::close(in_pipe[0]);
            ::close(in_pipe[1]);
            return;
        }
        std::vector<std::string> args { server_binary(), "--listen", "127.0.0.1:0" };
        if (!keys_file.empty()) {
            args.push_back("--keys");
            args.push_back(keys_file);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        m_process.start(args, { .in = in_pipe[0], .out = out_pipe[1] });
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
        m_process.stop();
        if (m_commands >= 0)
            ::close(m_commands);
        if (m_reader.joinable())
            m_reader.join();
        if (m_output >= 0)
            ::close(m_output);
    }
    TestServerProcess(const TestServerProcess&) = delete;
    TestServerProcess& operator=(const TestServerProcess&) = delete;

    int port() const { return m_port; }
    pid_t pid() const { return m_process.pid(); }
    // Waits for the server to end by itself; its exit status, or -1 when it still runs.
    int wait_exit(int timeout_ms)
    {
        if (!m_process.started())
            return -1;
        const std::optional<int> status = m_process.wait(std::chrono::milliseconds(timeout_ms));
        if (!status)
            return -1;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128;
    }

    // How the server ended ("exited N", "was killed by signal N"); empty while it runs.
    std::string ending()
    {
        const std::optional<int> status = m_process.wait(std::chrono::milliseconds(0));
        if (!status)
            return {};
        return WIFEXITED(*status) ? "exited " + std::to_string(WEXITSTATUS(*status))
                                  : "was killed by signal " + std::to_string(WTERMSIG(*status));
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

    harness::ChildProcess m_process;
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
