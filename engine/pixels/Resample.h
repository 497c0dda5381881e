#pragma once
// Nearest-neighbour resampling in 10-bit steps, done once per scaled blit (never per pixel in the
// blend loops) and by text canvases that change size.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// The largest picture a resample makes (pixels).
inline constexpr std::int64_t kMaxResamplePixels = std::int64_t { 1 } << 26;

// New nw × nh 32-bit pixels from the source rectangle (sx, sy, sw, sh) of a picture `stride`
// pixels wide and `height` rows high: xs = (sw << 10) / nw, pixel (i, j) = source
// (sx + min((i·xs) >> 10, sw − 1), sy + min((j·ys) >> 10, sh − 1)). Empty when a new size is 0 or
// less, the new picture would be too large, or the rectangle does not lie inside the source.
std::vector<std::uint32_t> ResampleImage(const std::uint32_t* pixels, int stride, int height, int sx, int sy,
                                         int sw, int sh, int nw, int nh);

// A rectangle of a picture whose pixels take 1, 2 or 4 bytes (the picture is borrowed).
struct ResampleSource
{
    const std::uint8_t* pixels { nullptr };
    int bytes_per_pixel { 4 };
    int stride { 0 }; // pixels per row
    int rows { 0 };
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
};

// A resampled picture's bytes, each one written by the resample (none cleared first); null when
// the resample was refused.
using ScaledPixels = std::unique_ptr<std::uint8_t[]>;

// The same as ResampleImage over any of those pixel sizes; the result has the source's layout.
ScaledPixels ResamplePixels(const ResampleSource& source, int new_width, int new_height);

// The same for 32-bit pixels written straight into a buffer whose rows are `out_stride` pixels
// apart, from `out` on (which has room for them); false, writing nothing, where ResamplePixels
// would refuse.
bool ResampleOnto(const ResampleSource& source, int new_width, int new_height, std::uint32_t* out,
                  int out_stride);

// The same for palette pictures of 1 (index) or 2 (index, alpha) bytes per pixel; the result has
// the source's layout.
ScaledPixels ResamplePalette(const std::uint8_t* pixels, int bytes_per_pixel, int stride, int height, int sx,
                             int sy, int sw, int sh, int nw, int nh);

} // namespace engine
