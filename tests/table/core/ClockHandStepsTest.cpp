#include "table/core/ClockHandSteps.h"

#include <gtest/gtest.h>

#include <vector>

using namespace table;

namespace {

std::vector<int> Walk(int start, int end)
{
    ClockSteps steps = MakeClockSteps(start, end);
    std::vector<int> shown;
    const int n = CountClockSteps(steps);
    for (int step = TakeClockStep(steps); step != kNoClockStep; step = TakeClockStep(steps)) {
        shown.push_back(step);
    }
    EXPECT_EQ(static_cast<int>(shown.size()), n);
    return shown;
}

} // namespace

TEST(ClockHand, StepListsByDistance)
{
    struct Case
    {
        int start;
        int end;
        std::vector<int> steps;
    };
    const Case cases[] = {
        { 6, 6, {} },             // no move: the target is set, no step posted
        { 6, 2, { 5, 4, 3, 2 } }, // four apart: four steps down
        { 2, 6, { 1, 0, 7, 6 } }, // down through 0 and round to 7
        { 0, 6, { 7, 6 } },       // six apart: the short way through 7
        { 6, 0, { 7, 0 } },
        { 4, 2, { 3, 2 } }, // two apart: the neighbour, then the end
        { 6, 4, { 5, 4 } }, // the local player's discard
        { 0, 2, { 1, 2 } },
        { 0, 4, { 7, 6, 5, 4 } }, // four apart always turns down, the long way round
        { 1, 4, {} },             // three apart: the hand does not move
        { 6, 5, {} },
        { -1, 6, {} }, // outside the dial
        { 6, 8, {} },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Walk(c.start, c.end), c.steps) << c.start << " -> " << c.end;
    }
}

TEST(ClockHand, TakingStepsMarksThemAndReadsEightAsZero)
{
    ClockSteps steps;
    steps.fill(kNoClockStep);
    steps[2] = 8;
    steps[5] = 3;
    steps[7] = 9; // not a step value: never taken
    EXPECT_EQ(CountClockSteps(steps), 2);
    EXPECT_EQ(TakeClockStep(steps), 0);
    EXPECT_EQ(steps[2], kNoClockStep);
    EXPECT_EQ(TakeClockStep(steps), 3);
    EXPECT_EQ(TakeClockStep(steps), kNoClockStep);
    EXPECT_EQ(TakeClockStep(steps), kNoClockStep) << "a used-up list stays used up";
}
