#pragma once
// The transport's state for one connection: the raw receive buffer, the joining of message
// fragments (socket thread only), the joining of the awaited reply (shared between the requesting
// thread that arms it and the socket thread that joins it, under the reply lock), and the serial
// and packet counters of what is sent.

#include "net/CNkbBuffer.h"
#include "net/NkbMsgRecord.h"
#include "platform/Event.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace net {

struct NkbConnection
{
    // Greater than 0 once Stop has begun: requests refuse the connection.
    std::atomic<int> closing_mark { 0 };

    // Set when a reply (or, in synchronous start, the first data) arrives.
    platform::Event reply_event { platform::Event::Reset::Manual };
    // The last complete reply and the serial it answers, under the reply-record lock.
    std::mutex reply_record_lock;
    NkbMsgRecord reply_record;
    std::int32_t reply_record_serial { 0 };
    // The newest serial a reply was stored for: a request with an older one waits in vain.
    std::int32_t reply_newest_serial { 0 };
    // Requests waiting for their reply, under the reply-record lock. Each has a reply event of its
    // own, set when a reply it must look at is stored: its own, or a newer one after which its own
    // can no longer be joined. A request is never woken by an older reply.
    struct ReplyWaiter
    {
        std::int32_t serial { 0 };
        std::shared_ptr<platform::Event> answered;
    };
    std::vector<ReplyWaiter> reply_waiters;

    CNkbBuffer receive_buffer;
    // Bytes of a frame whose length field could not be a frame, still to be dropped as they arrive.
    std::size_t discard_bytes { 0 };

    CNkbBuffer message_buffer;
    std::int32_t message_serial { 0 };
    std::int32_t last_fragment { 0 };

    std::mutex reply_lock;
    CNkbBuffer reply_buffer;
    std::int32_t armed_serial { 0 };
    std::int32_t reply_fragments { 0 };
    // A complete reply on its way to the record; the socket thread's alone.
    CNkbBuffer reply_joined;

    std::atomic<std::int32_t> message_serial_counter { 0 };
    std::atomic<std::int32_t> packet_counter { 0 };
};

// Under the reply lock: empties the reply joining buffer, arms `serial` (0 disarms) with no
// fragments received.
void Nkb_ArmReply(NkbConnection& connection, std::int32_t serial);
// Disarms only when `serial` is still the armed one (a newer request may have armed since).
void Nkb_DisarmReply(NkbConnection& connection, std::int32_t serial);
// Reads the armed serial and the fragments received, under the reply lock.
void Nkb_GetArmedReply(NkbConnection& connection, std::int32_t& serial, std::int32_t& fragments);

} // namespace net
