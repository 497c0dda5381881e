#pragma once
// The two encoding steps between a serialised message and the chunker. Each step puts a 20-byte
// step header {flags, input length, 0, 0, output length} in front of its output; a step that is
// not applied writes flags 0 and leaves the data as it is. Encoding compresses, then enciphers;
// decoding runs the reverse and checks every length field against the bytes it has.
// Filters are built per call and share nothing but the cipher tables.

#include "net/CNkbAesCodec.h"
#include "net/CNkbZipCodec.h"
#include "net/NkbFilterParams.h"

#include <cstdint>
#include <string>

namespace net {

class CNkbBuffer;

constexpr std::size_t kStepHeaderSize = 20;

struct NkbStepHeader
{
    std::uint32_t flags { 0 };
    std::uint32_t input_length { 0 };
    std::uint32_t output_length { 0 };
};

// Offsets of the step header's fields.
enum : std::size_t
{
    kStepFlagsAt = 0,
    kStepInputAt = 4,
    kStepOutputAt = 16
};

void Nkb_WriteStepHeader(const NkbStepHeader& header, std::uint8_t out[kStepHeaderSize]);
NkbStepHeader Nkb_ReadStepHeader(const std::uint8_t bytes[kStepHeaderSize]);

enum class FilterMode : int
{
    Encode = 1,
    Decode = 2
};

class CNkbPacketFilter
{
public:
    CNkbPacketFilter(const std::uint8_t* key, int key_bits, std::uint32_t cipher_flags,
                     std::uint32_t compression_flags);
    explicit CNkbPacketFilter(const NkbFilterParams& params) : m_params(params) {}
    virtual ~CNkbPacketFilter() = default;

    // Encode: compression step, then cipher step. Decode: the reverse. 1 only when both succeed.
    virtual int Process(CNkbBuffer& buffer, int mode);
    virtual int SetParams(const std::uint8_t* key, int key_bits, std::uint32_t cipher_flags,
                          std::uint32_t compression_flags);
    virtual int CompressStep(CNkbBuffer& buffer, int mode);
    virtual int CipherStep(CNkbBuffer& buffer, int mode);
    // Runs a file through the cipher step in blocks of block_size bytes. Encoding writes each
    // block's whole step output (header and enciphered bytes), so decoding can read the blocks
    // back one by one and write exactly the bytes that went in. 0 when a file cannot be opened
    // or a block fails.
    virtual int TransformFile(const std::string& source, const std::string& destination,
                              std::size_t block_size, int mode);

private:
    int compress_encode(CNkbBuffer& buffer);
    int compress_decode(CNkbBuffer& buffer);
    int cipher_encode(CNkbBuffer& buffer);
    int cipher_decode(CNkbBuffer& buffer);

    NkbFilterParams m_params;
    CNkbZipCodec m_zip;
    CNkbAesCodec m_aes;
};

} // namespace net
