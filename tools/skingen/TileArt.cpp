/*
 * Paints mahjong tiles as strips of 47 cells, and single pictures for standing tiles, face-down
 * tiles and marks. A strip function makes one wide image and hands each column's cell to a body
 * painter, which lays down the back and ivory layers, sets up a transform for the face and calls
 * PaintTileFace. That picks a suit painter by column, and the suit painters draw in fixed 60 × 80
 * units, so one set of coordinates serves all sizes. Helpers leave the painter's pen and brush
 * changed, so each drawing step sets its own, and transforms and clips stay between save and
 * restore.
 */
#include "tools/skingen/TileArt.h"

#include "tools/skingen/Drawing.h"
#include "tools/skingen/GlyphFont.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>
#include <cmath>

namespace skingen {

namespace {

constexpr int kColumns = 47;
// The last column, counted from 0. PaintTileFace draws nothing for it; the body painters test for
// it and show the back instead.
constexpr int kBack = 46;

// Fills the glyph outlines as a path, so the painter's current pen and brush play no part and are
// left as they were.
void fill_text(QPainter& p, const GlyphFont& font, std::string_view gbk, const QRectF& box,
               const QColor& colour)
{
    p.fillPath(FittedText(font, gbk, box), colour);
}

// ---- characters -----------------------------------------------------------------------------

void paint_character(QPainter& p, int value)
{
    static const char* const numerals[] = { "一", "二", "三", "四", "五", "六", "七", "八", "九" };
    // The value runs from 1 to 9 while the array starts at 0; any other value would read outside
    // it.
    const char* numeral = numerals[value - 1];
    // The one of the suit is a single stroke: fitted alone it would fill the box, so it gets a
    // thin box of its own.
    const QRectF box = value == 1 ? QRectF(9, 16, 42, 10) : QRectF(10, 4, 40, 33);
    // The numeral's box ends at y 37 at the lowest and the character below starts at 40, so the
    // two stay 3 units apart.
    fill_text(p, GlyphFont::Kai(), numeral, box, ink::kNavy);
    fill_text(p, GlyphFont::Kai(), "萬", QRectF(8, 40, 44, 37), ink::kRed);
}

// ---- dots -----------------------------------------------------------------------------------

void dot(QPainter& p, QPointF c, double r, const QColor& colour)
{
    // Five discs are painted from the largest to the smallest, each covering the middle of the one
    // before, which leaves rings. With r = 10 the coloured ring runs from 9 in to 6.6, the ivory
    // one to 4.8, and the core has an ivory centre of 1.4. Without a pen the radii are exact.
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(115));
    p.drawEllipse(c, r, r);
    p.setBrush(colour);
    p.drawEllipse(c, r * 0.9, r * 0.9);
    p.setBrush(ink::kIvory);
    p.drawEllipse(c, r * 0.66, r * 0.66);
    p.setBrush(colour);
    p.drawEllipse(c, r * 0.48, r * 0.48);
    p.setBrush(ink::kIvory);
    p.drawEllipse(c, r * 0.14, r * 0.14);
}

// The order matters: the large dot first, then the petals on its ivory ring, then a small red dot
// over its core. For radius 24 the ivory ring lies between 11.5 and 15.8 units from the centre.
void big_dot(QPainter& p)
{
    const QPointF c(30, 40);
    dot(p, c, 24, ink::kGreen);
    // A ring of petals between the outer and inner circle.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        // Twelve petals stand 30 degrees apart. At distance 13.5 with radius 2.6 each reaches from
        // 10.9 to 16.1, so it spans the ivory ring and slightly overlaps the green on both sides.
        const double a = i * M_PI / 6;
        p.setBrush(i % 2 ? ink::kRed : ink::kBlue);
        p.drawEllipse(c + QPointF(std::cos(a) * 13.5, std::sin(a) * 13.5), 2.6, 2.6);
    }
    dot(p, c, 9, ink::kRed);
}

