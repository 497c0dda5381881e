/*
 * Paints the pictures of the table, each into a new image that is returned by value. Pictures with
 * several variants are strips of equal cells, side by side except in StateButton, which stacks
 * them downwards; the cell index selects the variant, so the order of cells and of the arrays
 * behind them matters. Shapes are laid from back to front with one painter, whose pen, brush and
 * transform carry over from one shape to the next. Cloth, clock face, bars and result panel take
 * their colours from a StyleLook; the rest use fixed colours or one passed in.
 */
#include "tools/skingen/TableArt.h"

#include "tools/skingen/Drawing.h"
#include "tools/skingen/GlyphFont.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace skingen {

namespace {

// Nine cells of 106 by 99 pixels give a strip 954 pixels wide. The frame count also sets the steps
// of the roll, as the last frame is where t reaches 1.
constexpr int kDieFrameWidth = 106;
constexpr int kDieFrameHeight = 99;
constexpr int kDieFrames = 9;

// Pip positions of a die face, in units of the die's half size.
void die_face(QPainter& p, int value, double half)
{
    // Indexed by the value itself, hence the empty row 0. The value must be 1 to 6, as nothing
    // checks it here. Short rows are padded with zeros, which the loop never draws because it
    // stops at the value.
    static const double offsets[7][6][2] = {
        {},
        { { 0, 0 } },
        { { -0.5, -0.5 }, { 0.5, 0.5 } },
        { { -0.5, -0.5 }, { 0, 0 }, { 0.5, 0.5 } },
        { { -0.5, -0.5 }, { 0.5, -0.5 }, { -0.5, 0.5 }, { 0.5, 0.5 } },
        { { -0.5, -0.5 }, { 0.5, -0.5 }, { 0, 0 }, { -0.5, 0.5 }, { 0.5, 0.5 } },
        { { -0.5, -0.55 }, { 0.5, -0.55 }, { -0.5, 0 }, { 0.5, 0 }, { -0.5, 0.55 }, { 0.5, 0.55 } },
    };
    // Ones and fours have red pips; the one is large.
    const QColor pip = value == 1 || value == 4 ? QColor(200, 24, 32) : QColor(30, 34, 60);
    // For the 40-pixel die half is 20, so the pip of a one has radius 6.8 and other pips 3.4.
    const double r = value == 1 ? half * 0.34 : half * 0.17;
    p.setPen(Qt::NoPen);
    p.setBrush(pip);
    for (int i = 0; i < value; ++i)
        p.drawEllipse(QPointF(offsets[value][i][0] * half, offsets[value][i][1] * half), r, r);
}

// Moves and turns the painter first and then draws around the origin, so that die_face's pips turn
// with the body. Without save and restore the move and turn of one frame would add to those of the
// next.
void die(QPainter& p, QPointF centre, double size, double angle, int value)
{
    p.save();
    p.translate(centre);
    p.rotate(angle);
    const double half = size / 2;
    const QRectF body(-half, -half, size, size);
    QLinearGradient shade(body.topLeft(), body.bottomRight());
    shade.setColorAt(0, QColor(255, 255, 250));
    shade.setColorAt(1, QColor(214, 208, 196));
    p.setPen(QPen(QColor(70, 64, 56), 1.6));
    p.setBrush(shade);
    p.drawRoundedRect(body, size * 0.2, size * 0.2);
    die_face(p, value, half);
    p.restore();
}

// State 1 multiplies the brightness by 1.25, state 2 divides it by 1.25 and state 3 drops the hue.
// State 0, like any other number, leaves the colour as it is.
QColor lighter_state(const QColor& colour, int state)
{
    switch (state) {
    case 1:
        return colour.lighter(125);
    case 2:
        return colour.darker(125);
    case 3: {
        // qGray weighs the channels, so the grey keeps roughly the perceived brightness: (40, 100,
        // 210) becomes 96 before the slight lightening.
        const int grey = qGray(colour.rgb());
        return QColor(grey, grey, grey).lighter(110);
    }
    default:
        return colour;
    }
}

} // namespace

