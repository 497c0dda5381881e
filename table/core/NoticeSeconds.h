#pragma once
// The turn clock that a server message sets, counted from when the message came off the
// connection rather than from when the table got to it: a message that waited (behind a blocking
// pause, or for the deal's end) leaves the clock where it would stand had it been shown at once.

#include <cstdint>

namespace table {

struct NoticeSeconds
{
    int seconds { 0 };       // what the clock shows now
    int first_tick_ms { 0 }; // when its next second ends (the later ones every 1000 ms)
    bool run_out { false };  // the whole time passed while the message waited: time-out now
};

// `seconds` from a message `age_ms` old. A clock of 0 seconds never runs out by age: it shows 0
// and times out only as a counted second would.
NoticeSeconds CountFromArrival(int seconds, std::uint32_t age_ms);

} // namespace table
