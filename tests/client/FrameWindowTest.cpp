// The frame window: which socket notifications it takes, the lost connection, the close flow
// with its questions, a departed player, entering the table, the notice download and the skin
// commands.
#include "FrameFixture.h"
#include "LoopbackHttp.h"
#include "UrlCatcher.h"
#include "client/CCommDlg.h"
#include "client/CGameCommThread.h"
#include "client/CSkinManager.h"
#include "client/Screenshot.h"
#include "platform/IniFile.h"
#include "tests/net/LoopbackPeers.h"

#include <gtest/gtest.h>
#include <limits>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QTimer>
#include <filesystem>
#include <unistd.h>

using namespace client;
using namespace client_test;

TEST_F(FrameWindow, OnlyTheOwnConnectionsNotificationsAreDispatched)
{
    EXPECT_EQ(m_frame->windowTitle(), gbk::to_qstring("测试")); // from the hand-over line
    EXPECT_GT(m_frame->window_handle(), 0);
    EXPECT_GT(m_frame->message_handle(), 0u);
    notify(41, 211030, { 1, 2, 3 }); // an earlier connection
    notify(0, 211030);
    EXPECT_TRUE(m_notify.seen.empty());
    notify(42, 211030, { 1, 2, 3 });
    notify(42, 201210);
    ASSERT_EQ(m_notify.seen.size(), 2u);
    EXPECT_EQ(m_notify.seen[0].id, 211030);
    EXPECT_EQ(m_notify.seen[0].payload, (std::vector<std::uint8_t> { 1, 2, 3 }));
    EXPECT_EQ(m_notify.seen[1].id, 201210);
    EXPECT_TRUE(m_notify.seen[1].payload.empty());
    EXPECT_TRUE(m_app.boxes.empty());
    // After a disconnect the id is 0 and nothing of the old connection passes.
    m_connect.SetConnId(0);
    notify(42, 211030);
    EXPECT_EQ(m_notify.seen.size(), 2u);
}

// What the table view reports as seen (a click held by a wait is dropped when it changed): every
// notification that reaches the table changes it, those of the panes alone leave it, and so does
// a resize of the view.
TEST_F(FrameWindow, TableNotificationsAndResizesChangeWhatTheTableShowsPaneNotificationsDoNot)
{
    RecordingTableView view;
    view.resize(200, 100);
    view.show();
    m_frame->table_view = &view;
    struct Case
    {
        std::int32_t id;
        bool changes;
    };
    for (const Case& c :
         { Case { CGameNotify::kChatMessage, false }, Case { CGameNotify::kCallPlayer, false },
           Case { CGameNotify::kLobbyUserEvent, false }, Case { CGameNotify::kLookerLeft, false },
           Case { CGameNotify::kScoreUpdate, false }, Case { CGameNotify::kTableClosed, true },
           Case { 221170, true } }) { // a game notification of the table's
        SCOPED_TRACE(c.id);
        const std::uint64_t before = view.SeenState();
        notify(42, c.id);
        EXPECT_EQ(view.SeenState() != before, c.changes);
    }
    const std::uint64_t before = view.SeenState();
    view.resize(300, 100);
    EXPECT_NE(view.SeenState(), before);
    m_frame->table_view = nullptr;
}

