#pragma once
// Point lists: single blended pixels in world coordinates, kept as a linked list of items (the
// point-list entity keeps them in a block pool).

#include "engine/base/PlaneGeometry.h"
#include "engine/base/Rect.h"
#include "engine/pixels/PixelBuffer.h"

#include <cstdint>

namespace engine {

struct PointItem
{
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::uint8_t colour[3] {}; // written to the pixel's bytes 0, 1, 2 (blue, green, red)
    std::uint8_t alpha { 255 };
    PointItem* next { nullptr };
};

// Draws every point with area.left ≤ x < area.right and area.top ≤ y < area.bottom at the
// destination pixel (x − origin.x, y − origin.y); the pixel's alpha becomes 255. A point whose
// pixel lies outside the destination is skipped. Alpha is clamped to [0, 1]; alpha ≤ 0 draws
// nothing.
void DrawPointList(PixelBuffer& destination, Point origin, Rect area, const PointItem* points, double alpha);

} // namespace engine