void paint_dots(QPainter& p, int value)
{
    struct Dot
    {
        // Centre and radius in face box units, so a dot must keep within 60 across and 80 down.
        double x, y, r;
        int colour; // 0 blue, 1 red, 2 green
    };
    // Indexed directly by value, which is why entries 0 and 1 are present but empty. The sizes are
    // tuned to the spacing: in the eight, rows are 19.5 apart and dots 18 across, so a larger
    // radius than about 9.7 would make them touch.
    static const std::array<std::vector<Dot>, 10> layouts = { {
        {},
        {},
        { { 30, 22, 14, 2 }, { 30, 58, 14, 0 } },
        { { 14, 16, 11.5, 0 }, { 30, 40, 11.5, 1 }, { 46, 64, 11.5, 2 } },
        { { 17, 22, 12.5, 0 }, { 43, 22, 12.5, 2 }, { 17, 58, 12.5, 2 }, { 43, 58, 12.5, 0 } },
        { { 15, 17, 11, 0 }, { 45, 17, 11, 2 }, { 30, 40, 11, 1 }, { 15, 63, 11, 2 }, { 45, 63, 11, 0 } },
        { { 18, 14, 10, 2 },
          { 42, 14, 10, 2 },
          { 18, 44, 10, 1 },
          { 42, 44, 10, 1 },
          { 18, 68, 10, 1 },
          { 42, 68, 10, 1 } },
        { { 12, 11, 8.5, 2 },
          { 30, 19, 8.5, 2 },
          { 48, 27, 8.5, 2 },
          { 18, 48, 9.5, 1 },
          { 42, 48, 9.5, 1 },
          { 18, 69, 9.5, 1 },
          { 42, 69, 9.5, 1 } },
        { { 18, 11, 9, 0 },
          { 42, 11, 9, 0 },
          { 18, 30.5, 9, 0 },
          { 42, 30.5, 9, 0 },
          { 18, 50, 9, 0 },
          { 42, 50, 9, 0 },
          { 18, 69.5, 9, 0 },
          { 42, 69.5, 9, 0 } },
        { { 12, 14, 8.5, 0 },
          { 30, 14, 8.5, 0 },
          { 48, 14, 8.5, 0 },
          { 12, 40, 8.5, 1 },
          { 30, 40, 8.5, 1 },
          { 48, 40, 8.5, 1 },
          { 12, 66, 8.5, 2 },
          { 30, 66, 8.5, 2 },
          { 48, 66, 8.5, 2 } },
    } };
    // The one has a picture of its own and must leave here, since its layout entry is empty and
    // would draw nothing.
    if (value == 1) {
        big_dot(p);
        return;
    }
    // The order must match the colour numbers used in the layouts: 0 blue, 1 red, 2 green.
    const QColor colours[] = { ink::kBlue, ink::kRed, ink::kGreen };
    for (const Dot& d : layouts[value])
        dot(p, QPointF(d.x, d.y), d.r, colours[d.colour]);
}

// ---- bamboos --------------------------------------------------------------------------------

void stick(QPainter& p, QPointF c, double length, double angle, bool red)
{
    const QColor light = red ? QColor(226, 70, 64) : QColor(64, 170, 84);
    const QColor dark = red ? QColor(150, 16, 24) : QColor(14, 92, 38);
    p.save();
    // Moving to the centre before rotating makes the stick turn about its own middle; a positive
    // angle turns it clockwise on screen. The body is then described around (0, 0), and the
    // restore at the end keeps the turn from adding up over the following sticks.
    p.translate(c);
    p.rotate(angle);
    const double w = 7.5;
    const QRectF body(-w / 2, -length / 2, w, length);
    // The gradient runs across the stick, dark at both sides and light just left of the middle,
    // which makes it look round.
    QLinearGradient shade(body.topLeft(), body.topRight());
    shade.setColorAt(0, dark);
    shade.setColorAt(0.45, light);
    shade.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(130), 0.8));
    p.setBrush(shade);
    p.drawRoundedRect(body, 3, 3);
    // The joints of the cane.
    p.setPen(QPen(ink::kIvory, 1.1));
    // The two joints cut the stick into thirds: at length 30 they lie at -5 and 5 between the ends
    // at -15 and 15. They stop 0.8 short of the sides so that the dark border stays whole.
    for (double t : { -length / 6, length / 6 })
        p.drawLine(QPointF(-w / 2 + 0.8, t), QPointF(w / 2 - 0.8, t));
    p.setPen(QPen(dark, 1.4));
    // Drawn after the joints, so the centre line runs across them; it ends 2 units inside the
    // rounded ends.
    p.drawLine(QPointF(0, -length / 2 + 2), QPointF(0, length / 2 - 2));
    p.restore();
}