TEST_F(FrameWindow, ALostConnectionShowsItsBoxAndCloses)
{
    struct Case
    {
        const char* name;
        bool game_running;
        bool look_on;
        const char* text;
    };
    const Case cases[] = {
        { "no game", false, false, "与服务器连接断开。" },
        { "game running", true, false, "断线了！请尽快重入房间续玩。\r\n您的位置【东区_三号房】。" },
        { "onlooker in a game", true, true, "与服务器连接断开。" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TableDescription table = c.look_on ? four_seats_as_onlooker() : four_seats();
        reseat(table);
        m_frame = std::make_unique<TestFrame>(m_app);
        ASSERT_TRUE(m_frame->OnCreate());
        m_app.SetMainFrame(m_frame.get());
        m_app.boxes.clear();
        m_connect.SetConnId(42);
        if (c.game_running)
            run_game_timer();
        notify(42, net::kNotifyClosed);
        ASSERT_EQ(m_app.boxes.size(), 1u);
        EXPECT_EQ(m_app.boxes[0].text, c.text);
        EXPECT_EQ(m_app.boxes[0].seconds, 15);
        EXPECT_EQ(m_app.boxes[0].type, msgbox_type::kError);
        EXPECT_EQ(m_app.GameRanAtDisconnect(), c.game_running ? 1 : 0);
        EXPECT_EQ(m_connect.GetConnId(), 0); // disconnected
        if (c.game_running) {
            EXPECT_EQ(m_table_view->ended, 1);
        }
        ASSERT_TRUE(wait_until(
            [&] { return !m_frame->isVisible() && m_frame->count(CGameFrameWnd::kWmClose) == 1; }));
        m_frame->table_view = nullptr;
    }
    // A protocol error (kind 2) counts as a lost connection too.
    m_frame = std::make_unique<TestFrame>(m_app);
    ASSERT_TRUE(m_frame->OnCreate());
    m_app.SetMainFrame(m_frame.get());
    m_app.boxes.clear();
    m_connect.SetConnId(43);
    notify(43, net::kNotifyError);
    EXPECT_EQ(m_app.boxes.size(), 1u);
}

// The message box belongs to the main window, not to whichever window happens to be active.
TEST_F(FrameWindow, TheMessageBoxStandsOverTheMainWindow)
{
    m_frame->show();
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == &other; }, kSettleMs));
    QWidget* parent = &other;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<CGameMsgDlg*>(QApplication::activeModalWidget())) {
            parent = box->parentWidget();
            box->done(IDOK);
        }
    });
    watch.start(5);
    int seconds = 30;
    EXPECT_EQ(m_app.CGameApp::GameMessageBox("msg", "", "", &seconds, msgbox_type::kInformation), IDOK);
    EXPECT_EQ(parent, m_frame.get());
}

// The screenshot is of the main window, not of whichever window happens to be active.
TEST_F(FrameWindow, TheScreenshotIsOfTheMainWindowWhateverWindowIsActive)
{
    m_frame->resize(640, 480);
    m_frame->show();
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(200, 150);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == &other; }, kSettleMs));
    ASSERT_TRUE(wait_until([&] { return m_frame->isVisible() && m_frame->width() == 640; }, kSettleMs));
    const auto file =
        std::filesystem::temp_directory_path() / ("quli-frame-shot-" + std::to_string(::getpid()) + ".jpg");
    ASSERT_EQ(SaveDesktopToJpeg(file.string(), 75), 1);
    const QSize shot = QImageReader(QString::fromStdString(file.string())).size();
    std::filesystem::remove(file);
    EXPECT_EQ(shot, m_frame->size());
}

// While the lost connection's box is up its event loop dispatches what arrives: a second loss, a
// table end and the close of a departed player's timer open no box and close nothing; the
// window closes once, when the box has closed.
TEST_F(FrameWindow, ALostConnectionsBoxIsTheOnlyOne)
{
    CGameNotify dispatcher;
    m_app.notify = &dispatcher;
    m_frame->show();
    m_app.during_box = [&] {
        m_connect.SetConnId(42); // as if the old connection's notices still came through
        notify(42, net::kNotifyError);
        notify(42, 211130, le_ints({ 102 }));
        EXPECT_EQ(m_frame->count(CGameFrameWnd::kWmClose), 0);
    };
    notify(42, net::kNotifyClosed);
    ASSERT_EQ(m_app.boxes.size(), 1u);
    EXPECT_EQ(m_app.boxes[0].type, msgbox_type::kError);
    ASSERT_TRUE(wait_until([&] { return !m_frame->isVisible(); }));
    wait_until([] { return false; }, 30);
    EXPECT_EQ(m_frame->count(CGameFrameWnd::kWmClose), 1);
    EXPECT_EQ(m_app.boxes.size(), 1u);
}

