/*
 * Checks a GBK-aware INI reader and writer at two levels: IniFile, which parses, looks up and
 * edits text in memory, and the profile functions, which do one load, lookup or save per call on a
 * path. The in-memory tests run small tables of cases through parse() and then find(), get_int()
 * or set(), comparing text() byte for byte after an edit. The IniFileOnDisk tests give each case a
 * scratch directory and look at the raw bytes, the mode and the directory listing after a write.
 * Bytes 0x5C and 0x5D inside GBK pairs run through both levels, since a bytewise scan would take
 * them for '\' and ']'.
 */
#include "platform/IniFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::IniFile;

// "礬" is B5 5C and "癩" B0 5D in GBK: a trail byte that is '\' and one that is ']'.
const std::string backslash_trail = "礬";
const std::string bracket_trail = "癩";

// Shared by the read, edit and save tests, which search it for exact substrings, so a changed line
// here must be changed there too. The second [gameset] with Music=7 is a decoy: a lookup or write
// that reached it would show that the first section no longer wins.
const char* const sample = "; settings of the game\r\n"
                           "[GAMESET]\r\n"
                           "Music = 1\r\n"
                           "  silence=0  \r\n"
                           "\r\n"
                           "[Skin]\r\n"
                           "Path=skins\\礬\\skin.ini\r\n"
                           "Quoted=\"  a b  \"\r\n"
                           "Single='x'\r\n"
                           "Half=\"x\r\n"
                           "NoValue=\r\n"
                           "[癩房]\r\n"
                           "Name=癩\r\n"
                           "[gameset]\r\n"
                           "Music=7\r\n";

// Gives each test an empty directory of its own. The process id and the test name in the path keep
// test processes that run at the same time apart.
class IniFileOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("quli-ini-" + std::to_string(::getpid()) + "-" + info->name());
        // Clears what a run with the same process id may have left behind if it ended before
        // TearDown.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path file(const char* name) const { return m_dir / name; }
    static void write(const std::filesystem::path& p, const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the caller goes on. Binary mode keeps CRLF and GBK bytes as given.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string read(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path m_dir;
};

} // namespace

TEST(IniFile, GbkTestLiteralsHoldDelimiterTrailBytes)
{
    // The other tests build on these two byte pairs. With another execution charset the literals
    // would hold no 0x5C or 0x5D trail byte, and the delimiter cases would pass without testing
    // anything.
    EXPECT_EQ(backslash_trail, "\xB5\x5C");
    EXPECT_EQ(bracket_trail, "\xB0\x5D");
}

TEST(IniFile, ReadsValuesAsTheProfileCallDoes)
{
    IniFile ini = IniFile::parse(sample);
    struct Case
    {
        std::string section;
        std::string key;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        { "GAMESET", "Music", "1" },       // blanks around '=' dropped
        { "gameset", "MUSIC", "1" },       // names without case; first section wins
        { " GameSet ", " Silence ", "0" }, // the caller's names are trimmed too
        { "SKIN", "Path", "skins\\" + backslash_trail + "\\skin.ini" }, // '\' trail byte kept
        { "SKIN", "Quoted", "  a b  " },                                // outer quotes removed, inside kept
        { "SKIN", "Single", "x" },
        { "SKIN", "Half", "\"x" }, // unmatched quote stays
        { "SKIN", "NoValue", "" },
        { "SKIN", "Missing", std::nullopt },
        { "NOSUCH", "Music", std::nullopt },
        { bracket_trail + "房", "Name", bracket_trail },       // ']' trail byte inside a section name
        { "GAMESET", "; settings of the game", std::nullopt }, // comments are not keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section + "/" + c.key);
        EXPECT_EQ(ini.find(c.section, c.key), c.expected);
    }
    EXPECT_EQ(ini.get_string("SKIN", "Missing", "def"), "def");
}

