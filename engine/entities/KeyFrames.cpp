/*
 * Turns clock time into the current key of a quad animation and builds the lists it plays. A step
 * scales the time since the pass began by the speed, takes off whole passes while moving through
 * repeats and chained lists, then walks the keys to the one that covers the rest. The key index
 * and its offset carry over between steps, so they must change together.
 */
#include "engine/entities/KeyFrames.h"

#include "engine/base/EngineClock.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace engine {

namespace {

// The rewind goes to the first key of the list reached last, since the list pointer is not moved
// back along the chain. Start 0 makes the next step begin a new pass.
int EndAnimation(FrameListState& state)
{
    state.current = 0;
    state.flags &= ~frame_flag::kPlaying;
    if (!(state.flags & frame_flag::kRewindAtEnd))
        return keyframe_result::kNoKey;
    state.key_index = 0;
    state.offset = 0;
    state.start = 0;
    return (state.flags & frame_flag::kEndEvent) ? keyframe_result::kEnded : keyframe_result::kKey;
}

void ShowKey(FrameListState& state, const FrameKey& key)
{
    state.current = 1;
    state.image = key.image;
    state.x = key.x;
    state.y = key.y;
    state.width = state.list->frame_width;
    state.height = state.list->frame_height;
}

} // namespace

int StepKeyframes(FrameListState& state, std::uint32_t now)
{
    if (state.start == 0)
        state.start = now;
    if (!(state.flags & frame_flag::kPlaying)) {
        // Moves the start along with the clock, so that at speed 1 play resumes at the beginning
        // of the current key.
        state.start = now - static_cast<std::uint32_t>(state.offset);
        return keyframe_result::kPaused;
    }
    if (state.speed == 0.0)
        return keyframe_result::kNoKey;
    std::int64_t elapsed = static_cast<std::int64_t>(TicksSince(now, state.start) * state.speed);
    while (state.list && elapsed >= state.list->total) {
        const std::int32_t total = state.list->total;
        if (total <= 0)
            return EndAnimation(state);
        // The start is in clock time and the total in scaled time. At speed 2 with a total of 400,
        // 300 ms give elapsed 600: the start moves by 200 and 200 remain.
        state.start += static_cast<std::uint32_t>(static_cast<std::int64_t>(total / state.speed));
        elapsed -= total;
        state.key_index = 0;
        state.offset = 0;
        if (state.repeats > 0)
            state.repeats -= 1;
        else if (state.list->next)
            state.list = state.list->next;
        else if (!(state.flags & frame_flag::kLoop))
            return EndAnimation(state);
    }
    if (!state.list) {
        state.current = 0;
        return keyframe_result::kNoKey;
    }
    const int count = state.list->count();
    // The search resumes at the stored key. With durations 100 and 50 and elapsed 120, key 0 ends
    // at 100 and is passed; key 1 ends at 150 and is shown.
    for (int i = std::max(state.key_index, 0); i < count; ++i) {
        const FrameKey& key = state.list->keys[static_cast<std::size_t>(i)];
        if (static_cast<std::int64_t>(state.offset) + key.duration > elapsed) {
            state.key_index = i;
            ShowKey(state, key);
            return keyframe_result::kKey;
        }
        state.offset += key.duration;
        state.key_index = i + 1;
    }
    state.current = 0;
    return keyframe_result::kNoKey;
}

void SumKeyDurations(FrameList& list)
{
    std::int64_t total = 0;
    for (const FrameKey& key : list.keys)
        total += std::max(key.duration, 0);
    list.total =
        static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

void InitFrameTable(FrameList& list, int count, std::int32_t image, int frame_width, int frame_height,
                    int duration)
{
    count = std::clamp(count, 0, kMaxFrameTableKeys);
    list.frame_width = frame_width;
    list.frame_height = frame_height;
    list.keys.assign(static_cast<std::size_t>(count), FrameKey {});
    for (int i = 0; i < count; ++i)
        list.keys[static_cast<std::size_t>(i)] =
            FrameKey { image, static_cast<std::int32_t>(static_cast<std::int64_t>(i) * frame_width), 0,
                       duration };
    // A total of 0 ends the animation at its first playing step, so SumKeyDurations must run
    // before the list is played.
    list.total = 0;
    list.spare = 0;
    list.next = nullptr;
}

} // namespace engine
