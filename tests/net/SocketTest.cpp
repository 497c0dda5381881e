/*
 * Runs CNkbSocket over real loopback connections and checks what it sends, delivers and reports.
 * Some tests steer the test server process with text commands and read its log; others hold the
 * peer's end themselves and read or write exact bytes. A request blocks its caller while the
 * socket's own thread takes in replies and notices, so a test that must act meanwhile uses a
 * second thread and reads its results after join. Small subclasses refuse, count or delay single
 * steps and then call the base class. Create comes before Request, and after Stop the same object
 * can be created again.
 */
#include "LoopbackPeers.h"
#include "NetTestSupport.h"
#include "NoticeOwner.h"
#include "TestServerProcess.h"
#include "net/CNkbSocket.h"
#include "net/NkbFrameReceiver.h"
#include "net/NkbFrameWriter.h"
#include "platform/Clock.h"

#include "platform/ByteReader.h"

#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <system_error>

using namespace net;
using nettest::Bytes;

namespace {

// Passed with sizeof, so the terminating zero is sent too: 21 bytes. Behind a four-byte length
// that makes the 25 bytes which the tests below read off the connection before they look at
// frames.
const char kGreeting[] = "Hello! Game Channel.";

// Times are compared by unsigned subtraction, which stays right when the counter wraps: from
// 0xFFFFFFF0 to 0x10 the difference is 32.
std::uint32_t now_ms()
{
    return platform::SystemClock::instance().now_ms();
}

// A game connection to the test server: AES with the key file's game key, CRC on every frame.
class SocketWithServer : public ::testing::Test
{
protected:
    // The filter settings come before the connection, so they hold from the first frame on.
    // Waiting for the greeting in the server's log makes sure that the server has taken the
    // connection before a test sends it commands. A failed assertion here keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_GT(server.port(), 0) << "the test server did not start";
        socket.SetFilterParams(keys.game.data(), 128, 0x100, 0);
        ASSERT_EQ(connect(), 1);
        ASSERT_FALSE(server.wait_for("greeting 1 Hello! Game Channel.", 3000).empty());
    }
    // Kept apart from SetUp because tests call it again after Stop to connect the same object
    // anew.
    int connect()
    {
        return socket.Create("127.0.0.1", server.port(), 5, 0, owner.handle(), 0, kGreeting, sizeof kGreeting,
                             10000, 0);
    }
    // A request that wants a reply; returns Request's result.
    int request(std::int32_t id, NkbMsgRecord& reply, int* timed_out, int timeout_ms = 3000,
                Bytes payload = {})
    {
        return nettest::request_with_reply(socket, id, reply, timed_out, timeout_ms, payload);
    }

    // The order of these members matters. The server needs the key file's path when it is built,
    // and destruction runs backwards: the socket goes first, while the owner it notifies and the
    // server it talks to still exist.
    nettest::KeyFileFixture keys;
    nettest::TestServerProcess server { keys.path() };
    nettest::NoticeOwner owner;
    CNkbSocket socket { nullptr, 0, 0, 0, 1, 4000 };
};

// Accepts one connection and hands it to the test.
struct RawListener
{
    // Listening starts in the constructor, so the system completes a connect from its queue and
    // Create can return before accept_one is called. That lets a test do both on one thread.
    RawListener() { fd = nettest::listen_loopback(port); }
    ~RawListener()
    {
        if (client >= 0)
            ::close(client);
        ::close(fd);
    }
    // Waits at most three seconds and returns -1 if nobody connects, so a failure shows as an
    // assertion and not as a hang. The result replaces client without closing the former one; a
    // test that accepts twice closes the first itself.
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
    // The length 21 in little-endian order, then the text with its zero. No frame header, checksum
    // or step headers surround the greeting, unlike the messages that follow it.
    Bytes expected = { 21, 0, 0, 0 };
    expected.insert(expected.end(), kGreeting, kGreeting + sizeof kGreeting);
    EXPECT_EQ(nettest::read_exactly(client, expected.size()), expected);
    EXPECT_GT(socket.GetConnId(), 0);
    EXPECT_EQ(socket.IsConnected(), 1);
    socket.Stop();
    // Stop clears the connection id and the descriptor, which is how a caller can tell a stopped
    // object from a running one.
    EXPECT_EQ(socket.GetConnId(), 0);
    EXPECT_EQ(socket.GetSocket(), -1);
}

