/*
 * Negotiates a TCP tunnel through a SOCKS4, SOCKS4a, SOCKS5 or HTTP proxy on a non-blocking
 * socket, as a state machine driven by the owner's calls. Connect, ConnectAddr or ListenViaProxy
 * starts the TCP connection and records the destination; OnConnect then sends the first request,
 * and OnReceive advances the handshake as replies arrive. m_state is 0 when idle, 1 for a connect
 * and 2 for a bind, while m_step names the awaited reply. Success ends in OnSend or OnAccept,
 * failure in a closed socket and OnTunnelFailed.
 */
#include "net/CProxySocket.h"

#include "net/CBase64Codec.h"
#include "net/NkbUtil.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

namespace {

constexpr std::uint8_t kSocks4Version = 4;
constexpr std::uint8_t kSocks4Granted = 90;
constexpr std::uint8_t kSocks5Version = 5;
constexpr std::uint8_t kMethodNone = 0;
constexpr std::uint8_t kMethodLogon = 2;
constexpr std::uint8_t kNoMethod = 0xFF;
constexpr std::uint8_t kAtypIpv4 = 1;
constexpr std::uint8_t kAtypName = 3;
constexpr std::uint8_t kAtypIpv6 = 4;

// A pending non-blocking connect reports EINPROGRESS, which counts here as waiting like the other
// two.
bool would_block(int e)
{
    return e == EWOULDBLOCK || e == EAGAIN || e == EINPROGRESS;
}

// Appends bytes by growing first and copying after: GCC 12 at -O3 misjudges the bounds of
// vector::insert on these short vectors and fails the build with false array-bounds errors.
void push_bytes(std::vector<std::uint8_t>& out, const void* bytes, std::size_t n)
{
    const std::size_t at = out.size();
    out.resize(at + n);
    if (n)
        std::memcpy(out.data() + at, bytes, n);
}

void push_text(std::vector<std::uint8_t>& out, std::string_view text)
{
    push_bytes(out, text.data(), text.size());
}

// The value is already in network order, so its bytes are copied as they lie in memory: port 443
// goes out as 1, 187.
void push_port(std::vector<std::uint8_t>& out, std::uint16_t port_network_order)
{
    push_bytes(out, &port_network_order, sizeof port_network_order);
}

void push_address(std::vector<std::uint8_t>& out, std::uint32_t address_network_order)
{
    push_bytes(out, &address_network_order, sizeof address_network_order);
}

// A host that would change the meaning of a request line or a zero-terminated field.
bool unsafe_host(std::string_view host, bool for_http)
{
    // Spaces and line breaks matter just in an HTTP request line; a zero byte is refused for the
    // other kinds too, as it would end a SOCKS4a name early.
    for (char c : host)
        if (c == '\0' || (for_http && (c == '\r' || c == '\n' || c == ' ')))
            return true;
    return false;
}

} // namespace

CProxySocket::~CProxySocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

bool CProxySocket::Create()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    return m_socket >= 0;
}

// The caller owns the returned handle and must close it. The negotiation fields are reset too, so
// the object is idle and can be used again after Create.
int CProxySocket::Detach()
{
    int fd = m_socket;
    m_socket = -1;
    free_reply();
    m_state = 0;
    m_step = 0;
    return fd;
}

void CProxySocket::SetProxyNone()
{
    m_kind = ProxyKind::None;
    m_logon = false;
}

void CProxySocket::SetProxy(ProxyKind kind, std::string_view host, int port)
{
    m_kind = kind;
    m_proxy_host = host;
    m_proxy_port = port;
    m_logon = false;
}

void CProxySocket::SetProxyWithLogon(ProxyKind kind, std::string_view host, int port, std::string_view user,
                                     std::string_view password)
{
    // SetProxy clears m_logon, so it has to run before the flag is set below.
    SetProxy(kind, host, port);
    m_user = user;
    m_password = password;
    m_logon = true;
}

