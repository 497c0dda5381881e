/*
 * Carries records between processes of one user over Unix-domain stream sockets, one record per
 * connection. On the sending side a connection is made, the peer's user id checked and the encoded
 * record written; lobby_send then also reads the 4-byte result. On the receiving side
 * LobbyEndpoint runs two threads: the reader polls a wake event, the listener and the open
 * connections, and moves a whole record with its socket into m_waiting, from where the worker
 * takes it, calls the handler and replies on that socket. m_lock guards this queue; m_closed
 * together with the wake event and the condition variable ends both threads. Time limits are
 * absolute steady-clock points, so retries and partial transfers do not extend them.
 */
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

// Connections the system holds for us between two rounds of accepting.
constexpr int kBacklog = 64;
// Time a result may take to leave.
constexpr std::chrono::milliseconds kReplyTimeout { 1000 };

// Low byte first: 0x004A goes out as 4A 00 00 00.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The caller guarantees four readable bytes. Widening before the shift matters: a plain byte would
// become a signed int, and a top byte of 0x80 or more would run into its sign bit.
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
    // lstat does not follow a symbolic link, so a link placed under this name fails the directory
    // test. This counts in /tmp, where other users can create names.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // Mode 0755 leaves 055 after the mask, so the folder is tightened to 0700; the owner test
    // above has to come first, since chmod needs ownership.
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
    // The path is empty for handle 0 or an unusable folder. The >= keeps room for the terminating
    // zero copied below: with the 108 bytes Linux gives sun_path, 107 characters still fit.
    if (path.empty() || text.size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// The kernel records these credentials when the peer connects or listens, so the peer cannot
// choose them by what it sends.
bool peer_is_us(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::getuid();
}

// Rounds down to whole milliseconds: 0.4 ms left already gives 0, which connect_to treats as
// expired and wait_for as a last look without waiting.
int remaining_ms(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

bool wait_for(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry { fd, events, 0 };
        // The time left is computed anew on each pass, so a stream of signals cannot stretch the
        // wait.
        int ready = ::poll(&entry, 1, remaining_ms(deadline));
        if (ready > 0)
            return (entry.revents & events) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// Sends first and waits only when the socket is full. The descriptor must be non-blocking: on a
// blocking one, send itself would wait and the deadline would not be looked at.
bool write_all(int fd, const std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        // Without MSG_NOSIGNAL, a peer that has already closed would raise SIGPIPE, which by
        // default ends the process; here it is an ordinary error.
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

// Sole owner of a descriptor, closed on destruction; -1 means it holds none. release gives the
// descriptor to the caller, who must then close it.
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
    Socket(Socket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Socket& operator=(Socket&& other) noexcept
    {
        // Without this test a self-assignment would close the descriptor and then keep its number.
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int fd() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd { -1 };
};

bool set_non_blocking(int fd)
{
    // F_SETFL replaces the whole set of status flags, so the present ones are read first and kept.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A connected socket to the endpoint of `handle`, checked to be ours; -1 otherwise. While the
// endpoint's backlog is full a blocking connect waits for room, bounded by the send time-out,
// which on a Unix-domain socket also bounds the connect.
int connect_to(std::uint32_t handle, Clock::time_point deadline)
{
    auto address = address_of(handle);
    if (!address)
        return -1;
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return -1;
    for (;;) {
        const int left = remaining_ms(deadline);
        // Must not reach setsockopt: a zero SO_SNDTIMEO means no limit, and the connect could then
        // wait forever.
        if (left == 0)
            return -1;
        // Seconds and microseconds: 1500 ms becomes 1 and 500000.
        const timeval wait { left / 1000, (left % 1000) * 1000 };
        if (::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait)) != 0)
            return -1;
        if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0)
            break;
        if (errno != EINTR)
            return -1;
    }
    // Switched only now because the connect above relies on blocking, while write_all and read_all
    // rely on EAGAIN to honour their deadline.
    if (!set_non_blocking(socket.fd()) || !peer_is_us(socket.fd()))
        return -1;
    return socket.release();
}

// True means the system took all the bytes, not that the peer has read or handled them.
bool deliver(int fd, const LobbyRecord& record, Clock::time_point deadline)
{
    // The receiver would refuse such a head anyway; the limit also keeps the length within the 32
    // bits that encode writes.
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
    // Fields lie at fixed offsets of 4 bytes; bytes beyond the first 16 are ignored.
    Head head { get_u32(&bytes[0]), get_u32(&bytes[4]), get_u32(&bytes[8]), get_u32(&bytes[12]) };
    // The length comes from the peer and later sizes an allocation, so it is bounded here, before
    // take_head uses it.
    if (head.length > kMaxRecordBytes)
        return std::nullopt;
    return head;
}

} // namespace lobby_wire

std::filesystem::path lobby_link_folder()
{
    std::filesystem::path folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative path counts as unset, since it would name a different folder in each working
    // directory and the two processes would miss each other.
    if (runtime && *runtime == '/')
        folder = std::filesystem::path(runtime) / "quli";
    else
        folder = "/tmp/quli-" + std::to_string(::getuid());
    // An existing entry is the normal case and is judged by folder_is_private below. Only the last
    // level is created, so a missing runtime folder gives an empty path.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!folder_is_private(folder))
        return {};
    return folder;
}

std::filesystem::path lobby_endpoint_path(std::uint32_t handle)
{
    // Asking for a path also creates the folder, even for a mere existence check. Handle 42 gives
    // hwnd-42.sock.
    auto folder = lobby_link_folder();
    if (folder.empty() || handle == 0)
        return {};
    return folder / ("hwnd-" + std::to_string(handle) + ".sock");
}

// Connects and closes without sending; the endpoint's reader sees the end of the stream and drops
// the connection. With a full backlog this can take up to a second.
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
    // One deadline spans connecting, sending and waiting for the result. After a time-out the
    // record may still have been handled, so sending it again can make the handler see it twice.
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
    // The socket closes on return, possibly before the record is read; the bytes already sent stay
    // readable for the receiver.
    return socket.fd() >= 0 && deliver(socket.fd(), record, deadline);
}

std::unique_ptr<LobbyEndpoint> LobbyEndpoint::open(std::uint32_t handle, Handler handler)
{
    static std::atomic<std::uint32_t> next_serial { 1 };
    const bool fresh = handle == 0;
    // Further attempts serve fresh numbers only; with a given handle the first pass returns in
    // every case.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::uint32_t number = handle;
        // Process id 1234 with serial 1 gives 1234 * 256 + 1 = 315905. The mask clears the top
        // bit. Numbers of neighbouring process ids overlap after 256 serials, which the retries
        // absorb.
        if (fresh)
            number = ((static_cast<std::uint32_t>(::getpid()) << 8) + next_serial++) & 0x7FFFFFFF;
        auto address = address_of(number);
        if (number == 0 || !address)
            return nullptr;
        // The probe must precede the unlink, which would remove a live endpoint's file just as
        // readily and leave it unreachable for new senders.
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
            // The name was taken again after the unlink; a fresh endpoint moves on to the next
            // serial.
            if (fresh && errno == EADDRINUSE)
                continue;
            return nullptr;
        }
        if (::listen(listener.fd(), kBacklog) != 0)
            return nullptr;
        int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0)
            return nullptr;
        return std::unique_ptr<LobbyEndpoint>(
            new LobbyEndpoint(listener.release(), wake, number, address->sun_path, std::move(handler)));
    }
    return nullptr;
}

