/*
 * Keeps bytes in one malloc block, with the content between a read offset and an end offset.
 * Adding bytes first uses free space already at hand, then slides the content down, and only then
 * allocates a larger block and copies. The offsets keep m_begin <= m_end <= m_capacity. A pointer
 * from GetData must not be kept across a call that can move the content or replace the block.
 */
#include "net/CNkbBuffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace net {

namespace {

std::size_t round_up_to_step(std::size_t n)
{
    return (n + CNkbBuffer::kStep - 1) / CNkbBuffer::kStep * CNkbBuffer::kStep;
}

} // namespace

CNkbBuffer::~CNkbBuffer()
{
    std::free(m_data);
}

void CNkbBuffer::Clear()
{
    m_begin = 0;
    m_end = 0;
    if (m_capacity < kStep)
        grow_to(kStep);
}

bool CNkbBuffer::grow_to(std::size_t n)
{
    std::size_t capacity = round_up_to_step(n);
    // For n near SIZE_MAX the rounding wraps around and yields less than n.
    if (capacity < n)
        return false;
    // The old block is kept until the new one exists, so a failed allocation leaves the content
    // intact.
    auto* block = static_cast<std::uint8_t*>(std::malloc(capacity));
    if (!block)
        return false;
    std::size_t size = GetSize();
    if (size)
        std::memcpy(block, m_data + m_begin, size);
    std::free(m_data);
    m_data = block;
    m_begin = 0;
    m_end = size;
    m_capacity = capacity;
    return true;
}

std::size_t CNkbBuffer::Reserve(std::size_t n)
{
    if (n <= m_capacity)
        return 0;
    return grow_to(n) ? m_capacity : 0;
}

bool CNkbBuffer::make_room_at_back(std::size_t n)
{
    std::size_t size = GetSize();
    if (n > SIZE_MAX - size)
        return false;
    // With capacity 1024, offsets 600 and 1000 and n = 100, only 24 bytes are free at the back but
    // 624 in total, so the content is moved and nothing is allocated.
    if (m_capacity - m_end >= n)
        return true;
    if (m_capacity - size >= n) {
        // Enough room once the dropped front bytes are reclaimed.
        std::memmove(m_data, m_data + m_begin, size);
        m_begin = 0;
        m_end = size;
        return true;
    }
    // Growing at least to double keeps long joins linear; the capacity stays a multiple of 1024.
    std::size_t wanted = size + n;
    if (m_capacity <= SIZE_MAX / 2 && wanted < m_capacity * 2)
        wanted = m_capacity * 2;
    return grow_to(wanted);
}

std::size_t CNkbBuffer::Append(const void* bytes, std::size_t n)
{
    if (n == 0)
        return 0;
    // The source must lie outside this buffer, since making room can move or free the block.
    if (!make_room_at_back(n))
        return 0;
    std::memcpy(m_data + m_end, bytes, n);
    m_end += n;
    return n;
}

std::size_t CNkbBuffer::Prepend(const void* bytes, std::size_t n)
{
    if (n == 0)
        return 0;
    if (m_begin >= n) {
        m_begin -= n;
        std::memcpy(m_data + m_begin, bytes, n);
        return n;
    }
    std::size_t size = GetSize();
    if (!make_room_at_back(n))
        return 0;
    // Making room may have reset m_begin to 0, so the addresses are computed only now. The ranges
    // can overlap, hence memmove.
    std::memmove(m_data + m_begin + n, m_data + m_begin, size);
    std::memcpy(m_data + m_begin, bytes, n);
    m_end += n;
    return n;
}

std::size_t CNkbBuffer::Read(void* out, std::size_t n)
{
    if (n > m_capacity)
        return 0;
    std::size_t count = n < GetSize() ? n : GetSize();
    if (count)
        std::memcpy(out, m_data + m_begin, count);
    m_begin += count;
    // An emptied buffer returns to offset 0, which gives its whole capacity back to appends
    // without a move.
    if (m_begin == m_end)
        m_begin = m_end = 0;
    return count;
}

std::size_t CNkbBuffer::Consume(std::size_t n)
{
    if (n > m_capacity)
        return 0;
    std::size_t count = n < GetSize() ? n : GetSize();
    m_begin += count;
    if (m_begin == m_end)
        m_begin = m_end = 0;
    return count;
}

std::size_t CNkbBuffer::Assign(const void* bytes, std::size_t n)
{
    // The old content is given up first, so it is lost even if the append then fails.
    m_begin = m_end = 0;
    return Append(bytes, n);
}

void CNkbBuffer::Swap(CNkbBuffer& other)
{
    std::swap(m_data, other.m_data);
    std::swap(m_begin, other.m_begin);
    std::swap(m_end, other.m_end);
    std::swap(m_capacity, other.m_capacity);
}

} // namespace net