// The close question runs an event loop too: a close posted meanwhile is left to the answer; a
// table that ends meanwhile shows its box and the window closes whatever the answer was.
TEST_F(FrameWindow, ACloseWhileTheCloseQuestionIsUpIsLeftToTheAnswer)
{
    CGameNotify dispatcher;
    m_app.notify = &dispatcher;
    m_frame->show();
    m_connect.replies = { { 1, 210030, {} } };
    m_app.answers = { IDCANCEL };
    m_app.during_box = [&] {
        m_frame->post_message(CGameFrameWnd::kWmClose, 0, 0);
        wait_until([] { return false; }, 30);
    };
    EXPECT_FALSE(m_frame->close());
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_EQ(m_app.boxes.size(), 1u);
    EXPECT_EQ(sent_count(201120), 0);

    m_connect.replies = { { 1, 210030, {} } };
    m_app.answers = { IDCANCEL };
    m_app.during_box = [&] { notify(42, 211110, le_ints({ 102 })); };
    m_app.boxes.clear();
    m_frame->close();
    ASSERT_TRUE(wait_until([&] { return !m_frame->isVisible(); }));
    ASSERT_EQ(m_app.boxes.size(), 2u);
    EXPECT_EQ(m_app.boxes[1].text, "西家的银子不够了，这一桌游戏结束。");
    EXPECT_EQ(sent_count(201120), 1);
    EXPECT_EQ(sent_count(201130), 2); // an ending table is not asked about again
}

TEST_F(FrameWindow, ClosingAsksOnlyASeatedPlayerInARunningGame)
{
    m_frame->show();
    // Seated, no game: no question; the leave request goes out.
    m_connect.replies = { { 1, 0, {} } };
    EXPECT_TRUE(m_frame->close());
    EXPECT_TRUE(m_app.boxes.empty());
    EXPECT_EQ(sent_count(201130), 1);
    EXPECT_EQ(sent_count(201120), 1);
    EXPECT_EQ(le_at(m_connect.sent.back().body, 0), 101);

    // Seated in a running game: the question; Cancel keeps the window, OK closes.
    m_connect.sent.clear();
    m_frame = std::make_unique<TestFrame>(m_app);
    ASSERT_TRUE(m_frame->OnCreate());
    m_frame->show();
    m_connect.replies = { { 1, 210030, {} }, { 1, 210030, {} } };
    m_app.answers = { IDCANCEL, IDOK };
    EXPECT_FALSE(m_frame->close());
    EXPECT_TRUE(m_frame->isVisible());
    ASSERT_EQ(m_app.boxes.size(), 1u);
    EXPECT_EQ(m_app.boxes[0].text, "游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？");
    EXPECT_EQ(m_app.boxes[0].seconds, 5);
    EXPECT_EQ(m_app.boxes[0].type, msgbox_type::kQuestion);
    EXPECT_EQ(sent_count(201120), 0);
    EXPECT_TRUE(m_frame->close());
    EXPECT_EQ(sent_count(201120), 1);
}

TEST_F(FrameWindow, ClosingIsRefusedWhileTheTableForbidsItAndFreeForAnOnlooker)
{
    TableDescription blocked = four_seats();
    blocked.options = 1u << 14;
    reseat(blocked);
    m_frame->show();
    m_connect.replies = { { 1, 210030, {} } };
    EXPECT_FALSE(m_frame->close());
    ASSERT_EQ(m_app.boxes.size(), 1u);
    EXPECT_EQ(m_app.boxes[0].text.rfind("生命不息，战斗不止，请继续游戏。\r\n", 0), 0u);
    EXPECT_EQ(m_app.boxes[0].type, msgbox_type::kInformation);
    EXPECT_TRUE(m_frame->isVisible());

    reseat(four_seats_as_onlooker());
    m_app.boxes.clear();
    m_connect.sent.clear();
    EXPECT_TRUE(m_frame->close());
    EXPECT_TRUE(m_app.boxes.empty());
    EXPECT_EQ(sent_count(201130), 0);
    ASSERT_EQ(sent_count(201120), 1);
    EXPECT_EQ(le_at(m_connect.sent.back().body, 0), 300);
}

