/*
 * Turns character codes into 8-bit coverage cells with FreeType, using the face and style last
 * selected. A successful set_font stores the face, size, ascent and style flags, which render and
 * its helpers then read. Opened faces stay cached until the destructor, so switching back to an
 * earlier font costs no file access. A source that has no face yet renders blank cells.
 */
#include "host/media/FreeTypeGlyphSource.h"

#include "host/media/FaceMap.h"
#include "platform/Gbk.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace media {

namespace {

constexpr int kBoldWeight = 600;
constexpr FT_Fixed kItalicSlant = 0x366A; // tan 12°, 16.16

} // namespace

FreeTypeGlyphSource::FreeTypeGlyphSource()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0)
        m_library = library;
}

FreeTypeGlyphSource::~FreeTypeGlyphSource()
{
    // Faces go before the library that owns them. Only m_faces is walked, because m_by_family
    // holds the same pointers and may hold one several times.
    for (auto& [key, face] : m_faces)
        FT_Done_Face(face);
    if (m_library)
        FT_Done_FreeType(m_library);
}

std::string FreeTypeGlyphSource::Version()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return {};
    FT_Int major = 0;
    FT_Int minor = 0;
    FT_Int patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

FT_FaceRec_* FreeTypeGlyphSource::OpenFace(const std::string& family)
{
    // A null result is cached too, so a family that failed to open is not looked up again.
    if (auto it = m_by_family.find(family); it != m_by_family.end())
        return it->second;
    std::optional<FontFile> file = FindFontFile(family);
    FT_Face face = nullptr;
    if (file) {
        const auto key = std::make_pair(file->path, file->index);
        // Two families can resolve to the same file and index; they then share one face, which
        // must be released once.
        if (auto it = m_faces.find(key); it != m_faces.end())
            face = it->second;
        else if (FT_New_Face(m_library, file->path.c_str(), file->index, &face) == 0)
            m_faces.emplace(key, face);
        else
            face = nullptr;
    }
    m_by_family.emplace(family, face);
    return face;
}

bool FreeTypeGlyphSource::set_font(const engine::FontSpec& font)
{
    if (!m_library)
        return false;
    FT_Face face = OpenFace(std::string(FamilyForFace(font.face)));
    if (!face)
        face = OpenFace(std::string(kDefaultFamily));
    // Nothing has been changed yet at this point, so after a failure the previous font stays in
    // use.
    if (!face)
        return false;
    m_face = face;
    for (const auto& [key, f] : m_faces)
        if (f == face)
            m_path = key.first;
    m_size = std::clamp(font.size, 0, 300);
    m_bold = font.weight >= kBoldWeight;
    m_italic = font.italic;
    m_underline = font.underline;
    m_ascent = 0;
    // The pixel size lives in the face itself, which other sizes may have used since, so it is set
    // on every call.
    if (m_size > 0 && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m_size)) == 0) {
        // Ascent and descent shared out over the cell, as in the game's own fonts.
        const double up = face->ascender;
        // FreeType gives the descender as a negative number. With ascender 800, descender -200 and
        // size 20, the ascent is 20 * 800 / 1000 = 16, leaving 4 rows below the baseline.
        const double down = -static_cast<double>(face->descender);
        m_ascent = up + down > 0 ? static_cast<int>(std::lround(m_size * up / (up + down))) : m_size;
    }
    return true;
}

unsigned FreeTypeGlyphSource::GlyphIndex(std::uint16_t code) const
{
    char32_t point = code;
    if (code >= 0x80) {
        std::string bytes;
        // The lead byte goes first: 0xB0A1 becomes the bytes B0 A1.
        if (code > 0xFF)
            bytes.push_back(static_cast<char>(code >> 8));
        bytes.push_back(static_cast<char>(code & 0xFF));
        const std::u32string points = gbk::to_code_points(bytes);
        if (points.size() != 1 || points[0] == U'\uFFFD')
            return 0; // not GBK: the font's fallback glyph
        point = points[0];
    }
    return FT_Get_Char_Index(m_face, point);
}

void FreeTypeGlyphSource::render(std::uint16_t code, int advance, engine::GlyphCoverage& out)
{
    out.width = std::max(advance, 0);
    out.height = m_size;
    out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    if (!m_face || m_size <= 0 || out.width == 0)
        return;
    // Embedded bitmaps are refused because the bold and italic steps below work only on outlines.
    if (FT_Load_Glyph(m_face, GlyphIndex(code), FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0)
        return;
    FT_GlyphSlot slot = m_face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // The strength is in 1/64 pixel and horizontal only: size 32 gives 128, or two pixels, and
        // sizes under 16 still get one.
        if (m_bold)
            FT_Outline_EmboldenXY(&slot->outline, std::max<FT_Pos>(64, m_size * 64 / 16), 0);
        if (m_italic) {
            // Shifts x by about 0.21 of the height above the baseline, so a point 20 pixels up
            // moves about 4 pixels right.
            FT_Matrix slant { 0x10000, kItalicSlant, 0, 0x10000 };
            FT_Outline_Transform(&slot->outline, &slant);
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const FT_Bitmap& bitmap = slot->bitmap;
        const int left = slot->bitmap_left;
        // bitmap_top counts upward from the baseline: with ascent 16 and bitmap_top 14, the glyph
        // starts at row 2.
        const int top = m_ascent - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int y = top + static_cast<int>(row);
            if (y < 0 || y >= out.height)
                continue;
            const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int x = left + static_cast<int>(column);
                // Bold, slanted or oversized glyphs can reach outside the cell; those pixels are
                // dropped.
                if (x >= 0 && x < out.width)
                    out.coverage[static_cast<std::size_t>(y) * out.width + x] = source[column];
            }
        }
    }
    if (m_underline)
        DrawUnderline(advance, out);
}

void FreeTypeGlyphSource::DrawUnderline(int advance, engine::GlyphCoverage& out) const
{
    const double per_unit = m_face->units_per_EM > 0 ? static_cast<double>(m_size) / m_face->units_per_EM : 0;
    const int thickness = std::max(1, static_cast<int>(std::lround(m_face->underline_thickness * per_unit)));
    // The font's position is negative below the baseline, so subtracting moves down: ascent 16,
    // position -100, 1000 units and size 20 give row 18.
    int y = m_ascent - static_cast<int>(std::lround(m_face->underline_position * per_unit));
    y = std::clamp(y, 0, std::max(out.height - thickness, 0));
    for (int row = y; row < std::min(y + thickness, out.height); ++row)
        std::fill_n(out.coverage.begin() + static_cast<std::ptrdiff_t>(row) * out.width, advance, 255);
}

void InstallFreeTypeGlyphs()
{
    engine::SetGlyphSourceFactory([]() -> std::unique_ptr<engine::GlyphSource> {
        auto source = std::make_unique<FreeTypeGlyphSource>();
        // A null source tells the engine that FreeType could not start.
        if (!source->ok())
            return nullptr;
        return source;
    });
}

} // namespace media
