#include "engine/PixelLoops.h"

#include "engine/BlitGeometry.h"
#include "engine/PixelRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace engine {

namespace {

using pixel::BlendPixelOver;

// ---- Source fetchers: the pixel at (x, y) as a word with its alpha; false when it is not drawn.
// Fetchers and rules run once per pixel: they are always inlined into their loops.

struct Fetch32
{
    const LoopSource& s;
    [[gnu::always_inline]] const std::uint8_t* row(int y) const
    {
        return s.pixels + static_cast<std::size_t>(y) * s.stride * 4;
    }
    [[gnu::always_inline]] static std::uint32_t load(const std::uint8_t* row, int x)
    {
        std::uint32_t p;
        std::memcpy(&p, row + static_cast<std::size_t>(x) * 4, 4);
        return p;
    }
    // Keyed and alpha-channel pixels alike are skipped at alpha 0.
    [[gnu::always_inline]] bool visible(const std::uint8_t* row, int x, std::uint32_t& p) const
    {
        p = load(row, x);
        return (p >> 24) != 0;
    }
    [[gnu::always_inline]] std::uint32_t colour(const std::uint8_t* row, int x) const { return load(row, x); }
    // The pixel as a row kernel takes it: not drawn when its alpha is 0.
    [[gnu::always_inline]] std::uint32_t word(const std::uint8_t* row, int x) const { return load(row, x); }
};

// Every pixel, alpha 0 included (the straight copy).
struct FetchAll32 : Fetch32
{
    [[gnu::always_inline]] bool visible(const std::uint8_t* row, int x, std::uint32_t& p) const
    {
        p = load(row, x);
        return true;
    }
};

struct FetchPalette
{
    const LoopSource& s;
    const LoopStyle& style;
    [[gnu::always_inline]] const std::uint8_t* row(int y) const
    {
        return s.pixels + static_cast<std::size_t>(y) * s.stride;
    }
    [[gnu::always_inline]] bool visible(const std::uint8_t* row, int x, std::uint32_t& p) const
    {
        std::uint8_t index = row[x];
        p = style.palette[index];
        return index != style.transparent;
    }
    // Smooth sampling takes the palette colour, opaque, whatever the index.
    [[gnu::always_inline]] std::uint32_t colour(const std::uint8_t* row, int x) const
    {
        return style.palette[row[x]];
    }
    [[gnu::always_inline]] std::uint32_t word(const std::uint8_t* row, int x) const
    {
        const std::uint8_t index = row[x];
        return index != style.transparent ? style.palette[index] : 0;
    }
};

struct FetchPaletteAlpha
{
    const LoopSource& s;
    const LoopStyle& style;
    [[gnu::always_inline]] const std::uint8_t* row(int y) const
    {
        return s.pixels + static_cast<std::size_t>(y) * s.stride * 2;
    }
    [[gnu::always_inline]] std::uint32_t colour(const std::uint8_t* row, int x) const
    {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * 2;
        return (style.palette[p[0]] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(p[1]) << 24);
    }
    [[gnu::always_inline]] bool visible(const std::uint8_t* row, int x, std::uint32_t& p) const
    {
        const std::uint8_t* q = row + static_cast<std::size_t>(x) * 2;
        p = (style.palette[q[0]] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(q[1]) << 24);
        return q[0] != style.transparent && q[1] != 0;
    }
    [[gnu::always_inline]] std::uint32_t word(const std::uint8_t* row, int x) const
    {
        std::uint32_t p;
        return visible(row, x, p) ? p : 0;
    }
};

// ---- Pixel rules: what a visible source pixel does to the destination.

struct CopyRule
{
    [[gnu::always_inline]] void operator()(std::uint32_t& d, std::uint32_t s) const { d = s; }
};

// Keyed and plain palette pixels below full alpha fade by the global alpha.
struct FadeRule
{
    std::uint32_t ga;
    [[gnu::always_inline]] void operator()(std::uint32_t& d, std::uint32_t s) const { pixel::Fade(d, s, ga); }
};

struct FadeToBackRule
{
    std::uint32_t ga;
    std::uint32_t back;
    [[gnu::always_inline]] void operator()(std::uint32_t& d, std::uint32_t s) const
    {
        pixel::FadeToBack(d, s, ga, back);
    }
};

// Opaque palette pixels at full alpha: the colour with alpha 255.
struct OpaqueRule
{
    [[gnu::always_inline]] void operator()(std::uint32_t& d, std::uint32_t s) const { d = s | 0xFF000000u; }
};

// Alpha-carrying pixels: Over with the source alpha, scaled by the global alpha below 1.
template <bool kFull> struct OverRule
{
    std::uint32_t ga;
    [[gnu::always_inline]] void operator()(std::uint32_t& d, std::uint32_t s) const
    {
        std::uint32_t a = kFull ? (s >> 24) : (((s >> 24) * ga) >> 8);
        pixel::Over(d, s, a);
    }
};

template <bool kFull> struct OverBackRule
{
    std::uint32_t ga;
    std::uint32_t back;
    [[gnu::always_inline]] void operator()(std::uint32_t& d, std::uint32_t s) const
    {
        std::uint32_t a = kFull ? (s >> 24) : (((s >> 24) * ga) >> 8);
        pixel::FadeToBack(d, s, a, back);
    }
};

// The opaque mask: only over opaque destination pixels, which stay opaque.
template <class Rule> struct MaskedRule
{
    Rule rule;
    [[gnu::always_inline]] void operator()(std::uint32_t& d, std::uint32_t s) const
    {
        if ((d >> 24) != 255)
            return;
        rule(d, s);
        d |= 0xFF000000u;
    }
};

struct InvertRule
{
    [[gnu::always_inline]] void operator()(std::uint32_t& d, std::uint32_t) const { pixel::Invert(d); }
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
// scalar rule's, channel by channel in 16-bit halves: (s * a + d * (255 - a)) >> 8, whose sum stays
// below 2^16. For opaque pixels (s * 255) >> 8 is s - 1 for s > 0: one saturating subtract.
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
        V na2 = VSI(xor)(a2, pair_mask);                                                                     \
        V rb = VOP(srli_epi16)(VOP(add_epi16)(VOP(mullo_epi16)(rb_s, a2), VOP(mullo_epi16)(rb_d, na2)), 8);  \
        V ga_mix = VOP(add_epi16)(VOP(mullo_epi16)(ga_s, a2), VOP(mullo_epi16)(ga_d, na2));                  \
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

// Over on eight pixels where the processor has AVX2: the two multiplies a channel pair of the
// rows above, the alpha spread into both halves by one byte shuffle, whole groups loaded and
// stored plainly and a row's last pixels as one masked group.
struct OverConstants256
{
    __m256i pair_mask, green_mask, alpha_mask, colour_mask, gav, one_each, spread, steps;
};

template <bool kFull>
[[gnu::target("avx2"), gnu::always_inline]] inline OverConstants256 MakeOverConstants256(std::uint32_t ga)
{
    // A pixel's alpha byte (byte 3 of its lane at full alpha, byte 0 of the scaled one) into both
    // 16-bit halves of the lane.
    const char b = kFull ? 3 : 0;
    const __m128i spread = _mm_setr_epi8(b, -1, b, -1, static_cast<char>(b + 4), -1, static_cast<char>(b + 4),
                                         -1, static_cast<char>(b + 8), -1, static_cast<char>(b + 8), -1,
                                         static_cast<char>(b + 12), -1, static_cast<char>(b + 12), -1);
    return OverConstants256 {
        _mm256_set1_epi32(0x00FF00FF),
        _mm256_set1_epi32(0x0000FF00),
        _mm256_set1_epi32(static_cast<int>(0xFF000000u)),
        _mm256_set1_epi32(0x00FFFFFF),
        _mm256_set1_epi32(static_cast<int>(ga)),
        _mm256_set1_epi32(0x00010101),
        _mm256_broadcastsi128_si256(spread),
        _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
    };
}

// Over for the eight source pixels sv onto dv; the pixels not drawn (alpha 0, with kSkipClear)
// keep dv. Returns the eight pixels to store. Over an opaque destination (the usual screen) the
// result is opaque and the empty-destination case drops out.
template <bool kFull, bool kSkipClear>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i OverGroup256(__m256i sv, __m256i dv,
                                                                        const OverConstants256& k)
{
    const __m256i zero = _mm256_setzero_si256();
    const bool over_opaque = _mm256_testc_si256(dv, k.alpha_mask);
    if (kFull && _mm256_testc_si256(sv, k.alpha_mask)) {
        // All eight opaque, over anything: (s · 255) >> 8, one saturating subtract, alpha 255.
        const __m256i dimmed = _mm256_or_si256(_mm256_subs_epu8(sv, k.one_each), k.alpha_mask);
        if (over_opaque)
            return dimmed;
        return _mm256_blendv_epi8(dimmed, sv, _mm256_cmpeq_epi32(_mm256_and_si256(dv, k.alpha_mask), zero));
    }
    const __m256i a = kFull ? sv : _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(sv, 24), k.gav), 8);
    // The alpha and 255 − alpha in both 16-bit halves of each pixel, whose halves hold blue and
    // red, or (shifted down by 8) green and alpha: each channel is mixed in its own half, where
    // s·a + d·(255 − a) stays below 2^16.
    const __m256i a2 = _mm256_shuffle_epi8(a, k.spread);
    const __m256i na2 = _mm256_xor_si256(a2, k.pair_mask);
    const __m256i rb =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(sv, k.pair_mask), a2),
                                           _mm256_mullo_epi16(_mm256_and_si256(dv, k.pair_mask), na2)),
                          8);
    const __m256i ga_mix = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(sv, 8), a2),
                                            _mm256_mullo_epi16(_mm256_srli_epi16(dv, 8), na2));
    const __m256i mixed = _mm256_or_si256(rb, _mm256_and_si256(ga_mix, k.green_mask));
    __m256i result;
    if (over_opaque) {
        result = _mm256_or_si256(mixed, k.alpha_mask);
    } else {
        // The source alpha in its byte (at full alpha the source word itself); the alpha is the
        // larger of the two, the bytewise maximum in the alpha byte.
        const __m256i a24 = kFull ? sv : _mm256_slli_epi32(a, 24);
        const __m256i blended =
            _mm256_or_si256(mixed, _mm256_and_si256(_mm256_max_epu8(dv, a24), k.alpha_mask));
        const __m256i taken = kFull ? sv : _mm256_or_si256(_mm256_and_si256(sv, k.colour_mask), a24);
        result =
            _mm256_blendv_epi8(blended, taken, _mm256_cmpeq_epi32(_mm256_and_si256(dv, k.alpha_mask), zero));
    }
    if (!kSkipClear)
        return result;
    const __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(sv, k.alpha_mask), zero);
    return _mm256_blendv_epi8(result, dv, clear);
}

