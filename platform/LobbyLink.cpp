#include "platform/LobbyLink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t get_u32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

bool folder_is_private(const std::filesystem::path& folder)
{
    struct stat info
    {
    };
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

std::optional<sockaddr_un> address_of(std::uint32_t handle)
{
    auto path = lobby_endpoint_path(handle);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (path.empty() || text.size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

bool peer_is_us(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::getuid();
}

int remaining_ms(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

bool wait_for(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry { fd, events, 0 };
        int ready = ::poll(&entry, 1, remaining_ms(deadline));
        if (ready > 0)
            return (entry.revents & events) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            if (!wait_for(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads exactly `size` bytes; false on end of stream, error or the deadline.
bool read_all(int fd, std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        ssize_t got = ::recv(fd, data, size, 0);
        if (got > 0) {
            data += got;
            size -= static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno == EAGAIN) {
            if (!wait_for(fd, POLLIN, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

class Socket
{
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd { -1 };
};

// A connected socket to the endpoint of `handle`, checked to be ours; -1 otherwise.
int connect_to(std::uint32_t handle, Clock::time_point deadline)
{
    auto address = address_of(handle);
    if (!address)
        return -1;
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd() < 0)
        return -1;
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        if (errno != EAGAIN && errno != EINPROGRESS)
            return -1;
        if (!wait_for(socket.fd(), POLLOUT, deadline))
            return -1;
        int error = 0;
        socklen_t size = sizeof(error);
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return -1;
    }
    if (!peer_is_us(socket.fd()))
        return -1;
    return socket.release();
}

bool deliver(int fd, const LobbyRecord& record, Clock::time_point deadline)
{
    if (record.bytes.size() > lobby_wire::kMaxRecordBytes)
        return false;
    auto wire = lobby_wire::encode(record);
    return write_all(fd, wire.data(), wire.size(), deadline);
}

} // namespace

namespace lobby_wire {

std::vector<std::uint8_t> encode(const LobbyRecord& record)
{
    std::vector<std::uint8_t> out;
    out.reserve(kHeadBytes + record.bytes.size());
    put_u32(out, record.message);
    put_u32(out, record.wparam);
    put_u32(out, record.lparam);
    put_u32(out, static_cast<std::uint32_t>(record.bytes.size()));
    out.insert(out.end(), record.bytes.begin(), record.bytes.end());
    return out;
}

std::optional<Head> decode_head(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kHeadBytes)
        return std::nullopt;
    Head head { get_u32(&bytes[0]), get_u32(&bytes[4]), get_u32(&bytes[8]), get_u32(&bytes[12]) };
    if (head.length > kMaxRecordBytes)
        return std::nullopt;
    return head;
}

} // namespace lobby_wire

std::filesystem::path lobby_link_folder()
{
    std::filesystem::path folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/')
        folder = std::filesystem::path(runtime) / "quli";
    else
        folder = "/tmp/quli-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!folder_is_private(folder))
        return {};
    return folder;
}

std::filesystem::path lobby_endpoint_path(std::uint32_t handle)
{
    auto folder = lobby_link_folder();
    if (folder.empty() || handle == 0)
        return {};
    return folder / ("hwnd-" + std::to_string(handle) + ".sock");
}

bool lobby_window_exists(std::uint32_t handle)
{
    int fd = connect_to(handle, Clock::now() + std::chrono::milliseconds(1000));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::optional<std::uint32_t> lobby_send(std::uint32_t handle, const LobbyRecord& record,
                                        std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    Socket socket(connect_to(handle, deadline));
    if (socket.fd() < 0 || !deliver(socket.fd(), record, deadline))
        return std::nullopt;
    std::uint8_t result[4] {};
    if (!read_all(socket.fd(), result, sizeof(result), deadline))
        return std::nullopt;
    return get_u32(result);
}

bool lobby_post(std::uint32_t handle, const LobbyRecord& record)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(1000);
    Socket socket(connect_to(handle, deadline));
    return socket.fd() >= 0 && deliver(socket.fd(), record, deadline);
}

std::unique_ptr<LobbyEndpoint> LobbyEndpoint::open(std::uint32_t handle, Handler handler)
{
    static std::atomic<std::uint32_t> next_serial { 1 };
    const bool fresh = handle == 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::uint32_t number = handle;
        if (fresh)
            number = ((static_cast<std::uint32_t>(::getpid()) << 8) + next_serial++) & 0x7FFFFFFF;
        auto address = address_of(number);
        if (number == 0 || !address)
            return nullptr;
        if (lobby_window_exists(number)) {
            if (!fresh)
                return nullptr;
            continue;
        }
        ::unlink(address->sun_path);
        Socket listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (listener.fd() < 0)
            return nullptr;
        if (::bind(listener.fd(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
            if (fresh && errno == EADDRINUSE)
                continue;
            return nullptr;
        }
        if (::listen(listener.fd(), 16) != 0)
            return nullptr;
        int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0)
            return nullptr;
        return std::unique_ptr<LobbyEndpoint>(
            new LobbyEndpoint(listener.release(), wake, number, address->sun_path, std::move(handler)));
    }
    return nullptr;
}

LobbyEndpoint::LobbyEndpoint(int listen_fd, int wake_fd, std::uint32_t handle, std::filesystem::path path,
                             Handler handler)
    : m_listen_fd(listen_fd), m_wake_fd(wake_fd), m_handle(handle), m_path(std::move(path)),
      m_handler(std::move(handler))
{
    m_thread = std::thread([this] { run(); });
}

LobbyEndpoint::~LobbyEndpoint()
{
    close();
}

void LobbyEndpoint::close()
{
    if (m_closed.exchange(true))
        return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_wake_fd, &one, sizeof(one));
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listen_fd);
    ::unlink(m_path.c_str());
    ::close(m_wake_fd);
}

void LobbyEndpoint::run()
{
    while (!m_closed) {
        pollfd entries[2] { { m_listen_fd, POLLIN, 0 }, { m_wake_fd, POLLIN, 0 } };
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (entries[1].revents)
            return;
        if (!(entries[0].revents & POLLIN))
            continue;
        int connection = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            continue;
        Socket guard(connection);
        if (peer_is_us(connection))
            serve(connection);
    }
}

void LobbyEndpoint::serve(int connection)
{
    auto deadline = Clock::now() + kReadTimeout;
    std::uint8_t head_bytes[lobby_wire::kHeadBytes] {};
    if (!read_all(connection, head_bytes, sizeof(head_bytes), deadline))
        return; // an existence probe, or a peer that gave up
    auto head = lobby_wire::decode_head(head_bytes);
    if (!head)
        return;
    LobbyRecord record { head->message, head->wparam, head->lparam, std::vector<std::uint8_t>(head->length) };
    if (!read_all(connection, record.bytes.data(), record.bytes.size(), deadline))
        return;
    std::uint32_t result = m_handler ? m_handler(record) : 0;
    std::uint8_t reply[4] { static_cast<std::uint8_t>(result), static_cast<std::uint8_t>(result >> 8),
                            static_cast<std::uint8_t>(result >> 16),
                            static_cast<std::uint8_t>(result >> 24) };
    write_all(connection, reply, sizeof(reply), Clock::now() + std::chrono::milliseconds(1000));
}

} // namespace platform
