// The row kernels for SSE2, four pixels at a time; each row's last pixels go one by one.
#if defined(__x86_64__)

#include "engine/pixels/PixelRows.h"

#include <immintrin.h>

namespace engine {

namespace {

// Over on the pixels of a row from `start`, four at a time; returns where it stopped. The
// arithmetic is the per-pixel rule's, channel by channel in 16-bit halves:
// (s * a + d * (255 - a)) >> 8, whose sum stays below 2^16. For opaque pixels (s * 255) >> 8 is
// s - 1 for s > 0: one saturating subtract.
template <bool kFull, bool kSkipClear>
int OverRow(std::uint32_t* d, const std::uint8_t* s, int start, int w, std::uint32_t ga)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour_mask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i pair_mask = _mm_set1_epi32(0x00FF00FF);
    const __m128i green_mask = _mm_set1_epi32(0x0000FF00);
    const __m128i gav = _mm_set1_epi32(static_cast<int>(ga));
    const __m128i opaque = _mm_set1_epi32(255);
    const __m128i one_each = _mm_set1_epi32(0x00010101);
    const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto all = [](__m128i m) { return _mm_movemask_epi8(m) == 0xFFFF; };
    int i = start;
    for (; i + 4 <= w; i += 4) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + static_cast<std::size_t>(i) * 4));
        __m128i sa = _mm_srli_epi32(sv, 24);
        __m128i skip = kSkipClear ? _mm_cmpeq_epi32(sa, zero) : zero;
        if (kSkipClear && all(skip))
            continue;
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i da = _mm_srli_epi32(dv, 24);
        __m128i empty = _mm_cmpeq_epi32(da, zero);
        if (kFull && all(_mm_cmpeq_epi32(sa, opaque))) {
            __m128i dimmed = _mm_or_si128(_mm_subs_epu8(sv, one_each), alpha_mask);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                             _mm_or_si128(_mm_and_si128(empty, sv), _mm_andnot_si128(empty, dimmed)));
            continue;
        }
        __m128i a = kFull ? sa : _mm_srli_epi32(_mm_mullo_epi16(sa, gav), 8);
        // The alpha in both halves of each pixel; blue and red, then green and alpha (shifted
        // down by 8), are mixed each in its own 16-bit half.
        __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        __m128i rb_s = _mm_and_si128(sv, pair_mask), rb_d = _mm_and_si128(dv, pair_mask);
        __m128i ga_s = _mm_srli_epi16(sv, 8), ga_d = _mm_srli_epi16(dv, 8);
        __m128i na2 = _mm_xor_si128(a2, pair_mask);
        __m128i rb = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(rb_s, a2), _mm_mullo_epi16(rb_d, na2)), 8);
        __m128i ga_mix = _mm_add_epi16(_mm_mullo_epi16(ga_s, a2), _mm_mullo_epi16(ga_d, na2));
        __m128i mixed = _mm_or_si128(rb, _mm_and_si128(ga_mix, green_mask));
        __m128i blended = _mm_or_si128(mixed, _mm_slli_epi32(_mm_max_epi16(da, a), 24));
        __m128i taken = _mm_or_si128(_mm_and_si128(sv, colour_mask), _mm_slli_epi32(a, 24));
        __m128i result = _mm_or_si128(_mm_and_si128(empty, taken), _mm_andnot_si128(empty, blended));
        result = _mm_or_si128(_mm_and_si128(skip, dv), _mm_andnot_si128(skip, result));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), result);
    }
    return i;
}

template <bool kFull, bool kSkipClear>
void OverRows(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s, std::size_t s_stride, int w,
              int h, std::uint32_t ga)
{
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride)
        OverPixels<kFull, kSkipClear>(d, s, OverRow<kFull, kSkipClear>(d, s, 0, w, ga), w, ga);
}

// The keyed copy of a row's pixels four at a time; returns where it stopped.
int KeyedRow(std::uint32_t* d, const std::uint8_t* s, int w)
{
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= w; i += 4) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + static_cast<std::size_t>(i) * 4));
        __m128i hole = _mm_cmpeq_epi32(_mm_srli_epi32(sv, 24), zero);
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_or_si128(_mm_and_si128(hole, dv), _mm_andnot_si128(hole, sv)));
    }
    return i;
}

void KeyedRows(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s, std::size_t s_stride, int w,
               int h)
{
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride)
        KeyedPixels(d, s, KeyedRow(d, s, w), w);
}

} // namespace

constinit const PixelRows kSse2Rows {
    .over_full = OverRows<true, true>,
    .over_scaled = OverRows<false, true>,
    .over_samples = OverRows<false, false>,
    .keyed = KeyedRows,
};

} // namespace engine

#endif
