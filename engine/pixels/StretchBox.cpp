#include "engine/pixels/StretchBox.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

namespace {

struct Span
{
    int first { 0 };
    int count { 1 };
};

// The source pixels [first, first + count) that target pixel i of `target` pixels covers.
std::vector<Span> Spans(int source, int target)
{
    std::vector<Span> spans(static_cast<std::size_t>(target));
    for (int i = 0; i < target; ++i) {
        const auto begin = static_cast<int>(static_cast<std::int64_t>(i) * source / target);
        const auto end = static_cast<int>(static_cast<std::int64_t>(i + 1) * source / target);
        spans[static_cast<std::size_t>(i)] = Span { std::min(begin, source - 1), std::max(end - begin, 1) };
    }
    return spans;
}

} // namespace

void StretchBox(const PixelSurface& source, PixelSurface& target)
{
    const int sw = source.width();
    const int sh = source.height();
    const int tw = target.width();
    const int th = target.height();
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
        return;
    const std::vector<Span> columns = Spans(sw, tw);
    const std::vector<Span> rows = Spans(sh, th);
    for (int y = 0; y < th; ++y) {
        const Span& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < tw; ++x) {
            const Span& column = columns[static_cast<std::size_t>(x)];
            std::uint64_t sum[4] = { 0, 0, 0, 0 };
            for (int sy = row.first; sy < row.first + row.count; ++sy)
                for (int sx = column.first; sx < column.first + column.count; ++sx) {
                    const std::uint32_t p = source.at(sx, sy);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (p >> (8 * c)) & 0xFFu;
                }
            const auto n = static_cast<std::uint64_t>(row.count) * static_cast<std::uint64_t>(column.count);
            std::uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= static_cast<std::uint32_t>((sum[c] + n / 2) / n) << (8 * c);
            target.at(x, y) = out;
        }
    }
}

} // namespace engine
