#pragma once
// What the pane tests share: the one QApplication of the test program, a GUI queue for each test,
// and a loop that runs the GUI thread until a condition holds.

#include "../GuiWait.h"
#include "../TestApp.h"
#include "platform/qt/GuiQueue.h"

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace panes_test {

// The GUI queue of one test, made after the application: the queue that already stands (a frame
// fixture's) or one of its own, destroyed with this object. Declare it before the widgets that use
// it. No queue outlives its test, so the next test finds none standing but what it makes itself
// (a queue kept for the whole program was no longer the current one once a frame fixture had made
// and destroyed its own, and the panes made after that found none).
class TestQueue
{
public:
    TestQueue()
    {
        client_test::app();
        if (!platform::GuiQueue::current())
            m_own = std::make_unique<platform::GuiQueue>();
        m_queue = platform::GuiQueue::current();
    }
    TestQueue(const TestQueue&) = delete;
    TestQueue& operator=(const TestQueue&) = delete;

    platform::GuiQueue& queue() const { return *m_queue; }

private:
    std::unique_ptr<platform::GuiQueue> m_own;
    platform::GuiQueue* m_queue { nullptr };
};

// Runs the event loop until `done` holds or `limit` has passed; returns `done()`.
template <typename Done>
bool pump_until(Done done,
                std::chrono::milliseconds limit = std::chrono::milliseconds(client_test::kSettleMs))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

inline void pump_for(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A fresh folder for one test, below the system's temporary folder.
inline std::filesystem::path test_dir(const char* what)
{
    auto dir = std::filesystem::temp_directory_path() /
               ("quli-panes-" + std::to_string(::getpid()) + "-" + what + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace panes_test
