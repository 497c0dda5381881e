#include "LoopbackPeers.h"
#include "NetTestSupport.h"
#include "NoticeOwner.h"
#include "TestServerProcess.h"
#include "net/CNkbSocket.h"
#include "net/NkbFrameWriter.h"
#include "platform/Clock.h"

#include "platform/ByteReader.h"

#include <gtest/gtest.h>

using namespace net;
using nettest::Bytes;

namespace {

const char kGreeting[] = "Hello! Game Channel.";
// A request's time-out that a test ends otherwise (by a stop) long before it runs out.
constexpr int kLongWaitMs = 30000;

std::uint32_t now_ms()
{
    return platform::SystemClock::instance().now_ms();
}

// A game connection to the test server: AES with the key file's game key, CRC on every frame.
class SocketWithServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GT(server.port(), 0) << "the test server did not start";
        socket.SetFilterParams(keys.game.data(), 128, 0x100, 0);
        ASSERT_EQ(connect(), 1);
        ASSERT_FALSE(server.wait_for("greeting 1 Hello! Game Channel.", nettest::kSettleMs).empty());
    }
    int connect()
    {
        return socket.Create("127.0.0.1", server.port(), 5, 0, owner.handle(), 0, kGreeting, sizeof kGreeting,
                             10000, 0);
    }
    // A request that wants a reply; returns Request's result.
    int request(std::int32_t id, NkbMsgRecord& reply, int* timed_out, int timeout_ms = 3000,
                Bytes payload = {})
    {
        NkbConnBlock options;
        options.reply_wanted = 1;
        NkbMsgRecord message = nettest::make_record(id, payload);
        return socket.Request(options, message, &reply, timed_out, timeout_ms, 0, 0, 1, nullptr, 0);
    }

    nettest::KeyFileFixture keys;
    nettest::TestServerProcess server { keys.path() };
    nettest::NoticeOwner owner;
    CNkbSocket socket { nullptr, 0, 0, 0, 1, 4000 };
};

// Accepts one connection and hands it to the test.
struct RawListener
{
    RawListener() { fd = nettest::listen_loopback(port); }
    ~RawListener()
    {
        if (client >= 0)
            ::close(client);
        ::close(fd);
    }
    int accept_one()
    {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 3000) > 0)
            client = ::accept(fd, nullptr, nullptr);
        return client;
    }
    int fd { -1 };
    int port { 0 };
    int client { -1 };
};

} // namespace

TEST(CNkbSocket, TheGreetingGoesOutAsARawRecord)
{
    RawListener listener;
    nettest::NoticeOwner owner;
    CNkbSocket socket(nullptr, 0, 0, 0, 1, 4000);
    ASSERT_EQ(
        socket.Create("127.0.0.1", listener.port, 5, 0, owner.handle(), 0, kGreeting, sizeof kGreeting, 0, 0),
        1);
    int client = listener.accept_one();
    ASSERT_GE(client, 0);
    Bytes expected = { 21, 0, 0, 0 };
    expected.insert(expected.end(), kGreeting, kGreeting + sizeof kGreeting);
    EXPECT_EQ(nettest::read_exactly(client, expected.size()), expected);
    EXPECT_GT(socket.GetConnId(), 0);
    EXPECT_EQ(socket.IsConnected(), 1);
    socket.Stop();
    EXPECT_EQ(socket.GetConnId(), 0);
    EXPECT_EQ(socket.GetSocket(), -1);
}

