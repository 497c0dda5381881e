#pragma once
// A test peer as a child process, with a pipe on its standard input (commands) and its standard
// output (its event lines): the test lobby (whose output the client it started shares) and the
// table's web site.

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// A program (found on PATH when the name has no '/') with a pipe on its standard input and output.
class PeerProcess
{
public:
    PeerProcess(const std::string& program, const std::vector<std::string>& arguments)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const auto& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execvp(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
    }
    ~PeerProcess()
    {
        if (m_stdin >= 0)
            ::close(m_stdin);
        if (m_pid > 0) {
            int status = 0;
            for (int i = 0; i < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(50ms);
            if (::waitpid(m_pid, &status, WNOHANG) == 0) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
        if (m_stdout >= 0)
            ::close(m_stdout);
    }

    // Whether the whole line was written.
    bool command(const std::string& line)
    {
        std::string text = line + "\n";
        return ::write(m_stdin, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    pid_t pid() const { return m_pid; }
    // Asks a peer that runs until it is ended to end (the destructor then waits for it).
    void terminate()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }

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

    pid_t m_pid { -1 };
    int m_stdin { -1 };
    int m_stdout { -1 };
    std::string m_partial;
    std::vector<std::string> m_lines;
    std::size_t m_next { 0 };
};

// The test lobby.
class LobbyProcess : public PeerProcess
{
public:
    explicit LobbyProcess(const std::vector<std::string>& arguments) : PeerProcess(QULI_TESTLOBBY, arguments)
    {
    }
};

} // namespace e2e
