// The status thread and its dialog: texts and the auto-hide timer, the skin's picture and bar
// colours, no reaction to Enter or Escape, the relay of socket notifications to the frame, and the
// animation going on while the GUI thread waits.
#include "ConnectFixture.h"
#include "GuiWait.h"
#include "client/CColorBar.h"
#include "client/CCommDlg.h"
#include "client/CGameCommThread.h"
#include "client/SystemColors.h"
#include "net/NkbMsgRecord.h"
#include "platform/IniFile.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"
#include "platform/qt/BlockingWait.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/GuiQueue.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>

using namespace client;
using namespace client_test;

namespace {

struct Counted final : platform::MessageData
{
    explicit Counted(std::atomic<int>& freed) : m_freed(freed) {}
    ~Counted() override { ++m_freed; }
    std::atomic<int>& m_freed;
};

class StatusThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client_test::app();
        m_app.program = m_folders.program();
        m_app.data = m_folders.data();
        make_skin("a", true);
        make_skin("b", false);
        platform::write_profile_string(m_app.GetIniPath(), "SKIN", "Path", skin("a"));
        ASSERT_TRUE(m_app.StartCommThread());
        m_thread = dynamic_cast<CGameCommThread*>(m_app.CommThread());
        ASSERT_TRUE(m_thread);
        ASSERT_TRUE(m_thread->dialog());
    }
    void TearDown() override { m_app.StopCommThread(); }

    std::string skin(const char* name) const
    {
        return (m_folders.root() / "skins" / name / "skin.ini").string();
    }

    void make_skin(const char* name, bool with_picture)
    {
        auto dir = m_folders.root() / "skins" / name;
        std::filesystem::create_directories(dir);
        std::ofstream ini(dir / "skin.ini");
        ini << "[SKIN]\r\nName=" << name << "\r\n";
        if (with_picture) {
            ini << "[BitmapResource]\r\nCommDlgBK=CommBK.bmp\r\n[CommColors]\r\nWaitBarfg=255 0 0\r\n"
                   "WaitBarbg=0 0 255\r\n";
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(QColor(10, 200, 30));
            picture.save(QString::fromStdString((dir / "commbk.bmp").string()), "BMP"); // any case
        }
    }

    bool shown_with(const char* text)
    {
        return wait_until([&] {
            return m_thread->dialog()->isVisible() && m_thread->dialog()->text() == gbk::to_qstring(text);
        });
    }

    TestFolders m_folders;
    platform::GuiQueue m_queue; // before the targets that use it
    TableApp m_app;
    CGameCommThread* m_thread { nullptr };
};

} // namespace

TEST_F(StatusThread, TextsShowAndTheFirstTimerStillHides)
{
    CCommDlg& dialog = *m_thread->dialog();
    EXPECT_FALSE(dialog.isVisible());
    const auto start = std::chrono::steady_clock::now();
    m_app.ShowStatusTimed("正在连接游戏服务器......", 1);
    m_app.ShowStatus("第二条", 1);
    ASSERT_TRUE(shown_with("第二条"));
    EXPECT_TRUE(dialog.wait_bar()->running());
    // The first text's one-second timer hides it: not before that second (a timer is never
    // early), and within it and the time a busy machine may add.
    ASSERT_TRUE(wait_until([&] { return !dialog.isVisible(); }, 1000 + client_test::kSettleMs));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_FALSE(dialog.wait_bar()->running());
    EXPECT_FALSE(dialog.hide_timer_running());

    // A hide message hides at once; the running timer later fires without harm.
    m_app.ShowStatusTimed("三", 1);
    ASSERT_TRUE(shown_with("三"));
    m_app.ShowStatus(nullptr, 0);
    // Hidden while the timer still runs: by the message, not by the timer.
    ASSERT_TRUE(wait_until([&] { return !dialog.isVisible(); }));
    EXPECT_TRUE(dialog.hide_timer_running());
    ASSERT_TRUE(wait_until([&] { return !dialog.hide_timer_running(); }, 1000 + client_test::kSettleMs));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(StatusThread, EnterAndEscapeChangeNothing)
{
    m_app.ShowStatus("请稍候", 1);
    ASSERT_TRUE(shown_with("请稍候"));
    for (int key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(m_thread->dialog(), &press);
    }
    wait_until([] { return false; }, 50);
    EXPECT_TRUE(m_thread->dialog()->isVisible());
}

TEST_F(StatusThread, TheSkinGivesThePictureAndTheBarColours)
{
    CCommDlg& dialog = *m_thread->dialog();
    EXPECT_EQ(dialog.skin_path(), skin("a"));
    EXPECT_TRUE(dialog.has_background());
    EXPECT_EQ(dialog.wait_bar()->band_colour(3), make_colorref(255, 0, 0));
    EXPECT_EQ(dialog.wait_bar()->end_colour(), make_colorref(0, 0, 255));
    QImage image = dialog.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(10, 200, 30));

    // The frame sends the new skin's path after a skin change: no picture there.
    ASSERT_TRUE(m_thread->post(kPaneSkinPath, std::make_unique<std::string>(skin("b")), 0));
    ASSERT_TRUE(wait_until([&] { return dialog.skin_path() == skin("b"); }));
    EXPECT_FALSE(dialog.has_background());
    EXPECT_EQ(dialog.wait_bar()->band_colour(3), CCommDlg::kDefaultBarPeak);
    image = dialog.grab().toImage();
    EXPECT_EQ(to_colorref(image.pixelColor(0, 0)), sys_color(SysColor::BtnFace));
}

