/*
 * Computes one step at a time of the timed effects, from the parameter words of an Apply and the
 * geometry or sprite it is handed. Moves, fades and resizes are arithmetic that answers the new
 * value and leaves the entity to the caller; frame animation drives a sprite through the
 * SpriteFrames interface. Whatever must survive until the next step, such as speed, counts and
 * start stamps, is written back into the words, so the same ApplyParams has to be passed each
 * time. The int results are nonzero once the effect is finished.
 */
#include "engine/effects/EffectSteps.h"

#include "engine/base/EngineClock.h"
#include "engine/core/GameCore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

int SignOf(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The speed after one step: acceleration, then growth, then the maximum.
std::int32_t NextSpeed(const ApplyParams& p)
{
    // 64 bits keep the sum and the growth product below from overflowing before the result is
    // narrowed again.
    std::int64_t speed = p[7];
    if (p[9] != 0)
        speed += p[9];
    // A growth of 100 turns a speed of 500 into 1100 * 500 / 1000 = 550; the division drops
    // fractions.
    if (p[10] != 0)
        speed = (static_cast<std::int64_t>(p[10]) + 1000) * speed / 1000;
    // Magnitudes are compared, so the limit holds for either sign of speed and the speed keeps its
    // direction.
    if (p[8] != 0 && std::llabs(speed) > std::llabs(static_cast<std::int64_t>(p[8])))
        speed = (speed < 0 ? -1 : 1) * std::llabs(static_cast<std::int64_t>(p[8]));
    // With no maximum set, growth compounds step after step; this bound keeps the cast to 32 bits
    // valid.
    constexpr std::int64_t kMaxSpeed = 1'000'000'000;
    return static_cast<std::int32_t>(std::clamp(speed, -kMaxSpeed, kMaxSpeed));
}

StepPoint MoveOneStep(StepPoint at, StepPoint to, int step)
{
    const int dx = to.x - at.x;
    const int dy = to.y - at.y;
    if (dx == 0) {
        if (std::abs(dy) <= step)
            return to;
        return StepPoint { at.x, at.y + SignOf(dy) * step };
    }
    // A shorter horizontal move falls through: its distance is then at most the step, so it ends
    // on the target below.
    if (dy == 0 && std::abs(dx) > step)
        return StepPoint { at.x + SignOf(dx) * step, at.y };
    const double exact = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    // The truncated distance is at least 1, because dx is not 0 here, so the divisions below are
    // defined. From (0,0) to (30,40) it is 50, and a step of 10 leads to (6,8).
    const int dist = static_cast<int>(exact);
    if (step >= dist)
        return to;
    return StepPoint { at.x + static_cast<int>(std::round(static_cast<double>(step) * dx / dist)),
                       at.y + static_cast<int>(std::round(static_cast<double>(step) * dy / dist)) };
}

} // namespace

std::optional<StepPoint> MoveTowards(StepPoint at, ApplyParams& p)
{
    const StepPoint to { p[apply_word::kTargetX], p[apply_word::kTargetY] };
    if (at == to)
        return std::nullopt;
    // Whole pixels only: a speed of 250 moves 2 pixels, and 99 moves none.
    const int step = p[7] / 100;
    // Worked out before w7 is overwritten: this step still moves at the old speed, and the test
    // below needs both values. When the step is 0 but the speed is growing, the centre stays put
    // and the effect goes on.
    const std::int32_t next_speed = NextSpeed(p);
    StepPoint moved = at;
    if (step <= 0 && next_speed <= p[7])
        moved = to; // it would never arrive
    else if (step > 0)
        moved = MoveOneStep(at, to, step);
    p[7] = next_speed;
    return moved;
}

FadeStep FadeTowards(double alpha, const ApplyParams& p)
{
    const int d = p[7];
    const double target = p[8] / 100.0;
    // The sign of the step gives the direction, so an alpha already at or past the target in that
    // direction ends the fade exactly on it.
    if ((alpha <= target && d < 0) || (alpha >= target && d > 0))
        return FadeStep { true, target };
    if (d == 0)
        return FadeStep { true, std::nullopt };
    double next = alpha + d / 100.0;
    // From 0.95 with a step of 10 and a target of 100, 1.05 is cut to 1.0; the next call then
    // reports the finish.
    if ((d < 0 && next < target) || (d > 0 && next > target))
        next = target;
    return FadeStep { false, next };
}