// Over on h rows of w pixels, the constants made once for the whole blit.
template <bool kFull, bool kSkipClear>
__attribute__((target("avx2"))) void OverRowsAvx2(std::uint32_t* d, std::size_t d_stride,
                                                  const std::uint8_t* s, std::size_t s_stride, int w, int h,
                                                  std::uint32_t ga)
{
    const OverConstants256 k = MakeOverConstants256<kFull>(ga);
    // The lanes of a row's last group, past its whole groups.
    const int tail = w % 8;
    const int whole = w - tail;
    const __m256i tail_lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(tail), k.steps);
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride) {
        for (int i = 0; i < whole; i += 8) {
            const __m256i sv =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + static_cast<std::size_t>(i) * 4));
            if (kSkipClear && _mm256_testz_si256(sv, k.alpha_mask))
                continue;
            auto* at = reinterpret_cast<__m256i*>(d + i);
            _mm256_storeu_si256(at, OverGroup256<kFull, kSkipClear>(sv, _mm256_loadu_si256(at), k));
        }
        if (tail == 0)
            continue;
        // The lanes past the row are neither read nor written (their source reads as 0, not drawn).
        const __m256i sv = _mm256_maskload_epi32(
            reinterpret_cast<const int*>(s + static_cast<std::size_t>(whole) * 4), tail_lanes);
        if (kSkipClear && _mm256_testz_si256(sv, k.alpha_mask))
            continue;
        int* at = reinterpret_cast<int*>(d + whole);
        _mm256_maskstore_epi32(at, tail_lanes,
                               OverGroup256<kFull, kSkipClear>(sv, _mm256_maskload_epi32(at, tail_lanes), k));
    }
}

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
#undef QULI_OVER_ROW_BODY

// GCC 12's 512-bit intrinsics start from an undefined vector that it then reports as used
// uninitialized: a false report from the compiler's own headers, silenced around 512-bit code.
#if defined(__GNUC__) && !defined(__clang__)
#define QULI_AVX512_BEGIN                                                                                    \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wuninitialized\"")                     \
        _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define QULI_AVX512_END _Pragma("GCC diagnostic pop")
#else
#define QULI_AVX512_BEGIN
#define QULI_AVX512_END
#endif
QULI_AVX512_BEGIN

// Sixteen pixels at a time where the processor has 512-bit byte and word operations: the mask
// registers choose per pixel between the rule's cases and cover a row's last pixels too. The group
// kernels serve the unrotated rows and, fed by gathered samples, the rotated ones.
#define QULI_AVX512 gnu::target("avx512f,avx512bw")

constexpr int kLanes512 = 16;

// The lanes [0, n) of a group.
[[QULI_AVX512, gnu::always_inline]] inline __mmask16 FirstLanes(int n)
{
    return static_cast<__mmask16>(n >= kLanes512 ? 0xFFFF : (1u << n) - 1);
}

// The Over rule's constants, made once per blit.
struct OverConstants512
{
    __m512i colour_mask, pair_mask, green_mask, alpha_mask, gav, one_each, spread;
};

template <bool kFull>
[[QULI_AVX512, gnu::always_inline]] inline OverConstants512 MakeOverConstants512(std::uint32_t ga)
{
    // A pixel's alpha byte (byte 3 of its lane at full alpha, byte 0 of the scaled one) into both
    // 16-bit halves of the lane.
    const int b = kFull ? 3 : 0;
    return OverConstants512 {
        _mm512_set1_epi32(0x00FFFFFF),
        _mm512_set1_epi32(0x00FF00FF),
        _mm512_set1_epi32(0x0000FF00),
        _mm512_set1_epi32(static_cast<int>(0xFF000000u)),
        _mm512_set1_epi32(static_cast<int>(ga)),
        _mm512_set1_epi32(0x00010101),
        _mm512_broadcast_i32x4(
            _mm_setr_epi8(b, -1, b, -1, b + 4, -1, b + 4, -1, b + 8, -1, b + 8, -1, b + 12, -1, b + 12, -1)),
    };
}

// Stores the drawn lanes of a group: a whole group as one plain store, the old pixels kept in the
// lanes that are not drawn.
template <bool kSkipClear, bool kWhole>
[[QULI_AVX512, gnu::always_inline]] inline void StoreGroup512(std::uint32_t* d, __m512i old, __mmask16 drawn,
                                                              __m512i result)
{
    if (kWhole)
        _mm512_storeu_si512(d, kSkipClear ? _mm512_mask_mov_epi32(old, drawn, result) : result);
    else
        _mm512_mask_storeu_epi32(d, drawn, result);
}

