#pragma once
// The bounded reader through which bytes from the wire, the lobby, a file or a script are parsed.
// Integers are little-endian, as the protocol and the file formats are. Every read checks the
// bytes left. A short read fails the reader for good: that read and every later one answer 0 (or
// an empty span), nothing moves past the end, and failed_at() keeps the offset at which the first
// short read started, so a parser reads a run of fields and checks ok() once.
//
// Two forms read without the cursor: has()/i32_at() look at an offset of the whole input (0
// beyond its end, the reader unchanged), and the Load functions read at a pointer whose bytes the
// caller has already checked (a fixed header inside a frame of known length).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace platform {

constexpr std::uint16_t LoadLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr std::uint32_t LoadLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

constexpr std::int32_t LoadLe32s(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(LoadLe32(p));
}

class ByteReader
{
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    ByteReader(const std::uint8_t* bytes, std::size_t length) : m_bytes(bytes, length) {}

    bool ok() const { return !m_failed_at; }
    // Where the first short read started; empty while every read fitted.
    std::optional<std::size_t> failed_at() const { return m_failed_at; }
    std::size_t offset() const { return m_offset; }
    std::size_t size() const { return m_bytes.size(); }
    std::size_t remaining() const { return ok() ? m_bytes.size() - m_offset : 0; }
    std::span<const std::uint8_t> all() const { return m_bytes; }
    // The unread bytes (none once failed).
    std::span<const std::uint8_t> rest() const { return m_bytes.subspan(m_bytes.size() - remaining()); }

    std::uint8_t u8() { return fits(1) ? m_bytes[m_offset++] : 0; }
    std::uint16_t u16() { return fits(2) ? LoadLe16(advance(2)) : 0; }
    std::uint32_t u32() { return fits(4) ? LoadLe32(advance(4)) : 0; }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    // The next count bytes; an empty span when fewer are left.
    std::span<const std::uint8_t> take(std::size_t count)
    {
        if (!fits(count))
            return {};
        return { advance(count), count };
    }
    // Copies the next count bytes to `out`; false (and nothing copied) when fewer are left.
    bool copy_to(void* out, std::size_t count)
    {
        const auto part = take(count);
        if (part.size() != count)
            return false;
        if (count)
            std::memcpy(out, part.data(), count);
        return true;
    }
    bool skip(std::size_t count) { return take(count).size() == count; }
    // Moves to an absolute offset; one beyond the end fails the reader.
    bool seek(std::size_t offset)
    {
        if (!ok())
            return false;
        if (offset > m_bytes.size()) {
            m_failed_at = m_offset;
            return false;
        }
        m_offset = offset;
        return true;
    }

    // Whether the input holds count bytes from offset.
    bool has(std::size_t offset, std::size_t count) const
    {
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }
    // The integer at offset of the input, or 0 when it lies beyond the end.
    std::int32_t i32_at(std::size_t offset) const
    {
        return has(offset, 4) ? LoadLe32s(m_bytes.data() + offset) : 0;
    }

private:
    bool fits(std::size_t count)
    {
        if (ok() && count <= m_bytes.size() - m_offset)
            return true;
        if (ok())
            m_failed_at = m_offset;
        return false;
    }
    const std::uint8_t* advance(std::size_t count)
    {
        const std::uint8_t* at = m_bytes.data() + m_offset;
        m_offset += count;
        return at;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset { 0 };
    std::optional<std::size_t> m_failed_at;
};

} // namespace platform
