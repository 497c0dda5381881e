#pragma once
// One client connection of the test server: it reads the raw greeting record, then frames
// (cut, checked, joined and decoded by the transport's own receive path), and queues the frames
// the server sends in an outbox that is written as the socket accepts it.

#include "net/CNkbBuffer.h"
#include "net/NkbConnection.h"
#include "net/NkbFrame.h"
#include "net/NkbFrameReceiver.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testserver {

struct ClientRequest
{
    std::int32_t serial { 0 };
    bool reply_wanted { false };
    std::int32_t id { 0 };
    std::vector<std::uint8_t> payload;
};

class ClientSession
{
public:
    // Longest greeting record accepted.
    static constexpr std::uint32_t kMaxGreeting = 4096;

    ClientSession(int fd, int id, const net::NkbFilterParams& filter);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    int fd() const { return m_fd; }
    int id() const { return m_id; }
    bool greeted() const { return m_greeted; }
    const std::string& greeting() const { return m_greeting; }

    enum class ReadResult
    {
        Open,
        Closed,
        ProtocolError
    };
    // Reads what the socket has and appends the decoded requests.
    ReadResult Read(std::vector<ClientRequest>& requests);

    // Queues the frames of one message (a reply carries its request's serial).
    void QueueMessage(const net::NkbMsgRecord& record, net::FrameType type, std::int32_t serial,
                      bool corrupt_crc);
    void QueueRaw(const std::vector<std::uint8_t>& bytes);
    // Writes what the socket accepts; false when the connection broke.
    bool Flush();
    bool WantsWrite() const { return m_outbox.GetSize() > 0; }

private:
    bool take_greeting();

    int m_fd;
    int m_id;
    net::NkbFilterParams m_filter;
    bool m_greeted { false };
    std::string m_greeting;
    net::CNkbBuffer m_greeting_bytes;
    net::NkbFrameReceiver m_receiver;
    net::NkbConnection m_sending;
    net::CNkbBuffer m_outbox;
    std::vector<ClientRequest>* m_collect { nullptr };
};

} // namespace testserver