// The picture for the one of bamboos, painted from back to front: tail, body, wing, head, then the
// small parts. Later shapes hide the joins of earlier ones, so the order cannot be changed freely.
void bird(QPainter& p)
{
    // This pen outlines all the filled shapes up to the beak; it is switched off before the eye.
    p.setPen(QPen(QColor(20, 70, 36), 1.2));
    // Tail feathers, each with an eye.
    const struct
    {
        QPointF tip;
        QColor colour;
    } feathers[] = { { { 8, 74 }, ink::kBlue }, { { 20, 78 }, ink::kRed }, { { 33, 77 }, ink::kGreen } };
    for (const auto& f : feathers) {
        QPainterPath feather;
        const QPointF root(30, 50);
        // A vector at right angles to the line from root to tip, 0.18 of its length. For the tip
        // (8, 74) the line is (-22, 24) and the vector (-4.32, -3.96).
        const QPointF side(-(f.tip.y() - root.y()) * 0.18, (f.tip.x() - root.x()) * 0.18);
        feather.moveTo(root);
        // One curve goes out on one side and another comes back on the other, forming a closed
        // leaf. A quadratic curve reaches half way to its control point, so the feather bulges by
        // 9% of its length on each side.
        feather.quadTo((root + f.tip) / 2 + side, f.tip);
        feather.quadTo((root + f.tip) / 2 - side, root);
        p.setBrush(f.colour);
        p.drawPath(feather);
        p.setBrush(QColor(240, 200, 60));
        p.drawEllipse(root + (f.tip - root) * 0.78, 2.6, 2.6);
    }
    // Body, wing, head.
    p.setBrush(QColor(40, 140, 70));
    // This ellipse covers the point (30, 50) where the three feathers meet, so the tail seems to
    // grow from behind the body.
    p.drawEllipse(QPointF(33, 38), 12, 16);
    p.setBrush(QColor(24, 100, 50));
    QPainterPath wing;
    wing.moveTo(26, 30);
    wing.quadTo(44, 34, 38, 54);
    wing.quadTo(28, 44, 26, 30);
    p.drawPath(wing);
    p.setBrush(QColor(40, 140, 70));
    p.drawEllipse(QPointF(37, 17), 7, 7);
    // Crest, beak, eye, legs.
    p.setBrush(ink::kRed);
    // The zigzag is left open: filling closes it with a straight line, but the pen draws no edge
    // along its base, so the crest joins the head. The beak is built the same way.
    QPainterPath crest;
    crest.moveTo(33, 12);
    crest.lineTo(36, 3);
    crest.lineTo(39, 11);
    crest.lineTo(43, 5);
    crest.lineTo(42, 13);
    p.drawPath(crest);
    p.setBrush(QColor(236, 150, 40));
    QPainterPath beak;
    beak.moveTo(43, 15);
    beak.lineTo(52, 18);
    beak.lineTo(43, 20);
    p.drawPath(beak);
    p.setPen(Qt::NoPen);
    p.setBrush(ink::kIvory);
    p.drawEllipse(QPointF(39, 16), 2.2, 2.2);
    p.setBrush(QColor(20, 20, 30));
    // The pupil sits 0.6 units to the right of the eye's centre, so the bird looks towards its
    // beak.
    p.drawEllipse(QPointF(39.6, 16), 1.1, 1.1);
    p.setPen(QPen(QColor(180, 90, 30), 1.6));
    // Both legs start at y 53, just inside the body, whose lowest point is at 54, so no gap shows
    // between them.
    p.drawLine(QPointF(32, 53), QPointF(30, 62));
    p.drawLine(QPointF(37, 53), QPointF(39, 62));
}

