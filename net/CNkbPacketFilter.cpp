/*
 * Wraps a message in two layers and peels them off again, leaving the result in the same
 * CNkbBuffer. Each layer is a step header with flags, input length and output length, followed by
 * the step's bytes. Encoding compresses and then enciphers, so the compression header ends up
 * inside the enciphered part, and decoding has to go in the opposite order. Zero flags in a header
 * mark bytes that passed the step unchanged. TransformFile applies just the cipher step to a file,
 * one record per block.
 */
#include "net/CNkbPacketFilter.h"

#include "net/CNkbBuffer.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace net {

namespace {

void prepend_header(CNkbBuffer& buffer, const NkbStepHeader& header)
{
    std::uint8_t bytes[kStepHeaderSize];
    Nkb_WriteStepHeader(header, bytes);
    buffer.Prepend(bytes, sizeof bytes);
}

// Takes the step header off the front; false when the buffer is too short.
bool take_header(CNkbBuffer& buffer, NkbStepHeader& header)
{
    if (buffer.GetSize() < kStepHeaderSize)
        return false;
    header = Nkb_ReadStepHeader(buffer.GetData());
    buffer.Consume(kStepHeaderSize);
    return true;
}

} // namespace

void Nkb_WriteStepHeader(const NkbStepHeader& header, std::uint8_t out[kStepHeaderSize])
{
    // Any header byte outside the three fields goes out as zero instead of whatever the caller's
    // array held.
    for (std::size_t i = 0; i < kStepHeaderSize; ++i)
        out[i] = 0;
    platform::StoreLe32(out + kStepFlagsAt, header.flags);
    platform::StoreLe32(out + kStepInputAt, header.input_length);
    platform::StoreLe32(out + kStepOutputAt, header.output_length);
}

NkbStepHeader Nkb_ReadStepHeader(const std::uint8_t bytes[kStepHeaderSize])
{
    NkbStepHeader header;
    header.flags = platform::LoadLe32(bytes + kStepFlagsAt);
    header.input_length = platform::LoadLe32(bytes + kStepInputAt);
    header.output_length = platform::LoadLe32(bytes + kStepOutputAt);
    return header;
}

CNkbPacketFilter::CNkbPacketFilter(const std::uint8_t* key, int key_bits, std::uint32_t cipher_flags,
                                   std::uint32_t compression_flags)
    : m_params { key, key_bits, cipher_flags, compression_flags }
{
}

int CNkbPacketFilter::SetParams(const std::uint8_t* key, int key_bits, std::uint32_t cipher_flags,
                                std::uint32_t compression_flags)
{
    // Nothing is checked here: an unusable key length shows up only as a 0 from a later cipher
    // step with cipher flags set.
    m_params = { key, key_bits, cipher_flags, compression_flags };
    return 1;
}

int CNkbPacketFilter::Process(CNkbBuffer& buffer, int mode)
{
    // A 0 does not restore the buffer: when the cipher step fails, the buffer has already been
    // through the compression step.
    if (mode == static_cast<int>(FilterMode::Encode))
        return CompressStep(buffer, mode) && CipherStep(buffer, mode) ? 1 : 0;
    if (mode == static_cast<int>(FilterMode::Decode))
        return CipherStep(buffer, mode) && CompressStep(buffer, mode) ? 1 : 0;
    return 0;
}

int CNkbPacketFilter::CompressStep(CNkbBuffer& buffer, int mode)
{
    if (mode == static_cast<int>(FilterMode::Encode))
        return compress_encode(buffer);
    if (mode == static_cast<int>(FilterMode::Decode))
        return compress_decode(buffer);
    return 0;
}

int CNkbPacketFilter::CipherStep(CNkbBuffer& buffer, int mode)
{
    if (mode == static_cast<int>(FilterMode::Encode))
        return cipher_encode(buffer);
    if (mode == static_cast<int>(FilterMode::Decode))
        return cipher_decode(buffer);
    return 0;
}

int CNkbPacketFilter::compress_encode(CNkbBuffer& buffer)
{
    auto n = static_cast<std::uint32_t>(buffer.GetSize());
    std::vector<std::uint8_t> packed;
    // A failed compression is no error: the message goes out as it is under a zero-flag header.
    if (m_params.compression_flags == 0 || !m_zip.Transform(buffer.GetData(), buffer.GetSize(), packed,
                                                            m_params.compression_flags | kFilterEncode)) {
        prepend_header(buffer, { 0, n, n });
        return 1;
    }
    buffer.Assign(packed.data(), packed.size());
    // The header stores the configured flags without the kFilterEncode added for the call above;
    // compress_decode adds kFilterDecode to them.
    prepend_header(buffer, { m_params.compression_flags, n, static_cast<std::uint32_t>(packed.size()) });
    return 1;
}

int CNkbPacketFilter::compress_decode(CNkbBuffer& buffer)
{
    NkbStepHeader header;
    if (!take_header(buffer, header))
        return 0;
    if (header.flags == 0)
        return 1;
    // What follows the header must be exactly the packed bytes, so a message cut short or with
    // extra bytes fails before unpacking.
    if (buffer.GetSize() != header.output_length)
        return 0;
    std::vector<std::uint8_t> unpacked;
    if (!m_zip.Transform(buffer.GetData(), buffer.GetSize(), unpacked, header.flags | kFilterDecode))
        return 0;
    buffer.Assign(unpacked.data(), unpacked.size());
    return 1;
}

