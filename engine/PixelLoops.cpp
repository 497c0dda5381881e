#include "engine/PixelLoops.h"

#include "engine/BlitGeometry.h"
#include "engine/PixelRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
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
    // The pixel as a row kernel takes it: not drawn when its alpha is 0.
    std::uint32_t word(const std::uint8_t* row, int x) const { return load(row, x); }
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
    std::uint32_t word(const std::uint8_t* row, int x) const
    {
        const std::uint8_t index = row[x];
        return index != style.transparent ? style.palette[index] : 0;
    }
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
    std::uint32_t word(const std::uint8_t* row, int x) const
    {
        std::uint32_t p;
        return visible(row, x, p) ? p : 0;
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
// scalar rule's, channel by channel in 16-bit halves: (s * a + d * (255 - a)) >> 8, taken as
// (d * 255 + (s - d) * a) >> 8, which wraps modulo 2^16 on the way but not at the end. For opaque
// pixels (s * 255) >> 8 is s - 1 for s > 0: one saturating subtract.
#if defined(__x86_64__)
// The body for one vector width: VOP(x) names an operation on lanes, VSI(x) a whole-register one.
#define QULI_OVER_ROW_BODY(V, LANES, ALL)                                                                    \
    const V zero = VSI(setzero)();                                                                           \
    const V colour_mask = VOP(set1_epi32)(0x00FFFFFF);                                                       \
    const V pair_mask = VOP(set1_epi32)(0x00FF00FF);                                                         \
    const V green_mask = VOP(set1_epi32)(0x0000FF00);                                                        \
    const V gav = VOP(set1_epi32)(static_cast<int>(ga));                                                     \
    const V opaque = VOP(set1_epi32)(255);                                                                   \
    const V one_each = VOP(set1_epi32)(0x00010101);                                                          \
    const V alpha_mask = VOP(set1_epi32)(static_cast<int>(0xFF000000u));                                     \
    int i = start;                                                                                           \
    for (; i + (LANES) <= w; i += (LANES)) {                                                                 \
        V sv = VSI(loadu)(reinterpret_cast<const V*>(s + static_cast<std::size_t>(i) * 4));                  \
        V sa = VOP(srli_epi32)(sv, 24);                                                                      \
        V skip = kSkipClear ? VOP(cmpeq_epi32)(sa, zero) : zero;                                             \
        if (kSkipClear && ALL(skip))                                                                         \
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
        /* The alpha in both halves of each pixel; blue and red, then green and alpha (shifted */            \
        /* down by 8), are mixed each in its own 16-bit half. */                                             \
        V a2 = VSI(or)(a, VOP(slli_epi32)(a, 16));                                                           \
        V rb_s = VSI(and)(sv, pair_mask), rb_d = VSI(and)(dv, pair_mask);                                    \
        V ga_s = VOP(srli_epi16)(sv, 8), ga_d = VOP(srli_epi16)(dv, 8);                                      \
        V rb = VOP(srli_epi16)(VOP(add_epi16)(VOP(sub_epi16)(VOP(slli_epi16)(rb_d, 8), rb_d),                \
                                              VOP(mullo_epi16)(VOP(sub_epi16)(rb_s, rb_d), a2)),             \
                               8);                                                                           \
        V ga_mix = VOP(add_epi16)(VOP(sub_epi16)(VOP(slli_epi16)(ga_d, 8), ga_d),                            \
                                  VOP(mullo_epi16)(VOP(sub_epi16)(ga_s, ga_d), a2));                         \
        V mixed = VSI(or)(rb, VSI(and)(ga_mix, green_mask));                                                 \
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
template <bool kFull, bool kSkipClear>
int OverRowSse2(std::uint32_t* d, const std::uint8_t* s, int start, int w, std::uint32_t ga)
{
    QULI_OVER_ROW_BODY(__m128i, 4, QULI_ALL128)
}
#undef VOP
#undef VSI

#define VOP(x) _mm256_##x
#define VSI(x) _mm256_##x##_si256
#define QULI_ALL256(m) (_mm256_movemask_epi8(m) == -1)
template <bool kFull, bool kSkipClear>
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

// GCC 12's 512-bit intrinsics start from an undefined vector that it then reports as used
// uninitialized: a false report from the compiler's own headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Rows of sixteen pixels at a time where the processor has 512-bit byte and word operations: the
// mask registers choose per pixel between the rule's three cases, and cover a row's last pixels
// too, so one call draws every row of a blit.
template <bool kFull, bool kSkipClear>
__attribute__((target("avx512f,avx512bw"))) void OverRowsAvx512(std::uint32_t* d, std::size_t d_stride,
                                                                const std::uint8_t* s, std::size_t s_stride,
                                                                int w, int h, std::uint32_t ga)
{
    const __m512i colour_mask = _mm512_set1_epi32(0x00FFFFFF);
    const __m512i pair_mask = _mm512_set1_epi32(0x00FF00FF);
    const __m512i green_mask = _mm512_set1_epi32(0x0000FF00);
    const __m512i alpha_mask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i gav = _mm512_set1_epi32(static_cast<int>(ga));
    const __m512i one_each = _mm512_set1_epi32(0x00010101);
    // A pixel's alpha byte (byte 3 of its lane at full alpha, byte 0 of the scaled one) into both
    // 16-bit halves of the lane.
    const int b = kFull ? 3 : 0;
    const __m512i spread = _mm512_broadcast_i32x4(
        _mm_setr_epi8(b, -1, b, -1, b + 4, -1, b + 4, -1, b + 8, -1, b + 8, -1, b + 12, -1, b + 12, -1));
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride) {
        for (int i = 0; i < w; i += 16) {
            const int n = std::min(16, w - i);
            const __mmask16 lanes = static_cast<__mmask16>(n == 16 ? 0xFFFF : (1u << n) - 1);
            const __m512i sv = _mm512_maskz_loadu_epi32(lanes, s + static_cast<std::size_t>(i) * 4);
            // Clear pixels are left alone by leaving them out of the store.
            const __mmask16 drawn = kSkipClear ? (_mm512_test_epi32_mask(sv, alpha_mask) & lanes) : lanes;
            if (drawn == 0)
                continue;
            const __m512i dv = _mm512_maskz_loadu_epi32(lanes, d + i);
            const __mmask16 empty = _mm512_testn_epi32_mask(dv, alpha_mask);
            if (kFull && (_mm512_cmpge_epu32_mask(sv, alpha_mask) & lanes) == lanes) {
                // Opaque over anything: (s · 255) >> 8, one saturating subtract, alpha 255.
                const __m512i dimmed = _mm512_or_si512(_mm512_subs_epu8(sv, one_each), alpha_mask);
                _mm512_mask_storeu_epi32(d + i, lanes, _mm512_mask_mov_epi32(dimmed, empty, sv));
                continue;
            }
            const __m512i a =
                kFull ? sv : _mm512_srli_epi32(_mm512_mullo_epi16(_mm512_srli_epi32(sv, 24), gav), 8);
            const __m512i a24 = kFull ? _mm512_and_si512(sv, alpha_mask) : _mm512_slli_epi32(a, 24);
            // The alpha in both 16-bit halves of each pixel, whose halves hold blue and red, or
            // (shifted down by 8) green and alpha: each channel is mixed in its own half.
            const __m512i a2 = _mm512_shuffle_epi8(a, spread);
            const __m512i rb_s = _mm512_and_si512(sv, pair_mask), rb_d = _mm512_and_si512(dv, pair_mask);
            const __m512i ga_s = _mm512_srli_epi16(sv, 8), ga_d = _mm512_srli_epi16(dv, 8);
            // s·a + d·(255 − a) as d·255 + (s − d)·a: every step wraps modulo 2^16, but the sum
            // itself lies below 2^16, so it comes out exact with one multiply.
            const __m512i rb =
                _mm512_srli_epi16(_mm512_add_epi16(_mm512_sub_epi16(_mm512_slli_epi16(rb_d, 8), rb_d),
                                                   _mm512_mullo_epi16(_mm512_sub_epi16(rb_s, rb_d), a2)),
                                  8);
            const __m512i ga_mix = _mm512_add_epi16(_mm512_sub_epi16(_mm512_slli_epi16(ga_d, 8), ga_d),
                                                    _mm512_mullo_epi16(_mm512_sub_epi16(ga_s, ga_d), a2));
            // Green's result is the high byte of its half, already in place; the alpha is the larger.
            const __m512i rb_alpha =
                _mm512_or_si512(rb, _mm512_max_epu32(_mm512_and_si512(dv, alpha_mask), a24));
            const __m512i blended = _mm512_ternarylogic_epi32(ga_mix, green_mask, rb_alpha, 0xEA); // A&B | C
            const __m512i taken = _mm512_ternarylogic_epi32(sv, colour_mask, a24, 0xEA);
            _mm512_mask_storeu_epi32(d + i, drawn, _mm512_mask_mov_epi32(blended, empty, taken));
        }
    }
}

__attribute__((target("avx512f,avx512bw"))) void KeyedRowsAvx512(std::uint32_t* d, std::size_t d_stride,
                                                                 const std::uint8_t* s, std::size_t s_stride,
                                                                 int w, int h)
{
    const __m512i zero = _mm512_setzero_si512();
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride) {
        for (int i = 0; i < w; i += 16) {
            const int n = std::min(16, w - i);
            const __mmask16 lanes = static_cast<__mmask16>(n == 16 ? 0xFFFF : (1u << n) - 1);
            const __m512i sv = _mm512_maskz_loadu_epi32(lanes, s + static_cast<std::size_t>(i) * 4);
            const __mmask16 drawn = _mm512_cmpneq_epi32_mask(_mm512_srli_epi32(sv, 24), zero) & lanes;
            _mm512_mask_storeu_epi32(d + i, drawn, sv);
        }
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
const bool kHaveAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");

// Where a source's pixels may be gathered by 32-bit indices.
bool GatherableSource(const LoopSource& s)
{
    return static_cast<std::int64_t>(s.stride) * s.rows < (std::int64_t { 1 } << 31);
}

// The nearest samples of a rotated row, eight at a time: column k of the stretch reads source
// (x0 + ((ax + k·c) >> 10), y0 − ((ay − k·sn) >> 10)), every one of them inside the source.
// Returns how many it gathered (a multiple of 8); the caller gathers the rest.
__attribute__((target("avx2"))) int GatherNearestAvx2(const LoopSource& s, int x0, int y0, int ax, int ay,
                                                      int c, int sn, int n, std::uint32_t* out)
{
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i x0v = _mm256_set1_epi32(x0), y0v = _mm256_set1_epi32(y0);
    // Row and column numbers and the stride below 2^15: the row offset is one 16-bit multiply-add.
    const bool narrow = s.stride < (1 << 15) && s.rows < (1 << 15);
    const __m256i stride = _mm256_set1_epi32(s.stride);
    const __m256i advance_x = _mm256_set1_epi32(8 * c), advance_y = _mm256_set1_epi32(8 * sn);
    __m256i along_x =
        _mm256_add_epi32(_mm256_set1_epi32(ax), _mm256_mullo_epi32(steps, _mm256_set1_epi32(c)));
    __m256i along_y =
        _mm256_sub_epi32(_mm256_set1_epi32(ay), _mm256_mullo_epi32(steps, _mm256_set1_epi32(sn)));
    const auto* base = reinterpret_cast<const int*>(s.pixels);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i x = _mm256_add_epi32(x0v, _mm256_srai_epi32(along_x, 10));
        const __m256i y = _mm256_sub_epi32(y0v, _mm256_srai_epi32(along_y, 10));
        const __m256i row = narrow ? _mm256_madd_epi16(y, stride) : _mm256_mullo_epi32(y, stride);
        // Eight plain loads from the vector of indices: cheaper than a gather instruction on the
        // processors we run on.
        alignas(32) int at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi32(row, x));
        for (int m = 0; m < 8; ++m)
            std::memcpy(out + k + m, base + at[m], 4);
        along_x = _mm256_add_epi32(along_x, advance_x);
        along_y = _mm256_sub_epi32(along_y, advance_y);
    }
    return k;
}

