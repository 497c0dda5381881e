/*
 * Reads the system's monotonic and wall clocks and cuts them into the forms that Clock promises.
 */
#include "platform/Clock.h"

#include <ctime>

namespace platform {

std::uint32_t SystemClock::now_ms() const
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Summed in 64 bits, then cut to 32, so the tick wraps about every 49.7 days; 12 s and
    // 345678901 ns give 12345.
    auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

LocalTime SystemClock::local_time() const
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts {};
    localtime_r(&ts.tv_sec, &parts);
    LocalTime t;
    // tm counts years from 1900 and months from 0.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    t.weekday = parts.tm_wday;
    return t;
}

SystemClock& SystemClock::instance()
{
    static SystemClock clock;
    return clock;
}

} // namespace platform
