/*
 * Opens a named font family and turns GBK text into a painter path. Kai and Hei build one font
 * each on first use: find_family asks fontconfig for the file, FreeType opens it, and Face owns
 * the handle. Text walks the characters and lets FreeType call move_to, line_to, conic_to and
 * cubic_to, which append to the path through an OutlineSink. FitPath knows nothing of fonts and
 * rescales a finished path.
 */
#include "tools/skingen/GlyphFont.h"

#include "platform/Gbk.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <stdexcept>

namespace skingen {

namespace {

FT_Library library()
{
    // Set up once and not released, so it still exists when the static fonts close their faces at
    // program end.
    static FT_Library handle = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0)
            throw std::runtime_error("FreeType cannot start");
        return made;
    }();
    return handle;
}

struct FontFile
{
    std::string path;
    int index { 0 };
};

// The file of a family, which must be that family itself (a substitute would change the pictures).
FontFile find_family(std::string_view family)
{
    if (!FcInit())
        throw std::runtime_error("fontconfig cannot start");
    const std::string name(family);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        throw std::runtime_error("no font for " + name);
    FcChar8* file = nullptr;
    FcChar8* found_family = nullptr;
    int index = 0;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FcPatternGetString(match, FC_FAMILY, 0, &found_family);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FontFile out { file ? reinterpret_cast<const char*>(file) : "", index };
    // The strings belong to match, so they are copied before it is destroyed. fontconfig answers
    // with the nearest font when the family is missing, hence the comparison of names below.
    const std::string got = found_family ? reinterpret_cast<const char*>(found_family) : "";
    FcPatternDestroy(match);
    if (out.path.empty() || got != name)
        throw std::runtime_error("font family " + name + " is not installed (found " + got + ")");
    return out;
}

struct OutlineSink
{
    QPainterPath* path;
    double scale;
    QPointF origin;
    // FreeType's y points up, Qt's down, hence the minus. With a scale of 0.1 and origin (30, 0),
    // the font point (500, 800) lands at (80, -80).
    QPointF at(const FT_Vector* v) const { return origin + QPointF(v->x * scale, -v->y * scale); }
};

int move_to(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    // FreeType reports no end of a contour, so the start of the next one closes the last; Text
    // closes the final contour of a glyph.
    sink->path->closeSubpath();
    sink->path->moveTo(sink->at(to));
    return 0;
}
int line_to(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->path->lineTo(sink->at(to));
    return 0;
}
int conic_to(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->path->quadTo(sink->at(control), sink->at(to));
    return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->path->cubicTo(sink->at(c1), sink->at(c2), sink->at(to));
    return 0;
}

} // namespace

struct GlyphFont::Face
{
    FT_Face face { nullptr };
    ~Face()
    {
        if (face)
            FT_Done_Face(face);
    }
};

const GlyphFont& GlyphFont::Kai()
{
    static const GlyphFont font("AR PL UKai CN");
    return font;
}

const GlyphFont& GlyphFont::Hei()
{
    static const GlyphFont font("WenQuanYi Zen Hei");
    return font;
}

GlyphFont::GlyphFont(std::string_view family) : m_face(std::make_unique<Face>())
{
    const FontFile file = find_family(family);
    if (FT_New_Face(library(), file.path.c_str(), file.index, &m_face->face) != 0)
        throw std::runtime_error("cannot open font " + file.path);
}

// Defined here, where Face is complete, as unique_ptr needs the full type to delete it.
GlyphFont::~GlyphFont() = default;

QPainterPath GlyphFont::Text(std::string_view gbk, double em) const
{
    FT_Face face = m_face->face;
    const double scale = em / face->units_per_EM;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    double pen_x = 0;
    FT_Outline_Funcs funcs {};
    funcs.move_to = move_to;
    funcs.line_to = line_to;
    funcs.conic_to = conic_to;
    funcs.cubic_to = cubic_to;
    for (char32_t code : gbk::to_code_points(gbk)) {
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        if (glyph == 0)
            throw std::runtime_error("font " + std::string(face->family_name) + " lacks U+" +
                                     QString::number(static_cast<uint>(code), 16).toStdString());
        // FT_LOAD_NO_SCALE gives points and advances in font units, so no pixel size has to be set
        // and scale turns both into pixels.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            throw std::runtime_error("font glyph without outline");
        OutlineSink sink { &path, scale, QPointF(pen_x, 0) };
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
        path.closeSubpath();
        pen_x += face->glyph->advance.x * scale;
    }
    return path;
}

QPainterPath FitPath(const QPainterPath& path, const QRectF& box)
{
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return path;
    // A 200 by 100 outline in a 50 by 50 box gets min(0.25, 0.5) and becomes 50 by 25.
    const double scale = std::min(box.width() / bounds.width(), box.height() / bounds.height());
    QTransform transform;
    // Read from the bottom up: the outline's centre goes to the origin, the outline is scaled,
    // then moved to the box's centre.
    transform.translate(box.center().x(), box.center().y());
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    return transform.map(path);
}

QPainterPath FittedText(const GlyphFont& font, std::string_view gbk, const QRectF& box)
{
    return FitPath(font.Text(gbk, 100), box);
}

} // namespace skingen