// Two channels of each pixel, one in each 16-bit half: blue and red, or green and alpha.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LowPairs(__m256i p)
{
    return _mm256_and_si256(p, _mm256_set1_epi32(0x00FF00FF));
}
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i HighPairs(__m256i p)
{
    return _mm256_and_si256(_mm256_srli_epi32(p, 8), _mm256_set1_epi32(0x00FF00FF));
}
// The weighted sum of four pixels' channel pairs, as SmoothSample forms it.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i
Weigh(__m256i q00, __m256i q10, __m256i q01, __m256i q11, __m256i w00, __m256i w10, __m256i w01, __m256i w11)
{
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(q00, w00), _mm256_mullo_epi32(q10, w10)),
                            _mm256_add_epi32(_mm256_mullo_epi32(q01, w01), _mm256_mullo_epi32(q11, w11)));
}

// The smooth samples of a row, eight at a time, by the rule of SmoothSample: 16.16 positions
// (fx + k·c, fy + k·sn), all inside the source, whose whole part fits 16 bits, so each lane works
// modulo 2^32 and ends exact. Returns how many it made (a multiple of 8).
__attribute__((target("avx2"))) int SmoothSamplesAvx2(const LoopSource& s, std::int64_t fx, std::int64_t fy,
                                                      std::int64_t c, std::int64_t sn, int n,
                                                      std::uint32_t* out)
{
    auto low32 = [](std::int64_t v) { return static_cast<int>(static_cast<std::uint32_t>(v)); };
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i cv = _mm256_set1_epi32(low32(c)), snv = _mm256_set1_epi32(low32(sn));
    const __m256i stride = _mm256_set1_epi32(s.stride);
    const __m256i last_x = _mm256_set1_epi32(s.w - 1), last_y = _mm256_set1_epi32(s.h - 1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i byte = _mm256_set1_epi32(255), full = _mm256_set1_epi32(256);
    const __m256i pair_mask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i high_mask = _mm256_set1_epi32(static_cast<int>(0xFF00FF00u));
    const auto* base = reinterpret_cast<const int*>(s.pixels);
    const __m256i origin = _mm256_set1_epi32(s.y * s.stride + s.x);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i lane = _mm256_add_epi32(_mm256_set1_epi32(k), steps);
        const __m256i px = _mm256_add_epi32(_mm256_set1_epi32(low32(fx)), _mm256_mullo_epi32(lane, cv));
        const __m256i py = _mm256_add_epi32(_mm256_set1_epi32(low32(fy)), _mm256_mullo_epi32(lane, snv));
        const __m256i smx = _mm256_srli_epi32(px, 16), smy = _mm256_srli_epi32(py, 16);
        const __m256i u = _mm256_and_si256(_mm256_srli_epi32(px, 8), byte);
        const __m256i v = _mm256_and_si256(_mm256_srli_epi32(py, 8), byte);
        // On the border the nearest pixel, whose neighbours are not read.
        const __m256i border =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(smx, zero), _mm256_cmpeq_epi32(smx, last_x)),
                            _mm256_or_si256(_mm256_cmpeq_epi32(smy, zero), _mm256_cmpeq_epi32(smy, last_y)));
        const __m256i inner = _mm256_xor_si256(border, _mm256_set1_epi32(-1));
        const __m256i index =
            _mm256_add_epi32(origin, _mm256_add_epi32(_mm256_mullo_epi32(smy, stride), smx));
        // The four neighbours by plain loads; a border lane reads only its own pixel.
        alignas(32) int at[8], within[8];
        alignas(32) std::uint32_t q[4][8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
        _mm256_store_si256(reinterpret_cast<__m256i*>(within), inner);
        for (int m = 0; m < 8; ++m) {
            const int* p = base + at[m];
            std::memcpy(&q[0][m], p, 4);
            if (within[m] != 0) {
                std::memcpy(&q[1][m], p + 1, 4);
                std::memcpy(&q[2][m], p + s.stride, 4);
                std::memcpy(&q[3][m], p + s.stride + 1, 4);
            } else {
                q[1][m] = q[2][m] = q[3][m] = 0;
            }
        }
        const __m256i p00 = _mm256_load_si256(reinterpret_cast<const __m256i*>(q[0]));
        const __m256i p10 = _mm256_load_si256(reinterpret_cast<const __m256i*>(q[1]));
        const __m256i p01 = _mm256_load_si256(reinterpret_cast<const __m256i*>(q[2]));
        const __m256i p11 = _mm256_load_si256(reinterpret_cast<const __m256i*>(q[3]));
        const __m256i uv = _mm256_srli_epi32(_mm256_mullo_epi32(u, v), 8);
        const __m256i w00 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(full, u), v), uv);
        const __m256i w10 = _mm256_sub_epi32(u, uv), w01 = _mm256_sub_epi32(v, uv);
        const __m256i rb =
            Weigh(LowPairs(p00), LowPairs(p10), LowPairs(p01), LowPairs(p11), w00, w10, w01, uv);
        const __m256i ga =
            Weigh(HighPairs(p00), HighPairs(p10), HighPairs(p01), HighPairs(p11), w00, w10, w01, uv);
        const __m256i mixed = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(rb, 8), pair_mask),
                                              _mm256_and_si256(ga, high_mask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_blendv_epi8(mixed, p00, border));
    }
    return k;
}
#endif

