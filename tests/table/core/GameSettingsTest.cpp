/*
 * Runs GameSettings against a real Quli.ini in a temporary folder that is made anew for each test.
 * A test writes the raw bytes of the file, or leaves it missing, then reads settings, scene
 * settings and AI weights through the class and compares them with the expected values. The write
 * test goes the other way as well and looks at the text left in the file. Together they fix the
 * defaults, the survival of foreign lines, the treatment of unusable style values and the bounds
 * on numbers.
 */
#include "table/core/GameSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace table;

namespace {

// Fixture that owns the folder. Nothing writes the ini file beforehand, so a test that skips
// write() sees a missing file.
class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test programs running side by side, and the
        // tests within one, out of each other's files.
        m_dir = std::filesystem::temp_directory_path() /
                ("quli-settings-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left, which would otherwise
        // spoil the missing-file test.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Gives the path without creating anything.
    std::filesystem::path file() const { return m_dir / "Quli.ini"; }
    // Binary mode keeps \r\n as written on any platform. The temporary stream closes at the end of
    // the statement, so the bytes are in the file before a reader opens it; earlier content is
    // replaced.
    void write(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }
    // Returns the file byte for byte, line ends included, or an empty string when it cannot be
    // opened.
    std::string read() const
    {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path m_dir;
};

} // namespace

TEST_F(Settings, MissingFileGivesEveryDefault)
{
    const GameSettings settings(file());
    const AppSettings app = settings.ReadSettings();
    EXPECT_EQ(app.quick_catch, 1);
    EXPECT_EQ(app.silence, 0);
    EXPECT_EQ(app.reject_kan_pai_ask, 0);
    const SceneSettings scene = settings.ReadSceneSettings();
    // A new install names both installed styles, so that the skin button changes the look.
    EXPECT_EQ(scene.styles, (std::array<std::string, 3> { "Classic", "Ocean", "Classic" }));
    EXPECT_EQ(scene.style_index, 0);
    EXPECT_EQ(scene.music, 0);
    EXPECT_EQ(scene.robot, 0);
    const AIWeights w = settings.ReadAIWeights();
    // Gathered into one vector so that a failure prints all ten weights together, in the order of
    // the expected list.
    EXPECT_EQ(std::vector<int>(
                  { w.shape, w.shun, w.jiang, w.pnpn, w.gang, w.jiang258, w.w258, w.feng, w.qidui, w.use }),
              std::vector<int>({ 1, 50, 100, 200, 205, 20, 100, 100, 200, 5 }));
    EXPECT_FALSE(std::filesystem::exists(file())) << "reading creates nothing";
}

TEST_F(Settings, WritesDecimalTextAndKeepsOtherLines)
{
    // The seed has a comment, two sections with unrelated keys and one style name, but neither a
    // [GAMESET] section nor a Default key, so the writes have to add both without disturbing the
    // rest.
    write("; 设置\r\n[SKIN]\r\nPath=皮肤\\skin.ini\r\nStyle1=绿色\r\n[ADVERT]\r\nWWW3=http://a/b\r\n");
    const GameSettings settings(file());
    ASSERT_TRUE(settings.WriteSettings({ .quick_catch = 0, .silence = 1, .reject_kan_pai_ask = 1 }));
    // Both arguments are 1, and both come back below as style_index and music.
    ASSERT_TRUE(settings.WriteSceneSettings(1, 1));
    const std::string text = read();
    EXPECT_NE(text.find("; 设置\r\n"), std::string::npos);
    EXPECT_NE(text.find("Path=皮肤\\skin.ini\r\n"), std::string::npos);
    EXPECT_NE(text.find("WWW3=http://a/b\r\n"), std::string::npos);
    EXPECT_NE(text.find("Silence=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("Default=1\r\n"), std::string::npos);

    const AppSettings app = settings.ReadSettings();
    EXPECT_EQ(app.quick_catch, 0);
    EXPECT_EQ(app.silence, 1);
    EXPECT_EQ(app.reject_kan_pai_ask, 1);
    const SceneSettings scene = settings.ReadSceneSettings();
    EXPECT_EQ(scene.style_index, 1);
    EXPECT_EQ(scene.music, 1);
    EXPECT_EQ(scene.styles[1], "绿色") << "a GBK style name comes back byte for byte";
    // Style0 is not in the file, so its default stands beside the Style1 that was read.
    EXPECT_EQ(scene.styles[0], "Classic");
}

TEST_F(Settings, BadStyleValuesFallBack)
{
    // One style value of each sort: a parent-folder name, a name with a backslash, and an empty
    // one. Default=7 lies outside the three styles, 0 to 2, and falls back to 0.
    write("[SKIN]\r\nStyle0=..\r\nStyle1=a\\b\r\nStyle2=\r\nDefault=7\r\n[AI]\r\nbn_Robot=1\r\nweight_Shun="
          "9\r\n");
    const GameSettings settings(file());
    const SceneSettings scene = settings.ReadSceneSettings();
    EXPECT_EQ(scene.styles[0], "Classic");
    EXPECT_EQ(scene.styles[1], "Ocean") << "a bad name falls back to its key's default";
    EXPECT_EQ(scene.styles[2], "") << "an empty style is kept: the style cycle skips it";
    EXPECT_EQ(scene.style_index, 0);
    EXPECT_EQ(scene.robot, 1);
    EXPECT_EQ(settings.ReadAIWeights().shun, 9);
    // Replaces the whole file, to try an index below the range as well.
    write("[SKIN]\r\nDefault=-1\r\n");
    EXPECT_EQ(settings.ReadSceneSettings().style_index, 0);
}

// Extreme numbers in every numeric key: those that are added up or index are bounded where read.
TEST_F(Settings, ExtremeNumbersAreBoundedWhereTheyAreRead)
{
    // Key names as spelled in the file, mixed case included. Their order does not matter, because
    // a round gives all of them the same value.
    const char* weight_keys[] = { "weight_shape", "weight_Shun",     "weight_Jiang", "weight_PnPn",
                                  "weight_Gang",  "weight_258Jiang", "weight_258",   "weight_Feng",
                                  "weight_7dui",  "weight_use" };
    // The flags keep the value read (only zero or not matters); the rest is bounded.
    const struct
    {
        // One text per case, with what it must become as a flag, a style index and a weight. Flags
        // come back as parsed, an index outside 0 to 2 becomes 0, and a weight is held within plus
        // or minus kLimit. So 100000 passes as a weight but not as a style, and 4294967295, which
        // is 2^32 - 1, wraps to -1 before any bound applies.
        const char* value;
        int flag;
        int style;
        int weight;
    } cases[] = {
        { "2147483647", 2147483647, 0, AIWeights::kLimit },
        { "-2147483648", -2147483647 - 1, 0, -AIWeights::kLimit },
        { "4294967295", -1, 0, -1 }, // the reader wraps as the profile calls do
        { "-1", -1, 0, -1 },
        { "100000", 100000, 0, 100000 },
        { "2", 2, 2, 2 },
        { "0", 0, 0, 0 },
    };
    // Each round puts the case's text under every key, so a key read without its bound shows up by
    // itself in the compared vectors.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string ini = "[GAMESET]\r\n";
        for (const char* key : { "QuickCatch", "Silence", "RejectKanPaiAsk", "Music" })
            ini += std::string(key) + "=" + c.value + "\r\n";
        ini += std::string("[SKIN]\r\nDefault=") + c.value + "\r\n[AI]\r\nbn_Robot=" + c.value + "\r\n";
        for (const char* key : weight_keys)
            ini += std::string(key) + "=" + c.value + "\r\n";
        write(ini);
        const GameSettings settings(file());
        const AppSettings app = settings.ReadSettings();
        EXPECT_EQ(std::vector<int>({ app.quick_catch, app.silence, app.reject_kan_pai_ask }),
                  std::vector<int>(3, c.flag));
        const SceneSettings scene = settings.ReadSceneSettings();
        EXPECT_EQ(scene.music, c.flag);
        EXPECT_EQ(scene.robot, c.flag);
        EXPECT_EQ(scene.style_index, c.style);
        const AIWeights w = settings.ReadAIWeights();
        EXPECT_EQ(std::vector<int>({ w.shape, w.shun, w.jiang, w.pnpn, w.gang, w.jiang258, w.w258, w.feng,
                                     w.qidui, w.use }),
                  std::vector<int>(10, c.weight));
    }
}

TEST_F(Settings, WriteIntoAnUnwritableFolderReportsFailure)
{
    // The parent folder does not exist, so the file cannot be created. The write has to report
    // that by returning false; the values passed do not matter.
    const GameSettings settings(m_dir / "missing" / "Quli.ini");
    EXPECT_FALSE(settings.WriteSettings({}));
}
