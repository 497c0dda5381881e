#pragma once
// The transport's own reference peer for the request benchmarks: one thread on a loopback port that
// takes the greeting, reads frames with the transport's receiver and answers every message with a
// reply of the same payload (code 10), enciphered and checksummed as the game connection is. It
// stands where the echo server stands for the raw ping-pong: the peer's work is the transport's
// alone, without a game server's loop, table or event lines.

#include "net/CNkbBuffer.h"
#include "net/NkbFrameReceiver.h"
#include "net/NkbFrameWriter.h"
#include "tests/net/LoopbackPeers.h"

#include <array>
#include <atomic>
#include <netinet/tcp.h>
#include <thread>

namespace benchnet {

class AnsweringPeer
{
public:
    explicit AnsweringPeer(const std::array<std::uint8_t, 16>& key) : m_key(key)
    {
        m_fd = nettest::listen_loopback(m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~AnsweringPeer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_client >= 0)
            ::shutdown(m_client, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    AnsweringPeer(const AnsweringPeer&) = delete;
    AnsweringPeer& operator=(const AnsweringPeer&) = delete;

    int port() const { return m_port; }

private:
    static constexpr std::size_t kGreetingBytes = 4 + 21;

    void run()
    {
        int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return;
        m_client = c;
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (nettest::read_exactly(c, kGreetingBytes, 5000).size() == kGreetingBytes)
            answer(c);
        ::close(c);
    }

    void answer(int c)
    {
        const net::NkbFilterParams filter { m_key.data(), 128, 0x100, 0 };
        net::NkbFrameReceiver::Settings settings;
        settings.filter = filter;
        net::NkbFrameReceiver receiver(settings);
        net::NkbConnection sending;
        net::CNkbBuffer out;
        receiver.on_message = [&](std::unique_ptr<net::NkbConnBlock> block,
                                  std::unique_ptr<net::NkbMsgRecord> message) {
            net::NkbMsgRecord reply;
            reply.SetMessageId(10);
            reply.length = message->length;
            reply.payload = std::move(message->payload);
            net::NkbFrameOptions options;
            options.type = net::FrameType::Reply;
            options.serial = block->serial;
            options.filter = filter;
            net::Nkb_WriteMessageFrames(reply, options, sending, out);
        };
        std::uint8_t buffer[16 * 1024];
        for (;;) {
            ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0 || !receiver.Feed(buffer, static_cast<std::size_t>(n)))
                return;
            for (std::size_t at = 0; at < out.GetSize();) {
                ssize_t sent = ::send(c, out.GetData(at), out.GetSize() - at, MSG_NOSIGNAL);
                if (sent <= 0)
                    return;
                at += static_cast<std::size_t>(sent);
            }
            out.Clear();
        }
    }

    std::array<std::uint8_t, 16> m_key;
    int m_fd { -1 };
    int m_port { 0 };
    std::atomic<int> m_client { -1 };
    std::thread m_thread;
};

} // namespace benchnet