TEST_F(SocketWithServer, VersionRequestAndDefaultReplies)
{
    NkbMsgRecord reply;
    int timed_out = -1;
    ASSERT_EQ(request(201001, reply, &timed_out), 1);
    EXPECT_EQ(timed_out, 0);
    EXPECT_EQ(reply.MessageId(), 10);
    ASSERT_EQ(reply.length, 28u);
    EXPECT_EQ(platform::LoadLe32s(reply.payload.get()), 2);
    EXPECT_EQ(platform::LoadLe32s(reply.payload.get() + 4), 0);
    ASSERT_FALSE(server.wait_for("request 1 201001 1 0", nettest::kSettleMs).empty());

    NkbMsgRecord other;
    ASSERT_EQ(request(201130, other, &timed_out, 3000, Bytes(5000, 7)), 1);
    EXPECT_EQ(other.MessageId(), 10);
    EXPECT_EQ(other.length, 0u);
    EXPECT_FALSE(server.wait_for("request 1 201130 2 5000", nettest::kSettleMs).empty());

    // Without a reply wanted the request returns at once.
    NkbConnBlock options;
    NkbMsgRecord message = nettest::make_record(201200, {});
    EXPECT_EQ(socket.Request(options, message, nullptr, &timed_out, 1000, 0, 0, 1, nullptr, 0), 1);
    EXPECT_FALSE(server.wait_for("request 1 201200 3", nettest::kSettleMs).empty());
}

TEST_F(SocketWithServer, NotificationsReachTheOwnerOnce)
{
    ASSERT_TRUE(server.command("push 211000 0a0b0c"));
    auto got = owner.wait(1, nettest::kSettleMs);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 211000);
    EXPECT_EQ(got[0].payload, Bytes({ 0x0a, 0x0b, 0x0c }));
    EXPECT_EQ(got[0].block.connection_id, socket.GetConnId());
    EXPECT_EQ(got[0].block.serial, 1);

    ASSERT_TRUE(server.command("close"));
    got = owner.wait(2, nettest::kSettleMs);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].id, kNotifyClosed);
    EXPECT_EQ(got[1].block.connection_id, socket.GetConnId());
    ::usleep(300 * 1000);
    EXPECT_EQ(owner.count_of(kNotifyClosed), 1u);
    // Sending on the closed connection fails quietly (no SIGPIPE).
    NkbMsgRecord reply;
    int timed_out = 0;
    EXPECT_EQ(request(201001, reply, &timed_out, 300), 0);
}

TEST_F(SocketWithServer, AReplyAfterItsRequestTimedOutDoesNotDisturbTheNext)
{
    ASSERT_TRUE(server.command("reply 201130 11 - 400"));
    ASSERT_TRUE(server.command("reply 201140 12 0102 600"));
    NkbMsgRecord reply;
    int timed_out = 0;
    std::uint32_t start = now_ms();
    EXPECT_EQ(request(201130, reply, &timed_out, 150), 0);
    EXPECT_EQ(timed_out, 1);
    // Its own 150 ms, not the reply's 400 (that would have answered it); later on a busy machine.
    const std::uint32_t took = now_ms() - start;
    EXPECT_GE(took, 149u);
    EXPECT_LT(took, 150u + nettest::kSettleMs);
    // The late reply of 201130 arrives while 201140 waits; 201140 gets its own.
    NkbMsgRecord next;
    ASSERT_EQ(request(201140, next, &timed_out, 3000), 1);
    EXPECT_EQ(timed_out, 0);
    EXPECT_EQ(next.MessageId(), 12);
    EXPECT_EQ(nettest::payload_of(next), Bytes({ 1, 2 }));
    // And a third request after the late reply was stored.
    NkbMsgRecord third;
    ASSERT_EQ(request(201001, third, &timed_out), 1);
    EXPECT_EQ(third.MessageId(), 10);
    EXPECT_EQ(third.length, 28u);
}

