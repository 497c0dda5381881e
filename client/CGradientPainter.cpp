/*
 * Paints a gradient as a row of solid bands. Paint asks BuildBandsAt for the bands of the wanted
 * stretch; that applies the offset and calls BuildBands, which divides the length among the colour
 * pairs and leaves each pair to BuildSegment. The builders append to the caller's vector and store
 * only colours and lengths, so the bands must stay in order: Paint finds each position by adding
 * up the lengths before it.
 */
#include "client/CGradientPainter.h"

#include "client/SystemColors.h"

#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace client {

namespace {

// Devices of fewer bits per pixel than this cannot show a gradient and get the first colour.
constexpr int kLeastGradientDepth = 8;

// Red is at shift 0, green at 8 and blue at 16.
int channel(std::uint32_t colour, int shift)
{
    return static_cast<int>(colour >> shift & 0xFF);
}

} // namespace

// The shares are percentages of the length, one for each pair of neighbouring colours: three
// colours give two shares of 50. A single colour has no pair and no share.
void CGradientPainter::SetColours(std::span<const std::uint32_t> colours)
{
    m_colours.assign(colours.begin(), colours.end());
    m_shares.clear();
    if (m_colours.size() > 1)
        m_shares.assign(m_colours.size() - 1, 100.0 / static_cast<double>(m_colours.size() - 1));
}

// Directions other than the two vertical ones are measured along the width.
int CGradientPainter::length_of(const QRect& rect) const
{
    return m_direction == kTopToBottom || m_direction == kBottomToTop ? rect.height() : rect.width();
}

// Start is included and end is not, while QRect corners are both included, hence the -1 terms.
// With left 10, width 100 and a band from 20 to 30, left to right covers 30 to 39 and right to
// left covers 80 to 89. An end of -1 means the full length.
QRect CGradientPainter::BandRect(const QRect& rect, int start, int end) const
{
    if (end == -1)
        end = length_of(rect);
    const int left = rect.left();
    const int top = rect.top();
    // One past the last pixel; QRect::right() would give one less.
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    switch (m_direction) {
    case kRightToLeft:
        return QRect(QPoint(right - end, top), QPoint(right - start - 1, bottom - 1));
    case kTopToBottom:
        return QRect(QPoint(left, top + start), QPoint(right - 1, top + end - 1));
    case kBottomToTop:
        return QRect(QPoint(left, bottom - end), QPoint(right - 1, bottom - start - 1));
    default:
        return QRect(QPoint(left + start, top), QPoint(left + end - 1, bottom - 1));
    }
}

void CGradientPainter::Paint(QPainter& painter, const QRect& rect, int from, int to, int offset)
{
    if (m_colours.empty())
        return;
    const QPaintDevice* device = painter.device();
    if (device && device->depth() < kLeastGradientDepth) {
        painter.fillRect(BandRect(rect, from, to), to_qcolor(m_colours.front()));
        return;
    }
    const int length = length_of(rect);
    // The scale stretches the gradient, not the painted area: a length of 200 at scale 2 gives a
    // total of 400, of which the first 200 are shown.
    const int total = static_cast<int>(static_cast<float>(length) * m_scale);
    std::vector<GradientBand> bands;
    BuildBandsAt(bands, offset, total, from, to == -1 ? length : to, kUnlimitedSteps);
    int position = from;
    for (const GradientBand& band : bands) {
        // Empty bands can occur at the edge of the wanted stretch and have nothing to fill.
        if (band.length > 0)
            painter.fillRect(BandRect(rect, position, position + band.length), to_qcolor(band.colour));
        position += band.length;
    }
}

