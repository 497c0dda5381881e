/*
 * Subtracts a message's age from its seconds in milliseconds, then rounds up to get the number
 * shown.
 */
#include "table/core/NoticeSeconds.h"

#include <algorithm>
#include <cstdint>

namespace table {

namespace {

constexpr std::int64_t kSecondMs = 1000;

} // namespace

NoticeSeconds CountFromArrival(int seconds, std::uint32_t age_ms)
{
    NoticeSeconds clock;
    if (seconds <= 0) {
        clock.first_tick_ms = static_cast<int>(kSecondMs);
        return clock;
    }
    // Widening to 64 bits first keeps the product and the unsigned age from wrapping.
    const std::int64_t left_ms = static_cast<std::int64_t>(seconds) * kSecondMs - age_ms;
    if (left_ms <= 0) {
        clock.run_out = true;
        return clock;
    }
    // 22.6 s left shows 23, and its next second ends in 0.6 s.
    clock.seconds = static_cast<int>((left_ms + kSecondMs - 1) / kSecondMs);
    // Stays within 1 to 1000: exactly 5000 ms left shows 5 with a full second to run.
    clock.first_tick_ms = static_cast<int>(left_ms - (clock.seconds - 1) * kSecondMs);
    return clock;
}

} // namespace table
