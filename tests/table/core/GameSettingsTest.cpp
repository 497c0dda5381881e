#include "table/core/GameSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace table;

namespace {

class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("quli-settings-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path file() const { return m_dir / "Quli.ini"; }
    void write(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }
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
    EXPECT_EQ(std::vector<int>(
                  { w.shape, w.shun, w.jiang, w.pnpn, w.gang, w.jiang258, w.w258, w.feng, w.qidui, w.use }),
              std::vector<int>({ 1, 50, 100, 200, 205, 20, 100, 100, 200, 5 }));
    EXPECT_FALSE(std::filesystem::exists(file())) << "reading creates nothing";
}

TEST_F(Settings, WritesDecimalTextAndKeepsOtherLines)
{
    write("; 设置\r\n[SKIN]\r\nPath=皮肤\\skin.ini\r\nStyle1=绿色\r\n[ADVERT]\r\nWWW3=http://a/b\r\n");
    const GameSettings settings(file());
    ASSERT_TRUE(settings.WriteSettings({ .quick_catch = 0, .silence = 1, .reject_kan_pai_ask = 1 }));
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
    EXPECT_EQ(scene.styles[0], "Classic");
}

TEST_F(Settings, BadStyleValuesFallBack)
{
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
    write("[SKIN]\r\nDefault=-1\r\n");
    EXPECT_EQ(settings.ReadSceneSettings().style_index, 0);
}

TEST_F(Settings, WriteIntoAnUnwritableFolderReportsFailure)
{
    const GameSettings settings(m_dir / "missing" / "Quli.ini");
    EXPECT_FALSE(settings.WriteSettings({}));
}
