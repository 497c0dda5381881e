/*
 * Drives CSkinManager against skin folders written to a temporary directory and checks which skin
 * is loaded, what the queries return and how the menu looks. The manager is handed just a
 * SkinLibrary; program folder, data folder and ini file come from the CGameApp alive at the time,
 * so an app has to exist before skins are loaded. Loading changes the application's palette and
 * remembers a path in the ini file, and unloading gives the palette back. A last test repeats the
 * loading with the skin generated by the build.
 */
#include "GuiWait.h"
#include "TestApp.h"
#include "client/CGameApp.h"
#include "client/CSkinManager.h"
#include "net/NkbLog.h"
#include "platform/DailyLog.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/SkinLibrary.h"
#include "tools/skingen/catalog/AssetCatalog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace client;

namespace {

// Redirects both folders below one temporary root, so the tests neither see installed skins nor
// write to the user's real settings.
class FolderApp : public CGameApp
{
public:
    explicit FolderApp(std::filesystem::path root) : CGameApp("Quli", 21296, 2, 0), m_root(std::move(root)) {}
    std::string ProgramFolder() const override { return std::filesystem::path(m_root / "program").string(); }
    std::string DataFolder() const override { return std::filesystem::path(m_root / "data").string(); }

private:
    std::filesystem::path m_root;
};

// Program folder with skins/: "Beta" has no skin.ini (not a skin), "classic" has one whose values
// are broken or missing, "skin1" is complete.
class SkinManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client_test::app();
        m_root = std::filesystem::temp_directory_path() /
                 ("quli-skins-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "data");
        m_app = std::make_unique<FolderApp>(m_root);
        // Taken before a skin is loaded, as the reference for the palette that unloading must
        // restore.
        m_palette = QApplication::palette();
    }
    void TearDown() override
    {
        // The skin is unloaded while the app and the skin files still exist; the app goes next and
        // the folder last.
        m_skins.UnloadSkin();
        m_library.remove_skin();
        m_app.reset();
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path skins() const { return m_root / "program" / "skins"; }
    std::string skin_ini(const char* name) const { return (skins() / name / "skin.ini").string(); }
    void write(const std::filesystem::path& file, const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    void make_fixture()
    {
        std::filesystem::create_directories(skins() / "Beta");
        write(skins() / "Beta" / "readme.txt", "no skin here");
        // Each broken value has a test of its own reading: spaces around the name are trimmed,
        // "garbage" gives 0, "12px" gives 12, and the bitmap path that leaves the folder is
        // refused.
        write(skins() / "classic" / "skin.ini",
              "[SKIN]\r\nName=  经典  \r\n[FRAMECOLOR]\r\nLeftIn=garbage\r\n[BitmapResource]\r\n"
              "SplitterVerBK=..\\..\\..\\etc\\passwd\r\n[SPLITTER]\r\nVerWidth=12px\r\n");
        // The ini spells the bitmap images\comm.BMP while the file on disk is Images/Comm.bmp, so
        // the lookup has to translate the backslash and ignore case. "Missing" names a file that
        // is not there.
        write(skins() / "skin1" / "skin.ini",
              "[SKIN]\r\nName=蓝色\r\n[DLGBAR]\r\nAdvertLeft=7\r\nAdvertTop=9\r\nBTNWidth=60\r\nBTNHeight="
              "22\r\n"
              "[BitmapResource]\r\nCommDlgBK=images\\comm.BMP\r\nDlgBarBKLeftWidth=40\r\nMissing=nowhere."
              "bmp\r\n"
              "[JPGResource]\r\nAdvert=advert.jpg\r\n"
              "[FRAMECOLOR]\r\nLeftIn=1 2 3\r\nRightOut=128 64\r\n[SPLITTER]\r\nHorHeight=4\r\n"
              "[CommColors]\r\nWaitBarfg=46 70 26\r\n[Palette]\r\nWindow=10 20 30\r\n");
        write(skins() / "skin1" / "Images" / "Comm.bmp", "x");
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        icon.save(QString::fromStdString((skins() / "skin1" / "skin.ico").string()), "ICO");
    }
    // Reads the ini file directly rather than asking the manager, which shows what the next start
    // of the program would find.
    std::string stored_path() const
    {
        return platform::profile_string(m_app->GetIniPath(), "SKIN", "Path", "", 260);
    }

    std::filesystem::path m_root;
    std::unique_ptr<FolderApp> m_app;
    platform::SkinLibrary m_library;
    // Built before SetUp creates the app, so constructing a manager must not need one.
    CSkinManager m_skins { m_library };
    QPalette m_palette;
};

TEST_F(SkinManager, WithoutAStoredPathSkin1IsLoadedAndRemembered)
{
    make_fixture();
    // skin1 is the fallback by name, not by position: classic has the lower index and is still not
    // chosen.
    EXPECT_EQ(m_skins.LoadSkin(), 1);
    EXPECT_EQ(m_skins.HasSkin(), 1);
    EXPECT_EQ(m_skins.GetSkinPath(), skin_ini("skin1"));
    EXPECT_EQ(stored_path(), skin_ini("skin1"));
    EXPECT_TRUE(m_library.has_skin());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(10, 20, 30));
    // Beta has no skin.ini: classic is 0 and skin1 is 1.
    const std::map<int, std::string> expected { { 0, skin_ini("classic") }, { 1, skin_ini("skin1") } };
    EXPECT_EQ(m_skins.skins(), expected);
    EXPECT_EQ(m_skins.FindCurrentSkinIndex(), 1);
    EXPECT_EQ(m_skins.skin_path_at(0), skin_ini("classic"));
    // An index past the end gives an empty path.
    EXPECT_EQ(m_skins.skin_path_at(2), "");

    m_skins.UnloadSkin();
    EXPECT_EQ(m_skins.HasSkin(), 0);
    EXPECT_FALSE(m_library.has_skin());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), m_palette.color(QPalette::Window));
    // Unloading leaves the remembered path in place, so the same skin can be loaded next time.
    EXPECT_EQ(stored_path(), skin_ini("skin1"));
}