// Over for the source pixels sv on the lanes `lanes` of the group at d. With kSkipClear pixels of
// alpha 0 leave the destination alone. A whole group (kWhole) is read and written without masks:
// masked loads and stores cost more where they meet the previous row's stores in flight.
template <bool kFull, bool kSkipClear, bool kWhole>
[[QULI_AVX512, gnu::always_inline]] inline void OverGroup512(std::uint32_t* d, __m512i sv, __mmask16 lanes,
                                                             const OverConstants512& k)
{
    const __mmask16 drawn = kSkipClear ? _mm512_mask_test_epi32_mask(lanes, sv, k.alpha_mask) : lanes;
    if (drawn == 0)
        return;
    const __m512i dv = kWhole ? _mm512_loadu_si512(d) : _mm512_maskz_loadu_epi32(lanes, d);
    const __mmask16 empty = _mm512_testn_epi32_mask(dv, k.alpha_mask);
    if (kFull && _mm512_mask_cmplt_epu32_mask(drawn, sv, k.alpha_mask) == 0) {
        // Every drawn pixel opaque, over anything: (s · 255) >> 8, one saturating subtract, alpha 255.
        const __m512i dimmed = _mm512_or_si512(_mm512_subs_epu8(sv, k.one_each), k.alpha_mask);
        StoreGroup512<kSkipClear, kWhole>(d, dv, drawn, _mm512_mask_mov_epi32(dimmed, empty, sv));
        return;
    }
    const __m512i a = kFull ? sv : _mm512_srli_epi32(_mm512_mullo_epi16(_mm512_srli_epi32(sv, 24), k.gav), 8);
    // The source alpha in its byte; at full alpha the source word itself.
    const __m512i a24 = kFull ? sv : _mm512_slli_epi32(a, 24);
    // The alpha and 255 − alpha in both 16-bit halves of each pixel, whose halves hold blue and
    // red, or (shifted down by 8) green and alpha: each channel is mixed in its own half, where
    // s·a + d·(255 − a) stays below 2^16.
    const __m512i a2 = _mm512_shuffle_epi8(a, k.spread);
    const __m512i na2 = _mm512_xor_si512(a2, k.pair_mask);
    const __m512i rb =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(sv, k.pair_mask), a2),
                                           _mm512_mullo_epi16(_mm512_and_si512(dv, k.pair_mask), na2)),
                          8);
    const __m512i ga_mix = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(sv, 8), a2),
                                            _mm512_mullo_epi16(_mm512_srli_epi16(dv, 8), na2));
    // Green's result is the high byte of its half, already in place; the alpha is the larger of
    // the two, taken from the bytewise maximum.
    const __m512i colours = _mm512_ternarylogic_epi32(ga_mix, k.green_mask, rb, 0xEA); // A&B | C
    const __m512i blended =
        _mm512_ternarylogic_epi32(colours, _mm512_max_epu8(dv, a24), k.colour_mask, 0xE4); // C ? A : B
    const __m512i taken = kFull ? sv : _mm512_ternarylogic_epi32(sv, k.colour_mask, a24, 0xEA);
    StoreGroup512<kSkipClear, kWhole>(d, dv, drawn, _mm512_mask_mov_epi32(blended, empty, taken));
}

// Keyed pixels: every pixel of the group whose alpha is not 0 is copied, all four bytes.
[[QULI_AVX512, gnu::always_inline]] inline void KeyedGroup512(std::uint32_t* d, __m512i sv, __mmask16 lanes)
{
    const __m512i alpha_mask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    _mm512_mask_storeu_epi32(d, _mm512_mask_test_epi32_mask(lanes, sv, alpha_mask), sv);
}

template <bool kFull, bool kSkipClear>
[[QULI_AVX512]] void OverRowsAvx512(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s,
                                    std::size_t s_stride, int w, int h, std::uint32_t ga)
{
    const OverConstants512 k = MakeOverConstants512<kFull>(ga);
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride) {
        int i = 0;
        for (; i + kLanes512 <= w; i += kLanes512)
            OverGroup512<kFull, kSkipClear, true>(
                d + i, _mm512_loadu_si512(s + static_cast<std::size_t>(i) * 4), 0xFFFF, k);
        if (i < w) {
            const __mmask16 lanes = FirstLanes(w - i);
            OverGroup512<kFull, kSkipClear, false>(
                d + i, _mm512_maskz_loadu_epi32(lanes, s + static_cast<std::size_t>(i) * 4), lanes, k);
        }
    }
}

[[QULI_AVX512]] void KeyedRowsAvx512(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s,
                                     std::size_t s_stride, int w, int h)
{
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride)
        for (int i = 0; i < w; i += kLanes512) {
            const __mmask16 lanes = FirstLanes(w - i);
            KeyedGroup512(d + i, _mm512_maskz_loadu_epi32(lanes, s + static_cast<std::size_t>(i) * 4), lanes);
        }
}

// Where the nearest samples of a rotated row come from: column i of the row's stretch reads the
// source word at (x0 + ((ax + i · c) >> 10), y0 − ((ay − i · sn) >> 10)), every one inside the
// source, whose words are indexed from `pixels` by 32-bit numbers.
struct NearestWalk
{
    const std::uint8_t* pixels { nullptr };
    int stride { 0 };
    int x0 { 0 }, y0 { 0 };
    int ax { 0 }, ay { 0 };
    int c { 0 }, sn { 0 };
    bool narrow { false }; // stride and row numbers below 2^15
};

// Draws the nearest samples of n columns from d, sixteen at a time, by the keyed rule (kKeyed) or
// by Over: the samples are gathered and blended in registers, as the unrotated rows blend theirs.
template <bool kKeyed, bool kFull>
[[QULI_AVX512]] void NearestRowAvx512(std::uint32_t* d, int n, const NearestWalk& walk,
                                      const OverConstants512& k)
{
    const __m512i steps = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i x0 = _mm512_set1_epi32(walk.x0), y0 = _mm512_set1_epi32(walk.y0);
    const bool narrow = walk.narrow; // the row offset is then one 16-bit multiply-add
    const __m512i stride = _mm512_set1_epi32(walk.stride);
    const __m512i advance_x = _mm512_set1_epi32(kLanes512 * walk.c);
    const __m512i advance_y = _mm512_set1_epi32(kLanes512 * walk.sn);
    __m512i along_x =
        _mm512_add_epi32(_mm512_set1_epi32(walk.ax), _mm512_mullo_epi32(steps, _mm512_set1_epi32(walk.c)));
    __m512i along_y =
        _mm512_sub_epi32(_mm512_set1_epi32(walk.ay), _mm512_mullo_epi32(steps, _mm512_set1_epi32(walk.sn)));
    for (int i = 0; i < n; i += kLanes512) {
        const __m512i x = _mm512_add_epi32(x0, _mm512_srai_epi32(along_x, 10));
        const __m512i y = _mm512_sub_epi32(y0, _mm512_srai_epi32(along_y, 10));
        const __m512i row = narrow ? _mm512_madd_epi16(y, stride) : _mm512_mullo_epi32(y, stride);
        const __m512i index = _mm512_add_epi32(row, x);
        const __mmask16 lanes = FirstLanes(n - i);
        const __m512i sv = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, index, walk.pixels, 4);
        if constexpr (kKeyed)
            KeyedGroup512(d + i, sv, lanes);
        else if (lanes == 0xFFFF)
            OverGroup512<kFull, true, true>(d + i, sv, lanes, k);
        else
            OverGroup512<kFull, true, false>(d + i, sv, lanes, k);
        along_x = _mm512_add_epi32(along_x, advance_x);
        along_y = _mm512_sub_epi32(along_y, advance_y);
    }
}

QULI_AVX512_END

// QULI_VECTOR_BITS=256 or 128, read once at start, caps the widest rows the processor would run,
// so that benchmarks and tests can run a narrower machine's rows here.
int VectorCapFromEnvironment()
{
    const char* cap = std::getenv("QULI_VECTOR_BITS");
    if (cap == nullptr)
        return kAllVectors;
    const std::string_view text { cap };
    return text == "128" ? 128 : text == "256" ? 256 : kAllVectors;
}
const int kVectorCap = VectorCapFromEnvironment();
const bool kHaveAvx2 = kVectorCap >= 256 && __builtin_cpu_supports("avx2");
const bool kHaveAvx512 =
    kVectorCap >= 512 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");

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
    if (bits >= 256 && kHaveAvx2) {
        OverRowsAvx2<kFull, kSkipClear>(d, d_stride, s, s_stride, w, h, ga);
        return;
    }
