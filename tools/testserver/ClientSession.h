#pragma once
// One client connection of the test server: it reads the raw greeting record, then frames (cut,
// checked, joined and decoded by the transport's own receive path), and queues the frames the
// server sends in an outbox that is written as the socket accepts it.
//
// A session holds what one peer can make it hold within bounds: one read pass takes at most
// net::kMaxReadPerPass bytes and the frames are cut after every read, so the receive buffer never
// holds more than a frame's remainder; reading pauses while the outbox holds a read-pause's worth
// of unsent bytes, and a session whose outbox passes its cap, stops draining, sits on a partial
// frame or greeting, or stays idle before it has entered the table is expired by its deadlines.
// A session that is closing reads nothing more but gets the time to send what was queued for it
// (a reply to a valid request that came before a bad frame still goes out). Runs on the server's
// loop thread only.

#include "net/CNkbBuffer.h"
#include "net/NkbConnection.h"
#include "net/NkbFrame.h"
#include "net/NkbFrameReceiver.h"
#include "platform/Clock.h"

#include <cstdint>
#include <optional>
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

// What a session may hold and how long it may wait.
struct SessionLimits
{
    std::size_t max_unsent_bytes { 4 * 1024 * 1024 }; // more queued for a peer closes it
    std::size_t read_pause_bytes { 1024 * 1024 };     // no reading while this much is unsent
    std::uint32_t greeting_ms { 10000 };              // from the accept to a whole greeting
    std::uint32_t partial_ms { 10000 };               // one frame, fragment or greeting left unfinished
    std::uint32_t idle_ms { 60000 };                  // without a request, before entering the table
    std::uint32_t stalled_write_ms { 10000 };         // unsent bytes that the peer does not take
    std::uint32_t linger_ms { 2000 };                 // a closing session's time to send its rest
};

class ClientSession
{
public:
    // Longest greeting record accepted.
    static constexpr std::uint32_t kMaxGreeting = 4096;

    ClientSession(int fd, int id, const net::NkbFilterParams& filter, const SessionLimits& limits,
                  const platform::Clock& clock);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    int Fd() const { return m_fd; }
    int Id() const { return m_id; }
    bool Greeted() const { return m_greeted; }
    const std::string& Greeting() const { return m_greeting; }

    enum class ReadResult
    {
        Open,
        Closed,
        ProtocolError
    };
    // Reads one pass of what the socket has and appends the decoded requests (also those that
    // came before a bad frame).
    ReadResult Read(std::vector<ClientRequest>& requests);

    // Queues the frames of one message (a reply carries its request's serial); false when the
    // outbox passed its cap, after which the session must be closed.
    bool QueueMessage(const net::NkbMsgRecord& record, net::FrameType type, std::int32_t serial,
                      bool corrupt_crc);
    bool QueueRaw(const std::vector<std::uint8_t>& bytes);
    // Writes what the socket accepts; false when the connection broke.
    bool Flush();
    bool WantsWrite() const { return m_outbox.GetSize() > 0; }
    bool WantsRead() const { return !m_closing && m_outbox.GetSize() < m_limits.read_pause_bytes; }
    std::size_t Unsent() const { return m_outbox.GetSize(); }

    // A session at the table may stay quiet as long as it likes.
    void MarkEntered() { m_entered = true; }

    // Stops reading; the session lives on until its outbox is sent or the linger time is over.
    void BeginClose();
    bool Closing() const { return m_closing; }
    bool Drained() const { return m_outbox.GetSize() == 0; }

    // The limit the session has run into by now (null: none), and when the next one falls due.
    const char* Expired() const;
    // Milliseconds from now to the next deadline of the session.
    std::uint32_t MsToNextDeadline() const;

private:
    bool TakeGreeting();
    bool HoldsPartialInput();
    void NotePartial(bool frame_completed);
    void NoteQueued(std::size_t unsent_before);

    int m_fd;
    int m_id;
    const platform::Clock& m_clock;
    net::NkbFilterParams m_filter;
    SessionLimits m_limits;
    bool m_greeted { false };
    bool m_entered { false };
    bool m_closing { false };
    std::string m_greeting;
    net::CNkbBuffer m_greeting_bytes;
    net::NkbFrameReceiver m_receiver;
    net::NkbConnection m_sending;
    net::CNkbBuffer m_outbox;
    std::vector<ClientRequest>* m_collect { nullptr };
    std::uint32_t m_accepted_ms;
    std::uint32_t m_last_request_ms;
    std::optional<std::uint32_t> m_partial_since;
    std::uint32_t m_last_write_ms; // when the outbox last shrank or was empty
    std::uint32_t m_closing_since { 0 };
};

} // namespace testserver
