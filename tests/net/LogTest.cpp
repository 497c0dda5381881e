/*
 * Checks the text and file name that the transport log produces from its prefix, flags and clock.
 * Most tests use a fixture that puts a fake clock and a capture function in place, so entries end
 * up in a vector instead of a file. The last test leaves the capture out and reads back a real day
 * file. Prefix, flags, clock, capture and folder are shared by the whole process, so each test has
 * to put back what it changes.
 */
#include "net/NkbLog.h"

#include "platform/Clock.h"
#include "platform/DailyLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace net;

namespace {

struct Entry
{
    std::string file;
    std::string text;
};

// Captures what the transport log hands to the shared sink, at a fixed local time.
class TransportLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::LocalTime t;
        t.year = 2026;
        t.month = 2;
        t.day = 3;
        t.hour = 9;
        t.minute = 5;
        t.second = 7;
        m_clock.set_local_time(t);
        Nkb_LogSetClock(&m_clock);
        Nkb_LogInit(kLogDefaultPrefix, kLogDefaultFlags);
        platform::DailyLog::instance().set_capture([this](std::string_view file, std::string_view text) {
            // The capture runs on whichever thread logs, and one test logs from eight at once, so
            // entries are added under the lock.
            std::lock_guard guard(m_lock);
            m_entries.push_back({ std::string(file), std::string(text) });
        });
    }
    void TearDown() override
    {
        // The capture goes first because it writes into this object, and the clock is unset before
        // m_clock is destroyed.
        platform::DailyLog::instance().set_capture(nullptr);
        Nkb_LogInit(kLogDefaultPrefix, kLogDefaultFlags);
        Nkb_LogSetClock(nullptr);
    }
    std::vector<Entry> entries()
    {
        std::lock_guard guard(m_lock);
        return m_entries;
    }

    platform::FakeClock m_clock;
    std::mutex m_lock;
    std::vector<Entry> m_entries;
};

} // namespace

TEST_F(TransportLog, FrameworkPrefixAndFlagsGiveTheDailyLine)
{
    Nkb_LogInit("Game", 0xA001D);
    Nkb_Log("%s", "abc");
    auto got = entries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].file, "Game20260203.log");
    EXPECT_EQ(got[0].text, "2026/02/03  09:05:07  abc\r\n");
}

TEST_F(TransportLog, WithoutTheFileFlagNothingIsWritten)
{
    Nkb_LogInit(nullptr, 0x8);
    Nkb_Log("dropped %d", 1);
    EXPECT_TRUE(entries().empty());
}

TEST_F(TransportLog, NullPrefixAndZeroFlagsKeepTheCurrentOnes)
{
    // The defaults from SetUp stay in force, as the file name with the default prefix shows.
    Nkb_LogInit(nullptr, 0);
    Nkb_Log("x");
    auto got = entries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].file, "NKBLog20260203.log");
    EXPECT_EQ(got[0].text, "2026/02/03  09:05:07  x\r\n");

    // This flag alone still gives date and time, but the entry no longer gets its "\r\n".
    Nkb_LogInit(nullptr, kLogToFile);
    Nkb_Log("no line end");
    EXPECT_EQ(entries().back().text, "2026/02/03  09:05:07  no line end");
}

TEST_F(TransportLog, TextIsNeverAFormatAndLongMessagesAreWhole)
{
    // The conversions arrive as an argument and must come out unchanged. A second formatting pass
    // would act on them and turn "%%" into "%".
    std::string hostile = "%s%n%x%%";
    Nkb_Log("%s", hostile.c_str());
    std::string big(10000, 'q');
    Nkb_Log("[%s]", big.c_str());
    auto got = entries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, "2026/02/03  09:05:07  %s%n%x%%\r\n");
    // The date and time with their spaces take 22 characters, the brackets 2 and the line end 2,
    // so the entry has 10026.
    EXPECT_EQ(got[1].text.size(), 22 + big.size() + 2 + 2);
}

TEST_F(TransportLog, AfterCloseEntriesAreDropped)
{
    Nkb_LogClose();
    Nkb_Log("late");
    EXPECT_TRUE(entries().empty());
}

TEST_F(TransportLog, ThreadsWriteWholeEntries)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                Nkb_Log("thread %d entry %d", t, i);
        });
    for (auto& th : threads)
        th.join();
    auto got = entries();
    ASSERT_EQ(got.size(), 1600u);
    for (const auto& e : got) {
        ASSERT_EQ(e.text.rfind("2026/02/03  09:05:07  thread ", 0), 0u);
        ASSERT_EQ(e.text.substr(e.text.size() - 2), "\r\n");
    }
}

TEST(TransportLogFile, AppendsToTheDayFileInTheLogFolder)
{
    // Process id and random number keep runs at the same time out of each other's folders.
    auto dir = std::filesystem::temp_directory_path() /
               ("quli-net-log-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(dir);
    auto previous = platform::DailyLog::instance().folder();
    platform::DailyLog::instance().set_folder(dir);
    platform::FakeClock clock;
    platform::LocalTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 31;
    t.hour = 23;
    t.minute = 59;
    t.second = 58;
    clock.set_local_time(t);
    Nkb_LogSetClock(&clock);
    Nkb_LogInit("Game", 0xA001D);
    Nkb_Log("one");
    Nkb_Log("two");
    // Settings are put back before the first ASSERT, which would leave the function at once and
    // keep the log pointing at the local clock.
    Nkb_LogInit(kLogDefaultPrefix, kLogDefaultFlags);
    Nkb_LogSetClock(nullptr);
    platform::DailyLog::instance().set_folder(previous);

    std::FILE* f = std::fopen((dir / "Game20261231.log").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[256] = {};
    std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buffer, n), "2026/12/31  23:59:58  one\r\n2026/12/31  23:59:58  two\r\n");
    std::filesystem::remove_all(dir);
}