TEST_F(FrameWindow, ADepartedPlayerClosesTheWindowOnlyWhileTheTableIsOpen)
{
    ASSERT_TRUE(m_app.StartCommThread());
    PlayerLeftNotice notice { 0, 102, 12, 2 };
    m_frame->OnPlayerLeft(notice);
    auto* status = dynamic_cast<CGameCommThread*>(m_app.CommThread());
    ASSERT_TRUE(status);
    ASSERT_TRUE(wait_until([&] { return status->dialog()->isVisible(); }));
    EXPECT_EQ(status->dialog()->text(), gbk::to_qstring("西家已经退出,游戏结束。"));
    EXPECT_TRUE(status->dialog()->hide_timer_running()); // shown for 3 seconds
    m_frame->OnTimer(CGameFrameWnd::kCloseTimer);
    ASSERT_TRUE(wait_until([&] { return m_frame->count(CGameFrameWnd::kWmClose) == 1; }));

    m_frame = std::make_unique<TestFrame>(m_app);
    ASSERT_TRUE(m_frame->OnCreate());
    m_app.SetMainFrame(m_frame.get());
    m_frame->OnPlayerLeft(notice);
    m_frame->ClearTableOpen(); // the server closed the table meanwhile
    m_frame->OnTimer(CGameFrameWnd::kCloseTimer);
    wait_until([] { return false; }, 50);
    EXPECT_EQ(m_frame->count(CGameFrameWnd::kWmClose), 0);
}

TEST_F(FrameWindow, EnteringTheTableTellsThePanesOrClosesAfterTwoSeconds)
{
    m_connect.replies = { { 1, 200500, {} } };
    EXPECT_EQ(m_frame->OnEnterGame(), 1);
    EXPECT_EQ(m_frame->count(kPaneGameEntered), 1);
    EXPECT_TRUE(m_app.waits.empty());

    m_connect.replies = { { 1, 210020, {} } };
    EXPECT_EQ(m_frame->OnEnterGame(), 0);
    EXPECT_EQ(m_frame->count(kPaneGameEntered), 1);
    EXPECT_EQ(m_app.waits, std::vector<int> { 2000 });
    ASSERT_TRUE(wait_until([&] { return m_frame->count(CGameFrameWnd::kWmClose) == 1; }));

    // The stored snapshot starts the notice timer and asks to enter.
    m_frame->messages.clear();
    m_connect.replies = { { 1, 200500, {} } };
    platform::post(m_frame->message_handle(), kFrameSnapshotStored);
    ASSERT_TRUE(wait_until([&] { return m_frame->count(kPaneGameEntered) == 1; }));
    EXPECT_EQ(m_frame->count(kFrameEnterTable), 1);
}

