// The client's own widgets find the generated program pictures beside the program and show them:
// the chat view's face button icon and the look-request notice's default portrait.

#include "AssetTestSupport.h"
#include "client/CGameApp.h"
#include "client/CLookRequestDlg.h"
#include "client/CSlidePopupDlg.h"
#include "client/ResourceBitmap.h"
#include "client/controls/CFlatButton.h"
#include "client/panes/CGameChatView.h"
#include "platform/qt/GuiQueue.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using assettest::gui_app;

constexpr int kFaceButtonIcon = 152;
constexpr int kChatTemplate = 147;
const QColor kNoticeTeal(0, 128, 128); // the notice colour 0x808000, also the portrait key

fs::path program_dir()
{
    return fs::path(QULI_BINARY_DIR) / "bin";
}

// The application object of the client as the program folder bin/ sees it: the pictures are
// those the build put beside bin/quli.
class BinFolderApp : public client::CGameApp
{
public:
    BinFolderApp() : CGameApp("Quli", 21296, 2, 0) {}
    std::string ProgramFolder() const override { return program_dir().string(); }
};

template <typename Done> bool pump_until(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void save_screenshot(const QImage& shot, const char* name)
{
    if (const char* dir = std::getenv("QULI_SCREENSHOT_DIR"))
        shot.save(QString::fromLocal8Bit(dir) + "/" + name);
}

QImage generated(const std::string& relative)
{
    return QImage(QString::fromStdString((program_dir() / relative).string()))
        .convertToFormat(QImage::Format_ARGB32);
}

class ClientShowsAssets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gui_app();
        if (!platform::GuiQueue::current())
            new platform::GuiQueue; // lives as long as the application, like the client's
        m_dir = fs::temp_directory_path() / ("quli-skingen-shown-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        // A lobby whose portrait folder is empty: every user lacks a portrait.
        fs::create_directories(m_dir / "system");
        fs::create_directories(m_dir / "lobby/Share/Image/portrait");
        std::ofstream(m_dir / "system/Kelf.ini")
            << "[SYSTEM]\r\nExePath=" << (m_dir / "lobby/hall").string() << "\r\n";
        ::setenv("QULI_SYSTEM_DIR", (m_dir / "system").c_str(), 1);
        // The test program does not lie in bin/: the bitmaps are looked up where bin/quli finds them.
        client::SetResourceBitmapFolder(program_dir() / "res/bitmap");
        m_app = std::make_unique<BinFolderApp>();
    }
    void TearDown() override
    {
        for (client::CSlidePopupDlg* popup : client::CSlidePopupDlg::open_popups())
            popup->Close();
        EXPECT_TRUE(pump_until([] { return client::CSlidePopupDlg::open_count() == 0; }));
        m_app.reset();
        client::SetResourceBitmapFolder({});
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
    std::unique_ptr<BinFolderApp> m_app;
};

TEST_F(ClientShowsAssets, ChatFaceButtonShowsTheWholeSmileyIcon)
{
    client::CGameChatView view(kChatTemplate);
    view.resize(240, 120);
    view.OnInitialUpdate();
    view.SetFaceButtonIcon(kFaceButtonIcon);
    view.show();
    QCoreApplication::processEvents();

    client::CFlatButton* button = view.FaceButton();
    ASSERT_EQ(button->size(),
              QSize(client::CGameChatView::kInputRowHeight, client::CGameChatView::kInputRowHeight));
    save_screenshot(view.grab().toImage(), "chat-face-button.png");
    const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    save_screenshot(shot.scaled(shot.size() * 8), "chat-face-button-x8.png");

    // Every opaque pixel of the icon shows on the button at one offset: drawn whole, unscaled.
    const QImage icon = generated("res/icon/152.png");
    ASSERT_EQ(icon.size(), QSize(16, 16));
    const QPoint at((shot.width() - icon.width()) / 2, (shot.height() - icon.height()) / 2);
    int opaque = 0, matching = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            if (qAlpha(icon.pixel(x, y)) != 255)
                continue;
            ++opaque;
            matching += shot.pixel(at + QPoint(x, y)) == icon.pixel(x, y);
        }
    EXPECT_GT(opaque, 16 * 16 / 2);
    EXPECT_EQ(matching, opaque);
    // The face is yellow with dark eyes: a smiley, not a blank or a fallback.
    EXPECT_GT(qRed(shot.pixel(at + QPoint(8, 3))), 200);
    EXPECT_LT(qBlue(shot.pixel(at + QPoint(8, 3))), 120);
    EXPECT_LT(qGray(shot.pixel(at + QPoint(5, 6))), 100);
}

TEST_F(ClientShowsAssets, NoticeWithoutAUserPortraitShowsTheDefaultOneOnItsTeal)
{
    ASSERT_TRUE(client::ShowLookRequestPopup(0, 42));
    ASSERT_FALSE(client::CSlidePopupDlg::open_popups().empty());
    auto* look = qobject_cast<client::CLookRequestDlg*>(client::CSlidePopupDlg::open_popups().back());
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(pump_until([&] { return look->height() == 75; })); // risen to rest

    const QImage expected = generated("res/bitmap/162.bmp");
    ASSERT_EQ(expected.size(), QSize(32, 32));
    const QImage shown = look->portrait()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown, expected);

    const QImage shot = look->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    save_screenshot(shot, "notice-default-portrait.png");
    save_screenshot(shot.scaled(shot.size() * 4), "notice-default-portrait-x4.png");
    const QPoint origin = look->portrait()->pos();
    // The portrait's key is the notice's colour: its corners melt into the notice, the figure does not.
    EXPECT_EQ(shot.pixelColor(origin + QPoint(0, 0)), kNoticeTeal);
    EXPECT_EQ(shot.pixelColor(origin + QPoint(31, 0)), kNoticeTeal);
    EXPECT_NE(shot.pixelColor(origin + QPoint(16, 12)), kNoticeTeal); // the face
    EXPECT_NE(shot.pixelColor(origin + QPoint(16, 28)), kNoticeTeal); // the shoulders
}

} // namespace