// A connection being read: the head first, then the bytes it announces.
struct LobbyEndpoint::Peer
{
    Peer(Socket connection, Clock::time_point until) : socket(std::move(connection)), deadline(until) {}

    Socket socket;
    Clock::time_point deadline;
    std::uint8_t head[lobby_wire::kHeadBytes] {};
    std::size_t head_got { 0 };
    std::optional<LobbyRecord> record; // once the head is whole
    std::size_t bytes_got { 0 };

    // Reads what has arrived. False when the peer is done with: it closed, failed, or sent a head
    // that is refused.
    bool read_some()
    {
        for (;;) {
            std::uint8_t* into = nullptr;
            std::size_t room = 0;
            if (!record) {
                into = head + head_got;
                room = sizeof(head) - head_got;
            } else {
                into = record->bytes.data() + bytes_got;
                room = record->bytes.size() - bytes_got;
            }
            // Tested before recv: a lobby_post sender may have closed already, and one more read
            // would take its end of stream for a failure. It also ends a record without data right
            // after its head.
            if (room == 0)
                return true;
            const ssize_t got = ::recv(socket.fd(), into, room, 0);
            if (got < 0 && errno == EINTR)
                continue;
            // EAGAIN means nothing more has arrived yet: the peer is kept and its progress stays
            // in the counters.
            if (got < 0)
                return errno == EAGAIN;
            if (got == 0)
                return false; // an existence probe, or a peer that gave up
            if (!record) {
                head_got += static_cast<std::size_t>(got);
                // The head is read to exactly 16 bytes, never into the data; once take_head has
                // set `record`, the next pass reads the data part.
                if (head_got == sizeof(head) && !take_head())
                    return false;
            } else {
                bytes_got += static_cast<std::size_t>(got);
            }
        }
    }

