#include "engine/pixels/PixelLoops.h"

#include "engine/pixels/PixelRows.h"
#include "engine/pixels/PixelRules.h"
#include "engine/pixels/RotationScan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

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
// ---- The per-pixel rows, every instruction set's twins, and the table of rows chosen at start.

template <bool kFull, bool kSkipClear>
void OverRowsPerPixel(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s, std::size_t s_stride,
                      int w, int h, std::uint32_t ga)
{
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride)
        OverPixels<kFull, kSkipClear>(d, s, 0, w, ga);
}

void KeyedRowsPerPixel(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s, std::size_t s_stride,
                       int w, int h)
{
    for (int row = 0; row < h; ++row, d += d_stride, s += s_stride)
        KeyedPixels(d, s, 0, w);
}

constexpr PixelRows kPerPixelRows {
    .over_full = OverRowsPerPixel<true, true>,
    .over_scaled = OverRowsPerPixel<false, true>,
    .over_samples = OverRowsPerPixel<false, false>,
    .keyed = KeyedRowsPerPixel,
};

// The rows of `wider` with the entries it lacks taken from `narrower`.
PixelRows Layered(PixelRows wider, const PixelRows& narrower)
{
    auto fill = [](auto& entry, auto from) {
        if (entry == nullptr)
            entry = from;
    };
    fill(wider.over_full, narrower.over_full);
    fill(wider.over_scaled, narrower.over_scaled);
    fill(wider.over_samples, narrower.over_samples);
    fill(wider.keyed, narrower.keyed);
    fill(wider.nearest_keyed, narrower.nearest_keyed);
    fill(wider.nearest_over_full, narrower.nearest_over_full);
    fill(wider.nearest_over_scaled, narrower.nearest_over_scaled);
    fill(wider.gather_nearest, narrower.gather_nearest);
    if (wider.smooth.draw == nullptr)
        wider.smooth = narrower.smooth;
    return wider;
}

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

// The rows of each vector width, from 128 bits up, every one complete; the widest the processor
// runs under the cap, chosen once.
struct RowTables
{
    int widest { 0 };
    PixelRows by_width[3] {};
};

RowTables MakeRowTables()
{
    RowTables tables;
#if defined(__x86_64__)
    const int cap = VectorCapFromEnvironment();
    const bool avx2 = cap >= 256 && __builtin_cpu_supports("avx2");
    const bool avx512 = cap >= 512 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    tables.widest = avx512 ? 512 : avx2 ? 256 : 128;
    tables.by_width[0] = Layered(kSse2Rows, kPerPixelRows);
    tables.by_width[1] = Layered(kAvx2Rows, tables.by_width[0]);
    tables.by_width[2] = Layered(kAvx512Rows, tables.by_width[1]);
#endif
    return tables;
}

const RowTables kRowTables = MakeRowTables();

} // namespace

int WidestVectorBits()
{
    return kRowTables.widest;
}

const PixelRows& RowsFor(int bits)
{
    const int width = bits < kRowTables.widest ? bits : kRowTables.widest;
    if (width >= 512)
        return kRowTables.by_width[2];
    if (width >= 256)
        return kRowTables.by_width[1];
    if (width >= 128)
        return kRowTables.by_width[0];
    return kPerPixelRows;
}

