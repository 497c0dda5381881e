/*
 * Makes and consumes the clock hand's list of steps. MakeClockSteps fills slots from the front,
 * and TakeClockStep empties them in the same order, so repeated calls replay the turn until
 * kNoClockStep comes back. The array is the only state and belongs to the caller.
 */
#include "table/core/ClockHandSteps.h"

#include <cstdlib>

namespace table {

namespace {

constexpr int kLastStepValue = 8; // 8 stands for direction 0

bool is_direction(int d)
{
    return d >= 0 && d < kClockDirections;
}

int wrap(int d)
{
    // One turn of correction is enough for negatives here, as the lowest value passed in is -4.
    return d < 0 ? d + kClockDirections : d % kClockDirections;
}

} // namespace

ClockSteps MakeClockSteps(int start, int end)
{
    ClockSteps steps;
    steps.fill(kNoClockStep);
    if (!is_direction(start) || !is_direction(end)) {
        return steps;
    }
    switch (std::abs(end - start)) {
    case 4:
        for (int i = 0; i < 4; ++i) {
            // From 2 to 6 this gives 1, 0, 7, 6. Four steps down land on the same direction as
            // four steps up, so the end is reached either way.
            steps[static_cast<std::size_t>(i)] = wrap(start - 1 - i);
        }
        break;
    case 6:
        // The short way between 0 and 6 leads through 7: 0 to 6 gives 7, 6, and 6 to 0 gives 7, 0.
        steps[0] = kClockDirections - 1;
        steps[1] = end;
        break;
    case 2:
        steps[0] = end > start ? start + 1 : start - 1;
        steps[1] = end;
        break;
    default:
        break;
    }
    return steps;
}

int CountClockSteps(const ClockSteps& steps)
{
    int n = 0;
    for (const int step : steps) {
        n += step >= 0 && step <= kLastStepValue ? 1 : 0;
    }
    return n;
}

int TakeClockStep(ClockSteps& steps)
{
    for (int& step : steps) {
        if (step >= 0 && step <= kLastStepValue) {
            const int direction = step == kLastStepValue ? 0 : step;
            // Marking the slot is what moves the next call on to the following step.
            step = kNoClockStep;
            return direction;
        }
    }
    return kNoClockStep;
}

} // namespace table
