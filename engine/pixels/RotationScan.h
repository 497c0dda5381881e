#pragma once
// How the rotated and smooth pixel loops scan a picture: the square of side 2R around its centre,
// row by row, and the stretch of each row whose samples land inside the source, stepped exactly
// from the row above. The per-pixel loops and every instruction set's rows share it.
//
// The files that include this header are built for different instruction sets, so a shared
// function must never be left out of line (the linker would keep one copy, built for any of
// them): everything called from the rows is always inlined and uses no library template.

#include "engine/pixels/PixelLoops.h"

#include <cstdint>

namespace engine {

// The part [first, last) of the square's columns (or rows) in question.
struct Span
{
    int first;
    int last;
};

// The part [first, last) of the square's side that lies inside the clip [clip_first, clip_last).
Span ClipSpan(int origin, int side, int clip_first, int clip_last);

// a / b rounded toward minus infinity, for b > 0.
[[gnu::always_inline]] inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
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
    [[gnu::always_inline]] FirstColumn(std::int64_t f0, std::int64_t k, std::int64_t bound,
                                       std::int64_t row_step)
        : m_k(k), m_step_quotient(FloorDiv(row_step, k)), m_step_remainder(row_step - m_step_quotient * k)
    {
        const std::int64_t n = bound - f0;
        m_column = -FloorDiv(-n, k);
        m_remainder = m_column * k - n;
    }
    [[gnu::always_inline]] std::int64_t column() const { return m_column; }
    // f0 moves on by the row step.
    [[gnu::always_inline]] void next_row()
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
    [[gnu::always_inline]] RowStretch(std::int64_t f0, std::int64_t k, std::int64_t lo, std::int64_t hi,
                                      std::int64_t row_step)
        : m_f0(f0), m_k(k), m_lo(lo), m_hi(hi), m_row_step(row_step),
          m_first(Rising(f0, k), Magnitude(k), k > 0 ? lo : 1 - hi, Rising(row_step, k)),
          m_last(Rising(f0, k), Magnitude(k), k > 0 ? hi : 1 - lo, Rising(row_step, k))
    {
    }
    // The stretch of this row within `within` (empty: last ≤ first).
    [[gnu::always_inline]] Span within(Span within) const
    {
        if (m_k == 0) {
            // A constant along the row: every column or none.
            const bool inside = m_f0 >= m_lo && m_f0 < m_hi;
            return inside ? within : Span { within.first, within.first };
        }
        const std::int64_t first = m_first.column() > within.first ? m_first.column() : within.first;
        const std::int64_t last = m_last.column() < within.last ? m_last.column() : within.last;
        return last <= first ? Span { within.first, within.first }
                             : Span { static_cast<int>(first), static_cast<int>(last) };
    }
    [[gnu::always_inline]] void next_row()
    {
        m_f0 += m_row_step;
        m_first.next_row();
        m_last.next_row();
    }

private:
    // Going down (k < 0) the value is mirrored: −f0 + |k| · i ≥ 1 − hi and < 1 − lo. A constant
    // (k = 0) is not stepped by columns at all.
    [[gnu::always_inline]] static std::int64_t Rising(std::int64_t v, std::int64_t k)
    {
        return k > 0 ? v : -v;
    }
    [[gnu::always_inline]] static std::int64_t Magnitude(std::int64_t k)
    {
        return k > 0 ? k : k < 0 ? -k : 1;
    }

    std::int64_t m_f0, m_k, m_lo, m_hi, m_row_step;
    FirstColumn m_first, m_last;
};

