/*
 * Checks how the program chooses its folders, turns names from outside into relative ones, finds
 * files without regard to case and loads two 16-byte keys. Tests on FolderTest work on real files
 * in a directory of their own; the rest compare values or ask the running process. Several tests
 * change environment variables, which the whole process shares, so tests that read them must not
 * run at the same time in one process. Plain literals are expected to hold GBK bytes and u8
 * literals UTF-8, so the expectations depend on the compiler's execution character set.
 */
#include "platform/Paths.h"
#include "platform/KeyFile.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory, removed again afterwards.
class FolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs apart and the test name keeps tests within a run
        // apart. A directory left behind under a reused id is cleared first, so no old file can
        // satisfy a lookup.
        m_dir = fs::temp_directory_path() / ("quli-paths-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Writes a file below the test directory, making its parent folders, and returns the full
    // path. The default mode is 0600 because key files open to group or others are refused. The
    // mode is set by chmod after writing, so the umask cannot alter the 0644 and 0620 that the
    // failure cases need.
    fs::path touch(const fs::path& relative, const std::string& bytes = "x", mode_t mode = 0600)
    {
        fs::path p = m_dir / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        ::chmod(p.c_str(), mode);
        return p;
    }

    fs::path m_dir;
};

} // namespace

TEST(Folders, DataAndSystemFolderRules)
{
    // The flag decides between the program's own folder (true) and the XDG data folder (false).
    // Results end in '/', so callers can append a file name directly.
    platform::FolderEnvironment env { "/home/u", "/xdg/data", "/xdg/config", "" };
    EXPECT_EQ(platform::data_folder_for("/opt/quli", true, env), "/opt/quli/");
    EXPECT_EQ(platform::data_folder_for("/opt/quli", false, env), "/xdg/data/quli/");
    EXPECT_EQ(platform::system_folder_for(env), "/xdg/config/quli-system/");

    // An explicit system folder is used as it stands: it outranks the XDG value and gets no
    // "quli-system" below it.
    env.quli_system_dir = "/srv/system";
    EXPECT_EQ(platform::system_folder_for(env), "/srv/system/");

    // Unset or relative XDG values fall back to the home folder.
    platform::FolderEnvironment bare { "/home/u", "relative", "", "" };
    EXPECT_EQ(platform::data_folder_for("/opt/quli", false, bare), "/home/u/.local/share/quli/");
    EXPECT_EQ(platform::system_folder_for(bare), "/home/u/.config/quli-system/");
}

TEST(Folders, EnvironmentValuesBecomeGbkPaths)
{
    const char* saved = std::getenv("QULI_SYSTEM_DIR");
    // The value is copied before setenv, which may invalidate the pointer from getenv. Afterwards
    // that pointer only tells whether the variable was set at all.
    const std::string before = saved ? saved : "";
    // File-system bytes (UTF-8) in the environment, GBK inside the program.
    ::setenv("QULI_SYSTEM_DIR", reinterpret_cast<const char*>(u8"/srv/大厅 目录"), 1);
    EXPECT_EQ(platform::system_folder(), "/srv/大厅 目录/");
    // A value no GBK path can name counts as unset.
    ::setenv("QULI_SYSTEM_DIR", "/srv/\xFF", 1);
    // The byte FF occurs in no UTF-8 text, so the conversion fails and the field stays empty.
    EXPECT_EQ(platform::FolderEnvironment::from_process().quli_system_dir, "");
    if (saved)
        ::setenv("QULI_SYSTEM_DIR", before.c_str(), 1);
    else
        ::unsetenv("QULI_SYSTEM_DIR");
}

TEST(Folders, ProgramFolderHoldsTheTestProgram)
{
    const std::string folder = platform::program_folder();
    EXPECT_EQ(folder.back(), '/');
    // Ties the test to the executable's name: renaming the test_platform target breaks this line.
    EXPECT_TRUE(fs::exists(folder + "test_platform"));
    EXPECT_EQ(platform::data_folder(), folder); // the build tree is writable
}

TEST(RelativeName, ChecksNamesFromOutside)
{
    struct Case
    {
        std::string raw;
        std::optional<std::string> expected;
    };
    // Backslashes count as separators, and "." and empty components drop out. A ".." component is
    // refused even where the path would stay inside, as in "a/..". The NUL case passes its length,
    // since the literal alone would end after "a".
    const Case cases[] = {
        { "skins\\skin1\\skin.ini", "skins/skin1/skin.ini" },
        { "a/./b//c", "a/b/c" },
        { "禱\\x", "禱/x" },              // B6 5C: the '\' inside the character stays
        { "..\\Kelf.ini", std::nullopt }, // climbing out
        { "a/../../b", std::nullopt },
        { "a/..", std::nullopt },
        { "/etc/passwd", std::nullopt }, // absolute
        { "\\\\host\\share", std::nullopt },
        { "C:\\Windows", std::nullopt }, // drive forms
        { "c:x", std::nullopt },
        { std::string("a\0b", 3), std::nullopt },
        { "", std::nullopt },
        { "./", std::nullopt },
        { "..x/y..", "..x/y.." }, // only whole ".." components are refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        auto name = platform::RelativeName::from_outside(c.raw);
        // Stops here on a mismatch, because the next step reads the expected value whenever a name
        // was returned.
        ASSERT_EQ(name.has_value(), c.expected.has_value());
        if (name) {
            EXPECT_EQ(name->text(), *c.expected);
        }
    }
    // Confirms that this source was compiled with GBK literals. In UTF-8 the character has no 5C
    // byte, and the case above would prove nothing.
    EXPECT_EQ(std::string("禱"), "\xB6\x5C");
}

