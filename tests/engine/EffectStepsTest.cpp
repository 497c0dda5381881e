/*
 * Checks the functions that advance a timed effect by one step: moving, fading, resizing, sprite
 * frames, repeated events and key frames. The effect tests put targets and rates into the numbered
 * words of an ApplyParams, call the step function repeatedly, and compare what it returns with
 * what it writes back. Several of those words carry state from one call to the next, so one
 * ApplyParams belongs to one run. The key frame tests keep their state in a FrameListState, which
 * points at a FrameList whose durations are summed before stepping. Time goes in as plain numbers,
 * so no clock is needed.
 */
#include "engine/effects/EffectSteps.h"
#include "engine/entities/KeyFrames.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// Names the words a move reads, so a test sets only what it needs and the rest stay 0. Speeds
// count hundredths of a pixel per step (300 moves 3 pixels), growth counts thousandths of the
// speed, and a max_speed of 0 means no limit.
struct Move
{
    int tx { 0 };
    int ty { 0 };
    int speed { 0 };
    int max_speed { 0 };
    int accel { 0 };
    int growth { 0 };
};

// Word 7 is both input and running state, because MoveTowards writes the changed speed back to it.
// A second walk therefore needs fresh parameters.
ApplyParams MoveParams(const Move& move)
{
    ApplyParams p;
    InitApplyParams(&p, 0, 30, 0, EventData {}, 0);
    p[4] = move.tx;
    p[5] = move.ty;
    p[7] = move.speed;
    p[8] = move.max_speed;
    p[9] = move.accel;
    p[10] = move.growth;
    return p;
}

// Runs a move to its end and returns the visited points; at most 100 steps.
std::vector<StepPoint> Walk(StepPoint from, ApplyParams& p)
{
    std::vector<StepPoint> points;
    for (int i = 0; i < 100; ++i) {
        // The parameters are passed by reference, so a speed change made here is in force on the
        // next step. An empty result means there was nothing left to move, and it adds no point.
        std::optional<StepPoint> next = MoveTowards(from, p);
        if (!next)
            break;
        from = *next;
        points.push_back(from);
    }
    return points;
}

TEST(MoveTowards, StraightLineLandsInsideTheLastStep)
{
    // At 3 pixels a step the fourth step would reach 12; it is cut to the remaining pixel and
    // lands exactly on 10.
    ApplyParams p = MoveParams({ .tx = 10, .speed = 300 });
    EXPECT_EQ(Walk({ 0, 0 }, p), (std::vector<StepPoint> { { 3, 0 }, { 6, 0 }, { 9, 0 }, { 10, 0 } }));
    ApplyParams v = MoveParams({ .ty = -7, .speed = 300 });
    EXPECT_EQ(Walk({ 0, 0 }, v), (std::vector<StepPoint> { { 0, -3 }, { 0, -6 }, { 0, -7 } }));
}

TEST(MoveTowards, DiagonalJumpsWhenTheStepCoversTheDistance)
{
    // The distance is 5 and a speed of 500 gives a step of 5, so a single step is enough.
    ApplyParams p = MoveParams({ .tx = 3, .ty = 4, .speed = 500 });
    EXPECT_EQ(Walk({ 0, 0 }, p), (std::vector<StepPoint> { { 3, 4 } }));
    // dist 50, step 10: 6 and 8 per step, rounded half away from zero.
    ApplyParams q = MoveParams({ .tx = -30, .ty = 40, .speed = 1000 });
    std::vector<StepPoint> path = Walk({ 0, 0 }, q);
    ASSERT_EQ(path.size(), 5u);
    EXPECT_EQ(path[0], (StepPoint { -6, 8 }));
    EXPECT_EQ(path.back(), (StepPoint { -30, 40 }));
}

