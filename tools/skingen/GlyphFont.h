#pragma once
// Glyph outlines from the CJK fonts, as paths that the painters fill, stroke and fit into boxes.
// Fonts are found through fontconfig by family; FreeType reads their outlines in font units, so
// a path is exact at any size and the same on every run. A character the font lacks is an error:
// the generator stops rather than draw a blank where a tile face belongs.
//
// One thread (the generator's).

#include <QPainterPath>
#include <QRectF>

#include <memory>
#include <string>
#include <string_view>

namespace skingen {

class GlyphFont
{
public:
    // AR PL UKai: brush strokes, for tile faces and seals. WenQuanYi Zen Hei: the interface text.
    static const GlyphFont& Kai();
    static const GlyphFont& Hei();

    ~GlyphFont();
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    // The outline of a GBK text set at `em` pixels, baseline at y 0, starting at x 0.
    QPainterPath Text(std::string_view gbk, double em) const;

private:
    struct Face;
    explicit GlyphFont(std::string_view family);
    std::unique_ptr<Face> m_face;
};

// The path scaled uniformly and centred so that its outline fills `box` as far as it can.
QPainterPath FitPath(const QPainterPath& path, const QRectF& box);
// A GBK text fitted into a box with one font.
QPainterPath FittedText(const GlyphFont& font, std::string_view gbk, const QRectF& box);

} // namespace skingen
