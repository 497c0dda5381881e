#pragma once
// Sizing of a button caption: the font size, the spacing between characters and the position
// that fit a GBK caption into a box, on one line or, for a caption of four or more double-byte
// characters that has room for it, on two lines. A caption whose size would fall below the
// minimum (a fifth of the box's smaller side, at least 12) is shortened with ".." and fitted
// again; a given size that does not fit shortens it until it does.

#include "engine/text/TextStyle.h"

#include <string>

namespace engine {

struct CaptionPlace
{
    int x { 0 };
    int y { 0 };
};

// Fits `caption` (shortened in place) into width × height. Side margin, top margin and font size
// are computed when 0. Writes the size (and advance), pitch, row space and the x offset (as the
// left margin, where a second line starts) into `style`; returns the x and y offsets.
CaptionPlace FitCaption(int width, int height, std::string& caption, TextStyle& style, int side_margin,
                        int top_margin, int font_size);

// The shortening step on its own: a caption over 4 bytes loses its last three or four bytes to
// "..", keeping double-byte characters whole; one of 3 or 4 bytes keeps its first character.
void ShortenCaption(std::string& caption);

} // namespace engine
