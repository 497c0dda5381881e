/*
 * Checks the millisecond clocks across a wrap and a real sleep, and the daily log under several
 * threads and with a folder that cannot be used. The log is one shared instance, so each log test
 * sets its folder and puts "." back at the end.
 */
#include "platform/Clock.h"
#include "platform/DailyLog.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

TEST(Clock, FakeClockWrapsLikeTheTickCount)
{
    platform::FakeClock clock(0xFFFFFFF0u);
    std::uint32_t last = clock.now_ms();
    // 0xFFFFFFF0 + 0x20 passes 32 bits and leaves 0x10; the unsigned difference 0x10 - 0xFFFFFFF0
    // wraps back to 0x20.
    clock.advance(0x20);
    EXPECT_EQ(clock.now_ms(), 0x10u);
    EXPECT_EQ(clock.now_ms() - last, 0x20u); // elapsed time survives the wrap
}

TEST(Clock, SystemClockIsMonotonic)
{
    auto& clock = platform::SystemClock::instance();
    std::uint32_t a = clock.now_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(clock.now_ms() - a, 4u);
    EXPECT_GE(clock.local_time().year, 2024);
}

TEST(DailyLog, ThreadsWriteWholeEntriesToOneFile)
{
    auto dir = std::filesystem::temp_directory_path() / ("quli-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto& log = platform::DailyLog::instance();
    log.set_folder(dir);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&log, t] {
            for (int i = 0; i < 200; ++i)
                log.append("Game20260203.log", "writer " + std::to_string(t) + " entry\r\n");
        });
    for (auto& w : writers)
        w.join();
    // getline removes only the '\n', so a whole entry still ends in '\r'. Entries mixed together
    // would break the prefix, the ending or the count of 4 * 200.
    std::ifstream in(dir / "Game20260203.log", std::ios::binary);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        EXPECT_EQ(line.substr(0, 7), "writer ");
        EXPECT_EQ(line.back(), '\r');
        ++lines;
    }
    EXPECT_EQ(lines, 800);
    std::filesystem::remove_all(dir);
    log.set_folder(".");
}

TEST(DailyLog, UnopenableFileLosesTheEntryQuietly)
{
    auto& log = platform::DailyLog::instance();
    log.set_folder("/nonexistent-quli-folder");
    EXPECT_FALSE(log.append("Game.log", "x"));
    log.set_folder(".");
}
