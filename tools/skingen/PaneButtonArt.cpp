/*
 * Draws a pane button as a strip of four cells, one for each state, side by side. PaneButtonStates
 * looks up the button's face, then draw_cell computes a layout and a state colour and paints the
 * body before the face goes on top. Icons are built as areas in a unit square and scaled into
 * place, so one stroke and one fill serve icon and words alike. A button without an icon gets an
 * engraved plate instead. Colours, shading and offset follow from the state, and the cells differ
 * in nothing else.
 */
#include "tools/skingen/PaneButtonArt.h"

#include "tools/skingen/Drawing.h"
#include "tools/skingen/GlyphFont.h"

#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <initializer_list>

#include <cmath>
#include <string_view>

namespace skingen {

namespace {

// The cells in the order the skin library reads them.
enum class Look
{
    Normal,
    Hover,
    Pressed,
    Disabled,
};
// Must equal the number of Look values, since PaneButtonStates casts 0 to kLooks - 1 to Look.
constexpr int kLooks = 4;

const QColor kJade(38, 124, 80);
const QColor kCinnabar(170, 54, 38);
const QColor kCream(255, 246, 214);
const QColor kHoverRim(255, 222, 128);

QColor body_colour(const QColor& base, Look look)
{
    switch (look) {
    case Look::Hover:
        return base.lighter(130);
    case Look::Pressed:
        return base.darker(130);
    // The base counts one third and a light grey of 172 two thirds: kJade has a qGray of 87, so
    // (87 + 344) / 3 gives 143.
    case Look::Disabled: {
        // Grey, and paler than any lit button, so it never reads as one.
        const int grey = (qGray(base.rgb()) + 2 * 172) / 3;
        return QColor(grey, grey, grey);
    }
    case Look::Normal:
        break;
    }
    return base;
}

void draw_body(QPainter& p, const QRectF& r, const QColor& colour, double radius, Look look)
{
    const bool sunk = look == Look::Pressed;
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    // Dark at the top and light at the foot reverse the raised button's shading, which makes the
    // body look pushed in.
    if (sunk) {
        shade.setColorAt(0, colour.darker(140));
        shade.setColorAt(0.4, colour);
        shade.setColorAt(1, colour.lighter(112));
    } else {
        shade.setColorAt(0, colour.lighter(165));
        shade.setColorAt(0.46, colour.lighter(112));
        shade.setColorAt(0.54, colour);
        shade.setColorAt(1, colour.darker(135));
    }
    p.setPen(QPen(look == Look::Hover ? kHoverRim : colour.darker(240), 1));
    p.setBrush(shade);
    // Half a pixel inwards puts the one-pixel pen on pixel centres, so the rim stays sharp and
    // inside r; the second rim lies one pixel further in.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(sunk ? QColor(0, 0, 0, 80) : QColor(255, 255, 255, 100), 1));
    p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
}

// Outlines drawn in a unit square, as areas: strokes are widened so that icons and letters get the
// same fill and rim.
QPainterPath widened(const QPainterPath& strokes, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(strokes);
}

QPainterPath book()
{
    QPainterPath pages;
    pages.moveTo(0.5, 0.24);
    pages.cubicTo(0.36, 0.12, 0.16, 0.12, 0.02, 0.2);
    pages.lineTo(0.02, 0.88);
    pages.cubicTo(0.16, 0.8, 0.36, 0.8, 0.5, 0.92);
    pages.cubicTo(0.64, 0.8, 0.84, 0.8, 0.98, 0.88);
    pages.lineTo(0.98, 0.2);
    pages.cubicTo(0.84, 0.12, 0.64, 0.12, 0.5, 0.24);
    pages.closeSubpath();
    return pages;
}

// The lines of text on the book's pages, drawn in the body's colour over the pages.
QPainterPath book_lines()
{
    QPainterPath lines;
    for (const double y : { 0.44, 0.66 }) {
        lines.moveTo(0.14, y);
        lines.lineTo(0.38, y + 0.02);
        lines.moveTo(0.62, y + 0.02);
        lines.lineTo(0.86, y);
    }
    lines.moveTo(0.5, 0.3);
    lines.lineTo(0.5, 0.84);
    return widened(lines, 0.08);
}

QPainterPath gear()
{
    constexpr int kTeeth = 8;
    constexpr double kPi = 3.14159265358979;
    QPainterPath wheel;
    for (int tooth = 0; tooth < kTeeth; ++tooth) {
        const double a = tooth * 2 * kPi / kTeeth;
        const double half_tooth = 0.2, half_gap = 0.24;
        // Each row is an angle and a radius. For tooth 0 the angles are -0.2, 0.2, about 0.27 and
        // 0.51, and the next tooth starts at 0.59, so they keep rising and the outline does not
        // cross itself.
        const double points[4][2] = { { a - half_tooth, 0.5 },
                                      { a + half_tooth, 0.5 },
                                      { a + kPi / kTeeth - half_gap + 0.12, 0.36 },
                                      { a + kPi / kTeeth + half_gap - 0.12, 0.36 } };
        for (int i = 0; i < 4; ++i) {
            const QPointF at(0.5 + points[i][1] * std::cos(points[i][0]),
                             0.5 + points[i][1] * std::sin(points[i][0]));
            if (tooth == 0 && i == 0)
                wheel.moveTo(at);
            else
                wheel.lineTo(at);
        }
    }
    wheel.closeSubpath();
    wheel.addEllipse(QPointF(0.5, 0.5), 0.15, 0.15);
    // The circle lies inside the wheel, so odd-even filling counts its area twice and leaves it as
    // a hole.
    wheel.setFillRule(Qt::OddEvenFill);
    return wheel;
}

// A line through the points, added to the path as a subpath of its own.
void add_polyline(QPainterPath& path, std::initializer_list<QPointF> points)
{
    // Dereferences the first point, so the list must not be empty. The loop visits that point
    // again, which adds no length.
    path.moveTo(*points.begin());
    for (const QPointF& point : points)
        path.lineTo(point);
}

QPainterPath door_and_arrow()
{
    QPainterPath strokes;
    // The doorway is open on the right between y 0.3 and 0.7, where the arrow's shaft passes at
    // 0.5.
    add_polyline(
        strokes,
        { { 0.52, 0.3 }, { 0.52, 0.08 }, { 0.08, 0.08 }, { 0.08, 0.92 }, { 0.52, 0.92 }, { 0.52, 0.7 } });
    add_polyline(strokes, { { 0.3, 0.5 }, { 0.9, 0.5 } });
    add_polyline(strokes, { { 0.7, 0.3 }, { 0.92, 0.5 }, { 0.7, 0.7 } });
    return widened(strokes, 0.15);
}

QPainterPath framed_picture()
{
    QPainterPath picture;
    picture.addRect(QRectF(0.02, 0.12, 0.96, 0.76));
    QPainterPath inside;
    inside.addRect(QRectF(0.14, 0.24, 0.72, 0.52));
    picture = picture.subtracted(inside);
    QPainterPath hills;
    add_polyline(hills, { { 0.14, 0.76 }, { 0.38, 0.44 }, { 0.54, 0.62 }, { 0.66, 0.5 }, { 0.86, 0.76 } });
    hills.closeSubpath();
    hills.addEllipse(QPointF(0.7, 0.36), 0.07, 0.07);
    // united merges the overlapping areas into one outline, so no rim is drawn where the hills
    // meet the frame.
    return picture.united(hills);
}

QPainterPath ranked_list()
{
    QPainterPath rows;
    const double lengths[3] = { 0.96, 0.8, 0.64 };
    for (int row = 0; row < 3; ++row) {
        const double y = 0.16 + row * 0.34;
        rows.addEllipse(QPointF(0.1, y), 0.1, 0.1);
        // lengths holds the right end of the bar, not its width: the first runs from 0.3 to 0.96
        // and is 0.66 wide.
        rows.addRect(QRectF(0.3, y - 0.08, lengths[row] - 0.3, 0.16));
    }
    return rows;
}

QPainterPath placed(const QPainterPath& unit, const QRectF& box)
{
    QTransform to_box;
    to_box.translate(box.left(), box.top());
    to_box.scale(box.width(), box.height());
    return to_box.map(unit);
}

struct Face
{
    QPainterPath (*icon)() { nullptr };
    std::string_view words; // GBK
    QColor colour;
};

Face face_of(PaneButton button)
{
    switch (button) {
    case PaneButton::Rules:
        return { book, "规则", kJade };
    case PaneButton::Settings:
        return { gear, "设置", kJade };
    case PaneButton::Spare:
        return { nullptr, "", kJade };
    case PaneButton::Leave:
        return { door_and_arrow, "离开", kCinnabar };
    case PaneButton::AdvertPage:
        return { framed_picture, "广告", kJade };
    case PaneButton::Scores:
        return { ranked_list, "战绩", kJade };
    }
    return {};
}

// Where a face's parts go in one cell: the body, the icon's size and the words' size; icon and
// words stand side by side, centred together in the body.
struct CellLayout
{
    QRectF body;
    double radius { 0 };
    double icon { 0 };
    double gap { 0 };
    double em { 0 };
    double rim { 0 };
    QPointF shift; // the face's offset (a pressed button's face sinks)
};

CellLayout layout_for(int width, int height)
{
    CellLayout l;
    if (height >= 30) {
        // The operate row: a tall button.
        l.body = QRectF(1, 2, width - 2, height - 4);
        l.radius = 6;
        l.icon = 14;
        l.gap = 2;
        l.em = 13;
        l.rim = 2;
    } else {
        // The advert strip: a low button.
        l.body = QRectF(1, 1, width - 2, height - 2);
        l.radius = 4;
        // At height 22 the icon is 13 high; from 17 down it stays at 8.
        l.icon = std::max(8.0, height - 9.0);
        l.gap = 4;
        l.em = 12;
        l.rim = 1.3;
    }
    return l;
}

void draw_blank_plate(QPainter& p, const CellLayout& l, const QColor& body)
{
    // An engraved panel: a dark line with a light one under it, nothing inside.
    const QRectF panel = l.body.adjusted(6, 6, -6, -6).translated(l.shift);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(body.darker(170), 1));
    p.drawRoundedRect(panel, 3, 3);
    p.setPen(QPen(body.lighter(150), 1));
    p.drawRoundedRect(panel.translated(0.8, 0.8), 3, 3);
}

void draw_face(QPainter& p, const Face& face, const CellLayout& l, const QColor& body, Look look)
{
    const bool grey = look == Look::Disabled;
    const QColor fill = grey ? QColor(238, 238, 238) : kCream;
    const QColor rim = grey ? QColor(132, 132, 132) : body.darker(260);
    QPainterPath words = GlyphFont::Hei().Text(face.words, l.em);
    const QRectF words_box = words.boundingRect();
    // Icon, gap and words are centred as one group, so the icon starts half the total width left
    // of the centre. Rounding then puts its corner on whole pixels.
    const double total = l.icon + l.gap + words_box.width();
    const QPointF centre = l.body.center() + l.shift;
    const QRectF icon_box(std::round(centre.x() - total / 2), std::round(centre.y() - l.icon / 2), l.icon,
                          l.icon);
    // Text's path starts at the pen position, not at its ink, so subtracting words_box.left()
    // makes the gap exact.
    words.translate(icon_box.right() + l.gap - words_box.left(), centre.y() - words_box.center().y());
    QPainterPath shape = placed(face.icon(), icon_box);
    shape.addPath(words);
    p.setPen(QPen(rim, l.rim, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    // The fill comes after the rim and covers its inner half, so a rim of 2 shows as 1.
    p.fillPath(shape, fill);
    if (face.icon == book)
        p.fillPath(placed(book_lines(), icon_box), body.darker(grey ? 130 : 150));
}

void draw_cell(QPainter& p, const Face& face, int width, int height, Look look)
{
    CellLayout l = layout_for(width, height);
    const QColor body = body_colour(face.colour, look);
    draw_body(p, l.body, body, l.radius, look);
    // Set after draw_body and read by the face or the blank plate, so the body stays where it is
    // while its contents sink by one pixel.
    if (look == Look::Pressed)
        l.shift = QPointF(1, 1);
    if (face.icon)
        draw_face(p, face, l, body, look);
    else
        draw_blank_plate(p, l, body);
}

} // namespace

QImage PaneButtonStates(PaneButton button, int cell_width, int cell_height)
{
    const Face face = face_of(button);
    QImage image = Blank(kLooks * cell_width, cell_height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int look = 0; look < kLooks; ++look) {
        // save and restore undo the shift and the clip for the next cell, as repeated translate
        // calls would add up. With cells 60 wide, Pressed starts at 120. The clip keeps a drawing
        // from spilling into its neighbour.
        p.save();
        p.translate(look * cell_width, 0);
        p.setClipRect(QRect(0, 0, cell_width, cell_height));
        draw_cell(p, face, cell_width, cell_height, static_cast<Look>(look));
        p.restore();
    }
    return image;
}

} // namespace skingen
