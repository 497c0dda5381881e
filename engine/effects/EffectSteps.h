#pragma once
// The step rules of the engine's timed effects, one per callback, each keeping its state in the
// parameter words of its Apply (see ApplyParams.h for the layout) and, for the entity effects,
// taking the entity's current geometry and answering the new one. The callbacks that work on an
// entity apply these answers to it; the two without an entity are complete callbacks here.
//
// Words used:
//   move:    w4, w5 target centre; w7 speed in 1/100 pixel per step (written); w8 maximum speed
//            (0 = none); w9 acceleration per step; w10 growth per mille per step
//   fade:    w7 alpha step x 100 (signed); w8 target alpha x 100
//   wait:    w1 duration in ms; w6 started flag; w7 start time
//   frames:  w1 time limit (mode 0) or elapsed time (mode 2); w2 start time; w3 next interval;
//            w6 step count; w7 mode; w8 mode argument
//   resize:  w7, w8 target width, height; w9, w10 width, height step
//   repeat:  w1 repetitions left; w19, w20, w21 the event {code, data, target}

#include "engine/core/ApplyParams.h"

#include <cstdint>
#include <optional>

namespace engine {

class Entity;
class GameCore;

struct StepPoint
{
    int x { 0 };
    int y { 0 };
    friend bool operator==(const StepPoint&, const StepPoint&) = default;
};

// One step of a move of the centre `at` towards (w4, w5): the new centre, or nothing when the
// centre is already there (the effect is finished). Updates the speed after the move. A step
// that cannot move (below one pixel) and whose speed cannot grow goes straight to the target.
std::optional<StepPoint> MoveTowards(StepPoint at, ApplyParams& p);

struct FadeStep
{
    bool finished { false };
    std::optional<double> alpha; // the new alpha when it changes
};
// One step of a fade from the current alpha towards w8 / 100.
FadeStep FadeTowards(double alpha, const ApplyParams& p);

// One step of a resize from the current size towards (w7, w8): the new size, or nothing when the
// size is already there. A step of 0 goes straight to the target.
std::optional<StepPoint> ResizeTowards(StepPoint size, const ApplyParams& p);

// The frame operations of a sprite that the frame animation needs.
class SpriteFrames
{
public:
    virtual ~SpriteFrames() = default;
    virtual bool HasImage() const = 0;
    virtual int GetFrame() const = 0;
    virtual int GetFrameCount() const = 0;
    virtual void SetFrame(int frame) = 0;
    // Shows the next frame and returns its duration in ms.
    virtual int NextFrame() = 0;
    // Shows the frame the elapsed time falls in; its duration when the frame changed, else 0.
    virtual int FrameAtTime(std::uint32_t elapsed) = 0;
};

namespace frames_mode {
inline constexpr int kByTime = 0;
inline constexpr int kSingleSteps = 1;
inline constexpr int kForDuration = 2;
inline constexpr int kOneFrame = 3;
} // namespace frames_mode

// One step of a sprite frame animation; nonzero when finished.
int StepFrames(SpriteFrames& sprite, ApplyParams& p, std::uint32_t now, int frame_interval);

// Finished at its first step: an Apply that only waits for its turn and its interval.
int ReturnOne(Entity* target, ApplyParams* p, GameCore* core, std::uint32_t now);
// Finished once w1 ms have passed since its first step.
int ApplyWait(Entity* target, ApplyParams* p, GameCore* core, std::uint32_t now);
// Posts the event {w19, w20, w21} once per step for w1 steps and finishes on the step after the
// last post. The event data stays the Apply's: each post lends it, the Apply frees it at its end
// (a step after the last post, so a queued post has been pumped before then).
int ApplyRepeatEvent(Entity* target, ApplyParams* p, GameCore* core, std::uint32_t now);

} // namespace engine
