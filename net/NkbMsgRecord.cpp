/*
 * Converts message records and connection blocks to and from little-endian bytes and manages the
 * payload's memory. A record is the sole owner of its payload, so copying one allocates anew
 * through SetPayload. Copying and serialising treat a null payload as empty, whatever length says.
 */
#include "net/NkbMsgRecord.h"

#include "net/CNkbBuffer.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <cstring>

namespace net {

std::int32_t NkbMsgRecord::MessageId() const
{
    // The id lives inside the head, so copying the head carries it along.
    return platform::LoadLe32s(head.data() + kMsgIdAt);
}

void NkbMsgRecord::SetMessageId(std::int32_t id)
{
    platform::StoreLe32(head.data() + kMsgIdAt, static_cast<std::uint32_t>(id));
}

void NkbMsgRecord::SetPayload(const void* bytes, std::size_t n)
{
    length = static_cast<std::uint32_t>(n);
    // The source is not touched when n is 0, so it may be null.
    if (n == 0) {
        payload.reset();
        return;
    }
    // The assignment frees the old payload before the copy, so bytes must not point into it.
    payload = std::make_unique_for_overwrite<std::uint8_t[]>(n);
    std::memcpy(payload.get(), bytes, n);
}

void Nkb_WriteConnBlock(const NkbConnBlock& block, std::uint8_t out[kConnBlockSize])
{
    // Bytes 16 to 23 stay zero: the block's reserved values are not written, and reading does not
    // restore them.
    std::memset(out, 0, kConnBlockSize);
    platform::StoreLe32(out + kBlockSocketAt, static_cast<std::uint32_t>(block.socket));
    platform::StoreLe32(out + kBlockSerialAt, static_cast<std::uint32_t>(block.serial));
    platform::StoreLe32(out + kBlockReplyAt, static_cast<std::uint32_t>(block.reply_wanted));
    platform::StoreLe32(out + kBlockConnIdAt, static_cast<std::uint32_t>(block.connection_id));
}

NkbConnBlock Nkb_ReadConnBlock(const std::uint8_t bytes[kConnBlockSize])
{
    NkbConnBlock block;
    block.socket = platform::LoadLe32s(bytes + kBlockSocketAt);
    block.serial = platform::LoadLe32s(bytes + kBlockSerialAt);
    block.reply_wanted = platform::LoadLe32s(bytes + kBlockReplyAt);
    block.connection_id = platform::LoadLe32s(bytes + kBlockConnIdAt);
    return block;
}

std::uint32_t Nkb_CopyMsgRecord(NkbMsgRecord& dst, const NkbMsgRecord& src)
{
    dst.head = src.head;
    dst.SetPayload(src.payload.get(), src.payload ? src.length : 0);
    return dst.length;
}

void Nkb_FreeMsgRecord(NkbMsgRecord* record)
{
    if (!record)
        return;
    record->payload.reset();
    record->length = 0;
}

void Nkb_SerialiseMessage(const NkbMsgRecord& record, CNkbBuffer& out)
{
    std::uint8_t length[4];
    // A 10-byte payload adds 24 + 4 + 10 = 38 bytes to out, an empty one 28.
    std::uint32_t n = record.payload ? record.length : 0;
    platform::StoreLe32(length, n);
    out.Append(record.head.data(), record.head.size());
    out.Append(length, sizeof length);
    if (n)
        out.Append(record.payload.get(), n);
}

} // namespace net