TEST_F(StatusThread, SocketNotificationsReachOnlyARegisteredFrame)
{
    std::atomic<int> freed { 0 };
    ASSERT_TRUE(platform::post(m_thread->thread_id(), net::kNkbSocketMessage, 0, 0,
                               std::make_unique<Counted>(freed)));
    ASSERT_TRUE(wait_until([&] { return freed.load() == 1; })); // no frame yet

    std::vector<std::unique_ptr<Counted>> kept;
    auto frame = std::make_unique<platform::CallbackTarget>(m_queue, [&](platform::Message& message) {
        if (message.id == net::kNkbSocketMessage)
            kept.push_back(message.take_data<Counted>());
        return platform::LResult(0);
    });
    ASSERT_TRUE(m_thread->post(kStatusMainWindow, nullptr, static_cast<std::int32_t>(frame->handle())));
    ASSERT_TRUE(platform::post(m_thread->thread_id(), net::kNkbSocketMessage, 0, 0,
                               std::make_unique<Counted>(freed)));
    ASSERT_TRUE(wait_until([&] { return kept.size() == 1; }));
    EXPECT_EQ(freed.load(), 1);
    EXPECT_EQ(m_thread->frame(), frame->handle());

    frame.reset(); // the frame is gone
    ASSERT_TRUE(platform::post(m_thread->thread_id(), net::kNkbSocketMessage, 0, 0,
                               std::make_unique<Counted>(freed)));
    ASSERT_TRUE(wait_until([&] { return freed.load() == 2; }));
    kept.clear();
    EXPECT_EQ(freed.load(), 3);
}

TEST_F(StatusThread, TheDialogAnimatesWhileTheGuiThreadWaits)
{
    CCommDlg& dialog = *m_thread->dialog();
    const int ticks = dialog.wait_bar()->ticks();
    m_app.ShowStatus("正在连接游戏服务器......", 1);
    // Nothing runs on the GUI thread but the blocking wait: the text arrives and the bar moves.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(client_test::kSettleMs);
    while ((!dialog.isVisible() || dialog.wait_bar()->ticks() < ticks + 3) &&
           std::chrono::steady_clock::now() < deadline)
        platform::BlockingWait::sleep(std::chrono::milliseconds(100));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.text(), gbk::to_qstring("正在连接游戏服务器......"));
    EXPECT_GE(dialog.wait_bar()->ticks(), ticks + 3);
}

TEST_F(StatusThread, StopJoinsAndLaterPostsFail)
{
    const platform::Handle relay = m_thread->thread_id();
    m_thread->stop();
    EXPECT_EQ(m_thread->dialog(), nullptr);
    EXPECT_FALSE(platform::target_exists(relay));
    EXPECT_FALSE(m_thread->post(kStatusShowText, std::make_unique<std::string>("x"), 0));
    m_thread->stop(); // twice is fine
}
