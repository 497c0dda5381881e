/*
 * Turns the event-driven proxy handshake of the base class into one blocking call. ConnectViaProxy
 * stores the proxy settings, opens the socket and starts the connect; drive_until then polls and
 * feeds OnConnect, OnSend and OnReceive by hand. Their overrides report back through m_outcome,
 * which ends the loop. Except on success, the socket is closed before the call returns.
 */
#include "net/CProxyConnectSocket.h"

#include "platform/Clock.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace net {

int CProxyConnectSocket::ConnectViaProxy(std::string_view host, int port, int kind,
                                         std::string_view proxy_host, int proxy_port, const char* user,
                                         const char* password, int timeout_seconds)
{
    if (kind < 0 || kind > static_cast<int>(ProxyKind::Http))
        return 0;
    auto proxy_kind = static_cast<ProxyKind>(kind);
    bool wants_logon = (proxy_kind == ProxyKind::Socks5 || proxy_kind == ProxyKind::Http) && user != nullptr;
    if (proxy_kind == ProxyKind::None)
        SetProxyNone();
    else if (wants_logon)
        SetProxyWithLogon(proxy_kind, proxy_host, proxy_port, user, password ? password : "");
    else
        SetProxy(proxy_kind, proxy_host, proxy_port);
    if (!Create())
        return 0;
    // The tick count may wrap, so drive_until takes the signed difference: with a deadline of 500
    // and a clock at 4294967000, 796 ms are left.
    std::uint32_t deadline = platform::SystemClock::instance().now_ms() +
                             static_cast<std::uint32_t>(timeout_seconds > 0 ? timeout_seconds : 0) * 1000u;
    m_outcome = Outcome::Waiting;
    m_write_notifications = 0;
    m_direct = proxy_kind == ProxyKind::None;
    m_connecting = true;
    int started = Connect(host, port);
    // Connect may also return 1 while TCP is still pending, when the proxy is to resolve the name;
    // m_connecting therefore stays set for anything but a finished direct connect.
    if (!started && errno != EWOULDBLOCK) {
        Close();
        return 0;
    }
    if (started && m_direct) {
        m_connecting = false;
        OnSend(0);
    }
    return drive_until(deadline);
}

int CProxyConnectSocket::drive_until(std::uint32_t deadline_ms)
{
    const platform::Clock& clock = platform::SystemClock::instance();
    while (m_outcome == Outcome::Waiting) {
        auto left = static_cast<std::int32_t>(deadline_ms - clock.now_ms());
        if (left <= 0 || m_socket < 0)
            break;
        pollfd p { m_socket, static_cast<short>(m_connecting ? POLLOUT : POLLIN), 0 };
        int ready = ::poll(&p, 1, left);
        // A signal goes back to the top, where the time left is computed anew, so signals cannot
        // stretch the deadline.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        if (m_connecting) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
            m_connecting = false;
            // On success this sends the first proxy request; on an error with a proxy it ends in
            // OnTunnelFailed. A direct connection has no negotiation state, so its failure is
            // recorded below.
            OnConnect(error);
            if (error) {
                if (m_direct)
                    m_outcome = Outcome::Failed;
                break;
            }
            // OnConnect closes the socket when the first request cannot be sent.
            if (m_socket >= 0)
                OnSend(0);
            continue;
        }
        OnReceive((p.revents & POLLERR) ? ECONNRESET : 0);
    }
    if (m_outcome == Outcome::Up)
        return 1;
    // Close keeps the last error, so it can still be read after the failure.
    Close();
    return 0;
}

void CProxyConnectSocket::OnSend(int error)
{
    CProxySocket::OnSend(error);
    ++m_write_notifications;
    // The first call follows the TCP connection; the second reports the negotiated tunnel. A
    // direct connection is up at the first.
    if (m_write_notifications == 2 || (m_direct && m_write_notifications == 1))
        m_outcome = Outcome::Up;
}

void CProxyConnectSocket::OnTunnelFailed(int)
{
    m_outcome = Outcome::Failed;
}

// Called for bind requests, which ConnectViaProxy does not make.
void CProxyConnectSocket::OnTunnelBound(std::uint32_t, std::uint16_t) {}

} // namespace net
