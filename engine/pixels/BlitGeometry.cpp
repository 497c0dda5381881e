/*
 * Works out where an item lands on the buffer and which part of it may be drawn, from the
 * transform's centre, size, angle and clip rectangle.
 */
#include "engine/pixels/BlitGeometry.h"

#include <cmath>

namespace engine {

double BoundingRadius(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0.0;
    // Integer halves round odd sizes up: 5 × 3 gives 3 and 2, so √13 + 0.5 ≈ 4.1, truncated to 4.
    double hw = (width + 1) / 2;
    double hh = (height + 1) / 2;
    return std::sqrt(hw * hw + hh * hh) + 0.5;
}

Rect TransformBounds(EntityTransform& t)
{
    if (t.angle == 0.0) {
        std::int32_t left = t.view_x - (t.width + 1) / 2;
        std::int32_t top = t.view_y - (t.height + 1) / 2;
        return Rect { left, top, left + t.width, top + t.height };
    }
    // A positive radius is reused as it stands, so it must be reset to 0 after a size change.
    if (t.radius <= 0)
        t.radius = static_cast<std::int32_t>(BoundingRadius(t.width, t.height));
    return Rect { t.view_x - t.radius, t.view_y - t.radius, t.view_x + t.radius, t.view_y + t.radius };
}

Rect ClipRectForItem(const PixelBuffer& buffer, const EntityTransform& t)
{
    Rect whole { 0, 0, buffer.width, buffer.height };
    if (!(t.flags & display_flag::kClipRect))
        return whole;
    std::int32_t dx = t.x - t.view_x;
    std::int32_t dy = t.y - t.view_y;
    Rect clip { t.clip.left + dx, t.clip.top + dy, t.clip.right + dx, t.clip.bottom + dy };
    return whole.intersected(clip);
}

} // namespace engine
