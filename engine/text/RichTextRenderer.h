#pragma once
// The engine's text renderer: GBK text with inline markup drawn into 32-bit BGRA pixel buffers.
// Text is laid out line by line with wrapping at the margins (no word breaks); every line is laid
// out twice — a measuring pass finds where it ends and how high it is, then it is rewound and
// drawn — so that characters of different sizes share the line's bottom. Tags of the form
// <name=value;name=value> change colour, size, font, weight, underline, italic, spacing and
// margins, break lines or record links; a tag needs its '>' within 256 bytes, "<>" and tags that
// cannot be read are printed as text.
//
// Characters come from a GlyphSource as coverage cells (single-byte characters half the size
// wide, double-byte characters the size wide) and are blended in the current colour: each colour
// byte becomes (colour·c + old·(255 − c)) >> 8 and the alpha the larger of the two, while a pixel
// of alpha 0 takes the colour with alpha c. Glyphs are cached per font.
//
// The process-wide resource manager holds the shared renderer; text entities borrow it or make a
// temporary one. User-interface thread only: each drawing call sets the font, colour and style it
// needs.

#include "engine/pixels/Colour.h"
#include "engine/text/GlyphCache.h"
#include "engine/text/GlyphSource.h"
#include "engine/text/TextStyle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class RichTextRenderer
{
public:
    static constexpr int kMaxSize = 300;
    static constexpr std::size_t kTagReach = 256; // a tag's '>' lies within this many bytes
    static constexpr std::size_t kMaxLinks = 256;
    static constexpr int kMeasureWidth = 9999999;
    static constexpr int kMeasureHeight = 999999;
    static constexpr ColourRef kInitialColour = 0xff7d327d;

    RichTextRenderer() = default;
    ~RichTextRenderer() { Destroy(); }
    RichTextRenderer(const RichTextRenderer&) = delete;
    RichTextRenderer& operator=(const RichTextRenderer&) = delete;

    // Takes a glyph source from the process-wide factory; without one the failure is logged and
    // shown, and texts are then laid out but not drawn. Returns whether a source was found.
    bool Create();
    // The same with a given source (tests, tools).
    bool Create(std::unique_ptr<GlyphSource> source);
    void Destroy();
    bool HasGlyphSource() const { return m_source != nullptr; }

    // Nothing when a font exists and all five equal the current ones; the size is kept at most 300.
    void SetFont(int size, int weight, std::string_view face, int italic, int underline);
    ColourRef SetColour(ColourRef colour);
    void GetStyle(TextStyle& out) const { out = m_style; }
    const TextStyle& Style() const { return m_style; }
    void ApplyStyle(const TextStyle& style);

    // Lays out and draws the text from (x, y) into width × height pixels (row stride = width).
    void DrawText(std::uint32_t* pixels, int width, int height, int x, int y, std::string_view text);
    // The same layout without drawing, on a virtual buffer of 9999999 × 999999: the widest line's
    // right edge (pen x + right margin) and the bottom of the last line.
    void MeasureText(int x, int y, std::string_view text, int& width, int& height);

    // Texts of the tags whose head is "script", in the order met (at most kMaxLinks).
    const std::vector<std::string>& Links() const { return m_links; }
    int LinkIndex() const { return m_link_index; }
    void ClearLinks();

    const GlyphCache* Glyphs() const { return m_glyphs.get(); }

private:
    enum class Pass
    {
        Measure,
        Draw
    };

    void Layout(std::uint32_t* pixels, int width, int height, int x, int y, std::string_view text);
    void StartFirstLine();
    void NewLine();
    void StartNextLine(std::int64_t line_height);
    bool Overflows(std::int64_t next_x, int advance) const;
    bool RoomForNextLine() const;
    void DrawGlyph(std::uint16_t code, int bytes);
    void Blend(const GlyphCache::Glyph& glyph, int left, int top, int columns);
    // The position of the '>' closing a tag that opens at `pos`, npos when none does.
    std::size_t TagEnd(std::size_t pos) const;
    bool ParseTag(std::string body);
    bool ApplyTag(std::string_view name, std::string_view value);
    void AddLink(std::string text);
    std::uint32_t DrawPixel() const;

    std::unique_ptr<GlyphSource> m_source;
    std::unique_ptr<GlyphCache> m_glyphs;
    GlyphCache::FontId m_font_id {};
    bool m_font_made { false };
    int m_half_size { 0 };
    TextStyle m_style {};
    TextStyle m_saved {};      // taken when a text starts
    TextStyle m_line_style {}; // at the start of the current line
    ColourRef m_remembered_colour { 0 };

    // Layout state. Positions are 64-bit: tag values may be anything a text holds.
    std::string_view m_text;
    std::uint32_t* m_pixels { nullptr };
    int m_width { 0 };
    int m_height { 0 };
    std::int64_t m_pen_x { 0 };
    std::int64_t m_line_top { 0 };
    std::int64_t m_line_height { 0 };
    std::int64_t m_line_bottom { 0 };
    std::size_t m_pos { 0 };
    std::size_t m_line_start_pos { 0 };
    std::int64_t m_line_start_x { 0 };
    Pass m_pass { Pass::Measure };
    bool m_measure_only { false };
    std::int64_t m_widest { 0 };
    std::int64_t m_text_bottom { 0 };

    std::vector<std::string> m_links;
    int m_link_index { -1 };
};

} // namespace engine