// Ends a negotiation without calling any notification. m_last_error is kept for the caller, and
// the -1 makes a second Close do nothing.
void CProxySocket::Close()
{
    free_reply();
    m_state = 0;
    m_step = 0;
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

int CProxySocket::Receive(void* buffer, std::size_t size)
{
    // During the handshake the incoming bytes are the proxy's reply; reading them here would take
    // them from the state machine, so the caller is told to wait.
    if (m_state != 0) {
        errno = EWOULDBLOCK;
        return -1;
    }
    return static_cast<int>(::recv(m_socket, buffer, size, 0));
}

int CProxySocket::Send(const void* bytes, std::size_t length)
{
    // Data sent now would land in the middle of the handshake. The socket opens for the caller
    // once m_state is 0.
    if (m_state != 0) {
        errno = EWOULDBLOCK;
        return -1;
    }
    return static_cast<int>(::send(m_socket, bytes, length, MSG_NOSIGNAL));
}

void CProxySocket::OnSend(int) {}
void CProxySocket::OnAccept(int) {}
void CProxySocket::OnTunnelFailed(int) {}
void CProxySocket::OnTunnelBound(std::uint32_t, std::uint16_t) {}

// Returns 1 when connected at once. A 0 with errno EWOULDBLOCK means the connect is under way, and
// any other errno is a real failure; callers must tell the two apart before they give up.
int CProxySocket::connect_base(const sockaddr_in& address)
{
    if (m_socket < 0 && !Create())
        return 0;
    if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 1;
    if (would_block(errno))
        errno = EWOULDBLOCK;
    return 0;
}

int CProxySocket::connect_to_proxy()
{
    sockaddr_in proxy {};
    if (!Nkb_ResolveAddress(m_proxy_host, m_proxy_port, proxy)) {
        // Set explicitly, since an old EWOULDBLOCK in errno would look like a pending connect to
        // the callers.
        errno = EINVAL;
        return 0;
    }
    return connect_base(proxy);
}

// Tries to resolve the host locally and then passes the address on. If that fails, the name itself
// goes to the proxy, except with SOCKS4, whose request carries just an address. The name path
// returns 1 even while TCP is pending, whereas the address path then returns 0 with EWOULDBLOCK.
int CProxySocket::Connect(std::string_view host, int port)
{
    m_last_error = ProxyError::None;
    sockaddr_in address {};
    bool resolved = !host.empty() && Nkb_ResolveAddress(host, port, address);
    if (m_kind == ProxyKind::None)
        return resolved ? connect_base(address) : (errno = EINVAL, 0);
    // SOCKS5 stores the name's length in one byte, hence the limit of 255.
    if (unsafe_host(host, m_kind == ProxyKind::Http) || host.size() > 255) {
        m_last_error = ProxyError::NegotiationFailed;
        errno = EINVAL;
        return 0;
    }
    if (resolved) {
        int result = ConnectAddr(address);
        // ConnectAddr clears the name, so it is set afterwards. An HTTP request then shows the
        // host as given, while the SOCKS requests still use the nonzero address.
        if (result || errno == EWOULDBLOCK)
            m_destination_name = host;
        return result;
    }
    if (m_kind == ProxyKind::Socks4) {
        m_last_error = ProxyError::Socks4Unresolved;
        errno = EINVAL;
        return 0;
    }
    int result = connect_to_proxy();
    if (!result && errno != EWOULDBLOCK) {
        m_last_error = ProxyError::ProxyUnreachable;
        return 0;
    }
    m_destination_port = htons(static_cast<std::uint16_t>(port));
    // Address 0 together with a name makes the request builders send the name.
    m_destination_address = 0;
    m_destination_name = host;
    m_state = 1;
    m_step = 0;
    return 1;
}

int CProxySocket::ConnectAddr(const sockaddr_in& address)
{
    m_last_error = ProxyError::None;
    if (m_kind == ProxyKind::None)
        return connect_base(address);
    int result = connect_to_proxy();
    if (!result && errno != EWOULDBLOCK) {
        m_last_error = ProxyError::ProxyUnreachable;
        return 0;
    }
    m_destination_address = address.sin_addr.s_addr;
    m_destination_port = address.sin_port;
    m_destination_name.clear();
    m_state = 1;
    m_step = 0;
    // Tells the caller that the attempt goes on and that OnConnect must follow.
    if (!result)
        errno = EWOULDBLOCK;
    return result;
}

// Asks the proxy to accept one incoming connection from address, given in network order. A result
// of 1 means the attempt has begun; the proxy's listening address comes later through
// OnTunnelBound, and the peer's arrival through OnAccept.
int CProxySocket::ListenViaProxy(std::uint32_t address)
{
    m_last_error = ProxyError::None;
    int result = connect_to_proxy();
    if (!result && errno != EWOULDBLOCK) {
        m_last_error = ProxyError::ProxyUnreachable;
        return 0;
    }
    m_destination_port = 0;
    m_destination_address = address;
    m_destination_name.clear();
    m_state = 2;
    m_step = 0;
    return 1;
}

int CProxySocket::Listen()
{
    return ::listen(m_socket, 5) == 0 ? 1 : 0;
}

int CProxySocket::Accept(CProxySocket& other)
{
    // After a proxy bind the peer's data comes over the proxy connection itself, so the handle
    // moves to other and this object is left without a socket.
    if (m_kind != ProxyKind::None) {
        other.Close();
        other.m_socket = Detach();
        return other.m_socket >= 0 ? 1 : 0;
    }
    int fd = ::accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return 0;
    // Closed after a successful accept, so a failed one leaves other as it was.
    other.Close();
    other.m_socket = fd;
    return 1;
}

void CProxySocket::free_reply()
{
    m_reply.clear();
    m_reply.shrink_to_fit();
    m_expected = 0;
}

// Close zeroes m_state, so the state is saved first for the notification: 1 for a connect, 2 for a
// bind. The callback runs last and finds the socket closed; callers return right after this.
void CProxySocket::fail(ProxyError error)
{
    int state = m_state;
    m_last_error = error;
    Close();
    OnTunnelFailed(state);
}

void CProxySocket::tunnel_up()
{
    free_reply();
    // Must be 0 before OnSend runs, or a Send or Receive made from that callback would still be
    // refused with EWOULDBLOCK.
    m_state = 0;
    m_step = 0;
    OnSend(0);
}

// No unsent rest is kept, so a partial or blocked send counts as failure and the callers give up
// the attempt.
bool CProxySocket::send_whole(const std::vector<std::uint8_t>& request)
{
    ssize_t sent = ::send(m_socket, request.data(), request.size(), MSG_NOSIGNAL);
    return sent == static_cast<ssize_t>(request.size());
}

void CProxySocket::OnConnect(int error)
{
    m_last_error = ProxyError::None;
    if (error) {
        // The proxy refused or could not be reached: the attempt ends now, not at a time-out.
        if (m_state != 0) {
            fail(ProxyError::ProxyUnreachable);
            return;
        }
        m_state = 0;
        m_step = 0;
        return;
    }
    // Step 0 means no request has gone out yet, so a repeated notification does not send it twice.
    // A direct connection has state 0 and sends nothing.
    if ((m_state == 1 || m_state == 2) && m_step == 0)
        send_first_request();
}

std::string CProxySocket::destination_host_text() const
{
    if (!m_destination_name.empty())
        return m_destination_name;
    in_addr a {};
    a.s_addr = m_destination_address;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// Builds version, command (1 connect, 2 bind), port, address and a zero that ends the empty user.
// A connect to port 80 starts 4, 1, 0, 80 and is nine bytes long when the address is known.
std::vector<std::uint8_t> CProxySocket::socks4_request() const
{
    std::vector<std::uint8_t> out { kSocks4Version, static_cast<std::uint8_t>(m_state == 2 ? 2 : 1) };
    push_port(out, m_destination_port);
    // With no address the SOCKS4a form follows: a placeholder address, then the zero-terminated
    // name for the proxy to resolve.
    if (m_destination_address != 0) {
        push_address(out, m_destination_address);
        out.push_back(0);
        return out;
    }
    constexpr std::uint8_t kSocks4aAddress[] = { 0, 0, 0, 1, 0 }; // 0.0.0.1 and an empty user
    push_bytes(out, kSocks4aAddress, sizeof kSocks4aAddress);
    push_text(out, m_destination_name);
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> CProxySocket::socks5_greeting() const
{
    // Both methods are offered, so the proxy may pick the one without logon and the credentials
    // are then not sent.
    if (m_logon)
        return { kSocks5Version, 2, kMethodLogon, kMethodNone };
    return { kSocks5Version, 1, kMethodNone };
}

std::vector<std::uint8_t> CProxySocket::socks5_request() const
{
    std::vector<std::uint8_t> out { kSocks5Version, static_cast<std::uint8_t>(m_state == 2 ? 2 : 1), 0 };
    // A bind for address 0 has no name either and goes out as IPv4 zero, not as an empty name.
    if (m_destination_address != 0 || m_destination_name.empty()) {
        out.push_back(kAtypIpv4);
        push_address(out, m_destination_address);
    } else {
        out.push_back(kAtypName);
        // Fits one byte because Connect refuses longer names. A three-letter name gives a request
        // of 4 + 1 + 3 + 2 = 10 bytes.
        out.push_back(static_cast<std::uint8_t>(m_destination_name.size()));
        push_text(out, m_destination_name);
    }
    push_port(out, m_destination_port);
    return out;
}

// The sizes are cut to one byte, so the caller must first check that both are at most 255. User
// "ab" with password "xyz" gives 1, 2, a, b, 3, x, y, z.
std::vector<std::uint8_t> CProxySocket::socks5_logon() const
{
    std::vector<std::uint8_t> out { 1, static_cast<std::uint8_t>(m_user.size()) };
    push_text(out, m_user);
    out.push_back(static_cast<std::uint8_t>(m_password.size()));
    push_text(out, m_password);
    return out;
}

// Returns false, with out unchanged, when the host text would break the request line.
bool CProxySocket::http_request(std::vector<std::uint8_t>& out) const
{
    std::string host = destination_host_text();
    if (unsafe_host(host, true))
        return false;
    std::string port = std::to_string(ntohs(m_destination_port));
    std::string text = "CONNECT " + host + ":" + port + " HTTP/1.1\r\nHost: " + host + ":" + port + "\r\n";
    if (m_logon) {
        std::string credentials = m_user + ":" + m_password;
        std::string basic;
        CBase64Codec().Encode(std::vector<std::uint8_t>(credentials.begin(), credentials.end()), basic);
        text += "Authorization: Basic " + basic + "\r\n";
        text += "Proxy-Authorization: Basic " + basic + "\r\n";
    }
    // The empty line ends the header; without it the proxy would wait for more.
    text += "\r\n";
    out.assign(text.begin(), text.end());
    return true;
}

void CProxySocket::send_first_request()
{
    free_reply();
    std::vector<std::uint8_t> request;
    switch (m_kind) {
    case ProxyKind::Socks4:
    case ProxyKind::Socks4a:
        request = socks4_request();
        break;
    case ProxyKind::Socks5:
        request = socks5_greeting();
        break;
    case ProxyKind::Http:
        if (!http_request(request)) {
            fail(ProxyError::NegotiationFailed);
            return;
        }
        // An earlier attempt may have stopped halfway through its reply, and that text would spoil
        // the prefix check in receive_http.
        m_http_reply.clear();
        break;
    case ProxyKind::None:
        return;
    }
    if (!send_whole(request)) {
        fail(ProxyError::NegotiationFailed);
        return;
    }
    // Set after the request is out; OnReceive treats data that arrives at step 0 as a failed
    // negotiation.
    m_step = 1;
}

// Reads until m_reply holds expected bytes in total, counting those already there: collect(5)
// followed by collect(10) reads five more. Pending keeps the partial reply for the next
// notification. It never reads past the target, so bytes that follow the reply stay in the socket
// for their real reader.
CProxySocket::Collect CProxySocket::collect(std::size_t expected)
{
    m_expected = expected;
    while (m_reply.size() < m_expected) {
        std::uint8_t buffer[64];
        std::size_t want = m_expected - m_reply.size();
        ssize_t got = ::recv(m_socket, buffer, want < sizeof buffer ? want : sizeof buffer, 0);
        if (got > 0) {
            m_reply.insert(m_reply.end(), buffer, buffer + got);
            continue;
        }
        if (got < 0 && (errno == EWOULDBLOCK || errno == EAGAIN || errno == EINTR))
            return Collect::Pending;
        // Reached on a real error and also when the proxy closes the connection, where recv gives
        // 0.
        return Collect::Failed;
    }
    return Collect::Done;
}

void CProxySocket::OnReceive(int error)
{
    // No handshake is running, so the data is the owner's and stays unread.
    if (m_state == 0)
        return;
    if (error || m_step == 0) {
        fail(ProxyError::NegotiationFailed);
        return;
    }
    switch (m_kind) {
    case ProxyKind::Socks4:
    case ProxyKind::Socks4a:
        receive_socks4();
        break;
    case ProxyKind::Socks5:
        receive_socks5();
        break;
    case ProxyKind::Http:
        receive_http();
        break;
    case ProxyKind::None:
        break;
    }
}

void CProxySocket::receive_socks4()
{
    Collect c = collect(8);
    if (c == Collect::Pending)
        return;
    if (c == Collect::Failed || m_reply[0] != 0 || m_reply[1] != kSocks4Granted) {
        fail(ProxyError::NegotiationFailed);
        return;
    }
    if (m_step == 1 && m_state == 1) {
        tunnel_up();
        return;
    }
    // The first reply to a bind tells where the proxy listens: port in bytes 2 and 3, address in
    // bytes 4 to 7, both handed on in network order.
    if (m_step == 1 && m_state == 2) {
        std::uint32_t address = 0;
        std::memcpy(&address, m_reply.data() + 4, 4);
        std::uint16_t port = 0;
        std::memcpy(&port, m_reply.data() + 2, 2);
        // A zero address stands for the proxy's own host, so the address this socket is connected
        // to is reported instead.
        if (address == 0) {
            sockaddr_in peer {};
            socklen_t length = sizeof peer;
            if (::getpeername(m_socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
                fail(ProxyError::NegotiationFailed);
                return;
            }
            address = peer.sin_addr.s_addr;
        }
        // Step and reply are reset before the callback, so the second 8-byte reply is collected
        // from an empty buffer.
        m_step = 2;
        free_reply();
        OnTunnelBound(address, port);
        return;
    }
    // Step 2 of a bind: the peer has connected.
    free_reply();
    m_state = 0;
    m_step = 0;
    OnAccept(0);
}

// Step 1 awaits the chosen method, step 2 the logon result, step 3 the answer to the request and
// step 4 the peer of a bind. Without a logon, step 2 is skipped.
void CProxySocket::receive_socks5()
{
    if (m_step == 1) {
        Collect c = collect(2);
        if (c == Collect::Pending)
            return;
        if (c == Collect::Failed)
            return fail(ProxyError::NegotiationFailed);
        if (m_reply[0] != kSocks5Version || m_reply[1] == kNoMethod)
            return fail(ProxyError::Socks5BadMethodReply);
        // Copied out because free_reply empties the buffer before the next message is collected.
        std::uint8_t method = m_reply[1];
        free_reply();
        if (method == kMethodNone) {
            if (!send_whole(socks5_request()))
                return fail(ProxyError::NegotiationFailed);
            m_step = 3;
        } else if (method == kMethodLogon && m_logon) {
            // Longer values cannot be expressed in the one-byte lengths, so they fail as a logon
            // error before anything is sent.
            if (m_user.size() > 255 || m_password.size() > 255 || !send_whole(socks5_logon()))
                return fail(ProxyError::Socks5AuthFailed);
            m_step = 2;
        } else if (method == kMethodLogon) {
            fail(ProxyError::Socks5NeedsLogon);
        } else {
            fail(ProxyError::Socks5UnknownMethod);
        }
        return;
    }
    if (m_step == 2) {
        Collect c = collect(2);
        if (c == Collect::Pending)
            return;
        if (c == Collect::Failed || m_reply[1] != 0)
            return fail(ProxyError::Socks5AuthFailed);
        free_reply();
        if (!send_whole(socks5_request()))
            return fail(ProxyError::NegotiationFailed);
        m_step = 3;
        return;
    }
    if (m_step == 3) {
        receive_socks5_reply();
        return;
    }
    // Step 4 of a bind: the peer has connected.
    Collect c = collect(10);
    if (c == Collect::Pending)
        return;
    if (c == Collect::Failed || m_reply[1] != 0)
        return fail(ProxyError::NegotiationFailed);
    free_reply();
    m_state = 0;
    m_step = 0;
    OnAccept(0);
}

void CProxySocket::receive_socks5_reply()
{
    // Five bytes are the fixed four plus the first address byte, which holds the length if the
    // address is a name. When a later notification comes back here with more already stored, this
    // returns Done at once and the full size is worked out again.
    Collect c = collect(5);
    if (c == Collect::Pending)
        return;
    if (c == Collect::Failed || m_reply[0] != kSocks5Version || m_reply[1] != 0)
        return fail(ProxyError::NegotiationFailed);
    std::size_t whole = 0;
    switch (m_reply[3]) {
    case kAtypIpv4:
        whole = 10;
        break;
    case kAtypName:
        // Four fixed bytes, one length byte, the name and two port bytes: a name of 9 makes 16. In
        // the same way IPv4 takes 4 + 4 + 2 and IPv6 4 + 16 + 2.
        whole = 7 + std::size_t(m_reply[4]);
        break;
    case kAtypIpv6:
        whole = 22;
        break;
    default:
        return fail(ProxyError::NegotiationFailed);
    }
    c = collect(whole);
    if (c == Collect::Pending)
        return;
    if (c == Collect::Failed)
        return fail(ProxyError::NegotiationFailed);
    // A connect does not use the bound address, but the whole reply had to be read first, or its
    // rest would reach the owner as tunnel data.
    if (m_state == 1) {
        tunnel_up();
        return;
    }
    // Stays 0 when the proxy answers with a name or an IPv6 address, which do not fit the 32-bit
    // parameter.
    std::uint32_t address = 0;
    if (m_reply[3] == kAtypIpv4)
        std::memcpy(&address, m_reply.data() + 4, 4);
    std::uint16_t port = 0;
    // The port is the last two bytes for all three address types.
    std::memcpy(&port, m_reply.data() + whole - 2, 2);
    m_step = 4;
    free_reply();
    OnTunnelBound(address, port);
}

void CProxySocket::receive_http()
{
    static constexpr std::string_view kPrefix = "HTTP/";
    for (;;) {
        char ch = 0;
        // One byte at a time, so that reading stops exactly at the blank line and tunnel data
        // right behind it is left for the owner.
        ssize_t got = ::recv(m_socket, &ch, 1, 0);
        if (got < 0 && (errno == EWOULDBLOCK || errno == EAGAIN || errno == EINTR))
            return;
        if (got <= 0 || m_http_reply.size() >= kMaxHttpReply)
            return fail(ProxyError::NegotiationFailed);
        m_http_reply += ch;
        // Compares as much of the prefix as has arrived: after three bytes, "HTT". A peer that
        // does not speak HTTP is thus dropped at its first wrong byte.
        std::size_t n = m_http_reply.size() < kPrefix.size() ? m_http_reply.size() : kPrefix.size();
        if (m_http_reply.compare(0, n, kPrefix.substr(0, n)) != 0)
            return fail(ProxyError::NegotiationFailed);
        std::size_t line_end = m_http_reply.find("\r\n");
        if (line_end != std::string::npos) {
            // Once the first line is complete, the character after its first space must be 2. In
            // "HTTP/1.1 200 OK" the space is at index 8 and the 2 at index 9; a 407 fails here
            // without waiting for the other headers.
            std::size_t space = m_http_reply.find(' ');
            if (space == std::string::npos || space > line_end || space + 1 >= m_http_reply.size() ||
                m_http_reply[space + 1] != '2')
                return fail(ProxyError::NegotiationFailed);
        }
        if (m_http_reply.size() >= 4 && m_http_reply.compare(m_http_reply.size() - 4, 4, "\r\n\r\n") == 0) {
            // Cleared before tunnel_up, because the OnSend callback it makes may already start new
            // work on this object.
            m_http_reply.clear();
            tunnel_up();
            return;
        }
    }
}

} // namespace net
