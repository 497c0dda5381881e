#include "engine/PixelLoops.h"

#include "engine/BlitGeometry.h"
#include "engine/PixelRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace engine {

namespace {

using pixel::BlendPixelOver;

// ---- Source fetchers: the pixel at (x, y) as a word with its alpha; false when it is not drawn.

struct Fetch32
{
    const LoopSource& s;
    const std::uint8_t* row(int y) const { return s.pixels + static_cast<std::size_t>(y) * s.stride * 4; }
    static std::uint32_t load(const std::uint8_t* row, int x)
    {
        std::uint32_t p;
        std::memcpy(&p, row + static_cast<std::size_t>(x) * 4, 4);
        return p;
    }
    // Keyed and alpha-channel pixels alike are skipped at alpha 0.
    bool visible(const std::uint8_t* row, int x, std::uint32_t& p) const
    {
        p = load(row, x);
        return (p >> 24) != 0;
    }
    std::uint32_t colour(const std::uint8_t* row, int x) const { return load(row, x); }
};

// Every pixel, alpha 0 included (the straight copy).
struct FetchAll32 : Fetch32
{
    bool visible(const std::uint8_t* row, int x, std::uint32_t& p) const
    {
        p = load(row, x);
        return true;
    }
};

struct FetchPalette
{
    const LoopSource& s;
    const LoopStyle& style;
    const std::uint8_t* row(int y) const { return s.pixels + static_cast<std::size_t>(y) * s.stride; }
    bool visible(const std::uint8_t* row, int x, std::uint32_t& p) const
    {
        std::uint8_t index = row[x];
        p = style.palette[index];
        return index != style.transparent;
    }
    // Smooth sampling takes the palette colour, opaque, whatever the index.
    std::uint32_t colour(const std::uint8_t* row, int x) const { return style.palette[row[x]]; }
};

struct FetchPaletteAlpha
{
    const LoopSource& s;
    const LoopStyle& style;
    const std::uint8_t* row(int y) const { return s.pixels + static_cast<std::size_t>(y) * s.stride * 2; }
    std::uint32_t colour(const std::uint8_t* row, int x) const
    {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * 2;
        return (style.palette[p[0]] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(p[1]) << 24);
    }
    bool visible(const std::uint8_t* row, int x, std::uint32_t& p) const
    {
        const std::uint8_t* q = row + static_cast<std::size_t>(x) * 2;
        p = (style.palette[q[0]] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(q[1]) << 24);
        return q[0] != style.transparent && q[1] != 0;
    }
};

// ---- Pixel rules: what a visible source pixel does to the destination.

struct CopyRule
{
    void operator()(std::uint32_t& d, std::uint32_t s) const { d = s; }
};

// Keyed and plain palette pixels below full alpha fade by the global alpha.
struct FadeRule
{
    std::uint32_t ga;
    void operator()(std::uint32_t& d, std::uint32_t s) const { pixel::Fade(d, s, ga); }
};

struct FadeToBackRule
{
    std::uint32_t ga;
    std::uint32_t back;
    void operator()(std::uint32_t& d, std::uint32_t s) const { pixel::FadeToBack(d, s, ga, back); }
};

// Opaque palette pixels at full alpha: the colour with alpha 255.
struct OpaqueRule
{
    void operator()(std::uint32_t& d, std::uint32_t s) const { d = s | 0xFF000000u; }
};

// Alpha-carrying pixels: Over with the source alpha, scaled by the global alpha below 1.
template <bool kFull> struct OverRule
{
    std::uint32_t ga;
    void operator()(std::uint32_t& d, std::uint32_t s) const
    {
        std::uint32_t a = kFull ? (s >> 24) : (((s >> 24) * ga) >> 8);
        pixel::Over(d, s, a);
    }
};

template <bool kFull> struct OverBackRule
{
    std::uint32_t ga;
    std::uint32_t back;
    void operator()(std::uint32_t& d, std::uint32_t s) const
    {
        std::uint32_t a = kFull ? (s >> 24) : (((s >> 24) * ga) >> 8);
        pixel::FadeToBack(d, s, a, back);
    }
};

// The opaque mask: only over opaque destination pixels, which stay opaque.
template <class Rule> struct MaskedRule
{
    Rule rule;
    void operator()(std::uint32_t& d, std::uint32_t s) const
    {
        if ((d >> 24) != 255)
            return;
        rule(d, s);
        d |= 0xFF000000u;
    }
};

struct InvertRule
{
    void operator()(std::uint32_t& d, std::uint32_t) const { pixel::Invert(d); }
};

// ---- Geometry of the three loop kinds.

// The drawn rectangle after clipping: destination origin, source origin and size.
struct Clipped
{
    int x, y, sx, sy, w, h;
};

Clipped ClipUnrotated(const LoopTarget& t, const LoopSource& s)
{
    Clipped r { t.x, t.y, s.x, s.y, s.w, s.h };
    if (r.x < t.clip.left) {
        r.w -= t.clip.left - r.x;
        r.sx += t.clip.left - r.x;
        r.x = t.clip.left;
    }
    if (r.x + r.w >= t.clip.right)
        r.w = t.clip.right - r.x;
    if (r.y < t.clip.top) {
        r.h -= t.clip.top - r.y;
        r.sy += t.clip.top - r.y;
        r.y = t.clip.top;
    }
    if (r.y + r.h >= t.clip.bottom)
        r.h = t.clip.bottom - r.y;
    return r;
}

template <class Fetch, class Rule>
void RunUnrotated(const LoopTarget& t, const LoopSource& s, Fetch fetch, Rule rule)
{
    Clipped r = ClipUnrotated(t, s);
    if (r.w <= 0 || r.h <= 0)
        return;
    for (int j = 0; j < r.h; ++j) {
        std::uint32_t* d = t.pixels + static_cast<std::size_t>(r.y + j) * t.stride + r.x;
        const std::uint8_t* row = fetch.row(r.sy + j);
        for (int i = 0; i < r.w; ++i) {
            std::uint32_t p;
            if (fetch.visible(row, r.sx + i, p))
                rule(d[i], p);
        }
    }
}

// One row of Over from 32-bit alpha pixels, several pixels at a time. The arithmetic is the
// scalar rule's, lane by lane: (s * a + d * (255 - a)) >> 8 in 16-bit lanes. For opaque
// pixels (s * 255) >> 8 is s - 1 for s > 0: one saturating subtract.
#if defined(__x86_64__)
// The body for one vector width: VOP(x) names an operation on lanes, VSI(x) a whole-register one.
#define QULI_OVER_ROW_BODY(V, LANES, ALL)                                                                    \
    const V zero = VSI(setzero)();                                                                           \
    const V c255 = VOP(set1_epi16)(255);                                                                     \
    const V colour_mask = VOP(set1_epi32)(0x00FFFFFF);                                                       \
    const V gav = VOP(set1_epi32)(static_cast<int>(ga));                                                     \
    const V opaque = VOP(set1_epi32)(255);                                                                   \
    const V one_each = VOP(set1_epi32)(0x00010101);                                                          \
    const V alpha_mask = VOP(set1_epi32)(static_cast<int>(0xFF000000u));                                     \
    int i = start;                                                                                           \
    for (; i + (LANES) <= w; i += (LANES)) {                                                                 \
        V sv = VSI(loadu)(reinterpret_cast<const V*>(s + static_cast<std::size_t>(i) * 4));                  \
        V sa = VOP(srli_epi32)(sv, 24);                                                                      \
        V skip = VOP(cmpeq_epi32)(sa, zero);                                                                 \
        if (ALL(skip))                                                                                       \
            continue;                                                                                        \
        V dv = VSI(loadu)(reinterpret_cast<const V*>(d + i));                                                \
        V da = VOP(srli_epi32)(dv, 24);                                                                      \
        V empty = VOP(cmpeq_epi32)(da, zero);                                                                \
        if (kFull && ALL(VOP(cmpeq_epi32)(sa, opaque))) {                                                    \
            V dimmed = VSI(or)(VOP(subs_epu8)(sv, one_each), alpha_mask);                                    \
            VSI(storeu)                                                                                      \
            (reinterpret_cast<V*>(d + i), VSI(or)(VSI(and)(empty, sv), VSI(andnot)(empty, dimmed)));         \
            continue;                                                                                        \
        }                                                                                                    \
        V a = kFull ? sa : VOP(srli_epi32)(VOP(mullo_epi16)(sa, gav), 8);                                    \
        V a_lo = VOP(unpacklo_epi32)(a, a);                                                                  \
        a_lo = VOP(shufflehi_epi16)(VOP(shufflelo_epi16)(a_lo, 0), 0);                                       \
        V a_hi = VOP(unpackhi_epi32)(a, a);                                                                  \
        a_hi = VOP(shufflehi_epi16)(VOP(shufflelo_epi16)(a_hi, 0), 0);                                       \
        V s_lo = VOP(unpacklo_epi8)(sv, zero), s_hi = VOP(unpackhi_epi8)(sv, zero);                          \
        V d_lo = VOP(unpacklo_epi8)(dv, zero), d_hi = VOP(unpackhi_epi8)(dv, zero);                          \
        V m_lo = VOP(srli_epi16)(VOP(add_epi16)(VOP(mullo_epi16)(s_lo, a_lo),                                \
                                                VOP(mullo_epi16)(d_lo, VOP(sub_epi16)(c255, a_lo))),         \
                                 8);                                                                         \
        V m_hi = VOP(srli_epi16)(VOP(add_epi16)(VOP(mullo_epi16)(s_hi, a_hi),                                \
                                                VOP(mullo_epi16)(d_hi, VOP(sub_epi16)(c255, a_hi))),         \
                                 8);                                                                         \
        V mixed = VSI(and)(VOP(packus_epi16)(m_lo, m_hi), colour_mask);                                      \
        V blended = VSI(or)(mixed, VOP(slli_epi32)(VOP(max_epi16)(da, a), 24));                              \
        V taken = VSI(or)(VSI(and)(sv, colour_mask), VOP(slli_epi32)(a, 24));                                \
        V result = VSI(or)(VSI(and)(empty, taken), VSI(andnot)(empty, blended));                             \
        result = VSI(or)(VSI(and)(skip, dv), VSI(andnot)(skip, result));                                     \
        VSI(storeu)(reinterpret_cast<V*>(d + i), result);                                                    \
    }                                                                                                        \
    return i;

#define VOP(x) _mm_##x
#define VSI(x) _mm_##x##_si128
#define QULI_ALL128(m) (_mm_movemask_epi8(m) == 0xFFFF)
template <bool kFull>
int OverRowSse2(std::uint32_t* d, const std::uint8_t* s, int start, int w, std::uint32_t ga)
{
    QULI_OVER_ROW_BODY(__m128i, 4, QULI_ALL128)
}
#undef VOP
#undef VSI

#define VOP(x) _mm256_##x
#define VSI(x) _mm256_##x##_si256
#define QULI_ALL256(m) (_mm256_movemask_epi8(m) == -1)
template <bool kFull>
__attribute__((target("avx2"))) int OverRowAvx2(std::uint32_t* d, const std::uint8_t* s, int start, int w,
                                                std::uint32_t ga)
{
    QULI_OVER_ROW_BODY(__m256i, 8, QULI_ALL256)
}
#undef VOP
#undef VSI

// Keyed pixels at full alpha: every pixel whose alpha is not 0 is copied, all four bytes.
#define QULI_KEYED_ROW_BODY(V, LANES)                                                                        \
    const V zero = VSI(setzero)();                                                                           \
    int i = start;                                                                                           \
    for (; i + (LANES) <= w; i += (LANES)) {                                                                 \
        V sv = VSI(loadu)(reinterpret_cast<const V*>(s + static_cast<std::size_t>(i) * 4));                  \
        V hole = VOP(cmpeq_epi32)(VOP(srli_epi32)(sv, 24), zero);                                            \
        V dv = VSI(loadu)(reinterpret_cast<const V*>(d + i));                                                \
        VSI(storeu)(reinterpret_cast<V*>(d + i), VSI(or)(VSI(and)(hole, dv), VSI(andnot)(hole, sv)));        \
    }                                                                                                        \
    return i;

#define VOP(x) _mm_##x
#define VSI(x) _mm_##x##_si128
int KeyedRowSse2(std::uint32_t* d, const std::uint8_t* s, int start, int w)
{
    QULI_KEYED_ROW_BODY(__m128i, 4)
}
#undef VOP
#undef VSI
#define VOP(x) _mm256_##x
#define VSI(x) _mm256_##x##_si256
__attribute__((target("avx2"))) int KeyedRowAvx2(std::uint32_t* d, const std::uint8_t* s, int start, int w)
{
    QULI_KEYED_ROW_BODY(__m256i, 8)
}
#undef QULI_KEYED_ROW_BODY
#undef VOP
#undef VSI
#undef QULI_ALL128
#undef QULI_ALL256
#undef QULI_OVER_ROW_BODY

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

template <bool kFull> void OverRow(std::uint32_t* d, const std::uint8_t* s, int w, std::uint32_t ga)
{
    int i = 0;
#if defined(__x86_64__)
    // Eight pixels at a time, then four (so both paths run on every machine with AVX2), then one.
    if (kHaveAvx2)
        i = OverRowAvx2<kFull>(d, s, 0, w, ga);
    i = OverRowSse2<kFull>(d, s, i, w, ga);
#endif
    OverRule<kFull> rule { ga };
    for (; i < w; ++i) {
        std::uint32_t p;
        std::memcpy(&p, s + static_cast<std::size_t>(i) * 4, 4);
        if (p >> 24)
            rule(d[i], p);
    }
}

void KeyedRow(std::uint32_t* d, const std::uint8_t* s, int w)
{
    int i = 0;
#if defined(__x86_64__)
    if (kHaveAvx2)
        i = KeyedRowAvx2(d, s, 0, w);
    i = KeyedRowSse2(d, s, i, w);
#endif
    for (; i < w; ++i) {
        std::uint32_t p;
        std::memcpy(&p, s + static_cast<std::size_t>(i) * 4, 4);
        if (p >> 24)
            d[i] = p;
    }
}

void RunKeyedRows(const LoopTarget& t, const LoopSource& s)
{
    Clipped r = ClipUnrotated(t, s);
    if (r.w <= 0 || r.h <= 0)
        return;
    for (int j = 0; j < r.h; ++j)
        KeyedRow(t.pixels + static_cast<std::size_t>(r.y + j) * t.stride + r.x,
                 s.pixels + (static_cast<std::size_t>(r.sy + j) * s.stride + r.sx) * 4, r.w);
}

template <bool kFull> void RunOverRows(const LoopTarget& t, const LoopSource& s, std::uint32_t ga)
{
    Clipped r = ClipUnrotated(t, s);
    if (r.w <= 0 || r.h <= 0)
        return;
    for (int j = 0; j < r.h; ++j)
        OverRow<kFull>(t.pixels + static_cast<std::size_t>(r.y + j) * t.stride + r.x,
                       s.pixels + (static_cast<std::size_t>(r.sy + j) * s.stride + r.sx) * 4, r.w, ga);
}

// The part [first, last) of the square's columns (or rows) that lies inside the clip.
struct Span
{
    int first;
    int last;
};
Span ClipSpan(int origin, int side, int clip_first, int clip_last)
{
    return Span { std::max(0, clip_first - origin), std::min(side, clip_last - origin) };
}

// The part of `within` where f(i) = f0 + k · i lies in [lo, hi), widened by one on each side.
Span LinearSpan(std::int64_t f0, std::int64_t k, std::int64_t lo, std::int64_t hi, Span within)
{
    if (k == 0)
        return (f0 >= lo && f0 < hi) ? within : Span { within.first, within.first };
    // i where f(i) ≥ lo and f(i) < hi, as real bounds, rounded outwards.
    double a = static_cast<double>(lo - f0) / static_cast<double>(k);
    double b = static_cast<double>(hi - f0) / static_cast<double>(k);
    if (k < 0)
        std::swap(a, b);
    double first = std::max<double>(within.first, std::floor(a) - 1);
    double last = std::min<double>(within.last, std::ceil(b) + 1);
    if (last <= first)
        return Span { within.first, within.first };
    return Span { static_cast<int>(first), static_cast<int>(last) };
}

template <class Fetch, class Rule>
void RunRotated(const LoopTarget& t, const LoopSource& s, double angle, Fetch fetch, Rule rule)
{
    int radius = static_cast<int>(BoundingRadius(s.w, s.h));
    int side = 2 * radius;
    if (side == 0)
        return;
    double theta = angle * 3.14159 / 180;
    int c = static_cast<int>(std::cos(theta) * 1024);
    int sn = static_cast<int>(std::sin(theta) * 1024);
    int half_w = (s.w + 1) / 2, half_h = (s.h + 1) / 2;
    Span cols = ClipSpan(t.x, side, t.clip.left, t.clip.right);
    Span rows = ClipSpan(t.y, side, t.clip.top, t.clip.bottom);
    for (int j = rows.first; j < rows.last; ++j) {
        const int dy = j - radius;
        std::uint32_t* d = t.pixels + static_cast<std::size_t>(t.y + j) * t.stride + t.x;
        // dx · C − dy · S and −dx · S − dy · C, stepped along the row.
        const int x0 = -radius * c - dy * sn; // at i = 0
        const int y0 = radius * sn - dy * c;
        // Only the columns whose samples can land inside the source (widened by one; each
        // sample is still tested).
        Span inside = LinearSpan(x0, c, -half_w * 1024, (s.w - half_w) * 1024, cols);
        inside = LinearSpan(y0, -sn, (half_h - s.h + 1) * 1024, (half_h + 1) * 1024, inside);
        int along_x = x0 + inside.first * c;
        int along_y = y0 - inside.first * sn;
        for (int i = inside.first; i < inside.last; ++i, along_x += c, along_y -= sn) {
            int smx = half_w + (along_x >> 10);
            int smy = half_h - (along_y >> 10);
            if (static_cast<unsigned>(smx) >= static_cast<unsigned>(s.w) ||
                static_cast<unsigned>(smy) >= static_cast<unsigned>(s.h))
                continue;
            std::uint32_t p;
            if (fetch.visible(fetch.row(s.y + smy), s.x + smx, p))
                rule(d[i], p);
        }
    }
}

// The 2 × 2 block at (x, y) weighted by the fractions u, v (0..255).
template <class Fetch>
std::uint32_t Bilinear(const Fetch& fetch, int x, int y, std::uint32_t u, std::uint32_t v)
{
    const std::uint8_t* r0 = fetch.row(y);
    const std::uint8_t* r1 = fetch.row(y + 1);
    std::uint32_t p00 = fetch.colour(r0, x), p10 = fetch.colour(r0, x + 1);
    std::uint32_t p01 = fetch.colour(r1, x), p11 = fetch.colour(r1, x + 1);
    std::uint32_t uv = (u * v) >> 8;
    std::uint32_t w00 = 256 - u - v + uv, w10 = u - uv, w01 = v - uv, w11 = uv;
    std::uint32_t rb = (p00 & 0x00FF00FFu) * w00 + (p10 & 0x00FF00FFu) * w10 + (p01 & 0x00FF00FFu) * w01 +
                       (p11 & 0x00FF00FFu) * w11;
    std::uint32_t ga = ((p00 >> 8) & 0x00FF00FFu) * w00 + ((p10 >> 8) & 0x00FF00FFu) * w10 +
                       ((p01 >> 8) & 0x00FF00FFu) * w01 + ((p11 >> 8) & 0x00FF00FFu) * w11;
    return ((rb >> 8) & 0x00FF00FFu) | (ga & 0xFF00FF00u);
}

template <class Fetch>
void RunSmooth(const LoopTarget& t, const LoopSource& s, const LoopStyle& style, Fetch fetch)
{
    int radius = static_cast<int>(BoundingRadius(s.w, s.h));
    int side = 2 * radius;
    if (side == 0)
        return;
    double theta = style.angle * 3.14159 / 180;
    std::int64_t c = static_cast<std::int64_t>(std::cos(theta) * 65536);
    std::int64_t sn = static_cast<std::int64_t>(std::sin(theta) * 65536);
    std::uint32_t ga = AlphaByte(style.alpha);
    Span cols = ClipSpan(t.x, side, t.clip.left, t.clip.right);
    Span rows = ClipSpan(t.y, side, t.clip.top, t.clip.bottom);
    for (int j = rows.first; j < rows.last; ++j) {
        std::int64_t dy = j - radius;
        std::uint32_t* d = t.pixels + static_cast<std::size_t>(t.y + j) * t.stride + t.x;
        for (int i = cols.first; i < cols.last; ++i) {
            std::int64_t dx = i - radius;
            std::int64_t fx = dx * c - dy * sn + (static_cast<std::int64_t>(s.w + 1) << 15);
            std::int64_t fy = dx * sn + dy * c + (static_cast<std::int64_t>(s.h + 1) << 15);
            std::int64_t smx = fx >> 16, smy = fy >> 16;
            if (smx < 0 || smx >= s.w || smy < 0 || smy >= s.h)
                continue;
            int x = s.x + static_cast<int>(smx), y = s.y + static_cast<int>(smy);
            std::uint32_t sample;
            if (smx == 0 || smx == s.w - 1 || smy == 0 || smy == s.h - 1)
                sample = fetch.colour(fetch.row(y), x);
            else
                sample = Bilinear(fetch, x, y, static_cast<std::uint32_t>((fx >> 8) & 255),
                                  static_cast<std::uint32_t>((fy >> 8) & 255));
            BlendPixelOver(d[i], sample, ga);
        }
    }
}

// Runs the unrotated or rotated geometry with the rule chosen once for the whole blit.
template <class Fetch, class Rule>
void Run(bool rotated, const LoopTarget& t, const LoopSource& s, const LoopStyle& style, Fetch fetch,
         Rule rule)
{
    if (rotated)
        RunRotated(t, s, style.angle, fetch, rule);
    else
        RunUnrotated(t, s, fetch, rule);
}

// Keyed 32-bit and plain palette pixels: copied (or opaque) at full alpha, faded below it.
template <class Fetch, class FullRule>
void RunFading(bool rotated, const LoopTarget& t, const LoopSource& s, const LoopStyle& style, Fetch fetch,
               FullRule full)
{
    if (style.alpha >= 1.0)
        Run(rotated, t, s, style, fetch, full);
    else if (style.back == kKeyColour)
        Run(rotated, t, s, style, fetch, FadeRule { AlphaByte(style.alpha) });
    else
        Run(rotated, t, s, style, fetch,
            FadeToBackRule { AlphaByte(style.alpha), OpaquePixelOf(style.back) });
}

// Alpha-carrying pixels: Over, or a fade toward the back colour when one is given.
template <bool kMasked, class Fetch>
void RunOver(bool rotated, const LoopTarget& t, const LoopSource& s, const LoopStyle& style, Fetch fetch)
{
    std::uint32_t ga = AlphaByte(style.alpha);
    auto go = [&](auto rule) {
        if constexpr (kMasked)
            Run(rotated, t, s, style, fetch, MaskedRule<decltype(rule)> { rule });
        else
            Run(rotated, t, s, style, fetch, rule);
    };
    bool full = style.alpha >= 1.0;
    if (style.back != kKeyColour) {
        std::uint32_t back = OpaquePixelOf(style.back);
        full ? go(OverBackRule<true> { ga, back }) : go(OverBackRule<false> { ga, back });
    } else {
        full ? go(OverRule<true> { ga }) : go(OverRule<false> { ga });
    }
}

} // namespace

