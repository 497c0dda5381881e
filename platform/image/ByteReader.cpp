/*
 * Reads little-endian values from a byte span, keeping the offset at or below the span's size.
 * Failure is sticky: nothing here clears it, so one check after a series of reads covers them all.
 */
#include "platform/image/ByteReader.h"

namespace platform::image {

bool ByteReader::seek(std::size_t offset)
{
    if (offset > m_bytes.size()) {
        m_failed = true;
        return false;
    }
    m_offset = offset;
    return true;
}

bool ByteReader::skip(std::size_t count)
{
    // Compared with what remains, because offset plus count could overflow. Unlike seek, which
    // leaves the offset alone on failure, this moves to the end.
    if (count > remaining()) {
        m_failed = true;
        m_offset = m_bytes.size();
        return false;
    }
    m_offset += count;
    return true;
}

std::uint8_t ByteReader::u8()
{
    if (remaining() < 1) {
        m_failed = true;
        return 0;
    }
    return m_bytes[m_offset++];
}

std::uint16_t ByteReader::u16le()
{
    // Separate statements fix the order of the two reads; bytes 0x34, 0x12 give 0x1234.
    const std::uint16_t low = u8();
    const std::uint16_t high = u8();
    return static_cast<std::uint16_t>(low | (high << 8));
}

std::uint32_t ByteReader::u32le()
{
    const std::uint32_t low = u16le();
    const std::uint32_t high = u16le();
    return low | (high << 16);
}

std::span<const std::uint8_t> ByteReader::take(std::size_t count)
{
    if (count > remaining()) {
        m_failed = true;
        m_offset = m_bytes.size();
        return {};
    }
    const auto part = m_bytes.subspan(m_offset, count);
    m_offset += count;
    return part;
}

} // namespace platform::image
