#pragma once
// The engine's glyph source on FreeType: a GBK face name is mapped to a Linux font (FaceMap.h),
// a double-byte GBK code is decoded to its code point with iconv, and each character is
// rasterised in grayscale from its outline into a cell of the renderer's advance × the size,
// drawn as a character at (0, 0) would be: its baseline at the ascent, with the ascent and
// descent scaled to fill the cell. A weight of 600 or more is emboldened, italic is slanted and
// underline draws the font's underline across the cell, since the fonts have one weight and style.
//
// Faces are opened once per file and kept. One source per renderer; not thread-safe.

#include "engine/text/GlyphSource.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace media {

class FreeTypeGlyphSource final : public engine::GlyphSource
{
public:
    FreeTypeGlyphSource();
    ~FreeTypeGlyphSource() override;
    FreeTypeGlyphSource(const FreeTypeGlyphSource&) = delete;
    FreeTypeGlyphSource& operator=(const FreeTypeGlyphSource&) = delete;

    // Whether FreeType started.
    bool ok() const { return m_library != nullptr; }

    bool set_font(const engine::FontSpec& font) override;
    void render(std::uint16_t code, int advance, engine::GlyphCoverage& out) override;

    // The file of the current face (for tests and logs), empty before set_font.
    const std::string& FontPath() const { return m_path; }

    // FreeType's version as "major.minor.patch".
    static std::string Version();

private:
    FT_FaceRec_* OpenFace(const std::string& family);
    unsigned GlyphIndex(std::uint16_t code) const;
    void DrawUnderline(int advance, engine::GlyphCoverage& out) const;

    FT_LibraryRec_* m_library { nullptr };
    std::map<std::pair<std::string, int>, FT_FaceRec_*> m_faces;
    std::map<std::string, FT_FaceRec_*> m_by_family;
    FT_FaceRec_* m_face { nullptr };
    std::string m_path;
    int m_size { 0 };
    int m_ascent { 0 };
    bool m_bold { false };
    bool m_italic { false };
    bool m_underline { false };
};

// Installs FreeType glyph sources as the engine's font system.
void InstallFreeTypeGlyphs();

} // namespace media
