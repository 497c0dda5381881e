// A hand played from a program folder and a lobby folder named with Chinese characters and spaces
// (and, in a second run, with '<' and '%' too): the client finds its claim voices and sounds (its
// daily log has no "不存在" line), a face another player sends in chat shows in the chat pane, the
// look-request notice shows the asking player's portrait from the lobby folder, and the chat line
// of a screenshot names the program folder as it is spelt. The face and the portrait are pictures
// of colours found nowhere else on the screen, counted in screenshots of the X server.
#include "GameFixture.h"
#include "ServerCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using e2e::SceneDump;
using e2e::TableWindow;

namespace {

struct FolderNames
{
    const char* label;
    std::string program; // UTF-8, as on disk
    std::string lobby;
};

// Test names and messages show the label.
void PrintTo(const FolderNames& names, std::ostream* out)
{
    *out << names.label;
}

std::string utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

// The face picture and the portrait: colours nothing else on the table uses.
constexpr const char* kFaceColour = "rgb(20,250,200)";
constexpr const char* kPortraitColour = "rgb(250,20,200)";
constexpr int kFaceSize = 20;
constexpr int kPortraitSize = 32;
constexpr int kAsker = 90002;
// The colour tag of the screenshot line (0xFF0000), which follows each '<' of its path.
const std::string kShotColourTag = "<c=16711680>";

// A plain 24-bit BMP of one colour, written by ImageMagick.
bool write_bmp(const std::filesystem::path& file, int size, const char* colour)
{
    std::filesystem::create_directories(file.parent_path());
    return e2e::run_program({ "convert", "-size", std::to_string(size) + "x" + std::to_string(size),
                              std::string("xc:") + colour, "BMP3:" + file.string() })
        .has_value();
}

// How many pixels of the picture have exactly the colour "rgb(R,G,B)".
int count_colour(const std::filesystem::path& picture, const char* colour)
{
    int r = 0, g = 0, b = 0;
    std::sscanf(colour, "rgb(%d,%d,%d)", &r, &g, &b);
    const auto raw = e2e::run_program({ "convert", picture.string(), "-depth", "8", "rgb:-" });
    if (!raw)
        return -1;
    int n = 0;
    for (std::size_t i = 0; i + 2 < raw->size(); i += 3)
        n += static_cast<unsigned char>((*raw)[i]) == r && static_cast<unsigned char>((*raw)[i + 1]) == g &&
             static_cast<unsigned char>((*raw)[i + 2]) == b;
    return n;
}

class AnyFolder : public e2e::GameFixture, public ::testing::WithParamInterface<FolderNames>
{
protected:
    // Bots think 0.1 s; the first turn waits for the client's deal.
    void start_table()
    {
        start_server_with({ "--seed", "11", "--bot-delay", "100", "--deal-wait", "9000", "--discard-seconds",
                            "6", "--claim-seconds", "3", "--hands", "1" });
        m_scene.mark();
        ::setenv("QULI_TEST_HAND_DUMP", m_scene.file().c_str(), 1);
        start_client();
        ::unsetenv("QULI_TEST_HAND_DUMP");
    }

    // Screenshots of the X server until `colour` shows on at least `pixels` pixels, or the time is
    // up; the count of the last one.
    int wait_for_colour(const char* colour, int pixels, const std::string& name)
    {
        int seen = 0;
        const auto shot = m_folders.screens() / (name + ".png");
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (TableWindow::screenshot(shot))
                seen = count_colour(shot, colour);
            if (seen >= pixels)
                break;
            std::this_thread::sleep_for(300ms);
        }
        keep_screen(shot, name + "-" + GetParam().label);
        return seen;
    }

    SceneDump m_scene { m_folders.root() / "scene.txt" };
};

