#include "engine/pixels/Resample.h"

#include "engine/pixels/PixelLoops.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace engine {

namespace {

bool SizesAccepted(const ResampleSource& s, int nw, int nh)
{
    if (nw <= 0 || nh <= 0 || static_cast<std::int64_t>(nw) * nh > kMaxResamplePixels)
        return false;
    return s.x >= 0 && s.y >= 0 && s.width > 0 && s.height > 0 &&
           static_cast<std::int64_t>(s.x) + s.width <= s.stride &&
           static_cast<std::int64_t>(s.y) + s.height <= s.rows;
}

// Source column (or row) of each new column: the 10-bit step, capped at the last one.
std::vector<int> SourceIndexes(int first, int source_size, int new_size)
{
    std::vector<int> indexes(static_cast<std::size_t>(new_size));
    std::int64_t step = (static_cast<std::int64_t>(source_size) << 10) / new_size;
    for (int i = 0; i < new_size; ++i)
        indexes[static_cast<std::size_t>(i)] =
            first + static_cast<int>(std::min<std::int64_t>((i * step) >> 10, source_size - 1));
    return indexes;
}

// One new row of n pixels: out[i] = row[columns[i]], each pixel one load and one store.
template <std::size_t Bytes>
void ExpandRow(std::uint8_t* out, const std::uint8_t* row, const int* columns, int n)
{
    for (int i = 0; i < n; ++i, out += Bytes)
        std::memcpy(out, row + static_cast<std::size_t>(columns[i]) * Bytes, Bytes);
}

#if defined(__x86_64__)
// The same for 32-bit pixels, eight at a time: the source columns of eight new ones are
// non-decreasing, and where they lie within eight of the first (always so when a picture grows)
// the eight source words are loaded at once and put in place by one permute; other groups go
// pixel by pixel. `readable` is how many words may be read from `row` on. Returns how many
// pixels it made (a multiple of 8).
__attribute__((target("avx2"))) int ExpandRowAvx2(std::uint32_t* out, const std::uint32_t* row,
                                                  const int* columns, int n, std::int64_t readable)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const int first = columns[i];
        if (columns[i + 7] - first > 7 || first + 8 > readable) {
            for (int k = i; k < i + 8; ++k)
                out[k] = row[columns[k]];
            continue;
        }
        const __m256i offsets = _mm256_sub_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i)), _mm256_set1_epi32(first));
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + first));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(words, offsets));
    }
    return i;
}
#endif

// A new row from its source row; `wide` where 256-bit vectors may run.
template <std::size_t Bytes>
void ResampleRow(std::uint8_t* out, const std::uint8_t* row, const int* columns, int nw,
                 [[maybe_unused]] std::int64_t readable, [[maybe_unused]] bool wide)
{
    int done = 0;
#if defined(__x86_64__)
    if constexpr (Bytes == 4)
        if (wide)
            done = ExpandRowAvx2(reinterpret_cast<std::uint32_t*>(out),
                                 reinterpret_cast<const std::uint32_t*>(row), columns, nw, readable);
#endif
    ExpandRow<Bytes>(out + static_cast<std::size_t>(done) * Bytes, row, columns + done, nw - done);
}

// Writes the nw × nh resampled pixels to `out`, rows `out_stride` pixels apart, which has room for
// them; Bytes is the pixel size.
template <std::size_t Bytes>
void ResampleInto(std::uint8_t* out, const ResampleSource& s, int nw, int nh, int out_stride)
{
    const std::size_t row_bytes = static_cast<std::size_t>(s.stride) * Bytes;
    const std::size_t out_row_bytes = static_cast<std::size_t>(out_stride) * Bytes;
    if (s.width == nw && s.height == nh) {
        // Same size: the rectangle row by row.
        for (int j = 0; j < nh; ++j)
            std::memcpy(out + static_cast<std::size_t>(j) * out_row_bytes,
                        s.pixels + static_cast<std::size_t>(s.y + j) * row_bytes +
                            static_cast<std::size_t>(s.x) * Bytes,
                        static_cast<std::size_t>(nw) * Bytes);
        return;
    }
    std::vector<int> columns = SourceIndexes(s.x, s.width, nw);
    std::vector<int> rows = SourceIndexes(s.y, s.height, nh);
    const bool wide = WidestVectorBits() >= 256;
    for (int j = 0; j < nh; ++j) {
        const std::uint8_t* row =
            s.pixels + static_cast<std::size_t>(rows[static_cast<std::size_t>(j)]) * row_bytes;
        // A row that repeats the one before (each source row appears at least once when growing)
        // is copied whole.
        if (j > 0 && rows[static_cast<std::size_t>(j)] == rows[static_cast<std::size_t>(j) - 1]) {
            std::memcpy(out, out - out_row_bytes, static_cast<std::size_t>(nw) * Bytes);
            out += out_row_bytes;
            continue;
        }
        // Words that may be read from the row's start: up to the end of the picture.
        const std::int64_t readable =
            (static_cast<std::int64_t>(s.rows) - rows[static_cast<std::size_t>(j)]) * s.stride;
        ResampleRow<Bytes>(out, row, columns.data(), nw, readable, wide);
        out += out_row_bytes;
    }
}

void ResampleInto(std::uint8_t* out, const ResampleSource& s, int nw, int nh)
{
    switch (s.bytes_per_pixel) {
    case 1:
        ResampleInto<1>(out, s, nw, nh, nw);
        break;
    case 2:
        ResampleInto<2>(out, s, nw, nh, nw);
        break;
    default:
        ResampleInto<4>(out, s, nw, nh, nw);
        break;
    }
}

} // namespace

std::vector<std::uint32_t> ResampleImage(const std::uint32_t* pixels, int stride, int height, int sx, int sy,
                                         int sw, int sh, int nw, int nh)
{
    const ResampleSource source {
        reinterpret_cast<const std::uint8_t*>(pixels), 4, stride, height, sx, sy, sw, sh
    };
    if (!pixels || !SizesAccepted(source, nw, nh))
        return {};
    std::vector<std::uint32_t> out(static_cast<std::size_t>(nw) * nh);
    ResampleInto(reinterpret_cast<std::uint8_t*>(out.data()), source, nw, nh);
    return out;
}

ScaledPixels ResamplePalette(const std::uint8_t* pixels, int bytes_per_pixel, int stride, int height, int sx,
                             int sy, int sw, int sh, int nw, int nh)
{
    if (bytes_per_pixel != 1 && bytes_per_pixel != 2)
        return nullptr;
    return ResamplePixels({ pixels, bytes_per_pixel, stride, height, sx, sy, sw, sh }, nw, nh);
}

bool ResampleOnto(const ResampleSource& source, int new_width, int new_height, std::uint32_t* out,
                  int out_stride)
{
    if (!source.pixels || !out || source.bytes_per_pixel != 4 || out_stride < new_width ||
        !SizesAccepted(source, new_width, new_height))
        return false;
    ResampleInto<4>(reinterpret_cast<std::uint8_t*>(out), source, new_width, new_height, out_stride);
    return true;
}

ScaledPixels ResamplePixels(const ResampleSource& source, int new_width, int new_height)
{
    const int bpp = source.bytes_per_pixel;
    if (!source.pixels || (bpp != 1 && bpp != 2 && bpp != 4) || !SizesAccepted(source, new_width, new_height))
        return nullptr;
    ScaledPixels out = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(new_width) * new_height * static_cast<std::size_t>(bpp));
    ResampleInto(out.get(), source, new_width, new_height);
    return out;
}

} // namespace engine
