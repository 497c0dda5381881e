#pragma once
// The per-pixel rules of the blitters. a is the effective alpha 0..255; every product is rounded
// down by >> 8 (so an opaque source over an opaque destination at a = 255 gives 254 for 255).
// Blue and red are blended as one pair in a single multiply, green on its own; the lanes never
// carry into each other (255 × a + 255 × (255 − a) < 2^16). They are always inlined: each runs
// once per pixel inside the loops.

#include <algorithm>
#include <cstdint>

namespace engine::pixel {

// Blue, green and red of (s × a + d × (255 − a)) >> 8; alpha 0.
[[gnu::always_inline]] inline std::uint32_t MixColour(std::uint32_t s, std::uint32_t d, std::uint32_t a)
{
    std::uint32_t na = 255 - a;
    std::uint32_t rb = (((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * na) >> 8) & 0x00FF00FFu;
    std::uint32_t g = (((s & 0x0000FF00u) * a + (d & 0x0000FF00u) * na) >> 8) & 0x0000FF00u;
    return rb | g;
}

// Fade toward the destination; the result is opaque.
[[gnu::always_inline]] inline void Fade(std::uint32_t& d, std::uint32_t s, std::uint32_t a)
{
    d = MixColour(s, d, a) | 0xFF000000u;
}

// Fade toward a constant back colour (a pixel word); the result is opaque.
[[gnu::always_inline]] inline void FadeToBack(std::uint32_t& d, std::uint32_t s, std::uint32_t a,
                                              std::uint32_t back)
{
    d = MixColour(s, back, a) | 0xFF000000u;
}

// Over: a transparent destination takes the source colour with alpha a; otherwise the colours
// blend and the destination alpha becomes the larger of the two.
[[gnu::always_inline]] inline void Over(std::uint32_t& d, std::uint32_t s, std::uint32_t a)
{
    std::uint32_t da = d >> 24;
    if (da == 0)
        d = (s & 0x00FFFFFFu) | (a << 24);
    else
        d = MixColour(s, d, a) | (std::max(da, a) << 24);
}

// Over with the sample's own alpha scaled by the global alpha byte.
[[gnu::always_inline]] inline void BlendPixelOver(std::uint32_t& d, std::uint32_t sample, std::uint32_t ga)
{
    Over(d, sample, ((sample >> 24) * ga) >> 8);
}

// The inverting mask: colour channels inverted, alpha 255.
[[gnu::always_inline]] inline void Invert(std::uint32_t& d)
{
    d = (~d & 0x00FFFFFFu) | 0xFF000000u;
}

} // namespace engine::pixel
