// The folders and text files around the pictures: the framework skin's skin.ini names files that
// exist, the lobby tree holds its faces, face.ini, user data and portraits (with gaps on purpose),
// the program folder sees the generated tree, and the generator makes the same bytes every run.

#include "platform/IniFile.h"
#include "platform/SkinCatalog.h"
#include "platform/qt/SkinLibrary.h"
#include "tests/tools/skingen/AssetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <map>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace assettest;
namespace fs = std::filesystem;

namespace {

platform::IniFile load_ini(const std::string& gbk_relative)
{
    auto ini = platform::IniFile::load(on_disk(share_dir(), gbk_relative));
    EXPECT_TRUE(ini.has_value());
    return ini.value_or(platform::IniFile {});
}

TEST(AssetTree, FrameworkSkinServesEveryBitmapByName)
{
    // The skin library's own catalog answers the names the panes and the drawn table ask for.
    platform::SkinCatalog skin;
    ASSERT_TRUE(skin.load(on_disk(share_dir(), std::string(assets::kFrameworkSkinFolder) + "/skin.ini")));
    for (const assets::SkinBitmap& bitmap : assets::FrameworkSkinBitmaps())
        EXPECT_EQ(skin.bitmap_file(bitmap.name).lookup, platform::SkinCatalog::Lookup::Found) << bitmap.name;
    for (const char* role :
         { "Window", "WindowText", "Base", "Text", "Button", "ButtonText", "Highlight", "HighlightText" })
        EXPECT_TRUE(skin.palette_colour(role).has_value()) << role;
}

// The skin library hands the bitmaps to the panes and the drawn table as Qt pixmaps: Qt's own
// reader decodes every one at the size the catalog gives.
TEST(AssetTree, SkinLibraryDecodesEveryFrameworkBitmap)
{
    assettest::gui_app(); // the library sets the application palette
    platform::SkinLibrary library;
    const auto ini = on_disk(share_dir(), std::string(assets::kFrameworkSkinFolder) + "/skin.ini");
    ASSERT_NE(library.load_skin(ini.string(), 1), 0);
    std::map<std::string, const assets::PictureSpec*> by_file;
    const auto pictures = assets::FrameworkSkinPictures();
    for (const assets::PictureSpec& spec : pictures)
        by_file[spec.file] = &spec;
    for (const assets::SkinBitmap& bitmap : assets::FrameworkSkinBitmaps()) {
        const QPixmap pixmap = library.skinppGetBitmapRes(bitmap.name);
        ASSERT_FALSE(pixmap.isNull()) << bitmap.name;
        ASSERT_TRUE(by_file.count(bitmap.file)) << bitmap.file;
        const assets::PictureSpec& spec = *by_file[bitmap.file];
        if (spec.size_rule == assets::SizeRule::Exact) {
            EXPECT_EQ(pixmap.size(), QSize(spec.width, spec.height)) << bitmap.name;
        }
    }
}

TEST(AssetTree, FrameworkSkinIniHoldsItsSizesAndColours)
{
    const platform::IniFile ini = load_ini(std::string(assets::kFrameworkSkinFolder) + "/skin.ini");
    EXPECT_EQ(ini.get_int("SPLITTER", "VerWidth", 0), 8);
    EXPECT_EQ(ini.get_int("SPLITTER", "HorHeight", 0), 6);
    EXPECT_GT(ini.get_int("DLGBAR", "BTNWidth", 0), 0);
    EXPECT_GT(ini.get_int("DLGBAR", "BTNHeight", 0), 0);
    EXPECT_EQ(ini.get_string("CommColors", "WaitBarfg", ""), "46 70 26");
    EXPECT_EQ(ini.get_string("CommColors", "WaitBarbg", ""), "115 148 66");
    EXPECT_FALSE(ini.get_string("CommColors", "TableColor", "").empty());
    // The GBK name of the skin, as the skin menu shows it.
    EXPECT_EQ(ini.get_string("SKIN", "Name", ""), "翠绿经典");
}

TEST(AssetTree, OnlyTheFrameworkSkinHasASkinIni)
{
    // The skin menu lists every skins/* folder with a skin.ini: the table styles must not have one.
    int skins = 0;
    for (const auto& entry : fs::directory_iterator(share_dir() / "skins"))
        skins += fs::exists(entry.path() / "skin.ini");
    EXPECT_EQ(skins, 1);
}

TEST(AssetTree, LobbyTreeHoldsFacesUserDataAndSomePortraits)
{
    const platform::IniFile faces = load_ini(std::string(assets::kFaceFolder) + "/face.ini");
    for (int n = 1; n <= assets::kFaceCount; ++n)
        EXPECT_FALSE(faces.get_string("Remark", std::to_string(n), "").empty()) << n;
    EXPECT_EQ(faces.get_string("Remark", "1", ""), "微笑");

    const platform::IniFile user = load_ini(assets::UserDataPath(assets::kLobbyUserId));
    for (const char* key : { "FriendColor", "KnowColor", "UnwelcomeColor" })
        EXPECT_GT(user.get_int("PLAYER", key, 0), 0) << key;

    int present = 0;
    for (int n = 0; n < assets::kPortraitCount; ++n)
        present += fs::exists(
            on_disk(share_dir(), std::string(assets::kPortraitFolder) + "/" + std::to_string(n) + "_0.bmp"));
    EXPECT_GT(present, 0);
    EXPECT_LT(present, assets::kPortraitCount) << "some portraits are missing so that the fallbacks show";
}

TEST(AssetTree, ProgramFolderSeesTheGeneratedTree)
{
    const fs::path bin = fs::path(QULI_BINARY_DIR) / "bin";
    for (const std::string& path : assets::AllFilePaths()) {
        if (path.rfind(std::string(assets::kLobbyFolder) + "/", 0) == 0)
            continue;
        EXPECT_TRUE(fs::exists(on_disk(bin, path))) << gbk::to_utf8(path);
    }
}

// ---- determinism ----

// Starts a program; its process id, or -1.
pid_t start(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all = arguments;
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int exit_code(pid_t pid)
{
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AssetTree, GeneratorWritesTheSameBytesAgain)
{
    const fs::path again = fs::temp_directory_path() / ("quli-skingen-" + std::to_string(getpid()));
    fs::remove_all(again);
    // The parts side by side, as the build runs them.
    std::vector<std::pair<std::string, pid_t>> parts;
    for (const char* part : { "pictures", "sounds", "music", "voice:0" })
        parts.emplace_back(part, start({ QULI_SKINGEN, "--out", again.string(), "--part", part, "--espeak",
                                         QULI_ESPEAK, "--lame", QULI_LAME }));
    for (const auto& [part, pid] : parts)
        EXPECT_EQ(exit_code(pid), 0) << part;
    const std::string first_voices = "sound/" + assets::VoiceFolders().front().name + "/";
    int compared = 0;
    for (const std::string& path : assets::AllFilePaths()) {
        if (path.rfind("sound/", 0) == 0 && path.rfind("sound/Classic", 0) != 0 &&
            path.rfind("sound/Ocean", 0) != 0 && path.rfind(first_voices, 0) != 0)
            continue; // the other voice folders are made the same way
        const fs::path made = on_disk(again, path);
        ASSERT_TRUE(fs::exists(made)) << gbk::to_utf8(path);
        EXPECT_EQ(read_all(made), read_all(on_disk(share_dir(), path))) << gbk::to_utf8(path);
        ++compared;
    }
    EXPECT_GE(compared, static_cast<int>(assets::AllPictures().size()));
    fs::remove_all(again);
}

} // namespace
