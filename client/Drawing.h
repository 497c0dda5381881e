#pragma once
// Drawing helpers of the client in Qt terms: a copy that leaves out a key colour, a tiled fill
// aligned to the painter's coordinates, and the size of a text in a font.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <string_view>

namespace client {

// Copies the source rectangle (sx, sy, width, height) to (x, y) leaving out the pixels of the
// transparent colour. The painter's background is left white and its pen black.
void DrawTransparentBitmap(QPainter& destination, int x, int y, int width, int height, const QImage& source,
                           int sx, int sy, QColor transparent);

// Fills the rectangle with copies of the bitmap whose boundaries lie at multiples of its width and
// height in the painter's coordinates; with no usable bitmap the rectangle gets the colour.
void TileBitmap(QPainter& painter, const QRect& rect, const QPixmap& bitmap, QColor colour);

// The width and height of the GBK text in that font.
void GetTextExtentInFont(QSize& size, const QFont& font, std::string_view text);
// The same for a UTF-16 text.
void GetTextExtentInFont(QSize& size, const QFont& font, std::u16string_view text);

} // namespace client