QImage DiceStrip(int value, bool second_die)
{
    QImage image = Blank(kDieFrames * kDieFrameWidth, kDieFrameHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double size = 40;
    for (int frame = 0; frame < kDieFrames; ++frame) {
        const double t = frame / double(kDieFrames - 1);
        // The die rolls in from one side, hops twice and settles upright in the middle.
        const double side = second_die ? 1 : -1;
        // The sideways offset shrinks to nothing as t reaches 1. The first die goes from x 23 to
        // 53 within its cell, the second from 83 to 53.
        const double x = kDieFrameWidth / 2.0 + side * (1 - t) * 30;
        // The sine's absolute value touches zero at t = 0, 0.5 and 1, which makes two hops. The
        // factor 1 - t damps them: 13.5 pixels high at frame 2, but only 4.5 at frame 6.
        const double y = kDieFrameHeight / 2.0 + 6 - std::abs(std::sin(t * M_PI * 2)) * 18 * (1 - t);
        // The last frame needs its own case: the formula would leave the die turned by 8 * 17 =
        // 136 degrees there.
        const double angle = frame == kDieFrames - 1 ? 0 : side * (1 - t) * 300 + frame * 17;
        // Rolling frames show changing faces, kept within 1 to 6 by the remainder. For value 3 the
        // first die shows 5, 1, 3 and repeats, the second 5, 3, 1. Only the last frame shows the
        // value itself.
        const int shown =
            frame == kDieFrames - 1 ? value : (value + frame * (second_die ? 4 : 2) + 1) % 6 + 1;
        die(p, QPointF(frame * kDieFrameWidth + x, y), size, angle, shown);
    }
    return image;
}

QImage PlainButton(std::string_view gbk, const QColor& colour, int width, int height)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    ButtonBody(p, QRectF(0, 0, width, height), colour, height * 0.3);
    // The text box leaves 22% free at each side and 20% above and below. On a 100 by 40 button it
    // starts at (22, 8) and measures 56 by 24.
    Label(p, GlyphFont::Hei(), gbk, QRectF(width * 0.22, height * 0.2, width * 0.56, height * 0.6),
          QColor(255, 255, 246), colour.darker(250), 2.5);
    return image;
}

QImage ClockDigits()
{
    // Seven segments a-g: top, upper right, lower right, bottom, lower left, upper left, middle.
    // The clock sets its two 8-pixel cells side by side; each glyph keeps a column free on both
    // sides (x 1 to 6), so that a "1" in the tens stands apart from the units digit.
    static const unsigned segments[10] = { 0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f };
    // Bit s of a mask turns on rects[s], so the two orders must agree. 0x06 has bits 1 and 2 set,
    // and digit 1 thus gets just the two right-hand strokes. Overlapping corners do no harm, as
    // the colour is opaque.
    const QRect rects[7] = { QRect(2, 0, 4, 2), QRect(5, 1, 2, 7), QRect(5, 9, 2, 7), QRect(2, 15, 4, 2),
                             QRect(1, 9, 2, 7), QRect(1, 1, 2, 7), QRect(2, 7, 4, 2) };
    QImage image = Blank(80, 17);
    QPainter p(&image);
    for (int digit = 0; digit < 10; ++digit)
        for (int s = 0; s < 7; ++s)
            if (segments[digit] & (1u << s))
                p.fillRect(rects[s].translated(digit * 8, 0), QColor(255, 190, 40));
    return image;
}