namespace {

// Over rows of 32-bit pixels; with kSkipClear pixels of alpha 0 leave the destination alone
// (the blits), without it they take part like any other (the smooth loops' samples). The rows are
// looked up once per blit, before its row loop.
template <bool kFull, bool kSkipClear = true>
void OverRows(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s, std::size_t s_stride, int w,
              int h, std::uint32_t ga, const PixelRows& rows)
{
    static_assert(kSkipClear || !kFull, "the smooth samples are always scaled");
    const OverRowsFn over = kFull ? rows.over_full : kSkipClear ? rows.over_scaled : rows.over_samples;
    over(d, d_stride, s, s_stride, w, h, ga);
}

template <bool kFull, bool kSkipClear = true>
void OverRow(std::uint32_t* d, const std::uint8_t* s, int w, std::uint32_t ga, const PixelRows& rows)
{
    OverRows<kFull, kSkipClear>(d, 0, s, 0, w, 1, ga, rows);
}

// Copies rows of keyed pixels but their holes (alpha 0).
void KeyedRows(std::uint32_t* d, std::size_t d_stride, const std::uint8_t* s, std::size_t s_stride, int w,
               int h, const PixelRows& rows)
{
    rows.keyed(d, d_stride, s, s_stride, w, h);
}

void KeyedRow(std::uint32_t* d, const std::uint8_t* s, int w, const PixelRows& rows)
{
    KeyedRows(d, 0, s, 0, w, 1, rows);
}

void RunKeyedRows(const LoopTarget& t, const LoopSource& s, int bits)
{
    Clipped r = ClipUnrotated(t, s);
    if (r.w <= 0 || r.h <= 0)
        return;
    KeyedRows(t.pixels + static_cast<std::size_t>(r.y) * t.stride + r.x, static_cast<std::size_t>(t.stride),
              s.pixels + (static_cast<std::size_t>(r.sy) * s.stride + r.sx) * 4,
              static_cast<std::size_t>(s.stride) * 4, r.w, r.h, RowsFor(bits));
}

template <bool kFull> void RunOverRows(const LoopTarget& t, const LoopSource& s, std::uint32_t ga, int bits)
{
    Clipped r = ClipUnrotated(t, s);
    if (r.w <= 0 || r.h <= 0)
        return;
    OverRows<kFull>(t.pixels + static_cast<std::size_t>(r.y) * t.stride + r.x,
                    static_cast<std::size_t>(t.stride),
                    s.pixels + (static_cast<std::size_t>(r.sy) * s.stride + r.sx) * 4,
                    static_cast<std::size_t>(s.stride) * 4, r.w, r.h, ga, RowsFor(bits));
}

// ---- Row kernels for gathered samples: words whose alpha 0 marks a pixel that is not drawn.

// Samples are gathered and blended this many at a time.
constexpr int kChunk = 256;

const std::uint8_t* BytesOf(const std::uint32_t* words)
{
    return reinterpret_cast<const std::uint8_t*>(words);
}

template <class Rule>
void ApplyRow(const Rule& rule, std::uint32_t* d, const std::uint32_t* words, int n, const PixelRows&)
{
    for (int i = 0; i < n; ++i)
        if (words[i] >> 24)
            rule(d[i], words[i]);
}

void ApplyRow(const CopyRule&, std::uint32_t* d, const std::uint32_t* words, int n, const PixelRows& rows)
{
    KeyedRow(d, BytesOf(words), n, rows);
}

// Drawn palette words are opaque already: the copy is the opaque rule.
void ApplyRow(const OpaqueRule&, std::uint32_t* d, const std::uint32_t* words, int n, const PixelRows& rows)
{
    KeyedRow(d, BytesOf(words), n, rows);
}

template <bool kFull>
void ApplyRow(const OverRule<kFull>& rule, std::uint32_t* d, const std::uint32_t* words, int n,
              const PixelRows& rows)
{
    OverRow<kFull>(d, BytesOf(words), n, rule.ga, rows);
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

// The vector rows that draw a whole nearest rotation by the rule, where the rows have them;
// null where they do not (the rule then runs on gathered samples).
template <class Fetch, class Rule> NearestRowsFn NearestRowsFor(const PixelRows& rows, const LoopSource& s)
{
    if (!std::is_same_v<Fetch, Fetch32> || !GatherableSource(s))
        return nullptr;
    if constexpr (std::is_same_v<Rule, CopyRule>)
        return rows.nearest_keyed;
    else if constexpr (std::is_same_v<Rule, OverRule<true>>)
        return rows.nearest_over_full;
    else if constexpr (std::is_same_v<Rule, OverRule<false>>)
        return rows.nearest_over_scaled;
    return nullptr;
}

// Draws a nearest rotation by whole vector rows where they take the rule; false where they do not.
template <class Fetch, class Rule>
bool NearestRowsWide(const LoopTarget& t, const LoopSource& s, const LoopStyle& style,
                     const NearestGeometry& g, const Rule& rule)
{
    const NearestRowsFn draw = NearestRowsFor<Fetch, Rule>(RowsFor(style.vector_bits), s);
    if (draw == nullptr)
        return false;
    std::uint32_t ga = 255;
    if constexpr (std::is_same_v<Rule, OverRule<false>>)
        ga = rule.ga;
    draw(t, s, g, ga);
    return true;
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
    const PixelRows& rows = RowsFor(style.vector_bits);
    const GatherNearestFn gather =
        std::is_same_v<Fetch, Fetch32> && GatherableSource(s) ? rows.gather_nearest : nullptr;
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
            if (gather != nullptr) {
                k = gather(s, s.x + half_w, s.y + half_h, along_x, along_y, c, sn, n, words);
                along_x += k * c;
                along_y -= k * sn;
            }
            for (; k < n; ++k, along_x += c, along_y -= sn)
                words[k] =
                    fetch.word(fetch.row(s.y + half_h - (along_y >> 10)), s.x + half_w + (along_x >> 10));
            ApplyRow(rule, d + start, words, n, rows);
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
    const SmoothGeometry g(t, s, style);
    if (g.radius == 0)
        return;
    const std::uint32_t ga = AlphaByte(style.alpha);
    const PixelRows& rows = RowsFor(style.vector_bits);
    if constexpr (std::is_same_v<Fetch, Fetch32>) {
        const SmoothRows& smooth = rows.smooth;
        if (smooth.draw != nullptr && SmoothLanesFit(s) && s.w >= smooth.min_width) {
            smooth.draw(t, s, g, ga);
            return;
        }
    }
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
            OverRow<false, false>(d + start, BytesOf(samples), n, ga, rows);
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