    bool complete() const { return record && bytes_got == record->bytes.size(); }

private:
    bool take_head()
    {
        auto decoded = lobby_wire::decode_head(head);
        if (!decoded)
            return false;
        // The buffer gets its announced length at once, so recv can write straight into it and
        // bytes_got, not the size, tells the progress. With 32 peers of 256 KiB each this comes to
        // at most 8 MiB.
        record = LobbyRecord { decoded->message, decoded->wparam, decoded->lparam,
                               std::vector<std::uint8_t>(decoded->length) };
        return true;
    }
};

// A whole record and the connection its result goes back on.
struct LobbyEndpoint::Waiting
{
    Socket socket;
    LobbyRecord record;
};

LobbyEndpoint::LobbyEndpoint(int listen_fd, int wake_fd, std::uint32_t handle, std::filesystem::path path,
                             Handler handler)
    : m_listen_fd(listen_fd), m_wake_fd(wake_fd), m_handle(handle), m_path(std::move(path)),
      m_handler(std::move(handler))
{
    // Started in the body, when every member is initialised, since both threads use the lock, the
    // queue and m_closed at once.
    m_worker = std::thread([this] { handle_records(); });
    m_reader = std::thread([this] { read_peers(); });
}

LobbyEndpoint::~LobbyEndpoint()
{
    close();
}

// Must not be called from the handler: the worker would have to join itself. A second call returns
// at once, even while the first is still joining.
void LobbyEndpoint::close()
{
    if (m_closed.exchange(true))
        return;
    std::uint64_t one = 1;
    // The count is never read back, so the event stays readable and the reader finds it whenever
    // it next polls.
    [[maybe_unused]] auto written = ::write(m_wake_fd, &one, sizeof(one));
    {
        // Taking the lock closes a gap: the worker might have tested m_closed just before it was
        // set and not yet be asleep, and would then miss the notification.
        std::lock_guard guard(m_lock);
        m_waiting_changed.notify_all();
    }
    if (m_reader.joinable())
        m_reader.join();
    if (m_worker.joinable())
        m_worker.join();
    ::close(m_listen_fd);
    ::unlink(m_path.c_str());
    ::close(m_wake_fd);
    std::lock_guard guard(m_lock);
    // Destroying the entries closes their connections, so a sender in lobby_send sees the end of
    // the stream instead of waiting out its time.
    m_waiting.clear();
}