QImage WindMarks()
{
    static const char* const winds[] = { "東", "南", "西", "北" };
    QImage image = Blank(4 * 59, 61);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 4; ++i) {
        // Cells are 59 by 61, so the centre falls on half pixels: cell 1 has its centre at (88.5,
        // 30.5).
        const QPointF c(i * 59 + 29.5, 30.5);
        Badge(p, c, 27, QColor(30, 110, 90));
        p.setPen(QPen(QColor(226, 190, 100), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 22, 22);
        Label(p, GlyphFont::Kai(), winds[i], QRectF(c.x() - 14, c.y() - 15, 28, 30), QColor(255, 236, 170),
              QColor(20, 60, 50), 2);
    }
    return image;
}

namespace {

// Two heads, two stems and a thicker beam. Each stem stands 0.4 pixels inside the right edge of
// its head, for example at -0.8 where the head ends at -0.4, so the strokes join without a gap.
void music_note(QPainter& p, QPointF c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c + QPointF(-4, 5), 3.6, 2.8);
    p.drawEllipse(c + QPointF(5, 3), 3.6, 2.8);
    p.setPen(QPen(Qt::white, 1.6));
    p.drawLine(c + QPointF(-0.8, 5), c + QPointF(-0.8, -7));
    p.drawLine(c + QPointF(8.2, 3), c + QPointF(8.2, -9));
    p.setPen(QPen(Qt::white, 2.6));
    p.drawLine(c + QPointF(-0.8, -7), c + QPointF(8.2, -9));
}

// A two by two grid at a pitch of 8 pixels: i % 2 gives the column and i / 2 the row. Square 2 is
// therefore at the lower left, starting at (c.x - 8, c.y).
void colour_squares(QPainter& p, QPointF c)
{
    const QColor colours[] = { QColor(240, 80, 70), QColor(250, 210, 60), QColor(80, 190, 90),
                               QColor(80, 150, 240) };
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(QColor(255, 255, 255), 1));
        p.setBrush(colours[i]);
        p.drawRect(QRectF(c.x() - 8 + (i % 2) * 8, c.y() - 8 + (i / 2) * 8, 7, 7));
    }
}

void sort_bars(QPainter& p, QPointF c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 4; ++i) {
        // Heights grow from 4 through 7.5 and 11 to 14.5. Subtracting h from the common base at
        // c.y + 8 makes the bars grow upwards.
        const double h = 4 + i * 3.5;
        p.drawRect(QRectF(c.x() - 9 + i * 5, c.y() + 8 - h, 3.6, h));
    }
}

// Each tooth is built above the origin, turned there and only then moved to c, so the eight stand
// evenly around the centre. They reach from radius 5 to 10 and so overlap the wheel of radius 7 by
// 2 pixels.
void gear(QPainter& p, QPointF c)
{
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        tooth.addRect(QRectF(-2, -10, 4, 5));
        teeth.addPath(QTransform().translate(c.x(), c.y()).rotate(i * 45).map(tooth));
    }
    QPainterPath wheel;
    wheel.addEllipse(c, 7, 7);
    QPainterPath hole;
    hole.addEllipse(c, 2.8, 2.8);
    // The union is needed because a painter path fills by the odd-even rule: simply adding the
    // wheel would leave holes where it overlaps the teeth. The axle hole is cut last, from the
    // merged shape.
    p.fillPath(teeth.united(wheel).subtracted(hole), Qt::white);
}

} // namespace

