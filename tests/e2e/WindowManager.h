#pragma once
// A window manager of the test's own on the display (openbox): the client's window gets a frame
// with a title bar, size hints that hold, and maximise and restore. Ended with the test.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

class WindowManager
{
public:
    WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Starts it and waits until it manages the screen (wmctrl finds it), at most ten seconds.
    bool start()
    {
        char name[] = "openbox";
        char* argv[] = { name, nullptr };
        if (::posix_spawnp(&m_pid, "openbox", nullptr, nullptr, argv, environ) != 0) {
            m_pid = -1;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!is_managing()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    ~WindowManager()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }

private:
    // Whether a window manager has announced itself on the display (`wmctrl -m` succeeds).
    static bool is_managing()
    {
        char name[] = "wmctrl";
        char flag[] = "-m";
        char* argv[] = { name, flag, nullptr };
        posix_spawn_file_actions_t quiet;
        ::posix_spawn_file_actions_init(&quiet);
        ::posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const bool spawned = ::posix_spawnp(&pid, "wmctrl", &quiet, nullptr, argv, environ) == 0;
        ::posix_spawn_file_actions_destroy(&quiet);
        int status = 0;
        return spawned && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    pid_t m_pid { -1 };
};

} // namespace e2e
