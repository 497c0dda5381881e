/*
 * Answers milliseconds from the platform tick or from a high-resolution counter, and remembers the
 * last answer. The free functions forward to the installed clock, or to a system clock built on
 * first use.
 */
#include "engine/base/EngineClock.h"

#include <ctime>

namespace engine {

std::uint64_t SystemPerformanceCounter::value() const
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ULL + static_cast<std::uint64_t>(ts.tv_nsec);
}

// Without a counter the mode is forced to kClockMode, which keeps high_resolution_ms from
// dereferencing a null m_counter.
EngineClock::EngineClock(const Clock& ticks, int mode, const PerformanceCounter* counter)
    : m_ticks(ticks), m_mode(counter ? mode : kClockMode), m_counter(counter)
{
}

std::uint32_t EngineClock::GetTickMs()
{
    m_last = m_mode == 1 ? m_ticks.now_ms() : high_resolution_ms();
    return m_last;
}

std::uint32_t EngineClock::high_resolution_ms()
{
    // The first call records both origins, counter and tick, and answers 0; the tick origin is
    // needed later for the fallback.
    if (!m_started) {
        m_started = true;
        m_start_count = m_counter->value();
        m_start_tick = m_ticks.now_ms();
        m_last_wide = 0;
        return 0;
    }
    // At 1000000 counts per second, 2500000 elapsed counts give 2 × 1000 + 500000 × 1000 / 1000000
    // = 2500 ms.
    std::uint64_t frequency = m_counter->frequency();
    std::uint64_t elapsed = m_counter->value() - m_start_count;
    // Split the product so that long runs of a fast counter do not overflow 64 bits.
    std::uint64_t ms =
        frequency == 0 ? 0 : (elapsed / frequency) * 1000 + (elapsed % frequency) * 1000 / frequency;
    if (ms < m_last_wide) {
        // The counter went backwards: answer from the tick count, across its wrap.
        ms = TicksSince(m_ticks.now_ms(), m_start_tick);
    }
    // Kept in 64 bits: the returned value wraps after about 49.7 days, which in a 32-bit
    // comparison would look like a counter going backwards.
    m_last_wide = ms;
    return static_cast<std::uint32_t>(ms);
}

namespace {

EngineClock& SystemEngineClock()
{
    static EngineClock clock(platform::SystemClock::instance());
    return clock;
}

EngineClock* g_installed_clock = nullptr;

} // namespace

EngineClock& CurrentEngineClock()
{
    return g_installed_clock ? *g_installed_clock : SystemEngineClock();
}
void SetEngineClock(EngineClock* clock)
{
    g_installed_clock = clock;
}

int GetClockMode()
{
    return CurrentEngineClock().mode();
}
std::uint32_t GetTickMs()
{
    return CurrentEngineClock().GetTickMs();
}
std::uint32_t GetLastTickMs()
{
    return CurrentEngineClock().GetLastTickMs();
}

} // namespace engine