TEST_F(SkinManager, AStoredSkinIsKeptAndAVanishedOneFallsBack)
{
    make_fixture();
    // A path set beforehand takes precedence over the fallback to skin1.
    m_skins.SetSkinPath(skin_ini("classic"));
    EXPECT_EQ(m_skins.LoadSkin(), 1);
    EXPECT_EQ(m_skins.GetSkinPath(), skin_ini("classic"));
    EXPECT_EQ(m_skins.FindCurrentSkinIndex(), 0);

    platform::write_profile_string(m_app->GetIniPath(), "SKIN", "Path", (skins() / "gone/skin.ini").string());
    // A fresh manager has had no path set on it, so its choice rests on the ini file, which now
    // names a folder that does not exist. The fallback also replaces the stale entry.
    CSkinManager again(m_library);
    EXPECT_EQ(again.LoadSkin(), 1);
    EXPECT_EQ(again.GetSkinPath(), skin_ini("skin1"));
    EXPECT_EQ(stored_path(), skin_ini("skin1"));
    // It shares the library with m_skins, so its skin is unloaded before it goes out of scope.
    again.UnloadSkin();
}

TEST_F(SkinManager, NoSkinsAtAllGiveTheDefaults)
{
    // No fixture is made here, so even the skins folder is absent; loading reports 0 and the
    // queries fall back to fixed values.
    EXPECT_EQ(m_skins.LoadSkin(), 0);
    EXPECT_EQ(m_skins.HasSkin(), 0);
    EXPECT_EQ(m_skins.FindCurrentSkinIndex(), -1);
    EXPECT_TRUE(m_skins.skins().empty());
    EXPECT_EQ(m_skins.GetAdvertLeft(), 3);
    EXPECT_EQ(m_skins.GetAdvertTop(), 3);
    EXPECT_EQ(m_skins.GetButtonWidth(), 0);
    EXPECT_EQ(m_skins.GetSplitterVerWidth(), 8);
    EXPECT_EQ(m_skins.GetSplitterHorHeight(), 6);
    EXPECT_EQ(m_skins.GetSkinDir(), "");
    // Without a skin the path is empty, unlike a missing key in a loaded skin, which gives the
    // skin's folder.
    EXPECT_EQ(m_skins.GetBitmapResourcePath("CommDlgBK"), "");
    SkinFrameColors colours;
    m_skins.GetFrameColors(colours);
    EXPECT_EQ(colours.left_in, 0u);
    EXPECT_EQ(colours.left_out, 0x808080u);
    // Colours are packed with red in the lowest byte, so the default 0xC8D0D4 below means red D4,
    // green D0, blue C8.
    EXPECT_EQ(colours.right_in, 0xC8D0D4u);
    EXPECT_EQ(colours.right_out, 0xFFFFFFu);
    // The file does not exist, so the generic name is returned.
    EXPECT_EQ(m_skins.GetSkinName(skin_ini("skin1")), "方案");

    ASSERT_TRUE(m_skins.BuildSkinMenu());
    CIconMenu* menu = m_skins.skin_menu().GetSubMenu(0);
    // The entry for more skins stands alone; no separator is added when there is nothing to
    // separate it from.
    ASSERT_EQ(menu->GetMenuItemCount(), 1);
    EXPECT_EQ(menu->GetMenuItemID(0), kCmdMoreSkins);
    EXPECT_EQ(gbk::from_qstring(QString::fromStdU16String(menu->items()[0]->text)), "更多皮肤...");
    m_skins.skin_menu().DestroyMenu();
}

