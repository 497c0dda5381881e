// The clock a server message sets, counted from when it came: what shows, when the next second
// ends, and when the whole time passed while the message waited.
#include "table/core/NoticeSeconds.h"

#include <gtest/gtest.h>

namespace {

TEST(NoticeSeconds, TheClockCountsFromWhenTheMessageCame)
{
    const struct
    {
        int seconds;
        std::uint32_t age_ms;
        int shown;
        int first_tick_ms;
        bool run_out;
    } cases[] = {
        { 30, 0, 30, 1000, false },                               // shown at once
        { 30, 7400, 23, 600, false },                             // 22.6 s left
        { 30, 7000, 23, 1000, false },                            // a whole second gone
        { 20, 19999, 1, 1, false },    { 20, 20000, 0, 0, true }, // its last second ended as it waited
        { 2, 8000, 0, 0, true },       { 0, 0, 0, 1000, false },  // no clock: nothing to run out
        { 0, 9000, 0, 1000, false },   { 99, 0xFFFFFFFFu, 0, 0, true },
    };
    for (const auto& c : cases) {
        const table::NoticeSeconds clock = table::CountFromArrival(c.seconds, c.age_ms);
        EXPECT_EQ(clock.seconds, c.shown) << c.seconds << " s, " << c.age_ms << " ms";
        EXPECT_EQ(clock.first_tick_ms, c.first_tick_ms) << c.seconds << " s, " << c.age_ms << " ms";
        EXPECT_EQ(clock.run_out, c.run_out) << c.seconds << " s, " << c.age_ms << " ms";
    }
}

} // namespace