void paint_bamboos(QPainter& p, int value)
{
    struct Stick
    {
        // Centre, length and angle in degrees, clockwise; x, y and length are in face box units.
        double x, y, length, angle;
        bool red;
    };
    // Indexed by value like the dots, with 0 and 1 unused. Two rows of length 30 at y 21 and 59
    // cover 6-36 and 44-74; three rows use length 22 to fit. In the eight, the inner sticks lean
    // by 22 degrees, the upper pair meeting at the top and the lower pair at the bottom, and are
    // 31 long to make up some of the height lost by leaning.
    static const std::array<std::vector<Stick>, 10> layouts = { {
        {},
        {},
        { { 30, 21, 30, 0, false }, { 30, 59, 30, 0, false } },
        { { 30, 21, 30, 0, false }, { 17, 59, 30, 0, false }, { 43, 59, 30, 0, false } },
        { { 18, 21, 30, 0, false },
          { 42, 21, 30, 0, false },
          { 18, 59, 30, 0, false },
          { 42, 59, 30, 0, false } },
        { { 13, 21, 30, 0, false },
          { 47, 21, 30, 0, false },
          { 30, 40, 30, 0, true },
          { 13, 59, 30, 0, false },
          { 47, 59, 30, 0, false } },
        { { 14, 21, 30, 0, false },
          { 30, 21, 30, 0, false },
          { 46, 21, 30, 0, false },
          { 14, 59, 30, 0, false },
          { 30, 59, 30, 0, false },
          { 46, 59, 30, 0, false } },
        { { 30, 12, 20, 0, true },
          { 14, 40, 22, 0, false },
          { 30, 40, 22, 0, false },
          { 46, 40, 22, 0, false },
          { 14, 66, 22, 0, false },
          { 30, 66, 22, 0, false },
          { 46, 66, 22, 0, false } },
        { { 9, 21, 30, 0, false },
          { 23, 21, 31, 22, false },
          { 37, 21, 31, -22, false },
          { 51, 21, 30, 0, false },
          { 9, 59, 30, 0, false },
          { 23, 59, 31, -22, false },
          { 37, 59, 31, 22, false },
          { 51, 59, 30, 0, false } },
        { { 14, 14, 22, 0, false },
          { 30, 14, 22, 0, true },
          { 46, 14, 22, 0, false },
          { 14, 40, 22, 0, false },
          { 30, 40, 22, 0, true },
          { 46, 40, 22, 0, false },
          { 14, 66, 22, 0, false },
          { 30, 66, 22, 0, true },
          { 46, 66, 22, 0, false } },
    } };
    // As with the dots, the one leaves before the lookup, because its entry is empty.
    if (value == 1) {
        bird(p);
        return;
    }
    for (const Stick& s : layouts[value])
        stick(p, QPointF(s.x, s.y), s.length, s.angle, s.red);
}

// ---- honours and flowers --------------------------------------------------------------------

