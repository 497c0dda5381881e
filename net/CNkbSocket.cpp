/*
 * Runs one TCP connection with a socket thread of its own. Start connects, registers a connection
 * record, sends the greeting when not synchronous and launches the thread, whose message loop
 * turns socket events into reads. Received bytes gather in the connection's receive buffer, are
 * cut into frames, verified and joined, and end as a notice to the owner or as a stored reply.
 * Request works on the caller's thread: it serialises, filters, chunks and sends, then waits for
 * the reply with its serial. The send lock keeps messages apart, reply_record_lock guards the
 * reply hand-over, and the stop event ends waits before Stop frees what they use.
 */
#include "net/CNkbSocket.h"

#include "net/CNkbBuffer.h"
#include "net/CNkbPacketFilter.h"
#include "net/NkbLimits.h"
#include "net/NkbLog.h"
#include "net/NkbMessageCodec.h"
#include "net/NkbReassembly.h"
#include "net/NkbSocketNotice.h"
#include "net/NkbUtil.h"
#include "platform/ByteWriter.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace net {

namespace {

// Also the size of the stack buffer in ReadAvailable, which cuts a larger chunk size down to it.
constexpr int kReadChunk = 4096;
// Bounds one wait for room, not a whole send: SendAll begins a new wait after each blocked send,
// so a slow peer can keep the send lock held for longer than this.
constexpr int kWriteWaitMs = 1000;
// How long Start waits for the socket thread to publish its message target.
constexpr int kThreadStartWaitMs = 5000;
// How long Stop lets calls in progress take to leave before it frees the connection records.
constexpr std::chrono::milliseconds kCallerLeaveWait { 3000 };

using std::chrono::milliseconds;

// Keeps the flags already set and adds one. The connect timeout and the read loop both depend on
// it: connect must return at once with EINPROGRESS, and recv must fail when nothing is left
// instead of holding up the socket thread.
bool set_non_blocking(int fd)
{
    int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Frames go out as soon as they are written: a request's frames must not wait for the
// acknowledgement of the previous segment.
void set_no_delay(int fd)
{
    // A failure is only logged, because the connection still works without the option. MSG_MORE in
    // Send still holds back the fragments that are not the last of a message.
    int one = 1;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
        Nkb_Log("TCP_NODELAY not set (%s): frames may wait for acknowledgements", std::strerror(errno));
}

// Keeps a request's reply event registered with its connection for the life of the wait.
class ReplyWaiterScope
{
public:
    // Registers before wait_for_reply first looks at the stored reply. A reply that came earlier
    // is found by that look, and a later one finds the waiter in the list, so neither is missed.
    ReplyWaiterScope(NkbConnection& connection, std::int32_t serial) : m_connection(connection)
    {
        std::lock_guard guard(m_connection.reply_record_lock);
        m_connection.reply_waiters.push_back({ serial, m_answered });
    }
    // Matches on the event, which belongs to this scope alone, so the entries of other requests on
    // the same connection stay.
    ~ReplyWaiterScope()
    {
        std::lock_guard guard(m_connection.reply_record_lock);
        std::erase_if(m_connection.reply_waiters,
                      [this](const NkbConnection::ReplyWaiter& w) { return w.answered == m_answered; });
    }
    ReplyWaiterScope(const ReplyWaiterScope&) = delete;
    ReplyWaiterScope& operator=(const ReplyWaiterScope&) = delete;

    platform::Event& answered() { return *m_answered; }

private:
    // A plain reference: the caller must hold the connection record for as long as the scope
    // lives, as Request does with its ConnectionRef.
    NkbConnection& m_connection;
    // Shared: the socket thread may still set it after the request has left.
    std::shared_ptr<platform::Event> m_answered =
        std::make_shared<platform::Event>(platform::Event::Reset::Manual);
};

// The 32-bit count wraps after about 49.7 days, so deadlines are compared through the signed
// difference. With a deadline of 0x00000010 and a clock at 0xFFFFFFF0, deadline minus now is 32 ms
// left, although the deadline is the smaller number.
std::uint32_t now_ms()
{
    return platform::SystemClock::instance().now_ms();
}

// Marks the thread that runs SendMsg for the life of the scope (under the send lock).
class SendingScope
{
public:
    explicit SendingScope(std::atomic<std::thread::id>& sending) : m_sending(sending)
    {
        m_sending = std::this_thread::get_id();
    }
    // A default id equals that of no running thread, so SendFragment goes back to checking the
    // connection itself.
    ~SendingScope() { m_sending = std::thread::id(); }
    SendingScope(const SendingScope&) = delete;
    SendingScope& operator=(const SendingScope&) = delete;

private:
    std::atomic<std::thread::id>& m_sending;
};

} // namespace

// A fragment limit that is zero, negative or above kMaxFragmentPayload is replaced by
// kMaxFragmentPayload, so m_max_fragment stays between 1 and that constant.
CNkbSocket::CNkbSocket(const std::uint8_t* key, int key_bits, std::uint32_t cipher_flags,
                       std::uint32_t compression_flags, int always_crc, int max_fragment_payload)
    : m_filter { key, key_bits, cipher_flags, compression_flags }, m_always_crc(always_crc),
      m_max_fragment(max_fragment_payload > 0 && max_fragment_payload <= kMaxFragmentPayload
                         ? max_fragment_payload
                         : kMaxFragmentPayload)
{
}

// Must not run on the socket thread: Stop returns early there without joining, and destroying a
// std::thread that is still joinable terminates the process.
CNkbSocket::~CNkbSocket()
{
    Stop();
}

// The new socket belongs to Start from the call on. Start stores it in m_socket before anything
// can fail, so its failure paths close it through Stop.
int CNkbSocket::Create(const char* host, int port, int connect_timeout_s, platform::Handle owner_window,
                       platform::Handle owner_thread, int synchronous, const void* greeting,
                       int greeting_length, int synchronous_wait_ms, int create_argument)
{
    int s = CreateSocket(create_argument);
    if (s < 0)
        return 0;
    return Start(s, owner_window, owner_thread, synchronous, greeting, greeting_length, synchronous_wait_ms,
                 host, port, connect_timeout_s, 0);
}

// Takes over a socket that is already connected, and closes it too if the start fails. Host and
// port are not resolved or connected to; they only form the key of the connection record.
int CNkbSocket::StartConnected(int socket, platform::Handle owner_window, platform::Handle owner_thread,
                               int synchronous, const void* greeting, int greeting_length,
                               int synchronous_wait_ms, const char* host, int port, int connect_timeout_s)
{
    return Start(socket, owner_window, owner_thread, synchronous, greeting, greeting_length,
                 synchronous_wait_ms, host, port, connect_timeout_s, 1);
}

int CNkbSocket::Start(int socket, platform::Handle owner_window, platform::Handle owner_thread,
                      int synchronous, const void* greeting, int greeting_length, int synchronous_wait_ms,
                      const char* host, int port, int connect_timeout_s, int connected)
{
    // A second start first tears down the earlier run. This has to come before the resets below,
    // because Stop leaves the stop event set and the new run's waits would end at once.
    if (m_thread.joinable() || m_socket.load() >= 0)
        Stop();
    m_owner_window = owner_window;
    m_owner_thread = owner_thread;
    m_synchronous = synchronous;
    m_stop_event.reset();
    m_write_ready.reset();
    m_thread_started.reset();
    // Stored ahead of the first step that can fail, so that Stop finds the handle and closes it.
    m_socket = socket;
    SetConnId(Nkb_NextConnectionId());

    if (!ConnectWithTimeout(host, port, connect_timeout_s, connected) || !AddConnection(host, port)) {
        Stop();
        return 0;
    }
    // Goes out before the socket thread exists, so a full send buffer is waited for with poll in
    // wait_writable. A synchronous start sends no greeting and waits for the peer's first bytes
    // instead.
    if (!synchronous && !SendRaw(greeting, greeting_length, host, port)) {
        Stop();
        return 0;
    }
    // Must exist before the thread does, because ThreadMain uses it without a check.
    m_loop = std::make_unique<platform::MessageLoop>();
    if (!m_loop->ready()) {
        Nkb_Log("socket thread not started: no wake-up descriptor (%s)", std::strerror(m_loop->wake_error()));
        Stop();
        return 0;
    }
    try {
        m_thread = make_socket_thread();
    } catch (const std::system_error& error) {
        Nkb_Log("socket thread not started: %s", error.what());
        Stop();
        return 0;
    }
    if (!WaitThreadStarted()) {
        Stop();
        return 0;
    }
    // The result is 1 only if the first data arrive within the wait. OnReadable signals them
    // through the connection's reply event and discards the bytes.
    if (synchronous)
        return WaitConnectionEvent(synchronous_wait_ms, host, port);
    return 1;
}

void CNkbSocket::Stop()
{
    // Makes overlapping Stop calls run one after the other; the later one finds no thread and no
    // handle and has little left to do.
    std::lock_guard stop_guard(m_stop_lock);
    // Set before the join and before the send lock is taken, so that a sender waiting for the
    // socket thread's write-ready report, or a request waiting for its reply, leaves at once
    // instead of using up its timeout.
    m_stop_event.set();
    if (m_loop)
        m_loop->quit();
    // A thread cannot join itself. When called from the socket thread, Stop only asks the loop to
    // quit and leaves handle, loop and records to a later Stop from another thread.
    if (m_thread.joinable()) {
        if (on_socket_thread())
            return; // the owner stops the socket from its own thread; never from this one
        m_thread.join();
    }
    // The exchange hands the descriptor to one caller only, so a repeated Stop sees -1 and cannot
    // close a number the system has since given to something else.
    int s = m_socket.exchange(-1);
    if (s >= 0)
        ::shutdown(s, SHUT_RDWR);
    {
        // The stop event has ended every write wait: no sender is inside a send or a wait when the
        // loop and the handle go, so neither can be used or the number reused under one.
        std::lock_guard send_guard(m_send_lock);
        m_loop.reset();
        if (s >= 0)
            ::close(s);
    }
    // From here to FreeConnections the order matters: the marks turn new calls away, the wait lets
    // running ones leave, and then the records go.
    SetConnId(0);
    MarkConnectionsBusy();
    // The stop event has woken every waiting call; the connection records go once they left.
    if (!m_calls_in_progress.wait_idle(kCallerLeaveWait))
        Nkb_Log("socket stop: %d calls still in progress", m_calls_in_progress.count());
    m_bytes_received = 0;
    m_read_notifications = 0;
    FreeConnections();
}

bool CNkbSocket::on_socket_thread() const
{
    return m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id();
}

int CNkbSocket::GetSocket() const
{
    return m_socket.load();
}

std::int32_t CNkbSocket::GetConnId() const
{
    return m_connection_id.load();
}

void CNkbSocket::SetConnId(std::int32_t id)
{
    m_connection_id.exchange(id);
}

int CNkbSocket::IsConnected() const
{
    return Nkb_IsSocketConnected(m_socket.load());
}

// Applies to messages encoded or decoded afterwards. Request and decode read m_filter without a
// lock, so call this while neither can be running.
int CNkbSocket::SetFilterParams(const std::uint8_t* key, int key_bits, std::uint32_t cipher_flags,
                                std::uint32_t compression_flags)
{
    m_filter = { key, key_bits, cipher_flags, compression_flags };
    return 1;
}

// A mark above zero makes Request and SendMsg return 0. It also reaches a caller that found the
// record earlier and still holds it, which removing the map entry alone would not.
void CNkbSocket::MarkConnectionsBusy()
{
    std::lock_guard guard(m_map_lock);
    for (auto& entry : m_connections)
        ++entry.second->closing_mark;
}

// Takes the map lock first and then each record's lock; code that needs both must keep this order.
// The stored reply is freed here even if a request still holds the record.
void CNkbSocket::FreeConnections()
{
    std::lock_guard guard(m_map_lock);
    for (auto& entry : m_connections) {
        std::lock_guard record_guard(entry.second->reply_record_lock);
        Nkb_FreeMsgRecord(&entry.second->reply_record);
    }
    // A record a request still holds lives until that request returns.
    m_connections.clear();
}

// Gives the connection a fresh record with nothing carried over. A record already under the same
// key is replaced.
int CNkbSocket::AddConnection(const char* host, int port)
{
    auto record = std::make_shared<NkbConnection>();
    SetConnection(host, port, std::move(record));
    return 1;
}

// A null host is looked up as an empty one, and key is written only on a hit. The returned
// reference keeps the record alive after the map lock is released, so callers work on it without
// that lock.
CNkbSocket::ConnectionRef CNkbSocket::FindConnection(const char* host, int port, std::string* key)
{
    std::string k = Nkb_MakeHostPortKey(host ? host : "", port);
    std::lock_guard guard(m_map_lock);
    auto it = m_connections.find(k);
    if (it == m_connections.end())
        return nullptr;
    if (key)
        *key = k;
    return it->second;
}

// First means first in the map's own order. Start registers one record, so after a plain start
// this is that record.
CNkbSocket::ConnectionRef CNkbSocket::FirstConnection(std::string* key)
{
    std::lock_guard guard(m_map_lock);
    if (m_connections.empty())
        return nullptr;
    if (key)
        *key = m_connections.begin()->first;
    return m_connections.begin()->second;
}

void CNkbSocket::SetConnection(const char* host, int port, ConnectionRef record)
{
    std::string k = Nkb_MakeHostPortKey(host ? host : "", port);
    std::lock_guard guard(m_map_lock);
    m_connections[k] = std::move(record);
}

// Host and port are a preference, not a condition: an address without a record falls back to the
// first one. Null comes back only when the map is empty.
CNkbSocket::ConnectionRef CNkbSocket::find_or_first(const char* host, int port)
{
    ConnectionRef c = FindConnection(host, port, nullptr);
    return c ? c : FirstConnection(nullptr);
}

// IPv4 only, and the argument is ignored. SOCK_CLOEXEC keeps the descriptor from being inherited
// by programs the process executes.
int CNkbSocket::CreateSocket(int)
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
}