TEST(MoveTowards, SpeedGrowsAndStopsAtItsMaximum)
{
    // Growth of 100 adds a tenth per step and drops the fraction: 605 + 60.5 gives 665, then 665 +
    // 66.5 gives 731. After 972 the sum would be 1069, so the limit of 1000 takes over.
    ApplyParams p = MoveParams({ .tx = 100000, .speed = 500, .max_speed = 1000, .growth = 100 });
    const int expected[] = { 550, 605, 665, 731, 804, 884, 972, 1000, 1000 };
    for (int speed : expected) {
        // Every call starts from the origin again because only the speed word matters here; the
        // distant target keeps the move from ending.
        ASSERT_TRUE(MoveTowards({ 0, 0 }, p));
        EXPECT_EQ(p[7], speed);
    }
    ApplyParams a = MoveParams({ .tx = 100000, .speed = 100, .accel = 50 });
    MoveTowards({ 0, 0 }, a);
    EXPECT_EQ(a[7], 150);
}

// A speed below one pixel that nothing can raise would keep the move running for ever, so the step
// goes to the target at once. The speed is changed after the step has used it, which is why a low
// limit still allows one full first step.
TEST(MoveTowards, StepsThatNeverArriveGoStraightToTheTarget)
{
    struct Case
    {
        int speed;
        int max_speed;
        int accel;
        int growth;
        std::size_t steps;
    };
    // In the accelerated row, speed 50 moves 0 pixels and rises to 100, the next step moves 1
    // pixel, and the third covers the last one: three points, the first of them still at the
    // origin.
    const Case cases[] = {
        { 50, 0, 0, 0, 1 },   // below one pixel, no growth
        { -500, 0, 0, 0, 1 }, // negative
        { 5, 0, 0, 100, 1 },  // growth that truncates to nothing
        { 50, 0, 50, 0, 3 },  // acceleration lifts it: one step in place, then it moves
        { 500, 50, 0, 0, 1 }, // a first step of 5 covers the 2 pixels
    };
    for (const Case& c : cases) {
        ApplyParams p = MoveParams(
            { .tx = 2, .speed = c.speed, .max_speed = c.max_speed, .accel = c.accel, .growth = c.growth });
        std::vector<StepPoint> path = Walk({ 0, 0 }, p);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.back(), (StepPoint { 2, 0 })) << c.speed;
        EXPECT_EQ(path.size(), c.steps) << c.speed;
    }
    // Capped below one pixel after a first step of 5: the next step finishes the way.
    ApplyParams capped = MoveParams({ .tx = 20, .speed = 500, .max_speed = 50 });
    EXPECT_EQ(Walk({ 0, 0 }, capped), (std::vector<StepPoint> { { 5, 0 }, { 20, 0 } }));
}

TEST(FadeTowards, StepsClampAndFinishOneStepAfterTheTarget)
{
    ApplyParams p;
    // Both words are hundredths of alpha: 0.3 less per step, down to 0.3. The third step would
    // reach 0.1 and is clamped to the target.
    p[7] = -30;
    p[8] = 30;
    double alpha = 1.0;
    std::vector<double> seen;
    int steps = 0;
    for (; steps < 10; ++steps) {
        FadeStep s = FadeTowards(alpha, p);
        if (s.alpha)
            alpha = *s.alpha;
        if (s.finished)
            break;
        seen.push_back(alpha);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0], 0.7, 1e-9);
    EXPECT_NEAR(seen[1], 0.4, 1e-9);
    EXPECT_DOUBLE_EQ(seen[2], 0.3);
    EXPECT_EQ(steps, 3); // the fourth step finishes
    // With a rate of 0 the fade could not progress, so it finishes on the first call and hands
    // back no alpha; the caller's value stays as it was.
    ApplyParams zero;
    zero[8] = 50;
    EXPECT_TRUE(FadeTowards(1.0, zero).finished);
    EXPECT_FALSE(FadeTowards(1.0, zero).alpha);
}

TEST(ResizeTowards, LimitsEachStepToTheTarget)
{
    ApplyParams p;
    // Words 7 and 8 are the target width and height, 9 and 10 the signed step for each. The width
    // goes 10, 20, then 25 instead of 30, while the height goes 16, 12, then 10 instead of 8.
    p[7] = 25;
    p[8] = 10;
    p[9] = 10;
    p[10] = -4;
    StepPoint size { 0, 20 };
    std::vector<StepPoint> seen;
    while (std::optional<StepPoint> next = ResizeTowards(size, p)) {
        size = *next;
        seen.push_back(size);
        // Stops the test if the resize does not end by itself.
        ASSERT_LT(seen.size(), 10u);
    }
    EXPECT_EQ(seen, (std::vector<StepPoint> { { 10, 16 }, { 20, 12 }, { 25, 10 } }));
    ApplyParams jump;
    jump[7] = 5;
    jump[8] = 50;
    EXPECT_EQ(*ResizeTowards({ 40, 10 }, jump), (StepPoint { 5, 50 })); // a step of 0 jumps, both ways
}

