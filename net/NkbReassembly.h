#pragma once
// The receive path of one connection: cutting frames from the receive buffer, joining message and
// reply fragments in order, and handing each complete joining buffer
// ([connection block][n][chunk]...) on. The hooks are what the socket object (or a test peer)
// does with a complete message or reply; they return 0 when it cannot be decoded.

#include "net/NkbFrame.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace net {

struct NkbConnection;

struct NkbJoinHooks
{
    std::int32_t socket { 0 };
    std::int32_t connection_id { 0 };
    std::int32_t max { 0 };
    std::function<int(const std::uint8_t* bytes, std::size_t length)> on_message;
    std::function<int(const std::uint8_t* bytes, std::size_t length)> on_reply;
    // How a fragment is appended to a joining buffer and how the armed reply is read; unset, the
    // free functions below (the socket object puts its own operations here).
    std::function<void(CNkbBuffer& buffer, const std::uint8_t* frame, const NkbFrameHeader& header)>
        append_fragment;
    std::function<void(std::int32_t& serial, std::int32_t& fragments)> get_armed_reply;
};

// One read pass over the connection's receive buffer: every whole frame goes to `handle_frame`
// (frame from its length field, and L) and is dropped afterwards whatever the outcome; a failed
// frame returns 0 at once, and what follows it waits for the next pass. A length field <= 0 returns
// 0 and stays at the front. A length field outside 57..max + 56 could not be a frame: its L + 4
// bytes are dropped as they arrive (never held) and the pass returns 0; the next frame after them
// is cut as usual. Returns 1 when only a partial frame (or nothing) is left.
using FrameHandler = std::function<int(std::uint8_t* frame, std::int32_t L)>;
int Nkb_CutFrames(NkbConnection& connection, std::int32_t max, const FrameHandler& handle_frame);

// Joins one verified frame. 1 when it was consumed or ignored, 0 on a protocol error: a bad type,
// serial or fragment number, a reply fragment with no reply armed, a reply gap, a higher reply
// serial, a message or reply over the fragment or size bounds, or a hook's failure.
int Nkb_ReassembleFrame(const std::uint8_t* frame, std::int32_t L, NkbConnection& connection,
                        const NkbJoinHooks& hooks);

// For fragment 1, empties the buffer and writes the connection block {socket, serial,
// reply wanted, connection id, 0, 0}; then appends [n][chunk].
void Nkb_AppendFragment(CNkbBuffer& buffer, const std::uint8_t* frame, const NkbFrameHeader& header,
                        std::int32_t socket, std::int32_t connection_id);

} // namespace net
