// The proxy tunnel against real proxies installed from Debian: dante (SOCKS4 and SOCKS5) and
// tinyproxy (HTTP CONNECT with Basic authorization), each started on a free loopback port with
// a generated configuration in a temporary folder. Skipped when the program is not installed.
// Through each, a request and its reply reach the test game server.

#include "LoopbackPeers.h"
#include "NetTestSupport.h"
#include "NoticeOwner.h"
#include "RealProxyPeers.h"
#include "TestServerProcess.h"
#include "net/CNkbSocket.h"
#include "net/CProxyConnectSocket.h"

#include "platform/ByteReader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>

using namespace net;
namespace fs = std::filesystem;

extern char** environ;

namespace {

// Takes over the descriptor: the tests pass what Detach released, so the tunnel object no longer
// closes it and the close at the end does. The same bytes have to come back from the echo server,
// which shows that the proxy relays in both directions and that the handshake left no proxy bytes
// unread in front of the data.
void round_trip(int fd)
{
    ASSERT_GE(fd, 0);
    nettest::Bytes ping = nettest::bytes_of("round trip through a real proxy");
    ASSERT_TRUE(nettest::write_all(fd, ping));
    EXPECT_EQ(nettest::read_exactly(fd, ping.size()), ping);
    ::close(fd);
}

// Hands the tunnel to the message socket and makes the version request through it.
void version_request_through(CProxyConnectSocket& tunnel, const nettest::KeyFileFixture& keys)
{
    // sizeof counts the terminating zero as well, so 21 bytes are passed for 20 visible
    // characters.
    static const char greeting[] = "Hello! Game Channel.";
    nettest::NoticeOwner owner;
    CNkbSocket socket(nullptr, 0, 0, 0, 1, 4000);
    socket.SetFilterParams(keys.game.data(), 128, 0x100, 0);
    // StartConnected begins on a descriptor that is connected already, where Create would make a
    // connection of its own. Detach hands the descriptor over in the same call, so the tunnel and
    // the message socket never both own it; the -1 from GetSocket below confirms that the tunnel
    // let go.
    ASSERT_EQ(socket.StartConnected(tunnel.Detach(), 0, owner.handle(), 0, greeting, sizeof greeting, 10000,
                                    nullptr, 0, 5),
              1);
    EXPECT_EQ(tunnel.GetSocket(), -1);
    NkbConnBlock options;
    // Without this flag Request returns after sending and would not wait for the reply that is
    // examined below.
    options.reply_wanted = 1;
    NkbMsgRecord message = nettest::make_record(201001, {});
    NkbMsgRecord reply;
    int timed_out = 0;
    ASSERT_EQ(socket.Request(options, message, &reply, &timed_out, nettest::kSettleMs, 0, 0, 1, nullptr, 0),
              1);
    EXPECT_EQ(reply.MessageId(), 10);
    // The length is asserted before the payload is read, so the four-byte load stays inside the 28
    // bytes.
    ASSERT_EQ(reply.length, 28u);
    EXPECT_EQ(platform::LoadLe32s(reply.payload.get()), 2);
    socket.Stop();
}

// The useradd command below spells this name out a second time; the two have to stay equal, or the
// lookup and chpasswd would work on a different account from the one created.
const char* kSocksAccount = "qulisocks";

// dante checks a SOCKS5 logon against the system's accounts: a locked-down account (no home, no
// shell) gets a fresh random password on every run. Only root can do that; otherwise nullopt.
std::optional<std::string> socks_account_password()
{
    if (::geteuid() != 0)
        return std::nullopt;
    // The account stays on the system after a run, so useradd is called when the lookup finds
    // nothing; calling it again for an existing name would fail and skip the test.
    if (::getpwnam(kSocksAccount) == nullptr &&
        std::system("useradd -M -r -s /usr/sbin/nologin qulisocks >/dev/null 2>&1") != 0)
        return std::nullopt;
    unsigned char random[12];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        return std::nullopt;
    std::string password;
    // Each byte gives two hex digits, high half first: 0xA7 becomes "a7". Twelve bytes make a
    // 24-character password with no colon or line break, which the name:password line for chpasswd
    // could not carry.
    for (unsigned char b : random)
        password += "0123456789abcdef"[b >> 4], password += "0123456789abcdef"[b & 15];
    // chpasswd reads the pair from its standard input, so the password does not appear on a
    // command line.
    std::FILE* chpasswd = ::popen("chpasswd", "w");
    if (!chpasswd)
        return std::nullopt;
    std::fprintf(chpasswd, "%s:%s\n", kSocksAccount, password.c_str());
    // pclose closes the pipe, waits for chpasswd to end and returns its status. The new password
    // is in force only from then on, so the function must not return it earlier.
    if (::pclose(chpasswd) != 0)
        return std::nullopt;
    return password;
}

} // namespace

