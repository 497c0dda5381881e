#pragma once
// The rasterised glyphs of one renderer, kept by font, character and cell width, so that each
// character is rasterised once and every later use is only a blend. A font is the five values
// that select one (face, size, weight, italic, underline); the cache hands out a small id for it.
// Both tables are bounded: when either is full the cache starts again empty, and ids handed out
// before that are recognised as stale by their generation.

#include "engine/text/GlyphSource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class GlyphCache
{
public:
    static constexpr std::size_t kMaxGlyphs = 8192;
    static constexpr std::size_t kMaxFonts = 64;

    // A rasterised glyph and, per row, the columns from its first to past its last covered pixel.
    struct Glyph
    {
        GlyphCoverage cell;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> spans;
    };

    struct FontId
    {
        int index { -1 };
        std::uint32_t generation { 0 };
    };

    // The source is borrowed and must outlive the cache.
    explicit GlyphCache(GlyphSource& source) : m_source(source) {}

    FontId Font(const FontSpec& font);
    bool IsCurrent(FontId id) const { return id.index >= 0 && id.generation == m_generation; }
    // The glyph of `code` in a cell `advance` wide in that font (which must be current).
    const Glyph& Get(FontId font, std::uint16_t code, int advance);

    std::size_t GlyphCount() const { return m_glyphs.size(); }
    void Clear();

private:
    struct FontKey
    {
        std::string face;
        FontSpec spec; // its face views `face`
    };

    GlyphSource& m_source;
    std::vector<std::unique_ptr<FontKey>> m_fonts;
    std::unordered_map<std::uint64_t, Glyph> m_glyphs;
    int m_selected { -1 }; // the font the source was last set to
    std::uint32_t m_generation { 1 };
};

} // namespace engine
