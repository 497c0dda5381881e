#pragma once
// The record the mouse control keeps about the cursor, the buttons and the keys, and hands to
// every listener as the data of its events (a copy owned by the event). Thirty 32-bit words:
// readers take the cursor entity from word 0, the control under it from word 3, the position from
// words 5 and 6, the movement from words 7 and 8 and the key held from word 27.

#include "engine/pixels/EntityTransform.h"

#include <cstddef>
#include <cstdint>

namespace engine {

// Bits of MouseState::flags.
namespace mouse_flag {
inline constexpr std::uint32_t kLeftHeld = 0x10;
inline constexpr std::uint32_t kRightHeld = 0x20;
inline constexpr std::uint32_t kMoved = 0x1000; // a move changed the position and no control has taken it yet
inline constexpr std::uint32_t kLongHover = 0x10000;
inline constexpr std::uint32_t kThirdHeld = 0x80000;
} // namespace mouse_flag

// Added to MouseState::key_flags while a held key repeats.
inline constexpr std::uint32_t kKeyRepeatFlag = 0x10000000;

struct MouseState
{
    std::int32_t hovered_entity { 0 }; // entity under the cursor, 0 when none
    std::int32_t hit_entity { 0 };     // found by the latest hit test
    std::int32_t pressed_entity { 0 }; // holds the press capture, 0 when none
    std::int32_t hovered_control { 0 };
    std::uint32_t flags { 0 }; // mouse_flag bits
    std::int32_t x { 0 };      // logical coordinates
    std::int32_t y { 0 };
    std::int32_t dx { 0 }; // change at the latest move
    std::int32_t dy { 0 };
    std::int32_t spare { 0 };
    EntityTransform entity_state {}; // the hovered entity's transform, taken when the cursor entered it
    std::uint32_t key_flags { 0 };
    std::int32_t key_held { 0 };     // 0 when none
    std::int32_t key_released { 0 }; // 0 once that key is down again
    std::int32_t key_count { 0 };    // repeat count of the latest key-down
};

static_assert(sizeof(MouseState) == 120);
static_assert(offsetof(MouseState, hovered_control) == 3 * 4);
static_assert(offsetof(MouseState, x) == 5 * 4);
static_assert(offsetof(MouseState, dx) == 7 * 4);
static_assert(offsetof(MouseState, entity_state) == 10 * 4);
static_assert(offsetof(MouseState, key_held) == 27 * 4);
static_assert(offsetof(MouseState, key_count) == 29 * 4);

} // namespace engine