#endif
    OverRule<kFull> rule { ga };
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride) {
        int i = 0;
#if defined(__x86_64__)
        // Four pixels at a time, then one.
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

// a / b rounded toward minus infinity, for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The first column i with f0 + k · i ≥ bound (k > 0), kept exact from row to row while f0 moves
// by a constant step: with N = bound − f0 = i · k − r, 0 ≤ r < k, a row adds the step's own
// quotient and remainder by k, and a remainder that passes k carries one column.
class FirstColumn
{
public:
    FirstColumn(std::int64_t f0, std::int64_t k, std::int64_t bound, std::int64_t row_step)
        : m_k(k), m_step_quotient(FloorDiv(row_step, k)), m_step_remainder(row_step - m_step_quotient * k)
    {
        const std::int64_t n = bound - f0;
        m_column = -FloorDiv(-n, k);
        m_remainder = m_column * k - n;
    }
    std::int64_t column() const { return m_column; }
    // f0 moves on by the row step.
    void next_row()
    {
        m_remainder += m_step_remainder;
        const bool carry = m_remainder >= m_k;
        m_column -= m_step_quotient + (carry ? 1 : 0);
        m_remainder -= carry ? m_k : 0;
    }

private:
    std::int64_t m_k;
    std::int64_t m_step_quotient;
    std::int64_t m_step_remainder;
    std::int64_t m_column { 0 };
    std::int64_t m_remainder { 0 };
};

// The columns [first, last) of a row where f0 + k · i lies in [lo, hi), row after row while f0
// moves by a constant step; exactly the columns whose sample coordinate lands inside the source.
class RowStretch
{
public:
    RowStretch(std::int64_t f0, std::int64_t k, std::int64_t lo, std::int64_t hi, std::int64_t row_step)
        : m_f0(f0), m_k(k), m_lo(lo), m_hi(hi), m_row_step(row_step),
          m_first(Rising(f0, k), Magnitude(k), k > 0 ? lo : 1 - hi, Rising(row_step, k)),
          m_last(Rising(f0, k), Magnitude(k), k > 0 ? hi : 1 - lo, Rising(row_step, k))
    {
    }
    // The stretch of this row within `within` (empty: last ≤ first).
    Span within(Span within) const
    {
        if (m_k == 0) {
            // A constant along the row: every column or none.
            const bool inside = m_f0 >= m_lo && m_f0 < m_hi;
            return inside ? within : Span { within.first, within.first };
        }
        const std::int64_t first = std::max<std::int64_t>(m_first.column(), within.first);
        const std::int64_t last = std::min<std::int64_t>(m_last.column(), within.last);
        return last <= first ? Span { within.first, within.first }
                             : Span { static_cast<int>(first), static_cast<int>(last) };
    }
    void next_row()
    {
        m_f0 += m_row_step;
        m_first.next_row();
        m_last.next_row();
    }

private:
    // Going down (k < 0) the value is mirrored: −f0 + |k| · i ≥ 1 − hi and < 1 − lo. A constant
    // (k = 0) is not stepped by columns at all.
    static std::int64_t Rising(std::int64_t v, std::int64_t k) { return k > 0 ? v : -v; }
    static std::int64_t Magnitude(std::int64_t k) { return k > 0 ? k : k < 0 ? -k : 1; }

    std::int64_t m_f0, m_k, m_lo, m_hi, m_row_step;
    FirstColumn m_first, m_last;
};

// The nearest rotation of a picture: the square of side 2R around its centre scanned row by row.
// Column i of row j samples source x = half_w + ((x0(j) + i · c) >> 10) and
// y = half_h − ((y0(j) − i · sn) >> 10), where x0, y0 are dx · C − dy · S and −dx · S − dy · C
// at column 0.
struct NearestGeometry
{
    NearestGeometry(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
        : radius(static_cast<int>(BoundingRadius(s.w, s.h))), half_w((s.w + 1) / 2), half_h((s.h + 1) / 2),
          x_lo(-half_w * 1024), x_hi((s.w - half_w) * 1024), y_lo((half_h - s.h + 1) * 1024),
          y_hi((half_h + 1) * 1024)
    {
        const double theta = style.angle * 3.14159 / 180;
        c = static_cast<int>(std::cos(theta) * 1024);
        sn = static_cast<int>(std::sin(theta) * 1024);
        cols = ClipSpan(t.x, 2 * radius, t.clip.left, t.clip.right);
        rows = ClipSpan(t.y, 2 * radius, t.clip.top, t.clip.bottom);
    }
    int x0(int j) const { return -radius * c - (j - radius) * sn; }
    int y0(int j) const { return radius * sn - (j - radius) * c; }
    // The columns of the sample coordinates that land inside the source, from the first row on; a
    // row down takes S and C off x0 and y0.
    RowStretch stretch_x() const { return RowStretch(x0(rows.first), c, x_lo, x_hi, -sn); }
    RowStretch stretch_y() const { return RowStretch(y0(rows.first), -sn, y_lo, y_hi, -c); }

    int radius;
    int half_w, half_h;
    std::int64_t x_lo, x_hi, y_lo, y_hi;
    int c { 0 }, sn { 0 };
    Span cols {}, rows {};
};

#if defined(__x86_64__)
// Where the vector nearest rows of a rotation start their samples: the source's centre, the steps
// and whether row offsets fit a 16-bit multiply-add.
NearestWalk WalkOf(const LoopSource& s, const NearestGeometry& g)
{
    return NearestWalk { .pixels = s.pixels,
                         .stride = s.stride,
                         .x0 = s.x + g.half_w,
                         .y0 = s.y + g.half_h,
                         .c = g.c,
                         .sn = g.sn,
                         .narrow = s.stride < (1 << 15) && s.rows < (1 << 15) };
}
#endif

#if defined(__x86_64__)
QULI_AVX512_BEGIN
// Every row of a nearest rotation of 32-bit pixels by the keyed rule or by Over, each row's stretch
// gathered and drawn sixteen pixels at a time.
template <bool kKeyed, bool kFull>
[[QULI_AVX512]] void NearestRowsAvx512(const LoopTarget& t, const LoopSource& s, const NearestGeometry& g,
                                       std::uint32_t ga)
{
    const OverConstants512 k = MakeOverConstants512<kFull>(ga);
    NearestWalk walk = WalkOf(s, g);
    RowStretch stretch_x = g.stretch_x(), stretch_y = g.stretch_y();
    for (int j = g.rows.first; j < g.rows.last; ++j, stretch_x.next_row(), stretch_y.next_row()) {
        const Span inside = stretch_y.within(stretch_x.within(g.cols));
        if (inside.last <= inside.first)
            continue;
        walk.ax = g.x0(j) + inside.first * g.c;
        walk.ay = g.y0(j) - inside.first * g.sn;
        std::uint32_t* d = t.pixels + static_cast<std::size_t>(t.y + j) * t.stride + t.x + inside.first;
        NearestRowAvx512<kKeyed, kFull>(d, inside.last - inside.first, walk, k);
    }
}
QULI_AVX512_END

// The nearest rows' constants for eight lanes, made once per blit.
struct NearestLanes256
{
    const std::uint8_t* pixels;
    __m256i steps, stride, x0, y0, c, sn;
    bool narrow; // stride and row numbers below 2^15: the row offset by a 16-bit multiply-add
};

[[gnu::target("avx2"), gnu::always_inline]] inline NearestLanes256
MakeNearestLanes256(const NearestWalk& walk)
{
    return NearestLanes256 {
        walk.pixels,
        _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
        _mm256_set1_epi32(walk.stride),
        _mm256_set1_epi32(walk.x0),
        _mm256_set1_epi32(walk.y0),
        _mm256_set1_epi32(walk.c),
        _mm256_set1_epi32(walk.sn),
        walk.narrow,
    };
}

// The word numbered i (below 2^31) from `pixels`.
[[gnu::always_inline]] inline int WordAt(const std::uint8_t* pixels, std::uint64_t i)
{
    int w;
    std::memcpy(&w, pixels + static_cast<std::size_t>(static_cast<std::uint32_t>(i)) * 4, 4);
    return w;
}

// The words numbered by the lanes of `at` from `pixels` in one vector, by plain loads; the numbers
// taken out of the vector two at a time.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i LoadWords4(const std::uint8_t* pixels, __m128i at)
{
    const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(at));
    const auto high = static_cast<std::uint64_t>(_mm_extract_epi64(at, 1));
    const __m128i first =
        _mm_insert_epi32(_mm_cvtsi32_si128(WordAt(pixels, low)), WordAt(pixels, low >> 32), 1);
    return _mm_insert_epi32(_mm_insert_epi32(first, WordAt(pixels, high), 2), WordAt(pixels, high >> 32), 3);
}

// The nearest samples of eight columns whose 10-bit positions along the row are (along_x,
// along_y), by the walk of NearestWalk (kNarrow: the walk is narrow); without kWhole the lanes
// outside `lanes` read the sample of lane 0 and come out 0, not drawn.
template <bool kWhole, bool kNarrow>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i
NearestSamples256(__m256i along_x, __m256i along_y, __m256i lanes, const NearestLanes256& l)
{
    const __m256i x = _mm256_add_epi32(l.x0, _mm256_srai_epi32(along_x, 10));
    const __m256i y = _mm256_sub_epi32(l.y0, _mm256_srai_epi32(along_y, 10));
    const __m256i row = kNarrow ? _mm256_madd_epi16(y, l.stride) : _mm256_mullo_epi32(y, l.stride);
    __m256i index = _mm256_add_epi32(row, x);
    if (!kWhole)
        index = _mm256_blendv_epi8(_mm256_broadcastd_epi32(_mm256_castsi256_si128(index)), index, lanes);
    // Plain loads, their word numbers taken out of the vector two at a time: cheaper here than
    // passing the numbers through memory (the reload waits on the store) and than a gather
    // instruction on the processors we run on.
    const __m256i sv = _mm256_set_m128i(LoadWords4(l.pixels, _mm256_extracti128_si256(index, 1)),
                                        LoadWords4(l.pixels, _mm256_castsi256_si128(index)));
    return kWhole ? sv : _mm256_and_si256(sv, lanes);
}

// The eight pixels to store for the samples sv over dv: by the keyed rule (every sample whose
// alpha is not 0 copied) or by Over; samples of alpha 0 keep dv.
template <bool kKeyed, bool kFull>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i DrawNearest256(__m256i sv, __m256i dv,
                                                                          const OverConstants256& k)
{
    if constexpr (kKeyed) {
        const __m256i hole = _mm256_cmpeq_epi32(_mm256_and_si256(sv, k.alpha_mask), _mm256_setzero_si256());
        return _mm256_blendv_epi8(sv, dv, hole);
    } else {
        return OverGroup256<kFull, true>(sv, dv, k);
    }
}

// Draws the nearest samples of n columns from d, the first at 10-bit positions (ax, ay) along the
// row, eight at a time in registers; a group whose samples all have alpha 0 is not stored. A row
// of eight or more ends with the group of its last eight pixels, read before any group is drawn:
// where it overlaps the group before, it draws the same samples over the same old pixels. A
// shorter row is one masked group.
template <bool kKeyed, bool kFull, bool kNarrow>
[[gnu::target("avx2")]] void NearestRowAvx2(std::uint32_t* d, int n, int ax, int ay, const NearestLanes256& l,
                                            const OverConstants256& k)
{
    const __m256i along_x0 = _mm256_add_epi32(_mm256_set1_epi32(ax), _mm256_mullo_epi32(l.steps, l.c));
    const __m256i along_y0 = _mm256_sub_epi32(_mm256_set1_epi32(ay), _mm256_mullo_epi32(l.steps, l.sn));
    const __m256i all = _mm256_set1_epi32(-1);
    if (n < 8) {
        const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), l.steps);
        const __m256i sv = NearestSamples256<false, kNarrow>(along_x0, along_y0, lanes, l);
        if (_mm256_testz_si256(sv, k.alpha_mask))
            return;
        int* at = reinterpret_cast<int*>(d);
        _mm256_maskstore_epi32(at, lanes,
                               DrawNearest256<kKeyed, kFull>(sv, _mm256_maskload_epi32(at, lanes), k));
        return;
    }
    auto* last = reinterpret_cast<__m256i*>(d + n - 8);
    const __m256i last_old = _mm256_loadu_si256(last);
    const __m256i advance_x = _mm256_slli_epi32(l.c, 3), advance_y = _mm256_slli_epi32(l.sn, 3);
    __m256i along_x = along_x0, along_y = along_y0;
    for (int i = 0; i + 8 < n; i += 8, along_x = _mm256_add_epi32(along_x, advance_x),
             along_y = _mm256_sub_epi32(along_y, advance_y)) {
        const __m256i sv = NearestSamples256<true, kNarrow>(along_x, along_y, all, l);
        if (_mm256_testz_si256(sv, k.alpha_mask))
            continue;
        auto* at = reinterpret_cast<__m256i*>(d + i);
        _mm256_storeu_si256(at, DrawNearest256<kKeyed, kFull>(sv, _mm256_loadu_si256(at), k));
    }
    const __m256i back = _mm256_set1_epi32(n - 8);
    const __m256i sv =
        NearestSamples256<true, kNarrow>(_mm256_add_epi32(along_x0, _mm256_mullo_epi32(back, l.c)),
                                         _mm256_sub_epi32(along_y0, _mm256_mullo_epi32(back, l.sn)), all, l);
    if (!_mm256_testz_si256(sv, k.alpha_mask))
        _mm256_storeu_si256(last, DrawNearest256<kKeyed, kFull>(sv, last_old, k));
}