QImage BuffIcons()
{
    QImage image = Blank(6 * 30, 30);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // 0: the dealer mark.
    Badge(p, QPointF(15, 15), 14, QColor(200, 30, 30));
    Label(p, GlyphFont::Kai(), "庄", QRectF(6, 6, 18, 18), QColor(255, 232, 150), QColor(110, 10, 10), 1.5);
    // 1: the stake, a coin with a square hole.
    {
        const QPointF c(45, 15);
        QPainterPath coin;
        coin.addEllipse(c, 13, 13);
        QPainterPath hole;
        hole.addRect(QRectF(c.x() - 4, c.y() - 4, 8, 8));
        // Centring the gradient up and to the left of the coin puts the bright spot there, as if
        // lit from that side.
        QRadialGradient gold(c - QPointF(4, 4), 16);
        gold.setColorAt(0, QColor(255, 232, 130));
        gold.setColorAt(1, QColor(196, 132, 20));
        p.setPen(QPen(QColor(130, 80, 10), 1.2));
        p.setBrush(gold);
        p.drawPath(coin.subtracted(hole));
        p.setPen(QPen(QColor(150, 96, 16), 1));
        // The gold brush must be cleared first, or this inner ring would be filled and cover the
        // square hole.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 9.5, 9.5);
    }
    // 2-5: 音乐 换肤 排序 托管.
    Badge(p, QPointF(75, 15), 14, QColor(40, 110, 200));
    // Drawn one pixel left of the badge's centre, because the note reaches further to the right of
    // its own centre than to the left.
    music_note(p, QPointF(74, 15));
    Badge(p, QPointF(105, 15), 14, QColor(130, 70, 170));
    colour_squares(p, QPointF(105, 15));
    Badge(p, QPointF(135, 15), 14, QColor(40, 150, 80));
    sort_bars(p, QPointF(135, 15));
    Badge(p, QPointF(165, 15), 14, QColor(220, 120, 30));
    gear(p, QPointF(165, 15));
    return image;
}

QImage ArrowHead()
{
    QImage image = Blank(16, 30);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(2, 3);
    arrow.lineTo(14, 15);
    arrow.lineTo(2, 27);
    // The notch, 3 pixels in from the two tails at x 2, gives the swept-back shape. All points
    // mirror about y 15, the middle of the image.
    arrow.lineTo(5, 15);
    arrow.closeSubpath();
    QLinearGradient gold(0, 0, 16, 30);
    gold.setColorAt(0, QColor(255, 226, 120));
    gold.setColorAt(1, QColor(190, 120, 20));
    p.setPen(QPen(QColor(110, 60, 10), 1.2));
    p.setBrush(gold);
    p.drawPath(arrow);
    return image;
}

