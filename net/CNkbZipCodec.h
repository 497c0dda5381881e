#pragma once
// The compression codec of the packet filter: zlib in sync-flush form. A compressed message is
// never finished: it ends with a sync-flush marker and has no final block and no trailer, which is
// what peers send and expect. Compression reads 32 KB input pieces into a 4 KB output area,
// decompression the reverse, so memory stays bounded; inflated output is capped.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace net {

class CNkbMemReader;
class CNkbMemWriter;

constexpr std::uint32_t kFilterEncode = 0x001;
constexpr std::uint32_t kFilterDecode = 0x002;
constexpr std::uint32_t kFilterAes = 0x100;
constexpr std::uint32_t kFilterZlib = 0x400;

// zlib stream loops between a reader and a writer; false on a zlib error or a refused write.
bool Nkb_Deflate(CNkbMemWriter& writer, CNkbMemReader& reader);
bool Nkb_Inflate(CNkbMemWriter& writer, CNkbMemReader& reader);
// From memory into a new block; 0 when the result is empty or fails.
int Nkb_CompressBuffer(const std::uint8_t* input, std::size_t length, std::vector<std::uint8_t>& output);
int Nkb_UncompressBuffer(const std::uint8_t* input, std::size_t length, std::vector<std::uint8_t>& output);

class CNkbZipCodec
{
public:
    virtual ~CNkbZipCodec() = default;
    // 0 unless flags hold 0x400; with 0x001 compresses, with 0x002 uncompresses.
    int Transform(const std::uint8_t* input, std::size_t length, std::vector<std::uint8_t>& output,
                  std::uint32_t flags) const;
};

} // namespace net