void LobbyEndpoint::accept_peers(std::vector<Peer>& peers)
{
    // The listener is non-blocking, so this empties the backlog and then returns. A connection of
    // another user is closed as its Socket goes out of scope.
    for (;;) {
        Socket connection(::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection.fd() < 0)
            return; // none left (or the system refused one; the next round tries again)
        if (!peer_is_us(connection.fd()))
            continue;
        if (peers.size() >= kMaxPeers)
            peers.erase(peers.begin()); // the oldest has had the longest to send its record
        peers.emplace_back(std::move(connection), Clock::now() + kReadTimeout);
    }
}

// Needs a complete peer, as the record is dereferenced unchecked. Socket and record are moved out,
// so the caller must drop the peer afterwards.
void LobbyEndpoint::hand_over(Peer& peer)
{
    std::lock_guard guard(m_lock);
    if (m_waiting.size() >= kMaxWaiting)
        return; // the connection closes unanswered: the sender sees no result
    m_waiting.push_back(
        std::make_unique<Waiting>(Waiting { std::move(peer.socket), std::move(*peer.record) }));
    m_waiting_changed.notify_one();
}

void LobbyEndpoint::read_peers()
{
    std::vector<Peer> peers;
    std::vector<pollfd> entries;
    while (!m_closed) {
        // Slot 0 is the wake event and slot 1 the listener, so peer i is found at entries[i + 2].
        entries.assign({ { m_wake_fd, POLLIN, 0 }, { m_listen_fd, POLLIN, 0 } });
        Clock::time_point next = Clock::time_point::max();
        for (const Peer& peer : peers) {
            entries.push_back({ peer.socket.fd(), POLLIN, 0 });
            next = std::min(next, peer.deadline);
        }
        // Without peers there is no deadline and poll waits indefinitely. The minimum of 1 avoids
        // spinning through zero time-outs while less than a millisecond is left.
        const int timeout = peers.empty() ? -1 : std::max(remaining_ms(next), 1);
        if (::poll(entries.data(), entries.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (entries[0].revents)
            return;
        // Each connection is looked at once per round: a busy one cannot hold up the others.
        std::vector<bool> done(peers.size(), false);
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < peers.size(); ++i) {
            Peer& peer = peers[i];
            if (entries[i + 2].revents && !peer.read_some()) {
                // Completion is tested before the deadline, so a record that becomes whole in this
                // round is still handed over when its time has just run out.
                done[i] = true;
            } else if (peer.complete()) {
                hand_over(peer);
                done[i] = true;
            } else if (now >= peer.deadline) {
                done[i] = true; // too slow: dropped, whatever it has sent
            }
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < peers.size(); ++i)
            if (!done[i])
                peers[kept++] = std::move(peers[i]);
        peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(kept), peers.end());
        // Accepting comes last because it changes `peers`, whose positions must match `entries`
        // during the loop above.
        if (entries[1].revents & POLLIN)
            accept_peers(peers);
    }
}

void LobbyEndpoint::handle_records()
{
    for (;;) {
        std::unique_ptr<Waiting> next;
        {
            std::unique_lock guard(m_lock);
            // The predicate covers spurious wake-ups and records queued before the wait began.
            // m_closed is tested first afterwards, so closing wins over records still queued.
            m_waiting_changed.wait(guard, [this] { return m_closed || !m_waiting.empty(); });
            if (m_closed)
                return;
            next = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        // Runs without the lock, so the reader can go on queueing during a slow handler. An empty
        // handler answers 0.
        const std::uint32_t result = m_handler ? m_handler(next->record) : 0;
        std::uint8_t reply[4] { static_cast<std::uint8_t>(result), static_cast<std::uint8_t>(result >> 8),
                                static_cast<std::uint8_t>(result >> 16),
                                static_cast<std::uint8_t>(result >> 24) };
        // The outcome is ignored because a lobby_post sender has usually gone by now. The time
        // limit keeps a sender that does not read from holding up later records for more than
        // about a second.
        write_all(next->socket.fd(), reply, sizeof(reply), Clock::now() + kReplyTimeout);
    }
}

} // namespace platform
