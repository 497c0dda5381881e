/*
 * Turns a box and a GBK caption into the metrics the caption is drawn with. FitCaption derives a
 * size from the byte length, lays out one line, may replace that with two, and starts over with a
 * shorter caption while the size is too small. The layout steps share one Fit record, copied to
 * the caller's style only once the loop has settled.
 */
#include "engine/text/FitCaption.h"

#include <algorithm>

namespace engine {

namespace {

constexpr int kMinimumSize = 12;

bool IsHigh(char c)
{
    return static_cast<unsigned char>(c) > 127;
}

struct CharCounts
{
    int single { 0 };
    int twin { 0 };
};

CharCounts Count(const std::string& caption)
{
    CharCounts counts;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (IsHigh(caption[i]) && i + 1 < caption.size()) {
            ++counts.twin;
            ++i;
        } else {
            ++counts.single;
        }
    }
    return counts;
}

struct Fit
{
    int size { 0 };
    int pitch { 0 };
    int rowspace { 0 };
    CaptionPlace place {};
};

// One line: the gaps between characters (a gap after a double-byte character counts twice) share
// what the text leaves of the width.
void FitOneLine(int width, int height, const std::string& caption, int side, Fit& fit)
{
    const int length = static_cast<int>(caption.size());
    const CharCounts n = Count(caption);
    // The last character adds no gap. Four letters at size 20 in a 100 × 30 box without margins: 3
    // gaps, text width 40, side gap 60 / 5 = 12, pitch 36 / 3 = 12, x = 12.
    const int gaps = IsHigh(caption[0]) ? n.single + 2 * (n.twin - 1) : n.single - 1 + 2 * n.twin;
    const int text_width = length * fit.size / 2;
    const int side_gap = std::max((width - text_width) / (gaps + 2), side);
    const bool spaced = length > 2 || (length == 2 && n.single > 0);
    fit.pitch = spaced && gaps > 0 ? (width - 2 * side_gap - text_width) / gaps : 0;
    fit.rowspace = 0;
    fit.place.x = (width - gaps * fit.pitch - text_width) / 2;
    fit.place.y = (height - fit.size) / 2;
}

// Two lines of double-byte characters, taken when their size is at least the one-line size.
void FitTwoLines(int width, int height, const std::string& caption, int side, int top, int given_side,
                 int given_top, Fit& fit)
{
    const int length = static_cast<int>(caption.size());
    // Each line carries half the bytes. Eight bytes in a 100 × 100 box without margins: c = 200 /
    // 6 = 33, e = 16, so size 32 against 20 on one line.
    int c = given_side ? (4 * width - 8 * side) / length : 2 * width / (length / 2 + 2);
    const int d = given_top ? (height - 2 * top) / 2 : height / 3;
    c = std::min(c, d);
    const int e = c / 2;
    if (!given_side)
        side = e;
    // fit still holds the one-line layout, so returning here keeps it.
    if (c < fit.size)
        return;
    fit.size = 2 * e;
    const int gaps_per_line = (2 * Count(caption).twin - 4) / 2;
    const int line_width = 2 * e * length / 4;
    const int side_gap = std::max((width - line_width) / (gaps_per_line + 2), side);
    fit.place.y = std::max((height - 4 * e) / 3, given_top);
    fit.pitch = length > 4 && gaps_per_line > 0 ? (width - 2 * side_gap - line_width) / gaps_per_line : 0;
    fit.rowspace = height - 4 * e - 2 * fit.place.y;
    fit.place.x = (width - gaps_per_line * fit.pitch - line_width) / 2;
}

} // namespace

void ShortenCaption(std::string& caption)
{
    const std::size_t length = caption.size();
    if (length > 4) {
        // With pairs of two high bytes, an odd count among the last four means that cutting four
        // would split a pair, so three go instead. Plain "abcdefgh" has none and becomes "abcd..".
        const int high = static_cast<int>(std::count_if(caption.end() - 4, caption.end(), IsHigh));
        caption.erase(length - ((5 - high) % 2 == 0 ? 3 : 4));
        caption += "..";
    } else if (length >= 3) {
        caption.erase(IsHigh(caption[0]) ? 2 : 1);
    }
}

CaptionPlace FitCaption(int width, int height, std::string& caption, TextStyle& style, int side_margin,
                        int top_margin, int font_size)
{
    const int minimum = std::max(std::min(width, height) / 5, kMinimumSize);
    bool shortened = false;
    Fit fit;
    for (;;) {
        if (caption.empty())
            return CaptionPlace {};
        const int length = static_cast<int>(caption.size());
        int side = side_margin;
        int top = top_margin;
        // A byte is half the size wide; without a given margin two more halves are reserved for
        // the sides, hence length + 2.
        int r = side_margin ? (2 * width - 4 * side_margin) / length : 2 * width / (length + 2);
        const int limit = top_margin ? height - 2 * top_margin : static_cast<int>(height / 1.5);
        r = std::min(r, limit);
        if (!side_margin)
            side = r / 2;
        if (!top_margin)
            top = r / 4;
        if (font_size)
            r = font_size;
        fit = Fit {};
        fit.size = r & ~1;

        if (font_size) {
            // A given size stays and the caption gives way. ShortenCaption leaves one or two bytes
            // unchanged, so the loop could not end without clearing the caption there; style is
            // then left untouched.
            while (width - 2 * side - fit.size * static_cast<int>(caption.size()) / 2 < 0) {
                if (caption.size() < 3) {
                    caption.clear();
                    return CaptionPlace {};
                }
                ShortenCaption(caption);
                shortened = true;
            }
        }
        FitOneLine(width, height, caption, side, fit);
        const CharCounts n = Count(caption);
        const int now = static_cast<int>(caption.size());
        // Only pairs, with a byte count divisible by 4, split into two equal lines.
        if (n.single == 0 && now % 4 == 0 && now > 3 && !shortened && !font_size)
            FitTwoLines(width, height, caption, side, top, side_margin, top_margin, fit);
        // Fewer bytes allow a larger size: ten letters in 60 × 40 get 10, below the minimum of 12,
        // and the eight bytes left after shortening get 12. At four bytes or fewer a small size is
        // accepted.
        if (fit.size < minimum && now > 4 && !font_size) {
            ShortenCaption(caption);
            shortened = true;
            continue;
        }
        break;
    }
    style.size = fit.size;
    style.advance = fit.size;
    style.pitch = fit.pitch;
    style.rowspace = fit.rowspace;
    style.left_margin = fit.place.x;
    return fit.place;
}

} // namespace engine