QImage AutoplayBanner(int width, int height)
{
    // Coverage of the text and of its outline, painted apart and then reduced to three colours:
    // pure red inside the text, white for the outline, nothing else. Only the outline's outer
    // edge is soft, through alpha, so the red pixels are exactly the text.
    const QPainterPath text =
        FittedText(GlyphFont::Hei(), "系统托管中", QRectF(8, height * 0.16, width - 16, height * 0.68));
    QImage fill = Blank(width, height), ring = Blank(width, height);
    {
        // Each painter has a block of its own, so that it has ended before the pixels are read
        // below.
        QPainter p(&fill);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(text, Qt::white);
    }
    {
        QPainter p(&ring);
        p.setRenderHint(QPainter::Antialiasing);
        // A 5-pixel pen centred on the outline reaches 2.5 pixels beyond the text, which is the
        // width of the white rim. Round joins keep sharp corners from growing spikes.
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
        p.drawPath(text);
    }
    QImage image = Blank(width, height);
    for (int y = 0; y < height; ++y) {
        // Reading rows as QRgb relies on Blank giving 32 bits per pixel. Only the alpha of the two
        // masks is used, as coverage.
        const auto* f = reinterpret_cast<const QRgb*>(fill.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(ring.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Half coverage decides, so red has a hard edge. A pixel with fill alpha 100 under a
            // ring alpha of 255 turns opaque white, while one with ring alpha 64 alone is stored
            // as 64 in all four channels. Pixels outside both keep Blank's value.
            if (qAlpha(f[x]) >= 128)
                out[x] = qRgba(255, 0, 0, 255);
            else if (qAlpha(r[x]) > 0)
                out[x] = qPremultiply(qRgba(255, 255, 255, qAlpha(r[x])));
        }
    }
    return image;
}

QImage WinPicture(int width, int height)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width / 2.0, height / 2.0);
    QRadialGradient glow(c, width / 2.0);
    glow.setColorAt(0, QColor(255, 220, 90, 200));
    glow.setColorAt(0.6, QColor(255, 160, 40, 90));
    glow.setColorAt(1, QColor(255, 140, 20, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, width / 2.0, height / 2.0);
    const QPainterPath text =
        FittedText(GlyphFont::Kai(), "胡", QRectF(width * 0.28, height * 0.08, width * 0.44, height * 0.84));
    // The wide light stroke goes down first. The red fill with its 1-pixel outline then covers the
    // inner part, so about 2 pixels of it stay visible around the character.
    p.setPen(QPen(QColor(255, 236, 150), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(text);
    QLinearGradient red(0, 0, 0, height);
    red.setColorAt(0, QColor(240, 50, 40));
    red.setColorAt(1, QColor(150, 10, 16));
    p.setPen(QPen(QColor(110, 10, 10), 1));
    p.setBrush(red);
    p.drawPath(text);
    return image;
}

QImage NoteBoard(int width, int height)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 pixel so that the 1.5-pixel border, which reaches 0.75 beyond the rectangle, is
    // not cut off at the image edge.
    const QRectF r(1, 1, width - 2, height - 2);
    QLinearGradient paper(r.topLeft(), r.bottomLeft());
    paper.setColorAt(0, QColor(255, 248, 214));
    paper.setColorAt(1, QColor(240, 222, 168));
    p.setPen(QPen(QColor(150, 110, 50), 1.5));
    p.setBrush(paper);
    p.drawRoundedRect(r, 7, 7);
    p.setPen(QPen(QColor(200, 170, 110), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 5, 5);
    return image;
}

QImage HandPointer(int width, int height)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is laid out on a 48 by 48 grid, pen widths included. The fingertip, at
    // (23.5, 45) on the grid, lands at (47, 90) in a 96 by 96 image.
    p.scale(width / 48.0, height / 48.0);
    // A gloved hand pointing down at the tiles.
    QPainterPath hand;
    hand.addRoundedRect(QRectF(10, 3, 26, 22), 8, 8);     // palm and folded fingers
    hand.addRoundedRect(QRectF(19, 16, 9, 29), 4.5, 4.5); // index finger
    hand.addEllipse(QRectF(4, 10, 12, 9));                // thumb
    // Merges the three overlapping shapes into one outline; otherwise the pen would also trace the
    // edges of finger and thumb inside the palm.
    hand = hand.simplified();
    QLinearGradient glove(0, 0, 48, 48);
    glove.setColorAt(0, QColor(255, 255, 255));
    glove.setColorAt(1, QColor(214, 214, 226));
    p.setPen(QPen(QColor(60, 50, 60), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(glove);
    p.drawPath(hand);
    p.setPen(QPen(QColor(120, 110, 130), 1));
    for (double x : { 18.0, 26.0 })
        p.drawLine(QPointF(x, 8), QPointF(x, 15));
    p.drawLine(QPointF(12, 3.5), QPointF(34, 3.5));
    return image;
}

QImage Particles()
{
    QImage image = Blank(5 * 20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = { QColor(255, 210, 80), QColor(110, 220, 255), QColor(255, 130, 200),
                               QColor(140, 240, 120) };
    for (int i = 0; i < 4; ++i) {
        const QPointF c(i * 20 + 10, 10);
        QRadialGradient glow(c, 9);
        glow.setColorAt(0, QColor(255, 255, 255, 255));
        glow.setColorAt(0.35, colours[i]);
        // The same colour at alpha 0, so the glow fades out at radius 9 rather than ending in a
        // visible rim.
        glow.setColorAt(1, QColor(colours[i].red(), colours[i].green(), colours[i].blue(), 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, 9, 9);
    }
    // Cell 4, the one the hand pointer's sparks use: a four-pointed star with a glow.
    const QPointF c(90, 10);
    QRadialGradient glow(c, 10);
    glow.setColorAt(0, QColor(255, 250, 210, 230));
    glow.setColorAt(1, QColor(255, 200, 60, 0));
    // The pen is still off from the loop above, so this glow gets no outline either.
    p.setBrush(glow);
    p.drawEllipse(c, 10, 10);
    QPainterPath star;
    star.moveTo(c + QPointF(0, -9));
    // Using the centre as control point bends each side inwards between two tips. Halfway along
    // this one the curve is at (2.25, -2.25) from the centre, against 9 pixels at the tips.
    star.quadTo(c, c + QPointF(9, 0));
    star.quadTo(c, c + QPointF(0, 9));
    star.quadTo(c, c + QPointF(-9, 0));
    star.quadTo(c, c + QPointF(0, -9));
    p.fillPath(star, QColor(255, 255, 236));
    return image;
}

QImage StateButton(std::string_view gbk, const QColor& colour, int width, int state_height)
{
    QImage image = Blank(width, 4 * state_height);
    QPainter p(&image);
    for (int state = 0; state < 4; ++state) {
        const QColor body = lighter_state(colour, state);
        // State 2 lowers the top edge and the label by one pixel while the bottom edge stays, so
        // the button looks pushed in. With a state height of 30 its body runs from y 61 to 90.
        const double shift = state == 2 ? 1 : 0;
        const QRectF r(0, state * state_height, width, state_height);
        ButtonBody(p, r.adjusted(0, shift, 0, 0), body, state_height * 0.35);
        const QColor text = state == 3 ? QColor(236, 236, 236) : QColor(255, 252, 236);
        Label(p, GlyphFont::Hei(), gbk,
              QRectF(r.left() + width * 0.2, r.top() + state_height * 0.2 + shift, width * 0.6,
                     state_height * 0.6),
              text, body.darker(250), 2);
    }
    return image;
}

QImage Seal(std::string_view gbk, const QColor& colour, int width, int height)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width / 2.0, height / 2.0);
    // Taking off 1.5, half the 3-pixel pen, keeps the outer ring inside the image. At 80 by 60 the
    // radii are 38.5 and 28.5, and the thin inner ring lies 3.5 further in. An image taller than
    // wide gets a circle.
    const double r = std::min(width, height) / 2.0 - 1.5;
    p.setPen(QPen(colour, 3));
    p.setBrush(QColor(255, 248, 236, 60));
    p.drawEllipse(c, width / 2.0 - 1.5, r);
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, width / 2.0 - 5, r - 3.5);
    p.fillPath(FittedText(GlyphFont::Kai(), gbk,
                          QRectF(c.x() - width * 0.34, c.y() - r * 0.55, width * 0.68, r * 1.1)),
               colour);
    return image;
}

QImage TableCloth(const StyleLook& look, int width, int height)
{
    // Made without Blank because the loop writes every pixel. qRgb sets full alpha, so the values
    // are also valid as premultiplied ones.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // Felt: two octaves of tiling noise and a fine weave, so the tiles join without seams.
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The last argument is the number of noise cells across the cloth, by whole-number
            // division: 16 for a width of 256. The width should be a multiple of 16, so that whole
            // cells of both octaves, and the 4-pixel weave, fill it exactly.
            const double coarse = TiledNoise(look.seed, x / 16.0, y / 16.0, width / 16);
            const double fine = TiledNoise(look.seed + 7, x / 4.0, y / 4.0, width / 4);
            // Two sets of diagonal threads, each repeating every 4 pixels; where they cross, their
            // shares add up to 0.07.
            const double weave = ((x + y) % 4 == 0 ? 0.04 : 0) + ((x - y + 1024) % 4 == 0 ? 0.03 : 0);
            const double t = coarse * 0.55 + fine * 0.3 + weave;
            // Blends from the base towards the lighter fibre: at t = 0.5, red values of 28 and 44
            // give 36. With noise between 0 and 1, t stays at or below 0.92 and the blend never
            // passes the lighter colour.
            const auto mix = [t](int a, int b) { return static_cast<int>(a + (b - a) * t); };
            line[x] = qRgb(mix(look.cloth.red(), look.cloth_light.red()),
                           mix(look.cloth.green(), look.cloth_light.green()),
                           mix(look.cloth.blue(), look.cloth_light.blue()));
        }
    }
    return image;
}

