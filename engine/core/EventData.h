#pragma once
// The data block an engine event carries. It is either owned (a copy the engine made: freed
// whenever the event that holds it is dropped, delivered or replaced) or borrowed (a block that
// belongs to someone else, such as a handler slot's data: never freed here). The two kinds never
// mix up, so an event's data is freed exactly once or not at all.
//
// A block made with Owned, or borrowed with BorrowedAs, also remembers its type, so a receiver can
// check what it was given (`typed<T>()`) before it reads it; a plain borrowed block has no type.

#include <memory>
#include <utility>

namespace engine {

class EventData
{
public:
    using FreeFunction = void (*)(void*);

    EventData() = default;
    EventData(const EventData&) = delete;
    EventData& operator=(const EventData&) = delete;
    EventData(EventData&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_free(std::exchange(other.m_free, nullptr)),
          m_type(std::exchange(other.m_type, nullptr))
    {
    }
    EventData& operator=(EventData&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_data = std::exchange(other.m_data, nullptr);
            m_free = std::exchange(other.m_free, nullptr);
            m_type = std::exchange(other.m_type, nullptr);
        }
        return *this;
    }
    ~EventData() { reset(); }

    static EventData Borrowed(void* data) { return EventData(data, nullptr); }
    // A borrowed block of a known type.
    template <typename T> static EventData BorrowedAs(T* data)
    {
        EventData borrowed(data, nullptr);
        borrowed.m_type = data ? TypeTag<T>() : nullptr;
        return borrowed;
    }
    template <typename T> static EventData Owned(std::unique_ptr<T> data)
    {
        EventData owned(data.release(), [](void* p) { delete static_cast<T*>(p); });
        owned.m_type = owned.m_data ? TypeTag<T>() : nullptr;
        return owned;
    }

    void* get() const { return m_data; }
    template <typename T> T* as() const { return static_cast<T*>(m_data); }
    // The block when it was made or borrowed as a T, else nullptr.
    template <typename T> T* typed() const
    {
        return m_type == TypeTag<T>() ? static_cast<T*>(m_data) : nullptr;
    }
    bool owned() const { return m_free != nullptr && m_data != nullptr; }
    // Whether the block carries its type (Owned or BorrowedAs).
    bool has_type() const { return m_type != nullptr; }
    explicit operator bool() const { return m_data != nullptr; }

    // A borrowed view of the same block (and type); the original keeps the ownership.
    EventData view() const
    {
        EventData borrowed(m_data, nullptr);
        borrowed.m_type = m_type;
        return borrowed;
    }
    // Frees an owned block; forgets a borrowed one.
    void reset()
    {
        if (m_free && m_data)
            m_free(m_data);
        m_data = nullptr;
        m_free = nullptr;
        m_type = nullptr;
    }

private:
    EventData(void* data, FreeFunction free) : m_data(data), m_free(free) {}

    // One writable byte per type: its address names the type (never folded with another's).
    template <typename T> static const void* TypeTag()
    {
        static char tag = 0;
        return &tag;
    }

    void* m_data { nullptr };
    FreeFunction m_free { nullptr };
    const void* m_type { nullptr };
};

} // namespace engine
