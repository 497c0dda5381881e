#pragma once
// The key-frame timeline of quad animations: a FrameList is one strip of keys of one frame size;
// lists can be chained through `next`. A FrameListState is the data of a quad animation entity,
// advanced with the clock by `StepKeyframes`. The state borrows the lists it plays; a list handed
// over with kOwnsLists is also held in `owned_list` and freed with the state.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct FrameKey
{
    std::int32_t image { 0 }; // image resource id
    std::int32_t x { 0 };     // source x, y
    std::int32_t y { 0 };
    std::int32_t duration { 0 }; // ms
};

struct FrameList
{
    std::int32_t frame_width { 0 };
    std::int32_t frame_height { 0 };
    std::vector<FrameKey> keys;
    std::int32_t total { 0 }; // sum of the key durations (`SumKeyDurations`)
    std::int32_t spare { 0 };
    FrameList* next { nullptr }; // the list that follows, none at the end; not owned by the list

    std::int32_t count() const { return static_cast<std::int32_t>(keys.size()); }
};

namespace frame_flag {
inline constexpr std::uint32_t kPlaying = 0x1;
inline constexpr std::uint32_t kAdvancedWhenDrawn = 0x2; // the renderer steps it to the frame time
inline constexpr std::uint32_t kLoop = 0x8;              // loop the last list
inline constexpr std::uint32_t kOwnsLists = 0x10;        // lists and keys are released with it
inline constexpr std::uint32_t kEndEvent = 0x20;
inline constexpr std::uint32_t kRewindAtEnd = 0x40;
} // namespace frame_flag

struct FrameListState
{
    std::int32_t current { 0 };  // 1 while a key is current
    FrameList* list { nullptr }; // the list playing now (borrowed: it moves along `next`)
    std::uint32_t start { 0 };   // start of the current pass in ms, 0 = not started
    std::int32_t key_index { 0 };
    std::int32_t offset { 0 };  // sum of the durations of the keys before key_index
    std::int32_t repeats { 0 }; // extra passes of the current list still to play
    std::int32_t image { 0 };   // image id and source x, y of the current key
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::int32_t width { 0 }; // frame size of the current list
    std::int32_t height { 0 };
    std::int32_t spare { 0 };
    double speed { 1.0 };      // time factor
    std::uint32_t flags { 0 }; // frame_flag bits
    std::int32_t spare2 { 0 };
    std::unique_ptr<FrameList> owned_list; // the list handed over with kOwnsLists, if any
};

} // namespace engine
