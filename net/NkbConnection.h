#pragma once
// The transport's state for one connection: the raw receive buffer, the joining of message
// fragments (socket thread only), the joining of the awaited reply (shared between the requesting
// thread that arms it and the socket thread that joins it, under the reply lock), and the serial
// and packet counters of what is sent.

#include "net/CNkbBuffer.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace net {

struct NkbConnection
{
    CNkbBuffer receive_buffer;

    CNkbBuffer message_buffer;
    std::int32_t message_serial { 0 };
    std::int32_t last_fragment { 0 };

    std::mutex reply_lock;
    CNkbBuffer reply_buffer;
    std::int32_t armed_serial { 0 };
    std::int32_t reply_fragments { 0 };

    std::atomic<std::int32_t> message_serial_counter { 0 };
    std::atomic<std::int32_t> packet_counter { 0 };
};

// Under the reply lock: empties the reply joining buffer, arms `serial` (0 disarms) with no
// fragments received.
void Nkb_ArmReply(NkbConnection& connection, std::int32_t serial);
// Reads the armed serial and the fragments received, under the reply lock.
void Nkb_GetArmedReply(NkbConnection& connection, std::int32_t& serial, std::int32_t& fragments);

} // namespace net
