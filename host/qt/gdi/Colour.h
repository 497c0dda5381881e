#pragma once
// Colours of the drawing layer: a COLORREF-style word 0x00BBGGRR, as the table's code and its
// skin data state them, and its QColor form. The three transparency keys of the table pictures.

#include <QColor>
#include <cstdint>

namespace gdi {

using ColorRef = std::uint32_t;

constexpr ColorRef Rgb(int r, int g, int b)
{
    return static_cast<ColorRef>(r & 0xFF) | (static_cast<ColorRef>(g & 0xFF) << 8) |
           (static_cast<ColorRef>(b & 0xFF) << 16);
}
constexpr int RedOf(ColorRef c)
{
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(ColorRef c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(ColorRef c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}

inline QColor ToQColor(ColorRef c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}
inline ColorRef FromQColor(const QColor& c)
{
    return Rgb(c.red(), c.green(), c.blue());
}

// Transparency keys: pure blue (the table pictures), pure green (the clock), magenta (marks).
constexpr ColorRef kKeyBlue = Rgb(0, 0, 255);
constexpr ColorRef kKeyGreen = Rgb(0, 255, 0);
constexpr ColorRef kKeyMagenta = Rgb(255, 0, 255);

} // namespace gdi
