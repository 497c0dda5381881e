/*
 * Stores and loads 32-bit integers byte by byte, so neither the host's byte order nor the
 * pointer's alignment matters. NkbByteReader builds on the loader: it walks a borrowed buffer with
 * one offset, which moves only when a read succeeds.
 */
#pragma once
// Little-endian integers on the wire and the one bounded reader through which outside bytes are
// parsed: every read checks the bytes left and a short input is refused, never overrun.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace net {

inline void Nkb_PutLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline std::uint32_t Nkb_GetLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::int32_t Nkb_GetLe32s(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(Nkb_GetLe32(p));
}

// Keeps m_offset <= m_length, so Remaining cannot wrap. The bytes are not copied and must outlive
// the reader.
class NkbByteReader
{
public:
    NkbByteReader(const std::uint8_t* bytes, std::size_t length) : m_bytes(bytes), m_length(length) {}

    std::size_t Remaining() const { return m_length - m_offset; }
    std::size_t Offset() const { return m_offset; }
    const std::uint8_t* Here() const { return m_bytes + m_offset; }

    bool ReadU32(std::uint32_t& out)
    {
        if (Remaining() < 4)
            return false;
        out = Nkb_GetLe32(m_bytes + m_offset);
        m_offset += 4;
        return true;
    }
    bool ReadI32(std::int32_t& out)
    {
        std::uint32_t v = 0;
        if (!ReadU32(v))
            return false;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    bool ReadBytes(void* out, std::size_t n)
    {
        // Comparing with the bytes left, rather than adding n to the offset, cannot overflow for a
        // huge n. On failure neither out nor the offset changes.
        if (Remaining() < n)
            return false;
        // memcpy must not be given a null pointer even for zero bytes, which an empty buffer may
        // have.
        if (n)
            std::memcpy(out, m_bytes + m_offset, n);
        m_offset += n;
        return true;
    }
    bool Skip(std::size_t n)
    {
        if (Remaining() < n)
            return false;
        m_offset += n;
        return true;
    }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_length;
    std::size_t m_offset { 0 };
};

} // namespace net
