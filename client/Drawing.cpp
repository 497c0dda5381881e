/*
 * Draws images and measures text for the client through Qt. Each function stands alone and keeps
 * nothing between calls. The two text measures differ only in decoding and share text_extent, so
 * equal texts get equal sizes.
 */
#include "client/Drawing.h"

#include "platform/qt/GbkQt.h"

#include <QFontMetrics>

namespace client {

namespace {

QSize text_extent(const QFont& font, const QString& text)
{
    return QFontMetrics(font).size(Qt::TextSingleLine, text);
}

// Keeps the remainder within 0 to modulus - 1 for negative values too: -3 with modulus 16 gives
// 13, where % alone gives -3.
int floor_mod(int value, int modulus)
{
    int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

} // namespace

void DrawTransparentBitmap(QPainter& destination, int x, int y, int width, int height, const QImage& source,
                           int sx, int sy, QColor transparent)
{
    if (width <= 0 || height <= 0 || source.isNull())
        return;
    QImage piece = source.copy(sx, sy, width, height).convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides, so a pixel matches by its colour alone.
    const QRgb key = transparent.rgb() & 0xFFFFFF;
    for (int row = 0; row < piece.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(piece.scanLine(row));
        for (int column = 0; column < piece.width(); ++column)
            if ((line[column] & 0xFFFFFF) == key)
                line[column] = 0;
    }
    destination.drawImage(x, y, piece);
    destination.setBackground(Qt::white);
    destination.setPen(Qt::black);
}

void TileBitmap(QPainter& painter, const QRect& rect, const QPixmap& bitmap, QColor colour)
{
    if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0) {
        painter.fillRect(rect, colour);
        return;
    }
    // A rectangle starting at 20 with tiles 16 wide begins 4 pixels into a tile, so the next
    // boundary falls on 32.
    const QPoint offset(floor_mod(rect.left(), bitmap.width()), floor_mod(rect.top(), bitmap.height()));
    painter.drawTiledPixmap(rect, bitmap, offset);
}

void GetTextExtentInFont(QSize& size, const QFont& font, std::string_view text)
{
    size = text_extent(font, gbk::to_qstring(text));
}

void GetTextExtentInFont(QSize& size, const QFont& font, std::u16string_view text)
{
    size = text_extent(font, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace client