// Over rows of 32-bit pixels; with kSkipClear pixels of alpha 0 leave the destination alone
// (the blits), without it they take part like any other (the smooth loops' samples). The scalar
// loop is the vector paths' twin; `bits` caps the vector width (0: the scalar loop alone).
template <bool kFull, bool kSkipClear = true>
void OverRows(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s, std::size_t s_stride, int w,
              int h, std::uint32_t ga, int bits = kAllVectors)
{
#if defined(__x86_64__)
    if (bits >= 512 && kHaveAvx512) {
        OverRowsAvx512<kFull, kSkipClear>(d, d_stride, s, s_stride, w, h, ga);
        return;
    }
#endif
    OverRule<kFull> rule { ga };
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride) {
        int i = 0;
#if defined(__x86_64__)
        // Eight pixels at a time, then four (so both paths run on every machine with AVX2), then one.
        if (bits >= 256 && kHaveAvx2)
            i = OverRowAvx2<kFull, kSkipClear>(d, s, 0, w, ga);
        if (bits >= 128)
            i = OverRowSse2<kFull, kSkipClear>(d, s, i, w, ga);
#endif
        for (; i < w; ++i) {
            std::uint32_t p;
            std::memcpy(&p, s + static_cast<std::size_t>(i) * 4, 4);
            if (!kSkipClear || (p >> 24))
                rule(d[i], p);
        }
    }
}

