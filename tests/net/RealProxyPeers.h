#pragma once
// Proxy programs installed from Debian, as test peers: dante (SOCKS4 and SOCKS5) and tinyproxy
// (HTTP CONNECT with Basic authorization), each run in the foreground on a free loopback port
// with a generated configuration in a temporary folder. Tests skip when a program is missing.

#include "../harness/ChildProcess.h"
#include "LoopbackPeers.h"
#include "NetTestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nettest {

inline constexpr char kDante[] = "/usr/sbin/danted";
inline constexpr char kTinyproxy[] = "/usr/bin/tinyproxy";

inline int free_port()
{
    int port = 0;
    int fd = listen_loopback(port);
    ::close(fd);
    return port;
}

inline bool accepts_connections(int port)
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
        m_dir = std::filesystem::temp_directory_path() /
                ("quli-proxy-" + std::to_string(::getpid()) + "-" + std::to_string(port));
        std::filesystem::create_directories(m_dir);
        std::string config = (m_dir / config_name).string();
        std::ofstream(config) << config_text;
        std::vector<std::string> command { program };
        for (auto& a : args)
            command.push_back(a == "@config" ? config : a);
        const std::string log = (m_dir / "output.log").string();
        const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (output >= 0) {
            m_process.start(command, { .out = output, .err = output });
            ::close(output);
        }
        for (int i = 0; i < kSettleMs / 50 && m_process.started() && !accepts_connections(port); ++i)
            ::usleep(50 * 1000);
    }
    // The proxy and the helpers it forked (they stay in its process group) end with the object.
    ~ProxyProcess()
    {
        m_process.stop();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    bool ready() const { return m_process.started() && accepts_connections(m_port); }
    std::string output() const
    {
        std::ifstream in(m_dir / "output.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    int m_port;
    std::filesystem::path m_dir;
    harness::ChildProcess m_process;
};

inline std::string dante_config(int port, const char* socks_method = "none")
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

inline std::string tinyproxy_config(int port)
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

} // namespace nettest