TEST_F(FolderTest, FindsExistingPathsWithoutCase)
{
    touch("Skins/Skin1/SKIN.ini");
    // A neighbour that merely begins with the wanted name must not be taken for it.
    touch("Skins/Skin1/skin.ini.bak");
    touch("Sound/0Classic/Hu.wav");
    touch(fs::path(reinterpret_cast<const char*>(u8"表情/笑.bmp")));
    const std::string dir = m_dir.string() + "/";

    EXPECT_EQ(platform::find_below(dir, "skins\\skin1\\skin.INI"), dir + "Skins/Skin1/SKIN.ini");
    EXPECT_EQ(platform::find_below(dir, "SOUND/0classic/hu.WAV"), dir + "Sound/0Classic/Hu.wav");
    EXPECT_EQ(platform::find_below(dir, "表情\\笑.BMP"), dir + "表情/笑.bmp"); // GBK name, UTF-8 on disk
    EXPECT_EQ(platform::find_below(dir, "skins/skin2/skin.ini"), std::nullopt);
    // The path would lead to an existing file if resolved, yet ".." is refused before that counts.
    EXPECT_EQ(platform::find_below(dir, "skins/../skins/skin1/skin.ini"), std::nullopt);

    // An exact match wins over others that differ only in case.
    touch("Skins/Skin1/skin.ini");
    // Both SKIN.ini and skin.ini now exist, which needs a file system that tells case apart.
    EXPECT_EQ(platform::find_below(dir, "Skins/Skin1/skin.ini"), dir + "Skins/Skin1/skin.ini");
}

TEST_F(FolderTest, KeyFileLoadsBothKeys)
{
    // One file covers the tolerated forms: a comment line, CRLF endings, spaces around '=', a key
    // name in another case and a quoted value.
    fs::path file = touch("keys.ini", "; keys\r\n[KEYS]\r\nGame = 000102030405060708090a0b0c0d0e0f\r\n"
                                      "lobby=\"FFEEDDCCBBAA99887766554433221100\"\r\n");
    platform::KeyFileResult r = platform::KeyFile::load(file);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.keys->game[0], 0x00);
    // Digit pairs fill the array from left to right, so the last pair "0f" lands in byte 15.
    EXPECT_EQ(r.keys->game[15], 0x0F);
    EXPECT_EQ(r.keys->lobby[0], 0xFF);
    EXPECT_EQ(r.keys->lobby[15], 0x00);
}

TEST_F(FolderTest, KeyFileFailuresSayWhyWithoutTheKey)
{
    const std::string game = "Game=00112233445566778899aabbccddeeff\r\n";
    struct Case
    {
        const char* name;
        std::string bytes;
        mode_t mode;
        const char* message_part;
    };
    // The first two files have valid contents, so only their mode can cause the refusal. "short"
    // has 30 digits; "nothex" has 32 characters, but the last two are not hex. In "section" the
    // Game line stands outside [KEYS] and therefore does not count.
    const Case cases[] = {
        { "readable", "[KEYS]\r\n" + game + "Lobby=00112233445566778899aabbccddeeff\r\n", 0644,
          "group or others" },
        { "group", "[KEYS]\r\n" + game + "Lobby=00112233445566778899aabbccddeeff\r\n", 0620, "chmod 600" },
        { "nolobby", "[KEYS]\r\n" + game, 0600, "no key Lobby" },
        { "short", "[KEYS]\r\n" + game + "Lobby=00112233445566778899aabbccddee\r\n", 0600,
          "Lobby is not 32" },
        { "nothex", "[KEYS]\r\n" + game + "Lobby=00112233445566778899aabbccddeeXY\r\n", 0600,
          "Lobby is not 32" },
        { "section", "[OTHER]\r\n" + game, 0600, "no key Game" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::KeyFileResult r = platform::KeyFile::load(touch(c.name, c.bytes, c.mode));
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.message_part), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.name), std::string::npos) << r.error; // names the file
        // Both keys begin with these digits, so a message quoting either value from its start
        // would be caught.
        EXPECT_EQ(r.error.find("00112233"), std::string::npos) << r.error;
    }
    platform::KeyFileResult missing = platform::KeyFile::load(m_dir / "none.ini");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("missing"), std::string::npos);
    EXPECT_FALSE(platform::KeyFile::load(m_dir).ok()); // a folder
}

TEST_F(FolderTest, KeyFileLocation)
{
    ::unsetenv("QULI_KEYS");
    // Without the variable the file is keys.ini in the program folder; with it, the value names
    // the file itself, not a folder.
    EXPECT_EQ(platform::KeyFile::location("/opt/quli"), "/opt/quli/keys.ini");
    ::setenv("QULI_KEYS", (m_dir / "my.keys").c_str(), 1);
    EXPECT_EQ(platform::KeyFile::location("/opt/quli"), m_dir / "my.keys");
    ::unsetenv("QULI_KEYS");
}

TEST(KeyFile, HexDigits)
{
    // Exactly 32 digits in either case are accepted. The next two have 31 and 33, and the "0x"
    // form has 32 characters, but 'x' is no digit.
    EXPECT_TRUE(platform::KeyFile::parse_hex_key("0123456789abcdefABCDEF0123456789").has_value());
    EXPECT_FALSE(platform::KeyFile::parse_hex_key("0123456789abcdefABCDEF012345678").has_value());
    EXPECT_FALSE(platform::KeyFile::parse_hex_key("0123456789abcdefABCDEF01234567890").has_value());
    EXPECT_FALSE(platform::KeyFile::parse_hex_key("0x23456789abcdefABCDEF0123456789").has_value());
    EXPECT_FALSE(platform::KeyFile::parse_hex_key("").has_value());
}
