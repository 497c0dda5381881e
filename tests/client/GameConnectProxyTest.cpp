// The server connection through real proxies, as the lobby's ini configures them: dante for
// SOCKS4 and SOCKS5, tinyproxy for HTTP CONNECT with Basic authorization; and a proxy that
// cannot be reached. Each connection passes the greeting and the version check.
#include "../net/RealProxyPeers.h"
#include "ConnectFixture.h"
#include "net/NkbLog.h"
#include "platform/DailyLog.h"

#include <gtest/gtest.h>

using namespace client;
using namespace client_test;

namespace {

// Runs the client's server connection through proxy processes and checks both the successful path
// and the flag that tells a proxy failure from other failures. A test starts a proxy on a free
// port, writes the matching ini with use_proxy, and lets connect_and_check go through connect,
// greeting, version check and disconnect. The log goes to the test's own folder, so log_text can
// read back what the connection wrote. Tests that need a proxy program skip themselves when it is
// not installed.
class ProxyConnection : public ServerTableTest
{
protected:
    void SetUp() override
    {
        // The folder is set before the log is opened, so that the log files land where log_text
        // looks for them.
        platform::DailyLog::instance().set_folder(m_folders.root());
        net::Nkb_LogInit("Game", CGameApp::kLogFlags);
        ServerTableTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the base fixture goes down while the log is still open.
        ServerTableTest::TearDown();
        net::Nkb_LogClose();
    }

    void use_proxy(int kind, int port, const std::string& user = "", const std::string& password = "")
    {
        const auto ini = m_folders.root() / "ViruZida.ini";
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // on disk before ReadProxySettings opens it.
        std::ofstream(ini) << "[PROXY]\r\nNeed=1\r\nHost=127.0.0.1\r\nPort=" << port << "\r\nSock=" << kind
                           << "\r\nUser=" << user << "\r\npwd=" << password << "\r\n";
        m_connect.ReadProxySettings(ini.string());
    }

    // Connects through the proxy on `proxy_port` and checks the version; "" or what failed.
    std::string connect_and_check(int proxy_port)
    {
        int proxy_failed = 0;
        if (!m_connect.Connect("", "127.0.0.1", m_server->port(), proxy_failed))
            return "connect failed, proxy flag " + std::to_string(proxy_failed);
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        // Through a proxy the socket's peer is the proxy, not the game server. Without this check
        // a connection that ignored the settings and went directly to the server would pass the
        // other steps too.
        if (::getpeername(m_connect.GetSocket(), reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
            ntohs(peer.sin_port) != proxy_port)
            return "not connected to the proxy";
        if (m_server->wait_for("greeting ", nettest::kSettleMs).find("Hello! Game Channel.") ==
            std::string::npos)
            return "no greeting";
        std::string text;
        int major = 0, minor = 0;
        if (!m_connect.CheckVersion(text, major, minor))
            return "version: " + text;
        m_connect.Disconnect();
        return "";
    }

    std::string log_text() const
    {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(m_folders.root()))
            if (entry.path().extension() == ".log") {
                std::ifstream in(entry.path());
                all += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            }
        return all;
    }
};

} // namespace

TEST_F(ProxyConnection, ThroughDanteBySocks4AndSocks5)
{
    if (!std::filesystem::exists(nettest::kDante))
        GTEST_SKIP() << "dante-server is not installed";
    int port = nettest::free_port();
    nettest::ProxyProcess dante(nettest::kDante, "danted.conf", nettest::dante_config(port),
                                { "-f", "@config", "-p", "/dev/null", "-N", "1" }, port);
    ASSERT_TRUE(dante.ready()) << dante.output();
    // Kinds 1 to 3 all go through the one dante process; kind 4 is the HTTP proxy of the next
    // test.
    for (int kind : { 1, 2, 3 }) {
        SCOPED_TRACE(kind);
        use_proxy(kind, port);
        EXPECT_EQ(connect_and_check(port), "") << dante.output();
    }
}

TEST_F(ProxyConnection, ThroughTinyproxyByHttpConnectWithItsPasswordNeverLogged)
{
    if (!std::filesystem::exists(nettest::kTinyproxy))
        GTEST_SKIP() << "tinyproxy is not installed";
    int port = nettest::free_port();
    nettest::ProxyProcess tinyproxy(nettest::kTinyproxy, "tinyproxy.conf", nettest::tinyproxy_config(port),
                                    { "-d", "-c", "@config" }, port);
    ASSERT_TRUE(tinyproxy.ready()) << tinyproxy.output();
    use_proxy(4, port, "quli", "s3cret");
    EXPECT_EQ(connect_and_check(port), "") << tinyproxy.output();

    // The wrong password: the tunnel fails, the proxy flag is set, the log tells without it.
    use_proxy(4, port, "quli", "wr0ngpass");
    int proxy_failed = 0;
    EXPECT_EQ(m_connect.Connect("", "127.0.0.1", m_server->port(), proxy_failed), 0);
    EXPECT_EQ(proxy_failed, 1);
    // Read after both attempts, so the text covers the accepted password as well as the wrong one.
    // Finding "proxy tunnel" also proves that the log was written and found; on an empty text the
    // two checks for absence would pass without meaning.
    const std::string log = log_text();
    EXPECT_NE(log.find("proxy tunnel"), std::string::npos) << log;
    EXPECT_EQ(log.find("wr0ngpass"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

TEST_F(ProxyConnection, AnUnreachableProxySetsTheProxyFlag)
{
    // The port was free a moment ago and no proxy is started on it, so the connection to the proxy
    // itself fails.
    use_proxy(3, nettest::free_port());
    int proxy_failed = 0;
    EXPECT_EQ(m_connect.Connect("", "127.0.0.1", m_server->port(), proxy_failed), 0);
    EXPECT_EQ(proxy_failed, 1);
    EXPECT_EQ(m_connect.GetProxyHost(), "127.0.0.1");
    EXPECT_EQ(m_connect.IsConnected(), 0);
}