// Switches the socket to non-blocking even when it is already connected, since reading and writing
// rely on it, and only then skips the connect.
int CNkbSocket::ConnectWithTimeout(const char* host, int port, int timeout_s, int connected)
{
    int s = m_socket.load();
    if (s < 0 || !set_non_blocking(s))
        return 0;
    set_no_delay(s);
    if (connected)
        return 1;
    sockaddr_in address {};
    if (!Nkb_ResolveAddress(host ? host : "", port, address))
        return 0;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 1;
    // EINPROGRESS means that the handshake goes on in the background; another error is final.
    if (errno != EINPROGRESS)
        return 0;
    // A timeout of zero or less puts the deadline at the present moment, so only a connect that
    // succeeded at once counts. With 5 s and a clock at 1000, the deadline is 6000.
    std::uint32_t deadline = now_ms() + static_cast<std::uint32_t>(timeout_s > 0 ? timeout_s : 0) * 1000u;
    for (;;) {
        auto left = static_cast<std::int32_t>(deadline - now_ms());
        if (left <= 0)
            return 0;
        pollfd p { s, POLLOUT, 0 };
        int ready = ::poll(&p, 1, left);
        // A signal ended the poll early. The loop works out the time left again, so signals cannot
        // stretch the timeout: at 4200 with a deadline of 6000, the next poll gets 1800 ms.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return 0;
        // A failed connect makes the socket writable as well, so poll alone proves nothing;
        // SO_ERROR holds the real outcome.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return 0;
        return error == 0 ? 1 : 0;
    }
}

