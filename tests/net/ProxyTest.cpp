/*
 * Drives the proxy sockets against a scripted proxy on the loopback interface and checks both the
 * bytes they send and the result they report. A script is a list of steps, each pairing the
 * request expected from the client with the reply to give. After a successful connection most
 * tests detach the descriptor, send a ping through it and close it themselves. Failing attempts
 * are judged by error code and often by elapsed time, so that a refusal can't pass as a time-out.
 * Bind requests are tested with a subclass whose notifications are delivered by a small poll loop.
 */
#include "LoopbackPeers.h"
#include "net/CBase64Codec.h"
#include "net/CProxyConnectSocket.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace net;
using nettest::Bytes;
using nettest::bytes_of;
using nettest::FakeProxy;
using nettest::ProxyStep;

namespace {

// High byte first, as the SOCKS protocols want it: 4321 is 0x10E1 and gives 0x10, 0xE1.
Bytes port_bytes(int port)
{
    return { static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port) };
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Sends a few bytes through a connected tunnel and reads them back from the echoing far end.
void expect_tunnel_carries_bytes(int fd)
{
    // A failed ASSERT leaves only this helper; the calling test carries on to its own checks and
    // close.
    ASSERT_GE(fd, 0);
    Bytes ping = bytes_of("ping through the tunnel");
    ASSERT_TRUE(nettest::write_all(fd, ping));
    EXPECT_EQ(nettest::read_exactly(fd, ping.size()), ping);
}

// Unsigned subtraction keeps the result right even if the millisecond counter wraps once in
// between.
std::uint32_t elapsed_since(std::uint32_t start)
{
    return platform::SystemClock::instance().now_ms() - start;
}

// The HTTP scripts spell this port out as text, so changing it means changing those strings too.
constexpr int kDestPort = 4321;
const Bytes kLoopback = { 127, 0, 0, 1 };
// Version 5, code 0 for success, a reserved byte, address type 1 (IPv4), then four address bytes
// and two port bytes.
const Bytes kSocks5Ok = { 5, 0, 0, 1, 0, 0, 0, 0, 0, 0 };
// The SOCKS4 reply is 8 bytes long, and 90 in the second byte means granted.
const Bytes kSocks4Ok = { 0, 90, 0, 0, 0, 0, 0, 0 };

} // namespace