int CNkbPacketFilter::cipher_encode(CNkbBuffer& buffer)
{
    auto n = static_cast<std::uint32_t>(buffer.GetSize());
    if (m_params.cipher_flags == 0) {
        prepend_header(buffer, { 0, n, n });
        return 1;
    }
    std::size_t m = 0;
    std::uint32_t flags = m_params.cipher_flags | kFilterEncode;
    // With a null output this call only yields m, for example 32 for n = 20 and 48 for n = 32.
    if (!m_aes.Transform(m_params.key, m_params.key_bits, buffer.GetData(), n, nullptr, m, flags))
        return 0;
    // Step header and enciphered bytes in one piece, so the buffer takes them in one copy. The
    // cipher writes n rounded up to a block; the extra block of a whole-block input goes out as
    // zeros.
    std::size_t total = kStepHeaderSize + m;
    auto sealed = std::make_unique_for_overwrite<std::uint8_t[]>(total);
    std::uint8_t* body = sealed.get() + kStepHeaderSize;
    std::size_t written = (std::size_t { n } + 15) / 16 * 16;
    // The array starts uninitialised, so each byte has to be set by someone. For n = 20 the cipher
    // fills all 32 bytes and nothing is cleared here; for n = 32 it fills 32 of 48 and the last 16
    // are cleared.
    std::memset(body + written, 0, m - written);
    if (!m_aes.Transform(m_params.key, m_params.key_bits, buffer.GetData(), n, body, m, flags))
        return 0;
    // n is the length before padding, which cipher_decode needs to cut the padding off.
    Nkb_WriteStepHeader({ m_params.cipher_flags, n, static_cast<std::uint32_t>(m) }, sealed.get());
    buffer.Assign(sealed.get(), total);
    return 1;
}

int CNkbPacketFilter::cipher_decode(CNkbBuffer& buffer)
{
    NkbStepHeader header;
    if (!take_header(buffer, header))
        return 0;
    if (header.flags == 0)
        return 1;
    std::size_t k = buffer.GetSize();
    // input_length decides how many bytes are copied out of the deciphered array below, so it must
    // not exceed k.
    if (k != header.output_length || header.input_length > k)
        return 0;
    std::size_t m = 0;
    std::uint32_t flags = header.flags | kFilterDecode;
    if (!m_aes.Transform(m_params.key, m_params.key_bits, buffer.GetData(), k, nullptr, m, flags) || m == 0)
        return 0;
    // The cipher writes every byte of k rounded up to a block, so no zero fill is needed.
    auto opened = std::make_unique_for_overwrite<std::uint8_t[]>((k + 15) / 16 * 16);
    // m is not the size of opened: for k = 32 it is 48, while the array holds 32 bytes.
    if (!m_aes.Transform(m_params.key, m_params.key_bits, buffer.GetData(), k, opened.get(), m, flags))
        return 0;
    // Of 32 deciphered bytes with an input_length of 20, the first 20 are kept.
    buffer.Assign(opened.get(), header.input_length);
    return 1;
}

int CNkbPacketFilter::TransformFile(const std::string& source, const std::string& destination,
                                    std::size_t block_size, int mode)
{
    if (block_size == 0)
        return 0;
    // The source is opened first, so a missing one leaves the destination untouched. Opening the
    // destination empties it, so the two must be different files.
    platform::FileHandle in = platform::open_file(source, "rb");
    if (!in)
        return 0;
    platform::FileHandle out = platform::open_file(destination, "wb");
    if (!out)
        return 0;
    bool decode = mode == static_cast<int>(FilterMode::Decode);
    std::vector<std::uint8_t> block(block_size);
    CNkbBuffer buffer;
    for (;;) {
        std::size_t got = 0;
        if (decode) {
            std::uint8_t head[kStepHeaderSize];
            got = std::fread(head, 1, sizeof head, in.get());
            // The file may end only here, between records; a partial header or body fails.
            if (got == 0)
                break;
            if (got != sizeof head)
                return 0;
            NkbStepHeader header = Nkb_ReadStepHeader(head);
            // Bounds the allocation below. The cipher step adds at most 16 bytes to a block, so
            // 4096 bytes give 4112 against a limit of 4128. Decoding therefore needs a block_size
            // close to the one used for encoding, or larger.
            if (header.output_length > block_size + 32)
                return 0;
            std::vector<std::uint8_t> body(header.output_length);
            if (std::fread(body.data(), 1, body.size(), in.get()) != body.size())
                return 0;
            buffer.Assign(head, sizeof head);
            buffer.Append(body.data(), body.size());
        } else {
            got = std::fread(block.data(), 1, block.size(), in.get());
            if (got == 0)
                break;
            buffer.Assign(block.data(), got);
        }
        // A mode that is neither encode nor decode arrives through the reading branch above and
        // fails here. After any failure, the destination keeps the blocks written so far.
        if (!CipherStep(buffer, mode))
            return 0;
        if (buffer.GetSize() &&
            std::fwrite(buffer.GetData(), 1, buffer.GetSize(), out.get()) != buffer.GetSize())
            return 0;
    }
    return 1;
}

} // namespace net