void paint_honour(QPainter& p, int value)
{
    static const char* const names[] = { "東", "南", "西", "北", "中", "發" };
    // This case must come before the lookup below: the name array has six entries, and value 7
    // would read past its end.
    if (value == 7) { // 白: the framed blank
        p.setBrush(Qt::NoBrush);
        // The mitre join keeps the corners of the thick frame sharp. The pen is centred on the
        // rectangle, so the 4-unit frame covers 8 to 12 at the left, clear of the thin frame at
        // 16.
        p.setPen(QPen(ink::kBlue, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(10, 10, 40, 60));
        p.setPen(QPen(ink::kBlue, 1.4));
        p.drawRect(QRectF(16, 16, 28, 48));
        return;
    }
    // Values 1 to 4 are the winds and share navy; 5 is red and 6 green.
    const QColor colour = value == 5 ? ink::kRed : value == 6 ? ink::kGreen : ink::kNavy;
    fill_text(p, GlyphFont::Kai(), names[value - 1], QRectF(5, 9, 50, 62), colour);
}

void paint_flower(QPainter& p, int value)
{
    static const char* const names[] = { "春", "夏", "秋", "冬", "梅", "蘭",
                                         "竹", "菊", "琴", "棋", "書", "畫" };
    static const QColor colours[] = { ink::kGreen,          ink::kRed,           QColor(214, 110, 20),
                                      ink::kBlue,           QColor(200, 40, 80), QColor(110, 50, 150),
                                      ink::kGreen,          QColor(200, 140, 0), QColor(120, 70, 30),
                                      QColor(20, 120, 120), ink::kNavy,          QColor(160, 30, 110) };
    static const char* const numbers[] = { "1", "2", "3", "4" };
    // Names and colours are parallel arrays of 12 entries, so a change in the order of one needs
    // the same change in the other.
    const QColor colour = colours[value - 1];
    // The number of the flower in its set, in a small ring at the top left.
    p.setPen(QPen(colour, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(11, 11), 7, 7);
    // The twelve flowers form three sets of four, so the number repeats: value 5 gives index 0 and
    // shows 1, value 12 gives index 3 and shows 4. The box is centred on the ring's centre (11,
    // 11).
    fill_text(p, GlyphFont::Hei(), numbers[(value - 1) % 4], QRectF(8, 7, 6, 8), colour);
    // A sprig under the name.
    p.setPen(QPen(QColor(90, 130, 60), 1.5));
    p.drawLine(QPointF(14, 72), QPointF(46, 66));
    p.setPen(Qt::NoPen);
    p.setBrush(colour.lighter(130));
    // The blossoms follow the sprig, which rises 6 units over 32, a slope of about 0.19. At x 32
    // the blossom's centre is at y 67.1 and the line at 68.6, so they overlap a little.
    for (double x : { 22.0, 32.0, 42.0 })
        p.drawEllipse(QPointF(x, 70.5 - (x - 14) * 0.19), 3, 2);
    // The name's box begins at y 18, where the ring ends, and stops at 62, just above the highest
    // blossom.
    fill_text(p, GlyphFont::Kai(), names[value - 1], QRectF(12, 18, 40, 44), colour);
}

// ---- bodies ---------------------------------------------------------------------------------

// Maps the face box onto `face`, turned by `turn` degrees (clockwise on screen), with a margin.
void map_face_box(QPainter& p, const QRectF& face, FaceTurn turn)
{
    // The enum's values are the angles themselves, so the cast is the whole conversion.
    const int degrees = static_cast<int>(turn);
    const bool sideways = degrees == 90 || degrees == 270;
    // After a quarter turn the width of the face box runs along the height of the face, so the two
    // extents swap. A face 32 wide and 22 high, turned by 90, has across = 22 and along = 32.
    const double across = sideways ? face.height() : face.width();
    const double along = sideways ? face.width() : face.height();
    // The painter applies the last call first: the box's centre (30, 40) moves to the origin, is
    // scaled and turned there, and then lands on the centre of the face. The caller must save and
    // restore, as the transform stays in force.
    p.translate(face.center());
    p.rotate(degrees);
    // The two directions are scaled separately, so the face may be stretched. The factors leave
    // 14% of the width and 12% of the height as margin in total.
    p.scale(across * 0.86 / kFaceBoxWidth, along * 0.88 / kFaceBoxHeight);
    p.translate(-kFaceBoxWidth / 2, -kFaceBoxHeight / 2);
}

QPainterPath rounded(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

void paint_back_surface(QPainter& p, const QRectF& r, const StyleLook& look, double radius)
{
    QLinearGradient shade(r.topLeft(), r.bottomRight());
    shade.setColorAt(0, look.back.lighter(125));
    shade.setColorAt(0.5, look.back);
    shade.setColorAt(1, look.back_dark);
    p.fillPath(rounded(r, radius), shade);
    // A faint diamond pattern on the back.
    p.save();
    // The pattern keeps 2 pixels inside the border. The clip also cuts the lines, which run far
    // outside the rectangle, and must be undone by the restore.
    p.setClipPath(rounded(r.adjusted(2, 2, -2, -2), radius));
    p.setPen(QPen(QColor(255, 255, 255, 34), 1));
    // About five diamonds across, but no closer than 4 pixels: a width of 54 gives 10.8, while 17
    // would give 3.4 and is raised to 4.
    const double step = std::max(4.0, r.width() / 5);
    // Each line shifts sideways by the full height on its way down, so starting points from one
    // height left of the rectangle to one height right of it are needed to fill the corners.
    for (double d = -r.height(); d < r.width() + r.height(); d += step) {
        p.drawLine(QPointF(r.left() + d, r.top()), QPointF(r.left() + d - r.height(), r.bottom()));
        p.drawLine(QPointF(r.left() + d, r.top()), QPointF(r.left() + d + r.height(), r.bottom()));
    }
    p.restore();
}

void paint_ivory_surface(QPainter& p, const QRectF& r, double radius)
{
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0, ink::kIvory);
    shade.setColorAt(1, QColor(238, 230, 206));
    p.fillPath(rounded(r, radius), shade);
    p.setPen(QPen(QColor(255, 255, 255, 160), 1));
    p.setBrush(Qt::NoBrush);
    // A pale line one pixel inside the edge, as a highlight; the brush is off so that it does not
    // fill over the gradient.
    p.drawPath(rounded(r.adjusted(1, 1, -1, -1), radius));
}

void outline(QPainter& p, const QRectF& r, double radius)
{
    p.setPen(QPen(ink::kOutline, 1));
    p.setBrush(Qt::NoBrush);
    // Moving in by half a pixel puts a 1-pixel line wholly inside the rectangle, so it does not
    // spill into the neighbouring cell of a strip.
    p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), radius));
}