// Every row of a nearest rotation of 32-bit pixels by the keyed rule or by Over, each row's stretch
// gathered and drawn eight pixels at a time.
template <bool kKeyed, bool kFull>
[[gnu::target("avx2")]] void NearestRowsAvx2(const LoopTarget& t, const LoopSource& s,
                                             const NearestGeometry& g, std::uint32_t ga)
{
    const OverConstants256 k = MakeOverConstants256<kFull>(ga);
    const NearestLanes256 l = MakeNearestLanes256(WalkOf(s, g));
    RowStretch stretch_x = g.stretch_x(), stretch_y = g.stretch_y();
    for (int j = g.rows.first; j < g.rows.last; ++j, stretch_x.next_row(), stretch_y.next_row()) {
        const Span inside = stretch_y.within(stretch_x.within(g.cols));
        if (inside.last <= inside.first)
            continue;
        std::uint32_t* d = t.pixels + static_cast<std::size_t>(t.y + j) * t.stride + t.x + inside.first;
        const int n = inside.last - inside.first;
        const int ax = g.x0(j) + inside.first * g.c, ay = g.y0(j) - inside.first * g.sn;
        if (l.narrow)
            NearestRowAvx2<kKeyed, kFull, true>(d, n, ax, ay, l, k);
        else
            NearestRowAvx2<kKeyed, kFull, false>(d, n, ax, ay, l, k);
    }
}

// A nearest rotation of 32-bit pixels by the 512-bit rows where the processor and `bits` allow,
// else by the 256-bit ones.
template <bool kKeyed, bool kFull>
void NearestRowsVector(const LoopTarget& t, const LoopSource& s, const NearestGeometry& g, std::uint32_t ga,
                       int bits)
{
    if (bits >= 512 && kHaveAvx512)
        NearestRowsAvx512<kKeyed, kFull>(t, s, g, ga);
    else
        NearestRowsAvx2<kKeyed, kFull>(t, s, g, ga);
}
#endif

// Draws a nearest rotation by the 512- or 256-bit rows where they take the rule; false where they
// do not.
template <class Fetch, class Rule>
bool NearestRowsWide(const LoopTarget& t, const LoopSource& s, const LoopStyle& style,
                     const NearestGeometry& g, const Rule& rule)
{
#if defined(__x86_64__)
    if (!std::is_same_v<Fetch, Fetch32> || style.vector_bits < 256 || !kHaveAvx2 || !GatherableSource(s))
        return false;
    const int bits = style.vector_bits;
    if constexpr (std::is_same_v<Rule, CopyRule>) {
        NearestRowsVector<true, true>(t, s, g, 255, bits);
        return true;
    } else if constexpr (std::is_same_v<Rule, OverRule<true>>) {
        NearestRowsVector<false, true>(t, s, g, 255, bits);
        return true;
    } else if constexpr (std::is_same_v<Rule, OverRule<false>>) {
        NearestRowsVector<false, false>(t, s, g, rule.ga, bits);
        return true;
    }
#endif
    return false;
}

