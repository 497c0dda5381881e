#pragma once
// What the pane tests share: the one QApplication and GUI queue of the test program, and a loop
// that runs the GUI thread until a condition holds.

#include "../GuiWait.h"
#include "../TestApp.h"
#include "platform/qt/GuiQueue.h"

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace panes_test {

// The GUI queue of the test program, made once after the application; never destroyed, like it.
inline platform::GuiQueue& gui()
{
    client_test::app();
    static platform::GuiQueue* queue =
        platform::GuiQueue::current() ? platform::GuiQueue::current() : new platform::GuiQueue;
    return *queue;
}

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