// The nearest rotation of a picture: the square of side 2R around its centre scanned row by row.
// Column i of row j samples source x = half_w + ((x0(j) + i · c) >> 10) and
// y = half_h − ((y0(j) − i · sn) >> 10), where x0, y0 are dx · C − dy · S and −dx · S − dy · C
// at column 0.
struct NearestGeometry
{
    NearestGeometry(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
    [[gnu::always_inline]] int x0(int j) const { return -radius * c - (j - radius) * sn; }
    [[gnu::always_inline]] int y0(int j) const { return radius * sn - (j - radius) * c; }
    // The columns of the sample coordinates that land inside the source, from the first row on; a
    // row down takes S and C off x0 and y0.
    [[gnu::always_inline]] RowStretch stretch_x() const
    {
        return RowStretch(x0(rows.first), c, x_lo, x_hi, -sn);
    }
    [[gnu::always_inline]] RowStretch stretch_y() const
    {
        return RowStretch(y0(rows.first), -sn, y_lo, y_hi, -c);
    }

    int radius;
    int half_w, half_h;
    std::int64_t x_lo, x_hi, y_lo, y_hi;
    int c { 0 }, sn { 0 };
    Span cols {}, rows {};
};

// The smooth rotation of a picture: the square of side 2R around its centre scanned row by row,
// column i of row j sampling 16.16 source position (fx0(j) + i · c, fy0(j) + i · sn).
struct SmoothGeometry
{
    SmoothGeometry(const LoopTarget& t, const LoopSource& s, const LoopStyle& style);
    [[gnu::always_inline]] std::int64_t fx0(int j) const
    {
        return -radius * c - (j - radius) * sn + centre_x;
    }
    [[gnu::always_inline]] std::int64_t fy0(int j) const
    {
        return -radius * sn + (j - radius) * c + centre_y;
    }
    // The columns whose positions lie inside the source, from the first row on; a row down moves
    // the position by (−S, C).
    [[gnu::always_inline]] RowStretch stretch_x() const
    {
        return RowStretch(fx0(rows.first), c, 0, x_end, -sn);
    }
    [[gnu::always_inline]] RowStretch stretch_y() const
    {
        return RowStretch(fy0(rows.first), sn, 0, y_end, c);
    }

    int radius;
    std::int64_t centre_x, centre_y, x_end, y_end;
    std::int64_t c { 0 }, sn { 0 };
    Span cols {}, rows {};
};

// Where the vector nearest rows of a rotation start their samples: column i of a row's stretch
// reads the source word at (x0 + ((ax + i · c) >> 10), y0 − ((ay − i · sn) >> 10)), every one
// inside the source, whose words are indexed from `pixels` by 32-bit numbers.
struct NearestWalk
{
    const std::uint8_t* pixels { nullptr };
    int stride { 0 };
    int x0 { 0 }, y0 { 0 };
    int ax { 0 }, ay { 0 };
    int c { 0 }, sn { 0 };
    bool narrow { false }; // stride and row numbers below 2^15: the row offset by a 16-bit multiply-add
};

// The walk of a rotation's rows from the source's centre; ax and ay are set row by row.
[[gnu::always_inline]] inline NearestWalk WalkOf(const LoopSource& s, const NearestGeometry& g)
{
    return NearestWalk { .pixels = s.pixels,
                         .stride = s.stride,
                         .x0 = s.x + g.half_w,
                         .y0 = s.y + g.half_h,
                         .c = g.c,
                         .sn = g.sn,
                         .narrow = s.stride < (1 << 15) && s.rows < (1 << 15) };
}

// Where a source's pixels may be gathered by 32-bit indices.
[[gnu::always_inline]] inline bool GatherableSource(const LoopSource& s)
{
    return static_cast<std::int64_t>(s.stride) * s.rows < (std::int64_t { 1 } << 31);
}

// Where the vector smooth samples may run: the source's words indexed by 32-bit numbers, and a
// position's whole part kept in the upper 16 bits of a lane.
[[gnu::always_inline]] inline bool SmoothLanesFit(const LoopSource& s)
{
    constexpr int kLaneWholeLimit = 1 << 16;
    return GatherableSource(s) && s.w < kLaneWholeLimit && s.h < kLaneWholeLimit;
}

} // namespace engine
