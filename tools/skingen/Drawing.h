#pragma once
// Small painting helpers shared by the pictures: blank canvases, badges, labels with outlines,
// glossy buttons, and text reduced to hard-edged colour for pictures that carry a key colour.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <string_view>

namespace skingen {

class GlyphFont;

QImage Blank(int width, int height);

// A round badge with a gradient, a darker ring and a light rim.
void Badge(QPainter& p, QPointF centre, double radius, const QColor& colour);
// A rounded, lit button body.
void ButtonBody(QPainter& p, const QRectF& r, const QColor& colour, double radius);
// Text fitted into a box, filled, with an outline of `outline_width` around it.
void Label(QPainter& p, const GlyphFont& font, std::string_view gbk, const QRectF& box, const QColor& fill,
           const QColor& outline, double outline_width);
// A text outline at `em` pixels placed with its box centred on `centre` (no fitting).
QPainterPath CentredText(const GlyphFont& font, std::string_view gbk, double em, QPointF centre);

// Seeded value noise in [0, 1), tiling with the given period, for cloth and wood.
double TiledNoise(unsigned seed, double x, double y, int period);

} // namespace skingen
