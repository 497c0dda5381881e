// The test server under hostile peers on loopback: a peer streaming valid requests and never
// reading what it is sent, peers that never finish a greeting or a frame or stay idle, and a bad
// frame right behind a valid request. The server keeps its size and keeps answering the others.
#include "tests/net/TestServerProcess.h"
#include "tests/tools/RawClient.h"
#include "tests/tools/SocketLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <thread>

using namespace servertest;

namespace {

// The sanitizers' shadow memory and quarantine make the server larger.
#if defined(QULI_SANITIZE)
constexpr long kLargestServerKib = 512 * 1024;
#else
constexpr long kLargestServerKib = 96 * 1024;
#endif
// How long a peer waits for the server to do what it must (answer, close): long enough for a
// loaded machine, and free when it comes.
constexpr int kSettleMs = nettest::kSettleMs;

// Resident size of a process in KiB.
long resident_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

bool closed_by_peer(int fd, int timeout_ms)
{
    std::uint8_t buffer[4096];
    for (int waited = 0; waited <= timeout_ms; waited += 50) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return true;
    }
    return false;
}

} // namespace

TEST(HostilePeer, AFloodOfValidRequestsNeitherGrowsTheServerNorStopsItsAnswers)
{
    nettest::KeyFileFixture keys;
    nettest::TestServerProcess server(keys.path(), { "--partial-seconds", "3" });
    ASSERT_GT(server.port(), 0);
    SocketLink good(server.port(), keys.game.data());
    ASSERT_TRUE(good.connected());

    // The attacker writes version requests as fast as the socket takes them and reads nothing.
    std::atomic<bool> stop { false };
    std::atomic<long> sent { 0 };
    RawClient flood(server.port(), keys.game.data()); // open until the server closes it
    std::thread attacker([&] {
        Bytes burst;
        for (int i = 0; i < 2000; ++i) {
            Bytes one = flood.frames(201001, {});
            burst.insert(burst.end(), one.begin(), one.end());
        }
        ::fcntl(flood.fd(), F_SETFL, O_NONBLOCK);
        std::size_t at = 0;
        while (!stop) {
            pollfd p { flood.fd(), POLLOUT, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            if (p.revents & (POLLERR | POLLHUP))
                break;
            const ssize_t n = ::send(flood.fd(), burst.data() + at, burst.size() - at, MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN)
                break;
            if (n > 0) {
                sent += n;
                at = (at + static_cast<std::size_t>(n)) % burst.size();
            }
        }
    });

    long largest_kib = 0;
    std::uint32_t slowest_ms = 0;
    int answered = 0;
    for (int i = 0; i < 40; ++i) {
        const std::uint32_t start = platform::SystemClock::instance().now_ms();
        const LinkReply reply = good.Request(201001, {}, true);
        const std::uint32_t took = platform::SystemClock::instance().now_ms() - start;
        slowest_ms = std::max(slowest_ms, took);
        answered += reply.answered && reply.code == 10;
        largest_kib = std::max(largest_kib, resident_kib(server.pid()));
        good.Take(100);
    }
    stop = true;
    attacker.join();
    std::printf(
        "flood: %ld MiB sent by the attacker, server resident at most %ld MiB, slowest answer %u ms\n",
        sent.load() >> 20, largest_kib >> 10, slowest_ms);
    // Every request was answered within the link's own request time-out; how fast is the
    // benchmarks' business (the slowest answer is printed above).
    ::testing::Test::RecordProperty("slowest_answer_ms", static_cast<int>(slowest_ms));
    EXPECT_EQ(answered, 40);
    EXPECT_LT(largest_kib, kLargestServerKib);
    // The attacker left its answers unread and the server stopped reading it: its unread answers
    // or the frame left unfinished by the pause closed it, whichever deadline came first.
    EXPECT_TRUE(server.has_line("limit 2 ", kSettleMs));
    EXPECT_TRUE(server.has_line("closed 2", kSettleMs));
}

TEST(HostilePeer, APeerThatReadsNothingIsClosedWhenItsQueueIsFull)
{
    nettest::KeyFileFixture keys;
    nettest::TestServerProcess server(keys.path());
    ASSERT_GT(server.port(), 0);
    RawClient sleeper(server.port(), keys.game.data());
    ASSERT_FALSE(server.wait_for("greeting 1", kSettleMs).empty());
    ASSERT_TRUE(server.command("flood 211020 4000 3000")); // 12 MB for a peer that never reads
    EXPECT_TRUE(server.has_line("limit 1 unsent", kSettleMs));
    EXPECT_TRUE(server.has_line("closed 1", kSettleMs));
}

TEST(HostilePeer, PeersThatStallAreClosedAfterTheirDeadlinesAndTheTableStaysOpen)
{
    nettest::KeyFileFixture keys;
    nettest::TestServerProcess server(keys.path(), { "--partial-seconds", "1", "--idle-seconds", "3" });
    ASSERT_GT(server.port(), 0);
    RawClient mute(server.port(), keys.game.data(), false); // never greets
    ASSERT_FALSE(server.wait_for("connected 1", kSettleMs).empty());
    RawClient half(server.port(), keys.game.data());
    ASSERT_FALSE(server.wait_for("greeting 2", kSettleMs).empty());
    Bytes frame = half.frames(201001, {});
    frame.resize(frame.size() / 2);
    ASSERT_TRUE(nettest::write_all(half.fd(), frame));
    RawClient idle(server.port(), keys.game.data());
    ASSERT_FALSE(server.wait_for("greeting 3", kSettleMs).empty());
    SocketLink seated(server.port(), keys.game.data());
    ScriptedPlayer::Identity id;
    id.user = 501;
    ScriptedPlayer player(seated, id);
    ASSERT_EQ(player.Enter(), client::reply_code::kEnteredGame);

    // Each is closed at its deadline (three seconds at the longest) or later on a busy machine.
    constexpr int kLongestDeadlineMs = 3000;
    EXPECT_TRUE(closed_by_peer(mute.fd(), kLongestDeadlineMs + kSettleMs));
    EXPECT_TRUE(closed_by_peer(half.fd(), kLongestDeadlineMs + kSettleMs));
    EXPECT_TRUE(closed_by_peer(idle.fd(), kLongestDeadlineMs + kSettleMs));
    for (const char* limit : { "limit 1 greeting", "limit 2 partial-frame", "limit 3 idle" })
        EXPECT_TRUE(server.has_line(limit, kSettleMs)) << limit;
    // A client at the table may sit quietly as long as it likes.
    EXPECT_EQ(seated.Request(201001, {}, true).code, 10);
}

// Valid frames back to back, each write the back half of one frame and the front half of the
// next, so that every read of the server ends inside a frame: the stream runs four times the
// one-second limit of a frame left unfinished, and the connection stays open.
TEST(HostilePeer, AStreamOfValidFramesBackToBackIsNotCut)
{
    nettest::KeyFileFixture keys;
    nettest::TestServerProcess server(keys.path(), { "--partial-seconds", "1" });
    ASSERT_GT(server.port(), 0);
    ASSERT_TRUE(server.command("noreply 201001"));
    RawClient peer(server.port(), keys.game.data());
    ASSERT_FALSE(server.wait_for("greeting 1", kSettleMs).empty());
    const Bytes frame = peer.frames(201001, Bytes(100, 7));
    const std::size_t half = frame.size() / 2;
    Bytes straddling(frame.begin() + static_cast<std::ptrdiff_t>(half), frame.end());
    straddling.insert(straddling.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(half));
    ASSERT_TRUE(nettest::write_all(peer.fd(),
                                   Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(half))));
    constexpr std::uint32_t kStreamMs = 4000;
    const std::uint32_t start = platform::SystemClock::instance().now_ms();
    int frames = 0;
    while (platform::SystemClock::instance().now_ms() - start < kStreamMs) {
        ASSERT_TRUE(nettest::write_all(peer.fd(), straddling)) << "the stream was closed after " << frames;
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(server.has_line("limit 1 ", 200)) << "the stream was cut after " << frames << " frames";
    EXPECT_FALSE(server.has_line("closed 1", 0));
    EXPECT_TRUE(peer.pump(100, [] { return false; }));
    EXPECT_FALSE(peer.m_closed);
    EXPECT_GT(frames, 100);
}

TEST(HostilePeer, ARequestBeforeABadFrameIsAnsweredBeforeTheClose)
{
    nettest::KeyFileFixture keys;
    nettest::TestServerProcess server(keys.path());
    ASSERT_GT(server.port(), 0);
    RawClient peer(server.port(), keys.game.data(), false);
    const Bytes greeting = RawClient::Greeting();
    const Bytes request = peer.frames(201001, {});
    const Bytes bad = { 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0 }; // a frame length no frame has
    Bytes bytes(greeting.size() + request.size() + bad.size());
    std::copy(bad.begin(), bad.end(),
              std::copy(request.begin(), request.end(),
                        std::copy(greeting.begin(), greeting.end(), bytes.begin())));
    ASSERT_TRUE(nettest::write_all(peer.fd(), bytes)); // one write: all three come in one read
    ASSERT_TRUE(peer.pump(kSettleMs, [&] { return peer.m_closed; }));
    ASSERT_EQ(peer.m_replies.size(), 1u);
    EXPECT_EQ(peer.m_replies[0].id, 10);
    EXPECT_EQ(peer.m_replies[0].payload.size(), 28u);
    EXPECT_TRUE(peer.m_closed);
    EXPECT_FALSE(server.wait_for("protocol-error 1", kSettleMs).empty());
}