template <class Fetch, class Rule>
void RunRotated(const LoopTarget& t, const LoopSource& s, const LoopStyle& style, Fetch fetch, Rule rule)
{
    const NearestGeometry g(t, s, style);
    if (g.radius == 0 || NearestRowsWide<Fetch>(t, s, style, g, rule))
        return;
    const int c = g.c, sn = g.sn, half_w = g.half_w, half_h = g.half_h;
    std::uint32_t words[kChunk];
    RowStretch stretch_x = g.stretch_x(), stretch_y = g.stretch_y();
#if defined(__x86_64__)
    const bool gather = style.vector_bits >= 256 && kHaveAvx2 && GatherableSource(s);
#endif
    for (int j = g.rows.first; j < g.rows.last; ++j, stretch_x.next_row(), stretch_y.next_row()) {
        std::uint32_t* d = t.pixels + static_cast<std::size_t>(t.y + j) * t.stride + t.x;
        const int x0 = g.x0(j), y0 = g.y0(j);
        auto sample_x = [&](int i) { return half_w + ((x0 + i * c) >> 10); };
        auto sample_y = [&](int i) { return half_h - ((y0 - i * sn) >> 10); };
        auto lands = [&](int i) {
            return static_cast<unsigned>(sample_x(i)) < static_cast<unsigned>(s.w) &&
                   static_cast<unsigned>(sample_y(i)) < static_cast<unsigned>(s.h);
        };
        if (style.vector_bits == 0) {
            // Only the columns whose samples can land inside the source (widened by one; each
            // sample is still tested).
            Span inside = LinearSpan(x0, c, g.x_lo, g.x_hi, g.cols);
            inside = LinearSpan(y0, -sn, g.y_lo, g.y_hi, inside);
            for (int i = inside.first; i < inside.last; ++i) {
                std::uint32_t p;
                if (lands(i) && fetch.visible(fetch.row(s.y + sample_y(i)), s.x + sample_x(i), p))
                    rule(d[i], p);
            }
            continue;
        }
        // Both sample coordinates are linear in the column before their shift, so the columns
        // that land inside the source are one stretch, stepped exactly from row to row and then
        // gathered blindly.
        const Span inside = stretch_y.within(stretch_x.within(g.cols));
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

// The smooth rotation of a picture: the square of side 2R around its centre scanned row by row,
// column i of row j sampling 16.16 source position (fx0(j) + i · c, fy0(j) + i · sn).
struct SmoothGeometry
{
    SmoothGeometry(const LoopTarget& t, const LoopSource& s, const LoopStyle& style)
        : radius(static_cast<int>(BoundingRadius(s.w, s.h))),
          centre_x(static_cast<std::int64_t>(s.w + 1) << 15),
          centre_y(static_cast<std::int64_t>(s.h + 1) << 15), x_end(static_cast<std::int64_t>(s.w) << 16),
          y_end(static_cast<std::int64_t>(s.h) << 16)
    {
        const double theta = style.angle * 3.14159 / 180;
        c = static_cast<std::int64_t>(std::cos(theta) * 65536);
        sn = static_cast<std::int64_t>(std::sin(theta) * 65536);
        cols = ClipSpan(t.x, 2 * radius, t.clip.left, t.clip.right);
        rows = ClipSpan(t.y, 2 * radius, t.clip.top, t.clip.bottom);
    }
    std::int64_t fx0(int j) const { return -radius * c - (j - radius) * sn + centre_x; }
    std::int64_t fy0(int j) const { return -radius * sn + (j - radius) * c + centre_y; }
    // The columns whose positions lie inside the source, from the first row on; a row down moves
    // the position by (−S, C).
    RowStretch stretch_x() const { return RowStretch(fx0(rows.first), c, 0, x_end, -sn); }
    RowStretch stretch_y() const { return RowStretch(fy0(rows.first), sn, 0, y_end, c); }

    int radius;
    std::int64_t centre_x, centre_y, x_end, y_end;
    std::int64_t c { 0 }, sn { 0 };
    Span cols {}, rows {};
};

// Where the vector smooth samples may run: the source's words indexed by 32-bit numbers, and a
// position's whole part kept in the upper 16 bits of a lane.
bool SmoothLanesFit(const LoopSource& s)
{
    constexpr int kLaneWholeLimit = 1 << 16;
    return GatherableSource(s) && s.w < kLaneWholeLimit && s.h < kLaneWholeLimit;
}

#if defined(__x86_64__)
QULI_AVX512_BEGIN
// A weight of at most 256 in both 16-bit halves of its lane.
[[QULI_AVX512, gnu::always_inline]] inline __m512i BothHalves512(__m512i w)
{
    return _mm512_or_si512(w, _mm512_slli_epi32(w, 16));
}

// The weighted sum of a 2 × 2 block's channel pairs, each below 2^16 in its half.
[[QULI_AVX512, gnu::always_inline]] inline __m512i Weigh512(__m512i w00, __m512i w10, __m512i w01,
                                                            __m512i w11, __m512i q00, __m512i q10,
                                                            __m512i q01, __m512i q11)
{
    return _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(q00, w00), _mm512_mullo_epi16(q10, w10)),
                            _mm512_add_epi16(_mm512_mullo_epi16(q01, w01), _mm512_mullo_epi16(q11, w11)));
}

// The smooth samples of n columns from d by the rule of SmoothSample, sixteen at a time, blended
// by Over in registers. The 2 × 2 blocks are gathered; each weight (at most 256) goes into both
// 16-bit halves of its lane, where a channel pair's weighted sum stays below 2^16, as in Bilinear.
[[QULI_AVX512]] void SmoothRowAvx512(std::uint32_t* d, int n, const LoopSource& s, std::int64_t fx,
                                     std::int64_t fy, std::int64_t c, std::int64_t sn,
                                     const OverConstants512& k)
{
    auto low32 = [](std::int64_t v) { return static_cast<int>(static_cast<std::uint32_t>(v)); };
    const __m512i steps = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i stride = _mm512_set1_epi32(s.stride);
    const __m512i last_x = _mm512_set1_epi32(s.w - 1), last_y = _mm512_set1_epi32(s.h - 1);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i byte = _mm512_set1_epi32(255), full = _mm512_set1_epi32(256);
    const __m512i high_mask = _mm512_set1_epi32(static_cast<int>(0xFF00FF00u));
    const __m512i origin = _mm512_set1_epi32(s.y * s.stride + s.x);
    const bool narrow = s.stride < (1 << 15) && s.h < (1 << 15); // the row offset by a 16-bit multiply-add
    const __m512i advance_x = _mm512_set1_epi32(low32(kLanes512 * c));
    const __m512i advance_y = _mm512_set1_epi32(low32(kLanes512 * sn));
    __m512i px = _mm512_add_epi32(_mm512_set1_epi32(low32(fx)),
                                  _mm512_mullo_epi32(steps, _mm512_set1_epi32(low32(c))));
    __m512i py = _mm512_add_epi32(_mm512_set1_epi32(low32(fy)),
                                  _mm512_mullo_epi32(steps, _mm512_set1_epi32(low32(sn))));
    for (int i = 0; i < n;
         i += kLanes512, px = _mm512_add_epi32(px, advance_x), py = _mm512_add_epi32(py, advance_y)) {
        const __mmask16 lanes = FirstLanes(n - i);
        const __m512i smx = _mm512_srli_epi32(px, 16), smy = _mm512_srli_epi32(py, 16);
        // On the border the nearest pixel, whose neighbours are not read.
        const __mmask16 border = _mm512_cmpeq_epi32_mask(smx, zero) | _mm512_cmpeq_epi32_mask(smx, last_x) |
                                 _mm512_cmpeq_epi32_mask(smy, zero) | _mm512_cmpeq_epi32_mask(smy, last_y);
        const __mmask16 inner = lanes & static_cast<__mmask16>(~border);
        const __m512i row = narrow ? _mm512_madd_epi16(smy, stride) : _mm512_mullo_epi32(smy, stride);
        const __m512i index = _mm512_add_epi32(origin, _mm512_add_epi32(row, smx));
        const __m512i below = _mm512_add_epi32(index, stride);
        const __m512i one = _mm512_set1_epi32(1);
        const __m512i p00 = _mm512_mask_i32gather_epi32(zero, lanes, index, s.pixels, 4);
        const __m512i p10 =
            _mm512_mask_i32gather_epi32(zero, inner, _mm512_add_epi32(index, one), s.pixels, 4);
        const __m512i p01 = _mm512_mask_i32gather_epi32(zero, inner, below, s.pixels, 4);
        const __m512i p11 =
            _mm512_mask_i32gather_epi32(zero, inner, _mm512_add_epi32(below, one), s.pixels, 4);
        const __m512i u = _mm512_and_si512(_mm512_srli_epi32(px, 8), byte);
        const __m512i v = _mm512_and_si512(_mm512_srli_epi32(py, 8), byte);
        const __m512i uv = _mm512_srli_epi32(_mm512_mullo_epi16(u, v), 8);
        const __m512i w00 =
            BothHalves512(_mm512_add_epi32(_mm512_sub_epi32(_mm512_sub_epi32(full, u), v), uv));
        const __m512i w10 = BothHalves512(_mm512_sub_epi32(u, uv)),
                      w01 = BothHalves512(_mm512_sub_epi32(v, uv));
        const __m512i w11 = BothHalves512(uv);
        const __m512i rb = Weigh512(w00, w10, w01, w11, _mm512_and_si512(p00, k.pair_mask),
                                    _mm512_and_si512(p10, k.pair_mask), _mm512_and_si512(p01, k.pair_mask),
                                    _mm512_and_si512(p11, k.pair_mask));
        const __m512i ga = Weigh512(w00, w10, w01, w11, _mm512_srli_epi16(p00, 8), _mm512_srli_epi16(p10, 8),
                                    _mm512_srli_epi16(p01, 8), _mm512_srli_epi16(p11, 8));
        const __m512i mixed =
            _mm512_ternarylogic_epi32(ga, high_mask, _mm512_srli_epi16(rb, 8), 0xEA); // A&B | C
        const __m512i sample = _mm512_mask_mov_epi32(mixed, border, p00);
        if (lanes == 0xFFFF)
            OverGroup512<false, false, true>(d + i, sample, lanes, k);
        else
            OverGroup512<false, false, false>(d + i, sample, lanes, k);
    }
}

