#pragma once
// A font of the drawing layer, as the table's code states it: a GBK face name (mapped to a Linux
// family through the project's face map when drawn), a height (negative: the character height
// in pixels; positive: the cell height), a weight (400 normal, 700 bold), an escapement in tenths
// of a degree (0, 900: text running upwards, 2700: text running downwards) and an average
// character width in pixels (0: the face's own for that height).

#include <string>

namespace gdi {

constexpr int kWeightNormal = 400;
constexpr int kWeightBold = 700;

struct Font
{
    std::string face;   // GBK; empty: the default face
    int height { -16 }; // pixels; the sign as a LOGFONT's
    int weight { kWeightNormal };
    int escapement { 0 }; // tenths of a degree, counter-clockwise
    int width { 0 };      // average character width in pixels; 0: the face's own

    friend bool operator==(const Font&, const Font&) = default;
};

} // namespace gdi
