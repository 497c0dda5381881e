#pragma once
// The two sequential streams that feed zlib: a reader over a memory block and a writer that
// appends to a growing byte array with an upper bound. Each refuses the other direction.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace net {

class CNkbMemReader
{
public:
    CNkbMemReader(const std::uint8_t* bytes, std::size_t length) : m_bytes(bytes), m_length(length) {}

    // Copies up to n next bytes; returns the count (0 at the end).
    std::size_t Read(std::uint8_t* out, std::size_t n)
    {
        std::size_t count = n < m_length - m_offset ? n : m_length - m_offset;
        if (count)
            std::memcpy(out, m_bytes + m_offset, count);
        m_offset += count;
        return count;
    }
    bool Write(const std::uint8_t*, std::size_t) { return false; }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_length;
    std::size_t m_offset { 0 };
};

class CNkbMemWriter
{
public:
    CNkbMemWriter(std::vector<std::uint8_t>& out, std::size_t limit) : m_out(out), m_limit(limit) {}

    std::size_t Read(std::uint8_t*, std::size_t) { return 0; }
    // Appends the bytes; false when they would pass the limit.
    bool Write(const std::uint8_t* bytes, std::size_t n)
    {
        if (n > m_limit - m_out.size())
            return false;
        m_out.insert(m_out.end(), bytes, bytes + n);
        return true;
    }

private:
    std::vector<std::uint8_t>& m_out;
    std::size_t m_limit;
};

} // namespace net
