#pragma once
// The transform block of an entity: the part the display list positions, tests and draws by.
// `Entity::GetState` hands out a copy of it, and the mouse control copies it whole into its
// events, so its layout is fixed: a double, then thirteen 32-bit words, padded to 64 bytes.

#include "engine/base/Rect.h"

#include <cstddef>
#include <cstdint>

namespace engine {

// Display flags of a transform.
namespace display_flag {
inline constexpr std::uint32_t kClipRect = 0x2;     // the clip rectangle is in force
inline constexpr std::uint32_t kPixelHitTest = 0x4; // hit tests look at the pixel
inline constexpr std::uint32_t kOpaqueMask = 0x8;   // draw only over opaque destination pixels
inline constexpr std::uint32_t kVisible = 0x10;     // set with kOnScreen while the item is visible
inline constexpr std::uint32_t kSmooth = 0x20;      // bilinear rotation
inline constexpr std::uint32_t kInvertMask = 0x800; // draw as an inverting mask
inline constexpr std::uint32_t kOnScreen = 0x10000000;
} // namespace display_flag

struct EntityTransform
{
    double angle { 0.0 };      // degrees; positive turns counter-clockwise on screen
    std::int32_t view_x { 0 }; // centre relative to the layer's view, written by the display list
    std::int32_t view_y { 0 };
    std::int32_t x { 0 }; // centre in world coordinates
    std::int32_t y { 0 };
    std::int32_t z { 0 }; // draw order inside the display layer, also the hit-test level
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    std::int32_t radius { 0 }; // bounding radius of a rotated item; computed when 0 or less
    std::uint32_t flags { 0 }; // display_flag bits
    Rect clip {};              // used when display_flag::kClipRect is set
};

static_assert(sizeof(EntityTransform) == 64);
static_assert(offsetof(EntityTransform, view_x) == 8);
static_assert(offsetof(EntityTransform, x) == 16);
static_assert(offsetof(EntityTransform, z) == 24);
static_assert(offsetof(EntityTransform, width) == 28);
static_assert(offsetof(EntityTransform, radius) == 36);
static_assert(offsetof(EntityTransform, flags) == 40);
static_assert(offsetof(EntityTransform, clip) == 44);

} // namespace engine