TEST_F(SocketWithServer, VersionRequestAndDefaultReplies)
{
    NkbMsgRecord reply;
    // Starts at -1 so that the 0 expected below must have been written by the request.
    int timed_out = -1;
    ASSERT_EQ(request(201001, reply, &timed_out), 1);
    EXPECT_EQ(timed_out, 0);
    EXPECT_EQ(reply.MessageId(), 10);
    ASSERT_EQ(reply.length, 28u);
    EXPECT_EQ(platform::LoadLe32s(reply.payload.get()), 2);
    EXPECT_EQ(platform::LoadLe32s(reply.payload.get() + 4), 0);
    // The log line carries the connection number, message id, serial and payload length. The
    // serial grows with each request: 1 here, 2 for the 5000-byte request, and 3 for the last,
    // which counts although no reply is wanted.
    ASSERT_FALSE(server.wait_for("request 1 201001 1 0", 2000).empty());

    NkbMsgRecord other;
    ASSERT_EQ(request(201130, other, &timed_out, 3000, Bytes(5000, 7)), 1);
    EXPECT_EQ(other.MessageId(), 10);
    EXPECT_EQ(other.length, 0u);
    EXPECT_FALSE(server.wait_for("request 1 201130 2 5000", 2000).empty());

    // Without a reply wanted the request returns at once.
    NkbConnBlock options;
    NkbMsgRecord message = nettest::make_record(201200, {});
    // reply_wanted was left unset, so a null reply record is passed and a result of 1 means that
    // the message was sent.
    EXPECT_EQ(socket.Request(options, message, nullptr, &timed_out, 1000, 0, 0, 1, nullptr, 0), 1);
    EXPECT_FALSE(server.wait_for("request 1 201200 3", 2000).empty());
}

TEST_F(SocketWithServer, NotificationsReachTheOwnerOnce)
{
    // The bytes are given in hex: 0a0b0c arrives as the three bytes compared below. No request is
    // open, so the message has to reach the owner as a notice.
    ASSERT_TRUE(server.command("push 211000 0a0b0c"));
    auto got = owner.wait(1, 3000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 211000);
    EXPECT_EQ(got[0].payload, Bytes({ 0x0a, 0x0b, 0x0c }));
    EXPECT_EQ(got[0].block.connection_id, socket.GetConnId());
    EXPECT_EQ(got[0].block.serial, 1);

    ASSERT_TRUE(server.command("close"));
    // The owner keeps what it has received, so this asks for two entries in total: the pushed
    // notice and the closing.
    got = owner.wait(2, 3000);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].id, kNotifyClosed);
    EXPECT_EQ(got[1].block.connection_id, socket.GetConnId());
    ::usleep(300 * 1000);
    // The pause before this gives a second closing notice time to arrive; counting at once could
    // miss a duplicate.
    EXPECT_EQ(owner.count_of(kNotifyClosed), 1u);
    // Sending on the closed connection fails quietly (no SIGPIPE).
    NkbMsgRecord reply;
    int timed_out = 0;
    EXPECT_EQ(request(201001, reply, &timed_out, 300), 0);
}

