#pragma once
// A raw client of the test server, built from the transport's frame writer and receive path
// rather than its socket object: it sends the greeting and frames (or any bytes at all), and
// collects the decoded replies and notifications. The hostile-peer tests use it to send what no
// socket object would.

#include "net/CNkbBuffer.h"
#include "net/NkbFrameReceiver.h"
#include "net/NkbFrameWriter.h"
#include "platform/Clock.h"
#include "tests/net/LoopbackPeers.h"
#include "tests/net/NetTestSupport.h"

#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace servertest {

using nettest::Bytes;
using namespace net;

struct Received
{
    std::int32_t serial { 0 };
    std::int32_t id { 0 };
    Bytes payload;
};

class RawClient
{
public:
    // Connects; with `greet` the greeting record goes out at once.
    RawClient(int port, const std::uint8_t* key, bool greet = true)
        : m_filter { key, 128, key ? 0x100u : 0u, 0 }, m_receiver(settings(m_filter))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (greet)
            nettest::write_all(m_fd, Greeting());
        m_receiver.on_message = [this](auto block, auto record) {
            m_notices.push_back(to_received(*block, *record));
        };
        m_receiver.on_reply = [this](auto block, auto record) {
            m_replies.push_back(to_received(*block, *record));
        };
    }
    ~RawClient() { ::close(m_fd); }
    bool connected() const { return m_connected; }

    static Bytes Greeting()
    {
        const char greeting[] = "Hello! Game Channel.";
        Bytes raw(4 + sizeof greeting, 0);
        raw[0] = sizeof greeting;
        std::memcpy(raw.data() + 4, greeting, sizeof greeting);
        return raw;
    }
    int fd() const { return m_fd; }

    // The frames of a request wanting a reply, armed for; `serial` gets its serial.
    Bytes frames(std::int32_t id, const Bytes& payload, std::int32_t* serial = nullptr)
    {
        NkbMsgRecord record;
        record.SetMessageId(id);
        record.SetPayload(payload.data(), payload.size());
        NkbFrameOptions options;
        options.reply_wanted = true;
        options.filter = m_filter;
        CNkbBuffer out;
        std::int32_t s = Nkb_WriteMessageFrames(record, options, m_sending, out);
        m_receiver.ArmReply(s);
        if (serial)
            *serial = s;
        return nettest::contents(out);
    }
    // Sends a request wanting a reply and arms for it; returns its serial.
    std::int32_t request(std::int32_t id, const Bytes& payload = {})
    {
        std::int32_t serial = 0;
        nettest::write_all(m_fd, frames(id, payload, &serial));
        return serial;
    }
    // Reads for up to timeout_ms or until `done`; false when the receive path refused the bytes.
    bool pump(int timeout_ms, const std::function<bool()>& done)
    {
        std::uint32_t start = platform::SystemClock::instance().now_ms();
        while (!done() &&
               platform::SystemClock::instance().now_ms() - start < static_cast<std::uint32_t>(timeout_ms)) {
            pollfd p { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0)
                continue;
            std::uint8_t buffer[8192];
            ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                m_closed = true;
                return true;
            }
            if (!m_receiver.Feed(buffer, static_cast<std::size_t>(n)))
                return false;
        }
        return true;
    }
    std::vector<Received> m_replies;
    std::vector<Received> m_notices;
    bool m_closed { false };

private:
    static NkbFrameReceiver::Settings settings(const NkbFilterParams& filter)
    {
        NkbFrameReceiver::Settings s;
        s.filter = filter;
        return s;
    }
    static Received to_received(const NkbConnBlock& block, const NkbMsgRecord& record)
    {
        Received r;
        r.serial = block.serial;
        r.id = record.MessageId();
        if (record.payload)
            r.payload.assign(record.payload.get(), record.payload.get() + record.length);
        return r;
    }
    NkbFilterParams m_filter;
    NkbFrameReceiver m_receiver;
    NkbConnection m_sending;
    int m_fd { -1 };
    bool m_connected { false };
};

} // namespace servertest
