#pragma once
// A program a test runs beside itself (a test server, a lobby, a web site, a proxy, a window
// manager), owned for the life of the object and never outliving the test:
//   - it runs in a process group of its own, and stop() (the destructor too) asks the whole group
//     to end, kills it after a grace time and reaps the program, so a failed check, a thrown
//     exception or an early return leaves nothing running;
//   - it is killed when the test program dies (a crash, an abort, a sanitizer's report), so that
//     no peer is left holding the test's output open, which would keep ctest waiting on it;
//   - it inherits no descriptor but its standard streams, so no other peer's pipe stays open in it.
// Start it from a thread that outlives it (the test's own): the kill on the parent's death follows
// the thread that started it. Free of the test framework.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace harness {

// Descriptors to become the child's standard input, output and error; -1 keeps the test's own.
struct ChildStreams
{
    int in { -1 };
    int out { -1 };
    int err { -1 };
};

class ChildProcess
{
public:
    // How long stop() lets the program end by itself after being asked, before killing it.
    static constexpr std::chrono::milliseconds kGrace { 5000 };

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    // Starts `arguments[0]` (looked up on PATH when it holds no '/') with the rest as its
    // arguments; whether it started.
    bool start(const std::vector<std::string>& arguments, ChildStreams streams = {})
    {
        if (m_pid > 0 || arguments.empty())
            return false;
        const std::string program = find_program(arguments.front());
        if (program.empty())
            return false;
        // Everything the child needs is made here: between fork and exec it may only make calls
        // that take no lock, since other threads of the test may hold one.
        std::vector<std::string> text = arguments;
        std::vector<char*> argv;
        for (std::string& a : text)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0)
            return false;
        if (pid == 0)
            become(program.c_str(), argv.data(), streams, parent);
        ::setpgid(pid, pid); // also here, so the group stands before the child gets to run
        m_pid = pid;
        return true;
    }

    pid_t pid() const { return m_pid; }
    bool started() const { return m_pid > 0; }

    // Sends `signal` to the program's process group.
    void signal(int signal) const
    {
        if (m_pid > 0)
            ::kill(-m_pid, signal);
    }

    // Waits up to `timeout` for the program to end by itself and reaps it (what it left in its
    // group is killed): its wait status, or nullopt while it runs (or when none was started).
    std::optional<int> wait(std::chrono::milliseconds timeout)
    {
        if (m_pid <= 0)
            return m_status;
        if (!ended_within(timeout))
            return std::nullopt;
        reap();
        return m_status;
    }

    // Asks the program's group to end with `request` (SIGTERM unless told; 0 asks nothing, for a
    // program already told by other means, such as its input closing), kills the group after
    // `grace` and reaps the program; its wait status.
    std::optional<int> stop(int request = SIGTERM, std::chrono::milliseconds grace = kGrace)
    {
        if (m_pid <= 0)
            return m_status;
        if (request != 0)
            ::kill(-m_pid, request);
        if (!ended_within(grace)) {
            ::kill(-m_pid, SIGKILL);
            ended_within(std::chrono::hours(1));
        }
        reap();
        return m_status;
    }

private:
    // Whether the program has ended within `timeout`; it stays unreaped, so that its process id,
    // and with it its group's, cannot be taken by another process before reap().
    bool ended_within(std::chrono::milliseconds timeout) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            siginfo_t info {};
            const int got = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
            if ((got == 0 && info.si_pid == m_pid) || (got < 0 && errno == ECHILD))
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Kills what the ended program left in its group and takes its status (an exit status of 255
    // when it was lost).
    void reap()
    {
        ::kill(-m_pid, SIGKILL);
        int status = 0;
        pid_t got;
        do
            got = ::waitpid(m_pid, &status, 0);
        while (got < 0 && errno == EINTR);
        m_status = got == m_pid ? status : 255 << 8;
        m_pid = -1;
    }

    // The path of `name`: itself when it holds a '/', else the first executable file of that name
    // on PATH; empty when there is none.
    static std::string find_program(const std::string& name)
    {
        if (name.find('/') != std::string::npos)
            return name;
        const char* path = std::getenv("PATH");
        std::string folders = path && *path ? path : "/usr/bin:/bin";
        for (std::size_t at = 0; at <= folders.size();) {
            std::size_t end = folders.find(':', at);
            if (end == std::string::npos)
                end = folders.size();
            const std::string folder = end > at ? folders.substr(at, end - at) : ".";
            const std::string candidate = folder + "/" + name;
            struct stat info
            {
            };
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
            at = end + 1;
        }
        return {};
    }

    // The child's side, up to exec: calls that take no lock only.
    [[noreturn]] static void become(const char* program, char* const* argv, ChildStreams streams,
                                    pid_t parent)
    {
        ::setpgid(0, 0);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(126); // the test already ended
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int wanted[3] = { streams.in, streams.out, streams.err };
        for (int fd = 0; fd < 3; ++fd)
            if (wanted[fd] >= 0 && ::dup2(wanted[fd], fd) < 0)
                ::_exit(126);
        ::close_range(3, ~0U, 0);
        ::execv(program, argv);
        ::_exit(127);
    }

    pid_t m_pid { -1 };
    std::optional<int> m_status;
};

} // namespace harness
