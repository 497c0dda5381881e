#pragma once
// Builds the frames of one message for a connection: encodes the record, takes the next message
// serial (unless the caller gives one, as a reply does) and a packet counter per fragment, and
// appends every frame to an output buffer. The socket object sends frame by frame instead; test
// peers and benchmarks use this form.

#include "net/NkbConnection.h"
#include "net/NkbFrame.h"
#include "net/NkbMessageCodec.h"

namespace net {

struct NkbFrameOptions
{
    FrameType type { FrameType::Message };
    // 0: take the next serial of the connection.
    std::int32_t serial { 0 };
    bool reply_wanted { false };
    bool with_crc { true };
    std::int32_t max { 4000 };
    NkbFilterParams filter {};
};

// Appends all frames; returns the serial used, 0 when encoding fails.
std::int32_t Nkb_WriteMessageFrames(const NkbMsgRecord& record, const NkbFrameOptions& options,
                                    NkbConnection& connection, CNkbBuffer& out);

} // namespace net
