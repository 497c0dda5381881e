#pragma once
// A TCP socket that can reach its destination through a SOCKS4, SOCKS4A, SOCKS5 or HTTP/1.1
// CONNECT proxy. The negotiation runs inside the socket's notifications (OnConnect when the TCP
// connection to the proxy is made, OnReceive for every reply) and is hidden from the user: until
// the tunnel is up, Send and Receive fail with EWOULDBLOCK, and success is reported through the
// ordinary notifications (OnSend for a connect, OnAccept for a bind). The socket is non-blocking;
// whoever drives it (CProxyConnectSocket) calls the notifications when poll reports readiness.
//
// Secrets: the password and the Basic credentials are sent to the proxy only; nothing here logs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <netinet/in.h>

namespace net {

enum class ProxyKind : int
{
    None = 0,
    Socks4 = 1,
    Socks4a = 2,
    Socks5 = 3,
    Http = 4
};

// Last-error codes of a connection attempt.
enum class ProxyError : int
{
    None = 0,
    ProxyUnreachable = 1,
    NegotiationFailed = 2,
    Socks5BadMethodReply = 3,
    Socks5UnknownMethod = 4,
    Socks5AuthFailed = 5,
    Socks5NeedsLogon = 6,
    Socks4Unresolved = 7,
};

class CProxySocket
{
public:
    // Longest HTTP reply head the negotiation reads.
    static constexpr std::size_t kMaxHttpReply = 8 * 1024;

    CProxySocket() = default;
    CProxySocket(const CProxySocket&) = delete;
    CProxySocket& operator=(const CProxySocket&) = delete;
    virtual ~CProxySocket();

    // Creates the non-blocking TCP socket; false when it cannot.
    bool Create();
    int GetSocket() const { return m_socket; }
    // Gives up ownership of the socket handle (after a tunnel is up, for the message socket).
    int Detach();

    void SetProxyNone();
    void SetProxy(ProxyKind kind, std::string_view host, int port);
    void SetProxyWithLogon(ProxyKind kind, std::string_view host, int port, std::string_view user,
                           std::string_view password);
    ProxyError LastError() const { return m_last_error; }
    // 0 = no negotiation (tunnel up, or direct), 1 = connecting, 2 = binding.
    int State() const { return m_state; }

    virtual void Close();
    virtual int Receive(void* buffer, std::size_t size);
    virtual int Send(const void* bytes, std::size_t length);
    virtual void OnReceive(int error);
    virtual void OnConnect(int error);
    virtual void OnSend(int error);
    virtual void OnAccept(int error);

    // Start a connection to address/port (network order inside the address), through the proxy
    // when one is set. 1 when it connected at once; 0 otherwise (errno EWOULDBLOCK while it runs).
    virtual int ConnectAddr(const sockaddr_in& address);
    virtual int Connect(std::string_view host, int port);
    // Hands the tunnel's socket to `other` (through a proxy) or accepts a connection (direct).
    virtual int Accept(CProxySocket& other);
    // Starts a bind through the proxy for a peer expected from `address` (network order).
    virtual int ListenViaProxy(std::uint32_t address);
    virtual int Listen();
    virtual void OnTunnelFailed(int state);
    virtual void OnTunnelBound(std::uint32_t address, std::uint16_t port);

protected:
    int m_socket { -1 };

private:
    enum class Collect
    {
        Done,
        Pending,
        Failed
    };

    int connect_base(const sockaddr_in& address);
    int connect_to_proxy();
    bool send_whole(const std::vector<std::uint8_t>& request);
    void fail(ProxyError error);
    void tunnel_up();
    Collect collect(std::size_t expected);
    void free_reply();

    void send_first_request();
    std::vector<std::uint8_t> socks4_request() const;
    std::vector<std::uint8_t> socks5_greeting() const;
    std::vector<std::uint8_t> socks5_request() const;
    std::vector<std::uint8_t> socks5_logon() const;
    bool http_request(std::vector<std::uint8_t>& out) const;
    std::string destination_host_text() const;

    void receive_socks4();
    void receive_socks5();
    void receive_socks5_reply();
    void receive_http();

    std::string m_destination_name;
    std::vector<std::uint8_t> m_reply;
    std::size_t m_expected { 0 };
    std::string m_http_reply;
    int m_step { 0 };
    int m_state { 0 };
    std::uint16_t m_destination_port { 0 };
    std::uint32_t m_destination_address { 0 };
    ProxyError m_last_error { ProxyError::None };
    ProxyKind m_kind { ProxyKind::None };
    std::string m_proxy_host;
    int m_proxy_port { 0 };
    std::string m_user;
    std::string m_password;
    bool m_logon { false };
};

} // namespace net
