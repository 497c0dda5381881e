#pragma once
// Plane geometry of the engine: segment intersection and point rotation. Angles are degrees with
// pi taken as 3.14159; y grows downwards on the screen.

#include <cstdint>

namespace engine {

struct Point
{
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    friend bool operator==(const Point&, const Point&) = default;
};

struct PointD
{
    double x { 0.0 };
    double y { 0.0 };
};

inline constexpr double kPi = 3.14159;

enum class SegmentRelation : int
{
    Apart = 0,
    Cross = 1,
    Touch = 2
};

// Relation of P1P2 and P3P4 (tolerance 1e-7): Cross at one inner point (written to *out when
// given), Touch when an end point lies on the other segment, else Apart.
SegmentRelation SegmentIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                 double y4, PointD* out = nullptr);

// p turned about (cx, cy) by angle degrees; counter_clockwise 0 turns clockwise on the screen.
// Coordinates are rounded half away from zero.
Point RotatePoint(Point p, std::int32_t cx, std::int32_t cy, double angle, int counter_clockwise);
// The same rounded point as doubles.
PointD RotatePointD(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy, double angle,
                    int counter_clockwise);

// Rounds half away from zero (0.5 is added to positive values, subtracted from others).
std::int32_t RoundHalfAway(double v);

} // namespace engine