// The snapshot's notice period in seconds is the timer's; only a missing one gets the minute, and
// one too long for a timer's milliseconds is cut to the longest, never wrapped to a short one.
TEST(FrameNoticePeriod, ThePeriodTheTableNamesWithinWhatATimerHolds)
{
    using std::chrono::milliseconds;
    const struct
    {
        std::int32_t seconds;
        milliseconds period;
    } cases[] = {
        { 0, milliseconds(60000) },
        { -30, milliseconds(60000) },
        { 1, milliseconds(1000) },
        { 30, milliseconds(30000) },
        { 600, milliseconds(600000) },
        { 2147483, milliseconds(2147483000) },
        { 2147484, milliseconds(2147483000) },
        { std::numeric_limits<std::int32_t>::max(), milliseconds(2147483000) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGameFrameWnd::NoticePeriod(c.seconds), c.period) << c.seconds;
}

TEST_F(FrameWindow, TheNoticeFileIsFetchedCheckedAndRemoved)
{
    LoopbackHttp server;
    const std::string notice = "<NoTiFy>今天维护<a href=\"http://example.com\">看</a>";
    server.serve("//notify/game/7.txt", { 200, notice });
    TableDescription table = four_seats();
    table.notify_host = server.host();
    table.notify_file = 5;
    reseat(table);
    const std::filesystem::path file = std::filesystem::path(m_app.GetTempDir()) / "5_7.txt";

    add_chat_view();
    m_frame->StartNotifyDownload();
    EXPECT_EQ(m_frame->notice_jobs(), 1u);
    ASSERT_TRUE(wait_until([&] { return m_frame->notice_jobs() == 0; }));
    EXPECT_EQ(server.requests().at(0), "GET //notify/game/7.txt HTTP/1.1");
    EXPECT_FALSE(std::filesystem::exists(file)); // read and deleted
    EXPECT_NE(chat_text().find("今天维护"), std::string::npos) << chat_text();
    const std::string shown = chat_text();

    // A file that does not begin with the tag is not stored.
    server.serve("//notify/game/7.txt", { 200, "<html>not a notice</html>" });
    m_frame->StartNotifyDownload();
    ASSERT_TRUE(wait_until([&] { return m_frame->notice_jobs() == 0; }));
    EXPECT_FALSE(std::filesystem::exists(file));
    // Nor is one that is too long.
    server.serve("//notify/game/7.txt",
                 { 200, "<notify>" + std::string(CGameFrameWnd::kMaxNoticeBytes, 'x') });
    m_frame->StartNotifyDownload();
    ASSERT_TRUE(wait_until([&] { return m_frame->notice_jobs() == 0; }));
    EXPECT_FALSE(std::filesystem::exists(file));

    EXPECT_EQ(chat_text(), shown); // neither reached the chat

    // Without a chat pane the notice is read and removed all the same.
    m_frame->chat_view = nullptr;
    server.serve("//notify/game/7.txt", { 200, notice });
    m_frame->StartNotifyDownload();
    ASSERT_TRUE(wait_until([&] { return m_frame->notice_jobs() == 0; }));
    EXPECT_FALSE(std::filesystem::exists(file));

    // A download still running when the frame goes is stopped and joined, well before the
    // transfer's time limit: this host takes the connection and never answers.
    int silent_port = 0;
    const int silent = nettest::listen_loopback(silent_port);
    ASSERT_GE(silent, 0);
    table.notify_host = "127.0.0.1:" + std::to_string(silent_port);
    reseat(table);
    m_frame->StartNotifyDownload();
    int taken = -1; // the request is on its way once the host has its connection
    ASSERT_TRUE(wait_until([&] {
        pollfd pending { silent, POLLIN, 0 };
        if (::poll(&pending, 1, 0) == 1)
            taken = ::accept4(silent, nullptr, nullptr, SOCK_CLOEXEC);
        return taken >= 0;
    }));
    // Half the transfer's 20-second limit: the rest is what a busy machine may add.
    const auto closing = std::chrono::steady_clock::now();
    m_frame.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(10));
    ::close(taken);
    ::close(silent);
}