TEST_F(SocketWithServer, AReplyAfterItsRequestTimedOutDoesNotDisturbTheNext)
{
    // The command names the request id, reply id, payload ("-" for none) and delay in
    // milliseconds. The first reply comes after 400 ms but its request waits 150 ms, so it is
    // late; the second reply's 600 ms keep its request waiting while the late one comes in.
    ASSERT_TRUE(server.command("reply 201130 11 - 400"));
    ASSERT_TRUE(server.command("reply 201140 12 0102 600"));
    NkbMsgRecord reply;
    int timed_out = 0;
    std::uint32_t start = now_ms();
    EXPECT_EQ(request(201130, reply, &timed_out, 150), 0);
    EXPECT_EQ(timed_out, 1);
    // Well above the 150 ms asked for, to allow for a slow machine, yet low enough to show that
    // the request's own time-out was used.
    EXPECT_LT(now_ms() - start, 1000u);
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

// Stop is called from a different thread than the one waiting in Request. The waiter has to be
// released by Stop itself, as the server has been told to send nothing.
TEST_F(SocketWithServer, StopDuringAWaitingRequestEndsItAtOnce)
{
    ASSERT_TRUE(server.command("noreply 201120"));
    int result = -1, timed_out = -1;
    std::uint32_t took = 0;
    std::thread waiter([&] {
        NkbMsgRecord reply;
        std::uint32_t start = now_ms();
        result = request(201120, reply, &timed_out, 10000);
        took = now_ms() - start;
    });
    // The log line proves that the request has reached the server. Stopping earlier could end the
    // request before it was sent, and the test would no longer cover a waiting one.
    ASSERT_FALSE(server.wait_for("request 1 201120", 3000).empty());
    socket.Stop();
    waiter.join();
    EXPECT_EQ(result, 0);
    // A request ended by Stop reports a time-out just like one that ran out, so the elapsed time
    // tells them apart: under 2 seconds of the 10 allowed.
    EXPECT_EQ(timed_out, 1);
    EXPECT_LT(took, 2000u);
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
        // True for the faults that spoil a reply: they show once a request has been answered. The
        // two length faults are sent by the server unasked, so the error comes without a request.
        bool request_first;
    } cases[] = { { "badcrc", true }, { "wrongserial", true }, { "zerolen", false }, { "hugelen", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The owner collects notices across the cases, so each case looks for growth over this
        // count and not for a fixed number.
        std::size_t errors_before = owner.count_of(kNotifyError);
        ASSERT_TRUE(server.command(c.command));
        if (c.request_first) {
            NkbMsgRecord reply;
            int timed_out = 0;
            // A reply that fails its check is not handed to the requester. The request runs out
            // its 500 ms, and the fault itself reaches the owner as an error notice.
            EXPECT_EQ(request(201001, reply, &timed_out, 500), 0);
            EXPECT_EQ(timed_out, 1);
        }
        std::uint32_t start = now_ms();
        while (owner.count_of(kNotifyError) == errors_before && now_ms() - start < 3000)
            ::usleep(10 * 1000);
        EXPECT_GT(owner.count_of(kNotifyError), errors_before);
        // The owner treats the error as a lost connection and connects again.
        socket.Stop();
        // The next case needs a fresh connection, since after a framing fault the old stream is no
        // longer usable.
        ASSERT_EQ(connect(), 1);
    }
}

TEST(CNkbSocket, AHostThatDoesNotResolveFailsAndLeavesTheObjectReusable)
{
    RawListener listener;
    CNkbSocket socket(nullptr, 0, 0, 0, 1, 4000);
    // The .invalid domain is reserved never to resolve, so this fails at the name lookup whatever
    // network the test runs on.
    EXPECT_EQ(socket.Create("no-such-host.invalid", 21296, 2, 0, 0, 0, kGreeting, sizeof kGreeting, 0, 0), 0);
    EXPECT_EQ(socket.GetSocket(), -1);
    EXPECT_EQ(socket.GetConnId(), 0);
    // The second Create on the same object has to succeed, so the failed one must have left
    // nothing behind that blocks a new start.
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
    // The smallest backlog lets few connections queue. Nothing is accepted in this test, so the
    // eight connects below fill the queue and keep it full.
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t n = sizeof a;
    // bind was given port 0, so the system chose one; getsockname writes it into the address that
    // the fillers and Create then use.
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n), 0);
    port = ntohs(a.sin_port);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        // Non-blocking, as a plain connect would itself hang once the queue is full. The result of
        // connect is ignored: some of them get in, the others stay pending, and both serve the
        // purpose.
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    CNkbSocket socket(nullptr, 0, 0, 0, 1, 4000);
    std::uint32_t start = now_ms();
    int result = socket.Create("127.0.0.1", port, 1, 0, 0, 0, kGreeting, sizeof kGreeting, 0, 0);
    std::uint32_t took = now_ms() - start;
    // Create's third argument is the limit in seconds, here 1. The upper bound holds for success
    // and failure alike.
    EXPECT_LT(took, 2500u);
    // Should the system let the connection in after all, Create returns 1 quickly and there is no
    // lower bound. A failure has to have used nearly the full second, otherwise it was a refusal
    // and not a time-out.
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
    // Takes the greeting off the connection.
    nettest::read_exactly(client, 25);
    // Plays the server's side: a connection state of its own from which the frames are written,
    // separate from the one inside the socket under test.
    NkbConnection sender;
    CNkbBuffer frames;
    ASSERT_NE(Nkb_WriteMessageFrames(nettest::make_record(211020, Bytes(300, 3)), {}, sender, frames), 0);
    Bytes stream = nettest::contents(frames);
    std::size_t half = stream.size() / 2;
    ASSERT_TRUE(nettest::write_all(client, Bytes(stream.begin(), stream.begin() + half)));
    // The first half is read by a notification of its own before the rest is sent.
    std::uint32_t start = now_ms();
    // Without this wait both halves could arrive in a single read and the test would pass without
    // joining anything. BytesReceived reaching the half shows that the first part has been taken
    // in.
    while (socket.BytesReceived() < static_cast<std::int32_t>(half) && now_ms() - start < 3000)
        ::usleep(5 * 1000);
    ASSERT_EQ(socket.BytesReceived(), static_cast<std::int32_t>(half));
    // Half a message must not reach the owner; the wait is expected to end empty after 100 ms.
    EXPECT_TRUE(owner.wait(1, 100).empty());
    ASSERT_TRUE(nettest::write_all(client, Bytes(stream.begin() + half, stream.end())));
    auto got = owner.wait(1, 3000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 211020);
    EXPECT_EQ(got[0].payload, Bytes(300, 3));
    // At least two, one for each half; the system may split the data further.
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
    // Four bytes of length, a 56-byte header and 68 bytes of content. The content is two step
    // headers of 20 bytes and the 28-byte message head, as the payload is empty.
    Bytes frame = nettest::read_exactly(client, 4 + 56 + 68);
    ASSERT_EQ(frame.size(), 128u);
    // The length does not count its own four bytes: 128 - 4 = 124.
    EXPECT_EQ(platform::LoadLe32(frame.data()), 124u);
    // The content starts after length and header, 4 + 56 = 60.
    const std::uint8_t* chunk = frame.data() + 60;
    EXPECT_EQ(platform::LoadLe32(chunk), 0u); // cipher step: not applied
    // The size the cipher step covers: the 20-byte compression header and the 28-byte head.
    EXPECT_EQ(platform::LoadLe32(chunk + 16), 48u);
    EXPECT_EQ(platform::LoadLe32(chunk + 20), 0u); // compression step: not applied
    // What the compression step covers, the bare message head. It begins at 40, behind both step
    // headers, which puts the message id at 44.
    EXPECT_EQ(platform::LoadLe32(chunk + 36), 28u);
    EXPECT_EQ(platform::LoadLe32(chunk + 44), 201001u);   // message id at head byte 4
    EXPECT_EQ(platform::LoadLe32(frame.data() + 12), 1u); // CRC flag
}