// An own-hand tile: the back layer as a band along the top, the ivory face below it.
void paint_upright(QPainter& p, const QRectF& cell, const StyleLook& look, int column)
{
    const double radius = cell.width() * 0.12;
    // Rounded so that the face starts on a whole pixel: a height of 77 gives a band of 10, and 60
    // gives 8.
    const double band = std::round(cell.height() * 0.13);
    // Face down, the back fills the whole cell without a band, and a light line near the top
    // stands for the lit edge.
    if (column == kBack) {
        paint_back_surface(p, cell, look, radius);
        p.fillRect(QRectF(cell.left() + 2, cell.top() + 1, cell.width() - 4, 2), QColor(255, 255, 255, 70));
        outline(p, cell, radius);
        return;
    }
    // The back is painted over the full cell and the face on top of it, so back colour, not empty
    // background, shows behind the face's rounded upper corners.
    paint_back_surface(p, cell, look, radius);
    const QRectF face(cell.left(), cell.top() + band, cell.width(), cell.height() - band);
    paint_ivory_surface(p, face, radius);
    // A shaded rim inside the face: darker towards the bottom and the right.
    p.setPen(QPen(QColor(190, 178, 146, 150), 1.2));
    // Both rim lines stop one radius short of the corners, where a straight line would leave the
    // rounded shape.
    p.drawLine(face.bottomLeft() + QPointF(radius, -1.2), face.bottomRight() + QPointF(-radius, -1.2));
    p.drawLine(face.topRight() + QPointF(-1.2, radius), face.bottomRight() + QPointF(-1.2, -radius));
    p.save();
    map_face_box(p, face.adjusted(1, 1, -1, -1), FaceTurn::Up);
    PaintTileFace(p, column);
    p.restore();
    // Drawn after the restore, in the cell's own pixels, and last, so that it lies over both
    // layers.
    outline(p, cell, radius);
}