TEST(RealProxies, DanteSocks4AndSocks5)
{
    if (!fs::exists(nettest::kDante))
        GTEST_SKIP() << "dante-server is not installed";
    nettest::EchoServer echo;
    int port = nettest::free_port();
    // "@config" is a placeholder that ProxyProcess replaces with the path of the configuration it
    // has written. The constructor also waits for the port to accept, so a failed ready below
    // means that dante ended or never listened, and its output is printed as the reason.
    nettest::ProxyProcess dante(nettest::kDante, "danted.conf", nettest::dante_config(port),
                                { "-f", "@config", "-p", "/dev/null", "-N", "1" }, port);
    ASSERT_TRUE(dante.ready()) << dante.output();
    // Kind 1 is SOCKS4 and kind 3 is SOCKS5; neither logon name nor password is given, which suits
    // the "none" method in dante's configuration.
    for (int kind : { 1, 3 }) {
        CProxyConnectSocket s;
        ASSERT_EQ(s.ConnectViaProxy("127.0.0.1", echo.port(), kind, "127.0.0.1", port, nullptr, nullptr, 5),
                  1)
            << "kind " << kind << " error " << static_cast<int>(s.LastError()) << "\n"
            << dante.output();
        round_trip(s.Detach());
    }
    // SOCKS5 offering user name and password: dante, configured without logon, picks method 0.
    CProxyConnectSocket s;
    ASSERT_EQ(s.ConnectViaProxy("127.0.0.1", echo.port(), 3, "127.0.0.1", port, "quli", "s3cret", 5), 1);
    round_trip(s.Detach());

    // A request and its reply through each protocol to the test game server.
    nettest::KeyFileFixture keys;
    // The server gets the same key file whose game key the message socket uses, so the encrypted
    // request can be read at the far end of the tunnel.
    nettest::TestServerProcess server(keys.path());
    ASSERT_GT(server.port(), 0);
    for (int kind : { 1, 3 }) {
        SCOPED_TRACE(kind);
        CProxyConnectSocket tunnel;
        ASSERT_EQ(
            tunnel.ConnectViaProxy("127.0.0.1", server.port(), kind, "127.0.0.1", port, nullptr, nullptr, 5),
            1);
        version_request_through(tunnel, keys);
    }
}