// Stands in for a real sprite with equal frame durations, so that StepFrames can be tested without
// pictures or entities.
class FakeSprite final : public SpriteFrames
{
public:
    int frame { 0 };
    int count { 4 };
    int duration { 100 };
    bool image { true };
    bool HasImage() const override { return image; }
    int GetFrame() const override { return frame; }
    int GetFrameCount() const override { return count; }
    void SetFrame(int f) override { frame = count > 0 ? f % count : 0; }
    int NextFrame() override
    {
        frame = (frame + 1) % count;
        return duration;
    }
    // Returns the duration only when the frame changed and 0 otherwise. StepFrames turns that 0
    // into its own default interval, so the difference must be kept.
    int FrameAtTime(std::uint32_t elapsed) override
    {
        int f = static_cast<int>(elapsed / static_cast<std::uint32_t>(duration)) % count;
        bool changed = f != frame;
        frame = f;
        return changed ? duration : 0;
    }
};

TEST(StepFrames, ModeThreeShowsOneFrameFromTheLow16Bits)
{
    FakeSprite sprite;
    sprite.count = 7;
    ApplyParams p;
    p[7] = frames_mode::kOneFrame;
    // The low 16 bits of 70000 are 4464, and 4464 % 7 is 5, so the sprite wraps the index to frame
    // 5.
    p[8] = 70000;
    EXPECT_EQ(StepFrames(sprite, p, 1000, 30), 1);
    EXPECT_EQ(sprite.frame, (70000 % 65536) % 7);
}

TEST(StepFrames, ModeOneTakesNSingleSteps)
{
    FakeSprite sprite;
    sprite.duration = 80;
    ApplyParams p;
    p[7] = frames_mode::kSingleSteps;
    p[8] = 3;
    EXPECT_EQ(StepFrames(sprite, p, 0, 30), 0);
    // Word 3 is the wait until the next step; it takes the frame's own 80 instead of the default
    // 30 passed in.
    EXPECT_EQ(p[3], 80);
    EXPECT_EQ(StepFrames(sprite, p, 80, 30), 0);
    EXPECT_EQ(StepFrames(sprite, p, 160, 30), 1);
    EXPECT_EQ(sprite.frame, 3);
}

TEST(StepFrames, ModeZeroFollowsTimeAndEndsAtItsLimit)
{
    FakeSprite sprite;
    ApplyParams p;
    p[7] = frames_mode::kByTime;
    p[1] = 350;
    p[8] = -1; // loop for ever until the limit
    EXPECT_EQ(StepFrames(sprite, p, 1000, 30), 0);
    // The first call stores its time as the start, and later calls measure from it: 1150 is 150
    // in, which is frame 1.
    EXPECT_EQ(p.stamp(2), 1000u);
    EXPECT_EQ(StepFrames(sprite, p, 1150, 30), 0);
    EXPECT_EQ(sprite.frame, 1);
    EXPECT_EQ(p[3], 100); // the frame changed: wait its duration
    EXPECT_EQ(StepFrames(sprite, p, 1160, 30), 0);
    EXPECT_EQ(p[3], 30); // unchanged: the frame interval
    // 351 is past the limit of 350, so the run ends, yet the sprite is still moved to the frame
    // for that time.
    EXPECT_EQ(StepFrames(sprite, p, 1351, 30), 1);
    EXPECT_EQ(sprite.frame, 3);
    // Without an image there is nothing to animate, so the first call already ends the effect.
    FakeSprite empty;
    empty.image = false;
    ApplyParams q;
    EXPECT_EQ(StepFrames(empty, q, 0, 30), 1);
}

