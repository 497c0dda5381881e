// The row kernels for AVX2, eight pixels at a time: Over and the keyed copy, a row's last pixels
// as one masked group; the nearest and smooth rows of rotations, their samples gathered and
// blended in registers.
#if defined(__x86_64__)

#include "engine/pixels/PixelRows.h"
#include "engine/pixels/RotationScan.h"

#include <immintrin.h>

namespace engine {

namespace {

// Over on eight pixels where the processor has AVX2: the two multiplies a channel pair of the
// rows above, the alpha spread into both halves by one byte shuffle, whole groups loaded and
// stored plainly and a row's last pixels as one masked group.
struct OverConstants256
{
    __m256i pair_mask, green_mask, alpha_mask, colour_mask, gav, one_each, spread, steps;
};

template <bool kFull> [[gnu::always_inline]] inline OverConstants256 MakeOverConstants256(std::uint32_t ga)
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
[[gnu::always_inline]] inline __m256i OverGroup256(__m256i sv, __m256i dv, const OverConstants256& k)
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
void OverRowsAvx2(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s, std::size_t s_stride, int w,
                  int h, std::uint32_t ga)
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

// Keyed pixels: every pixel whose alpha is not 0 is copied, all four bytes; a row's last pixels
// as one masked group.
void KeyedRows(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s, std::size_t s_stride, int w,
               int h)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha_mask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const int tail = w % 8;
    const int whole = w - tail;
    const __m256i tail_lanes =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(tail), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride) {
        for (int i = 0; i < whole; i += 8) {
            const __m256i sv =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + static_cast<std::size_t>(i) * 4));
            const __m256i hole = _mm256_cmpeq_epi32(_mm256_and_si256(sv, alpha_mask), zero);
            auto* at = reinterpret_cast<__m256i*>(d + i);
            _mm256_storeu_si256(at, _mm256_blendv_epi8(sv, _mm256_loadu_si256(at), hole));
        }
        if (tail == 0)
            continue;
        // The lanes past the row are neither read nor written.
        const __m256i sv = _mm256_maskload_epi32(
            reinterpret_cast<const int*>(s + static_cast<std::size_t>(whole) * 4), tail_lanes);
        const __m256i drawn =
            _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(sv, alpha_mask), zero), tail_lanes);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d + whole), drawn, sv);
    }
}

// The nearest samples of a rotated row, eight at a time: column k of the stretch reads source
// (x0 + ((ax + k·c) >> 10), y0 − ((ay − k·sn) >> 10)), every one of them inside the source.
// Returns how many it gathered (a multiple of 8); the caller gathers the rest.
int GatherNearestAvx2(const LoopSource& s, int x0, int y0, int ax, int ay, int c, int sn, int n,
                      std::uint32_t* out)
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

// The nearest rows' constants for eight lanes, made once per blit.
struct NearestLanes256
{
    const std::uint8_t* pixels;
    __m256i steps, stride, x0, y0, c, sn;
    bool narrow; // stride and row numbers below 2^15: the row offset by a 16-bit multiply-add
};

[[gnu::always_inline]] inline NearestLanes256 MakeNearestLanes256(const NearestWalk& walk)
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
[[gnu::always_inline]] inline __m128i LoadWords4(const std::uint8_t* pixels, __m128i at)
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
[[gnu::always_inline]] inline __m256i NearestSamples256(__m256i along_x, __m256i along_y, __m256i lanes,
                                                        const NearestLanes256& l)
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
[[gnu::always_inline]] inline __m256i DrawNearest256(__m256i sv, __m256i dv, const OverConstants256& k)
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
void NearestRowAvx2(std::uint32_t* d, int n, int ax, int ay, const NearestLanes256& l,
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
void NearestRowsAvx2(const LoopTarget& t, const LoopSource& s, const NearestGeometry& g, std::uint32_t ga)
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

// The smooth rows' constants for eight lanes, made once per blit.
struct SmoothLanes256
{
    const std::uint8_t* pixels;
    __m256i steps, stride, last_x, last_y, origin, byte, full, high_mask;
    bool narrow; // stride and row numbers below 2^15: the row offset by a 16-bit multiply-add
};

[[gnu::always_inline]] inline SmoothLanes256 MakeSmoothLanes256(const LoopSource& s)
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
[[gnu::always_inline]] inline __m128i LoadPairs(const std::uint8_t* pixels, int a, int b)
{
    const __m128i low =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + static_cast<std::size_t>(a) * 4));
    return _mm_castps_si128(_mm_loadh_pi(
        _mm_castsi128_ps(low), reinterpret_cast<const __m64*>(pixels + static_cast<std::size_t>(b) * 4)));
}

// The eight words at `at` (left) and their right neighbours (right), from eight 64-bit loads.
[[gnu::always_inline]] inline void LoadBlockRows(const std::uint8_t* pixels, const int* at, __m256i& left,
                                                 __m256i& right)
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
[[gnu::always_inline]] inline __m256i BothHalves256(__m256i w)
{
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

// The weighted sum of a 2 × 2 block's channel pairs, each below 2^16 in its half.
[[gnu::always_inline]] inline __m256i Weigh256(__m256i w00, __m256i w10, __m256i w01, __m256i w11,
                                               __m256i q00, __m256i q10, __m256i q01, __m256i q11)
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
[[gnu::always_inline]] inline __m256i SmoothSamples256(__m256i px, __m256i py, __m256i lanes,
                                                       const SmoothLanes256& l, const OverConstants256& k)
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
void SmoothRowAvx2(std::uint32_t* d, int n, std::int64_t fx, std::int64_t fy, std::int64_t c, std::int64_t sn,
                   const SmoothLanes256& l, const OverConstants256& k)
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
void SmoothRowsAvx2(const LoopTarget& t, const LoopSource& s, const SmoothGeometry& g, std::uint32_t ga)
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

} // namespace

constinit const PixelRows kAvx2Rows {
    .over_full = OverRowsAvx2<true, true>,
    .over_scaled = OverRowsAvx2<false, true>,
    .over_samples = OverRowsAvx2<false, false>,
    .keyed = KeyedRows,
    .nearest_keyed = NearestRowsAvx2<true, true>,
    .nearest_over_full = NearestRowsAvx2<false, true>,
    .nearest_over_scaled = NearestRowsAvx2<false, false>,
    .gather_nearest = GatherNearestAvx2,
    // The rows read each block's rows as pairs of words, which needs two columns.
    .smooth = { .draw = SmoothRowsAvx2, .min_width = 2 },
};

} // namespace engine

#endif
