// The rich-text renderer with box glyphs: layout (two passes, bottom alignment, wrapping,
// margins, breaks), the tag language, the blend rule, measuring, links, the glyph cache, and
// caption fitting.

#include "BoxGlyphs.h"
#include "RecordingLog.h"

#include "engine/text/FitCaption.h"
#include "engine/text/RichTextRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

using namespace engine;
using namespace enginetest;

namespace {

// The box a character leaves: its cell at (pen, top), `cell` wide and `size` high, less the
// empty first column and row.
Box Cell(int pen, int top, int cell, int size)
{
    // The empty first column and row keep neighbouring characters apart, so each shows up as a box
    // of its own. Cell(10, 0, 10, 20) gives x 11, y 1, width 9, height 19.
    return Box { pen + 1, top + 1, cell - 1, size - 1, 0 };
}

// GoogleTest builds a fresh fixture for each test, so every test starts with an empty glyph cache,
// no links and Style(20).
struct RendererTest : ::testing::Test
{
    RecordingLog log;
    // Must stay declared before the renderer. The renderer owns a BoxGlyphs that points at this
    // record, and members are destroyed in reverse order, so the record outlives its user.
    GlyphLog glyphs;
    RichTextRenderer renderer;

    RendererTest()
    {
        renderer.Create(std::make_unique<BoxGlyphs>(&glyphs));
        renderer.ApplyStyle(Style(20));
    }
    static TextStyle Style(int size, int wrap = 1)
    {
        TextStyle s;
        std::string face = "宋体";
        // std::string::copy writes no terminator, so the name ends correctly only if the rest of
        // s.face is already zero.
        face.copy(s.face, face.size());
        s.size = size;
        s.weight = 400;
        s.wrap = wrap;
        return s;
    }
    std::vector<std::uint32_t> Draw(int width, int height, int x, int y, const std::string& text)
    {
        // Every pixel starts with alpha 0, so by the blend rule a glyph pixel takes the text
        // colour unmixed, with its coverage as alpha. The cast comes first so that the product is
        // computed in size_t.
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
        renderer.DrawText(pixels.data(), width, height, x, y, text);
        return pixels;
    }
    std::vector<Box> Boxes(int width, int height, int x, int y, const std::string& text)
    {
        return BoxesIn(Draw(width, height, x, y, text), width, height);
    }
};

// Each row draws a text on a blank canvas and compares the boxes found there. Boxes are expected
// in scan order, topmost first and then from the left: in "sizes share the line bottom" the 24
// high character is listed before the 12 high one, which is drawn first but starts at 24 - 12 =
// 12.
TEST_F(RendererTest, LayoutTable)
{
    struct Case
    {
        const char* what;
        TextStyle style;
        int width, height, x, y;
        std::string text;
        std::vector<Box> boxes;
    };
    // Some rows by number. Pitch 3: b ends at 23 and 中 starts at 29, two pitches on, while c
    // starts at 52, one pitch after 中 ends at 49. Wrapping: e ends exactly at 50 and still fits,
    // so f is the first to move down. Third line: it would need 60 rows of 50. Cut column: margin
    // -10 moves the edge from 25 to 35, so c is laid out at 20 to 30 and loses its last 5 columns.
    // Wide character: margin 95 leaves 5 columns for a cell of 10.
    const Case cases[] = {
        { "single bytes are half the size wide",
          Style(20),
          100,
          40,
          0,
          0,
          "ab",
          { Cell(0, 0, 10, 20), Cell(10, 0, 10, 20) } },
        { "from the start point", Style(20), 100, 40, 5, 7, "a", { Cell(5, 7, 10, 20) } },
        { "pitch between characters, doubled after a double byte",
          Style(20),
          100,
          40,
          0,
          0,
          "<pitch=3>ab中c",
          { Cell(0, 0, 10, 20), Cell(13, 0, 10, 20), Cell(29, 0, 20, 20), Cell(52, 0, 10, 20) } },
        { "wrapping at the right edge",
          Style(20),
          50,
          40,
          0,
          0,
          "abcdef",
          { Cell(0, 0, 10, 20), Cell(10, 0, 10, 20), Cell(20, 0, 10, 20), Cell(30, 0, 10, 20),
            Cell(40, 0, 10, 20), Cell(0, 20, 10, 20) } },
        { "no wrap: drawing stops at the overflow",
          Style(20, 0),
          50,
          40,
          0,
          0,
          "abcdef",
          { Cell(0, 0, 10, 20), Cell(10, 0, 10, 20), Cell(20, 0, 10, 20), Cell(30, 0, 10, 20),
            Cell(40, 0, 10, 20) } },
        { "sizes share the line bottom",
          Style(12),
          100,
          40,
          0,
          0,
          "a<size=24>中",
          { Cell(6, 0, 24, 24), Cell(0, 12, 6, 12) } },
        { "break and the right margin",
          Style(20),
          100,
          60,
          0,
          0,
          "<rightmargin=30>ab<break>c",
          { Cell(0, 0, 10, 20), Cell(10, 0, 10, 20), Cell(0, 20, 10, 20) } },
        { "row space between lines",
          Style(20),
          100,
          60,
          0,
          0,
          "<rowspace=5>a<break>b",
          { Cell(0, 0, 10, 20), Cell(0, 25, 10, 20) } },
        { "left margin holds for the line and the next",
          Style(20),
          50,
          40,
          0,
          0,
          "<leftmargin=20>abcd",
          { Cell(20, 0, 10, 20), Cell(30, 0, 10, 20), Cell(40, 0, 10, 20), Cell(20, 20, 10, 20) } },
        { "no room for a third line",
          Style(20),
          30,
          50,
          0,
          0,
          "abcdefghi",
          { Cell(0, 0, 10, 20), Cell(10, 0, 10, 20), Cell(20, 0, 10, 20), Cell(0, 20, 10, 20),
            Cell(10, 20, 10, 20), Cell(20, 20, 10, 20) } },
        { "no room below the start", Style(20), 100, 40, 0, 25, "ab", {} },
        { "the last column is cut",
          Style(20),
          25,
          20,
          0,
          0,
          "<rightmargin=-10>abc",
          { Cell(0, 0, 10, 20), Cell(10, 0, 10, 20), Cell(20, 0, 5, 20) } },
        { "a lead byte at the very end is not read past",
          Style(20),
          100,
          40,
          0,
          0,
          "ab\x81",
          { Cell(0, 0, 10, 20), Cell(10, 0, 10, 20) } },
        { "a character wider than the margins leaves nothing",
          Style(20),
          100,
          200,
          0,
          0,
          "<rightmargin=95>ab",
          {} },
    };
    for (const Case& c : cases) {
        // Tags change the renderer's own style and the change outlasts the call, so without this a
        // margin or pitch from one row would shift the next.
        renderer.ApplyStyle(c.style);
        EXPECT_EQ(Boxes(c.width, c.height, c.x, c.y, c.text), c.boxes) << c.what;
    }
}

TEST_F(RendererTest, TagsThatAreTextAndTagsThatAreNot)
{
    struct Case
    {
        std::string text;
        std::size_t boxes;   // characters printed
        std::uint32_t first; // pixel of the first one
    };
    // Drawn pixels hold alpha, red, green and blue from the top byte down, while a colour number
    // in a tag has red in its low byte. That is why c=255 gives 0xFFFF0000.
    const std::uint32_t black = 0xFF000000;
    const std::uint32_t red = 0xFFFF0000;
    const std::uint32_t blue = 0xFF0000FF;
    // The six bytes before the pad and its 250 spaces put the closing bracket exactly 256 bytes
    // after the opening one. With one more space the tag turns into text, and its spaces leave
    // boxes too: 6 + 250 + 1 + 1, plus the x, makes 259.
    const std::string pad(250, ' ');
    const Case cases[] = {
        { "<c=255>red<>x", 6, red }, // "<>" is text, in the colour before it
        { "<color=255>r</color>b", 2, red },
        { "<rgb=0,0,255;>blue<rgb=1,2>", 13, blue }, // two parts: the tag is text
        { "<//>x", 1, black },
        { "<// note>x", 10, black },
        { "<foo;c=255>x", 12, black },          // the first unknown pair stops the tag
        { "<c=255;foo>x", 1, red },             // ... which still counts when one was applied
        { "<C=255>x", 1, red },                 // names are read in lower case
        { "<c=255" + pad + ">x", 1, red },      // '>' 256 bytes after the '<'
        { "<c=255" + pad + " >x", 259, black }, // 257 bytes: not a tag
        { "<c=255", 6, black },
    };
    for (const Case& c : cases) {
        renderer.ApplyStyle(Style(20));
        // The canvas is wide enough for the longest row, 259 characters of 10 pixels or 2590, so
        // nothing wraps or is lost for lack of room and the box count equals the characters
        // printed.
        const std::vector<Box> boxes = Boxes(3000, 30, 0, 0, c.text);
        // Stops the test on a wrong count, so that boxes[0] below is not read from an empty list.
        ASSERT_EQ(boxes.size(), c.boxes) << c.text;
        EXPECT_EQ(boxes[0].pixel, c.first) << c.text;
    }
}

TEST_F(RendererTest, FontTagsAndTheirRestores)
{
    struct Case
    {
        std::string text;
        std::vector<std::tuple<char, int, int, bool, bool>>
            fonts; // character, size, weight, italic, underline
    };
    // Bold without a value means weight 700, and a bold tag also drops italic and underline, as
    // the third row shows. A size above 300 is brought down to 300.
    const Case cases[] = {
        { "<bold>a</bold>b", { { 'a', 20, 700, false, false }, { 'b', 20, 400, false, false } } },
        { "<bold=600>a", { { 'a', 20, 600, false, false } } },
        { "<italic><underline>a<bold>b", { { 'a', 20, 400, true, true }, { 'b', 20, 700, false, false } } },
        { "<size=30>a</size>b", { { 'a', 30, 400, false, false }, { 'b', 20, 400, false, false } } },
        { "<size=400>a", { { 'a', 300, 400, false, false } } },
    };
    for (const Case& c : cases) {
        // Glyphs are cached per font, so a character and font already drawn by an earlier row
        // would not be rasterised again and would be absent from the record.
        renderer.Create(std::make_unique<BoxGlyphs>(&glyphs)); // an empty glyph cache
        renderer.ApplyStyle(Style(20));
        glyphs.renders.clear();
        Draw(400, 320, 0, 0, c.text);
        ASSERT_EQ(glyphs.renders.size(), c.fonts.size()) << c.text;
        for (std::size_t i = 0; i < c.fonts.size(); ++i) {
            const auto& [code, size, weight, italic, underline] = c.fonts[i];
            const RenderCall& r = glyphs.renders[i];
            EXPECT_EQ(r.code, code) << c.text;
            EXPECT_EQ(r.font.size, size) << c.text;
            EXPECT_EQ(r.font.weight, weight) << c.text;
            EXPECT_EQ(r.font.italic, italic) << c.text;
            EXPECT_EQ(r.font.underline, underline) << c.text;
        }
    }
    // A text whose size is already 300 draws nothing.
    TextStyle big = Style(20);
    big.size = 300;
    renderer.ApplyStyle(big);
    EXPECT_TRUE(Boxes(400, 400, 0, 0, "a").empty());
}

TEST_F(RendererTest, FontNamesAreCutOnACharacterBoundary)
{
    const std::string face(20, 'x');
    // The name between the quotes is 20 single bytes and six double-byte characters, 32 bytes in
    // all. A cut at 31 would keep the lead byte of 试 without its second byte, so the name has to
    // end after 测.
    std::string long_face = "\"" + face + "中文字体测试\"";
    Draw(100, 40, 0, 0, "<fontname=" + long_face + ">a");
    EXPECT_EQ(std::string(renderer.Style().face), face + "中文字体测"); // 30 bytes: the 11th would split
    ASSERT_FALSE(glyphs.renders.empty());
    EXPECT_EQ(glyphs.renders.back().font.face, face + "中文字体测");
}

// Over a pixel whose alpha is not 0, each channel becomes (new * c + old * (255 - c)) >> 8, and
// the larger of coverage and old alpha remains: 128 over 100 gives 128, 100 over 200 gives 200.
// For blue in the third row that is (50 * 128 + 40 * 127) >> 8 = 44. The shift divides by 256, so
// even full coverage over an opaque pixel ends one lower, 49 for 50.
TEST_F(RendererTest, BlendRule)
{
    struct Case
    {
        std::uint8_t coverage;
        std::uint32_t old;
        std::uint32_t expected;
    };
    // Colour 0x326496: red 0x96, green 0x64, blue 0x32.
    const Case cases[] = {
        { 255, 0x00000000, 0xFF966432 }, // alpha 0 takes the colour with alpha c
        { 128, 0x00ABCDEF, 0x80966432 },
        { 128, 0x64141E28,
          MakePixel((0x32 * 128 + 0x28 * 127) >> 8, (0x64 * 128 + 0x1E * 127) >> 8,
                    (0x96 * 128 + 0x14 * 127) >> 8, 128) },
        { 100, 0xC8000000, MakePixel((0x32 * 100) >> 8, (0x64 * 100) >> 8, (0x96 * 100) >> 8, 200) },
        { 255, 0xFFFFFFFF,
          MakePixel((0x32 * 255 + 255 * 0) >> 8, (0x64 * 255) >> 8, (0x96 * 255) >> 8, 255) },
    };
    for (const Case& c : cases) {
        RichTextRenderer r;
        // Coverage is fixed when the glyph source is made, so each row needs its own renderer and
        // source.
        r.Create(std::make_unique<BoxGlyphs>(nullptr, c.coverage));
        TextStyle s = Style(4);
        s.colour = 0x326496;
        r.ApplyStyle(s);
        std::vector<std::uint32_t> pixels(4 * 4, c.old);
        r.DrawText(pixels.data(), 4, 4, 0, 0, "a");
        // At size 4 the cell is 2 wide and 4 high, so its box is column 1 of rows 1 to 3. Row 1,
        // column 1 is the first covered pixel, and pixel 0 lies in the empty row and column.
        EXPECT_EQ(pixels[1 * 4 + 1], c.expected) << int(c.coverage) << " over " << std::hex << c.old;
        EXPECT_EQ(pixels[0], c.old); // coverage 0 leaves the pixel alone
    }
}

TEST_F(RendererTest, MeasureTextWithoutDrawing)
{
    struct Case
    {
        std::string text;
        int width, height;
    };
    // The width is that of the widest line plus the right margin, 10 + 7 = 17, and the height adds
    // up the tallest character of each line. An empty text still measures 1 high.
    const Case cases[] = {
        { "", 0, 1 },
        { "ab", 20, 20 },
        { "ab<break>中", 20, 40 },
        { "<rightmargin=7>a", 17, 20 },
        { "a<size=24>中", 34, 24 },
    };
    for (const Case& c : cases) {
        renderer.ApplyStyle(Style(20));
        glyphs.renders.clear();
        // Starting from -1, which no row expects, reveals an output that was never written.
        int w = -1;
        int h = -1;
        renderer.MeasureText(0, 0, c.text, w, h);
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
        // Nothing has been drawn in this test, so no glyph is cached; sizes must therefore come
        // from the font size alone.
        EXPECT_TRUE(glyphs.renders.empty());
    }
}

TEST_F(RendererTest, LinksAreRecordedCappedAndCleared)
{
    Draw(200, 40, 0, 0, "<Script:Open(3)>x");
    ASSERT_FALSE(renderer.Links().empty());
    // Link text is lowered like tag names, so a handler has to match it in lower case.
    EXPECT_EQ(renderer.Links().front(), "script:open(3)");
    EXPECT_EQ(renderer.LinkIndex(), 0);
    renderer.ClearLinks();
    EXPECT_TRUE(renderer.Links().empty());
    EXPECT_EQ(renderer.LinkIndex(), -1);

    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "<script:" + std::to_string(i) + ">";
    int w = 0;
    int h = 0;
    // Measuring records links as drawing does. The 300 links are all different, so the cap is
    // reached by number alone; those beyond it are dropped with a log message.
    renderer.MeasureText(0, 0, many, w, h);
    EXPECT_EQ(renderer.Links().size(), RichTextRenderer::kMaxLinks);
    EXPECT_TRUE(log.Has("文字链接过多,已忽略"));
}

TEST_F(RendererTest, EachGlyphIsRasterisedOncePerFont)
{
    Draw(400, 40, 0, 0, "aaaa中中a");
    Draw(400, 40, 0, 0, "a<bold>a");
    // The second call adds only the bold glyph, because the plain one is still cached from the
    // first call.
    ASSERT_EQ(glyphs.renders.size(), 3u); // 'a', '中', bold 'a'
    // 0xD6D0 is 中 in GBK, lead byte first. The narrow literals in these tests must therefore be
    // compiled to GBK bytes; in UTF-8 the character would be three bytes and the widths and codes
    // would not match.
    EXPECT_EQ(glyphs.renders[1].code, 0xD6D0);
    EXPECT_EQ(glyphs.renders[1].advance, 20);
    EXPECT_EQ(glyphs.renders[2].font.weight, 700);
    ASSERT_NE(renderer.Glyphs(), nullptr);
    EXPECT_EQ(renderer.Glyphs()->GlyphCount(), 3u);
}

TEST(RendererWithoutFonts, LaysOutButDrawsNothing)
{
    RecordingLog log;
    // With no factory, Create without an argument has no glyph source to use and returns false.
    // The fixture hands its own source to Create and so does not depend on this setting.
    SetGlyphSourceFactory(nullptr);
    RichTextRenderer renderer;
    EXPECT_FALSE(renderer.Create());
    EXPECT_TRUE(log.Has("字体创建错误，m_hBitmap==NULL||m_data==NULL"));
    renderer.SetFont(20, 400, "宋体", 0, 0);
    std::vector<std::uint32_t> pixels(100 * 40, 0);
    renderer.DrawText(pixels.data(), 100, 40, 0, 0, "ab");
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), 100 * 40);
    int w = 0;
    int h = 0;
    renderer.MeasureText(0, 0, "ab", w, h);
    // Layout works from the font size, so two single bytes still measure 2 * 10 without any
    // glyphs.
    EXPECT_EQ(w, 20);
}