TEST(StepFrames, ModeTwoRunsForADuration)
{
    FakeSprite sprite;
    ApplyParams p;
    p[7] = frames_mode::kForDuration;
    p[8] = 200;
    EXPECT_EQ(StepFrames(sprite, p, 500, 30), 0);
    EXPECT_EQ(StepFrames(sprite, p, 700, 30), 0);
    // The duration from word 8 ends up in word 1, the limit word. The limit itself still belongs
    // to the run: 200 elapsed goes on, 201 ends.
    EXPECT_EQ(p[1], 200);
    EXPECT_EQ(StepFrames(sprite, p, 701, 30), 1);
}

TEST(RepeatEvent, CountsDownAndClearsTheCodeWithoutACore)
{
    ApplyParams p;
    // Three calls use up the count and return 0; the fourth finds none left and returns 1. A
    // negative count ends at once in the same way.
    p[1] = 3;
    p[19] = 44;
    std::vector<int> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(ApplyRepeatEvent(nullptr, &p, nullptr, 0));
    EXPECT_EQ(results, (std::vector<int> { 0, 0, 0, 1 }));
    EXPECT_EQ(p[19], 0);
    ApplyParams negative;
    negative[1] = -2;
    EXPECT_EQ(ApplyRepeatEvent(nullptr, &negative, nullptr, 0), 1);
}

// ---- key frames ----

struct Timeline
{
    FrameList list;
    FrameList second;
    FrameListState state;
    // The state points at this object's own list, so a copied Timeline would still step the
    // original's keys. Each test builds its own. The second list is not linked here; a test that
    // wants it sets next.
    Timeline()
    {
        list.frame_width = 16;
        list.frame_height = 8;
        list.keys = { { 1, 0, 0, 100 }, { 1, 16, 0, 200 }, { 1, 32, 0, 100 } };
        SumKeyDurations(list);
        second.frame_width = 4;
        second.frame_height = 4;
        second.keys = { { 2, 0, 0, 50 } };
        SumKeyDurations(second);
        state.list = &list;
        state.flags = frame_flag::kPlaying;
    }
};

TEST(StepKeyframes, KeysFollowElapsedTimeAndWrapWithTheLoopFlag)
{
    Timeline t;
    t.state.flags |= frame_flag::kLoop;
    EXPECT_EQ(t.list.total, 400);
    struct Step
    {
        std::uint32_t at;
        int x;
    };
    // Keys last 100, 200 and 100, so key 1 covers 100 to 299. At 1400 the elapsed time equals the
    // total, and the start moves on by 400 rather than to the current time; 1510 is then 110 into
    // the new pass.
    const Step steps[] = { { 1000, 0 }, { 1150, 16 }, { 1399, 32 }, { 1400, 0 }, { 1510, 16 } };
    for (const Step& s : steps) {
        EXPECT_EQ(StepKeyframes(t.state, s.at), keyframe_result::kKey) << s.at;
        EXPECT_EQ(t.state.x, s.x) << s.at;
    }
    EXPECT_EQ(t.state.start, 1400u);
    EXPECT_EQ(t.state.width, 16);
}

TEST(StepKeyframes, RepeatsThenNextListThenEnd)
{
    Timeline t;
    t.state.repeats = 1;
    t.list.next = &t.second;
    StepKeyframes(t.state, 1000);
    EXPECT_EQ(StepKeyframes(t.state, 1450), keyframe_result::kKey); // second pass of the list
    EXPECT_EQ(t.state.image, 1);
    EXPECT_EQ(t.state.repeats, 0);
    // The second pass counts from 1400, not from the call at 1450, so 1810 is 410 in and past the
    // total of 400. Time left over at a wrap is carried along.
    EXPECT_EQ(StepKeyframes(t.state, 1810), keyframe_result::kKey); // the next list
    EXPECT_EQ(t.state.image, 2);
    EXPECT_EQ(t.state.width, 4);
    EXPECT_EQ(StepKeyframes(t.state, 1860), keyframe_result::kNoKey); // past its end
    EXPECT_EQ(t.state.current, 0);
    EXPECT_FALSE(t.state.flags & frame_flag::kPlaying);
}

