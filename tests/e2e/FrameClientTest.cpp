// The framework's whole client in real processes: the test lobby starts it with its hand-over
// line, it connects to the test game server, passes the version check, takes the snapshot and
// enters the table; the server closes, ends the table or sends malformed notifications; the lobby
// vanishes. Under an X server (xvfb-run) the client draws on the real display and the test takes
// screenshots of it: the status dialog animating while the client waits, and the frame.
#include "../net/TestServerProcess.h"
#include "ClientFolders.h"
#include "Display.h"
#include "LobbyProcess.h"
#include "ServerCommands.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace std::chrono_literals;
using e2e::have_display;
using e2e::hex_ints;
using e2e::LobbyProcess;

namespace {

// The test's own connection to the X server, for screenshots; null without a display.
QGuiApplication* screen_app()
{
    static QGuiApplication* instance = []() -> QGuiApplication* {
        if (!have_display())
            return nullptr;
        static int argc = 1;
        static char name[] = "test_e2e_frame";
        static char* argv[] = { name, nullptr };
        qputenv("QT_QPA_PLATFORM", "xcb");
        return new QGuiApplication(argc, argv);
    }();
    return instance;
}

QImage grab_screen(const std::string& name)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QImage image = screen->grabWindow(0).toImage();
    const auto folder = std::filesystem::path(QULI_BINARY_DIR) / "e2e-screens";
    std::filesystem::create_directories(folder);
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
    return image;
}

// Screenshots until one shows what `shows` looks for, or the last one after the time-out.
template <typename Shows>
QImage grab_screen_when(const std::string& name, Shows shows,
                        std::chrono::milliseconds timeout = e2e::kSettle)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QImage image = grab_screen(name);
    while (!(!image.isNull() && shows(image)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        image = grab_screen(name);
    }
    return image;
}

// Whether a part of a picture holds more than one colour.
bool varied(const QImage& image, const QRect& part)
{
    const QImage area = image.copy(part);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if (area.pixel(x, y) != area.pixel(0, 0))
                return true;
    return false;
}

class FrameClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen_app();
        m_dir = e2e::prepare_client_folders("quli-f", m_keys.path());
        ::setenv("QULI_TEST_BOX_SECONDS", "1", 1);
        ::setenv("QT_QPA_PLATFORM", have_display() ? "xcb" : "offscreen", 1);
        m_server = std::make_unique<nettest::TestServerProcess>(m_keys.path());
        ASSERT_GT(m_server->port(), 0);
    }
    void TearDown() override
    {
        m_lobby.reset();
        m_server.reset();
        std::filesystem::remove_all(m_dir);
    }

    void start_lobby(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args { "--client", QULI_FRAME_CLIENT,
                                        "--port",   std::to_string(m_server->port()),
                                        "--user",   "101",
                                        "--table",  "12",
                                        "--chair",  "1",
                                        "--seats",  "4" };
        args.insert(args.end(), extra.begin(), extra.end());
        m_lobby = std::make_unique<LobbyProcess>(args);
    }

    // Starts the lobby and waits until the client sits at the table.
    void enter_table()
    {
        ASSERT_TRUE(m_server->command("reply 200110 200500 -"));
        start_lobby();
        ASSERT_FALSE(m_lobby->wait_for("game entered ").empty()) << m_lobby->log();
    }

    nettest::KeyFileFixture m_keys;
    std::filesystem::path m_dir;
    std::unique_ptr<nettest::TestServerProcess> m_server;
    std::unique_ptr<LobbyProcess> m_lobby;
};

} // namespace

