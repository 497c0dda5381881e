#pragma once
// A record of fixed size that travels as bytes between client and lobby. Fields are read and
// written at their byte offsets: integers 32-bit little-endian, texts NUL-terminated GBK in a
// fixed room. Offsets are checked against the record's size when the program is compiled; a text
// is read only up to its room's end, so a missing terminator cannot run past the field.

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace client {

template <std::size_t Size> class FixedRecord
{
public:
    static constexpr std::size_t size = Size;

    std::span<const std::uint8_t, Size> bytes() const { return m_bytes; }
    std::span<std::uint8_t, Size> bytes() { return m_bytes; }
    const std::uint8_t* data() const { return m_bytes.data(); }

    // Copies the first Size bytes of `source`; false (and nothing copied) when it is shorter.
    bool assign(std::span<const std::uint8_t> source)
    {
        if (source.size() < Size)
            return false;
        std::memcpy(m_bytes.data(), source.data(), Size);
        return true;
    }
    void clear() { m_bytes.fill(0); }

    template <std::size_t Offset> std::int32_t get_i32() const
    {
        static_assert(Offset + 4 <= Size);
        return platform::LoadLe32s(m_bytes.data() + Offset);
    }
    template <std::size_t Offset> void set_i32(std::int32_t value)
    {
        static_assert(Offset + 4 <= Size);
        platform::StoreLe32(m_bytes.data() + Offset, static_cast<std::uint32_t>(value));
    }
    template <std::size_t Offset, std::size_t Room> std::string get_text() const
    {
        static_assert(Offset + Room <= Size && Room > 0);
        const char* start = reinterpret_cast<const char*>(m_bytes.data() + Offset);
        return std::string(start, ::strnlen(start, Room));
    }
    // Writes the text cut to Room - 1 bytes on a character boundary and zero-fills the rest.
    template <std::size_t Offset, std::size_t Room> void set_text(std::string_view text);

    bool operator==(const FixedRecord&) const = default;

private:
    std::array<std::uint8_t, Size> m_bytes {};
};

// Shared by every record: a GBK-safe bounded copy into a fixed room.
void copy_record_text(std::uint8_t* room, std::size_t room_size, std::string_view text);

template <std::size_t Size>
template <std::size_t Offset, std::size_t Room>
void FixedRecord<Size>::set_text(std::string_view text)
{
    static_assert(Offset + Room <= Size && Room > 0);
    copy_record_text(m_bytes.data() + Offset, Room, text);
}

} // namespace client