TEST_F(SkinManager, QueriesReadTheCurrentSkinWithTheirDefaults)
{
    make_fixture();
    m_skins.LoadSkin();
    const std::string dir = (skins() / "skin1").string() + "/";
    EXPECT_EQ(m_skins.GetSkinDir(), dir);
    EXPECT_EQ(m_skins.GetSkinName(skin_ini("skin1")), "蓝色");
    EXPECT_EQ(m_skins.GetSkinName(skin_ini("classic")), "经典");
    EXPECT_EQ(m_skins.GetAdvertLeft(), 7);
    EXPECT_EQ(m_skins.GetAdvertTop(), 9);
    EXPECT_EQ(m_skins.GetButtonWidth(), 60);
    EXPECT_EQ(m_skins.GetButtonHeight(), 22);
    EXPECT_EQ(m_skins.GetDlgBarBKLeftWidth(), 40);
    // skin1 has a [SPLITTER] section without VerWidth, so the default of 8 applies to that key
    // while HorHeight is read as 4.
    EXPECT_EQ(m_skins.GetSplitterVerWidth(), 8);
    EXPECT_EQ(m_skins.GetSplitterHorHeight(), 4);
    // The file as it stands on disk; a missing one under its own name; a missing key: the folder.
    EXPECT_EQ(m_skins.GetBitmapResourcePath("CommDlgBK"), dir + "Images/Comm.bmp");
    EXPECT_EQ(m_skins.GetBitmapResourcePath("Missing"), dir + "nowhere.bmp");
    EXPECT_EQ(m_skins.GetBitmapResourcePath("NoSuchKey"), dir);
    EXPECT_EQ(m_skins.GetJpgResourcePath("Advert"), dir + "advert.jpg");
    // 46 70 26 is 2E 46 1A in hex, and with red lowest that packs to 0x1A462E. The passed default
    // 7 is not used because the key exists; the next query has no key and gets its default back.
    EXPECT_EQ(m_skins.ReadColor("CommColors", "WaitBarfg", 7), 0x1A462Eu);
    EXPECT_EQ(m_skins.ReadColor("CommColors", "WaitBarbg", 0x429473), 0x429473u);
    SkinFrameColors colours;
    m_skins.GetFrameColors(colours);
    EXPECT_EQ(colours.left_in, 0x030201u);
    EXPECT_EQ(colours.left_out, 0x808080u);
    EXPECT_EQ(colours.right_out, 0x404080u); // "128 64": red 128, green 64, blue 64
    const QIcon icon = m_skins.GetSkinIconPath(skin_ini("skin1"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_TRUE(m_skins.GetSkinIconPath(skin_ini("classic")).isNull());

    // The broken skin: a file name that climbs out is refused, broken numbers read as far as they go.
    m_skins.SetSkinPath(skin_ini("classic"));
    std::string logged;
    // The capture refers to the local string, so it must be taken off again before the string goes
    // out of scope.
    platform::DailyLog::instance().set_capture(
        [&logged](std::string_view, std::string_view text) { logged.append(text); });
    net::Nkb_LogInit("Game", 0xA001D);
    // A refused file name gives the folder alone, the same result as a missing key, and the log is
    // what tells the two apart.
    EXPECT_EQ(m_skins.GetBitmapResourcePath("SplitterVerBK"), (skins() / "classic").string() + "/");
    platform::DailyLog::instance().set_capture(nullptr);
    EXPECT_NE(logged.find("BitmapResource/SplitterVerBK refused"), std::string::npos) << logged;
    EXPECT_EQ(m_skins.GetSplitterVerWidth(), 12);
    m_skins.GetFrameColors(colours);
    // `colours` still held 0x030201 from skin1, so 0 shows that the unreadable value was written
    // over it.
    EXPECT_EQ(colours.left_in, 0u);
}

TEST_F(SkinManager, IsCurrentSkinIgnoresLetterCase)
{
    make_fixture();
    m_skins.LoadSkin();
    // The whole path is put in capitals, folders included. The cast to unsigned char keeps toupper
    // defined for bytes above 127.
    std::string upper = skin_ini("skin1");
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(m_skins.IsCurrentSkin(upper), 1);
    EXPECT_EQ(m_skins.IsCurrentSkin(skin_ini("classic")), 0);
}

TEST_F(SkinManager, EnumerationOverwritesIndexesWithoutEmptyingTheList)
{
    make_fixture();
    m_skins.EnumSkins();
    std::filesystem::remove_all(skins() / "classic");
    m_skins.EnumSkins();
    // The first pass gives classic 0 and skin1 1. With classic removed, the second pass writes
    // skin1 to 0 and leaves the old entry at 1, so the same skin is listed twice.
    const std::map<int, std::string> expected { { 0, skin_ini("skin1") }, { 1, skin_ini("skin1") } };
    EXPECT_EQ(m_skins.skins(), expected);
}

TEST_F(SkinManager, TheMenuListsSkinsInOrderWithTheCurrentOneChecked)
{
    make_fixture();
    // The capitals in SKIN.INI show that the file is found whatever its letter case; zeta sorts
    // last and gets index 2.
    write(skins() / "zeta" / "SKIN.INI", "[SKIN]\r\nName=Zeta\r\n");
    m_skins.LoadSkin();
    ASSERT_TRUE(m_skins.BuildSkinMenu());
    CIconMenu* menu = m_skins.skin_menu().GetSubMenu(0);
    ASSERT_EQ(menu->GetMenuItemCount(), 5);
    // A skin's command is 20001 plus its index. The separator has 0, and 20000 is the entry for
    // more skins.
    const std::vector<std::int64_t> ids { 20001, 20002, 20003, 0, 20000 };
    const std::vector<std::string> texts { "经典", "蓝色", "Zeta", "", "更多皮肤..." };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(menu->GetMenuItemID(i), ids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(
            gbk::from_qstring(QString::fromStdU16String(menu->items()[static_cast<std::size_t>(i)]->text)),
            texts[static_cast<std::size_t>(i)]);
    }
    // skin1 is loaded and has index 1, so its command 20002 carries the check mark.
    EXPECT_EQ(menu->GetMenuState(20002, mf::kByCommand) & mf::kChecked, mf::kChecked);
    EXPECT_EQ(menu->GetMenuState(20001, mf::kByCommand) & mf::kChecked, 0u);
    EXPECT_EQ(menu->items()[3]->flags, 0xD00u);
    m_skins.skin_menu().DestroyMenu();

    // Shown for real: the second entry is chosen with the keyboard, then the menu is gone.
    {
        // ShowSkinMenu does not return until the menu closes, so the helper that operates it must
        // be in place before the call. Returning false reports that no popup was open yet.
        const client_test::ActWhenShown choose(
            [] {
                QWidget* popup = client_test::open_popup();
                if (!popup)
                    return false;
                // The first Down selects the first entry and the second moves to the next, which
                // Return chooses: command 20002.
                for (int key : { Qt::Key_Down, Qt::Key_Down, Qt::Key_Return }) {
                    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                    QApplication::sendEvent(popup, &press);
                }
                return true;
            },
            "the skin menu");
        EXPECT_EQ(m_skins.ShowSkinMenu(600, 40, nullptr), 20002);
        EXPECT_TRUE(choose.acted());
    }
    EXPECT_EQ(m_skins.skin_menu().menu(), nullptr);
    const client_test::ActWhenShown close(client_test::close_open_popup, "the skin menu");
    // Closing the menu without a choice returns 0, which no skin command uses.
    EXPECT_EQ(m_skins.ShowSkinMenu(600, 40, nullptr), 0);
    EXPECT_TRUE(close.acted());
}

} // namespace

namespace {

// The framework skin the build generates beside the program: listed, loaded, and every bitmap its
// skin.ini names served by the skin library.
TEST(GeneratedSkin, LoadsAndServesEveryNamedBitmap)
{
    client_test::app();
    const auto data =
        std::filesystem::temp_directory_path() / ("quli-generated-skin-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    // Skins are read from the build's output folder while settings go to a temporary one, so the
    // test leaves no stored path beside the built program.
    class BuildApp : public CGameApp
    {
    public:
        explicit BuildApp(std::filesystem::path data) : CGameApp("Quli", 21296, 2, 0), m_data(std::move(data))
        {
        }
        std::string ProgramFolder() const override
        {
            return std::filesystem::path(QULI_BINARY_DIR "/bin").string();
        }
        std::string DataFolder() const override { return std::filesystem::path(m_data).string(); }

    private:
        std::filesystem::path m_data;
    } app(data);
    platform::SkinLibrary library;
    CSkinManager skins(library);
    // The data folder is named after this process and has no stored path, so the fallback to skin1
    // picks the generated skin.
    ASSERT_EQ(skins.LoadSkin(), 1);
    EXPECT_EQ(skins.GetSkinPath(), std::string(QULI_BINARY_DIR "/bin/skins/skin1/skin.ini"));
    // The exact index depends on which other skins lie in the build folder, so the test merely
    // requires that the current one is listed.
    EXPECT_GE(skins.FindCurrentSkinIndex(), 0);
    EXPECT_EQ(skins.GetSkinName(skins.GetSkinPath()), "翠绿经典");
    const std::vector<assets::SkinBitmap> bitmaps = assets::FrameworkSkinBitmaps();
    // An empty catalogue would let the loop below pass without checking a single bitmap.
    ASSERT_FALSE(bitmaps.empty());
    for (const assets::SkinBitmap& bitmap : bitmaps)
        EXPECT_FALSE(library.skinppGetBitmapRes(bitmap.name).isNull()) << bitmap.name;
    EXPECT_EQ(skins.ReadColor("CommColors", "WaitBarfg", 0), 0x1A462Eu);
    // Unloading comes before the library and the app are destroyed and before the settings folder
    // is deleted.
    skins.UnloadSkin();
    std::filesystem::remove_all(data);
}

} // namespace