TEST_F(FrameClient, ConnectsEntersTheTableAndShowsTheLostConnectionBox)
{
    ASSERT_TRUE(m_server->command("reply 200110 200500 -"));
    // The version answer is held until the status has been photographed: meanwhile the client
    // waits with its status shown. The client's own time-out for it (15 s) bounds the looks.
    ASSERT_TRUE(m_server->command("reply 201001 10 " + hex_ints({ 2, 0 }, 28)));
    ASSERT_TRUE(m_server->command("hold 201001"));
    start_lobby();
    ASSERT_EQ(m_server->wait_for("greeting ", 10000), "greeting 1 Hello! Game Channel.");
    ASSERT_FALSE(m_server->wait_for("request 1 201001 ", 10000).empty());
    ASSERT_FALSE(m_server->wait_for("reply-held 1 201001", 10000).empty());
    const auto answered = std::chrono::steady_clock::now() + 12s;
    if (screen_app()) {
        // The status dialog sits in the middle of the screen; its wait bar moves while it waits.
        const auto middle = [](const QImage& image) {
            return QRect(image.width() / 2 - 160, image.height() / 2 - 40, 320, 80);
        };
        const QImage first = grab_screen_when(
            "status-1",
            [&](const QImage& image) {
                return image.pixelColor(middle(image).center()) != QColor(Qt::black);
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(answered -
                                                                  std::chrono::steady_clock::now()));
        ASSERT_FALSE(first.isNull());
        EXPECT_NE(first.pixelColor(middle(first).center()), QColor(Qt::black)) << "no status dialog";
        const QImage second = grab_screen_when(
            "status-2",
            [&](const QImage& image) { return image.copy(middle(image)) != first.copy(middle(first)); },
            std::chrono::duration_cast<std::chrono::milliseconds>(answered -
                                                                  std::chrono::steady_clock::now()));
        EXPECT_NE(first.copy(middle(first)), second.copy(middle(second))) << "the wait bar did not move";
    }
    ASSERT_TRUE(m_server->command("release 201001"));
    const std::string registered = m_lobby->wait_for("register frame=");
    ASSERT_FALSE(registered.empty()) << m_lobby->log();
    const std::string frame = registered.substr(15, registered.find(' ', 15) - 15);
    ASSERT_FALSE(m_lobby->wait_for("snapshot sent").empty()) << m_lobby->log();
    const std::string entered = m_server->wait_for("request 1 200110 ", 5000);
    EXPECT_EQ(entered.substr(entered.rfind(' ') + 1), "208");
    EXPECT_EQ(m_lobby->wait_for("game entered "), "game entered table_data=0") << m_lobby->log();
    if (screen_app()) {
        // The frame covers the screen: no black of the bare root window anywhere.
        const auto corners = [](const QImage& image) {
            return std::vector<QPoint> { QPoint(5, 5), image.rect().center(),
                                         QPoint(image.width() - 5, image.height() - 5) };
        };
        const QImage shown = grab_screen_when("frame", [&](const QImage& image) {
            const auto points = corners(image);
            return std::none_of(points.begin(), points.end(),
                                [&](QPoint p) { return image.pixelColor(p) == QColor(Qt::black); });
        });
        ASSERT_FALSE(shown.isNull());
        for (QPoint p : corners(shown))
            EXPECT_NE(shown.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
    }

    ASSERT_TRUE(m_server->command("close"));
    EXPECT_FALSE(m_lobby->wait_for("connection lost").empty()) << m_lobby->log();
    EXPECT_EQ(m_lobby->wait_for("box "), "box 与服务器连接断开。") << m_lobby->log();
    if (screen_app()) {
        // Something stands on the frame's plain face in the middle: the box.
        const auto middle = [](const QImage& image) {
            return QRect(image.width() / 2 - 100, image.height() / 2 - 30, 200, 60);
        };
        const QImage box = grab_screen_when(
            "lost-connection-box", [&](const QImage& image) { return varied(image, middle(image)); });
        ASSERT_FALSE(box.isNull());
        EXPECT_TRUE(varied(box, middle(box)));
    }
    EXPECT_EQ(m_lobby->wait_for("report "), "report kind=2 v=" + frame + ",101,12,1,0,0,0,7,0")
        << m_lobby->log();
    EXPECT_EQ(m_lobby->wait_for("client exited ").rfind("client exited 0", 0), 0u) << m_lobby->log();
    m_lobby->command("quit");
}

TEST_F(FrameClient, MalformedNotificationsLeaveItRunningUntilTheTableEnds)
{
    enter_table();
    const char* malformed[] = {
        "push 211030 05000000",         // five entries announced, none there
        "push 211030 ffffff7f00000000", // a huge count
        "push 211030",                  // empty
        "push 201200 0100000002000000", // a call of 8 bytes
        "push 211020",                  // no user id
        "push 211110 0102",             // two bytes of a user id
        "push 211025",                  // no value
        "push 201210 41",               // a chat of one byte
        "flood 211020 200000 2",        // oversized, for a user not there
    };
    for (const char* line : malformed)
        ASSERT_TRUE(m_server->command(line)) << line;
    // Still there: calls for another user and for the own user, then a table-end notification
    // that gets its box and the close. Only the call for the own user rings.
    ASSERT_TRUE(m_server->command("push 201200 " + hex_ints({ 100, 3, 12, 0, 102, 2 }, 24)));
    ASSERT_TRUE(m_server->command("push 201200 " + hex_ints({ 100, 3, 12, 0, 101, 1 }, 24)));
    ASSERT_TRUE(m_server->command("push 211110 " + hex_ints({ 102 }, 4)));
    EXPECT_EQ(m_lobby->wait_for("box "), "box 玩家102的银子不够了，这一桌游戏结束。") << m_lobby->log();
    const std::string log = m_lobby->log();
    const auto rang = log.find("sound 29012");
    EXPECT_NE(rang, std::string::npos) << log;
    EXPECT_EQ(log.find("sound ", rang + 1), std::string::npos) << log;
    EXPECT_EQ(m_lobby->log().find("connection lost"), std::string::npos) << m_lobby->log();
    const std::string leave = m_server->wait_for("request 1 201120 ", 5000);
    EXPECT_EQ(leave.substr(leave.rfind(' ') + 1), "96") << leave;
    EXPECT_EQ(m_lobby->wait_for("report ").rfind("report kind=2 v=", 0), 0u) << m_lobby->log();
    EXPECT_EQ(m_lobby->wait_for("client exited ").rfind("client exited 0", 0), 0u) << m_lobby->log();
    m_lobby->command("quit");
}

TEST_F(FrameClient, TheClosedTableDisconnectsAndTheVanishedLobbyEndsTheClient)
{
    enter_table();
    ASSERT_TRUE(m_server->command("push 211000"));
    EXPECT_FALSE(m_server->wait_for("closed 1", 5000).empty());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(m_lobby->log().find("client exited"), std::string::npos) << m_lobby->log();
    EXPECT_EQ(m_lobby->log().find("box "), std::string::npos) << m_lobby->log();
    m_lobby->command("vanish");
    ASSERT_FALSE(m_lobby->wait_for("vanished").empty());
    // The frame's watchdog looks once a second: the client ends at its next look, within that
    // second and what a busy machine adds.
    constexpr auto kWatchdogPeriod = 1s;
    const std::string exited = m_lobby->wait_for("client exited ", kWatchdogPeriod + e2e::kSettle);
    int status = -1;
    long ms = -1;
    ASSERT_EQ(std::sscanf(exited.c_str(), "client exited %d after %ld ms", &status, &ms), 2)
        << m_lobby->log();
    EXPECT_EQ(status, 0);
    EXPECT_GE(ms, 0);
    EXPECT_LE(ms, std::chrono::milliseconds(kWatchdogPeriod + e2e::kSettle).count());
    EXPECT_EQ(m_lobby->log().find("report "), std::string::npos);
    m_lobby->command("quit");
}

TEST_F(FrameClient, ARefusedVersionOrEnterGameEndsTheClient)
{
    // A program older than the server: the report names the major version required.
    ASSERT_TRUE(m_server->command("reply 201001 10 " + hex_ints({ 3, 0 }, 28)));
    start_lobby();
    EXPECT_EQ(m_lobby->wait_for("report "), "report kind=2 v=0,101,12,1,3,0,0,7,0") << m_lobby->log();
    EXPECT_FALSE(m_lobby->wait_for("start-up failed").empty()) << m_lobby->log();
    EXPECT_EQ(m_lobby->wait_for("client exited ").rfind("client exited 1", 0), 0u) << m_lobby->log();
    m_lobby->command("quit");
    m_lobby.reset();

    // The server refuses the table: the text stays two seconds, then the window closes.
    ASSERT_TRUE(m_server->command("default 201001"));
    ASSERT_TRUE(m_server->command("reply 200110 210020 -"));
    start_lobby();
    EXPECT_FALSE(m_lobby->wait_for("frame shown").empty()) << m_lobby->log();
    const auto refused = std::chrono::steady_clock::now();
    EXPECT_EQ(m_lobby->wait_for("report ").rfind("report kind=2 v=", 0), 0u) << m_lobby->log();
    EXPECT_GE(std::chrono::steady_clock::now() - refused, 1500ms);
    EXPECT_EQ(m_lobby->log().find("game entered"), std::string::npos);
    EXPECT_EQ(m_lobby->wait_for("client exited ").rfind("client exited 0", 0), 0u) << m_lobby->log();
    m_lobby->command("quit");
}