template <bool kFull, bool kSkipClear = true>
void OverRow(std::uint32_t* d, const std::uint8_t* s, int w, std::uint32_t ga, int bits = kAllVectors)
{
    OverRows<kFull, kSkipClear>(d, 0, s, 0, w, 1, ga, bits);
}

// Copies rows of keyed pixels but their holes (alpha 0); the scalar loop is the twin.
void KeyedRows(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s, std::size_t s_stride, int w,
               int h, int bits = kAllVectors)
{
#if defined(__x86_64__)
    if (bits >= 512 && kHaveAvx512) {
        KeyedRowsAvx512(d, d_stride, s, s_stride, w, h);
        return;
    }
#endif
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride) {
        int i = 0;
#if defined(__x86_64__)
        if (bits >= 256 && kHaveAvx2)
            i = KeyedRowAvx2(d, s, 0, w);
        if (bits >= 128)
            i = KeyedRowSse2(d, s, i, w);
#endif
        for (; i < w; ++i) {
            std::uint32_t p;
            std::memcpy(&p, s + static_cast<std::size_t>(i) * 4, 4);
            if (p >> 24)
                d[i] = p;
        }
    }
}

void KeyedRow(std::uint32_t* d, const std::uint8_t* s, int w, int bits = kAllVectors)
{
    KeyedRows(d, 0, s, 0, w, 1, bits);
}

