/*
 * Builds and checks frames, and converts between a plain byte buffer and length-prefixed chunk
 * records. Nkb_ChunkBuffer and Nkb_DechunkBuffer are inverses that consume their source, while
 * Nkb_WalkChunks only reads the records and numbers them for a visitor. Nkb_BuildFrame and
 * Nkb_VerifyFrame must agree on the CRC rule: it covers the whole frame with flag and CRC fields
 * at zero.
 */
#include "net/NkbFrame.h"

#include "net/CNkbBuffer.h"
#include "net/CNkbCrc32.h"
#include "net/NkbLog.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <cstring>

namespace net {

NkbFrameHeader Nkb_ReadFrameHeader(const std::uint8_t* frame)
{
    NkbFrameHeader h;
    h.type = platform::LoadLe32s(frame + kFrameTypeAt);
    h.packet_counter = platform::LoadLe32s(frame + kFrameCounterAt);
    h.crc_flag = platform::LoadLe32s(frame + kFrameCrcFlagAt);
    h.crc = platform::LoadLe32(frame + kFrameCrcAt);
    h.serial = platform::LoadLe32s(frame + kFrameSerialAt);
    h.fragment = platform::LoadLe32s(frame + kFrameFragmentAt);
    h.last = platform::LoadLe32s(frame + kFrameLastAt);
    h.reply_wanted = platform::LoadLe32s(frame + kFrameReplyWantedAt);
    return h;
}

void Nkb_BuildFrame(const std::uint8_t* chunk, std::uint32_t n, const NkbFrameHeader& header, bool with_crc,
                    CNkbBuffer& out)
{
    std::uint8_t head[kFrameOverhead] = {};
    // The length counts the 52-byte header, the 4-byte chunk length and the chunk, but not itself:
    // for n = 100 it is 156 and the frame takes 160 bytes.
    platform::StoreLe32(head + kFrameLengthAt, n + 56);
    platform::StoreLe32(head + kFrameTypeAt, static_cast<std::uint32_t>(header.type));
    platform::StoreLe32(head + kFrameCounterAt, static_cast<std::uint32_t>(header.packet_counter));
    platform::StoreLe32(head + kFrameSerialAt, static_cast<std::uint32_t>(header.serial));
    platform::StoreLe32(head + kFrameFragmentAt, static_cast<std::uint32_t>(header.fragment));
    platform::StoreLe32(head + kFrameLastAt, static_cast<std::uint32_t>(header.last));
    platform::StoreLe32(head + kFrameReplyWantedAt, static_cast<std::uint32_t>(header.reply_wanted));
    platform::StoreLe32(head + kFrameChunkLengthAt, n);
    std::size_t start = out.GetSize();
    out.Append(head, sizeof head);
    if (n)
        out.Append(chunk, n);
    if (!with_crc)
        return;
    // out may already hold earlier frames, so this one is found by its start offset, and only
    // after both appends in case they move the storage.
    std::uint8_t* frame = out.GetData(start);
    // Must run before the two stores below, while both CRC fields are still zero from the
    // initialised head.
    std::uint32_t crc = CNkbCrc32::Shared().Compute(frame, kFrameOverhead + n);
    platform::StoreLe32(frame + kFrameCrcAt, crc);
    platform::StoreLe32(frame + kFrameCrcFlagAt, 1);
}

int Nkb_VerifyFrame(std::uint8_t* frame, std::int32_t L, std::int32_t max)
{
    // The range check comes first because L decides how many bytes the CRC reads; the caller must
    // hold all L + 4 of them.
    if (!Nkb_FrameLengthInRange(L, max))
        return 0;
    if (platform::LoadLe32s(frame + kFrameChunkLengthAt) != L - 56)
        return 0;
    if (platform::LoadLe32s(frame + kFrameCrcFlagAt) == 0)
        return 1;
    std::uint32_t saved = platform::LoadLe32(frame + kFrameCrcAt);
    // Clears the adjacent flag and CRC fields in one go and does not restore them, so a header
    // read afterwards shows both as 0.
    std::memset(frame + kFrameCrcFlagAt, 0, 8);
    return CNkbCrc32::Shared().Compute(frame, static_cast<std::size_t>(L) + 4) == saved ? 1 : 0;
}

int Nkb_ChunkBuffer(CNkbBuffer& src, CNkbBuffer& dst, std::int32_t max)
{
    dst.Clear();
    if (max <= 0)
        return 0;
    auto step = static_cast<std::size_t>(max);
    int count = 0;
    std::uint8_t length[4];
    while (src.GetSize() > 0) {
        // With max = 4000, 9000 bytes become records of 4000, 4000 and 1000: the count is 3 and
        // dst holds 9012 bytes.
        std::size_t n = src.GetSize() > step ? step : src.GetSize();
        platform::StoreLe32(length, static_cast<std::uint32_t>(n));
        dst.Append(length, sizeof length);
        dst.Append(src.GetData(), n);
        src.Consume(n);
        ++count;
    }
    return count;
}

int Nkb_DechunkBuffer(CNkbBuffer& src, CNkbBuffer& dst, std::int32_t max)
{
    dst.Clear();
    int count = 0;
    while (src.GetSize() >= 5) {
        std::int32_t n = platform::LoadLe32s(src.GetData());
        if (n > max || n < 0) {
            Nkb_Log("packet length error! len = %ld", static_cast<long>(n));
            return 0;
        }
        // n is known to be non-negative here and src holds at least 5 bytes, so neither the cast
        // nor the subtraction can wrap. On failure dst keeps the chunks joined so far and src has
        // lost them, so a 0 means dst is incomplete.
        if (static_cast<std::size_t>(n) > src.GetSize() - 4) {
            Nkb_Log("packet decompose error! len = %ld", static_cast<long>(n));
            return 0;
        }
        if (n && dst.Append(src.GetData(4), static_cast<std::size_t>(n)) == 0) {
            Nkb_Log("packet decompose error! len = %ld", static_cast<long>(n));
            return 0;
        }
        src.Consume(4 + static_cast<std::size_t>(n));
        ++count;
    }
    return count;
}

int Nkb_WalkChunks(const CNkbBuffer& chunked, const ChunkVisitor& visit)
{
    platform::ByteReader reader(chunked.GetData(), chunked.GetSize());
    std::int32_t fragment = 0;
    while (reader.remaining() > 4) {
        const std::uint32_t n = reader.u32();
        const std::span<const std::uint8_t> chunk = reader.take(n);
        if (chunk.size() != n)
            return 0;
        // The visitor gets a pointer into chunked itself, so the buffer must stay unchanged during
        // the walk. An empty buffer yields 1 without a visit.
        if (!visit(chunk.data(), n, ++fragment, reader.remaining() <= 4))
            return 0;
    }
    return 1;
}

} // namespace net
