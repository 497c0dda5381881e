/*
 * Copies a rectangle out of a pixel buffer, scaled to a new size by picking the nearest earlier
 * source pixel, with no blending. The public functions check the arguments, allocate a tightly
 * packed result and hand it to one shared byte-copying routine. Null pixels, an unsupported pixel
 * width or rejected sizes give an empty vector. Strides count pixels, not bytes.
 */
#include "engine/Resample.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

bool SizesAccepted(int stride, int height, int sx, int sy, int sw, int sh, int nw, int nh)
{
    // The product is taken in 64 bits, so two large sizes cannot overflow int before the limit is
    // tested.
    if (nw <= 0 || nh <= 0 || static_cast<std::int64_t>(nw) * nh > kMaxResamplePixels)
        return false;
    // The rectangle must lie wholly inside the source: with stride 100 and sx 90, sw 10 passes and
    // 11 fails.
    return sx >= 0 && sy >= 0 && sw > 0 && sh > 0 && static_cast<std::int64_t>(sx) + sw <= stride &&
           static_cast<std::int64_t>(sy) + sh <= height;
}

// Source column (or row) of each new column: the 10-bit step, capped at the last one.
std::vector<int> SourceIndexes(int first, int source_size, int new_size)
{
    std::vector<int> indexes(static_cast<std::size_t>(new_size));
    // Shrinking or stretching 3 columns to 5 gives step 3072 / 5 = 614, so the offsets are 0, 0,
    // 1, 1, 2.
    std::int64_t step = (static_cast<std::int64_t>(source_size) << 10) / new_size;
    for (int i = 0; i < new_size; ++i)
        indexes[static_cast<std::size_t>(i)] =
            first + static_cast<int>(std::min<std::int64_t>((i * step) >> 10, source_size - 1));
    return indexes;
}

// Checks nothing itself: callers must have passed SizesAccepted and sized out for nw * nh pixels
// of bytes_per_pixel bytes.
template <typename Pixel>
void ResampleInto(Pixel* out, const std::uint8_t* pixels, int bytes_per_pixel, int stride, int sx, int sy,
                  int sw, int sh, int nw, int nh)
{
    const std::size_t row_bytes = static_cast<std::size_t>(stride) * bytes_per_pixel;
    if (sw == nw && sh == nh) {
        // Same size: the rectangle row by row.
        for (int j = 0; j < nh; ++j)
            std::memcpy(reinterpret_cast<std::uint8_t*>(out) +
                            static_cast<std::size_t>(j) * nw * bytes_per_pixel,
                        pixels + (sy + j) * row_bytes + static_cast<std::size_t>(sx) * bytes_per_pixel,
                        static_cast<std::size_t>(nw) * bytes_per_pixel);
        return;
    }
    std::vector<int> columns = SourceIndexes(sx, sw, nw);
    std::vector<int> rows = SourceIndexes(sy, sh, nh);
    auto* dest = reinterpret_cast<std::uint8_t*>(out);
    for (int j = 0; j < nh; ++j) {
        const std::uint8_t* row = pixels + rows[static_cast<std::size_t>(j)] * row_bytes;
        for (int i = 0; i < nw; ++i) {
            // Copying whole pixels as bytes keeps palette indexes intact and needs no alignment of
            // the source.
            std::memcpy(
                dest, row + static_cast<std::size_t>(columns[static_cast<std::size_t>(i)]) * bytes_per_pixel,
                static_cast<std::size_t>(bytes_per_pixel));
            dest += bytes_per_pixel;
        }
    }
}

} // namespace

std::vector<std::uint32_t> ResampleImage(const std::uint32_t* pixels, int stride, int height, int sx, int sy,
                                         int sw, int sh, int nw, int nh)
{
    if (!pixels || !SizesAccepted(stride, height, sx, sy, sw, sh, nw, nh))
        return {};
    std::vector<std::uint32_t> out(static_cast<std::size_t>(nw) * nh);
    ResampleInto(out.data(), reinterpret_cast<const std::uint8_t*>(pixels), 4, stride, sx, sy, sw, sh, nw,
                 nh);
    return out;
}

std::vector<std::uint8_t> ResamplePalette(const std::uint8_t* pixels, int bytes_per_pixel, int stride,
                                          int height, int sx, int sy, int sw, int sh, int nw, int nh)
{
    // Four-byte pixels are refused here, though ResamplePixels would take them.
    if (bytes_per_pixel != 1 && bytes_per_pixel != 2)
        return {};
    return ResamplePixels(pixels, bytes_per_pixel, stride, height, sx, sy, sw, sh, nw, nh);
}

std::vector<std::uint8_t> ResamplePixels(const std::uint8_t* pixels, int bytes_per_pixel, int stride,
                                         int height, int sx, int sy, int sw, int sh, int nw, int nh)
{
    if (!pixels || (bytes_per_pixel != 1 && bytes_per_pixel != 2 && bytes_per_pixel != 4) ||
        !SizesAccepted(stride, height, sx, sy, sw, sh, nw, nh))
        return {};
    // The size is in bytes, unlike ResampleImage, where each element is a pixel.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(nw) * nh * bytes_per_pixel);
    ResampleInto(out.data(), pixels, bytes_per_pixel, stride, sx, sy, sw, sh, nw, nh);
    return out;
}

} // namespace engine
