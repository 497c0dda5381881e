#include "engine/pixels/RotationScan.h"

#include "engine/pixels/BlitGeometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

Span ClipSpan(int origin, int side, int clip_first, int clip_last)
{
    return Span { std::max(0, clip_first - origin), std::min(side, clip_last - origin) };
}

NearestGeometry::NearestGeometry(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
    : radius(static_cast<int>(BoundingRadius(s.w, s.h))), half_w((s.w + 1) / 2), half_h((s.h + 1) / 2),
      x_lo(-half_w * 1024), x_hi((s.w - half_w) * 1024), y_lo((half_h - s.h + 1) * 1024),
      y_hi((half_h + 1) * 1024)
{
    const double theta = style.angle * 3.14159 / 180;
    c = static_cast<int>(std::cos(theta) * 1024);
    sn = static_cast<int>(std::sin(theta) * 1024);
    cols = ClipSpan(t.x, 2 * radius, t.clip.left, t.clip.right);
    rows = ClipSpan(t.y, 2 * radius, t.clip.top, t.clip.bottom);
}

SmoothGeometry::SmoothGeometry(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
    : radius(static_cast<int>(BoundingRadius(s.w, s.h))), centre_x(static_cast<std::int64_t>(s.w + 1) << 15),
      centre_y(static_cast<std::int64_t>(s.h + 1) << 15), x_end(static_cast<std::int64_t>(s.w) << 16),
      y_end(static_cast<std::int64_t>(s.h) << 16)
{
    const double theta = style.angle * 3.14159 / 180;
    c = static_cast<std::int64_t>(std::cos(theta) * 65536);
    sn = static_cast<std::int64_t>(std::sin(theta) * 65536);
    cols = ClipSpan(t.x, 2 * radius, t.clip.left, t.clip.right);
    rows = ClipSpan(t.y, 2 * radius, t.clip.top, t.clip.bottom);
}

} // namespace engine