TEST_F(SocketWithServer, AWaitingOlderRequestDoesNotTakeTheWakeUpOfANewerOne)
{
    ASSERT_TRUE(server.command("noreply 201120"));
    int first_result = -1, first_timed_out = -1;
    std::uint32_t first_took = 0;
    // This request gets serial 1 and stays open for 1.5 seconds, during which the test thread
    // makes the second one on the same socket.
    std::thread first([&] {
        NkbMsgRecord reply;
        std::uint32_t start = now_ms();
        first_result = request(201120, reply, &first_timed_out, 1500);
        first_took = now_ms() - start;
    });
    // Fixes the order: the unanswered request is on its way before the newer one starts, so the
    // reply that follows belongs to the newer.
    ASSERT_FALSE(server.wait_for("request 1 201120", 3000).empty());
    NkbMsgRecord reply;
    int timed_out = -1;
    EXPECT_EQ(request(201001, reply, &timed_out, 3000), 1);
    EXPECT_EQ(reply.length, 28u);
    first.join();
    // The first request can no longer get its reply; it ends by its time-out.
    EXPECT_EQ(first_result, 0);
    EXPECT_EQ(first_timed_out, 1);
    // Its own limit is 1500 ms; the newer request must neither end it with a result nor start its
    // wait over.
    EXPECT_LT(first_took, 3000u);
}

