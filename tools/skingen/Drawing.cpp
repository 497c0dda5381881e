/*
 * Paints small shared parts with QPainter and computes a repeating noise value. The painting
 * functions wrap their work in save and restore, so pen, brush and render hints return to the
 * caller's settings. Label gets its outline from FittedText, while CentredText takes the text at a
 * given size and moves it, leaving the drawing to its caller. TiledNoise blends four values from
 * lattice, which depend on nothing but the arguments, so equal arguments give equal noise.
 */
#include "tools/skingen/Drawing.h"

#include "tools/skingen/GlyphFont.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <cmath>
#include <cstdint>

namespace skingen {

QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised, so without this fill the unpainted parts would hold
    // garbage.
    image.fill(Qt::transparent);
    return image;
}

void Badge(QPainter& p, QPointF centre, double radius, const QColor& colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(centre - QPointF(radius * 0.35, radius * 0.4), radius * 1.3);
    shade.setColorAt(0, colour.lighter(150));
    shade.setColorAt(0.6, colour);
    shade.setColorAt(1, colour.darker(160));
    p.setPen(QPen(colour.darker(220), 1.2));
    p.setBrush(shade);
    p.drawEllipse(centre, radius - 0.6, radius - 0.6);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius - 2.2, radius - 2.2);
    p.restore();
}

void ButtonBody(QPainter& p, const QRectF& r, const QColor& colour, double radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0, colour.lighter(160));
    // The close stops at 0.48 and 0.52 make a quick step in brightness at mid-height, which reads
    // as gloss.
    shade.setColorAt(0.48, colour.lighter(110));
    shade.setColorAt(0.52, colour);
    shade.setColorAt(1, colour.darker(140));
    p.setPen(QPen(colour.darker(230), 1));
    p.setBrush(shade);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
    p.restore();
}

void Label(QPainter& p, const GlyphFont& font, std::string_view gbk, const QRectF& box, const QColor& fill,
           const QColor& outline, double outline_width)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath text = FittedText(font, gbk, box);
    if (outline_width > 0) {
        p.setPen(QPen(outline, outline_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(text);
    }
    // Filling last covers the inner half of the stroke, so an outline_width of 4 shows as 2 around
    // the letters.
    p.fillPath(text, fill);
    p.restore();
}

QPainterPath CentredText(const GlyphFont& font, std::string_view gbk, double em, QPointF centre)
{
    QPainterPath path = font.Text(gbk, em);
    const QRectF bounds = path.boundingRect();
    path.translate(centre - bounds.center());
    return path;
}

namespace {

double lattice(unsigned seed, int x, int y)
{
    std::uint32_t h = seed * 0x9E3779B1u ^ static_cast<std::uint32_t>(x) * 0x85EBCA77u ^
                      static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // The low 24 bits divided by 2^24 stay below 1.
    return (h & 0xffffff) / double(0x1000000);
}

} // namespace

double TiledNoise(unsigned seed, double x, double y, int period)
{
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // C++ % keeps the sign of a negative value, so the period is added back: with period 8, -1
    // gives 7.
    const auto wrap = [period](int v) { return ((v % period) + period) % period; };
    const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double a = lattice(seed, wrap(x0), wrap(y0)), b = lattice(seed, wrap(x0 + 1), wrap(y0));
    const double c = lattice(seed, wrap(x0), wrap(y0 + 1)), d = lattice(seed, wrap(x0 + 1), wrap(y0 + 1));
    const double sx = smooth(fx), sy = smooth(fy);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

} // namespace skingen
