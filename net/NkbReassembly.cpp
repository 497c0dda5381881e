/*
 * Turns the received byte stream into complete messages and replies. Nkb_CutFrames takes frames
 * off the receive buffer by their length field, and Nkb_ReassembleFrame checks the header and
 * passes each to join_message or join_reply. These keep separate state in the connection: messages
 * are joined without a lock, replies under reply_lock, because arming can change meanwhile. A hook
 * reads the joined buffer in place and the buffer is emptied afterwards, so it must not keep the
 * pointer. A gap in a message drops that message quietly, while a gap in a reply is an error.
 */
#include "net/NkbReassembly.h"

#include "net/NkbConnection.h"
#include "net/NkbLimits.h"
#include "net/NkbLog.h"
#include "net/NkbMsgRecord.h"
#include "platform/ByteReader.h"

#include <algorithm>
#include <utility>

namespace net {

namespace {

// Subtracts the connection block and one 4-byte length per fragment: two chunks of 100 bytes make
// a buffer of 232, less 32, so 200.
std::size_t chunk_bytes_joined(const CNkbBuffer& buffer, std::int32_t fragments)
{
    std::size_t overhead = kConnBlockSize + 4 * static_cast<std::size_t>(fragments);
    return buffer.GetSize() > overhead ? buffer.GetSize() - overhead : 0;
}

// Whether one more fragment of n bytes keeps a joining buffer within the bounds.
bool within_bounds(const CNkbBuffer& buffer, std::int32_t fragment, std::int32_t max, std::uint32_t n)
{
    // With max 4000 the limit is 263 fragments, so number 264 is refused however small it is. A
    // max of zero or less refuses all fragments.
    if (fragment > Nkb_MaxFragments(max))
        return false;
    // Fragment 1 restarts the buffer, so bytes left in it do not count. A total of exactly
    // kMaxJoinedBytes still passes.
    std::size_t joined = fragment == 1 ? 0 : chunk_bytes_joined(buffer, fragment - 1);
    return joined + n <= kMaxJoinedBytes;
}

// A joining buffer keeps its room for the next message, unless a large one left it large.
constexpr std::size_t kKeptJoinCapacity = 64 * 1024;

void empty_join_buffer(CNkbBuffer& buffer)
{
    // Swapping with a temporary releases the large allocation when the statement ends.
    if (buffer.GetCapacity() > kKeptJoinCapacity)
        CNkbBuffer().Swap(buffer);
    buffer.Clear();
}

void reset_message(NkbConnection& c)
{
    c.message_serial = 0;
    c.last_fragment = 0;
    empty_join_buffer(c.message_buffer);
}

void append_fragment(CNkbBuffer& buffer, const std::uint8_t* frame, const NkbFrameHeader& h,
                     const NkbJoinHooks& hooks)
{
    if (hooks.append_fragment)
        hooks.append_fragment(buffer, frame, h);
    else
        Nkb_AppendFragment(buffer, frame, h, hooks.socket, hooks.connection_id);
}

int join_message(const std::uint8_t* frame, const NkbFrameHeader& h, NkbConnection& c,
                 const NkbJoinHooks& hooks)
{
    // Serial 0 means no message is being joined; it cannot clash with a real one, since
    // Nkb_ReassembleFrame refuses serials below 1.
    if (c.message_serial == 0) {
        // The rest of a message whose start was missed or dropped is ignored until a fragment 1
        // arrives.
        if (h.fragment != 1)
            return 1;
        c.message_serial = h.serial;
    } else if (h.serial != c.message_serial || h.fragment != c.last_fragment + 1) {
        // The fragment that broke the order is discarded too. After fragment 2 of serial 7, a
        // second fragment 2, a fragment 4 or another serial all end here.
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
    append_fragment(c.message_buffer, frame, h, hooks);
    if (!h.last)
        return 1;
    // The joined message is read where it lies (the joining state is the socket thread's alone).
    const int ok =
        hooks.on_message ? hooks.on_message(c.message_buffer.GetData(), c.message_buffer.GetSize()) : 1;
    reset_message(c);
    return ok;
}

// Call with reply_lock held.
void disarm(NkbConnection& c)
{
    c.armed_serial = 0;
    c.reply_fragments = 0;
    c.reply_buffer.Clear();
}

int join_reply(const std::uint8_t* frame, const NkbFrameHeader& h, NkbConnection& c,
               const NkbJoinHooks& hooks)
{
    // This first look is a snapshot that may be out of date by the time the lock is taken, so it
    // is compared again there.
    std::int32_t armed = 0, received = 0;
    if (hooks.get_armed_reply)
        hooks.get_armed_reply(armed, received);
    else
        Nkb_GetArmedReply(c, armed, received);
    if (armed == 0)
        return 0;
    // A late reply to an earlier request, or a repeat of a fragment already joined.
    if (h.serial < armed || (h.serial == armed && h.fragment <= received))
        return 1;
    // The complete reply leaves the lock in the joined-reply buffer, whose emptied room the
    // joining buffer takes in exchange.
    CNkbBuffer& complete = c.reply_joined;
    {
        std::lock_guard guard(c.reply_lock);
        // A request armed since the look: this fragment belongs to one that is no longer awaited.
        if (c.armed_serial != armed || c.reply_fragments != received)
            return 1;
        // With serial 5 armed and two fragments received, fragment 3 is joined, fragment 4 or
        // serial 6 disarms and fails, and fragment 2 was already ignored above.
        if (h.serial > armed || h.fragment > received + 1) {
            disarm(c);
            return 0;
        }
        std::uint32_t n = platform::LoadLe32(frame + kFrameChunkLengthAt);
        if (!within_bounds(c.reply_buffer, h.fragment, hooks.max, n)) {
            Nkb_Log("reply %d over %d fragments or %zu bytes dropped", static_cast<int>(h.serial),
                    static_cast<int>(Nkb_MaxFragments(hooks.max)), kMaxJoinedBytes);
            disarm(c);
            return 0;
        }
        ++c.reply_fragments;
        append_fragment(c.reply_buffer, frame, h, hooks);
        if (!h.last)
            return 1;
        // The serial stays armed and its fragments counted, so repeats are still ignored until the
        // hook disarms it.
        complete.Swap(c.reply_buffer);
    }
    // Outside the lock: completing a reply disarms, which takes the lock again.
    const int ok = hooks.on_reply ? hooks.on_reply(complete.GetData(), complete.GetSize()) : 1;
    empty_join_buffer(complete);
    return ok;
}

} // namespace

int Nkb_CutFrames(NkbConnection& connection, std::int32_t max, const FrameHandler& handle_frame)
{
    CNkbBuffer& buffer = connection.receive_buffer;
    for (;;) {
        // Finishes dropping an out-of-range frame from an earlier pass before the next bytes are
        // read as a length.
        if (connection.discard_bytes) {
            std::size_t dropped = buffer.Consume(std::min(connection.discard_bytes, buffer.GetSize()));
            connection.discard_bytes -= dropped;
            if (connection.discard_bytes)
                return 1;
        }
        if (buffer.GetSize() <= 4)
            return 1;
        std::int32_t L = platform::LoadLe32s(buffer.GetData());
        if (L <= 0)
            return 0;
        // L does not count its own four bytes: L = 57 occupies 61.
        std::size_t whole = static_cast<std::size_t>(L) + 4;
        if (!Nkb_FrameLengthInRange(L, max)) {
            Nkb_Log("frame length %d outside 57..%d: %zu bytes dropped", static_cast<int>(L),
                    static_cast<int>(max + 56), whole);
            // With max 4000, L = 5000 means 5004 bytes to drop; if 1000 are buffered, 4004 remain
            // for later passes.
            connection.discard_bytes = whole;
            connection.discard_bytes -= buffer.Consume(std::min(whole, buffer.GetSize()));
            return 0;
        }
        if (buffer.GetSize() < whole)
            return 1;
        // The handler gets a pointer into the receive buffer, so it must not change that buffer,
        // and the frame is consumed after the call.
        int ok = handle_frame(buffer.GetData(), L);
        buffer.Consume(whole);
        if (!ok)
            return 0;
    }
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
    // This length is not compared with the frame's size here, so the frame must have been verified
    // first.
    std::uint32_t n = platform::LoadLe32(frame + kFrameChunkLengthAt);
    // Written even for an empty chunk, which keeps the four bytes per fragment that
    // chunk_bytes_joined subtracts.
    buffer.Append(frame + kFrameChunkLengthAt, 4);
    if (n)
        buffer.Append(frame + kFrameChunkAt, n);
}

} // namespace net
