#pragma once
// The row kernels of the pixel loops as one table of functions per instruction set: the
// per-pixel rows (every processor), SSE2, AVX2 and AVX-512, each set's rows in a file of its own
// built for that set. The table for the widest set the processor runs is chosen once at start;
// RowsFor gives the one for a narrower cap, so that tests and benchmarks can run a smaller
// machine's rows. Every set draws exactly what the per-pixel rows draw.
//
// An entry left null means the set has no rows of that kind: the loops then take the per-pixel
// path (nearest and smooth rotations) or the next narrower set's rows (the gathers).

#include "engine/pixels/PixelLoops.h"
#include "engine/pixels/PixelRules.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {

struct NearestGeometry;
struct SmoothGeometry;

// h rows of w pixels from s (s_stride bytes apart) onto d (d_stride pixels apart).
using OverRowsFn = void (*)(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s,
                            std::size_t s_stride, int w, int h, std::uint32_t ga);
using KeyedRowsFn = void (*)(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s,
                             std::size_t s_stride, int w, int h);
// Every row of a rotation of 32-bit pixels, each row's stretch inside the source drawn whole.
using NearestRowsFn = void (*)(const LoopTarget& t, const LoopSource& s, const NearestGeometry& g,
                               std::uint32_t ga);
using SmoothRowsFn = void (*)(const LoopTarget& t, const LoopSource& s, const SmoothGeometry& g,
                              std::uint32_t ga);
// The nearest samples of n columns of a rotated row into `out`: column k reads source
// (x0 + ((ax + k·c) >> 10), y0 − ((ay − k·sn) >> 10)), every one inside the source. Returns how
// many it gathered; the caller gathers the rest.
using GatherNearestFn = int (*)(const LoopSource& s, int x0, int y0, int ax, int ay, int c, int sn, int n,
                                std::uint32_t* out);

struct SmoothRows
{
    SmoothRowsFn draw { nullptr };
    int min_width { 1 }; // narrower sources take the per-pixel path
};

struct PixelRows
{
    // Over with the source alpha (full), scaled by the global alpha (scaled), both skipping
    // pixels of alpha 0; and the smooth loops' samples, scaled and every one blended.
    OverRowsFn over_full { nullptr };
    OverRowsFn over_scaled { nullptr };
    OverRowsFn over_samples { nullptr };
    // Every pixel whose alpha is not 0 copied, all four bytes.
    KeyedRowsFn keyed { nullptr };
    // Nearest rotations by the keyed rule, by Over at full alpha and by Over scaled by ga.
    NearestRowsFn nearest_keyed { nullptr };
    NearestRowsFn nearest_over_full { nullptr };
    NearestRowsFn nearest_over_scaled { nullptr };
    GatherNearestFn gather_nearest { nullptr };
    SmoothRows smooth {};
};

// The rows for a vector width cap (kAllVectors: the widest the processor runs; 0: per pixel).
const PixelRows& RowsFor(int bits);

// Each set's own rows (x86-64), its missing entries null.
#if defined(__x86_64__)
extern const PixelRows kSse2Rows;
extern const PixelRows kAvx2Rows;
extern const PixelRows kAvx512Rows;
#endif

// ---- The per-pixel rows, which are every set's twins and finish the rows a set leaves.

// Over on the pixels [from, w) of a row; with kSkipClear pixels of alpha 0 leave the destination
// alone.
template <bool kFull, bool kSkipClear>
[[gnu::always_inline]] inline void OverPixels(std::uint32_t* d, const std::uint8_t* s, int from, int w,
                                              std::uint32_t ga)
{
    for (int i = from; i < w; ++i) {
        std::uint32_t p;
        std::memcpy(&p, s + static_cast<std::size_t>(i) * 4, 4);
        if (!kSkipClear || (p >> 24))
            pixel::Over(d[i], p, kFull ? (p >> 24) : (((p >> 24) * ga) >> 8));
    }
}

// The keyed copy of the pixels [from, w) of a row.
[[gnu::always_inline]] inline void KeyedPixels(std::uint32_t* d, const std::uint8_t* s, int from, int w)
{
    for (int i = from; i < w; ++i) {
        std::uint32_t p;
        std::memcpy(&p, s + static_cast<std::size_t>(i) * 4, 4);
        if (p >> 24)
            d[i] = p;
    }
}

} // namespace engine