void CGradientPainter::BuildBandsAt(std::vector<GradientBand>& bands, int offset, int total, int from, int to,
                                    unsigned max_steps)
{
    if (to == -1)
        to = total;
    // The second modulo brings negative offsets into range: -30 with a total of 100 becomes 70. A
    // total of zero skips the division.
    const int shift = total > 0 ? ((offset % total) + total) % total : 0;
    if (shift == 0) {
        BuildBands(bands, total, from, to, max_steps);
        return;
    }
    // Turned: the part from the shift to the end, then the start again.
    if (from + shift < total)
        BuildBands(bands, total, from + shift, std::min(to + shift, total), max_steps);
    // With total 100 and shift 30, the stretch 0 to 100 takes 30 to 100 above and 0 to 30 here.
    // The stretch 80 to 100 lies wholly past the end, so only this part runs, from 10 to 30.
    if (to + shift > total)
        BuildBands(bands, total, std::max(from + shift, total) - total, to + shift - total, max_steps);
}

void CGradientPainter::BuildBands(std::vector<GradientBand>& bands, int total, int from, int to,
                                  unsigned max_steps)
{
    if (to == -1)
        to = total;
    if (m_colours.empty() || to < from)
        return;
    if (m_colours.size() == 1) {
        bands.push_back({ m_colours.front(), to - from });
        return;
    }
    const std::size_t segments = m_colours.size() - 1;
    // The limit is divided among the segments; if that leaves 0, BuildSegment still makes one
    // band.
    max_steps /= static_cast<unsigned>(segments);
    int start = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < segments; ++i) {
        sum += m_shares[i];
        int end = static_cast<int>(static_cast<double>(total) * sum * 0.01);
        // The last segment ends exactly at the total, so rounded shares leave no gap: three
        // segments over 100 end at 33, 66 and 100.
        if (i + 1 == segments)
            end = total;
        // Segments that end before the wanted stretch are passed over. The others get positions
        // relative to their own start: for 40 to 60 in the example of three segments, the middle
        // one gets length 33, from 7 to 27.
        if (end >= from) {
            const int last = std::min(end, to);
            BuildSegment(bands, m_colours[i], m_colours[i + 1], end - start, std::max(start, from) - start,
                         last - start, max_steps);
            if (last == to)
                return;
        }
        start = end;
    }
}

void CGradientPainter::BuildSegment(std::vector<GradientBand>& bands, std::uint32_t c1, std::uint32_t c2,
                                    int length, int from, int to, unsigned max_steps)
{
    if (to == -1)
        to = length;
    const int dr = channel(c2, 0) - channel(c1, 0);
    const int dg = channel(c2, 8) - channel(c1, 8);
    const int db = channel(c2, 16) - channel(c1, 16);
    // More bands than the largest channel difference would only repeat colours, and more than the
    // length would be thinner than a pixel.
    unsigned steps = static_cast<unsigned>(std::max({ std::abs(dr), std::abs(dg), std::abs(db) }));
    steps = std::min(steps, max_steps);
    if (length >= 0)
        steps = std::min(steps, static_cast<unsigned>(length));
    // Equal colours or a zero length still need one band, and the divisions below need a count
    // above zero.
    if (steps == 0)
        steps = 1;
    const float count = static_cast<float>(steps);
    const float step_r = static_cast<float>(dr) / count;
    const float step_g = static_cast<float>(dg) / count;
    const float step_b = static_cast<float>(db) / count;
    const float step_length = static_cast<float>(length) / count;
    for (unsigned u = 0; u < steps; ++u) {
        const float at = static_cast<float>(u);
        int start = static_cast<int>(at * step_length);
        // The last band takes the exact length, so rounding cannot leave the segment short.
        int end = u + 1 == steps ? length : static_cast<int>((at + 1.0f) * step_length);
        if (end < from)
            continue;
        start = std::max(start, from);
        end = std::min(end, to);
        const auto shade = [at](std::uint32_t colour, int shift, float step) {
            return static_cast<std::uint32_t>(channel(colour, shift) + static_cast<int>(at * step)) & 0xFF;
        };
        // The shade is taken at the start of each band, so several bands stop one step short of
        // the second colour, which the next segment opens with. Red 0 to 255 over 100 pixels gives
        // 100 bands of step 2.55, the last with red 252.
        const std::uint32_t colour =
            shade(c1, 0, step_r) | shade(c1, 8, step_g) << 8 | shade(c1, 16, step_b) << 16;
        bands.push_back({ colour, end - start });
        if (end == to)
            return;
    }
}

} // namespace client
