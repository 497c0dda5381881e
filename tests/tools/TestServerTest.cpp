// The test game server as a process, spoken to by a raw client built from the transport's frame
// writer and receive path: greeting, default replies, configured replies, pushed notifications
// and every misbehaviour on command.

#include "tests/net/LoopbackPeers.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/TestServerProcess.h"
#include "tests/tools/RawClient.h"

#include "platform/ByteReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>

#include "platform/Clock.h"

using namespace net;
using nettest::Bytes;
using servertest::RawClient;

namespace {

// Each test gets a server process of its own, so configured replies and client numbers start
// afresh. The keys are declared before the server because its initializer reads their path, and
// members are built in declaration order and destroyed in reverse.
class TestServer : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test talks to a server that
    // has no port.
    void SetUp() override { ASSERT_GT(server.port(), 0) << "quli-testserver did not start"; }
    nettest::KeyFileFixture keys;
    nettest::TestServerProcess server { keys.path() };
};

} // namespace

TEST_F(TestServer, AnswersTheVersionRequestAndEveryOtherRequest)
{
    RawClient client(server.port(), keys.game.data());
    ASSERT_TRUE(client.connected());
    EXPECT_FALSE(server.wait_for("greeting 1 Hello! Game Channel.", nettest::kSettleMs).empty());
    // The serial returned here is the one the reply must carry back; that is how a reply is
    // matched to its request.
    std::int32_t serial = client.request(201001);
    ASSERT_TRUE(client.pump(nettest::kSettleMs, [&] { return client.m_replies.size() == 1; }));
    // pump also returns true when its time runs out on an open link, so its result alone does not
    // prove that the reply came. The count is checked before the element is read.
    ASSERT_EQ(client.m_replies.size(), 1u);
    EXPECT_EQ(client.m_replies[0].serial, serial);
    EXPECT_EQ(client.m_replies[0].id, 10);
    ASSERT_EQ(client.m_replies[0].payload.size(), 28u);
    EXPECT_EQ(platform::LoadLe32s(client.m_replies[0].payload.data()), 2);
    EXPECT_EQ(platform::LoadLe32s(client.m_replies[0].payload.data() + 4), 0);

    client.request(201180, Bytes(9000, 1)); // an id the game does not take
    ASSERT_TRUE(client.pump(nettest::kSettleMs, [&] { return client.m_replies.size() == 2; }));
    ASSERT_EQ(client.m_replies.size(), 2u);
    EXPECT_EQ(client.m_replies[1].id, 10);
    EXPECT_TRUE(client.m_replies[1].payload.empty());
    // The last figure is the length of the body sent above, which shows that all 9000 bytes
    // arrived.
    EXPECT_FALSE(server.wait_for("request 1 201180 2 9000", nettest::kSettleMs).empty());
}

TEST_F(TestServer, ConfiguredRepliesDelaysAndSilence)
{
    RawClient client(server.port(), keys.game.data());
    // The arguments are the request's id, the reply's id, its payload in hex and a delay in
    // milliseconds.
    ASSERT_TRUE(server.command("reply 201140 1000 0a0b 200"));
    ASSERT_TRUE(server.command("noreply 201160"));
    // Taken before the request is sent, so the measured span covers the server's whole delay. The
    // check accepts 10 ms less than the 200 asked for, and the unsigned subtraction stays right if
    // the counter wraps between the two readings.
    std::uint32_t start = platform::SystemClock::instance().now_ms();
    client.request(201140);
    ASSERT_TRUE(client.pump(nettest::kSettleMs, [&] { return !client.m_replies.empty(); }));
    ASSERT_EQ(client.m_replies.size(), 1u);
    EXPECT_GE(platform::SystemClock::instance().now_ms() - start, 190u);
    EXPECT_EQ(client.m_replies[0].id, 1000);
    EXPECT_EQ(client.m_replies[0].payload, Bytes({ 0x0a, 0x0b }));

    client.request(201160);
    // The condition is never met, so pump listens for the full 300 ms. True means the link stayed
    // open, and the unchanged count then shows the silence.
    ASSERT_TRUE(client.pump(300, [] { return false; }));
    EXPECT_EQ(client.m_replies.size(), 1u);
    // Lifts the silence again; the second reply below can only come from the request sent after
    // this.
    ASSERT_TRUE(server.command("default 201160"));
    client.request(201160);
    ASSERT_TRUE(client.pump(nettest::kSettleMs, [&] { return client.m_replies.size() == 2; }));
    EXPECT_EQ(client.m_replies.size(), 2u);
}

