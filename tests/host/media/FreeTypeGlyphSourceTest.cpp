// The FreeType glyph source: the face map, the files fontconfig finds, goldens of a few glyphs
// (pinned to FreeType 2.12.1 and the Debian files wqy-zenhei.ttc, face 1, and ukai.ttc), the synthetic
// styles, and a PNG of marked-up GBK text drawn by the engine's renderer through it.

#include "host/media/FreeTypeGlyphSource.h"
#include "host/media/FaceMap.h"

#include "engine/text/RichTextRenderer.h"
#include "tests/engine/SceneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>

using namespace media;

namespace {

constexpr const char* kFreeTypeVersion = "2.12.1";
constexpr const char* kZenHeiFile = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr const char* kUKaiFile = "/usr/share/fonts/truetype/arphic/ukai.ttc";

struct Ink
{
    int left { 1 << 20 }, top { 1 << 20 }, right { -1 }, bottom { -1 };
    long sum { 0 };
};

Ink InkOf(const engine::GlyphCoverage& g)
{
    Ink ink;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (int c = g.coverage[static_cast<std::size_t>(y) * g.width + x]) {
                ink.sum += c;
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

engine::GlyphCoverage Render(FreeTypeGlyphSource& source, const char* face, int size, int weight, bool italic,
                             bool underline, std::uint16_t code, int advance)
{
    EXPECT_TRUE(source.set_font(engine::FontSpec { face, size, weight, italic, underline }));
    engine::GlyphCoverage glyph;
    source.render(code, advance, glyph);
    return glyph;
}

TEST(FaceMap, GameFacesToLinuxFamilies)
{
    EXPECT_EQ(FamilyForFace("宋体"), kDefaultFamily);
    EXPECT_EQ(FamilyForFace("System"), kDefaultFamily);
    EXPECT_EQ(FamilyForFace("黑体"), kDefaultFamily);
    EXPECT_EQ(FamilyForFace("楷体_GB2312"), kKaiFamily);
    EXPECT_EQ(FamilyForFace("Arial"), kDefaultFamily);
    EXPECT_EQ(FamilyForFace(""), kDefaultFamily);
}

TEST(FaceMap, FontconfigFindsTheInstalledFiles)
{
    auto zenhei = FindFontFile(kDefaultFamily);
    auto ukai = FindFontFile(kKaiFamily);
    ASSERT_TRUE(zenhei && ukai);
    EXPECT_EQ(zenhei->path, kZenHeiFile);
    EXPECT_EQ(ukai->path, kUKaiFile);
    EXPECT_TRUE(FindFontFile("No Such Family").has_value()); // the best match stands in
}

// Goldens of FreeType 2.12.1 on the two Debian font files; another version or file may place
// pixels slightly differently, so the comparison allows one pixel and 3% of the ink.
TEST(FreeTypeGoldens, GlyphsOfZenHeiAndUKai)
{
    if (FreeTypeGlyphSource::Version() != kFreeTypeVersion || !std::filesystem::exists(kZenHeiFile) ||
        !std::filesystem::exists(kUKaiFile))
        GTEST_SKIP() << "goldens are for FreeType " << kFreeTypeVersion << " with " << kZenHeiFile << " and "
                     << kUKaiFile << "; this is FreeType " << FreeTypeGlyphSource::Version();
    struct Case
    {
        const char* face;
        int weight;
        bool italic, underline;
        std::uint16_t code;
        int advance;
        Ink golden;
        const char* file;
    };
    const Case cases[] = {
        { "宋体", 400, false, false, 0xD6D0, 20, { 1, 0, 17, 17, 19344 }, kZenHeiFile }, // 中
        { "宋体", 400, false, false, 'g', 10, { 1, 4, 8, 19, 14731 }, kZenHeiFile },
        { "宋体", 700, false, true, 'A', 10, { 0, 0, 9, 19, 21857 }, kZenHeiFile },
        { "楷体_GB2312", 400, true, false, 0xD6D0, 20, { 5, 1, 18, 19, 12510 }, kUKaiFile },
    };
    FreeTypeGlyphSource source;
    for (const Case& c : cases) {
        const engine::GlyphCoverage g =
            Render(source, c.face, 20, c.weight, c.italic, c.underline, c.code, c.advance);
        EXPECT_EQ(source.FontPath(), c.file);
        ASSERT_EQ(g.width, c.advance);
        ASSERT_EQ(g.height, 20);
        const Ink ink = InkOf(g);
        EXPECT_NEAR(ink.left, c.golden.left, 1) << c.code;
        EXPECT_NEAR(ink.top, c.golden.top, 1) << c.code;
        EXPECT_NEAR(ink.right, c.golden.right, 1) << c.code;
        EXPECT_NEAR(ink.bottom, c.golden.bottom, 1) << c.code;
        EXPECT_NEAR(ink.sum, c.golden.sum, c.golden.sum * 3 / 100) << c.code;
    }
}

TEST(FreeTypeGlyphSource, StylesAndFallbacks)
{
    FreeTypeGlyphSource source;
    ASSERT_TRUE(source.ok());
    const Ink regular = InkOf(Render(source, "宋体", 24, 400, false, false, 0xD6D0, 24));
    const Ink bold = InkOf(Render(source, "宋体", 24, 700, false, false, 0xD6D0, 24));
    EXPECT_GT(bold.sum, regular.sum * 6 / 5);
    // Everything stays inside the cell: a 'g' keeps its descender.
    const engine::GlyphCoverage g = Render(source, "宋体", 24, 400, false, false, 'g', 12);
    EXPECT_GT(InkOf(g).bottom, 24 * 3 / 4);
    // Underline: one row covered all across the cell.
    const engine::GlyphCoverage u = Render(source, "宋体", 24, 400, false, true, 'a', 12);
    bool full_row = false;
    for (int y = 0; y < u.height; ++y)
        full_row =
            full_row || std::all_of(u.coverage.begin() + y * u.width, u.coverage.begin() + (y + 1) * u.width,
                                    [](std::uint8_t c) { return c == 255; });
    EXPECT_TRUE(full_row);
    // Italic: the top of 'l' lies further right than its foot.
    const engine::GlyphCoverage l = Render(source, "宋体", 24, 400, true, false, 'l', 12);
    auto centre = [&l](int y) {
        long sum = 0;
        long weighted = 0;
        for (int x = 0; x < l.width; ++x) {
            sum += l.coverage[static_cast<std::size_t>(y) * l.width + x];
            weighted += static_cast<long>(x) * l.coverage[static_cast<std::size_t>(y) * l.width + x];
        }
        return sum ? static_cast<double>(weighted) / sum : -1.0;
    };
    const Ink li = InkOf(l);
    const int quarter = (li.bottom - li.top) / 4;
    EXPECT_GT(centre(li.top + quarter), centre(li.bottom - quarter) + 1.0);
    // Bytes that are not GBK, and a size of 0, give a cell without a crash.
    const engine::GlyphCoverage bad = Render(source, "宋体", 16, 400, false, false, 0x80FF, 16);
    EXPECT_EQ(bad.coverage.size(), 16u * 16u);
    const engine::GlyphCoverage none = Render(source, "宋体", 0, 400, false, false, 'a', 0);
    EXPECT_TRUE(none.coverage.empty());
}

// The line a player sees: two sizes, bold, a coloured link, on a light panel. The PNG is
// written to the build tree; the pixel checks below pin what it must show.
TEST(FreeTypeGlyphSource, GbkTextPicture)
{
    InstallFreeTypeGlyphs();
    engine::RichTextRenderer renderer;
    ASSERT_TRUE(renderer.Create());
    renderer.SetFont(16, 400, "宋体", 0, 0);
    renderer.SetColour(0x202020);
    engine::TextStyle style;
    renderer.GetStyle(style);
    style.wrap = 1;
    renderer.ApplyStyle(style);
    constexpr int kWidth = 420;
    constexpr int kHeight = 90;
    std::vector<std::uint32_t> pixels(kWidth * kHeight, engine::MakePixel(0xF0, 0xF8, 0xFF, 255));
    const std::string text = "<leftmargin=8>东风打出<size=28><bold>胡牌</bold></size>，请看"
                             "<script:rules><c=16711680;underline>规则说明</underline><c=2105376>。"
                             "<break><size=24>麻将 Mahjong 2.0";
    renderer.DrawText(pixels.data(), kWidth, kHeight, 8, 6, text);
    const std::string path = std::string(QULI_BINARY_DIR) + "/tests/rich_text_gbk.png";
    ASSERT_TRUE(scene_fixtures::WritePng(path, pixels.data(), kWidth, kHeight));

    auto count = [&](int x0, int y0, int x1, int y1, auto pred) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += pred(pixels[static_cast<std::size_t>(y) * kWidth + x]) ? 1 : 0;
        return n;
    };
    auto dark = [](std::uint32_t p) { return engine::PixelRed(p) < 100 && engine::PixelGreen(p) < 100; };
    auto blue = [](std::uint32_t p) { return engine::PixelBlue(p) > 200 && engine::PixelRed(p) < 120; };
    // First line: the 28-pixel characters reach the line top, the 16-pixel ones start 12 below.
    EXPECT_GT(count(72, 6, 128, 14, dark), 10); // 胡牌 (x 8 + 4 × 16)
    EXPECT_EQ(count(8, 6, 72, 17, dark), 0);    // 东风打出 above their top
    EXPECT_GT(count(8, 18, 72, 34, dark), 60);
    // The link is blue and underlined.
    EXPECT_GT(count(176, 18, 240, 34, blue), 60);
    EXPECT_EQ(count(8, 18, 176, 34, blue), 0);
    ASSERT_EQ(renderer.Links().size(), 2u); // once per pass
    EXPECT_EQ(renderer.Links()[0], "script:rules");
    // Second line: the 24-pixel text below the first line.
    EXPECT_GT(count(8, 40, 300, 64, dark), 200);
    engine::SetGlyphSourceFactory(nullptr);
}

} // namespace