// A lying tile: its top surface and, below it, the near edge with both layers.
void paint_lying(QPainter& p, const QRectF& cell, const StyleLook& look, const LyingTile& tile, int column)
{
    const double radius = std::max(1.5, cell.width() * 0.1);
    const QRectF top(cell.left(), cell.top(), cell.width(), tile.face_height);
    // The edge starts one radius above the lower end of the top surface. Without this overlap, the
    // rounded corners of both shapes would leave notches where they meet.
    const QRectF edge(cell.left(), cell.top() + tile.face_height - radius, cell.width(), tile.edge + radius);
    const bool face_down = column == kBack;
    // The near edge: on a face-up tile the ivory layer lies over the back layer.
    const double split = tile.edge * 0.55;
    // Turning the tile over swaps the layers: face down, the back colour is on top and the ivory
    // below.
    const QColor upper = face_down ? look.back_dark : ink::kIvoryShade;
    const QColor lower = face_down ? QColor(214, 204, 176) : look.back_dark;
    p.fillPath(rounded(edge, radius), lower);
    p.save();
    // The same rounded shape is filled again under a clip that ends at the split, so the upper
    // layer gets a straight lower border and keeps the shape's outline at the sides.
    p.setClipRect(QRectF(edge.left(), edge.top(), edge.width(), radius + split));
    p.fillPath(rounded(edge, radius), upper);
    p.restore();
    if (face_down) {
        paint_back_surface(p, top, look, radius);
    } else {
        paint_ivory_surface(p, top, radius);
        p.save();
        map_face_box(p, top.adjusted(0.5, 0.5, -0.5, -0.5), tile.turn);
        PaintTileFace(p, column);
        p.restore();
    }
    outline(p, cell, radius);
    p.setPen(QPen(QColor(ink::kOutline.red(), ink::kOutline.green(), ink::kOutline.blue(), 120), 0.8));
    // A half-transparent line marks the fold between the top surface and the near edge; it comes
    // after the outline and stays a pixel inside it.
    p.drawLine(QPointF(cell.left() + 1, top.bottom()), QPointF(cell.right() - 1, top.bottom()));
}

} // namespace

// Columns 0-8 are characters, 9-17 bamboos, 18-26 dots, 27-33 honours and 34-45 flowers; each
// painter gets a value counted from 1, so column 20 is the three of dots. Higher columns draw
// nothing; negative ones must not be passed. Pen and brush are left changed, so save them around
// the call.
void PaintTileFace(QPainter& painter, int column)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (column < 9)
        paint_character(painter, column + 1);
    else if (column < 18)
        paint_bamboos(painter, column - 9 + 1);
    else if (column < 27)
        paint_dots(painter, column - 18 + 1);
    else if (column < 34)
        paint_honour(painter, column - 27 + 1);
    else if (column < 46)
        paint_flower(painter, column - 34 + 1);
}

QImage UprightStrip(const StyleLook& look, int width, int height)
{
    QImage image = Blank(kColumns * width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Cells stand edge to edge: with a width of 54 the image is 2538 wide and the face-down cell
    // begins at 2484.
    for (int column = 0; column < kColumns; ++column)
        paint_upright(p, QRectF(column * width, 0, width, height), look, column);
    return image;
}

QImage LyingStrip(const StyleLook& look, const LyingTile& tile)
{
    const int height = tile.face_height + tile.edge;
    QImage image = Blank(kColumns * tile.width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int column = 0; column < kColumns; ++column)
        paint_lying(p, QRectF(column * tile.width, 0, tile.width, height), look, tile, column);
    return image;
}

// Uses the same painter as the strip's last cell, so the two match for the same tile measures. The
// turn has no effect, since it is read for faces alone.
QImage LyingBack(const StyleLook& look, const LyingTile& tile)
{
    QImage image = Blank(tile.width, tile.face_height + tile.edge);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint_lying(p, QRectF(0, 0, tile.width, tile.face_height + tile.edge), look, tile, kBack);
    return image;
}

QImage StandingTile(const StyleLook& look, StandingSide side, int width, int height, int top_height)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF cell(0, 0, width, height);
    const double radius = std::max(1.5, width * 0.12);
    if (side == StandingSide::Opposite) {
        // The back of the tile, and above it the top: its far half the ivory face layer.
        paint_back_surface(p, cell, look, radius);
        const QRectF top(0, 0, width, top_height);
        p.save();
        // The ivory is clipped to the far half of the top, which gives it a straight lower border
        // and keeps its rounded upper corners.
        p.setClipRect(QRectF(0, 0, width, top_height * 0.5));
        paint_ivory_surface(p, top.adjusted(0, 0, 0, radius), radius);
        p.restore();
        p.fillRect(QRectF(1, top_height - 1, width - 2, 1), QColor(0, 0, 0, 60));
    } else {
        // The long side: the face layer towards the holder (left for the left seat).
        const double face_share = 0.42;
        const bool face_left = side == StandingSide::Left;
        paint_back_surface(p, cell, look, radius);
        // Rounded to a whole pixel for a sharp border between the layers: a width of 19 gives 8
        // pixels of ivory and leaves 11 of back.
        const double face_width = std::round(width * face_share);
        const QRectF face =
            face_left ? QRectF(0, 0, face_width, height) : QRectF(width - face_width, 0, face_width, height);
        p.save();
        p.setClipRect(face);
        // Painted at the size of the whole cell and cut by the clip, so that the ivory's outer
        // corners coincide with those of the back beneath it.
        paint_ivory_surface(p, cell, radius);
        p.restore();
        // The lower part is the side facing the table's centre, a little in shadow.
        p.fillRect(QRectF(0, top_height, width, height - top_height), QColor(0, 0, 0, 38));
        p.fillRect(QRectF(1, top_height, width - 2, 1), QColor(255, 255, 255, 90));
    }
    outline(p, cell, radius);
    return image;
}