TEST(CBase64Codec, EncodeAndDecodeRules)
{
    CBase64Codec codec;
    // The inputs cover each remainder modulo 3: "abc" needs no padding, "ab" one sign, and "a" and
    // "u:pw" two.
    struct Case
    {
        std::string in;
        std::string out;
    } cases[] = { { "", "" }, { "abc", "YWJj" }, { "ab", "YWI=" }, { "a", "YQ==" }, { "u:pw", "dTpwdw==" } };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(codec.Encode(bytes_of(c.in), text), 1);
        EXPECT_EQ(text, c.out);
    }
    Bytes out;
    EXPECT_EQ(codec.Decode("YWJj", out), 0); // ends at a group boundary: bytes kept, result 0
    EXPECT_EQ(out, bytes_of("abc"));
    // Padding marks the end of the data, and this is what turns the result into 1.
    EXPECT_EQ(codec.Decode("YWI=", out), 1);
    EXPECT_EQ(out, bytes_of("ab"));
    EXPECT_EQ(codec.Decode("YQ==", out), 1);
    EXPECT_EQ(out, bytes_of("a"));
    // Blanks and line breaks are skipped: the groups YWJj and YQ== give "abc" and "a".
    EXPECT_EQ(codec.Decode("YW Jj\r\nYQ==", out), 1);
    EXPECT_EQ(out, bytes_of("abca"));
    // A foreign character or a cut-off group also gives 0 but empties the output, so a caller must
    // look at the output to tell this from the unpadded case above.
    EXPECT_EQ(codec.Decode("YW!j", out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(codec.Decode("YWJ", out), 0);
    EXPECT_TRUE(out.empty());
    // "ab" encodes with a padding sign, which is why decoding the array gives 1.
    Bytes array;
    codec.EncodeArray(bytes_of("ab"), array);
    EXPECT_EQ(codec.DecodeArray(array, out), 1);
    EXPECT_EQ(out, bytes_of("ab"));
}

TEST(CProxyConnectSocket, Socks5WithUserAndPasswordSendsTheSubNegotiation)
{
    // The client offers methods 2 (user and password) and 0 (none), and the proxy picks 2. The
    // logon has its own version byte, 1, and puts a length before each string: 1 for "u", 2 for
    // "pw". Then comes command 1, connect, with an IPv4 address and port.
    FakeProxy proxy({
        { { 5, 2, 2, 0 }, { 5, 2 } },
        { { 1, 1, 'u', 2, 'p', 'w' }, { 1, 0 } },
        { concat({ { 5, 1, 0, 1 }, kLoopback, port_bytes(kDestPort) }), kSocks5Ok, true },
    });
    CProxyConnectSocket s;
    // The third argument picks the protocol: in these tests 0 is direct, 1 SOCKS4, 2 SOCKS4a, 3
    // SOCKS5 and 4 HTTP. The last one is the time-out in seconds.
    ASSERT_EQ(s.ConnectViaProxy("127.0.0.1", kDestPort, 3, "127.0.0.1", proxy.port(), "u", "pw", 5), 1);
    EXPECT_EQ(s.LastError(), ProxyError::None);
    // From here the test holds the descriptor and has to close it.
    int fd = s.Detach();
    expect_tunnel_carries_bytes(fd);
    EXPECT_TRUE(proxy.script_matched());
    ::close(fd);
}

TEST(CProxyConnectSocket, Socks5LogonIsSkippedWhenTheProxyChoosesNoAuthentication)
{
    // Both methods are offered, but the proxy answers 0, so the connect request must follow
    // directly with no logon between.
    FakeProxy proxy({
        { { 5, 2, 2, 0 }, { 5, 0 } },
        { concat({ { 5, 1, 0, 1 }, kLoopback, port_bytes(kDestPort) }), kSocks5Ok },
    });
    CProxyConnectSocket s;
    ASSERT_EQ(s.ConnectViaProxy("127.0.0.1", kDestPort, 3, "127.0.0.1", proxy.port(), "user", "secret", 5),
              1);
    int fd = s.Detach();
    expect_tunnel_carries_bytes(fd);
    EXPECT_TRUE(proxy.script_matched());
    ::close(fd);
}

TEST(CProxyConnectSocket, Socks5NamesAndIpv6Answers)
{
    // An unresolvable name goes to the proxy as address type 3; the answer carries an IPv6 address.
    std::string name = "game.invalid";
    // A name is sent with its length in front, here 12 for "game.invalid", and no terminator.
    Bytes request = concat(
        { { 5, 1, 0, 3, static_cast<std::uint8_t>(name.size()) }, bytes_of(name), port_bytes(kDestPort) });
    // This answer has 4 + 16 + 2 = 22 bytes, not the 10 of an IPv4 answer. If the client read only
    // 10, the other 12 would turn up in the tunnel and spoil the ping comparison.
    Bytes ipv6_answer = concat({ { 5, 0, 0, 4 }, Bytes(16, 0xfe), { 0x12, 0x34 } });
    // With no user name the greeting offers just one method, 0.
    FakeProxy proxy({ { { 5, 1, 0 }, { 5, 0 } }, { request, ipv6_answer, true } });
    CProxyConnectSocket s;
    ASSERT_EQ(s.ConnectViaProxy(name, kDestPort, 3, "127.0.0.1", proxy.port(), nullptr, nullptr, 5), 1);
    int fd = s.Detach();
    expect_tunnel_carries_bytes(fd);
    ::close(fd);
}

TEST(CProxyConnectSocket, Socks4ByAddressAndSocks4aByName)
{
    {
        // SOCKS4 sends the port before the address; the closing zero ends an empty user id.
        FakeProxy proxy(
            { { concat({ { 4, 1 }, port_bytes(kDestPort), kLoopback, { 0 } }), kSocks4Ok, true } });
        CProxyConnectSocket s;
        ASSERT_EQ(
            s.ConnectViaProxy("127.0.0.1", kDestPort, 1, "127.0.0.1", proxy.port(), nullptr, nullptr, 5), 1);
        int fd = s.Detach();
        expect_tunnel_carries_bytes(fd);
        ::close(fd);
    }
    {
        std::string name = "table.invalid";
        FakeProxy proxy(
            { { concat({ { 4, 1 }, port_bytes(kDestPort), { 0, 0, 0, 1, 0 }, bytes_of(name), { 0 } }),
                kSocks4Ok } });
        CProxyConnectSocket s;
        ASSERT_EQ(s.ConnectViaProxy(name, kDestPort, 2, "127.0.0.1", proxy.port(), nullptr, nullptr, 5), 1);
        int fd = s.Detach();
        expect_tunnel_carries_bytes(fd);
        ::close(fd);
    }
}

TEST(CProxyConnectSocket, Socks4ToAnUnresolvedNameFailsAtOnce)
{
    CProxyConnectSocket s;
    // Plain SOCKS4 can carry only an IPv4 address, so a name that doesn't resolve locally can't be
    // passed on. The .invalid domain is reserved and has no addresses.
    s.SetProxy(ProxyKind::Socks4, "127.0.0.1", 1);
    ASSERT_TRUE(s.Create());
    EXPECT_EQ(s.Connect("no-such-host.invalid", 80), 0);
    EXPECT_EQ(s.LastError(), ProxyError::Socks4Unresolved);
    EXPECT_EQ(errno, EINVAL);
}

TEST(CProxyConnectSocket, FailureCodes)
{
    Bytes socks5_request = concat({ { 5, 1, 0, 1 }, kLoopback, port_bytes(kDestPort) });
    struct Case
    {
        const char* name;
        int kind;
        // Null makes the client offer method 0 alone, while "u" makes it offer 2 and 0. The
        // password "p" is passed in both cases, so the user name decides.
        const char* user;
        // None of the HTTP replies in these scripts contains a blank line, so the client has to
        // fail without ever seeing a complete head.
        std::vector<ProxyStep> script;
        // Bad answers in the SOCKS5 method and logon stages have codes of their own. A hang-up
        // there, a refused SOCKS request and a bad HTTP reply share NegotiationFailed.
        ProxyError error;
    } cases[] = {
        { "no acceptable method",
          3,
          nullptr,
          { { { 5, 1, 0 }, { 5, 0xFF } } },
          ProxyError::Socks5BadMethodReply },
        { "wrong version", 3, nullptr, { { { 5, 1, 0 }, { 4, 0 } } }, ProxyError::Socks5BadMethodReply },
        // A method choice that never comes is a receive failure, not a bad reply.
        { "hung up before the method choice",
          3,
          nullptr,
          { { { 5, 1, 0 }, { 5 }, false, 0, true } },
          ProxyError::NegotiationFailed },
        { "unknown method", 3, nullptr, { { { 5, 1, 0 }, { 5, 1 } } }, ProxyError::Socks5UnknownMethod },
        { "logon refused",
          3,
          "u",
          { { { 5, 2, 2, 0 }, { 5, 2 } }, { { 1, 1, 'u', 1, 'p' }, { 1, 1 } } },
          ProxyError::Socks5AuthFailed },
        { "logon wanted, none set", 3, nullptr, { { { 5, 1, 0 }, { 5, 2 } } }, ProxyError::Socks5NeedsLogon },
        { "socks5 refused",
          3,
          nullptr,
          { { { 5, 1, 0 }, { 5, 0 } }, { socks5_request, { 5, 5, 0, 1, 0, 0, 0, 0, 0, 0 } } },
          ProxyError::NegotiationFailed },
        { "socks5 bad address type",
          3,
          nullptr,
          { { { 5, 1, 0 }, { 5, 0 } }, { socks5_request, { 5, 0, 0, 9, 0, 0, 0, 0, 0, 0 } } },
          ProxyError::NegotiationFailed },
        { "socks4 rejected",
          1,
          nullptr,
          { { concat({ { 4, 1 }, port_bytes(kDestPort), kLoopback, { 0 } }), { 0, 91, 0, 0, 0, 0, 0, 0 } } },
          ProxyError::NegotiationFailed },
        { "http 407",
          4,
          nullptr,
          { { bytes_of("CONNECT 127.0.0.1:4321 HTTP/1.1\r\nHost: 127.0.0.1:4321\r\n\r\n"),
              bytes_of("HTTP/1.1 407 Proxy Authentication Required\r\n") } },
          ProxyError::NegotiationFailed },
        { "http fourth byte",
          4,
          nullptr,
          { { bytes_of("CONNECT 127.0.0.1:4321 HTTP/1.1\r\nHost: 127.0.0.1:4321\r\n\r\n"),
              bytes_of("HTTX/1.1 200") } },
          ProxyError::NegotiationFailed },
        { "http endless head",
          4,
          nullptr,
          { { bytes_of("CONNECT 127.0.0.1:4321 HTTP/1.1\r\nHost: 127.0.0.1:4321\r\n\r\n"),
              concat({ bytes_of("HTTP/1.1 200 OK\r\n"), Bytes(9000, 'x') }) } },
          ProxyError::NegotiationFailed },
    };
    for (const auto& c : cases) {
        // Each case gets a new proxy and a new socket, so no state carries over from the one
        // before.
        FakeProxy proxy(c.script);
        CProxyConnectSocket s;
        std::uint32_t start = platform::SystemClock::instance().now_ms();
        EXPECT_EQ(
            s.ConnectViaProxy("127.0.0.1", kDestPort, c.kind, "127.0.0.1", proxy.port(), c.user, "p", 10), 0)
            << c.name;
        EXPECT_EQ(s.LastError(), c.error) << c.name;
        // Every failure ends the attempt at once, not at the 10 s time-out.
        EXPECT_LT(elapsed_since(start), 3000u) << c.name;
        // A failed attempt leaves no descriptor behind, so there is nothing for the test to close.
        EXPECT_EQ(s.GetSocket(), -1) << c.name;
    }
}

TEST(CProxyConnectSocket, HttpConnectWithoutHeadersAndWithBasicCredentials)
{
    {
        // The shortest accepted head: a status line followed at once by the blank line.
        FakeProxy proxy({ { bytes_of("CONNECT 127.0.0.1:4321 HTTP/1.1\r\nHost: 127.0.0.1:4321\r\n\r\n"),
                            bytes_of("HTTP/1.1 200 OK\r\n\r\n"), true } });
        CProxyConnectSocket s;
        std::uint32_t start = platform::SystemClock::instance().now_ms();
        ASSERT_EQ(
            s.ConnectViaProxy("127.0.0.1", kDestPort, 4, "127.0.0.1", proxy.port(), nullptr, nullptr, 10), 1);
        // The client must go on as soon as the blank line arrives; waiting for more data would use
        // up the 10 s time-out.
        EXPECT_LT(elapsed_since(start), 3000u);
        int fd = s.Detach();
        expect_tunnel_carries_bytes(fd);
        ::close(fd);
    }
    {
        // dTpwdw== is "u:pw" in Base64, the same pair as in the codec test, and it is expected in
        // both headers.
        std::string request = "CONNECT 127.0.0.1:4321 HTTP/1.1\r\nHost: 127.0.0.1:4321\r\n"
                              "Authorization: Basic dTpwdw==\r\nProxy-Authorization: Basic dTpwdw==\r\n\r\n";
        // A 1.0 version and other reason text are accepted too. The Via header has to be consumed
        // with the head, or it would be read in place of the ping.
        FakeProxy proxy(
            { { bytes_of(request), bytes_of("HTTP/1.0 200 Connection established\r\nVia: x\r\n\r\n") } });
        CProxyConnectSocket s;
        ASSERT_EQ(s.ConnectViaProxy("127.0.0.1", kDestPort, 4, "127.0.0.1", proxy.port(), "u", "pw", 5), 1);
        int fd = s.Detach();
        expect_tunnel_carries_bytes(fd);
        EXPECT_TRUE(proxy.script_matched());
        ::close(fd);
    }
}

TEST(CProxyConnectSocket, HostsThatWouldBreakTheRequestAreRefusedBeforeSending)
{
    FakeProxy proxy({});
    // The host is written into the request line and the Host header, where a line break would
    // start a new header and a space would split the request line.
    for (std::string host : { std::string("evil\r\nX: 1"), std::string("a b"), std::string("a\nb") }) {
        CProxyConnectSocket s;
        EXPECT_EQ(s.ConnectViaProxy(host, kDestPort, 4, "127.0.0.1", proxy.port(), nullptr, nullptr, 2), 0);
        EXPECT_EQ(s.LastError(), ProxyError::NegotiationFailed);
    }
    // An empty record at the proxy shows that the hosts were turned down before any request byte
    // was sent.
    EXPECT_TRUE(proxy.received().empty());
}

TEST(CProxyConnectSocket, ARefusedProxyFailsAtOnce)
{
    int port = 0;
    // Opening a listener first yields a real port number; once it is closed, connecting there is
    // refused at once instead of going unanswered.
    int fd = nettest::listen_loopback(port);
    ::close(fd); // nothing listens there now
    CProxyConnectSocket s;
    std::uint32_t start = platform::SystemClock::instance().now_ms();
    EXPECT_EQ(s.ConnectViaProxy("127.0.0.1", kDestPort, 3, "127.0.0.1", port, nullptr, nullptr, 10), 0);
    EXPECT_EQ(s.LastError(), ProxyError::ProxyUnreachable);
    EXPECT_LT(elapsed_since(start), 2000u);
}

TEST(CProxyConnectSocket, OneDeadlineWhateverTheProxyTrickles)
{
    // A silent proxy, and one that sends a byte of an endless header every 100 ms.
    std::string head = "HTTP/1.1 200 OK\r\n";
    // The head is 17 + 60 = 77 bytes, about 7.7 s at one byte per 100 ms. A time-out that began
    // again with each byte would not fire within the 1 s allowed.
    for (int i = 0; i < 60; ++i)
        head += "X";
    for (bool trickle : { false, true }) {
        FakeProxy proxy({ { bytes_of("CONNECT 127.0.0.1:4321 HTTP/1.1\r\nHost: 127.0.0.1:4321\r\n\r\n"),
                            trickle ? bytes_of(head) : Bytes {}, true, 100 } });
        CProxyConnectSocket s;
        std::uint32_t start = platform::SystemClock::instance().now_ms();
        EXPECT_EQ(
            s.ConnectViaProxy("127.0.0.1", kDestPort, 4, "127.0.0.1", proxy.port(), nullptr, nullptr, 1), 0);
        std::uint32_t took = elapsed_since(start);
        // The lower bound shows that the client waited out its second, with 50 ms of slack for
        // timer rounding.
        EXPECT_GE(took, 950u);
        EXPECT_LT(took, 2500u) << (trickle ? "trickle" : "silent");
    }
}

TEST(CProxyConnectSocket, DirectConnectionReportsSuccess)
{
    nettest::EchoServer echo;
    CProxyConnectSocket s;
    // With kind 0 the empty proxy host and port 0 play no part, and the echo server is reached
    // directly.
    ASSERT_EQ(s.ConnectViaProxy("127.0.0.1", echo.port(), 0, "", 0, nullptr, nullptr, 5), 1);
    int fd = s.Detach();
    expect_tunnel_carries_bytes(fd);
    ::close(fd);
    // Refused directly.
    int port = 0;
    int listener = nettest::listen_loopback(port);
    ::close(listener);
    CProxyConnectSocket refused;
    EXPECT_EQ(refused.ConnectViaProxy("127.0.0.1", port, 0, "", 0, nullptr, nullptr, 5), 0);
}

TEST(CProxyConnectSocket, SendAndReceiveWaitWhileNegotiating)
{
    // The proxy reads the greeting and sends nothing back, which holds the negotiation open for
    // the checks below.
    FakeProxy proxy({ { { 5, 1, 0 }, {} } });
    CProxyConnectSocket s;
    s.SetProxy(ProxyKind::Socks5, "127.0.0.1", proxy.port());
    ASSERT_TRUE(s.Create());
    // The result isn't checked; state 1 on the next line is what shows that the negotiation is
    // under way.
    s.Connect("127.0.0.1", kDestPort);
    EXPECT_EQ(s.State(), 1);
    char byte = 0;
    // Until the tunnel stands, both calls fail with EWOULDBLOCK, so the caller's data can't mix
    // with the negotiation.
    EXPECT_EQ(s.Send(&byte, 1), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(s.Receive(&byte, 1), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    s.Close();
    // Closing in mid-negotiation brings the state back to 0.
    EXPECT_EQ(s.State(), 0);
}

namespace {

// Records the bind notifications of a proxy socket driven by hand.
class BindingSocket : public CProxySocket
{
public:
    // Counts the calls as well as keeping the values, so a test can tell one notification from a
    // repeated one.
    void OnTunnelBound(std::uint32_t address, std::uint16_t port) override
    {
        bound_address = address;
        bound_port = port;
        ++bound;
    }
    void OnAccept(int) override { ++accepted; }
    void OnTunnelFailed(int) override { ++failed; }

    // Delivers the notifications poll reports until a peer was accepted, a failure, or 3 s.
    void drive()
    {
        // The first wait is for writability, which signals the end of the connect. After that it
        // must be readability, because an idle connected socket stays writable and poll would
        // return at once each time.
        bool connecting = true;
        std::uint32_t start = platform::SystemClock::instance().now_ms();
        // A bound notification doesn't end the loop, since the peer's arrival is still to come. A
        // descriptor below 0 means the socket was closed.
        while (!accepted && !failed && GetSocket() >= 0 &&
               platform::SystemClock::instance().now_ms() - start < 3000) {
            pollfd p { GetSocket(), static_cast<short>(connecting ? POLLOUT : POLLIN), 0 };
            // A quiet 50 ms or a poll error just goes round again, so the 3 s limit is checked
            // regularly.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            if (connecting) {
                connecting = false;
                OnConnect(0);
            } else {
                OnReceive(0);
            }
        }
    }

    // Address and port are held in network byte order: the tests compare the address with s_addr
    // and put the port through ntohs.
    std::uint32_t bound_address { 0 };
    std::uint16_t bound_port { 0 };
    int bound { 0 };
    int accepted { 0 };
    int failed { 0 };
};

} // namespace

TEST(CProxySocket, BindThroughSocks4AndSocks5)
{
    in_addr peer {};
    inet_pton(AF_INET, "127.0.0.1", &peer);
    {
        // SOCKS4: a zero bound address means the proxy's own address.
        FakeProxy proxy({ { concat({ { 4, 2, 0, 0 }, kLoopback, { 0 } }), { 0, 90, 0x1f, 0x90, 0, 0, 0, 0 } },
                          { {}, { 0, 90, 0, 0, 0, 0, 0, 0 } } });
        BindingSocket s;
        s.SetProxy(ProxyKind::Socks4, "127.0.0.1", proxy.port());
        ASSERT_TRUE(s.Create());
        // Command 2 asks the proxy to listen, and two replies follow: the first gives the bound
        // address, and the second, which no request precedes, reports the peer.
        ASSERT_EQ(s.ListenViaProxy(peer.s_addr), 1);
        // State 2 is a bind in progress, as against 1 for a connect; it returns to 0 once the peer
        // is accepted.
        EXPECT_EQ(s.State(), 2);
        s.drive();
        EXPECT_EQ(s.bound, 1);
        EXPECT_EQ(s.bound_address, peer.s_addr);
        // The reply's port bytes 0x1F, 0x90 make 31 x 256 + 144 = 8080.
        EXPECT_EQ(ntohs(s.bound_port), 8080);
        EXPECT_EQ(s.accepted, 1);
        EXPECT_EQ(s.State(), 0);
        BindingSocket other;
        // Accept moves the one descriptor from s to other, since the peer's data arrives on the
        // connection already open to the proxy.
        ASSERT_EQ(s.Accept(other), 1);
        EXPECT_EQ(s.GetSocket(), -1);
        ASSERT_GE(other.GetSocket(), 0);
        ASSERT_EQ(other.Send("ab", 2), 2);
    }
    {
        FakeProxy proxy(
            { { { 5, 1, 0 }, { 5, 0 } },
              { concat({ { 5, 2, 0, 1 }, kLoopback, { 0, 0 } }), { 5, 0, 0, 1, 10, 0, 0, 9, 0x1f, 0x90 } },
              { {}, { 5, 0, 0, 1, 0, 0, 0, 0, 0, 0 }, true } });
        BindingSocket s;
        s.SetProxy(ProxyKind::Socks5, "127.0.0.1", proxy.port());
        ASSERT_TRUE(s.Create());
        ASSERT_EQ(s.ListenViaProxy(peer.s_addr), 1);
        s.drive();
        EXPECT_EQ(s.bound, 1);
        in_addr bound {};
        bound.s_addr = s.bound_address;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &bound, text, sizeof text);
        EXPECT_STREQ(text, "10.0.0.9");
        EXPECT_EQ(ntohs(s.bound_port), 8080);
        EXPECT_EQ(s.accepted, 1);
        EXPECT_EQ(s.failed, 0);
    }
}