TEST(RealProxies, TinyproxyHttpConnectWithBasicAuthorization)
{
    if (!fs::exists(nettest::kTinyproxy))
        GTEST_SKIP() << "tinyproxy is not installed";
    nettest::EchoServer echo;
    int port = nettest::free_port();
    // The -d flag keeps tinyproxy in the foreground, so the process that was started is the one
    // that runs and is stopped with the object.
    nettest::ProxyProcess tinyproxy(nettest::kTinyproxy, "tinyproxy.conf", nettest::tinyproxy_config(port),
                                    { "-d", "-c", "@config" }, port);
    ASSERT_TRUE(tinyproxy.ready()) << tinyproxy.output();

    CProxyConnectSocket s;
    // Kind 4 is HTTP CONNECT. The name and password equal the BasicAuth line of the generated
    // configuration, and a change there has to be made here too.
    ASSERT_EQ(s.ConnectViaProxy("127.0.0.1", echo.port(), 4, "127.0.0.1", port, "quli", "s3cret", 5), 1)
        << static_cast<int>(s.LastError()) << "\n"
        << tinyproxy.output();
    round_trip(s.Detach());

    CProxyConnectSocket wrong;
    // A refused logon makes ConnectViaProxy return 0, with the reason in LastError. For HTTP this
    // is the general negotiation failure, whereas the SOCKS5 test below expects a code of its own
    // for a wrong password.
    EXPECT_EQ(wrong.ConnectViaProxy("127.0.0.1", echo.port(), 4, "127.0.0.1", port, "quli", "wrong", 5), 0);
    EXPECT_EQ(wrong.LastError(), ProxyError::NegotiationFailed);
    CProxyConnectSocket none;
    EXPECT_EQ(none.ConnectViaProxy("127.0.0.1", echo.port(), 4, "127.0.0.1", port, nullptr, nullptr, 5), 0);

    nettest::KeyFileFixture keys;
    nettest::TestServerProcess server(keys.path());
    ASSERT_GT(server.port(), 0);
    CProxyConnectSocket tunnel;
    ASSERT_EQ(tunnel.ConnectViaProxy("127.0.0.1", server.port(), 4, "127.0.0.1", port, "quli", "s3cret", 5),
              1);
    version_request_through(tunnel, keys);
}

TEST(RealProxies, DanteSocks5ChecksUserNameAndPassword)
{
    if (!fs::exists(nettest::kDante))
        GTEST_SKIP() << "dante-server is not installed";
    // The account has to be ready before dante is asked to check a logon against it. Without root
    // the optional is empty and the test skips instead of failing.
    std::optional<std::string> password = socks_account_password();
    if (!password)
        GTEST_SKIP() << "a system account for the logon can only be made as root";
    nettest::EchoServer echo;
    int port = nettest::free_port();
    // The "username" method makes dante demand a logon, unlike the default "none" of the first
    // dante test, where the same offer is accepted without a check.
    nettest::ProxyProcess dante(nettest::kDante, "danted.conf", nettest::dante_config(port, "username"),
                                { "-f", "@config", "-p", "/dev/null", "-N", "1" }, port);
    ASSERT_TRUE(dante.ready()) << dante.output();

    CProxyConnectSocket s;
    ASSERT_EQ(s.ConnectViaProxy("127.0.0.1", echo.port(), 3, "127.0.0.1", port, kSocksAccount,
                                password->c_str(), 5),
              1)
        << static_cast<int>(s.LastError()) << "\n"
        << dante.output();
    round_trip(s.Detach());

    CProxyConnectSocket wrong;
    EXPECT_EQ(
        wrong.ConnectViaProxy("127.0.0.1", echo.port(), 3, "127.0.0.1", port, kSocksAccount, "wrong", 5), 0);
    EXPECT_EQ(wrong.LastError(), ProxyError::Socks5AuthFailed);
    CProxyConnectSocket none;
    // With null for name and password the client has no logon to offer, so the refusal comes while
    // the method is chosen, before a password is checked. The test therefore asks for an error of
    // some kind and not for Socks5AuthFailed.
    EXPECT_EQ(none.ConnectViaProxy("127.0.0.1", echo.port(), 3, "127.0.0.1", port, nullptr, nullptr, 5), 0);
    EXPECT_NE(none.LastError(), ProxyError::None); // dante accepts none of the methods offered

    nettest::KeyFileFixture keys;
    nettest::TestServerProcess server(keys.path());
    ASSERT_GT(server.port(), 0);
    CProxyConnectSocket tunnel;
    ASSERT_EQ(tunnel.ConnectViaProxy("127.0.0.1", server.port(), 3, "127.0.0.1", port, kSocksAccount,
                                     password->c_str(), 5),
              1);
    version_request_through(tunnel, keys);
}