// ---- caption fitting ----

TEST(FitCaption, Table)
{
    struct Case
    {
        std::string caption;
        int width, height, side, top, size;
        std::string fitted;
        int font, pitch, rowspace, x, y;
    };
    // The place centres the block. In the first row 13 + 26 + 22 + 26 = 87 leaves 13 on the right,
    // the pitch of 11 counting twice between double-byte characters, and (40 - 26) / 2 gives y 7.
    // In the second, 12 + 32 + 12 + 32 = 88 leaves 12 below.
    const Case cases[] = {
        { "中文", 100, 40, 0, 0, 0, "中文", 26, 11, 0, 13, 7 },
        { "中文字体", 100, 100, 0, 0, 0, "中文字体", 32, 2, 12, 16, 12 }, // two lines
        { "abcdefghijkl", 40, 20, 0, 0, 0, "ab..", 12, 1, 0, 6, 4 },      // shortened to the minimum size
        { "abcdefgh", 60, 30, 0, 0, 20, "ab..", 20, 2, 0, 7, 5 },         // a given size that does not fit
        { "中文", 10, 10, 0, 0, 20, "", 0, 0, 0, 0, 0 },                  // nothing fits
        { "", 100, 40, 0, 0, 0, "", 0, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        // FitCaption shortens the caption in place, down to empty when nothing fits, so it works
        // on a copy.
        std::string caption = c.caption;
        TextStyle style;
        const CaptionPlace place = FitCaption(c.width, c.height, caption, style, c.side, c.top, c.size);
        EXPECT_EQ(caption, c.fitted) << c.caption;
        EXPECT_EQ(place.x, c.x) << c.caption;
        EXPECT_EQ(place.y, c.y) << c.caption;
        if (c.fitted.empty())
            continue;
        EXPECT_EQ(style.size, c.font) << c.caption;
        EXPECT_EQ(style.pitch, c.pitch) << c.caption;
        EXPECT_EQ(style.rowspace, c.rowspace) << c.caption;
        // The left margin equals the start x so that a wrapped second line begins under the first.
        EXPECT_EQ(style.left_margin, c.x) << c.caption;
    }
}

TEST(FitCaption, ShorteningKeepsDoubleByteCharactersWhole)
{
    // The longer rows agree with giving up the last four bytes for two dots, and more when the cut
    // would split a character. 中文abc has 7 bytes: four off leaves 3, half of 文, so all three
    // letters go and 文 stays. Captions of three bytes get no dots, and two bytes stay as they are.
    // Repeated on abcdefghijkl, the rule gives 10, 8, 6 and then 4 bytes, the "ab.." of the table
    // above.
    const std::pair<std::string, std::string> cases[] = {
        { "中文字体测试", "中文字体.." },
        { "中文abc", "中文.." },
        { "ab中文", "ab.." },
        { "abc中", "a.." },
        { "中a", "中" },
        { "abc", "a" },
        { "ab", "ab" },
    };
    for (const auto& [in, out] : cases) {
        std::string caption = in;
        ShortenCaption(caption);
        EXPECT_EQ(caption, out) << in;
    }
}

TEST_F(RendererTest, TwoLineCaptionDrawsOnTwoLines)
{
    std::string caption = "中文字体";
    TextStyle style = Style(20);
    const CaptionPlace place = FitCaption(100, 100, caption, style, 0, 0, 0);
    // Pitch, row space and left margin travel in the style, so it must be applied before drawing
    // at the place. The second character starts at 16 + 32 + 4 = 52 and ends at 84; a third would
    // pass 100 and wraps to row 12 + 32 + 12 = 56.
    renderer.ApplyStyle(style);
    EXPECT_EQ(Boxes(100, 100, place.x, place.y, caption),
              (std::vector<Box> { Cell(16, 12, 32, 32), Cell(52, 12, 32, 32), Cell(16, 56, 32, 32),
                                  Cell(52, 56, 32, 32) }));
}

} // namespace

// A size-0 font takes no room, and a left margin beyond the canvas leaves a wrapped line no place
// to start: each new line must still take a row, so the layout ends at the canvas's bottom.
TEST_F(RendererTest, ZeroSizedLinesThatCannotStartEndAtTheBottom)
{
    renderer.ApplyStyle(Style(0));
    // The right edge is 48 - 5 = 43, left of the margin at 67. The unclosed tag at the end is
    // text, so more characters follow ab.
    const auto pixels = Draw(48, 32, 3, 1, "\x14\x01<leftmargin=67;rightmargin=5>ab<bre");
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), static_cast<std::ptrdiff_t>(pixels.size()));
    int w = -1, h = -1;
    // The drawn text left its margins in the style; this puts the starting style back.
    renderer.ApplyStyle(Style(0));
    // Measuring is given no canvas height, so this also checks that the layout ends without one.
    renderer.MeasureText(0, 0, "\x14\x01<leftmargin=67;rightmargin=5>ab<bre", w, h);
    EXPECT_GE(h, 0);
}
