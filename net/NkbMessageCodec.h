#pragma once
// A message from record to chunked form and back: serialise, run the packet filter (compression,
// then cipher), cut into chunk records; and the reverse for a joining buffer
// ([connection block][n][chunk]...) into a connection block and a message record.

#include "net/NkbFilterParams.h"
#include "net/NkbMsgRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace net {

class CNkbBuffer;

// Serialises, encodes and chunks the record into `chunked`; 1, or 0 when encoding fails.
int Nkb_EncodeMessage(const NkbMsgRecord& record, const NkbFilterParams& filter, std::int32_t max,
                      CNkbBuffer& chunked);

// Decodes a joining buffer into a new connection block and record; 0 (both null) when the chunk
// lengths, the filter or the record length do not hold.
int Nkb_DecodeMessage(const std::uint8_t* bytes, std::size_t length, std::unique_ptr<NkbConnBlock>& block,
                      std::unique_ptr<NkbMsgRecord>& record, const std::uint8_t* key, int key_bits,
                      std::uint32_t cipher_flags, std::uint32_t compression_flags, std::int32_t max);
// How the chunk records are joined (src, dst, max) → records joined, 0 on error; unset:
// Nkb_DechunkBuffer. The socket object passes its own Dechunk.
using Dechunker = std::function<int(CNkbBuffer& src, CNkbBuffer& dst, std::int32_t max)>;
int Nkb_DecodeMessage(const std::uint8_t* bytes, std::size_t length, std::unique_ptr<NkbConnBlock>& block,
                      std::unique_ptr<NkbMsgRecord>& record, const NkbFilterParams& filter, std::int32_t max,
                      const Dechunker& dechunk = {});

} // namespace net
