#pragma once
// The data block an engine event carries. It is either owned (a copy the engine made: freed
// whenever the event that holds it is dropped, delivered or replaced) or borrowed (a block that
// belongs to someone else, such as a handler slot's data: never freed here). The two kinds never
// mix up, so an event's data is freed exactly once or not at all.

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
        : m_data(std::exchange(other.m_data, nullptr)), m_free(std::exchange(other.m_free, nullptr))
    {
    }
    EventData& operator=(EventData&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_data = std::exchange(other.m_data, nullptr);
            m_free = std::exchange(other.m_free, nullptr);
        }
        return *this;
    }
    ~EventData() { reset(); }

    static EventData Borrowed(void* data) { return EventData(data, nullptr); }
    template <typename T> static EventData Owned(std::unique_ptr<T> data)
    {
        return EventData(data.release(), [](void* p) { delete static_cast<T*>(p); });
    }

    void* get() const { return m_data; }
    template <typename T> T* as() const { return static_cast<T*>(m_data); }
    bool owned() const { return m_free != nullptr && m_data != nullptr; }
    explicit operator bool() const { return m_data != nullptr; }

    // A borrowed view of the same block; the original keeps the ownership.
    EventData view() const { return Borrowed(m_data); }
    // Frees an owned block; forgets a borrowed one.
    void reset()
    {
        if (m_free && m_data)
            m_free(m_data);
        m_data = nullptr;
        m_free = nullptr;
    }

private:
    EventData(void* data, FreeFunction free) : m_data(data), m_free(free) {}

    void* m_data { nullptr };
    FreeFunction m_free { nullptr };
};

} // namespace engine