TEST(StepKeyframes, EndFlags)
{
    struct Case
    {
        std::uint32_t flags;
        int result;
        std::uint32_t start_after;
    };
    // The start is reset to 0 only by the rewind flag; adding the end event flag changes the
    // result but not the rewind. All three leave the state on key 0.
    const Case cases[] = { { 0, keyframe_result::kNoKey, 1400 },
                           { frame_flag::kRewindAtEnd, keyframe_result::kKey, 0 },
                           { frame_flag::kRewindAtEnd | frame_flag::kEndEvent, keyframe_result::kEnded, 0 } };
    for (const Case& c : cases) {
        Timeline t;
        t.state.flags |= c.flags;
        StepKeyframes(t.state, 1000);
        EXPECT_EQ(StepKeyframes(t.state, 1400), c.result) << c.flags;
        EXPECT_EQ(t.state.start, c.start_after) << c.flags;
        EXPECT_EQ(t.state.current, 0);
    }
}

TEST(StepKeyframes, SpeedScalesTimeAndPauseKeepsThePlace)
{
    Timeline t;
    t.state.flags |= frame_flag::kLoop;
    t.state.speed = 2.0;
    StepKeyframes(t.state, 1000);
    // At double speed 200 of real time is 400 of list time, one full pass, so the start moves by
    // only 200.
    EXPECT_EQ(StepKeyframes(t.state, 1200), keyframe_result::kKey);
    EXPECT_EQ(t.state.start, 1200u);
    EXPECT_EQ(t.state.x, 0);
    StepKeyframes(t.state, 1260); // elapsed 120: key 1
    t.state.flags &= ~frame_flag::kPlaying;
    EXPECT_EQ(StepKeyframes(t.state, 5000), keyframe_result::kPaused);
    // A paused step keeps moving the start so that the place does not drift: now less 100, the
    // time at which key 1 begins.
    EXPECT_EQ(t.state.start, 5000u - 100u);
    t.state.speed = 0.0;
    t.state.flags |= frame_flag::kPlaying;
    EXPECT_EQ(StepKeyframes(t.state, 6000), keyframe_result::kNoKey);
    EXPECT_EQ(t.state.x, 16);
}

TEST(StepKeyframes, ListOfZeroTotalEndsInsteadOfLooping)
{
    FrameList list;
    list.keys = { { 1, 0, 0, 0 }, { 1, 0, 0, 0 } };
    SumKeyDurations(list);
    FrameListState state;
    state.list = &list;
    // Looping and repeating both take the total off the elapsed time, and with a total of 0 that
    // would never make progress. The list ends instead, whatever the flag and the count say.
    state.flags = frame_flag::kPlaying | frame_flag::kLoop;
    state.repeats = 5;
    EXPECT_EQ(StepKeyframes(state, 100), keyframe_result::kNoKey);
    EXPECT_FALSE(state.flags & frame_flag::kPlaying);
    FrameListState none;
    none.flags = frame_flag::kPlaying;
    EXPECT_EQ(StepKeyframes(none, 100), keyframe_result::kNoKey);
}

TEST(FrameTable, MakesEqualKeysAlongAStrip)
{
    FrameList list;
    FrameList other;
    list.next = &other;
    list.total = 9;
    // Refilling a table also drops the old total and the link to the next list. The total stays 0
    // until SumKeyDurations runs: 3 keys of 75 give 225.
    InitFrameTable(list, 3, 42, 20, 10, 75);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.keys[2].x, 40);
    EXPECT_EQ(list.keys[2].duration, 75);
    EXPECT_EQ(list.total, 0);
    EXPECT_EQ(list.next, nullptr);
    SumKeyDurations(list);
    EXPECT_EQ(list.total, 225);
    // A count below zero gives an empty table, and one that is too large is cut to the maximum.
    InitFrameTable(list, -5, 1, 1, 1, 1);
    EXPECT_EQ(list.count(), 0);
    InitFrameTable(list, 1 << 30, 1, 1, 1, 1);
    EXPECT_EQ(list.count(), kMaxFrameTableKeys);
}

} // namespace