void RunKeyedRows(const LoopTarget& t, const LoopSource& s, int bits)
{
    Clipped r = ClipUnrotated(t, s);
    if (r.w <= 0 || r.h <= 0)
        return;
    KeyedRows(t.pixels + static_cast<std::size_t>(r.y) * t.stride + r.x, static_cast<std::size_t>(t.stride),
              s.pixels + (static_cast<std::size_t>(r.sy) * s.stride + r.sx) * 4,
              static_cast<std::size_t>(s.stride) * 4, r.w, r.h, bits);
}

template <bool kFull> void RunOverRows(const LoopTarget& t, const LoopSource& s, std::uint32_t ga, int bits)
{
    Clipped r = ClipUnrotated(t, s);
    if (r.w <= 0 || r.h <= 0)
        return;
    OverRows<kFull>(t.pixels + static_cast<std::size_t>(r.y) * t.stride + r.x,
                    static_cast<std::size_t>(t.stride),
                    s.pixels + (static_cast<std::size_t>(r.sy) * s.stride + r.sx) * 4,
                    static_cast<std::size_t>(s.stride) * 4, r.w, r.h, ga, bits);
}

// ---- Row kernels for gathered samples: words whose alpha 0 marks a pixel that is not drawn.

// Samples are gathered and blended this many at a time.
constexpr int kChunk = 256;