// A held reply goes out only when the test releases it, the held ones in the order they were held;
// the server says when it holds one, and answers every other request meanwhile. (Each client waits
// for one reply at a time, as the game's client does.)
TEST_F(TestServer, HeldRepliesGoOutOnlyWhenReleased)
{
    RawClient first(server.port(), keys.game.data());
    RawClient second(server.port(), keys.game.data());
    RawClient other(server.port(), keys.game.data());
    ASSERT_TRUE(server.command("hold 201140"));
    const std::int32_t first_serial = first.request(201140);
    // Waiting for this line before the second client sends fixes the order of holding. Two
    // requests on separate sockets could otherwise reach the server either way round.
    ASSERT_FALSE(server.wait_for("reply-held 1 201140", nettest::kSettleMs).empty());
    second.request(201140);
    ASSERT_FALSE(server.wait_for("reply-held 2 201140", nettest::kSettleMs).empty());
    other.request(201001);
    ASSERT_TRUE(other.pump(nettest::kSettleMs, [&] { return !other.m_replies.empty(); }));
    ASSERT_EQ(other.m_replies.size(), 1u);
    ASSERT_TRUE(first.pump(300, [] { return false; }));
    EXPECT_TRUE(first.m_replies.empty()) << "a held reply went out";

    ASSERT_TRUE(server.command("release 201140"));
    ASSERT_TRUE(first.pump(nettest::kSettleMs, [&] { return !first.m_replies.empty(); }));
    ASSERT_TRUE(second.pump(nettest::kSettleMs, [&] { return !second.m_replies.empty(); }));
    ASSERT_EQ(first.m_replies.size(), 1u);
    EXPECT_EQ(first.m_replies[0].serial, first_serial);
    EXPECT_EQ(second.m_replies.size(), 1u);
    // A copy taken after both replies have arrived, so the positions found in it can be compared.
    const auto lines = server.lines();
    const auto released = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line);
    };
    // A missing first line is found at end() and fails this comparison, but a missing second line
    // would pass it, since end() lies after every position. The next check rules that out.
    EXPECT_LT(released("released 1 201140"), released("released 2 201140"));
    EXPECT_NE(released("released 2 201140"), lines.end());
    // The release also ended the hold: were it still in force, this request would get no reply and
    // the count would stay at 1.
    first.request(201140); // held no more
    ASSERT_TRUE(first.pump(nettest::kSettleMs, [&] { return first.m_replies.size() == 2; }));
    EXPECT_EQ(first.m_replies.size(), 2u);
}

TEST_F(TestServer, PushesNotificationsToEveryClient)
{
    RawClient a(server.port(), keys.game.data());
    RawClient b(server.port(), keys.game.data());
    // Both clients must have been greeted before the push, or the later one could miss it.
    ASSERT_FALSE(server.wait_for("greeting 2", nettest::kSettleMs).empty());
    ASSERT_TRUE(server.command("push 211000 c0ffee"));
    ASSERT_TRUE(server.command("flood 211020 4000 3"));
    for (RawClient* c : { &a, &b }) {
        // One pushed notification and three from the flood make four for each client.
        ASSERT_TRUE(c->pump(nettest::kSettleMs, [&] { return c->m_notices.size() == 4; }));
        ASSERT_EQ(c->m_notices.size(), 4u);
        EXPECT_EQ(c->m_notices[0].id, 211000);
        EXPECT_EQ(c->m_notices[0].payload, Bytes({ 0xc0, 0xff, 0xee }));
        EXPECT_EQ(c->m_notices[3].payload.size(), 4000u);
        // Each client's notifications are numbered from 1 on its own link: the fourth has serial 4
        // for both, where a count shared by the two would run on to 8.
        EXPECT_EQ(c->m_notices[3].serial, 4);
    }
}

