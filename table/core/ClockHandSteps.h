#pragma once
// The turn clock's hand. Its eight directions: an even direction points at a screen seat
// (direction = 2 x seat, so the local player's seat 3 is 6), an odd one lies between two seats.
// Turning from one direction to another the hand passes through a short list of steps, one shown
// every 100 ms; this file makes that list and takes its steps. The scene animates them.

#include <array>

namespace table {

constexpr int kClockDirections = 8;
constexpr int kClockStepSlots = 10;
constexpr int kNoClockStep = -1;
// Ten entries; -1 marks an entry that is unused or already taken.
using ClockSteps = std::array<int, kClockStepSlots>;

// The steps from `start` to `end`: four steps down from start (each modulo 8) when they lie 4
// apart, 7 then end when 6 apart, the neighbour towards end then end when 2 apart; no steps for any
// other distance, or when a direction lies outside 0-7.
ClockSteps MakeClockSteps(int start, int end);
// Entries still to be taken.
int CountClockSteps(const ClockSteps& steps);
// The first entry in 0-8 (8 stands for 0), marked taken; -1 when none is left.
int TakeClockStep(ClockSteps& steps);

} // namespace table