TEST_F(SocketWithServer, StopDuringAWaitingRequestEndsItAtOnce)
{
    ASSERT_TRUE(server.command("noreply 201120"));
    int result = -1, timed_out = -1;
    std::uint32_t took = 0;
    std::thread waiter([&] {
        NkbMsgRecord reply;
        std::uint32_t start = now_ms();
        result = request(201120, reply, &timed_out, kLongWaitMs);
        took = now_ms() - start;
    });
    ASSERT_FALSE(server.wait_for("request 1 201120", nettest::kSettleMs).empty());
    socket.Stop();
    waiter.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(timed_out, 1);
    // Ended by the stop, well before the request's own time-out; the rest is a busy machine's.
    EXPECT_LT(took, static_cast<std::uint32_t>(kLongWaitMs / 2));
    // Stop twice, then Start again on the same object.
    socket.Stop();
    ASSERT_EQ(connect(), 1);
    NkbMsgRecord reply;
    EXPECT_EQ(request(201001, reply, &timed_out), 1);
}

TEST_F(SocketWithServer, ServerFaultsBecomeErrorNotifications)
{
    struct Case
    {
        const char* command;
        bool request_first;
    } cases[] = { { "badcrc", true }, { "wrongserial", true }, { "zerolen", false }, { "hugelen", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::size_t errors_before = owner.count_of(kNotifyError);
        ASSERT_TRUE(server.command(c.command));
        if (c.request_first) {
            NkbMsgRecord reply;
            int timed_out = 0;
            EXPECT_EQ(request(201001, reply, &timed_out, 500), 0);
            EXPECT_EQ(timed_out, 1);
        }
        std::uint32_t start = now_ms();
        while (owner.count_of(kNotifyError) == errors_before &&
               now_ms() - start < static_cast<std::uint32_t>(nettest::kSettleMs))
            ::usleep(10 * 1000);
        EXPECT_GT(owner.count_of(kNotifyError), errors_before);
        // The owner treats the error as a lost connection and connects again.
        socket.Stop();
        ASSERT_EQ(connect(), 1);
    }
}

TEST(CNkbSocket, AHostThatDoesNotResolveFailsAndLeavesTheObjectReusable)
{
    RawListener listener;
    CNkbSocket socket(nullptr, 0, 0, 0, 1, 4000);
    EXPECT_EQ(socket.Create("no-such-host.invalid", 21296, 2, 0, 0, 0, kGreeting, sizeof kGreeting, 0, 0), 0);
    EXPECT_EQ(socket.GetSocket(), -1);
    EXPECT_EQ(socket.GetConnId(), 0);
    EXPECT_EQ(socket.Create("127.0.0.1", listener.port, 2, 0, 0, 0, kGreeting, sizeof kGreeting, 0, 0), 1);
    EXPECT_GE(listener.accept_one(), 0);
}

TEST(CNkbSocket, ConnectHasARealTimeOut)
{
    // A listener whose backlog is full leaves further connects hanging.
    int port = 0;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t n = sizeof a;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n), 0);
    port = ntohs(a.sin_port);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    CNkbSocket socket(nullptr, 0, 0, 0, 1, 4000);
    std::uint32_t start = now_ms();
    int result = socket.Create("127.0.0.1", port, 1, 0, 0, 0, kGreeting, sizeof kGreeting, 0, 0);
    std::uint32_t took = now_ms() - start;
    // Its one-second time-out: not before it, and within it and what a busy machine adds.
    EXPECT_LT(took, 1000u + nettest::kSettleMs);
    if (result == 0) {
        EXPECT_GE(took, 900u);
    }
    for (int f : fillers)
        ::close(f);
    ::close(fd);
}

