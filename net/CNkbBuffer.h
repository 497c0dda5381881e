#pragma once
// The transport's growable byte buffer. Content is the bytes from the read position to the end;
// free space is at the back. Capacity grows in whole 1024-byte steps and never shrinks while the
// buffer lives. Dropping bytes from the front only moves the read position, so cutting many
// frames from one large read stays linear; the content is moved down only when the back has no
// room left for an append. One thread at a time.

#include <cstddef>
#include <cstdint>

namespace net {

class CNkbBuffer
{
public:
    static constexpr std::size_t kStep = 1024;

    CNkbBuffer() = default;
    CNkbBuffer(const CNkbBuffer&) = delete;
    CNkbBuffer& operator=(const CNkbBuffer&) = delete;
    virtual ~CNkbBuffer();

    // Bytes held.
    std::size_t GetSize() const { return m_end - m_begin; }
    std::size_t GetCapacity() const { return m_capacity; }
    // Pointer to the content at `offset` (null before the first allocation).
    std::uint8_t* GetData(std::size_t offset = 0) { return m_data ? m_data + m_begin + offset : nullptr; }
    const std::uint8_t* GetData(std::size_t offset = 0) const
    {
        return m_data ? m_data + m_begin + offset : nullptr;
    }

    // Empties the content; a buffer with less than 1024 bytes of capacity then gets 1024.
    void Clear();
    // Copies n bytes to the back; returns n (0 when memory runs out).
    std::size_t Append(const void* bytes, std::size_t n);
    // Copies n bytes to the front; returns n (0 when memory runs out).
    std::size_t Prepend(const void* bytes, std::size_t n);
    // 0 when n exceeds the capacity; otherwise copies min(n, size) front bytes out and drops them.
    std::size_t Read(void* out, std::size_t n);
    // As Read without copying.
    std::size_t Consume(std::size_t n);
    // Makes room for n bytes of content: returns the new capacity, or 0 when n does not exceed
    // the capacity (nothing changes) or memory runs out.
    std::size_t Reserve(std::size_t n);
    // Replaces the content by the given bytes.
    std::size_t Assign(const void* bytes, std::size_t n);
    // Moves the whole content of `other` into this buffer (this one's content is replaced).
    void Swap(CNkbBuffer& other);

private:
    // Makes n bytes of free space at the back, moving the content down or growing.
    bool make_room_at_back(std::size_t n);
    bool grow_to(std::size_t n);

    std::uint8_t* m_data { nullptr };
    std::size_t m_begin { 0 };
    std::size_t m_end { 0 };
    std::size_t m_capacity { 0 };
};

} // namespace net
