/*
 * Paints the skin's and the lobby's small pictures from code, each function returning a finished
 * QImage. Backgrounds and splitters take their size from the caller, while marks, icons, portraits
 * and faces have fixed sizes with coordinates written for them. Smooth shapes go through QPainter;
 * the splitter strips and the operate background are computed pixel by pixel. The functions share
 * no state, and portraits and faces derive their variety from the number alone, so a number gives
 * the same picture each time.
 */
#include "tools/skingen/SkinArt.h"

#include "tools/skingen/Drawing.h"
#include "tools/skingen/GlyphFont.h"

#include <QLinearGradient>
#include <QPainterPath>

#include <cmath>

namespace skingen {

QImage DialogBackground(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient shade(0, 0, 0, height);
    shade.setColorAt(0, QColor(236, 242, 230));
    shade.setColorAt(1, QColor(196, 214, 186));
    p.fillRect(image.rect(), shade);
    p.setPen(QColor(120, 150, 100));
    // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's size, hence
    // width - 1. At width 100 this frame lies on columns 0 and 99 and the light one inside it on
    // columns 1 and 98.
    p.drawRect(QRect(0, 0, width - 1, height - 1));
    p.setPen(QColor(255, 255, 255, 160));
    p.drawRect(QRect(1, 1, width - 3, height - 3));
    return image;
}

namespace {

// Light at one side of the bar and darker across it, one step darker for each place along it: no
// two rows and no two columns are alike.
QImage splitter_strip(int width, int height, bool vertical_bar)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int across = vertical_bar ? x : y;
            const int along = vertical_bar ? y : x;
            // Two places across and three along give 210 - 24 - 15 = 171, so the pixel is (131,
            // 161, 121). qRgb keeps only the low eight bits of a channel, so across * 12 + along *
            // 5 must not exceed 160, or blue wraps round to a bright value.
            const int base = 210 - across * 12 - along * 5;
            image.setPixel(x, y, qRgb(base - 40, base - 10, base - 50));
        }
    return image;
}

} // namespace

QImage SplitterVertical(int width, int height)
{
    return splitter_strip(width, height, true);
}

QImage SplitterHorizontal(int width, int height)
{
    return splitter_strip(width, height, false);
}

QImage OperateBackground(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Four pixels make one unit of noise, and the width is passed in the same units.
            const double n = TiledNoise(5, x / 4.0, y / 4.0, width / 4);
            const int v = static_cast<int>(n * 18);
            // The same amount goes to all three channels, so the grain changes the brightness and
            // hardly the tint.
            image.setPixel(x, y, qRgb(206 + v, 222 + v, 198 + v));
        }
    return image;
}

QImage DealerMarks()
{
    QImage image = Blank(4 * 24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Seat 0's name runs downwards and seat 2's upwards: their marks turn with the text.
    const int turns[4] = { 90, 0, -90, 0 };
    for (int seat = 0; seat < 4; ++seat) {
        const QPointF c(seat * 24 + 12, 12);
        Badge(p, c, 11.5, QColor(200, 30, 30));
        // Saving and restoring keeps one seat's turn from adding to the next. Moving the origin to
        // the badge's centre before rotating makes the character turn on the spot.
        p.save();
        p.translate(c);
        p.rotate(turns[seat]);
        p.fillPath(FittedText(GlyphFont::Kai(), "庄", QRectF(-7.5, -7.5, 15, 15)), QColor(255, 232, 150));
        p.restore();
    }
    return image;
}

QImage SkinIcon()
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    ButtonBody(p, QRectF(1, 1, 30, 30), QColor(40, 132, 84), 6);
    Label(p, GlyphFont::Kai(), "皮", QRectF(7, 6, 18, 20), QColor(255, 246, 210), QColor(20, 60, 30), 1.5);
    return image;
}

namespace {

void person(QPainter& p, const QColor& shirt, const QColor& skin, const QColor& hair, bool long_hair)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 40, 40), 1));
    p.setBrush(shirt);
    // The ellipse reaches down to 41 on a picture 32 high, so only its upper part shows, as
    // shoulders.
    p.drawEllipse(QRectF(4, 21, 24, 20)); // shoulders
    if (long_hair) {
        // Long hair goes down before the head, so that the face covers its middle and it shows
        // only at the sides.
        p.setBrush(hair);
        p.drawRoundedRect(QRectF(8, 5, 16, 19), 7, 7);
    }
    p.setBrush(skin);
    p.drawEllipse(QRectF(10, 6, 12, 14));
    p.setBrush(hair);
    QPainterPath cap;
    // One curve goes over the crown and a second comes back across the forehead, closing the shape
    // as a fringe over the head.
    cap.moveTo(9.5, 13);
    cap.cubicTo(9, 3, 23, 3, 22.5, 13);
    cap.quadTo(16, 8, 9.5, 13);
    p.drawPath(cap);
    // Without a pen, since an outline would make dots this small nearly twice as wide.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 30, 30));
    p.drawEllipse(QPointF(13.8, 14), 0.9, 0.9);
    p.drawEllipse(QPointF(18.2, 14), 0.9, 0.9);
}

} // namespace

