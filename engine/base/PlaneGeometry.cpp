/*
 * Classifies how two segments meet and turns integer points about a centre. Intersection rests on
 * the signs of cross products, which tell on which side of one segment's line the other's ends
 * lie. Rotation works in doubles, then rounds and clamps back to 32 bits.
 */
#include "engine/base/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

constexpr double kEpsilon = 1e-7;

int Sign(double v)
{
    if (std::fabs(v) < kEpsilon)
        return 0;
    return v > 0 ? 1 : -1;
}

double Cross(double ux, double uy, double vx, double vy)
{
    return ux * vy - uy * vx;
}

// The point (px, py) lies between the ends (ax, ay) and (bx, by) of a segment it is collinear with.
bool Between(double px, double py, double ax, double ay, double bx, double by)
{
    // Seen from a point between the ends, the ends lie in opposite directions and the product is
    // negative; at an end it is 0.
    double dot = (ax - px) * (bx - px) + (ay - py) * (by - py);
    return std::fabs(dot) < kEpsilon || dot <= 0;
}

} // namespace

SegmentRelation SegmentIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                 double y4, PointD* out)
{
    double c1 = Cross(x2 - x1, y2 - y1, x3 - x1, y3 - y1);
    double c2 = Cross(x2 - x1, y2 - y1, x4 - x1, y4 - y1);
    int d1 = Sign(c1);
    int d2 = Sign(c2);
    int d3 = Sign(Cross(x4 - x3, y4 - y3, x1 - x3, y1 - y3));
    int d4 = Sign(Cross(x4 - x3, y4 - y3, x2 - x3, y2 - y3));
    if (d1 * d2 < 0 && d3 * d4 < 0) {
        if (out) {
            // The signed distances c1 and c2 weight the ends of P3P4. For (0,0)-(4,0) and
            // (1,-1)-(5,3), c1 = -4 and c2 = 12, so x = (12 + 20) / 16 = 2 and y = 0. Opposite
            // signs keep the divisor away from zero.
            out->x = (x3 * c2 - x4 * c1) / (c2 - c1);
            out->y = (y3 * c2 - y4 * c1) / (c2 - c1);
        }
        return SegmentRelation::Cross;
    }
    // A zero sign only puts the end point on the other's infinite line, so Between must confirm
    // it. Overlapping collinear segments therefore also count as Touch.
    if ((d1 == 0 && Between(x3, y3, x1, y1, x2, y2)) || (d2 == 0 && Between(x4, y4, x1, y1, x2, y2)) ||
        (d3 == 0 && Between(x1, y1, x3, y3, x4, y4)) || (d4 == 0 && Between(x2, y2, x3, y3, x4, y4)))
        return SegmentRelation::Touch;
    return SegmentRelation::Apart;
}

std::int32_t RoundHalfAway(double v)
{
    // 2.5 gives 3 and -2.5 gives -3. NaN must be caught before the cast, which is undefined for
    // it.
    double r = std::trunc(v > 0 ? v + 0.5 : v - 0.5);
    if (std::isnan(r))
        return 0;
    // Far-off points are pinned to the int32 range instead of overflowing.
    return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

namespace {

std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

Point RotatePoint(Point p, std::int32_t cx, std::int32_t cy, double angle, int counter_clockwise)
{
    if (angle == 0)
        return p;
    double r = angle * kPi / 180;
    double c = std::cos(r);
    double s = std::sin(r);
    double x = static_cast<double>(p.x) - cx;
    // Flipped so that y points up for the formulas; the subtraction in the result flips it back.
    // Turning (10, 0) clockwise by 90 about (0, 0) gives rx = 0, ry = -10 and so (0, 10), below
    // the centre on the screen.
    double y = static_cast<double>(cy) - p.y;
    double rx = counter_clockwise == 0 ? x * c + y * s : x * c - y * s;
    double ry = counter_clockwise == 0 ? y * c - x * s : x * s + y * c;
    // Added in 64 bits, since centre plus offset can leave the 32-bit range.
    return Point { Clamp32(static_cast<std::int64_t>(cx) + RoundHalfAway(rx)),
                   Clamp32(static_cast<std::int64_t>(cy) - RoundHalfAway(ry)) };
}

PointD RotatePointD(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy, double angle,
                    int counter_clockwise)
{
    Point p = RotatePoint(Point { x, y }, cx, cy, angle, counter_clockwise);
    return PointD { static_cast<double>(p.x), static_cast<double>(p.y) };
}

} // namespace engine
