/*
 * Blends a linked list of single points into a pixel buffer, weighting each by its own alpha and
 * one overall alpha. Points are clipped first to the area in world coordinates, then to the
 * buffer.
 */
#include "engine/entities/PointList.h"

#include "engine/pixels/PixelLoops.h"

namespace engine {

namespace {

std::uint32_t BlendByte(std::uint32_t c, std::uint32_t d, std::uint32_t a)
{
    // The shift divides by 256, not 255, so c = 255 with a = 255 gives 65025 >> 8 = 254.
    return (c * a + d * (255 - a)) >> 8;
}

} // namespace

void DrawPointList(PixelBuffer& destination, Point origin, Rect area, const PointItem* points, double alpha)
{
    // Written as a negated comparison so that a NaN alpha draws nothing too.
    if (!(alpha > 0) || destination.empty())
        return;
    const std::uint32_t ga = AlphaByte(alpha);
    for (const PointItem* p = points; p; p = p->next) {
        if (!area.contains(p->x, p->y))
            continue;
        // Widened to 64 bits because the difference of two far-apart 32-bit coordinates can
        // overflow.
        std::int64_t x = static_cast<std::int64_t>(p->x) - origin.x;
        std::int64_t y = static_cast<std::int64_t>(p->y) - origin.y;
        if (x < 0 || y < 0 || x >= destination.width || y >= destination.height)
            continue;
        std::uint8_t* bytes = PixelAddress(destination, static_cast<int>(x), static_cast<int>(y));
        std::uint32_t pa = p->alpha;
        for (int k = 0; k < 3; ++k) {
            std::uint32_t c = p->colour[k];
            if (ga == 255)
                bytes[k] = static_cast<std::uint8_t>(pa == 255 ? c : (c * pa + (255 - pa) * bytes[k]) >> 8);
            else
                bytes[k] = static_cast<std::uint8_t>(BlendByte(c, bytes[k], (pa * ga) >> 8));
        }
        bytes[3] = 255;
    }
}

} // namespace engine
