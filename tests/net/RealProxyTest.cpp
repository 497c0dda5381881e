// The proxy tunnel against real proxies installed from Debian: dante (SOCKS4 and SOCKS5) and
// tinyproxy (HTTP CONNECT with Basic authorization), each started on a free loopback port with
// a generated configuration in a temporary folder. Skipped when the program is not installed.
// Through each, a request and its reply reach the test game server.

#include "LoopbackPeers.h"
#include "NetTestSupport.h"
#include "NoticeOwner.h"
#include "TestServerProcess.h"
#include "net/CNkbSocket.h"
#include "net/CProxyConnectSocket.h"
#include "net/NkbBytes.h"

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

int free_port()
{
    int port = 0;
    int fd = nettest::listen_loopback(port);
    ::close(fd);
    return port;
}

bool accepts_connections(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// A proxy program running in the foreground for the life of the object.
class ProxyProcess
{
public:
    ProxyProcess(const std::string& program, const std::string& config_name, const std::string& config_text,
                 std::vector<std::string> args, int port)
        : m_port(port)
    {
        m_dir = fs::temp_directory_path() /
                ("quli-proxy-" + std::to_string(::getpid()) + "-" + std::to_string(port));
        fs::create_directories(m_dir);
        std::string config = (m_dir / config_name).string();
        std::ofstream(config) << config_text;
        std::vector<std::string> argv_text { program };
        for (auto& a : args)
            argv_text.push_back(a == "@config" ? config : a);
        std::vector<char*> argv;
        for (auto& a : argv_text)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string log = (m_dir / "output.log").string();
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 100 && m_pid > 0 && !accepts_connections(port); ++i)
            ::usleep(50 * 1000);
    }
    ~ProxyProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    bool ready() const { return m_pid > 0 && accepts_connections(m_port); }
    std::string output() const
    {
        std::ifstream in(m_dir / "output.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    int m_port;
    fs::path m_dir;
    pid_t m_pid { -1 };
};

std::string dante_config(int port, const char* socks_method = "none")
{
    return "logoutput: stderr\n"
           "internal: 127.0.0.1 port = " +
           std::to_string(port) +
           "\n"
           "external: 127.0.0.1\n"
           "clientmethod: none\n"
           "socksmethod: " +
           std::string(socks_method) +
           "\n"
           "user.privileged: root\n"
           "user.unprivileged: nobody\n"
           "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
           "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: connect\n  protocol: tcp\n}\n";
}

std::string tinyproxy_config(int port)
{
    return "Port " + std::to_string(port) +
           "\n"
           "Listen 127.0.0.1\n"
           "Timeout 30\n"
           "MaxClients 8\n"
           "Allow 127.0.0.1\n"
           "BasicAuth quli s3cret\n"
           "LogLevel Info\n";
}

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
    static const char greeting[] = "Hello! Game Channel.";
    nettest::NoticeOwner owner;
    CNkbSocket socket(nullptr, 0, 0, 0, 1, 4000);
    socket.SetFilterParams(keys.game.data(), 128, 0x100, 0);
    ASSERT_EQ(socket.StartConnected(tunnel.Detach(), 0, owner.handle(), 0, greeting, sizeof greeting, 10000,
                                    nullptr, 0, 5),
              1);
    EXPECT_EQ(tunnel.GetSocket(), -1);
    NkbConnBlock options;
    options.reply_wanted = 1;
    NkbMsgRecord message = nettest::make_record(201001, {});
    NkbMsgRecord reply;
    int timed_out = 0;
    ASSERT_EQ(socket.Request(options, message, &reply, &timed_out, 3000, 0, 0, 1, nullptr, 0), 1);
    EXPECT_EQ(reply.MessageId(), 10);
    ASSERT_EQ(reply.length, 28u);
    EXPECT_EQ(Nkb_GetLe32s(reply.payload.get()), 2);
    socket.Stop();
}

const char* kDante = "/usr/sbin/danted";
const char* kSocksAccount = "qulisocks";

// dante checks a SOCKS5 logon against the system's accounts: a locked-down account (no home, no
// shell) gets a fresh random password on every run. Only root can do that; otherwise nullopt.
std::optional<std::string> socks_account_password()
{
    if (::geteuid() != 0)
        return std::nullopt;
    if (::getpwnam(kSocksAccount) == nullptr &&
        std::system("useradd -M -r -s /usr/sbin/nologin qulisocks >/dev/null 2>&1") != 0)
        return std::nullopt;
    unsigned char random[12];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        return std::nullopt;
    std::string password;
    for (unsigned char b : random)
        password += "0123456789abcdef"[b >> 4], password += "0123456789abcdef"[b & 15];
    std::FILE* chpasswd = ::popen("chpasswd", "w");
    if (!chpasswd)
        return std::nullopt;
    std::fprintf(chpasswd, "%s:%s\n", kSocksAccount, password.c_str());
    if (::pclose(chpasswd) != 0)
        return std::nullopt;
    return password;
}
const char* kTinyproxy = "/usr/bin/tinyproxy";

} // namespace

TEST(RealProxies, DanteSocks4AndSocks5)
{
    if (!fs::exists(kDante))
        GTEST_SKIP() << "dante-server is not installed";
    nettest::EchoServer echo;
    int port = free_port();
    ProxyProcess dante(kDante, "danted.conf", dante_config(port),
                       { "-f", "@config", "-p", "/dev/null", "-N", "1" }, port);
    ASSERT_TRUE(dante.ready()) << dante.output();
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
    if (!fs::exists(kTinyproxy))
        GTEST_SKIP() << "tinyproxy is not installed";
    nettest::EchoServer echo;
    int port = free_port();
    ProxyProcess tinyproxy(kTinyproxy, "tinyproxy.conf", tinyproxy_config(port), { "-d", "-c", "@config" },
                           port);
    ASSERT_TRUE(tinyproxy.ready()) << tinyproxy.output();

    CProxyConnectSocket s;
    ASSERT_EQ(s.ConnectViaProxy("127.0.0.1", echo.port(), 4, "127.0.0.1", port, "quli", "s3cret", 5), 1)
        << static_cast<int>(s.LastError()) << "\n"
        << tinyproxy.output();
    round_trip(s.Detach());

    CProxyConnectSocket wrong;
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
    if (!fs::exists(kDante))
        GTEST_SKIP() << "dante-server is not installed";
    std::optional<std::string> password = socks_account_password();
    if (!password)
        GTEST_SKIP() << "a system account for the logon can only be made as root";
    nettest::EchoServer echo;
    int port = free_port();
    ProxyProcess dante(kDante, "danted.conf", dante_config(port, "username"),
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
