/*
 * Encoding serialises, filters and chunks; decoding undoes these layers in reverse order, so both
 * ends need matching filter parameters. Each layer works on a whole buffer in memory. Decoding
 * builds its results in locals and moves them to the caller after the last check, so a failure
 * hands out no partial record.
 */
#include "net/NkbMessageCodec.h"

#include "net/CNkbBuffer.h"
#include "net/CNkbPacketFilter.h"
#include "net/NkbFrame.h"
#include "platform/ByteReader.h"

namespace net {

int Nkb_EncodeMessage(const NkbMsgRecord& record, const NkbFilterParams& filter, std::int32_t max,
                      CNkbBuffer& chunked)
{
    CNkbBuffer message;
    Nkb_SerialiseMessage(record, message);
    CNkbPacketFilter packet_filter(filter);
    if (!packet_filter.Process(message, static_cast<int>(FilterMode::Encode)))
        return 0;
    return Nkb_ChunkBuffer(message, chunked, max) > 0 ? 1 : 0;
}

int Nkb_DecodeMessage(const std::uint8_t* bytes, std::size_t length, std::unique_ptr<NkbConnBlock>& block,
                      std::unique_ptr<NkbMsgRecord>& record, const std::uint8_t* key, int key_bits,
                      std::uint32_t cipher_flags, std::uint32_t compression_flags, std::int32_t max)
{
    return Nkb_DecodeMessage(bytes, length, block, record, { key, key_bits, cipher_flags, compression_flags },
                             max);
}

int Nkb_DecodeMessage(const std::uint8_t* bytes, std::size_t length, std::unique_ptr<NkbConnBlock>& block,
                      std::unique_ptr<NkbMsgRecord>& record, const NkbFilterParams& params, std::int32_t max,
                      const Dechunker& dechunk)
{
    // Cleared before the first check, so a failure leaves both null even if the caller passed in
    // older objects.
    block.reset();
    record.reset();
    if (!bytes || length < kConnBlockSize)
        return 0;
    auto new_block = std::make_unique<NkbConnBlock>(Nkb_ReadConnBlock(bytes));

    CNkbBuffer chunks;
    chunks.Append(bytes + kConnBlockSize, length - kConnBlockSize);
    CNkbBuffer joined;
    if ((dechunk ? dechunk(chunks, joined, max) : Nkb_DechunkBuffer(chunks, joined, max)) == 0)
        return 0;
    CNkbPacketFilter filter(params);
    // The filter rewrites joined in place, so the reader must be created after it.
    if (!filter.Process(joined, static_cast<int>(FilterMode::Decode)))
        return 0;

    platform::ByteReader reader(joined.GetData(), joined.GetSize());
    auto new_record = std::make_unique<NkbMsgRecord>();
    if (!reader.copy_to(new_record->head.data(), kMsgHeadSize))
        return 0;
    const std::int32_t payload_length = reader.i32();
    // The sign is tested before the cast, which would turn a negative length into a huge one. With
    // 40 decoded bytes, 12 remain after head and length: 12 is accepted, 13 refused, and 10 leaves
    // two trailing bytes ignored.
    if (!reader.ok() || payload_length < 0 || static_cast<std::size_t>(payload_length) > reader.remaining())
        return 0;
    new_record->SetPayload(reader.rest().data(), static_cast<std::size_t>(payload_length));
    block = std::move(new_block);
    record = std::move(new_record);
    return 1;
}

} // namespace net
