// The row kernels for AVX-512 (512-bit byte and word operations), sixteen pixels at a time: the
// mask registers choose per pixel between the rule's cases and cover a row's last pixels too. The
// group kernels serve the unrotated rows and, fed by gathered samples, the rotated ones.
#if defined(__x86_64__)

#include "engine/pixels/PixelRows.h"
#include "engine/pixels/RotationScan.h"

#include <immintrin.h>

// GCC 12's 512-bit intrinsics start from an undefined vector that it then reports as used
// uninitialized: a false report from the compiler's own headers, silenced in this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace engine {

namespace {

constexpr int kLanes512 = 16;

// The lanes [0, n) of a group.
[[gnu::always_inline]] inline __mmask16 FirstLanes(int n)
{
    return static_cast<__mmask16>(n >= kLanes512 ? 0xFFFF : (1u << n) - 1);
}

// The Over rule's constants, made once per blit.
struct OverConstants512
{
    __m512i colour_mask, pair_mask, green_mask, alpha_mask, gav, one_each, spread;
};

template <bool kFull> [[gnu::always_inline]] inline OverConstants512 MakeOverConstants512(std::uint32_t ga)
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
[[gnu::always_inline]] inline void StoreGroup512(std::uint32_t* d, __m512i old, __mmask16 drawn,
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
[[gnu::always_inline]] inline void OverGroup512(std::uint32_t* d, __m512i sv, __mmask16 lanes,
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
[[gnu::always_inline]] inline void KeyedGroup512(std::uint32_t* d, __m512i sv, __mmask16 lanes)
{
    const __m512i alpha_mask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    _mm512_mask_storeu_epi32(d, _mm512_mask_test_epi32_mask(lanes, sv, alpha_mask), sv);
}

template <bool kFull, bool kSkipClear>
void OverRowsAvx512(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s, std::size_t s_stride,
                    int w, int h, std::uint32_t ga)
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

void KeyedRowsAvx512(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s, std::size_t s_stride,
                     int w, int h)
{
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride)
        for (int i = 0; i < w; i += kLanes512) {
            const __mmask16 lanes = FirstLanes(w - i);
            KeyedGroup512(d + i, _mm512_maskz_loadu_epi32(lanes, s + static_cast<std::size_t>(i) * 4), lanes);
        }
}

// Draws the nearest samples of n columns from d, sixteen at a time, by the keyed rule (kKeyed) or
// by Over: the samples are gathered and blended in registers, as the unrotated rows blend theirs.
template <bool kKeyed, bool kFull>
void NearestRowAvx512(std::uint32_t* d, int n, const NearestWalk& walk, const OverConstants512& k)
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

// Every row of a nearest rotation of 32-bit pixels by the keyed rule or by Over, each row's
// stretch gathered and drawn sixteen pixels at a time.
template <bool kKeyed, bool kFull>
void NearestRowsAvx512(const LoopTarget& t, const LoopSource& s, const NearestGeometry& g, std::uint32_t ga)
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

// A weight of at most 256 in both 16-bit halves of its lane.
[[gnu::always_inline]] inline __m512i BothHalves512(__m512i w)
{
    return _mm512_or_si512(w, _mm512_slli_epi32(w, 16));
}

// The weighted sum of a 2 × 2 block's channel pairs, each below 2^16 in its half.
[[gnu::always_inline]] inline __m512i Weigh512(__m512i w00, __m512i w10, __m512i w01, __m512i w11,
                                               __m512i q00, __m512i q10, __m512i q01, __m512i q11)
{
    return _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(q00, w00), _mm512_mullo_epi16(q10, w10)),
                            _mm512_add_epi16(_mm512_mullo_epi16(q01, w01), _mm512_mullo_epi16(q11, w11)));
}

// The smooth samples of n columns from d by the rule of SmoothSample, sixteen at a time, blended
// by Over in registers. The 2 × 2 blocks are gathered; each weight (at most 256) goes into both
// 16-bit halves of its lane, where a channel pair's weighted sum stays below 2^16, as in
// Bilinear.
void SmoothRowAvx512(std::uint32_t* d, int n, const LoopSource& s, std::int64_t fx, std::int64_t fy,
                     std::int64_t c, std::int64_t sn, const OverConstants512& k)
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

// Every row of a smooth rotation of 32-bit pixels, each row's stretch drawn sixteen pixels at a
// time.
void SmoothRowsAvx512(const LoopTarget& t, const LoopSource& s, const SmoothGeometry& g, std::uint32_t ga)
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

} // namespace

constinit const PixelRows kAvx512Rows {
    .over_full = OverRowsAvx512<true, true>,
    .over_scaled = OverRowsAvx512<false, true>,
    .over_samples = OverRowsAvx512<false, false>,
    .keyed = KeyedRowsAvx512,
    .nearest_keyed = NearestRowsAvx512<true, true>,
    .nearest_over_full = NearestRowsAvx512<false, true>,
    .nearest_over_scaled = NearestRowsAvx512<false, false>,
    .smooth = { .draw = SmoothRowsAvx512 },
};

} // namespace engine

#endif
