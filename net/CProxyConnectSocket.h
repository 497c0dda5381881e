#pragma once
// A blocking connect through a proxy with a time-out: the calling thread drives the proxy
// socket's notifications from poll until the tunnel is up, the attempt fails, or one absolute
// deadline passes (input never restarts the wait). On success the connected handle is handed over
// with Detach(), after which this object no longer owns or closes it.

#include "net/CProxySocket.h"

namespace net {

class CProxyConnectSocket : public CProxySocket
{
public:
    // 1 when the tunnel to host:port is up (or, with kind 0, the direct connection is made);
    // 0 on failure or time-out, with LastError() telling which. A null user means no logon for
    // SOCKS5 and HTTP; an empty user is a user.
    virtual int ConnectViaProxy(std::string_view host, int port, int kind, std::string_view proxy_host,
                                int proxy_port, const char* user, const char* password, int timeout_seconds);

    void OnSend(int error) override;
    void OnTunnelFailed(int state) override;
    void OnTunnelBound(std::uint32_t address, std::uint16_t port) override;

private:
    enum class Outcome
    {
        Waiting,
        Up,
        Failed
    };
    int drive_until(std::uint32_t deadline_ms);

    Outcome m_outcome { Outcome::Waiting };
    int m_write_notifications { 0 };
    bool m_connecting { false };
    bool m_direct { false };
};

} // namespace net
