#pragma once
// A window manager of the test's own on the display (openbox): the client's window gets a frame
// with a title bar, size hints that hold, and maximise and restore. Ended with the test.

#include "../harness/ChildProcess.h"

#include <chrono>
#include <fcntl.h>
#include <optional>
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
        if (!m_process.start({ "openbox" }))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!is_managing()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    // Whether a window manager has announced itself on the display (`wmctrl -m` succeeds).
    static bool is_managing()
    {
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        harness::ChildProcess check;
        const bool started = check.start({ "wmctrl", "-m" }, { .out = quiet, .err = quiet });
        if (quiet >= 0)
            ::close(quiet);
        const std::optional<int> status = started ? check.wait(std::chrono::seconds(10)) : std::nullopt;
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

    harness::ChildProcess m_process; // ended with the test
};

} // namespace e2e
