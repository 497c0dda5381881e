#pragma once
// Time as the game sees it: a monotonic millisecond tick that wraps at 2^32 like the original
// tick count, and the local wall-clock time. Everything that measures time takes a Clock, so tests
// drive it with a FakeClock. Elapsed-time tests are written `now - last < interval` so the wrap
// is harmless.

#include <atomic>
#include <cstdint>

namespace platform {

struct LocalTime {
    int year { 1970 };
    int month { 1 };  // 1..12
    int day { 1 };    // 1..31
    int hour { 0 };
    int minute { 0 };
    int second { 0 };
    int millisecond { 0 };
    int weekday { 4 }; // 0 = Sunday
};

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds, wrapping.
    virtual std::uint32_t now_ms() const = 0;
    virtual LocalTime local_time() const = 0;
};

// The real clock: CLOCK_MONOTONIC and localtime_r.
class SystemClock final : public Clock {
public:
    std::uint32_t now_ms() const override;
    LocalTime local_time() const override;
    static SystemClock& instance();
};

// A clock that moves only when told; safe to read from other threads.
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::uint32_t start_ms = 0) : m_now(start_ms) {}
    std::uint32_t now_ms() const override { return m_now.load(); }
    LocalTime local_time() const override { return m_local; }
    void set(std::uint32_t ms) { m_now.store(ms); }
    void advance(std::uint32_t ms) { m_now.fetch_add(ms); }
    void set_local_time(const LocalTime& t) { m_local = t; }

private:
    std::atomic<std::uint32_t> m_now;
    LocalTime m_local {};
};

} // namespace platform