namespace {

// A socket object whose thread the system cannot give on the first `failures` starts.
class NoThreadSocket : public CNkbSocket
{
public:
    explicit NoThreadSocket(int failures) : CNkbSocket(nullptr, 0, 0, 0, 1, 4000), m_failures(failures) {}

protected:
    // Called when a connection is started, so throwing here imitates a system that has run out of
    // threads.
    std::thread make_socket_thread() override
    {
        // Counts down on each call: with 1, the first start throws and the second finds 0 and
        // makes a real thread.
        if (m_failures-- > 0)
            throw std::system_error(EAGAIN, std::generic_category(), "thread creation refused");
        return CNkbSocket::make_socket_thread();
    }

private:
    int m_failures;
};

} // namespace

TEST(CNkbSocket, ASocketThreadThatCannotBeMadeFailsTheStartAndLeavesTheObjectReusable)
{
    RawListener listener;
    NoThreadSocket socket(1);
    // The exception must not leave Create; it comes out as the plain result 0, with descriptor and
    // connection id reset as after Stop.
    EXPECT_EQ(socket.Create("127.0.0.1", listener.port, 2, 0, 0, 0, kGreeting, sizeof kGreeting, 0, 0), 0);
    EXPECT_EQ(socket.GetSocket(), -1);
    EXPECT_EQ(socket.GetConnId(), 0);
    ASSERT_GE(listener.accept_one(), 0); // the refused start had connected; Stop closed it
    ::close(listener.client);
    // The test has closed this descriptor itself; without the reset the listener's destructor
    // could close it again, and by then the number may belong to another socket.
    listener.client = -1;

    EXPECT_EQ(socket.Create("127.0.0.1", listener.port, 2, 0, 0, 0, kGreeting, sizeof kGreeting, 0, 0), 1);
    int client = listener.accept_one();
    ASSERT_GE(client, 0);
    EXPECT_EQ(nettest::read_exactly(client, 25).size(), 25u);
    EXPECT_EQ(socket.IsConnected(), 1);
}

namespace {

// A socket with a small send buffer that says when a send found it full and counts the socket
// thread's write notifications.
class SmallBufferSocket : public CNkbSocket
{
public:
    SmallBufferSocket() : CNkbSocket(nullptr, 0, 0, 0, 1, 4000) {}
    // Manual reset keeps the event set once a send has met a full buffer, so the test may begin to
    // wait before or after that moment.
    platform::Event full { platform::Event::Reset::Manual };
    std::atomic<int> writable { 0 };

    // The buffer is made small as soon as the socket exists, before it connects and before
    // anything is sent.
    int CreateSocket(int unused) override
    {
        int fd = CNkbSocket::CreateSocket(unused);
        int size = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        return fd;
    }
    int Send(int socket, const void* bytes, std::size_t length, const char* host, int port) override
    {
        int n = CNkbSocket::Send(socket, bytes, length, host, port);
        // errno is looked at directly after the base call, before another call can change it. A
        // negative result with one of these codes means a full buffer and not a broken connection.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            full.set();
        return n;
    }
    // Runs on the socket's thread while the test reads the counter on its own, hence the atomic.
    int OnWritable() override
    {
        ++writable;
        return CNkbSocket::OnWritable();
    }
};

} // namespace