// Every row of a smooth rotation of 32-bit pixels, each row's stretch drawn sixteen pixels at a time.
[[QULI_AVX512]] void SmoothRowsAvx512(const LoopTarget& t, const LoopSource& s, const SmoothGeometry& g,
                                      std::uint32_t ga)
{
    const OverConstants512 k = MakeOverConstants512<false>(ga);
    RowStretch stretch_x = g.stretch_x(), stretch_y = g.stretch_y();
    for (int j = g.rows.first; j < g.rows.last; ++j, stretch_x.next_row(), stretch_y.next_row()) {
        const Span inside = stretch_y.within(stretch_x.within(g.cols));
        if (inside.last <= inside.first)
            continue;
        std::uint32_t* d = t.pixels + static_cast<std::size_t>(t.y + j) * t.stride + t.x + inside.first;
        SmoothRowAvx512(d, inside.last - inside.first, s, g.fx0(j) + inside.first * g.c,
                        g.fy0(j) + inside.first * g.sn, g.c, g.sn, k);
    }
}
QULI_AVX512_END
#endif

#if defined(__x86_64__)
// The smooth rows' constants for eight lanes, made once per blit.
struct SmoothLanes256
{
    const std::uint8_t* pixels;
    __m256i steps, stride, last_x, last_y, origin, byte, full, high_mask;
    bool narrow; // stride and row numbers below 2^15: the row offset by a 16-bit multiply-add
};

[[gnu::target("avx2"), gnu::always_inline]] inline SmoothLanes256 MakeSmoothLanes256(const LoopSource& s)
{
    return SmoothLanes256 {
        s.pixels,
        _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
        _mm256_set1_epi32(s.stride),
        _mm256_set1_epi32(s.w - 1),
        _mm256_set1_epi32(s.h - 1),
        _mm256_set1_epi32(s.y * s.stride + s.x),
        _mm256_set1_epi32(255),
        _mm256_set1_epi32(256),
        _mm256_set1_epi32(static_cast<int>(0xFF00FF00u)),
        s.stride < (1 << 15) && s.h < (1 << 15),
    };
}

// The words at `a` and `b` with their right neighbours, one 64-bit load each: {a, a + 1, b, b + 1}.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i LoadPairs(const std::uint8_t* pixels, int a, int b)
{
    const __m128i low =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + static_cast<std::size_t>(a) * 4));
    return _mm_castps_si128(_mm_loadh_pi(
        _mm_castsi128_ps(low), reinterpret_cast<const __m64*>(pixels + static_cast<std::size_t>(b) * 4)));
}

// The eight words at `at` (left) and their right neighbours (right), from eight 64-bit loads.
[[gnu::target("avx2"), gnu::always_inline]] inline void
LoadBlockRows(const std::uint8_t* pixels, const int* at, __m256i& left, __m256i& right)
{
    // Lanes 0, 1 and 4, 5 in one vector, 2, 3 and 6, 7 in the other: the even and odd words of
    // the two then come out in lane order.
    const __m256 a = _mm256_castsi256_ps(
        _mm256_set_m128i(LoadPairs(pixels, at[4], at[5]), LoadPairs(pixels, at[0], at[1])));
    const __m256 b = _mm256_castsi256_ps(
        _mm256_set_m128i(LoadPairs(pixels, at[6], at[7]), LoadPairs(pixels, at[2], at[3])));
    left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
    right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD));
}

// A weight of at most 256 in both 16-bit halves of its lane.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i BothHalves256(__m256i w)
{
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

// The weighted sum of a 2 × 2 block's channel pairs, each below 2^16 in its half.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Weigh256(__m256i w00, __m256i w10, __m256i w01,
                                                                    __m256i w11, __m256i q00, __m256i q10,
                                                                    __m256i q01, __m256i q11)
{
    return _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(q00, w00), _mm256_mullo_epi16(q10, w10)),
                            _mm256_add_epi16(_mm256_mullo_epi16(q01, w01), _mm256_mullo_epi16(q11, w11)));
}