QImage Portrait(int number)
{
    const QColor shirts[] = { QColor(200, 60, 50),  QColor(50, 110, 200), QColor(60, 160, 80),
                              QColor(220, 160, 40), QColor(150, 70, 170), QColor(230, 110, 140),
                              QColor(90, 90, 100),  QColor(40, 150, 160), QColor(170, 110, 60),
                              QColor(110, 150, 40) };
    const QColor hairs[] = { QColor(40, 30, 26), QColor(90, 60, 30), QColor(20, 20, 24),
                             QColor(140, 90, 40) };
    QImage image = Blank(32, 32);
    QPainter p(&image);
    // Number 13 gets shirt 3, hair 1 and, being odd, long hair. The combinations repeat after 20,
    // the least common multiple of 10 and 4. The number must not be negative, because it indexes
    // the arrays.
    person(p, shirts[number % 10], QColor(246, 212, 180), hairs[number % 4], number % 2 == 1);
    return image;
}

QImage DefaultPortrait()
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    person(p, QColor(150, 156, 166), QColor(200, 204, 212), QColor(120, 126, 136), false);
    return image;
}

QImage FaceButtonIcon()
{
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 100, 30), 1));
    p.setBrush(QColor(255, 210, 60));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 40, 20));
    p.drawEllipse(QPointF(5.5, 6), 1.1, 1.5);
    p.drawEllipse(QPointF(10.5, 6), 1.1, 1.5);
    p.setPen(QPen(QColor(60, 40, 20), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so 200 to 340
    // degrees runs through the bottom and makes a smile.
    p.drawArc(QRectF(3.8, 5.5, 8.4, 6.4), 200 * 16, 140 * 16);
    return image;
}

QImage Face(int number)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = { QColor(255, 210, 60), QColor(255, 170, 150), QColor(150, 200, 255),
                               QColor(160, 230, 140), QColor(230, 180, 255) };
    // Eight expressions in five colours give 40 different faces. Number 14 has index 13:
    // expression 5, the wink, in colour 1. From 41 on they repeat.
    const int index = number - 1;
    const int expression = index % 8;
    p.setPen(QPen(QColor(150, 100, 30), 1));
    p.setBrush(colours[(index / 8) % 5]);
    p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
    p.setPen(QPen(QColor(60, 40, 20), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Eyes.
    if (expression == 5) { // wink
        p.drawLine(QPointF(5.5, 7.5), QPointF(8.5, 7.5));
        // The round cap of the pen turns this point into a dot, the open eye beside the closed
        // one.
        p.drawPoint(QPointF(13, 7.5));
    } else if (expression == 1 || expression == 6) { // happy arcs
        p.drawArc(QRectF(5, 6.5, 4, 3), 0, 180 * 16);
        p.drawArc(QRectF(11, 6.5, 4, 3), 0, 180 * 16);
    } else {
        p.setBrush(QColor(60, 40, 20));
        p.drawEllipse(QPointF(7, 8), 1.1, 1.4);
        p.drawEllipse(QPointF(13, 8), 1.1, 1.4);
        // The fill is cleared again so that the round mouth of expression 3 stays an outline.
        p.setBrush(Qt::NoBrush);
    }
    // Mouth.
    switch (expression) {
    case 0:
    case 5:
        p.drawArc(QRectF(5.5, 8.5, 9, 6), 200 * 16, 140 * 16);
        break;
    case 1:
        p.setBrush(QColor(190, 50, 50));
        p.drawChord(QRectF(5, 8, 10, 8), 180 * 16, 180 * 16);
        break;
    case 2:
        p.drawArc(QRectF(6, 12.5, 8, 5), 20 * 16, 140 * 16);
        // 20 to 160 degrees passes through the top of the ellipse, which bends the mouth
        // downwards.
        break;
    case 3:
        p.drawEllipse(QPointF(10, 14), 1.8, 2.2);
        break;
    case 4:
        p.drawLine(QPointF(7, 14), QPointF(13, 14));
        break;
    case 6:
        p.drawArc(QRectF(6, 10, 8, 5), 200 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 120, 120, 160));
        p.drawEllipse(QPointF(4.5, 12), 1.8, 1.2);
        p.drawEllipse(QPointF(15.5, 12), 1.8, 1.2);
        break;
    // For numbers from 1 up only expression 7 comes here: a bent mouth and two brows slanting
    // towards the nose.
    default:
        p.drawLine(QPointF(7, 15), QPointF(10, 13));
        p.drawLine(QPointF(10, 13), QPointF(13, 15));
        p.drawLine(QPointF(5, 5), QPointF(8, 6.5));
        p.drawLine(QPointF(15, 5), QPointF(12, 6.5));
        break;
    }
    return image;
}

} // namespace skingen
