#include "tools/testserver/ClientSession.h"

#include "net/NkbBytes.h"
#include "net/NkbFrameWriter.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace testserver {

namespace {

net::NkbFrameReceiver::Settings receiver_settings(int id, const net::NkbFilterParams& filter)
{
    net::NkbFrameReceiver::Settings s;
    s.socket = id;
    s.connection_id = id;
    s.filter = filter;
    return s;
}

} // namespace

ClientSession::ClientSession(int fd, int id, const net::NkbFilterParams& filter)
    : m_fd(fd), m_id(id), m_filter(filter), m_receiver(receiver_settings(id, filter))
{
    m_receiver.on_message = [this](std::unique_ptr<net::NkbConnBlock> block,
                                   std::unique_ptr<net::NkbMsgRecord> record) {
        if (!m_collect)
            return;
        ClientRequest request;
        request.serial = block->serial;
        request.reply_wanted = block->reply_wanted != 0;
        request.id = record->MessageId();
        if (record->payload)
            request.payload.assign(record->payload.get(), record->payload.get() + record->length);
        m_collect->push_back(std::move(request));
    };
}

ClientSession::~ClientSession()
{
    ::close(m_fd);
}

bool ClientSession::take_greeting()
{
    if (m_greeting_bytes.GetSize() < 4)
        return true;
    std::uint32_t length = net::Nkb_GetLe32(m_greeting_bytes.GetData());
    if (length > kMaxGreeting)
        return false;
    if (m_greeting_bytes.GetSize() < 4 + length)
        return true;
    const char* text = reinterpret_cast<const char*>(m_greeting_bytes.GetData(4));
    m_greeting.assign(text, strnlen(text, length));
    m_greeted = true;
    m_greeting_bytes.Consume(4 + length);
    // Whatever followed the greeting is the first frame data.
    if (m_greeting_bytes.GetSize())
        m_receiver.Connection().receive_buffer.Append(m_greeting_bytes.GetData(), m_greeting_bytes.GetSize());
    m_greeting_bytes.Clear();
    return true;
}

ClientSession::ReadResult ClientSession::Read(std::vector<ClientRequest>& requests)
{
    m_collect = &requests;
    ReadResult result = ReadResult::Open;
    std::uint8_t buffer[4096];
    for (;;) {
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            break;
        if (n <= 0) {
            result = ReadResult::Closed;
            break;
        }
        if (!m_greeted) {
            m_greeting_bytes.Append(buffer, static_cast<std::size_t>(n));
            if (!take_greeting()) {
                result = ReadResult::ProtocolError;
                break;
            }
            continue;
        }
        m_receiver.Connection().receive_buffer.Append(buffer, static_cast<std::size_t>(n));
    }
    if (m_greeted && result != ReadResult::ProtocolError && !m_receiver.Process())
        result = result == ReadResult::Closed ? result : ReadResult::ProtocolError;
    m_collect = nullptr;
    return result;
}

void ClientSession::QueueMessage(const net::NkbMsgRecord& record, net::FrameType type, std::int32_t serial,
                                 bool corrupt_crc)
{
    net::NkbFrameOptions options;
    options.type = type;
    options.serial = serial;
    options.filter = m_filter;
    std::size_t start = m_outbox.GetSize();
    net::Nkb_WriteMessageFrames(record, options, m_sending, m_outbox);
    if (corrupt_crc && m_outbox.GetSize() > start + net::kFrameOverhead)
        *m_outbox.GetData(start + net::kFrameOverhead) ^= 0x5A;
}

void ClientSession::QueueRaw(const std::vector<std::uint8_t>& bytes)
{
    m_outbox.Append(bytes.data(), bytes.size());
}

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
    }
    return true;
}

} // namespace testserver
