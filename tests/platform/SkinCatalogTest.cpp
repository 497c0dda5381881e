/*
 * Checks that a skin's ini file leads to the right bitmap files and palette colours, and that
 * colour text is parsed strictly. The fixture writes a small skin to disk, and each catalog test
 * loads it into a fresh catalog. A bitmap lookup tries the file named in the ini, then
 * "<name>.bmp", and reports separately whether no skin is loaded, nothing was found or the name
 * was refused.
 */
#include "platform/SkinCatalog.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using platform::SkinCatalog;
using Lookup = platform::SkinCatalog::Lookup;

// The directory name holds only the process id, so both tests of one process use the same path in
// turn; SetUp rebuilds it each time.
class SkinCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("quli-skin-catalog-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "Pictures");
        // The stream is a temporary, closed at the end of the statement, so the ini is complete on
        // disk before a test loads it.
        std::ofstream(m_dir / "skin.ini") << "[BitmapResource]\r\n"
                                             "SplitterVerBK=pictures\\ver.BMP\r\n"
                                             "Gone=missing.bmp\r\n"
                                             "Escape=..\\..\\etc\\passwd\r\n"
                                             "Rooted=/etc/passwd\r\n"
                                             "[Palette]\r\n"
                                             "Window=10 20 30\r\n"
                                             "Button=300 0 0\r\n";
        // Case differs on purpose from the ini's "pictures\ver.BMP", and the separator does too.
        touch("Pictures/Ver.bmp");
        touch("Gone.bmp");
        touch("TableCloth.BMP");
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    void touch(const char* name) { std::ofstream(m_dir / name) << "x"; }

    std::filesystem::path m_dir;
};

TEST_F(SkinCatalogTest, BitmapsByIniNameElsePlainNameWithoutRegardToCase)
{
    SkinCatalog catalog;
    // Before a load the answer is NoSkin, even for a name that will be found afterwards.
    EXPECT_EQ(catalog.bitmap_file("TableCloth").lookup, Lookup::NoSkin);
    ASSERT_TRUE(catalog.load(m_dir / "skin.ini"));
    struct Case
    {
        const char* name;
        Lookup lookup;
        const char* file;
    };
    // Refused covers both a bad path inside the ini (Escape, Rooted) and a bad name from the
    // caller ("../skin", empty). Escape does not fall back to "Escape.bmp" as Gone does.
    const Case cases[] = {
        { "SplitterVerBK", Lookup::Found, "Pictures/Ver.bmp" },
        { "splitterverbk", Lookup::Found, "Pictures/Ver.bmp" },
        { "TableCloth", Lookup::Found, "TableCloth.BMP" },
        { "Gone", Lookup::Found, "Gone.bmp" }, // the ini's file is missing: "<name>.bmp"
        { "Nothing", Lookup::Missing, "" },
        { "Escape", Lookup::Refused, "" },
        { "Rooted", Lookup::Refused, "" },
        { "../skin", Lookup::Refused, "" },
        { "", Lookup::Refused, "" },
    };
    for (const Case& k : cases) {
        SkinCatalog::BitmapFile found = catalog.bitmap_file(k.name);
        EXPECT_EQ(found.lookup, k.lookup) << k.name;
        if (k.lookup == Lookup::Found) {
            EXPECT_EQ(found.file, m_dir / k.file) << k.name;
        }
    }
}

TEST_F(SkinCatalogTest, PaletteColoursAndMissingSkins)
{
    SkinCatalog catalog;
    EXPECT_FALSE(catalog.load(m_dir / "none.ini"));
    // A directory can exist and still not load as a skin.
    EXPECT_FALSE(catalog.load(m_dir));
    EXPECT_FALSE(catalog.loaded());
    ASSERT_TRUE(catalog.load(m_dir / "skin.ini"));
    // Red sits in the lowest byte: 10, 20, 30 are 0A, 14, 1E, giving 0x1E140A.
    EXPECT_EQ(catalog.palette_colour("window"), 0x1E140Au);
    // Red is 300, above 255, so the entry yields no colour rather than a clamped one.
    EXPECT_EQ(catalog.palette_colour("Button"), std::nullopt);
    EXPECT_EQ(catalog.palette_colour("Text"), std::nullopt);
    catalog.clear();
    EXPECT_EQ(catalog.palette_colour("Window"), std::nullopt);
}

TEST(ParseRgbTriple, OnlyThreeNumbersUpTo255)
{
    struct Case
    {
        const char* text;
        std::optional<std::uint32_t> colour;
    };
    // Spaces and tabs separate the numbers, and extra ones are ignored. "255 0 128" gives FF in
    // the low byte and 80 in the high one, 0x8000FF. Commas, signs and a fourth number make the
    // text invalid.
    const Case cases[] = {
        { "1 2 3", 0x030201u },      { "  255\t0 128 ", 0x8000FFu }, { "0 0 0", 0u },
        { "256 0 0", std::nullopt }, { "1 2", std::nullopt },        { "1 2 3 4", std::nullopt },
        { "1,2,3", std::nullopt },   { "-1 2 3", std::nullopt },     { "", std::nullopt },
        { "a b c", std::nullopt },
    };
    for (const Case& k : cases)
        EXPECT_EQ(platform::parse_rgb_triple(k.text), k.colour) << k.text;
}

} // namespace