const std::uint8_t* BytesOf(const std::uint32_t* words)
{
    return reinterpret_cast<const std::uint8_t*>(words);
}

template <class Rule>
void ApplyRow(const Rule& rule, std::uint32_t* d, const std::uint32_t* words, int n, int)
{
    for (int i = 0; i < n; ++i)
        if (words[i] >> 24)
            rule(d[i], words[i]);
}

void ApplyRow(const CopyRule&, std::uint32_t* d, const std::uint32_t* words, int n, int bits)
{
    KeyedRow(d, BytesOf(words), n, bits);
}

// Drawn palette words are opaque already: the copy is the opaque rule.
void ApplyRow(const OpaqueRule&, std::uint32_t* d, const std::uint32_t* words, int n, int bits)
{
    KeyedRow(d, BytesOf(words), n, bits);
}

template <bool kFull>
void ApplyRow(const OverRule<kFull>& rule, std::uint32_t* d, const std::uint32_t* words, int n, int bits)
{
    OverRow<kFull>(d, BytesOf(words), n, rule.ga, bits);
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

// A step along a row, with its inverse for estimating where a linear value crosses a bound.
struct Step
{
    explicit Step(std::int64_t step) : k(step), inverse(step != 0 ? 1.0 / static_cast<double>(step) : 0.0) {}
    std::int64_t k;
    double inverse;
};

// The first i with f0 + k · i ≥ bound, for k > 0 (the estimate is corrected to be exact).
std::int64_t FirstAtLeast(std::int64_t f0, const Step& step, std::int64_t bound)
{
    // An estimate, off by one at most either way, then made exact.
    auto i = static_cast<std::int64_t>(static_cast<double>(bound - f0) * step.inverse);
    while (f0 + step.k * (i - 1) >= bound)
        --i;
    while (f0 + step.k * i < bound)
        ++i;
    return i;
}

// Exactly the part of `within` where lo ≤ f0 + k · i < hi.
Span ExactSpan(std::int64_t f0, const Step& step, std::int64_t lo, std::int64_t hi, Span within)
{
    std::int64_t first = within.first, last = within.last;
    if (step.k == 0) {
        if (f0 < lo || f0 >= hi)
            last = first;
    } else if (step.k > 0) {
        first = std::max(first, FirstAtLeast(f0, step, lo));
        last = std::min(last, FirstAtLeast(f0, step, hi));
    } else {
        // Mirrored: f0 − |k| · i moves down, so it is below hi from some i on and at least lo up to
        // some i.
        const Step up(-step.k);
        first = std::max(first, FirstAtLeast(-f0, up, 1 - hi));
        last = std::min(last, FirstAtLeast(-f0, up, 1 - lo));
    }
    return last <= first ? Span { within.first, within.first }
                         : Span { static_cast<int>(first), static_cast<int>(last) };
}

template <class Fetch, class Rule>
void RunRotated(const LoopTarget& t, const LoopSource& s, const LoopStyle& style, Fetch fetch, Rule rule)
{
    int radius = static_cast<int>(BoundingRadius(s.w, s.h));
    int side = 2 * radius;
    if (side == 0)
        return;
    double theta = style.angle * 3.14159 / 180;
    int c = static_cast<int>(std::cos(theta) * 1024);
    int sn = static_cast<int>(std::sin(theta) * 1024);
    int half_w = (s.w + 1) / 2, half_h = (s.h + 1) / 2;
    Span cols = ClipSpan(t.x, side, t.clip.left, t.clip.right);
    Span rows = ClipSpan(t.y, side, t.clip.top, t.clip.bottom);
    std::uint32_t words[kChunk];
    const Step step_x(c), step_y(-sn);
#if defined(__x86_64__)
    const bool gather = style.vector_bits >= 256 && kHaveAvx2 && GatherableSource(s);
#endif
    for (int j = rows.first; j < rows.last; ++j) {
        const int dy = j - radius;
        std::uint32_t* d = t.pixels + static_cast<std::size_t>(t.y + j) * t.stride + t.x;
        // dx · C − dy · S and −dx · S − dy · C, stepped along the row.
        const int x0 = -radius * c - dy * sn; // at i = 0
        const int y0 = radius * sn - dy * c;
        const std::int64_t x_lo = -half_w * 1024, x_hi = (s.w - half_w) * 1024;
        const std::int64_t y_lo = (half_h - s.h + 1) * 1024, y_hi = (half_h + 1) * 1024;
        auto sample_x = [&](int i) { return half_w + ((x0 + i * c) >> 10); };
        auto sample_y = [&](int i) { return half_h - ((y0 - i * sn) >> 10); };
        auto lands = [&](int i) {
            return static_cast<unsigned>(sample_x(i)) < static_cast<unsigned>(s.w) &&
                   static_cast<unsigned>(sample_y(i)) < static_cast<unsigned>(s.h);
        };
        if (style.vector_bits == 0) {
            // Only the columns whose samples can land inside the source (widened by one; each
            // sample is still tested).
            Span inside = LinearSpan(x0, c, x_lo, x_hi, cols);
            inside = LinearSpan(y0, -sn, y_lo, y_hi, inside);
            for (int i = inside.first; i < inside.last; ++i) {
                std::uint32_t p;
                if (lands(i) && fetch.visible(fetch.row(s.y + sample_y(i)), s.x + sample_x(i), p))
                    rule(d[i], p);
            }
            continue;
        }
        // Both sample coordinates are linear in the column before their shift, so the columns
        // that land inside the source are one stretch, found exactly and then gathered blindly.
        Span inside = ExactSpan(x0, step_x, x_lo, x_hi, cols);
        inside = ExactSpan(y0, step_y, y_lo, y_hi, inside);
        for (int start = inside.first; start < inside.last; start += kChunk) {
            const int n = std::min(kChunk, inside.last - start);
            int along_x = x0 + start * c;
            int along_y = y0 - start * sn;
            int k = 0;
#if defined(__x86_64__)
            if constexpr (std::is_same_v<Fetch, Fetch32>)
                if (gather)
                    k = GatherNearestAvx2(s, s.x + half_w, s.y + half_h, along_x, along_y, c, sn, n, words);
            along_x += k * c;
            along_y -= k * sn;
#endif
            for (; k < n; ++k, along_x += c, along_y -= sn)
                words[k] =
                    fetch.word(fetch.row(s.y + half_h - (along_y >> 10)), s.x + half_w + (along_x >> 10));
            ApplyRow(rule, d + start, words, n, style.vector_bits);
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

// The sample of the smooth loops at 16.16 source position (fx, fy), inside the source: on the
// source's border the nearest pixel, inside it the bilinear mix.
template <class Fetch>
std::uint32_t SmoothSample(const LoopSource& s, const Fetch& fetch, std::int64_t fx, std::int64_t fy)
{
    const int smx = static_cast<int>(fx >> 16), smy = static_cast<int>(fy >> 16);
    const int x = s.x + smx, y = s.y + smy;
    if (smx == 0 || smx == s.w - 1 || smy == 0 || smy == s.h - 1)
        return fetch.colour(fetch.row(y), x);
    return Bilinear(fetch, x, y, static_cast<std::uint32_t>((fx >> 8) & 255),
                    static_cast<std::uint32_t>((fy >> 8) & 255));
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
    const std::int64_t centre_x = static_cast<std::int64_t>(s.w + 1) << 15;
    const std::int64_t centre_y = static_cast<std::int64_t>(s.h + 1) << 15;
    std::uint32_t samples[kChunk];
    const Step step_x(c), step_y(sn);
#if defined(__x86_64__)
    // The vector samples keep a position's whole part in the upper 16 bits of a lane.
    constexpr int kLaneWholeLimit = 1 << 16;
    const bool gather = style.vector_bits >= 256 && kHaveAvx2 && GatherableSource(s) &&
                        s.w < kLaneWholeLimit && s.h < kLaneWholeLimit;
#endif
    for (int j = rows.first; j < rows.last; ++j) {
        std::int64_t dy = j - radius;
        std::uint32_t* d = t.pixels + static_cast<std::size_t>(t.y + j) * t.stride + t.x;
        // The source position of column i is (fx0 + i · c, fy0 + i · sn).
        const std::int64_t fx0 = -radius * c - dy * sn + centre_x;
        const std::int64_t fy0 = -radius * sn + dy * c + centre_y;
        auto lands = [&](int i) {
            const std::int64_t smx = (fx0 + i * c) >> 16, smy = (fy0 + i * sn) >> 16;
            return smx >= 0 && smx < s.w && smy >= 0 && smy < s.h;
        };
        if (style.vector_bits == 0) {
            for (int i = cols.first; i < cols.last; ++i)
                if (lands(i))
                    pixel::BlendPixelOver(d[i], SmoothSample(s, fetch, fx0 + i * c, fy0 + i * sn), ga);
            continue;
        }
        // As in the nearest loops the columns inside the source are one stretch; every sample of
        // it is blended, alpha 0 included.
        Span inside = ExactSpan(fx0, step_x, 0, static_cast<std::int64_t>(s.w) << 16, cols);
        inside = ExactSpan(fy0, step_y, 0, static_cast<std::int64_t>(s.h) << 16, inside);
        for (int start = inside.first; start < inside.last; start += kChunk) {
            const int n = std::min(kChunk, inside.last - start);
            std::int64_t fx = fx0 + start * c, fy = fy0 + start * sn;
            int k = 0;
#if defined(__x86_64__)
            if constexpr (std::is_same_v<Fetch, Fetch32>)
                if (gather)
                    k = SmoothSamplesAvx2(s, fx, fy, c, sn, n, samples);
            fx += k * c;
            fy += k * sn;
#endif
            for (; k < n; ++k, fx += c, fy += sn)
                samples[k] = SmoothSample(s, fetch, fx, fy);
            OverRow<false, false>(d + start, BytesOf(samples), n, ga, style.vector_bits);
        }
    }
}

// Runs the unrotated or rotated geometry with the rule chosen once for the whole blit.
template <class Fetch, class Rule>
void Run(bool rotated, const LoopTarget& t, const LoopSource& s, const LoopStyle& style, Fetch fetch,
         Rule rule)
{
    if (rotated)
        RunRotated(t, s, style, fetch, rule);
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

int WidestVectorBits()
{
#if defined(__x86_64__)
    return kHaveAvx512 ? 512 : kHaveAvx2 ? 256 : 128;
#else
    return 0;
#endif
}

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
        RunKeyedRows(t, s, style.vector_bits); // the tiles' case, whole rows at a time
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
        RunOverRows<true>(t, s, 255, style.vector_bits);
    else
        RunOverRows<false>(t, s, AlphaByte(style.alpha), style.vector_bits);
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
    RunRotated(t, s, style, Fetch32 { s }, InvertRule {});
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
        RunRotated(t, s, style, FetchPaletteAlpha { s, style }, InvertRule {});
    else
        RunRotated(t, s, style, FetchPalette { s, style }, InvertRule {});
}

} // namespace engine
