// The test lobby in this process: a record that is still being handled when the lobby ends is
// answered and its answer joined, so that the lobby ends cleanly; a client's end is told with
// its status, and with the time since the endpoint closed only when it did.

#include "tools/testlobby/TestLobby.h"

#include "tests/platform/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The ids of this process's threads.
std::set<int> thread_ids()
{
    std::set<int> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(std::stoi(entry.path().filename().string()));
    return ids;
}

// Whether thread `tid` is blocked in a write(2) to `fd` (its /proc syscall line: number, arguments).
bool writing_to(int tid, int fd)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    std::string first_argument;
    if (!(in >> number >> first_argument))
        return false;
    return number == SYS_write && std::stol(first_argument, nullptr, 16) == fd;
}

// Polls `done` every few milliseconds up to ten seconds.
template <typename Done> bool within_seconds(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class TestLobbyEnd : public ::testing::Test
{
protected:
    platformtest::RuntimeFolder m_runtime { "quli-testlobby-" + std::to_string(::getpid()) };
};

TEST_F(TestLobbyEnd, AGuestsRecordInHandWhenTheLobbyEndsIsAnsweredAndJoined)
{
    // The lobby writes its lines into a pipe that the test holds full, so that the handler of a
    // guest's 0x9108 stops in its first line until the test lets it go on.
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    std::FILE* lines = ::fdopen(out[1], "w");
    ASSERT_NE(lines, nullptr);
    const std::set<int> before = thread_ids();
    auto lobby = std::make_unique<testlobby::TestLobby>(testlobby::Table {}, platform::CipherKey {}, lines);
    ASSERT_TRUE(lobby->open());
    std::set<int> endpoint_threads;
    std::ranges::set_difference(thread_ids(), before,
                                std::inserter(endpoint_threads, endpoint_threads.end()));
    ASSERT_EQ(endpoint_threads.size(), 2u) << "the endpoint's reader and handler";

    const int flags = ::fcntl(out[1], F_GETFL);
    ASSERT_EQ(::fcntl(out[1], F_SETFL, flags | O_NONBLOCK), 0);
    const std::string filler(4096, '.');
    while (::write(out[1], filler.data(), filler.size()) > 0) {
    }
    while (::write(out[1], filler.data(), 1) > 0) {
    }
    ASSERT_EQ(::fcntl(out[1], F_SETFL, flags), 0);

    // A guest asks for the details of user 101 (the table's own user) as the lobby ends.
    const platform::LobbyRecord details { 0x9108, 0x7FFF0001u, 101, {} };
    ASSERT_TRUE(platform::lobby_post(lobby->handle(), details));
    int handler = 0;
    ASSERT_TRUE(within_seconds([&] {
        for (int tid : endpoint_threads)
            if (writing_to(tid, out[1]))
                handler = tid;
        return handler != 0;
    })) << "the handler never wrote its line";
    const int reader = *std::ranges::find_if(endpoint_threads, [&](int tid) { return tid != handler; });

    std::thread ending([&] { lobby.reset(); });
    // The end has begun once the endpoint's reader has gone: its close now waits for the handler.
    ASSERT_TRUE(within_seconds([&] { return !thread_ids().contains(reader); }));
    std::thread drain([&] {
        char buffer[4096];
        while (::read(out[0], buffer, sizeof buffer) > 0) {
        }
    });
    ending.join();
    std::fclose(lines);
    drain.join();
    ::close(out[0]);
    EXPECT_EQ(lobby, nullptr);
}

// The lobby's event lines, written to a file of the test's.
std::string lines_of(std::FILE* out)
{
    std::fflush(out);
    std::rewind(out);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, n);
    return text;
}

TEST_F(TestLobbyEnd, AClientsEndIsToldWithItsStatusAndATimeOnlyAfterAVanish)
{
    struct Case
    {
        bool vanish;
        const char* program;
        const char* expected; // the line's start
        bool timed;
    };
    for (const Case& c : { Case { false, "/bin/true", "client exited 0\n", false },
                           Case { false, "/bin/false", "client exited 1\n", false },
                           Case { true, "/bin/true", "client exited 0 after ", true } }) {
        SCOPED_TRACE(c.program + std::string(c.vanish ? " after a vanish" : ""));
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        {
            testlobby::TestLobby lobby(testlobby::Table {}, platform::CipherKey {}, out);
            ASSERT_TRUE(lobby.open());
            if (c.vanish)
                lobby.vanish();
            ASSERT_TRUE(lobby.spawn_client(c.program));
            lobby.wait_for_clients();
        } // its end joins the watcher that wrote the line
        const std::string text = lines_of(out);
        std::fclose(out);
        const std::size_t at = text.find("client exited ");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.compare(at, std::strlen(c.expected), c.expected), 0) << text;
        EXPECT_EQ(text.find(" ms", at) != std::string::npos, c.timed) << text;
        EXPECT_EQ(text.find("-1"), std::string::npos) << text;
    }
}

} // namespace