std::optional<StepPoint> ResizeTowards(StepPoint size, const ApplyParams& p)
{
    const StepPoint to { p[7], p[8] };
    if (size == to)
        return std::nullopt;
    // Each axis runs on its own, and one that has arrived stays while the other catches up. A step
    // pointing away from the target lands on it at once: from 100 to 50 with step 5, min(105, 50)
    // gives 50.
    auto towards = [](int now, int target, int step) {
        if (step == 0)
            return target;
        const std::int64_t next = static_cast<std::int64_t>(now) + step;
        return static_cast<int>(step > 0 ? std::min<std::int64_t>(next, target)
                                         : std::max<std::int64_t>(next, target));
    };
    return StepPoint { towards(size.x, to.x, p[9]), towards(size.y, to.y, p[10]) };
}

namespace {

int FramesTimeStep(SpriteFrames& sprite, ApplyParams& p, std::uint32_t now, int frame_interval)
{
    const std::uint32_t start = p.stamp(apply_word::kStartStamp);
    // At the very stamp of the start no time has passed, so the frame and the interval word stay
    // as they are.
    if (now != start) {
        const int duration = sprite.FrameAtTime(TicksSince(now, start));
        // A duration of 0 means the frame did not change; the sprite is then looked at again after
        // the normal frame interval.
        p[apply_word::kInterval] = duration != 0 ? duration : frame_interval;
    }
    return 0;
}

} // namespace

int StepFrames(SpriteFrames& sprite, ApplyParams& p, std::uint32_t now, int frame_interval)
{
    // A step count of 0 marks the first step, so restarting the animation needs w6 reset, or the
    // old start time goes on counting.
    if (p[6] == 0)
        p.set_stamp(apply_word::kStartStamp, now);
    p[6] += 1;
    switch (p[7]) {
    case frames_mode::kByTime: {
        if (!sprite.HasImage())
            return 1;
        const std::uint32_t elapsed = TicksSince(now, p.stamp(apply_word::kStartStamp));
        // A limit of 0 or less means no limit; past a real one the sprite is left on its last
        // frame.
        if (p[1] > 0 && elapsed > static_cast<std::uint32_t>(p[1])) {
            sprite.SetFrame(sprite.GetFrameCount() - 1);
            return 1;
        }
        // Counts the steps that find the last frame showing. A count of 1 finishes at the first
        // such step; 0 drops to -1 and, like other negative values, sets no end.
        if (sprite.GetFrame() == sprite.GetFrameCount() - 1 && p[8] >= 0) {
            p[8] -= 1;
            if (p[8] == 0)
                return 1;
        }
        return FramesTimeStep(sprite, p, now, frame_interval);
    }
    case frames_mode::kSingleSteps:
        if (p[8] <= 0)
            return 1;
        p[8] -= 1;
        // The next step waits for as long as the frame now shown should last. With a count of 3,
        // the third call shows its frame and finishes in the same step.
        p[apply_word::kInterval] = sprite.NextFrame();
        return p[8] == 0 ? 1 : 0;
    case frames_mode::kForDuration:
        // In this mode w1 is an output, rewritten at each step, and the limit is in w8, where a
        // negative value means none.
        p.set_stamp(1, TicksSince(now, p.stamp(apply_word::kStartStamp)));
        if (p[8] >= 0 && p.stamp(1) > static_cast<std::uint32_t>(p[8]))
            return 1;
        return FramesTimeStep(sprite, p, now, frame_interval);
    case frames_mode::kOneFrame:
        sprite.SetFrame(p[8] & 0xFFFF);
        return 1;
    default:
        return FramesTimeStep(sprite, p, now, frame_interval);
    }
}

int ReturnOne(Entity*, ApplyParams*, GameCore*, std::uint32_t)
{
    return 1;
}

int ApplyWait(Entity*, ApplyParams* p, GameCore*, std::uint32_t now)
{
    // A separate flag marks the start because 0 can be a real clock value. The elapsed time is 0
    // on that first step, so a wait of 0 ms finishes at once.
    if ((*p)[6] == 0) {
        p->set_stamp(7, now);
        (*p)[6] = 1;
    }
    return TicksSince(now, p->stamp(7)) >= static_cast<std::uint32_t>((*p)[1]) ? 1 : 0;
}

int ApplyRepeatEvent(Entity*, ApplyParams* p, GameCore* core, std::uint32_t)
{
    ApplyParams& w = *p;
    // A negative count is no count at all.
    if (w[1] <= 0)
        return 1;
    // Counts down even when there is no core to post to, so the effect still ends.
    w[1] -= 1;
    if (core)
        core->PostEvent(
            GameEvent { w[apply_word::kEventCode], w.event_data.view(), w[apply_word::kEventTarget] },
            post_mode::kDeliverNow);
    // Cleared only after the post, which reads the code from this same word. For a count of 1, the
    // first step posts and returns 0 and the second one finishes.
    if (w[1] == 0)
        w[apply_word::kEventCode] = 0;
    return 0;
}

} // namespace engine