QImage ClockFace(const StyleLook& look)
{
    QImage image = Blank(65, 65);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(32.5, 32.5);
    QRadialGradient bezel(c - QPointF(8, 8), 40);
    bezel.setColorAt(0, look.trim.lighter(140));
    bezel.setColorAt(1, look.trim.darker(170));
    p.setPen(QPen(look.trim.darker(250), 1));
    p.setBrush(bezel);
    // Radius 32 plus half the 1-pixel pen gives 32.5, which exactly fills the 65-pixel image.
    p.drawEllipse(c, 32, 32);
    QRadialGradient face(c, 28);
    face.setColorAt(0, QColor(44, 52, 70));
    face.setColorAt(1, QColor(18, 22, 34));
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.setBrush(face);
    p.drawEllipse(c, 27, 27);
    // Marks for the eight directions; the four seats' are longer.
    for (int k = 0; k < 8; ++k) {
        // Goes clockwise from the left: k = 0 is 180 degrees, k = 2 is up, 4 right and 6 down, the
        // same numbering as the cells of ClockHands. The sine is negated below because y grows
        // downwards.
        const double a = (180 - 45 * k) * M_PI / 180;
        // All marks end at radius 25.5, so the even ones are 5 pixels long and the odd ones 2.5.
        const double inner = k % 2 ? 23 : 20.5;
        p.setPen(QPen(k % 2 ? QColor(150, 160, 180) : QColor(250, 220, 140), k % 2 ? 1.2 : 2.2));
        p.drawLine(c + QPointF(std::cos(a) * inner, -std::sin(a) * inner),
                   c + QPointF(std::cos(a) * 25.5, -std::sin(a) * 25.5));
    }
    return image;
}