// The smooth samples of eight columns at 16.16 positions (px, py) by the rule of SmoothSample;
// without kWhole only the lanes `lanes` are sampled, the others read the source's first pixel and
// its neighbour. Each block's rows are read as pairs of words; on the source's border a lane takes
// its own pixel, read with its neighbour inside the source (on the last column the pair to its
// left), and its row below is not read.
template <bool kWhole>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i
SmoothSamples256(__m256i px, __m256i py, __m256i lanes, const SmoothLanes256& l, const OverConstants256& k)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i smx = _mm256_srli_epi32(px, 16), smy = _mm256_srli_epi32(py, 16);
    const __m256i last_column = _mm256_cmpeq_epi32(smx, l.last_x);
    __m256i border =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(smx, zero), last_column),
                        _mm256_or_si256(_mm256_cmpeq_epi32(smy, zero), _mm256_cmpeq_epi32(smy, l.last_y)));
    __m256i shift = last_column; // −1 on the last column
    const __m256i row = l.narrow ? _mm256_madd_epi16(smy, l.stride) : _mm256_mullo_epi32(smy, l.stride);
    __m256i top = _mm256_add_epi32(_mm256_add_epi32(l.origin, row), _mm256_add_epi32(smx, shift));
    if (!kWhole) {
        top = _mm256_blendv_epi8(l.origin, top, lanes);
        shift = _mm256_and_si256(shift, lanes);
        border = _mm256_or_si256(border, _mm256_xor_si256(lanes, _mm256_set1_epi32(-1)));
    }
    const __m256i below = _mm256_add_epi32(top, _mm256_andnot_si256(border, l.stride));
    // The word numbers go through memory to the loads: cheaper than taking each out of the vector.
    alignas(32) int at_top[8], at_below[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at_top), top);
    _mm256_store_si256(reinterpret_cast<__m256i*>(at_below), below);
    asm("" : "+m"(at_top), "+m"(at_below));
    __m256i p00, p10, p01, p11;
    LoadBlockRows(l.pixels, at_top, p00, p10);
    LoadBlockRows(l.pixels, at_below, p01, p11);
    const __m256i own = _mm256_blendv_epi8(p00, p10, shift);
    const __m256i u = _mm256_and_si256(_mm256_srli_epi32(px, 8), l.byte);
    const __m256i v = _mm256_and_si256(_mm256_srli_epi32(py, 8), l.byte);
    const __m256i uv = _mm256_srli_epi32(_mm256_mullo_epi16(u, v), 8);
    const __m256i w00 = BothHalves256(_mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(l.full, u), v), uv));
    const __m256i w10 = BothHalves256(_mm256_sub_epi32(u, uv)), w01 = BothHalves256(_mm256_sub_epi32(v, uv));
    const __m256i w11 = BothHalves256(uv);
    const __m256i rb =
        Weigh256(w00, w10, w01, w11, _mm256_and_si256(p00, k.pair_mask), _mm256_and_si256(p10, k.pair_mask),
                 _mm256_and_si256(p01, k.pair_mask), _mm256_and_si256(p11, k.pair_mask));
    const __m256i ga = Weigh256(w00, w10, w01, w11, _mm256_srli_epi16(p00, 8), _mm256_srli_epi16(p10, 8),
                                _mm256_srli_epi16(p01, 8), _mm256_srli_epi16(p11, 8));
    const __m256i mixed = _mm256_or_si256(_mm256_and_si256(ga, l.high_mask), _mm256_srli_epi16(rb, 8));
    return _mm256_blendv_epi8(mixed, own, border);
}

// The smooth samples of n columns from d, the first at 16.16 position (fx, fy), each next one
// (c, sn) further, blended by Over eight at a time in registers; positions work modulo 2^32 in
// their lanes. A row of eight or more ends with the group of its last eight pixels, read before
// any group is drawn: where it overlaps the group before, it blends the same samples over the
// same old pixels. A shorter row is one masked group.
[[gnu::target("avx2")]] void SmoothRowAvx2(std::uint32_t* d, int n, std::int64_t fx, std::int64_t fy,
                                           std::int64_t c, std::int64_t sn, const SmoothLanes256& l,
                                           const OverConstants256& k)
{
    auto low32 = [](std::int64_t v) { return static_cast<int>(static_cast<std::uint32_t>(v)); };
    const __m256i px0 = _mm256_add_epi32(_mm256_set1_epi32(low32(fx)),
                                         _mm256_mullo_epi32(l.steps, _mm256_set1_epi32(low32(c))));
    const __m256i py0 = _mm256_add_epi32(_mm256_set1_epi32(low32(fy)),
                                         _mm256_mullo_epi32(l.steps, _mm256_set1_epi32(low32(sn))));
    const __m256i all = _mm256_set1_epi32(-1);
    if (n < 8) {
        const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), l.steps);
        int* at = reinterpret_cast<int*>(d);
        const __m256i sample = SmoothSamples256<false>(px0, py0, lanes, l, k);
        _mm256_maskstore_epi32(at, lanes,
                               OverGroup256<false, false>(sample, _mm256_maskload_epi32(at, lanes), k));
        return;
    }
    auto* last = reinterpret_cast<__m256i*>(d + n - 8);
    const __m256i last_old = _mm256_loadu_si256(last);
    const __m256i advance_x = _mm256_set1_epi32(low32(8 * c)), advance_y = _mm256_set1_epi32(low32(8 * sn));
    __m256i px = px0, py = py0;
    for (int i = 0; i + 8 < n;
         i += 8, px = _mm256_add_epi32(px, advance_x), py = _mm256_add_epi32(py, advance_y)) {
        auto* at = reinterpret_cast<__m256i*>(d + i);
        const __m256i sample = SmoothSamples256<true>(px, py, all, l, k);
        _mm256_storeu_si256(at, OverGroup256<false, false>(sample, _mm256_loadu_si256(at), k));
    }
    const __m256i px_last = _mm256_add_epi32(px0, _mm256_set1_epi32(low32((n - 8) * c)));
    const __m256i py_last = _mm256_add_epi32(py0, _mm256_set1_epi32(low32((n - 8) * sn)));
    _mm256_storeu_si256(
        last, OverGroup256<false, false>(SmoothSamples256<true>(px_last, py_last, all, l, k), last_old, k));
}

// Every row of a smooth rotation of 32-bit pixels at least two wide, each row's stretch drawn
// eight pixels at a time.
[[gnu::target("avx2")]] void SmoothRowsAvx2(const LoopTarget& t, const LoopSource& s, const SmoothGeometry& g,
                                            std::uint32_t ga)
{
    const OverConstants256 k = MakeOverConstants256<false>(ga);
    const SmoothLanes256 l = MakeSmoothLanes256(s);
    RowStretch stretch_x = g.stretch_x(), stretch_y = g.stretch_y();
    for (int j = g.rows.first; j < g.rows.last; ++j, stretch_x.next_row(), stretch_y.next_row()) {
        const Span inside = stretch_y.within(stretch_x.within(g.cols));
        if (inside.last <= inside.first)
            continue;
        std::uint32_t* d = t.pixels + static_cast<std::size_t>(t.y + j) * t.stride + t.x + inside.first;
        SmoothRowAvx2(d, inside.last - inside.first, g.fx0(j) + inside.first * g.c,
                      g.fy0(j) + inside.first * g.sn, g.c, g.sn, l, k);
    }
}
#endif

template <class Fetch>
void RunSmooth(const LoopTarget& t, const LoopSource& s, const LoopStyle& style, Fetch fetch)
{
    const SmoothGeometry g(t, s, style);
    if (g.radius == 0)
        return;
    const std::uint32_t ga = AlphaByte(style.alpha);
#if defined(__x86_64__)
    if constexpr (std::is_same_v<Fetch, Fetch32>) {
        if (style.vector_bits >= 512 && kHaveAvx512 && SmoothLanesFit(s)) {
            SmoothRowsAvx512(t, s, g, ga);
            return;
        }
        // The 256-bit rows read each block's rows as pairs of words, which needs two columns.
        if (style.vector_bits >= 256 && kHaveAvx2 && SmoothLanesFit(s) && s.w >= 2) {
            SmoothRowsAvx2(t, s, g, ga);
            return;
        }
    }
#endif
    const std::int64_t c = g.c, sn = g.sn;
    std::uint32_t samples[kChunk];
    RowStretch stretch_x = g.stretch_x(), stretch_y = g.stretch_y();
    for (int j = g.rows.first; j < g.rows.last; ++j, stretch_x.next_row(), stretch_y.next_row()) {
        std::uint32_t* d = t.pixels + static_cast<std::size_t>(t.y + j) * t.stride + t.x;
        // The source position of column i is (fx0 + i · c, fy0 + i · sn).
        const std::int64_t fx0 = g.fx0(j), fy0 = g.fy0(j);
        auto lands = [&](int i) {
            const std::int64_t smx = (fx0 + i * c) >> 16, smy = (fy0 + i * sn) >> 16;
            return smx >= 0 && smx < s.w && smy >= 0 && smy < s.h;
        };
        if (style.vector_bits == 0) {
            for (int i = g.cols.first; i < g.cols.last; ++i)
                if (lands(i))
                    pixel::BlendPixelOver(d[i], SmoothSample(s, fetch, fx0 + i * c, fy0 + i * sn), ga);
            continue;
        }
        // As in the nearest loops the columns inside the source are one stretch; every sample of
        // it is blended, alpha 0 included.
        const Span inside = stretch_y.within(stretch_x.within(g.cols));
        for (int start = inside.first; start < inside.last; start += kChunk) {
            const int n = std::min(kChunk, inside.last - start);
            std::int64_t fx = fx0 + start * c, fy = fy0 + start * sn;
            for (int k = 0; k < n; ++k, fx += c, fy += sn)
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
