#pragma once
// A bounded little-endian reader over bytes from a file or the wire: every read checks what is
// left and a short read fails the reader for good, so a parser tests `ok()` once at the end of a
// step instead of checking each field.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace engine {

class ByteReader
{
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool ok() const { return m_ok; }
    std::size_t offset() const { return m_offset; }
    std::size_t remaining() const { return m_ok ? m_bytes.size() - m_offset : 0; }

    std::uint8_t u8() { return static_cast<std::uint8_t>(little_endian(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(little_endian(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(little_endian(4)); }

    // The next n bytes, or an empty span (and a failed reader) when fewer are left.
    std::span<const std::uint8_t> bytes(std::size_t n)
    {
        if (!take(n))
            return {};
        return m_bytes.subspan(m_offset - n, n);
    }
    void skip(std::size_t n) { take(n); }

private:
    bool take(std::size_t n)
    {
        if (!m_ok || n > m_bytes.size() - m_offset) {
            m_ok = false;
            return false;
        }
        m_offset += n;
        return true;
    }
    std::uint64_t little_endian(std::size_t n)
    {
        if (!take(n))
            return 0;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(m_bytes[m_offset - n + i]) << (8 * i);
        return v;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset { 0 };
    bool m_ok { true };
};

} // namespace engine