int CNkbSocket::Bind(const char* host, int port)
{
    sockaddr_in address {};
    if (!Nkb_ResolveAddress(host ? host : "", port, address))
        return 0;
    return ::bind(m_socket.load(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 1 : 0;
}

// Runs on the socket thread. The target refers to the loop and calls back into this object, so
// ThreadMain destroys it before Stop can free the loop.
platform::Handle CNkbSocket::CreateHiddenWindow()
{
    m_target = std::make_unique<platform::CallbackTarget>(
        *m_loop, [this](platform::Message& message) { return OnSocketTargetMessage(message); });
    return m_target->handle();
}

// Looks every 2 ms for the handle ThreadMain publishes, then posts the start message to it. An
// accepted post is what counts as started; the 100 ms wait only gives the thread time to answer.
// If ThreadMain gives up early, no handle appears and this returns 0 after the full
// kThreadStartWaitMs.
int CNkbSocket::WaitThreadStarted()
{
    std::uint32_t deadline = now_ms() + kThreadStartWaitMs;
    while (static_cast<std::int32_t>(deadline - now_ms()) > 0) {
        if (m_stop_event.is_set())
            return 0;
        platform::Handle target = m_hidden_window.load();
        if (target && platform::post(target, kThreadStartMessage)) {
            m_thread_started.wait(milliseconds(100));
            return 1;
        }
        // Sleeps on the stop event instead of plainly, so that a stop ends the pause at once.
        m_stop_event.wait(milliseconds(2));
    }
    return 0;
}

std::thread CNkbSocket::make_socket_thread()
{
    return std::thread(&CNkbSocket::ThreadProc, static_cast<void*>(this));
}

unsigned CNkbSocket::ThreadProc(void* socket)
{
    return static_cast<unsigned>(static_cast<CNkbSocket*>(socket)->ThreadMain());
}

int CNkbSocket::ThreadMain()
{
    platform::Handle target = CreateHiddenWindow();
    if (!target)
        return 0;
    // Watches for reading only. Write readiness is asked for by wait_writable when a send blocks,
    // as an idle socket is nearly always writable.
    platform::WatchId watch =
        m_loop->watch(m_socket.load(), target, kSocketEventMessage, platform::fd_event::read);
    if (watch) {
        // Stored before the handle, because the handle is the signal WaitThreadStarted looks for.
        // Once Start goes on, senders therefore find the watch and wait through the loop.
        m_watch = watch;
        m_hidden_window = target;
        m_loop->run();
        m_loop->unwatch(watch);
        // Without a watch, wait_writable polls the socket itself instead of waiting for a report
        // from this thread.
        m_watch = 0;
    }
    m_hidden_window = 0;
    m_target.reset();
    return 0;
}

platform::LResult CNkbSocket::OnSocketTargetMessage(platform::Message& message)
{
    if (message.id == kThreadStartMessage) {
        m_thread_started.set();
        return 0;
    }
    if (message.id != kSocketEventMessage)
        return 0;
    std::uint32_t event = platform::fd_event_of(message.lparam);
    int error = platform::fd_error_of(message.lparam);
    // Tested before the error, so a close that carries an error code is reported as closed and not
    // as an error.
    if (event & platform::fd_event::close) {
        // Reported once; the fd is no longer watched, so one close gives one notification.
        m_loop->unwatch(m_watch.load());
        OnClose();
        return 0;
    }
    if (error) {
        OnError();
        return 0;
    }
    // The watch is rearmed after the read pass whether it succeeded or not, so a bad frame
    // notifies the owner but does not end reading.
    if (event & platform::fd_event::read) {
        if (!OnReadable())
            OnError();
        m_loop->rearm(m_watch.load(), platform::fd_event::read);
    }
    if (event & platform::fd_event::write)
        OnWritable();
    return 0;
}

int CNkbSocket::VerifyFrame(std::uint8_t* frame, std::int32_t L, NkbConnection&)
{
    return Nkb_VerifyFrame(frame, L, m_max_fragment);
}

// The hooks capture this call's arguments by reference and are built anew for each frame; they
// must not be kept beyond the call.
int CNkbSocket::ReassembleFrame(std::uint8_t* frame, std::int32_t L, NkbConnection& connection)
{
    NkbJoinHooks hooks;
    hooks.socket = m_socket.load();
    hooks.connection_id = GetConnId();
    hooks.max = m_max_fragment;
    hooks.on_message = [&](const std::uint8_t* bytes, std::size_t length) {
        return OnMessage(bytes, length, connection);
    };
    hooks.on_reply = [&](const std::uint8_t* bytes, std::size_t length) {
        return OnReply(bytes, length, connection);
    };
    hooks.append_fragment = [this](CNkbBuffer& buffer, const std::uint8_t* bytes,
                                   const NkbFrameHeader& header) { AppendFragment(buffer, bytes, header); };
    hooks.get_armed_reply = [&](std::int32_t& serial, std::int32_t& fragments) {
        GetArmedReply(serial, fragments, connection);
    };
    return Nkb_ReassembleFrame(frame, L, connection, hooks);
}

// Replies are decoded with the socket's own filter settings as well. Flags given to a single
// Request change only what it sends.
bool CNkbSocket::decode(const std::uint8_t* bytes, std::size_t length, std::unique_ptr<NkbConnBlock>& block,
                        std::unique_ptr<NkbMsgRecord>& record)
{
    return Nkb_DecodeMessage(bytes, length, block, record, m_filter, m_max_fragment,
                             [this](CNkbBuffer& src, CNkbBuffer& dst, std::int32_t max) {
                                 return Dechunk(src, dst, max);
                             }) != 0;
}

int CNkbSocket::OnMessage(const std::uint8_t* bytes, std::size_t length, NkbConnection&)
{
    std::unique_ptr<NkbConnBlock> block;
    std::unique_ptr<NkbMsgRecord> record;
    if (!decode(bytes, length, block, record))
        return 0;
    post_to_owner(std::move(block), std::move(record));
    return 1;
}

// Runs on the socket thread. Decoding is done before the lock is taken, and a connection keeps one
// stored reply, so a new one replaces a reply nobody has fetched.
int CNkbSocket::OnReply(const std::uint8_t* bytes, std::size_t length, NkbConnection& connection)
{
    std::unique_ptr<NkbConnBlock> block;
    std::unique_ptr<NkbMsgRecord> record;
    if (!decode(bytes, length, block, record))
        return 0;
    // Read out now because the block is released on the next line.
    std::int32_t serial = block->serial;
    block.reset();
    // The decoded record becomes the connection's reply record: moved, which is the copy and the
    // free in one.
    std::vector<std::shared_ptr<platform::Event>> concerned;
    {
        std::lock_guard guard(connection.reply_record_lock);
        connection.reply_record = std::move(*record);
        connection.reply_record_serial = serial;
        // Never goes down. If reply 7 is followed by a late reply 5, the stored serial is 5 but
        // the newest stays 7, and request 6 still learns that it has been overtaken.
        connection.reply_newest_serial = std::max(connection.reply_newest_serial, serial);
        // A waiter with the same serial can fetch the reply, and one with a lower serial must wake
        // to give up. With requests 5, 6 and 7 waiting, reply 6 wakes 5 and 6, while 7 sleeps on.
        for (const auto& waiter : connection.reply_waiters)
            if (waiter.serial <= serial)
                concerned.push_back(waiter.answered);
    }
    Nkb_DisarmReply(connection, serial);
    // Set outside the locks, so that a woken request finds them free.
    connection.reply_event.set();
    for (const auto& answered : concerned)
        answered->set();
    return 1;
}

void CNkbSocket::post_to_owner(std::unique_ptr<NkbConnBlock> block, std::unique_ptr<NkbMsgRecord> record)
{
    // One owner only: the window when there is one, else the thread. A failed post frees both.
    platform::Handle owner = m_owner_window ? m_owner_window : m_owner_thread;
    // Without an owner the message is dropped: both objects are freed as the parameters go out of
    // scope.
    if (!owner)
        return;
    platform::post(owner, kNkbSocketMessage, 0, 0,
                   std::make_unique<NkbSocketNotice>(std::move(block), std::move(record)));
}

// Builds a notice without message content: the block names the socket and connection, and the
// record's message id carries the kind. Having no owner to tell counts as success.
int CNkbSocket::post_event(std::int32_t kind)
{
    if (!m_owner_window && !m_owner_thread)
        return 1;
    auto block = std::make_unique<NkbConnBlock>();
    block->socket = m_socket.load();
    block->connection_id = GetConnId();
    auto record = std::make_unique<NkbMsgRecord>();
    record->SetMessageId(kind);
    post_to_owner(std::move(block), std::move(record));
    return 1;
}

// Used for an error the socket reports and for a failed read pass alike, so the owner receives the
// same notice for both.
int CNkbSocket::OnError()
{
    return post_event(kNotifyError);
}

int CNkbSocket::OnClose()
{
    return post_event(kNotifyClosed);
}

int CNkbSocket::OnReadable()
{
    // Counted before reading, and set back to 0 by Stop, so that 1 marks the first read event of
    // each run.
    int notification = ++m_read_notifications;
    ConnectionMap touched;
    m_bytes_received += static_cast<std::int32_t>(ReadAvailable(touched));
    for (auto& entry : touched) {
        NkbConnection& connection = *entry.second;
        // In a synchronous start the first bytes only release WaitConnectionEvent. They are thrown
        // away here so that they never reach the frame cutter.
        if (notification == 1 && SignalFirstData(connection)) {
            connection.receive_buffer.Clear();
            continue;
        }
        // The order matters: a frame is joined only after it has passed verification.
        int ok = Nkb_CutFrames(connection, m_max_fragment, [&](std::uint8_t* frame, std::int32_t L) {
            return VerifyFrame(frame, L, connection) && ReassembleFrame(frame, L, connection);
        });
        if (!ok)
            return 0;
    }
    return 1;
}

int CNkbSocket::OnWritable()
{
    m_write_ready.set();
    return 1;
}

int CNkbSocket::Request(const NkbConnBlock& options, const NkbMsgRecord& message, NkbMsgRecord* reply,
                        int* timed_out, int timeout_ms, std::uint32_t cipher_flags,
                        std::uint32_t compression_flags, int crc_wanted, const char* host, int port)
{
    // Counted before the record is looked up, so that Stop can wait for this call to leave before
    // it frees the records.
    NkbCallCount::Scope counting(m_calls_in_progress);
    ConnectionRef connection = find_or_first(host, port);
    if (!connection || connection->closing_mark.load() > 0)
        return 0;
    if (timed_out)
        *timed_out = 0;
    CNkbBuffer serialised;
    Nkb_SerialiseMessage(message, serialised);
    // A copy, so that the overrides last for this request only. Zero flags mean keep the socket's
    // setting; they cannot switch a step off.
    NkbFilterParams params = m_filter;
    if (cipher_flags)
        params.cipher_flags = cipher_flags;
    if (compression_flags)
        params.compression_flags = compression_flags;
    CNkbPacketFilter filter(params);
    if (!filter.Process(serialised, static_cast<int>(FilterMode::Encode)))
        return 0;
    CNkbBuffer chunked;
    Chunk(serialised, chunked, m_max_fragment);
    std::int32_t serial = 0;
    if (!SendMsg(chunked, options.reply_wanted, crc_wanted, host, port, &serial))
        return 0;
    // Without a wanted reply, 1 means that the frames were handed to the kernel, not that the peer
    // has them.
    if (!options.reply_wanted)
        return 1;
    if (wait_for_reply(*connection, serial, reply, timeout_ms))
        return 1;
    // Set whenever the wait brought no reply: wait_for_reply returns 0 for an elapsed time, a stop
    // and a newer reply alike.
    if (timed_out)
        *timed_out = 1;
    return 0;
}

int CNkbSocket::wait_for_reply(NkbConnection& connection, std::int32_t serial, NkbMsgRecord* reply,
                               int timeout_ms)
{
    ReplyWaiterScope waiter(connection, serial);
    std::uint32_t deadline = now_ms() + static_cast<std::uint32_t>(timeout_ms > 0 ? timeout_ms : 0);
    // The order gives the result of wait_any its meaning: 0 is the stop event, 1 is this request's
    // own event.
    platform::Event* events[] = { &m_stop_event, &waiter.answered() };
    for (;;) {
        {
            // Looking and resetting the event happen under the lock that OnReply stores under, so
            // a reply stored later sets the event after the reset and is not lost. A set that lags
            // behind a reply already looked at only costs one more turn.
            std::lock_guard guard(connection.reply_record_lock);
            if (connection.reply_record_serial == serial) {
                // Handed over whole: the move is the copy and the free of the connection's record.
                if (reply)
                    *reply = std::move(connection.reply_record);
                Nkb_FreeMsgRecord(&connection.reply_record);
                connection.reply_record_serial = 0;
                connection.reply_event.reset();
                return 1;
            }
            // A newer request's reply came: this request's own can no longer be joined.
            if (connection.reply_newest_serial > serial)
                return 0;
            // None yet, or an older request's late reply: sleep until one that concerns this one.
            waiter.answered().reset();
        }
        auto left = static_cast<std::int32_t>(deadline - now_ms());
        if (left <= 0)
            return 0;
        auto which = platform::wait_any(events, milliseconds(left));
        if (!which || *which == 0)
            return 0;
    }
}

int CNkbSocket::SendMsg(const CNkbBuffer& chunked, int reply_wanted, int crc_wanted, const char* host,
                        int port, std::int32_t* serial_out)
{
    ConnectionRef connection = find_or_first(host, port);
    if (!connection || connection->closing_mark.load() > 0)
        return 0;
    // Held for the whole message, so that fragments of two messages cannot mix and serials and
    // packet counters rise in the order the frames are sent.
    std::lock_guard send_guard(m_send_lock);
    // Read under the lock, because Stop closes the handle under the same lock; a sender that
    // waited here while Stop ran sees -1.
    int s = m_socket.load();
    if (s == -1 || s == 0 || !Nkb_IsSocketConnected(s))
        return 0;
    SendingScope sending(m_sending_thread);
    NkbFrameHeader header;
    header.type = static_cast<std::int32_t>(FrameType::Message);
    header.reply_wanted = reply_wanted ? 1 : 0;
    // One serial serves the whole message, while the packet counter goes up with each fragment.
    // With the counter at 10, a message of three chunks goes out as packets 11, 12 and 13 under
    // one serial, and only the third has last set.
    header.serial = ++connection->message_serial_counter;
    // Armed before sending, since a fast peer could answer before the walk over the chunks
    // returns.
    if (reply_wanted)
        ArmReply(header.serial, *connection);
    if (serial_out)
        *serial_out = header.serial;
    return Nkb_WalkChunks(chunked,
                          [&](const std::uint8_t* chunk, std::uint32_t n, std::int32_t fragment, bool last) {
                              header.packet_counter = ++connection->packet_counter;
                              header.fragment = fragment;
                              header.last = last ? 1 : 0;
                              return SendFragment(chunk, n, header, crc_wanted, host, port) != 0;
                          });
}

int CNkbSocket::SendFragment(const std::uint8_t* chunk, std::uint32_t n, const NkbFrameHeader& header,
                             int crc_wanted, const char* host, int port)
{
    int s = m_socket.load();
    // Inside SendMsg the connection was checked once for all the message's fragments.
    bool checked = m_sending_thread.load() == std::this_thread::get_id();
    if (s == -1 || s == 0 || (!checked && !Nkb_IsSocketConnected(s)))
        return 0;
    CNkbBuffer frame;
    // Only the value 1 asks for a checksum here; other values leave the choice to m_always_crc.
    Nkb_BuildFrame(chunk, n, header, crc_wanted == 1 || m_always_crc, frame);
    // Taken before sending, because SendAll consumes the buffer and its size afterwards is only
    // what was left unsent.
    std::size_t total = frame.GetSize();
    // More fragments of the message follow: let the kernel send them together with this one.
    m_more_follows = header.last == 0;
    bool whole = SendAll(frame, host, port) == total;
    m_more_follows = false;
    return whole ? 1 : 0;
}

// Sends a 4-byte little-endian length and then the bytes, outside the frame format. Five bytes go
// out as 05 00 00 00 plus the data, nine in all. A length of 0 is allowed, even with a null
// pointer, and sends just the prefix.
int CNkbSocket::SendRaw(const void* bytes, int length, const char* host, int port)
{
    int s = m_socket.load();
    if (s == -1 || s == 0 || !Nkb_IsSocketConnected(s) || length < 0 || (length > 0 && !bytes))
        return 0;
    std::lock_guard send_guard(m_send_lock);
    CNkbBuffer record;
    std::uint8_t prefix[4];
    platform::StoreLe32(prefix, static_cast<std::uint32_t>(length));
    record.Append(prefix, 4);
    record.Append(bytes, static_cast<std::size_t>(length));
    std::size_t total = record.GetSize();
    return SendAll(record, host, port) == total ? 1 : 0;
}

int CNkbSocket::Recv(int socket, void* buffer, std::size_t size, const char*, int)
{
    return static_cast<int>(::recv(socket, buffer, size, 0));
}

int CNkbSocket::Send(int socket, const void* bytes, std::size_t length, const char*, int)
{
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; without it the
    // SIGPIPE signal would by default end the process.
    return static_cast<int>(::send(socket, bytes, length, MSG_NOSIGNAL | (m_more_follows ? MSG_MORE : 0)));
}

std::size_t CNkbSocket::ReadAvailable(ConnectionMap& touched)
{
    std::size_t total = 0;
    std::uint8_t buffer[kReadChunk];
    // Limits one pass so that a busy peer cannot keep the loop from its other messages. The test
    // precedes each read, so a pass may exceed the limit by less than one chunk.
    while (total < kMaxReadPerPass) {
        int chunk = GetReadChunkSize();
        if (chunk <= 0)
            break;
        std::size_t size =
            static_cast<std::size_t>(chunk) < sizeof buffer ? static_cast<std::size_t>(chunk) : sizeof buffer;
        int n = Recv(m_socket.load(), buffer, size, "", 0);
        // Covers end of stream, nothing left to read and errors alike. None is reported here;
        // closing and errors reach the owner through the loop's events.
        if (n <= 0)
            break;
        total += static_cast<std::size_t>(n);
        std::string key;
        ConnectionRef connection = FindConnection("", 0, &key);
        if (!connection)
            connection = FirstConnection(&key);
        // With no record to hold them the bytes are dropped, though they still count in the total.
        if (!connection)
            continue;
        if (!FilterRawData(*connection, buffer, static_cast<std::size_t>(n)))
            connection->receive_buffer.Append(buffer, static_cast<std::size_t>(n));
        touched[key] = connection;
        // A short read took all there was; what comes later is reported again.
        if (static_cast<std::size_t>(n) < size)
            break;
    }
    return total;
}

bool CNkbSocket::wait_writable()
{
    platform::WatchId watch = m_watch.load();
    // The socket thread must not wait here for a report that only it can deliver; it would sit out
    // the whole timeout. It takes the poll below instead.
    if (watch && m_loop && !on_socket_thread()) {
        // The socket thread reports the next write-ready state (OnWritable), or Stop ends the wait.
        m_loop->rearm(watch, platform::fd_event::write);
        platform::Event* events[] = { &m_stop_event, &m_write_ready };
        auto which = platform::wait_any(events, milliseconds(kWriteWaitMs));
        // True only for the write-ready event; a timeout and a stop both make SendAll give up.
        return which && *which == 1;
    }
    // No socket thread to report it yet (the greeting goes out before it starts), or this is it.
    int s = m_socket.load();
    if (s < 0 || m_stop_event.is_set())
        return false;
    pollfd p { s, POLLOUT, 0 };
    return ::poll(&p, 1, kWriteWaitMs) > 0 && (p.revents & POLLOUT) != 0;
}

// Returns the number of bytes sent, which callers compare with the size they noted before. If
// 10000 bytes are given and the kernel takes 6000, those are consumed and the other 4000 are tried
// again. When it gives up, the unsent rest stays in the buffer.
std::size_t CNkbSocket::SendAll(CNkbBuffer& buffer, const char* host, int port)
{
    std::size_t sent = 0;
    while (buffer.GetSize() > 0) {
        int n = Send(m_socket.load(), buffer.GetData(), buffer.GetSize(), host, port);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A full send buffer is the one error worth waiting for; another error, or a wait that
            // fails, ends the send.
            if ((errno != EWOULDBLOCK && errno != EAGAIN) || !wait_writable())
                break;
            continue;
        }
        if (n == 0)
            break;
        sent += static_cast<std::size_t>(n);
        buffer.Consume(static_cast<std::size_t>(n));
    }
    return sent;
}

int CNkbSocket::GetReadChunkSize()
{
    return kReadChunk;
}

// A result other than 0 would mean that the bytes have been dealt with and must not enter the
// receive buffer. This one takes nothing.
int CNkbSocket::FilterRawData(NkbConnection&, const std::uint8_t*, std::size_t)
{
    return 0;
}

void CNkbSocket::ArmReply(std::int32_t serial, NkbConnection& connection)
{
    // Arming and clearing the reply event go together, before the first fragment is sent.
    std::lock_guard guard(connection.reply_lock);
    // A connection collects one reply at a time: arming a new request discards the fragments
    // gathered so far for an earlier one.
    connection.reply_buffer.Clear();
    connection.armed_serial = serial;
    connection.reply_fragments = 0;
    connection.reply_event.reset();
}

void CNkbSocket::GetArmedReply(std::int32_t& serial, std::int32_t& fragments, NkbConnection& connection)
{
    Nkb_GetArmedReply(connection, serial, fragments);
}

void CNkbSocket::AppendFragment(CNkbBuffer& buffer, const std::uint8_t* frame, const NkbFrameHeader& header)
{
    Nkb_AppendFragment(buffer, frame, header, m_socket.load(), GetConnId());
}

// Waits on the connection's shared reply event, not on one of its own, and resets it so that the
// start signal is not taken for a later reply. A negative time counts as 0.
int CNkbSocket::WaitConnectionEvent(int milliseconds_to_wait, const char* host, int port)
{
    ConnectionRef connection = find_or_first(host, port);
    if (!connection)
        return 0;
    platform::Event* events[] = { &m_stop_event, &connection->reply_event };
    auto which =
        platform::wait_any(events, milliseconds(milliseconds_to_wait > 0 ? milliseconds_to_wait : 0));
    if (!which || *which != 1)
        return 0;
    connection->reply_event.reset();
    return 1;
}

// The 1 returned in synchronous mode tells OnReadable to discard the bytes that caused the signal.
int CNkbSocket::SignalFirstData(NkbConnection& connection)
{
    if (!m_synchronous)
        return 0;
    connection.reply_event.set();
    return 1;
}

int CNkbSocket::Chunk(CNkbBuffer& src, CNkbBuffer& dst, std::int32_t max)
{
    return Nkb_ChunkBuffer(src, dst, max);
}

int CNkbSocket::Dechunk(CNkbBuffer& src, CNkbBuffer& dst, std::int32_t max)
{
    return Nkb_DechunkBuffer(src, dst, max);
}

} // namespace net