std::uint32_t AlphaByte(double alpha)
{
    if (!(alpha > 0))
        return 0;
    return alpha >= 1.0 ? 255u : static_cast<std::uint32_t>(alpha * 255);
}

void BlitCopy32(const LoopTarget& t, const LoopSource& s)
{
    RunUnrotated(t, s, FetchAll32 { { s } }, CopyRule {});
}

void BlitKeyed32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    if (style.alpha >= 1.0)
        RunKeyedRows(t, s); // the tiles' case, whole rows at a time
    else
        RunFading(false, t, s, style, Fetch32 { s }, CopyRule {});
}

void BlitKeyedRotated32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    RunFading(true, t, s, style, Fetch32 { s }, CopyRule {});
}

void BlitAlpha32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    if (style.back != kKeyColour) {
        RunOver<false>(false, t, s, style, Fetch32 { s });
        return;
    }
    // The common case, unrotated Over, walks whole rows.
    if (style.alpha >= 1.0)
        RunOverRows<true>(t, s, 255);
    else
        RunOverRows<false>(t, s, AlphaByte(style.alpha));
}

void BlitAlphaMasked32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    RunOver<true>(false, t, s, style, Fetch32 { s });
}

void BlitAlphaRotated32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    RunOver<false>(true, t, s, style, Fetch32 { s });
}