QImage ClockHands()
{
    QImage image = Blank(8 * 56, 56);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 8; ++k) {
        // Direction 0 points at the left seat, 2 up, 4 right, 6 down: 45 degrees a step clockwise.
        const QPointF c(k * 56 + 28, 28);
        p.save();
        p.translate(c);
        // The wedge is drawn pointing right, so half a turn makes direction 0 point left. Positive
        // angles turn clockwise on screen: k = 2 gives 270 degrees, which is up.
        p.rotate(180 + 45 * k);
        QPainterPath wedge;
        // The tip at 27 stays within the cell's half width of 28, and the middle stays empty
        // because the wedge starts at radius 13.
        wedge.moveTo(27, 0);
        wedge.lineTo(13, -6);
        wedge.lineTo(16, 0);
        wedge.lineTo(13, 6);
        wedge.closeSubpath();
        QLinearGradient shade(13, -6, 13, 6);
        shade.setColorAt(0, QColor(255, 120, 60));
        shade.setColorAt(1, QColor(200, 30, 20));
        p.setPen(QPen(QColor(90, 10, 10), 1));
        p.setBrush(shade);
        p.drawPath(wedge);
        p.restore();
    }
    return image;
}

QImage ClaimButtons()
{
    static const char* const names[] = { "碰", "杠", "吃", "胡", "过" };
    // Runs parallel to names: the index picks the sign, its colour and its cell, so both arrays
    // must change together.
    const QColor colours[] = { QColor(40, 100, 210), QColor(140, 60, 190), QColor(30, 150, 70),
                               QColor(220, 50, 30), QColor(110, 120, 140) };
    QImage image = Blank(7 * 40, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i) {
        const QPointF c(i * 40 + 20, 20);
        Badge(p, c, 19, colours[i]);
        Label(p, GlyphFont::Kai(), names[i], QRectF(c.x() - 12, c.y() - 12, 24, 24), QColor(255, 250, 230),
              colours[i].darker(240), 2.5);
    }
    // The two cells after 过: the prompt shown while the player picks the tiles of a chow or kong.
    ButtonBody(p, QRectF(202, 6, 76, 28), QColor(190, 140, 40), 12);
    // The prompt spans cells 5 and 6, x 200 to 280; its text box is centred in the button body, 10
    // pixels in from either end.
    Label(p, GlyphFont::Hei(), "请选牌", QRectF(212, 12, 56, 16), QColor(255, 252, 236), QColor(110, 70, 10),
          2);
    return image;
}