TEST_P(AnyFolder, VoicesFacesPortraitAndTheScreenshotLine)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "the face, the portrait and the screenshot button need an X server";
    const FolderNames& names = GetParam();
    m_folders.name_folders(names.program, names.lobby);
    // The lobby's face 1 and the portrait of chair 1's bot, user 90002 (the test lobby gives the
    // bots the server's ids, 90001 + chair, and every user the portrait user % 10).
    ASSERT_TRUE(write_bmp(m_folders.lobby_dir() / "Share/Image/face/1.bmp", kFaceSize, kFaceColour));
    ASSERT_TRUE(
        write_bmp(m_folders.lobby_dir() / "Share/Image/portrait/2_0.bmp", kPortraitSize, kPortraitColour));
    ASSERT_NO_FATAL_FAILURE(start_table());
    ASSERT_FALSE(m_server->wait_for("hand 1 ", 30000).empty()) << server_log();

    // Chair 1's player (90002) sends face 1 as players do ("<><z=1>"), then asks to see the hand. The
    // player list already shows the same portrait (from the same folder) in its row: the notice's
    // must come on top of what is on the screen before it.
    ASSERT_TRUE(m_server->command("push 201210 " + e2e::chat_hex(kAsker, "<><z=1>")));
    EXPECT_GE(wait_for_colour(kFaceColour, kFaceSize * kFaceSize, "face"), kFaceSize * kFaceSize)
        << "the face in the chat pane";
    const auto before = m_folders.screens() / "before-look.png";
    ASSERT_TRUE(TableWindow::screenshot(before));
    const int listed = count_colour(before, kPortraitColour);
    EXPECT_GT(listed, 0) << "the player list's portrait of the asker";
    ASSERT_TRUE(m_server->command("push 221050 " + e2e::hex_ints({ kAsker }, 4)));
    const int shown = kPortraitSize * kPortraitSize;
    EXPECT_GE(wait_for_colour(kPortraitColour, listed + shown, "portrait"), listed + shown)
        << "the asker's portrait on the look request";

    // 截图: the chat line names the picture in the program folder, each '<' of the name ending
    // its markup piece ("<" and the line's colour tag again), so that it reads as it is spelt.
    const auto place = m_scene.wait_for("place screenshot ");
    ASSERT_TRUE(place) << "no screenshot button";
    ASSERT_TRUE(m_window.click_box(e2e::place_box(*place)));
    const std::string saved = "游戏截图已保存到";
    const auto line =
        m_scene.wait_for("chat ", [&](const std::string& l) { return l.find(saved) != std::string::npos; });
    EXPECT_TRUE(line) << "no screenshot chat line";
    std::string folder = e2e::gbk_bytes(m_folders.program_dir().string() + "/temp/");
    ASSERT_FALSE(folder.empty());
    for (std::size_t at = 0; (at = folder.find('<', at)) != std::string::npos;
         at += 1 + kShotColourTag.size())
        folder.insert(at + 1, kShotColourTag);
    const std::size_t at = line ? line->find(saved + folder) : std::string::npos;
    EXPECT_NE(at, std::string::npos) << line.value_or("");
    if (at != std::string::npos) {
        const std::string rest = line->substr(at + saved.size() + folder.size());
        const std::string file = rest.substr(0, rest.find(' '));
        EXPECT_TRUE(std::filesystem::is_regular_file(m_folders.program_dir() / "temp" / file)) << *line;
    }

    // The hand plays to its end; every discard asked for a voice, and none was missing.
    EXPECT_FALSE(m_server->wait_for("result 1 ", 180000).empty()) << server_log();
    int discards = 0;
    for (const std::string& l : hand_lines(1))
        discards += l.rfind("discard ", 0) == 0;
    EXPECT_GE(discards, 8) << server_log();
    const std::vector<std::string> missing = client_log("不存在");
    EXPECT_TRUE(missing.empty()) << missing.size() << " lines, the first: " << missing.front();
    std::printf("[ measure  ] %s folders: %zu lines with \"不存在\" in the client's log, %d discards\n",
                names.label, missing.size(), discards);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, AnyFolder,
    ::testing::Values(FolderNames { "Chinese", utf8(u8"程序 文件夹"), utf8(u8"大厅 目录") },
                      FolderNames { "Markup", utf8(u8"程序 <b>%d%s 夹"), utf8(u8"大厅 <c=255>%s 目录") }),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