TEST(IniFile, IntegersFromLeadingDigits)
{
    struct Case
    {
        const char* value;
        int expected;
    };
    // A value with no leading digits counts as 0, and just the empty one yields the default 99.
    // Digits wrap modulo 2 to the 32nd: 4294967295 is 0xFFFFFFFF, read as -1, and 4294967296 comes
    // back to 0. "0x10" stops at the 'x' and gives 0.
    const Case cases[] = {
        { "42", 42 }, { "  17", 17 }, { "-5", -5 }, { "+8", 8 },          { "12abc", 12 },     { "abc", 0 },
        { "-", 0 },   { "0x10", 0 },  { "", 99 },   { "4294967295", -1 }, { "4294967296", 0 }, { "3.9", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(platform::profile_value_to_int(c.value, 99), c.expected);
        // The same value must give the same number when it comes through a parsed line, where the
        // blanks of "  17" stand after the '='.
        IniFile ini = IniFile::parse(std::string("[A]\r\nk=") + c.value + "\r\n");
        EXPECT_EQ(ini.get_int("a", "K", 99), c.expected);
    }
    EXPECT_EQ(IniFile::parse("[A]\r\n").get_int("A", "k", -3), -3);
}

TEST(IniFile, WritingAKeyKeepsEveryOtherByte)
{
    IniFile ini = IniFile::parse(sample);
    ASSERT_TRUE(ini.set("skin", "PATH", "skins\\skin2\\skin.ini"));
    std::string expected = sample;
    // The expected text is the sample with this one line swapped. The key keeps the file's
    // spelling "Path" although the caller wrote "PATH".
    expected.replace(expected.find("Path=skins\\礬\\skin.ini"),
                     std::string("Path=skins\\礬\\skin.ini").size(), "Path=skins\\skin2\\skin.ini");
    EXPECT_EQ(ini.text(), expected);
}

TEST(IniFile, NewKeysAndSectionsGoWhereTheyBelong)
{
    struct Case
    {
        const char* before;
        const char* section;
        const char* key;
        const char* after;
    };
    const Case cases[] = {
        // New key after the section's last line, before the blank line that parts sections.
        { "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "a", "z", "[A]\r\nx=1\r\nz=9\r\n\r\n[B]\r\ny=2\r\n" },
        { "[A]\r\n[B]\r\n", "A", "z", "[A]\r\nz=9\r\n[B]\r\n" },
        // New section at the end; a last line without an ending gets one first.
        { "[A]\r\nx=1", "B", "k", "[A]\r\nx=1\r\n[B]\r\nk=9\r\n" },
        { "", "B", "k", "[B]\r\nk=9\r\n" },
        // A file of bare LF endings keeps them.
        { "[A]\nx=1\n", "A", "y", "[A]\nx=1\ny=9\n" },
        { "[A]\nx=1\n", "A", "x", "[A]\nx=9\n" },
        // The first of two same-named sections is written.
        { "[A]\r\nx=1\r\n[a]\r\nx=2\r\n", "A", "x", "[A]\r\nx=9\r\n[a]\r\nx=2\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        IniFile ini = IniFile::parse(c.before);
        ASSERT_TRUE(ini.set(c.section, c.key, "9"));
        EXPECT_EQ(ini.text(), c.after);
    }
}

TEST(IniFile, RefusesWritesThatWouldChangeTheLines)
{
    // Each row breaks one rule for a value, section or key. "A\xB0" ends in a lone lead byte:
    // written as a header, B0 would pair with the closing 5D into one character, and the section
    // name would have no end.
    const char* const bad[][3] = {
        { "A", "k", "one\r\n[B]" }, { "A", "k", "x\ny" },  { "A\n", "k", "v" },   { "A]", "k", "v" },
        { "A", "k=1", "v" },        { "A", "[k", "v" },    { "A", ";k", "v" },    { "", "k", "v" },
        { "A", "  ", "v" },         { "A\xB0", "k", "v" }, { "A", "k\xB0", "v" },
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(std::string(b[0]) + "/" + b[1] + "/" + b[2]);
        IniFile ini;
        EXPECT_FALSE(ini.set(b[0], b[1], b[2]));
        EXPECT_EQ(ini.text(), "");
    }
    IniFile ini;
    // The explicit length of 3 carries the NUL into the value; a plain C string would end at "a"
    // and be accepted.
    EXPECT_FALSE(ini.set("A", "k", std::string_view("a\0b", 3)));
    // A ']' that is a trail byte is part of a character, not the end of the name.
    EXPECT_TRUE(ini.set(bracket_trail, "k", backslash_trail));
    EXPECT_EQ(ini.find(bracket_trail, "K"), backslash_trail);
}

TEST_F(IniFileOnDisk, ProfileCallsOnFiles)
{
    auto path = file("Quli.ini");
    // Missing file: defaults, and nothing is created by reading.
    EXPECT_EQ(platform::profile_string(path, "SKIN", "Path", "none  ", 260), "none");
    EXPECT_EQ(platform::profile_int(path, "GAMESET", "Music", 5), 5);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Writing creates the file and section, with CRLF endings.
    ASSERT_TRUE(platform::write_profile_string(path, "GAMESET", "Music", "0"));
    ASSERT_TRUE(platform::write_profile_string(path, "SKIN", "Path", "skins\\" + backslash_trail));
    EXPECT_EQ(read(path), "[GAMESET]\r\nMusic=0\r\n[SKIN]\r\nPath=skins\\" + backslash_trail + "\r\n");
    EXPECT_EQ(platform::profile_int(path, "gameset", "music", 5), 0);

    // Values longer than the buffer are cut on a character boundary: "skins\" + one pair = 8 bytes.
    EXPECT_EQ(platform::profile_string(path, "SKIN", "Path", "", 8), "skins\\");
    // The size counts the terminator: 6 bytes of "skins\" plus a 2-byte pair plus NUL make 9. A
    // size of 8 leaves room for 7 bytes, which would halve the pair, so the cut falls back to 6.
    EXPECT_EQ(platform::profile_string(path, "SKIN", "Path", "", 9), "skins\\" + backslash_trail);
    char buffer[8];
    // The returned length leaves out the terminator.
    EXPECT_EQ(platform::profile_string(path, "SKIN", "Path", "", buffer, sizeof buffer), 6u);
    EXPECT_STREQ(buffer, "skins\\");
    EXPECT_EQ(platform::profile_string(path, "SKIN", "Path", "", 0), "");
}

TEST_F(IniFileOnDisk, SaveKeepsCommentsAndModeOfAnExistingFile)
{
    auto path = file("skin.ini");
    write(path, sample);
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(platform::write_profile_string(path, "GAMESET", "Music", "3"));
    std::string expected = sample;
    // 9 is the length of "Music = 1". A rewritten line loses the blanks around '=', while the
    // lines around it stay as they were.
    expected.replace(expected.find("Music = 1"), 9, "Music=3");
    EXPECT_EQ(read(path), expected);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits. The mode set above must survive the save, even if the
    // content is written to a new file first.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(IniFileOnDisk, UnreadableFileIsNotOverwritten)
{
    auto folder = file("a-folder");
    std::filesystem::create_directories(folder);
    // A path that exists but cannot be read is a failure, unlike a missing file, which a write
    // treats as empty and creates.
    EXPECT_FALSE(IniFile::load(folder).has_value());
    EXPECT_FALSE(platform::write_profile_string(folder, "A", "k", "v"));
    EXPECT_EQ(platform::profile_int(folder, "A", "k", 4), 4);

    auto big = file("big.ini");
    // The two lines before the filler take 10 bytes, so the file is 10 bytes over the limit.
    write(big, "[A]\r\nk=1\r\n" + std::string(IniFile::max_file_bytes, ';'));
    EXPECT_FALSE(IniFile::load(big).has_value());
    // Had the write gone on from an empty text after the failed load, it would have replaced the
    // whole file with one key.
    EXPECT_FALSE(platform::write_profile_string(big, "A", "k", "2"));
}
