#include "net/NkbReassembly.h"

#include "net/NkbConnection.h"
#include "net/NkbLimits.h"
#include "net/NkbLog.h"
#include "net/NkbMsgRecord.h"
#include "platform/ByteReader.h"

#include <utility>

namespace net {

namespace {

std::size_t chunk_bytes_joined(const CNkbBuffer& buffer, std::int32_t fragments)
{
    std::size_t overhead = kConnBlockSize + 4 * static_cast<std::size_t>(fragments);
    return buffer.GetSize() > overhead ? buffer.GetSize() - overhead : 0;
}

// Whether one more fragment of n bytes keeps a joining buffer within the bounds.
bool within_bounds(const CNkbBuffer& buffer, std::int32_t fragment, std::int32_t max, std::uint32_t n)
{
    if (fragment > Nkb_MaxFragments(max))
        return false;
    std::size_t joined = fragment == 1 ? 0 : chunk_bytes_joined(buffer, fragment - 1);
    return joined + n <= kMaxJoinedBytes;
}

void reset_message(NkbConnection& c)
{
    c.message_serial = 0;
    c.last_fragment = 0;
    c.message_buffer.Clear();
}

int join_message(const std::uint8_t* frame, const NkbFrameHeader& h, NkbConnection& c,
                 const NkbJoinHooks& hooks)
{
    if (c.message_serial == 0) {
        if (h.fragment != 1)
            return 1;
        c.message_serial = h.serial;
    } else if (h.serial != c.message_serial || h.fragment != c.last_fragment + 1) {
        reset_message(c);
        return 1;
    }
    std::uint32_t n = platform::LoadLe32(frame + kFrameChunkLengthAt);
    if (!within_bounds(c.message_buffer, h.fragment, hooks.max, n)) {
        Nkb_Log("message %d over %d fragments or %zu bytes dropped", static_cast<int>(h.serial),
                static_cast<int>(Nkb_MaxFragments(hooks.max)), kMaxJoinedBytes);
        reset_message(c);
        return 0;
    }
    c.last_fragment = h.fragment;
    Nkb_AppendFragment(c.message_buffer, frame, h, hooks.socket, hooks.connection_id);
    if (!h.last)
        return 1;
    CNkbBuffer joined;
    joined.Swap(c.message_buffer);
    reset_message(c);
    return hooks.on_message ? hooks.on_message(joined.GetData(), joined.GetSize()) : 1;
}

int join_reply(const std::uint8_t* frame, const NkbFrameHeader& h, NkbConnection& c,
               const NkbJoinHooks& hooks)
{
    CNkbBuffer complete;
    {
        std::lock_guard guard(c.reply_lock);
        if (c.armed_serial == 0)
            return 0;
        if (h.serial < c.armed_serial)
            return 1;
        if (h.serial > c.armed_serial) {
            c.armed_serial = 0;
            return 0;
        }
        if (h.fragment <= c.reply_fragments)
            return 1;
        if (h.fragment > c.reply_fragments + 1) {
            c.armed_serial = 0;
            return 0;
        }
        std::uint32_t n = platform::LoadLe32(frame + kFrameChunkLengthAt);
        if (!within_bounds(c.reply_buffer, h.fragment, hooks.max, n)) {
            Nkb_Log("reply %d over %d fragments or %zu bytes dropped", static_cast<int>(h.serial),
                    static_cast<int>(Nkb_MaxFragments(hooks.max)), kMaxJoinedBytes);
            c.armed_serial = 0;
            c.reply_fragments = 0;
            c.reply_buffer.Clear();
            return 0;
        }
        ++c.reply_fragments;
        Nkb_AppendFragment(c.reply_buffer, frame, h, hooks.socket, hooks.connection_id);
        if (!h.last)
            return 1;
        complete.Swap(c.reply_buffer);
    }
    // Outside the lock: completing a reply disarms, which takes the lock again.
    return hooks.on_reply ? hooks.on_reply(complete.GetData(), complete.GetSize()) : 1;
}

} // namespace

int Nkb_CutFrames(CNkbBuffer& receive_buffer, std::int32_t max, const FrameHandler& handle_frame)
{
    while (receive_buffer.GetSize() > 4) {
        std::int32_t L = platform::LoadLe32s(receive_buffer.GetData());
        if (L <= 0 || !Nkb_FrameLengthInRange(L, max))
            return 0;
        std::size_t whole = static_cast<std::size_t>(L) + 4;
        if (receive_buffer.GetSize() < whole)
            return 1;
        int ok = handle_frame(receive_buffer.GetData(), L);
        receive_buffer.Consume(whole);
        if (!ok)
            return 0;
    }
    return 1;
}

int Nkb_ReassembleFrame(const std::uint8_t* frame, std::int32_t, NkbConnection& connection,
                        const NkbJoinHooks& hooks)
{
    NkbFrameHeader h = Nkb_ReadFrameHeader(frame);
    if ((h.type != static_cast<std::int32_t>(FrameType::Message) &&
         h.type != static_cast<std::int32_t>(FrameType::Reply)) ||
        h.serial <= 0 || h.fragment <= 0)
        return 0;
    if (h.type == static_cast<std::int32_t>(FrameType::Message))
        return join_message(frame, h, connection, hooks);
    return join_reply(frame, h, connection, hooks);
}

void Nkb_AppendFragment(CNkbBuffer& buffer, const std::uint8_t* frame, const NkbFrameHeader& header,
                        std::int32_t socket, std::int32_t connection_id)
{
    if (header.fragment == 1) {
        buffer.Clear();
        std::uint8_t block[kConnBlockSize];
        Nkb_WriteConnBlock({ socket, header.serial, header.reply_wanted, connection_id, { 0, 0 } }, block);
        buffer.Append(block, sizeof block);
    }
    std::uint32_t n = platform::LoadLe32(frame + kFrameChunkLengthAt);
    buffer.Append(frame + kFrameChunkLengthAt, 4);
    if (n)
        buffer.Append(frame + kFrameChunkAt, n);
}

} // namespace net
