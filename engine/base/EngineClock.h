#pragma once
// The engine's millisecond clock, the time source of the frame loop and of every timed effect.
// Milliseconds are unsigned 32-bit and wrap; compare them only as `now - last < interval`.
//
// Mode 1 (this build) answers the platform clock's tick. Any other mode measures the time since
// the first call with a high-resolution counter and falls back to the tick when the counter goes
// backwards. The process-wide clock runs on the system clock; tests install their own.

#include "platform/Clock.h"

#include <cstdint>

namespace engine {

using Clock = platform::Clock;

// The clock mode of this build.
inline constexpr int kClockMode = 1;

// Milliseconds from `then` to `now`, across the 32-bit wrap.
constexpr std::uint32_t TicksSince(std::uint32_t now, std::uint32_t then)
{
    return now - then;
}

// A free-running high-resolution counter (mode other than 1).
class PerformanceCounter
{
public:
    virtual ~PerformanceCounter() = default;
    virtual std::uint64_t frequency() const = 0; // counts per second
    virtual std::uint64_t value() const = 0;
};

// CLOCK_MONOTONIC in nanoseconds.
class SystemPerformanceCounter final : public PerformanceCounter
{
public:
    std::uint64_t frequency() const override { return 1'000'000'000ULL; }
    std::uint64_t value() const override;
};

class EngineClock
{
public:
    // `ticks` and `counter` are borrowed and must outlive the clock; counter is needed only for
    // modes other than 1, and without one the clock runs mode 1.
    explicit EngineClock(const Clock& ticks, int mode = kClockMode,
                         const PerformanceCounter* counter = nullptr);

    int mode() const { return m_mode; }
    // The current time in ms; also remembered as the last value.
    std::uint32_t GetTickMs();
    // The last value GetTickMs returned, without reading the clock.
    std::uint32_t GetLastTickMs() const { return m_last; }

private:
    std::uint32_t high_resolution_ms();

    const Clock& m_ticks;
    int m_mode { kClockMode };
    const PerformanceCounter* m_counter { nullptr };
    bool m_started { false };
    std::uint64_t m_start_count { 0 };
    std::uint32_t m_start_tick { 0 };
    std::uint64_t m_last_wide { 0 };
    std::uint32_t m_last { 0 };
};

// The process-wide engine clock; `SetEngineClock(nullptr)` goes back to the system clock.
EngineClock& CurrentEngineClock();
void SetEngineClock(EngineClock* clock);

int GetClockMode();
std::uint32_t GetTickMs();
std::uint32_t GetLastTickMs();

} // namespace engine
