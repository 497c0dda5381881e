#pragma once
// A bounded reader over a file's bytes for the decoders written here. Reading past the end yields
// zeros and marks the reader failed, so a header is read field by field and checked once.

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::image {

class ByteReader
{
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool ok() const { return !m_failed; }
    std::size_t offset() const { return m_offset; }
    std::size_t remaining() const { return m_bytes.size() - m_offset; }
    std::size_t size() const { return m_bytes.size(); }

    // Moves to an absolute offset; an offset beyond the end fails.
    bool seek(std::size_t offset);
    bool skip(std::size_t count);

    std::uint8_t u8();
    std::uint16_t u16le();
    std::uint32_t u32le();
    std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }

    // The next count bytes; an empty span (and failure) when fewer remain.
    std::span<const std::uint8_t> take(std::size_t count);

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset { 0 };
    bool m_failed { false };
};

} // namespace platform::image
