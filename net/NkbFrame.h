#pragma once
// Frames on the TCP stream: [L = n + 56][52-byte header][n][chunk], one chunk of at most the
// socket's maximum (4000 on the game connection) per frame, with an optional CRC-32 over the whole
// frame computed while the CRC fields are zero. Also the chunked form [n][bytes]... that lies
// between the packet filter and the frames.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace net {

class CNkbBuffer;

constexpr std::size_t kFrameHeaderSize = 52;
// Bytes of a frame before its chunk: the length field, the header and the chunk length.
constexpr std::size_t kFrameOverhead = 4 + kFrameHeaderSize + 4;

enum class FrameType : std::int32_t
{
    Message = 1,
    Reply = 2
};

// Offsets within the whole frame (header offset + 4).
enum : std::size_t
{
    kFrameLengthAt = 0,
    kFrameTypeAt = 4,
    kFrameCounterAt = 8,
    kFrameCrcFlagAt = 12,
    kFrameCrcAt = 16,
    kFrameSerialAt = 28,
    kFrameFragmentAt = 32,
    kFrameLastAt = 36,
    kFrameReplyWantedAt = 44,
    kFrameChunkLengthAt = 56,
    kFrameChunkAt = 60,
};

struct NkbFrameHeader
{
    std::int32_t type { 0 };
    std::int32_t packet_counter { 0 };
    std::int32_t crc_flag { 0 };
    std::uint32_t crc { 0 };
    std::int32_t serial { 0 };
    std::int32_t fragment { 0 };
    std::int32_t last { 0 };
    std::int32_t reply_wanted { 0 };
};

// Reads the header of a whole frame (at least kFrameOverhead bytes from the length field on).
NkbFrameHeader Nkb_ReadFrameHeader(const std::uint8_t* frame);

// Appends one frame for the chunk. With `with_crc` the CRC of the frame is written at its place
// and the flag set; otherwise both stay 0.
void Nkb_BuildFrame(const std::uint8_t* chunk, std::uint32_t n, const NkbFrameHeader& header, bool with_crc,
                    CNkbBuffer& out);

// Checks a whole frame of L + 4 bytes starting at its length field: 56 < L <= max + 56, the chunk
// length is L - 56, and a CRC when flagged (the CRC fields are zeroed in place to check it).
int Nkb_VerifyFrame(std::uint8_t* frame, std::int32_t L, std::int32_t max);

// Whether a length field can start a frame for this maximum.
inline bool Nkb_FrameLengthInRange(std::int32_t L, std::int32_t max)
{
    return L > 56 && L <= max + 56;
}

// Empties dst and moves all of src into it as chunk records of at most max bytes; src is left
// empty. Returns the record count (0 for an empty src or a max below 1).
int Nkb_ChunkBuffer(CNkbBuffer& src, CNkbBuffer& dst, std::int32_t max);
// Empties dst and joins the chunk records of src into it; returns the count, 0 on a bad length.
// A tail of 4 or fewer bytes is ignored.
int Nkb_DechunkBuffer(CNkbBuffer& src, CNkbBuffer& dst, std::int32_t max);

// Walks the chunk records of a chunked buffer in order: fragment numbers from 1, `last` on the
// record after which 4 or fewer bytes remain. Stops at the first record the visitor refuses (0),
// or at a record longer than the bytes left (0); 1 at the end.
using ChunkVisitor =
    std::function<bool(const std::uint8_t* chunk, std::uint32_t n, std::int32_t fragment, bool last)>;
int Nkb_WalkChunks(const CNkbBuffer& chunked, const ChunkVisitor& visit);

} // namespace net
