/*
 * Looks glyphs up by font, code and advance, and has the source rasterise those it lacks. Callers
 * first get an id from Font and pass it to Get. A returned glyph reference holds until the glyph
 * table is emptied, which either call can do when its table is full.
 */
#include "engine/text/GlyphCache.h"

#include <memory>

namespace engine {

namespace {

// Font sits above bit 40, advance in 24 bits, code in the low 16; the mask keeps a negative
// advance out of the font bits. Font 1, advance 16, code 0x41 gives 0x10000100041.
std::uint64_t GlyphKey(int font, std::uint16_t code, int advance)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(font)) << 40) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(advance) & 0xFFFFFFu) << 16) | code;
}

// Spans are half-open: a row 0 0 9 5 0 gives {2, 4}, and a blank row stays {0, 0}.
void FindSpans(GlyphCache::Glyph& glyph)
{
    const GlyphCoverage& cell = glyph.cell;
    glyph.spans.assign(static_cast<std::size_t>(cell.height), { 0, 0 });
    for (int y = 0; y < cell.height; ++y) {
        const std::uint8_t* row = cell.coverage.data() + static_cast<std::size_t>(y) * cell.width;
        int first = 0;
        while (first < cell.width && row[first] == 0)
            ++first;
        int end = cell.width;
        while (end > first && row[end - 1] == 0)
            --end;
        if (first < end)
            glyph.spans[static_cast<std::size_t>(y)] = { static_cast<std::uint16_t>(first),
                                                         static_cast<std::uint16_t>(end) };
    }
}

} // namespace

void GlyphCache::Clear()
{
    m_fonts.clear();
    m_glyphs.clear();
    // Indices start again at 0, so the source's current font must not be taken for the new font at
    // the same index.
    m_selected = -1;
    ++m_generation;
}

GlyphCache::FontId GlyphCache::Font(const FontSpec& font)
{
    for (std::size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i]->spec == font)
            return FontId { static_cast<int>(i), m_generation };
    if (m_fonts.size() >= kMaxFonts)
        Clear();
    auto key = std::make_unique<FontKey>();
    key->face = std::string(font.face);
    key->spec = font;
    // The view must point at the key's own copy, since the caller's text may not outlive the call;
    // the heap-allocated key keeps its address when the vector grows.
    key->spec.face = key->face;
    m_fonts.push_back(std::move(key));
    return FontId { static_cast<int>(m_fonts.size() - 1), m_generation };
}

const GlyphCache::Glyph& GlyphCache::Get(FontId font, std::uint16_t code, int advance)
{
    static const Glyph kNothing {};
    if (!IsCurrent(font) || static_cast<std::size_t>(font.index) >= m_fonts.size())
        return kNothing;
    const std::uint64_t key = GlyphKey(font.index, code, advance);
    if (auto it = m_glyphs.find(key); it != m_glyphs.end())
        return it->second;
    if (m_glyphs.size() >= kMaxGlyphs)
        m_glyphs.clear();
    // The entry exists before rendering, so a failed font selection also leaves an empty glyph
    // that later calls return without retrying.
    Glyph& glyph = m_glyphs[key];
    if (font.index != m_selected) {
        if (!m_source.set_font(m_fonts[static_cast<std::size_t>(font.index)]->spec)) {
            m_selected = -1;
            return glyph; // no font at all: an empty glyph
        }
        m_selected = font.index;
    }
    GlyphCoverage& cell = glyph.cell;
    m_source.render(code, advance, cell);
    // A cell that does not hold its own size, or is wider than its spans can say, is not used.
    if (cell.width < 0 || cell.height < 0 || cell.width > 0xFFFF ||
        cell.coverage.size() < static_cast<std::size_t>(cell.width) * static_cast<std::size_t>(cell.height))
        cell = GlyphCoverage {};
    FindSpans(glyph);
    return glyph;
}

} // namespace engine