TEST(CNkbSocket, HalfAFramePerReadStillGivesOneMessage)
{
    RawListener listener;
    nettest::NoticeOwner owner;
    CNkbSocket socket(nullptr, 0, 0, 0, 1, 4000);
    ASSERT_EQ(
        socket.Create("127.0.0.1", listener.port, 5, 0, owner.handle(), 0, kGreeting, sizeof kGreeting, 0, 0),
        1);
    int client = listener.accept_one();
    ASSERT_GE(client, 0);
    nettest::read_exactly(client, 25);
    NkbConnection sender;
    CNkbBuffer frames;
    ASSERT_NE(Nkb_WriteMessageFrames(nettest::make_record(211020, Bytes(300, 3)), {}, sender, frames), 0);
    Bytes stream = nettest::contents(frames);
    std::size_t half = stream.size() / 2;
    ASSERT_TRUE(nettest::write_all(client, Bytes(stream.begin(), stream.begin() + half)));
    // The first half is read by a notification of its own before the rest is sent.
    std::uint32_t start = now_ms();
    while (socket.BytesReceived() < static_cast<std::int32_t>(half) &&
           now_ms() - start < static_cast<std::uint32_t>(nettest::kSettleMs))
        ::usleep(5 * 1000);
    ASSERT_EQ(socket.BytesReceived(), static_cast<std::int32_t>(half));
    EXPECT_TRUE(owner.wait(1, 100).empty());
    ASSERT_TRUE(nettest::write_all(client, Bytes(stream.begin() + half, stream.end())));
    auto got = owner.wait(1, nettest::kSettleMs);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 211020);
    EXPECT_EQ(got[0].payload, Bytes(300, 3));
    EXPECT_GE(socket.ReadNotifications(), 2);
}

TEST(CNkbSocket, WithoutCipherAndCompressionBothStepHeadersAreStillSent)
{
    RawListener listener;
    CNkbSocket socket(nullptr, 0, 0, 0, 1, 4000);
    ASSERT_EQ(socket.Create("127.0.0.1", listener.port, 5, 0, 0, 0, kGreeting, sizeof kGreeting, 0, 0), 1);
    int client = listener.accept_one();
    ASSERT_GE(client, 0);
    nettest::read_exactly(client, 25);
    NkbConnBlock options;
    int timed_out = 0;
    NkbMsgRecord message = nettest::make_record(201001, {});
    ASSERT_EQ(socket.Request(options, message, nullptr, &timed_out, 1000, 0, 0, 1, nullptr, 0), 1);
    Bytes frame = nettest::read_exactly(client, 4 + 56 + 68);
    ASSERT_EQ(frame.size(), 128u);
    EXPECT_EQ(platform::LoadLe32(frame.data()), 124u);
    const std::uint8_t* chunk = frame.data() + 60;
    EXPECT_EQ(platform::LoadLe32(chunk), 0u); // cipher step: not applied
    EXPECT_EQ(platform::LoadLe32(chunk + 16), 48u);
    EXPECT_EQ(platform::LoadLe32(chunk + 20), 0u); // compression step: not applied
    EXPECT_EQ(platform::LoadLe32(chunk + 36), 28u);
    EXPECT_EQ(platform::LoadLe32(chunk + 44), 201001u);   // message id at head byte 4
    EXPECT_EQ(platform::LoadLe32(frame.data() + 12), 1u); // CRC flag
}

TEST_F(SocketWithServer, AWaitingOlderRequestDoesNotTakeTheWakeUpOfANewerOne)
{
    ASSERT_TRUE(server.command("noreply 201120"));
    int first_result = -1, first_timed_out = -1;
    std::uint32_t first_took = 0;
    std::thread first([&] {
        NkbMsgRecord reply;
        std::uint32_t start = now_ms();
        first_result = request(201120, reply, &first_timed_out, 1500);
        first_took = now_ms() - start;
    });
    ASSERT_FALSE(server.wait_for("request 1 201120", nettest::kSettleMs).empty());
    NkbMsgRecord reply;
    int timed_out = -1;
    EXPECT_EQ(request(201001, reply, &timed_out, 3000), 1);
    EXPECT_EQ(reply.length, 28u);
    first.join();
    // The first request can no longer get its reply; it ends as timed out, by its 1.5 s time-out
    // at the latest (and what a busy machine adds).
    EXPECT_EQ(first_result, 0);
    EXPECT_EQ(first_timed_out, 1);
    EXPECT_LT(first_took, 1500u + nettest::kSettleMs);
}
