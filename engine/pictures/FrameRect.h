#pragma once
// A rectangle of a picture resource, as the engine hands one out for a frame of a strip: the
// image's resource id and the rectangle in its pixels.

#include <cstdint>

namespace engine {

struct FrameRect
{
    std::int32_t image { 0 }; // resource id, 0 = none
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    const std::uint32_t* pixels { nullptr }; // not read by the drawing operations
};

} // namespace engine
