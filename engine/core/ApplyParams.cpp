/*
 * Sets up the parameter block of a timed effect and decides when its next step is due.
 * InitApplyParams must run before StepTimer, which compares the time with the step base and
 * interval stored there and moves the base on when a step is due.
 */
#include "engine/core/ApplyParams.h"

#include "engine/base/EngineClock.h"

#include <algorithm>

namespace engine {

ApplyParams* InitApplyParams(ApplyParams* block, std::uint32_t now, int interval, int event_code,
                             EventData event_data, int event_target)
{
    block->w.fill(0);
    block->data.reset();
    block->set_stamp(apply_word::kStepBase, now);
    block->set_stamp(apply_word::kStartStamp, now);
    (*block)[apply_word::kInterval] = interval;
    (*block)[apply_word::kTargetX] = -100;
    (*block)[apply_word::kTargetY] = -100;
    (*block)[apply_word::kEventCode] = event_code;
    block->event_data = std::move(event_data);
    (*block)[apply_word::kEventTarget] = event_target;
    return block;
}

int StepTimer(ApplyParams& timer, std::uint32_t now, int clock_mode)
{
    std::uint32_t last = timer.stamp(apply_word::kStepBase);
    // A negative interval would never come due; it steps every frame instead.
    std::uint32_t interval = static_cast<std::uint32_t>(std::max(timer[apply_word::kInterval], 0));
    if (TicksSince(now, last) < interval)
        return 0;
    // With base 1000, interval 100 and now 1350, clock mode moves the base to 1350. Otherwise it
    // becomes 1100, and repeated calls at 1350 return 1 three times, until the base is 1300.
    timer.set_stamp(apply_word::kStepBase, clock_mode == kClockMode ? now : last + interval);
    return 1;
}

} // namespace engine