TEST_F(FrameWindow, ANoticeDownloadStartsOnlyOnceThePreviousHasEnded)
{
    // The first download's host takes the connection and answers only when told to.
    int silent_port = 0;
    const int silent = nettest::listen_loopback(silent_port);
    ASSERT_GE(silent, 0);
    TableDescription table = four_seats();
    table.notify_host = "127.0.0.1:" + std::to_string(silent_port);
    reseat(table);
    m_frame->StartNotifyDownload();
    int taken = -1;
    ASSERT_TRUE(wait_until([&] {
        pollfd pending { silent, POLLIN, 0 };
        if (::poll(&pending, 1, 0) == 1)
            taken = ::accept4(silent, nullptr, nullptr, SOCK_CLOEXEC);
        return taken >= 0;
    }));
    m_frame->StartNotifyDownload(); // the period ends again while the first still runs
    EXPECT_EQ(m_frame->notice_jobs(), 1u);

    // Now the first host reads the request and answers it.
    std::string request;
    ASSERT_TRUE(wait_until([&] {
        char bytes[512];
        pollfd readable { taken, POLLIN, 0 };
        if (::poll(&readable, 1, 0) == 1) {
            const ssize_t got = ::recv(taken, bytes, sizeof bytes, 0);
            if (got > 0)
                request.append(bytes, static_cast<std::size_t>(got));
        }
        return request.find("\r\n\r\n") != std::string::npos;
    }));
    const std::string body = "<notify>第一";
    const std::string page = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body;
    EXPECT_EQ(::send(taken, page.data(), page.size(), MSG_NOSIGNAL), static_cast<ssize_t>(page.size()));
    ::close(taken);
    add_chat_view();
    ASSERT_TRUE(wait_until([&] { return m_frame->notice_jobs() == 0; }));
    EXPECT_NE(chat_text().find("第一"), std::string::npos) << chat_text();

    // Once it has ended, the next period's download runs.
    LoopbackHttp server;
    server.serve("//notify/game/7.txt", { 200, "<notify>第二" });
    table.notify_host = server.host();
    reseat(table);
    m_frame->StartNotifyDownload();
    EXPECT_EQ(m_frame->notice_jobs(), 1u);
    ASSERT_TRUE(wait_until([&] { return m_frame->notice_jobs() == 0; }));
    EXPECT_NE(chat_text().find("第二"), std::string::npos) << chat_text();
    ::close(silent);
}

TEST_F(FrameWindow, SkinCommandsSwitchToAnotherSkinLater)
{
    for (const char* name : { "a", "b" }) {
        auto dir = m_folders.program() / "skins" / name;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "skin.ini") << "[SKIN]\r\nName=" << name << "\r\n";
    }
    struct MenuSkins : CSkinManager
    {
        QPoint asked_at;
        int answer { 0 };
        int ShowSkinMenu(int x, int y, QWidget*) override
        {
            asked_at = QPoint(x, y);
            return answer;
        }
    } skins;
    m_app.skins = &skins;
    skins.EnumSkins();
    const std::string a = skins.skin_path_at(0);
    const std::string b = skins.skin_path_at(1);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    skins.SetSkinPath(a);
    ASSERT_TRUE(m_app.StartCommThread());
    m_frame->show();

    m_frame->OnSkinCommand(20001); // the current skin: nothing
    EXPECT_FALSE(m_frame->isMinimized());
    EXPECT_EQ(skins.pending_skin_path(), "");
    m_frame->OnSkinCommand(20065); // beyond the skin commands
    m_frame->OnSkinCommand(20003); // no such skin
    EXPECT_EQ(skins.pending_skin_path(), "");

    m_frame->OnSkinCommand(20002);
    EXPECT_EQ(skins.pending_skin_path(), b);
    ASSERT_TRUE(wait_until([&] { return skins.GetSkinPath() == b; }));
    EXPECT_EQ(platform::profile_string(m_app.GetIniPath(), "SKIN", "Path", "", 260), b);
    EXPECT_FALSE(m_frame->isMinimized());

    // The skin button's menu opens below the button, right-aligned at the frame's right edge; the
    // choice comes back as a skin command.
    skins.answer = 20001;
    const QRect frame = m_frame->frameGeometry();
    EXPECT_EQ(m_frame->OnSkinButton(QRect(900, 4, 60, 20)), 1);
    EXPECT_EQ(skins.asked_at.y(), frame.top() + 24);
    EXPECT_EQ(skins.asked_at.x(),
              std::min(QGuiApplication::primaryScreen()->geometry().width(), frame.left() + frame.width()));
    ASSERT_TRUE(wait_until([&] { return skins.GetSkinPath() == a; }));

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    platform::write_profile_string(m_app.GetIniPath(), "WEB", "Site", "http://game.example/");
    m_frame->OnSkinCommand(20000);
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(catcher.opened.size(), 1u);
    EXPECT_EQ(catcher.opened[0].toString(), "http://game.example/skin/Quli/");
}
