#pragma once
// A window manager of the test's own on the display (openbox): the client's window gets a frame and
// size hints that hold, as on a player's desktop. Ended with the object.

#include <chrono>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace e2e {

class WindowManager
{
public:
    WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool start()
    {
        char name[] = "openbox";
        char* argv[] = { name, nullptr };
        if (::posix_spawnp(&m_pid, "openbox", nullptr, nullptr, argv, environ) != 0) {
            m_pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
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
    pid_t m_pid { -1 };
};

} // namespace e2e
