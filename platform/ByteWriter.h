#pragma once
// The writer of little-endian bytes for the wire and for files, the counterpart of ByteReader.
// A ByteWriter appends at its end or writes at an offset of a layout, growing (zero-filled) when
// the layout is shorter; the Store functions write at a pointer whose room the caller owns.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

constexpr void StoreLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void StoreLe32(std::uint8_t* p, std::uint32_t v)
{
    StoreLe16(p, static_cast<std::uint16_t>(v));
    StoreLe16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

class ByteWriter
{
public:
    ByteWriter() = default;
    // Starts with `size` zero bytes, the room of a fixed layout.
    explicit ByteWriter(std::size_t size) : m_bytes(size, 0) {}

    std::size_t size() const { return m_bytes.size(); }
    std::span<const std::uint8_t> bytes() const { return m_bytes; }

    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    void u16(std::uint16_t v)
    {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void append(std::span<const std::uint8_t> part)
    {
        m_bytes.insert(m_bytes.end(), part.begin(), part.end());
    }
    void append(std::string_view text) { m_bytes.insert(m_bytes.end(), text.begin(), text.end()); }
    void zeros(std::size_t count) { m_bytes.resize(m_bytes.size() + count, 0); }

    // Writes at offset, growing the layout (zero-filled) when it is shorter.
    void i32_at(std::size_t offset, std::int32_t value)
    {
        if (m_bytes.size() < offset + 4)
            m_bytes.resize(offset + 4, 0);
        StoreLe32(m_bytes.data() + offset, static_cast<std::uint32_t>(value));
    }

    std::vector<std::uint8_t> take() { return std::move(m_bytes); }
    std::string text() const { return std::string(m_bytes.begin(), m_bytes.end()); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// The bytes of a fixed record (a structure of little-endian integers filled in our own memory),
// cut to its first `length` bytes.
template <class Record>
std::vector<std::uint8_t> RecordBytes(const Record& record, std::size_t length = sizeof(Record))
{
    static_assert(std::is_trivially_copyable_v<Record>);
    const auto* first = reinterpret_cast<const std::uint8_t*>(&record);
    return std::vector<std::uint8_t>(first, first + (length < sizeof(Record) ? length : sizeof(Record)));
}

// The bytes of a record of our own, for code (the rules) that fills a record through a pointer.
template <class Record> std::span<std::uint8_t, sizeof(Record)> RecordRoom(Record& record)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    return std::span<std::uint8_t, sizeof(Record)>(reinterpret_cast<std::uint8_t*>(&record), sizeof(Record));
}

} // namespace platform