QImage JokerMark(int width, int height)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The 3-pixel pen is centred on this rectangle, so its outer side just reaches the border of
    // the image and nothing is cut off.
    const QRectF cell(1.5, 1.5, width - 3, height - 3);
    p.setPen(QPen(QColor(236, 180, 40), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(cell, width * 0.12, width * 0.12);
    // A seal with 财 in the top left corner.
    const double r = width * 0.2;
    const QPointF c(r + 2, r + 2);
    QRadialGradient gold(c, r);
    gold.setColorAt(0, QColor(255, 226, 120));
    gold.setColorAt(1, QColor(210, 140, 20));
    p.setPen(QPen(QColor(150, 80, 10), 1));
    p.setBrush(gold);
    p.drawEllipse(c, r, r);
    // A square of 1.4 radii has corners 0.99 radii from the centre, so the character stays within
    // the circle.
    p.fillPath(FittedText(GlyphFont::Kai(), "财", QRectF(c.x() - r * 0.7, c.y() - r * 0.7, r * 1.4, r * 1.4)),
               QColor(170, 20, 20));
    return image;
}

QImage WinningMark(int width, int height)
{
    QImage image = Blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(220, 40, 40), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 1.5, width - 3, height - 3), width * 0.12, width * 0.12);
    const double r = width * 0.2;
    // The seal is at the top right, opposite the joker's. At a width of 54 this one covers x
    // 30.4-52 and the joker's 2-23.6, so they do not overlap when both marks are used.
    const QPointF c(width - r - 2, r + 2);
    p.setPen(QPen(QColor(120, 10, 10), 1));
    p.setBrush(QColor(210, 30, 30));
    p.drawEllipse(c, r, r);
    p.fillPath(FittedText(GlyphFont::Kai(), "胡", QRectF(c.x() - r * 0.7, c.y() - r * 0.7, r * 1.4, r * 1.4)),
               QColor(255, 230, 140));
    return image;
}

QImage Dimmed(const QImage& image)
{
    // Works on a copy without premultiplied alpha, so the mixing sees the true colours of
    // half-transparent pixels. The input image is not changed.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // The weights add up to 1000, so the brightness stays within 0-255.
            const int grey = (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
            // Keeps 45% of the colour and adds 35% of its brightness and 20% of middle grey. White
            // becomes 229, black 25, and pure red (255, 0, 0) becomes (166, 52, 52), so no
            // clamping is needed. Alpha is carried over as it is.
            const auto mix = [grey](int c) { return (c * 45 + grey * 35 + 128 * 20) / 100; };
            line[x] = qRgba(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p)), qAlpha(p));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace skingen