TEST(CNkbSocket, ASenderThatFindsTheSocketFullWaitsForTheWriteNotification)
{
    RawListener listener;
    // Accepted sockets take over the listener's buffer size, so it is set before Create connects.
    // With both ends small, the 300,000-byte message cannot fit into the buffers and the sender
    // has to wait for the peer.
    int small = 4096;
    ::setsockopt(listener.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    SmallBufferSocket socket;
    ASSERT_EQ(socket.Create("127.0.0.1", listener.port, 2, 0, 0, 0, kGreeting, sizeof kGreeting, 0, 0), 1);
    int client = listener.accept_one();
    ASSERT_GE(client, 0);
    ASSERT_EQ(nettest::read_exactly(client, 25).size(), 25u);

    Bytes payload = nettest::random_bytes(300 * 1000, 5);
    int result = -1;
    std::thread sender([&] {
        NkbConnBlock options;
        int timed_out = 0;
        NkbMsgRecord message = nettest::make_record(201210, payload);
        result = socket.Request(options, message, nullptr, &timed_out, 1000, 0, 0, 1, nullptr, 0);
    });
    // The peer reads only once the sender has found the socket full.
    ASSERT_TRUE(socket.full.wait(std::chrono::seconds(10)));
    NkbFrameReceiver::Settings settings;
    // The test uses the library's own receiver as the peer. The message comes in pieces of at most
    // 4096 bytes that end anywhere in a frame, and Feed joins them until on_message is called.
    NkbFrameReceiver receiver(settings);
    std::vector<std::int32_t> ids;
    Bytes got;
    receiver.on_message = [&](std::unique_ptr<NkbConnBlock>, std::unique_ptr<NkbMsgRecord> record) {
        ids.push_back(record->MessageId());
        got = nettest::payload_of(*record);
    };
    std::uint8_t buffer[4096];
    while (ids.empty()) {
        pollfd p { client, POLLIN, 0 };
        // Both the wait and the read are asserted, so a sender that stops halfway fails the test
        // instead of leaving the loop running forever.
        ASSERT_GT(::poll(&p, 1, 5000), 0);
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        ASSERT_TRUE(receiver.Feed(buffer, static_cast<std::size_t>(n)));
    }
    sender.join();
    EXPECT_EQ(result, 1);
    // The sender found the buffer full and still finished, so the socket's thread must have been
    // told at least once that writing was possible again.
    EXPECT_GE(socket.writable.load(), 1);
    EXPECT_EQ(ids, std::vector<std::int32_t> { 201210 });
    EXPECT_EQ(got, payload);

    // A peer that never reads: the sender gives up after its write-ready wait.
    socket.full.reset();
    // From here on nobody reads the client. result still holds 1 from the first sender, so the 0
    // checked after join has to come from this request.
    std::thread stuck([&] {
        NkbConnBlock options;
        int timed_out = 0;
        NkbMsgRecord message = nettest::make_record(201210, payload);
        result = socket.Request(options, message, nullptr, &timed_out, 1000, 0, 0, 1, nullptr, 0);
    });
    stuck.join();
    EXPECT_EQ(result, 0);
}

namespace {

// A socket whose first completed reply is held at the door of OnReply until the test opens it.
class HeldReplySocket : public CNkbSocket
{
public:
    HeldReplySocket() : CNkbSocket(nullptr, 0, 0, 0, 1, 4000) {}
    // Two events make the meeting point: held tells the test that the reply has arrived, open lets
    // it go on to be stored. Between them the test can start further requests.
    platform::Event held { platform::Event::Reset::Manual };
    platform::Event open { platform::Event::Reset::Manual };

    int OnReply(const std::uint8_t* bytes, std::size_t length, NkbConnection& connection) override
    {
        // exchange returns the former value, so the first reply finds false and waits while later
        // ones pass straight through. The ten-second limit keeps a failed test from blocking the
        // socket's thread for good.
        if (!m_held_once.exchange(true)) {
            held.set();
            open.wait(std::chrono::seconds(10));
        }
        return CNkbSocket::OnReply(bytes, length, connection);
    }

private:
    std::atomic<bool> m_held_once { false };
};

// One counter per thread, so two requests running side by side count their own waits without a
// lock.
thread_local int t_waits = 0;

// Notes the call and then waits exactly as usual, so the requests keep their real timing while
// they are counted.
std::optional<std::size_t> counting_wait(std::span<platform::Event* const> events,
                                         std::chrono::milliseconds timeout)
{
    ++t_waits;
    return platform::wait_any_plain(events, timeout);
}

// Builds the reply a server would send, with an empty payload and a serial of the test's choice.
// Choosing the serial lets a test answer late or leave an older request without an answer.
Bytes reply_frames(std::int32_t serial, std::int32_t code)
{
    NkbConnection sender;
    NkbFrameOptions options;
    options.type = FrameType::Reply;
    options.serial = serial;
    CNkbBuffer out;
    Nkb_WriteMessageFrames(nettest::make_record(code, {}), options, sender, out);
    return nettest::contents(out);
}

} // namespace

// Two requests wait while an older request's late reply is stored: neither is woken by it, so
// neither spins, and each ends as soon as a reply that concerns it is there.
TEST(CNkbSocket, WaitingRequestsSleepThroughAnOlderLateReply)
{
    RawListener listener;
    HeldReplySocket socket;
    ASSERT_EQ(socket.Create("127.0.0.1", listener.port, 2, 0, 0, 0, kGreeting, sizeof kGreeting, 0, 0), 1);
    int client = listener.accept_one();
    ASSERT_GE(client, 0);
    ASSERT_EQ(nettest::read_exactly(client, 25).size(), 25u);
    // The hook belongs to the calling thread, so it is set and removed inside the lambda: the
    // first request runs on the test thread, the others on threads of their own.
    auto request = [&](int timeout_ms, int& result, int& timed_out, int& waits) {
        platform::set_wait_hook_for_this_thread(counting_wait);
        NkbMsgRecord reply;
        result = nettest::request_with_reply(socket, 201130, reply, &timed_out, timeout_ms);
        waits = t_waits;
        platform::set_wait_hook_for_this_thread(nullptr);
    };
    const std::size_t kRequestBytes = 4 + 56 + 68; // one frame: L, header, two step headers and the head
    // Serial 1 gives up at once; its reply comes late and is held on its way to the record.
    int r1 = -1, t1 = -1, w1 = 0;
    // One millisecond is too short for an answer, as the peer has not even read the request. The
    // frame has been sent all the same, and its late reply can be made below.
    request(1, r1, t1, w1);
    EXPECT_EQ(r1, 0);
    ASSERT_EQ(nettest::read_exactly(client, kRequestBytes).size(), kRequestBytes);
    ASSERT_TRUE(nettest::write_all(client, reply_frames(1, 11)));
    ASSERT_TRUE(socket.held.wait(std::chrono::seconds(10)));

    int r2 = -1, t2 = -1, w2 = 0, r3 = -1, t3 = -1, w3 = 0;
    std::thread second([&] { request(10000, r2, t2, w2); });
    // Reading the whole request before the next thread starts fixes the serials: second has 2 and
    // third has 3. Started together, they could swap, and the reply to serial 3 would reach the
    // wrong one.
    ASSERT_EQ(nettest::read_exactly(client, kRequestBytes).size(), kRequestBytes);
    std::thread third([&] { request(10000, r3, t3, w3); });
    ASSERT_EQ(nettest::read_exactly(client, kRequestBytes).size(), kRequestBytes);
    // The late reply of serial 1 is stored now, and a spinning waiter would have this while to show.
    socket.open.set();
    ::usleep(200 * 1000);
    // Serial 3 is answered and serial 2 never is, so second can end early only by noticing that a
    // newer reply has come.
    ASSERT_TRUE(nettest::write_all(client, reply_frames(3, 13)));
    third.join();
    second.join();
    EXPECT_EQ(r3, 1);
    EXPECT_EQ(t3, 0);
    // Serial 2's reply can no longer be joined once serial 3 is armed: it ends with serial 3's.
    EXPECT_EQ(r2, 0);
    EXPECT_EQ(t2, 1);
    // A few waits are normal: one until the wake-up, perhaps one more. A waiter woken over and
    // over by the stored late reply would wait many times in the 200 ms pause.
    EXPECT_LE(w2, 2);
    EXPECT_LE(w3, 2);
}

namespace {

// Counts the frame operations a subclass can replace.
class CountingSocket : public CNkbSocket
{
public:
    CountingSocket() : CNkbSocket(nullptr, 0, 0, 0, 1, 4000) {}
    // Atomic because the socket's thread counts and the test thread reads.
    std::atomic<int> appended { 0 }, armed_reads { 0 }, dechunked { 0 };

    // This and the overrides below count first and then call the base class, so the socket behaves
    // as usual. A counter that stays at 0 would mean that the work went past the virtual method.
    void AppendFragment(CNkbBuffer& buffer, const std::uint8_t* frame, const NkbFrameHeader& header) override
    {
        ++appended;
        CNkbSocket::AppendFragment(buffer, frame, header);
    }
    void GetArmedReply(std::int32_t& serial, std::int32_t& fragments, NkbConnection& connection) override
    {
        ++armed_reads;
        CNkbSocket::GetArmedReply(serial, fragments, connection);
    }
    int Dechunk(CNkbBuffer& src, CNkbBuffer& dst, std::int32_t max) override
    {
        ++dechunked;
        return CNkbSocket::Dechunk(src, dst, max);
    }
};

} // namespace

TEST(CNkbSocket, TheFrameOperationsOfASubclassAreTheOnesUsed)
{
    RawListener listener;
    nettest::NoticeOwner owner;
    CountingSocket socket;
    ASSERT_EQ(
        socket.Create("127.0.0.1", listener.port, 2, 0, owner.handle(), 0, kGreeting, sizeof kGreeting, 0, 0),
        1);
    int client = listener.accept_one();
    ASSERT_GE(client, 0);
    ASSERT_EQ(nettest::read_exactly(client, 25).size(), 25u);
    NkbConnection sender;
    CNkbBuffer notice;
    ASSERT_NE(Nkb_WriteMessageFrames(nettest::make_record(211000, Bytes(9000, 4)), {}, sender, notice), 0);
    ASSERT_TRUE(nettest::write_all(client, nettest::contents(notice)));
    // The counters are read after the owner has the notice, when its fragments have been joined
    // and unpacked.
    ASSERT_EQ(owner.wait(1, 5000).size(), 1u);
    EXPECT_EQ(socket.appended.load(), 3); // 9028 bytes and two step headers: three fragments
    // Unpacking happens once for the joined message, not for each of its three fragments.
    EXPECT_EQ(socket.dechunked.load(), 1);

    // The request blocks the test thread until it is answered, so the peer has to act on another.
    // Serial 1 is right although a notice came before: it is the first request on this connection.
    std::thread answer([&] {
        nettest::read_exactly(client, 128);
        nettest::write_all(client, reply_frames(1, 10));
    });
    NkbMsgRecord reply;
    int timed_out = 0;
    EXPECT_EQ(nettest::request_with_reply(socket, 201001, reply, &timed_out, 5000), 1);
    answer.join();
    EXPECT_EQ(reply.MessageId(), 10);
    // The armed reply was looked up for the reply alone; the three notice fragments did not ask
    // for it.
    EXPECT_EQ(socket.armed_reads.load(), 1);
    // The reply fits into one fragment, so 3 + 1 = 4 appended, and it is unpacked once, 1 + 1 = 2.
    EXPECT_EQ(socket.appended.load(), 4);
    EXPECT_EQ(socket.dechunked.load(), 2);
}