void BlitSmooth32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    RunSmooth(t, s, style, Fetch32 { s });
}

void BlitInvert32(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    RunRotated(t, s, style.angle, Fetch32 { s }, InvertRule {});
}

void BlitPalette(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    RunFading(false, t, s, style, FetchPalette { s, style }, OpaqueRule {});
}

void BlitPaletteRotated(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    RunFading(true, t, s, style, FetchPalette { s, style }, OpaqueRule {});
}

void BlitPaletteSmooth(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    RunSmooth(t, s, style, FetchPalette { s, style });
}

void BlitPaletteAlpha(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    RunOver<false>(false, t, s, style, FetchPaletteAlpha { s, style });
}

void BlitPaletteAlphaMasked(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    RunOver<true>(false, t, s, style, FetchPaletteAlpha { s, style });
}

void BlitPaletteAlphaRotated(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    RunOver<false>(true, t, s, style, FetchPaletteAlpha { s, style });
}

void BlitPaletteAlphaSmooth(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
{
    RunSmooth(t, s, style, FetchPaletteAlpha { s, style });
}

void BlitPaletteInvert(const LoopTarget& t, const LoopSource& s, const LoopStyle& style,
                       bool with_alpha_plane)
{
    if (with_alpha_plane)
        RunRotated(t, s, style.angle, FetchPaletteAlpha { s, style }, InvertRule {});
    else
        RunRotated(t, s, style.angle, FetchPalette { s, style }, InvertRule {});
}

} // namespace engine
