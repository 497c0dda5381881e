#pragma once
// The font system of the rich-text renderer: it turns one character into grayscale coverage, as
// a character drawn white on black at (0, 0) of a cell would look. The renderer does layout and
// blending; a GlyphSource only rasterises. The platform implements it with FreeType and a face
// map; tests use a box-glyph fake.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

struct FontSpec
{
    std::string_view face; // GBK face name, such as "宋体"
    int size { 0 };        // em height in pixels, at most 300
    int weight { 400 };
    bool italic { false };
    bool underline { false };
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct GlyphCoverage
{
    int width { 0 };                    // cell width: the advance of the character
    int height { 0 };                   // cell height: the font size
    std::vector<std::uint8_t> coverage; // width × height, rows top down, 0 = nothing
};

class GlyphSource
{
public:
    virtual ~GlyphSource() = default;
    // Selects the font for the following glyphs. An unknown face falls back to the default face;
    // false only when no font at all can be used.
    virtual bool set_font(const FontSpec& font) = 0;
    // Rasterises one character into a cell of `advance` × font size pixels, its baseline at the
    // font's ascent. `code` is a single byte (< 0x80) or a GBK double-byte code (lead << 8 |
    // trail); a character the font lacks gives its fallback glyph.
    virtual void render(std::uint16_t code, int advance, GlyphCoverage& out) = 0;
};

// Where renderers get their glyph source: the program installs the platform's font system once
// at start-up (tests install their own). Without a factory, or when it gives none, a renderer
// has nothing to draw with.
using GlyphSourceFactory = std::function<std::unique_ptr<GlyphSource>()>;
void SetGlyphSourceFactory(GlyphSourceFactory factory);
std::unique_ptr<GlyphSource> MakeGlyphSource();

} // namespace engine
