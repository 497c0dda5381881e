#pragma once
// An integer rectangle, left and top inside, right and bottom outside (as a Windows RECT).

#include <algorithm>
#include <cstdint>

namespace engine {

struct Rect
{
    std::int32_t left { 0 };
    std::int32_t top { 0 };
    std::int32_t right { 0 };
    std::int32_t bottom { 0 };

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(std::int32_t x, std::int32_t y) const
    {
        return x >= left && x < right && y >= top && y < bottom;
    }
    // The common part; empty (all zero) when they do not overlap.
    Rect intersected(const Rect& o) const
    {
        Rect r { std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                 std::min(bottom, o.bottom) };
        return r.empty() ? Rect {} : r;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

static_assert(sizeof(Rect) == 16);

} // namespace engine
