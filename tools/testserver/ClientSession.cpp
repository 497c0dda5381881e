/*
 * Runs one accepted connection: received bytes become requests, replies gather in an outbox, and
 * time limits are checked against a millisecond clock. Input first has to yield a length-prefixed
 * greeting; what follows goes to the frame receiver, whose callback fills the vector lent to Read.
 * The Queue methods append to the outbox, and Flush must be called to send. Each of these steps
 * leaves a time stamp, from which Expired names an exceeded limit and MsToNextDeadline tells how
 * long a caller may wait. After BeginClose, Read takes no more input and the linger limit alone
 * counts, while Flush can still send the rest.
 */
#include "tools/testserver/ClientSession.h"

#include "net/NkbFrameWriter.h"
#include "net/NkbLimits.h"
#include "platform/ByteReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace testserver {

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;

net::NkbFrameReceiver::Settings ReceiverSettings(int id, const net::NkbFilterParams& filter)
{
    // The receiver gets the session's id as its socket, not the descriptor: recv is called here
    // and the bytes are handed over.
    net::NkbFrameReceiver::Settings s;
    s.socket = id;
    s.connection_id = id;
    s.filter = filter;
    return s;
}

// Milliseconds left of `span` that started at `since`; 0 when it is over.
std::uint32_t LeftOf(std::uint32_t now, std::uint32_t since, std::uint32_t span)
{
    // Unsigned subtraction stays right when the clock wraps: since 0xFFFFFFF6 and now 5 give 15 ms
    // gone.
    const std::uint32_t gone = now - since;
    return gone >= span ? 0 : span - gone;
}

} // namespace

// The request and write stamps copy m_accepted_ms, so the class must declare it before them. The
// callback captures this, so a session must stay at its address.
ClientSession::ClientSession(int fd, int id, const net::NkbFilterParams& filter, const SessionLimits& limits,
                             const platform::Clock& clock)
    : m_fd(fd), m_id(id), m_clock(clock), m_filter(filter), m_limits(limits),
      m_receiver(ReceiverSettings(id, filter)), m_accepted_ms(clock.now_ms()),
      m_last_request_ms(m_accepted_ms), m_last_write_ms(m_accepted_ms)
{
    m_receiver.on_message = [this](std::unique_ptr<net::NkbConnBlock> block,
                                   std::unique_ptr<net::NkbMsgRecord> record) {
        if (!m_collect)
            return;
        ClientRequest request;
        request.serial = block->serial;
        request.reply_wanted = block->reply_wanted != 0;
        request.id = record->MessageId();
        // The record dies when the callback returns, so its payload is copied; without one the
        // request's payload stays empty.
        if (record->payload)
            request.payload.assign(record->payload.get(), record->payload.get() + record->length);
        m_collect->push_back(std::move(request));
    };
}

ClientSession::~ClientSession()
{
    if (::close(m_fd) != 0)
        std::fprintf(stderr, "session %d: close: %s\n", m_id, std::strerror(errno));
}

// False means a greeting that is too long. True also covers one still incomplete, so callers must
// look at m_greeted.
bool ClientSession::TakeGreeting()
{
    if (m_greeting_bytes.GetSize() < 4)
        return true;
    std::uint32_t length = platform::LoadLe32(m_greeting_bytes.GetData());
    // Tested before the sum below, which would wrap: a length of 0xFFFFFFFF plus 4 gives 3.
    if (length > kMaxGreeting)
        return false;
    if (m_greeting_bytes.GetSize() < 4 + length)
        return true;
    const char* text = reinterpret_cast<const char*>(m_greeting_bytes.GetData(4));
    // The text ends at the first NUL, yet the full length is consumed: length 6 holding "ab" and
    // four NULs gives "ab" and takes 10 bytes.
    m_greeting.assign(text, strnlen(text, length));
    m_greeted = true;
    m_greeting_bytes.Consume(4 + length);
    // Whatever followed the greeting is the first frame data.
    if (m_greeting_bytes.GetSize())
        m_receiver.Connection().receive_buffer.Append(m_greeting_bytes.GetData(), m_greeting_bytes.GetSize());
    // Bytes left here would count as partial input for good.
    m_greeting_bytes.Clear();
    return true;
}

bool ClientSession::HoldsPartialInput()
{
    net::NkbConnection& c = m_receiver.Connection();
    return m_greeting_bytes.GetSize() > 0 || c.receive_buffer.GetSize() > 0 || c.message_buffer.GetSize() > 0;
}

void ClientSession::NotePartial(bool frame_completed)
{
    // The deadline is one frame's: a frame completed in this pass means the unfinished bytes
    // belong to a frame begun in it.
    if (!HoldsPartialInput())
        m_partial_since.reset();
    else if (!m_partial_since || frame_completed)
        m_partial_since = m_clock.now_ms();
}