QImage BarPiece(const StyleLook& look, BarPart part, int width, int height)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = height * 0.3;
    QRectF body(0, 0, width, height);
    // The ends are rounded on their outer side only: draw them wider and clip.
    if (part == BarPart::Left)
        body.setRight(width + radius * 2);
    else if (part == BarPart::Right)
        body.setLeft(-radius * 2);
    else
        body.adjust(-radius * 2, 0, radius * 2, 0);
    // Cuts off the rounded corners that lie beyond the piece. At height 50 the radius is 15 and a
    // left piece is drawn 30 pixels too wide, so its border and trim run straight to the cut and
    // meet those of the next piece.
    p.setClipRect(QRectF(0, 0, width, height));
    QLinearGradient wood(0, 0, 0, height);
    wood.setColorAt(0, look.bar.lighter(150));
    wood.setColorAt(0.5, look.bar);
    wood.setColorAt(1, look.bar_dark);
    p.setPen(QPen(look.bar_dark.darker(150), 1));
    p.setBrush(wood);
    // The half-pixel inset puts the 1-pixel border on pixel centres, sharp and wholly inside the
    // image.
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.setPen(QPen(look.trim, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(3, 3, -3, -3), radius - 2, radius - 2);
    if (part == BarPart::Middle) {
        // A recess under each slot's button.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 50));
        p.drawEllipse(QPointF(width / 2.0, height / 2.0), height * 0.42, height * 0.42);
    }
    return image;
}

QImage ResultPanel(const StyleLook& look, int width, int height)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(2, 2, width - 4, height - 4);
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    QColor top = look.panel, bottom = look.panel_dark;
    // Slightly see-through, so that a little of the table shows behind the panel. Set on copies,
    // as the look itself is const.
    top.setAlpha(236);
    bottom.setAlpha(236);
    shade.setColorAt(0, top);
    shade.setColorAt(1, bottom);
    p.setPen(QPen(look.trim, 3));
    p.setBrush(shade);
    p.drawRoundedRect(r, 14, 14);
    p.setPen(QPen(look.trim.darker(130), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(6, 6, -6, -6), 10, 10);
    // Title, the line under the winners' rows and the four chairs' columns (x 27 + 130 c).
    Label(p, GlyphFont::Kai(), "结 算", QRectF(width / 2.0 - 44, 12, 88, 30), look.trim.lighter(130),
          look.panel_dark, 2);
    p.setPen(QPen(look.trim, 1.2));
    // This and the following lines sit at fixed heights, down to y 420, and only the horizontal
    // ones stretch with the width. Whatever fills the rows must use the same positions.
    p.drawLine(QPointF(24, 48), QPointF(width - 24, 48));
    QColor faint = look.trim;
    faint.setAlpha(110);
    p.setPen(QPen(faint, 1));
    p.drawLine(QPointF(18, 192), QPointF(width - 18, 192));
    // Three separators part four columns. Each stands 8 pixels before its column's start: x 149,
    // 279 and 409.
    for (int c = 1; c < 4; ++c)
        p.drawLine(QPointF(27 + 130 * c - 8, 198), QPointF(27 + 130 * c - 8, 420));
    p.drawLine(QPointF(18, 378), QPointF(width - 18, 378));
    return image;
}

} // namespace skingen