TEST_F(TestServer, MisbehavesOnCommand)
{
    struct Case
    {
        const char* command;
        // Whether the fault needs a reply to show itself: the first two spoil the answer to a
        // request, the last two are sent unasked.
        bool request;
    } cases[] = { { "badcrc", true }, { "wrongserial", true }, { "zerolen", false }, { "hugelen", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A new client for each case, because the fault before it has ended the previous client's
        // link.
        RawClient client(server.port(), keys.game.data());
        ASSERT_TRUE(server.command(c.command));
        if (c.request)
            client.request(201001);
        // The condition is never met, so false can come only from the link failing, not from time
        // running out as in the silence test. The spoiled answer must not have been stored as a
        // reply either.
        EXPECT_FALSE(client.pump(nettest::kSettleMs, [] { return false; }));
        EXPECT_TRUE(client.m_replies.empty());
    }
    RawClient late(server.port(), keys.game.data());
    ASSERT_TRUE(server.command("late 300"));
    std::uint32_t start = platform::SystemClock::instance().now_ms();
    late.request(201001);
    ASSERT_TRUE(late.pump(nettest::kSettleMs, [&] { return !late.m_replies.empty(); }));
    EXPECT_GE(platform::SystemClock::instance().now_ms() - start, 290u);

    ASSERT_TRUE(server.command("close"));
    // Here the close itself meets the condition, so pump returns true, unlike in the cases above.
    ASSERT_TRUE(late.pump(nettest::kSettleMs, [&] { return late.m_closed; }));
    EXPECT_TRUE(late.m_closed);
}

TEST_F(TestServer, RefusesBadCommandsAndBadArguments)
{
    // The payload and the delay may be left out; two ids are enough for a valid reply command.
    ASSERT_TRUE(server.command("reply 1 2"));
    // Lines meant to be refused go out through write_line, and the refusal is then looked for in
    // the server's output.
    ASSERT_TRUE(server.write_line("reply x"));
    EXPECT_FALSE(server.wait_for("error reply", nettest::kSettleMs).empty());
    ASSERT_TRUE(server.write_line("frobnicate"));
    EXPECT_FALSE(server.wait_for("error unknown command frobnicate", nettest::kSettleMs).empty());

    // In turn: a missing value, an address without a port, an unknown option, a banker beyond
    // chairs 0 to 3, an empty entry between commas and a negative number.
    for (std::vector<std::string> args :
         { std::vector<std::string> { "--listen" }, std::vector<std::string> { "--listen", "nohostport" },
           std::vector<std::string> { "--frobnicate" }, std::vector<std::string> { "--bankers", "0,4" },
           std::vector<std::string> { "--bankers", "1,,2" }, std::vector<std::string> { "--client-deal", "-1" } }) {
        std::vector<std::string> command { nettest::server_binary() };
        command.insert(command.end(), args.begin(), args.end());
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // This name hides the fixture's server inside the loop; the wait below is for this
        // short-lived process.
        harness::ChildProcess server;
        ASSERT_TRUE(server.start(command, { .err = quiet }));
        ::close(quiet);
        const std::optional<int> ended = server.wait(std::chrono::milliseconds(nettest::kSettleMs));
        ASSERT_TRUE(ended) << "the server did not end";
        const int status = *ended;
        // The exit status means something only after a normal exit, so an end by a signal must not
        // pass for one. Status 2 marks bad arguments, while the busy port below ends with 1.
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

TEST(TestServerStart, ABusyPortIsReportedWithTheCallThatFailed)
{
    int port = 0;
    // This socket holds the port until the server has ended, so the server's own bind cannot
    // succeed.
    int busy = nettest::listen_loopback(port);
    ASSERT_GE(busy, 0);
    int err_pipe[2];
    ASSERT_EQ(::pipe2(err_pipe, O_CLOEXEC), 0);
    harness::ChildProcess server;
    const bool started =
        server.start({ nettest::server_binary(), "--listen", "127.0.0.1:" + std::to_string(port) },
                     { .err = err_pipe[1] });
    ::close(err_pipe[1]);
    std::string said;
    char chunk[256];
    // Reads until the end of the stream, which comes once the server has ended, since the test has
    // closed its own copy of the write end. Reading before waiting also keeps the server from
    // blocking on a full pipe. If the start failed, nothing is read.
    for (ssize_t got; started && (got = ::read(err_pipe[0], chunk, sizeof chunk)) > 0;)
        said.append(chunk, static_cast<std::size_t>(got));
    ::close(err_pipe[0]);
    const std::optional<int> ended = server.wait(std::chrono::milliseconds(nettest::kSettleMs));
    ASSERT_TRUE(ended) << "the server did not end";
    const int status = *ended;
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    ::close(busy);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The message must name the address and the failing call, bind; the system's reason after the
    // colon is left open.
    EXPECT_NE(said.find("cannot listen on " + listen + ": bind: "), std::string::npos) << said;
}