// Requests completed before a Closed or ProtocolError result stay in the vector.
ClientSession::ReadResult ClientSession::Read(std::vector<ClientRequest>& requests)
{
    if (m_closing)
        return ReadResult::Open;
    m_collect = &requests;
    const std::size_t before = requests.size();
    ReadResult result = ReadResult::Open;
    bool frame_completed = false;
    std::uint8_t buffer[kReadChunk];
    // Limits one pass; the last read may overshoot by less than a chunk, and the rest waits in the
    // socket.
    for (std::size_t total = 0; total < net::kMaxReadPerPass;) {
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            result = ReadResult::Closed;
            break;
        }
        total += static_cast<std::size_t>(n);
        if (!m_greeted) {
            m_greeting_bytes.Append(buffer, static_cast<std::size_t>(n));
            if (!TakeGreeting()) {
                result = ReadResult::ProtocolError;
                break;
            }
            if (!m_greeted)
                continue;
            // The greeting counts as a completed frame, so bytes behind it get a deadline of their
            // own.
            frame_completed = true;
        } else {
            m_receiver.Connection().receive_buffer.Append(buffer, static_cast<std::size_t>(n));
        }
        // Cutting after every read keeps the buffer at most a frame's remainder.
        const std::size_t buffered = m_receiver.Connection().receive_buffer.GetSize();
        const bool processed = m_receiver.Process();
        // A shrunken buffer shows that a frame was cut out.
        frame_completed = frame_completed || m_receiver.Connection().receive_buffer.GetSize() < buffered;
        if (!processed) {
            result = ReadResult::ProtocolError;
            break;
        }
    }
    m_collect = nullptr;
    // Complete requests alone put off the idle limit; stray bytes do not.
    if (requests.size() > before)
        m_last_request_ms = m_clock.now_ms();
    NotePartial(frame_completed);
    return result;
}

// The stalled-write clock starts when the outbox stops being empty. Replies added at 3000 to bytes
// waiting since 1000 leave it at 1000, so a peer that reads nothing still times out.
void ClientSession::NoteQueued(std::size_t unsent_before)
{
    if (unsent_before == 0)
        m_last_write_ms = m_clock.now_ms();
}

// False means the outbox is over its limit; the message has been queued all the same.
bool ClientSession::QueueMessage(const net::NkbMsgRecord& record, net::FrameType type, std::int32_t serial,
                                 bool corrupt_crc)
{
    net::NkbFrameOptions options;
    options.type = type;
    options.serial = serial;
    options.filter = m_filter;
    std::size_t start = m_outbox.GetSize();
    net::Nkb_WriteMessageFrames(record, options, m_sending, m_outbox);
    // Changed after the frames were written, so the checksum no longer fits; a message without a
    // byte there goes out intact.
    if (corrupt_crc && m_outbox.GetSize() > start + net::kFrameOverhead)
        *m_outbox.GetData(start + net::kFrameOverhead) ^= 0x5A;
    NoteQueued(start);
    return m_outbox.GetSize() <= m_limits.max_unsent_bytes;
}

bool ClientSession::QueueRaw(const std::vector<std::uint8_t>& bytes)
{
    const std::size_t start = m_outbox.GetSize();
    m_outbox.Append(bytes.data(), bytes.size());
    NoteQueued(start);
    return m_outbox.GetSize() <= m_limits.max_unsent_bytes;
}

// True means the connection still works, even with bytes left unsent; false means sending failed.
bool ClientSession::Flush()
{
    while (m_outbox.GetSize()) {
        ssize_t n = ::send(m_fd, m_outbox.GetData(), m_outbox.GetSize(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        m_outbox.Consume(static_cast<std::size_t>(n));
        m_last_write_ms = m_clock.now_ms();
    }
    return true;
}

void ClientSession::BeginClose()
{
    // A repeated call must not restart the linger time.
    if (m_closing)
        return;
    m_closing = true;
    m_closing_since = m_clock.now_ms();
}

// When several limits are over, the first one tested is named.
const char* ClientSession::Expired() const
{
    const std::uint32_t now = m_clock.now_ms();
    if (m_closing)
        return LeftOf(now, m_closing_since, m_limits.linger_ms) == 0 ? "linger" : nullptr;
    if (!m_greeted && LeftOf(now, m_accepted_ms, m_limits.greeting_ms) == 0)
        return "greeting";
    if (m_partial_since && LeftOf(now, *m_partial_since, m_limits.partial_ms) == 0)
        return "partial-frame";
    if (!m_entered && LeftOf(now, m_last_request_ms, m_limits.idle_ms) == 0)
        return "idle";
    if (m_outbox.GetSize() && LeftOf(now, m_last_write_ms, m_limits.stalled_write_ms) == 0)
        return "unread";
    return nullptr;
}

// Must test the same conditions as Expired, or a caller would wake too late or for nothing. With
// 40000 ms of idle time and 7000 ms of write time left it returns 7000; UINT32_MAX means no
// deadline.
std::uint32_t ClientSession::MsToNextDeadline() const
{
    const std::uint32_t now = m_clock.now_ms();
    if (m_closing)
        return LeftOf(now, m_closing_since, m_limits.linger_ms);
    std::uint32_t next = UINT32_MAX;
    if (!m_greeted)
        next = std::min(next, LeftOf(now, m_accepted_ms, m_limits.greeting_ms));
    if (m_partial_since)
        next = std::min(next, LeftOf(now, *m_partial_since, m_limits.partial_ms));
    if (!m_entered)
        next = std::min(next, LeftOf(now, m_last_request_ms, m_limits.idle_ms));
    if (m_outbox.GetSize())
        next = std::min(next, LeftOf(now, m_last_write_ms, m_limits.stalled_write_ms));
    return next;
}

} // namespace testserver
