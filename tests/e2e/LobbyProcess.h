#pragma once
// A test peer as a child process, with a pipe on its standard input (commands) and its standard
// output (its event lines): the test lobby (whose output the client it started shares) and the
// table's web site.

#include "../harness/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// How long a test waits for what a process of the table has to do or show (a line, a window, an
// exit): long enough for a loaded machine running many tests at once under the sanitizers, and
// free when it comes, since a wait ends as soon as it does.
constexpr std::chrono::milliseconds kSettle { 10000 };

// A program (found on PATH when the name has no '/') with a pipe on its standard input and output.
class PeerProcess
{
public:
    PeerProcess(const std::string& program, const std::vector<std::string>& arguments)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        std::vector<std::string> command { program };
        command.insert(command.end(), arguments.begin(), arguments.end());
        m_process.start(command, { .in = in[0], .out = out[1] });
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
    }
    // Its input closes, which ends a peer that reads commands (the lobby is told to quit first);
    // one still running after a while is killed with what it started in its process group.
    ~PeerProcess()
    {
        if (m_stdin >= 0)
            ::close(m_stdin);
        m_process.stop(0, kSettle);
        if (m_stdout >= 0)
            ::close(m_stdout);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Whether the whole line was written.
    bool command(const std::string& line)
    {
        std::string text = line + "\n";
        return ::write(m_stdin, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // As command, for a peer that may have stopped reading already: its closed input is no
    // fault (the write's SIGPIPE is blocked on this thread and taken back).
    bool command_quietly(const std::string& line)
    {
        sigset_t pipe_signal, before;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
        const bool written = command(line);
        const timespec now {};
        while (::sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return written;
    }
    pid_t pid() const { return m_process.pid(); }
    // Closes its input, as a script that has no more commands does.
    void close_input()
    {
        if (m_stdin >= 0)
            ::close(m_stdin);
        m_stdin = -1;
    }
    // Its wait status once it has ended by itself within `timeout`, nullopt while it runs.
    std::optional<int> ended(std::chrono::milliseconds timeout) { return m_process.wait(timeout); }
    // Asks a peer that runs until it is ended to end (the destructor then waits for it).
    void terminate() { m_process.signal(SIGTERM); }

    // The next line that starts with `prefix` (earlier lines are kept in the log), or empty after
    // the time-out.
    std::string wait_for(const std::string& prefix, std::chrono::milliseconds timeout = 10s)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            for (std::size_t i = m_next; i < m_lines.size(); ++i)
                if (m_lines[i].rfind(prefix, 0) == 0) {
                    m_next = i + 1;
                    return m_lines[i];
                }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_more(static_cast<int>(left.count())))
                return {};
        }
    }
    // The first line of the whole log that starts with `prefix`, whether or not a wait_for has
    // read past it (lines of the client and the lobby interleave as the machine lets them), or
    // empty after the time-out.
    std::string wait_for_anywhere(const std::string& prefix, std::chrono::milliseconds timeout = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            for (const std::string& line : m_lines)
                if (line.rfind(prefix, 0) == 0)
                    return line;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_more(static_cast<int>(left.count())))
                return {};
        }
    }
    // How many lines of the whole log start with `prefix`, after reading what comes for `settle`.
    std::size_t count_lines(const std::string& prefix, std::chrono::milliseconds settle)
    {
        const auto deadline = std::chrono::steady_clock::now() + settle;
        for (auto left = settle; left.count() > 0 && read_more(static_cast<int>(left.count()));)
            left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                         std::chrono::steady_clock::now());
        return static_cast<std::size_t>(
            std::count_if(m_lines.begin(), m_lines.end(),
                          [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    std::string log() const
    {
        std::string all;
        for (const auto& l : m_lines)
            all += l + "\n";
        return all;
    }

private:
    bool read_more(int timeout_ms)
    {
        pollfd entry { m_stdout, POLLIN, 0 };
        if (::poll(&entry, 1, timeout_ms) <= 0)
            return false;
        char buffer[4096];
        ssize_t got = ::read(m_stdout, buffer, sizeof(buffer));
        if (got <= 0)
            return false;
        m_partial.append(buffer, static_cast<std::size_t>(got));
        for (auto end = m_partial.find('\n'); end != std::string::npos; end = m_partial.find('\n')) {
            m_lines.push_back(m_partial.substr(0, end));
            m_partial.erase(0, end + 1);
        }
        return true;
    }

    harness::ChildProcess m_process;
    int m_stdin { -1 };
    int m_stdout { -1 };
    std::string m_partial;
    std::vector<std::string> m_lines;
    std::size_t m_next { 0 };
};

// The test lobby. It ends with the object: a lobby whose input closes would stay while its
// clients run, so it is told to quit (which ends them) first.
class LobbyProcess : public PeerProcess
{
public:
    explicit LobbyProcess(const std::vector<std::string>& arguments) : PeerProcess(QULI_TESTLOBBY, arguments)
    {
    }
    ~LobbyProcess() { command_quietly("quit"); }
    LobbyProcess(const LobbyProcess&) = delete;
    LobbyProcess& operator=(const LobbyProcess&) = delete;
};

} // namespace e2e
