#pragma once
// The key-frame timeline of quad animations: StepKeyframes advances a FrameListState with the
// clock through its lists (repeats, the next list, looping), SumKeyDurations and InitFrameTable
// build lists.

#include "engine/entities/FrameList.h"

#include <cstdint>

namespace engine {

// Results of StepKeyframes.
namespace keyframe_result {
inline constexpr int kNoKey = 0;      // no key is current (or speed 0: nothing changed)
inline constexpr int kKey = 1;        // a key is current; with flag 0x40: the animation ended
inline constexpr int kPaused = 2;     // not playing: the place is kept
inline constexpr int kEnded = 0x1000; // ended with flags 0x40 and 0x20
} // namespace keyframe_result

// Advances the state to `now`. A list whose keys last 0 ms in total ends the animation (it would
// otherwise wrap for ever).
int StepKeyframes(FrameListState& state, std::uint32_t now);

// Sets the list's total to the sum of its key durations (negative keys count as 0).
void SumKeyDurations(FrameList& list);

// The most keys a list made by InitFrameTable holds.
inline constexpr int kMaxFrameTableKeys = 4096;

// Makes `count` equal keys along one horizontal strip: key i = {image, i x frame width, 0,
// duration}; total, spare and next become 0. count is cut to 0 … kMaxFrameTableKeys.
void InitFrameTable(FrameList& list, int count, std::int32_t image, int frame_width, int frame_height,
                    int duration);

} // namespace engine
