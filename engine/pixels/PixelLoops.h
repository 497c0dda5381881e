#pragma once
// The pixel loops behind BlitImage, one per source format and drawing mode, so that the inner
// loops hold no format or mode test. Unrotated loops clip once and walk rows; rotated loops scan
// the bounding square of side 2R (R = trunc(BoundingRadius(w, h))) and sample the source nearest
// in 10-bit fixed point; smooth loops sample bilinearly in 16.16 fixed point. The stretch of each
// rotated or smooth row whose samples land inside the source is stepped exactly from the row
// above; its samples are gathered and blended by the same row kernels as unrotated pictures (the
// nearest rows of 32-bit pixels by the keyed rule or by Over, and their smooth rows, are gathered
// and blended in registers with 256- or 512-bit vectors).
//
// Callers guarantee the source rectangle lies inside the source (x + w ≤ stride, y + h ≤ rows),
// the clip inside the destination, and a palette of 256 entries expanded to opaque pixel words.

#include "engine/base/Rect.h"
#include "engine/pixels/Colour.h"

#include <cstdint>

namespace engine {

// Vector widths of the row kernels, in bits.
inline constexpr int kAllVectors = 512;
// The widest the processor runs: 512, 256 or 128 (x86-64), else 0. The environment variable
// QULI_VECTOR_BITS (256 or 128), read once at start, lowers it for benchmark and test runs.
int WidestVectorBits();

struct LoopTarget
{
    std::uint32_t* pixels { nullptr };
    int stride { 0 }; // pixels per row
    int height { 0 };
    Rect clip {}; // inside the buffer
    int x { 0 };  // top-left of the drawn rectangle or of the rotation square
    int y { 0 };
};

struct LoopSource
{
    const std::uint8_t* pixels { nullptr }; // 4, 2 or 1 bytes per pixel by loop
    int stride { 0 };                       // pixels per row
    int rows { 0 };
    int x { 0 }; // the drawn source rectangle
    int y { 0 };
    int w { 0 };
    int h { 0 };
};

struct LoopStyle
{
    double angle { 0.0 };
    double alpha { 1.0 }; // within (0, 1]
    ColourRef back { kKeyColour };
    std::uint32_t transparent { 256 };        // palette index that is not drawn
    const std::uint32_t* palette { nullptr }; // 256 opaque pixel words
    // The widest vectors the row kernels may use (kAllVectors: whatever the processor has; 0:
    // every pixel on its own). The per-pixel loops are the kernels' twins, and the tests hold
    // each width to them.
    int vector_bits { kAllVectors };
};

// 32-bit sources.
void BlitCopy32(const LoopTarget& t, const LoopSource& s);
void BlitKeyed32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
void BlitKeyedRotated32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
void BlitAlpha32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
void BlitAlphaMasked32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
void BlitAlphaRotated32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
void BlitSmooth32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
void BlitInvert32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);

// Palette sources, one byte per pixel.
void BlitPalette(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
void BlitPaletteRotated(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
void BlitPaletteSmooth(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
// Palette sources with an alpha plane, two bytes per pixel {index, alpha}.
void BlitPaletteAlpha(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
void BlitPaletteAlphaMasked(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
void BlitPaletteAlphaRotated(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
void BlitPaletteAlphaSmooth(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
// The inverting mask of a palette image; with_alpha_plane says whether pixels are 2 bytes.
void BlitPaletteInvert(const LoopTarget& t, const LoopSource& s, const LoopStyle& style,
                       bool with_alpha_plane);

// The global alpha byte trunc(alpha × 255).
std::uint32_t AlphaByte(double alpha);

} // namespace engine
