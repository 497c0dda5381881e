// The quli program itself: the test lobby starts it against the test game server, it enters the
// table and shows its frame with the engine-drawn cloth, renders at the engine's 30 ms frames and
// reports the frame-time average (FCT) in its log; when the lobby goes it ends cleanly. Under an
// X server (xvfb-run) the test photographs the screen.
#include "QuliSession.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

using namespace std::chrono_literals;

namespace {

// The test's own connection to the X server, for screenshots; null without a display.
QGuiApplication* screen_app()
{
    static QGuiApplication* instance = []() -> QGuiApplication* {
        if (!e2e::have_display())
            return nullptr;
        static int argc = 1;
        static char name[] = "test_e2e_quli";
        static char* argv[] = { name, nullptr };
        qputenv("QT_QPA_PLATFORM", "xcb");
        return new QGuiApplication(argc, argv);
    }();
    return instance;
}

bool is_cloth(const QColor& c)
{
    return c.green() > c.red() + 30 && c.green() > c.blue() + 30;
}

} // namespace

TEST(QuliProgram, EntersTheTableDrawsTheClothAt30MsFramesAndReportsTheFrameTime)
{
    screen_app();
    e2e::QuliSession session;
    ASSERT_TRUE(session.start());
    ASSERT_FALSE(session.lobby().wait_for("register frame=").empty()) << session.lobby().log();
    ASSERT_FALSE(session.lobby().wait_for("snapshot sent").empty()) << session.lobby().log();
    const std::string entered = session.server().wait_for("request 1 200110 ", 5000);
    ASSERT_FALSE(entered.empty());
    EXPECT_EQ(entered.substr(entered.rfind(' ') + 1), "208"); // the enter-game body's size
    ASSERT_TRUE(session.wait_log("table view: first frame", 5s)) << session.lobby().log();

    if (QGuiApplication* app = screen_app()) {
        std::this_thread::sleep_for(500ms);
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        const QImage shown = screen->grabWindow(0).toImage();
        const auto folder = std::filesystem::path(QULI_BINARY_DIR) / "e2e-screens";
        std::filesystem::create_directories(folder);
        shown.save(QString::fromStdString((folder / "quli-table.png").string()));
        // The table view fills the left of the maximised frame with the cloth; the column of
        // panes on the right is not cloth.
        for (QPoint p : { QPoint(40, 80), QPoint(shown.width() / 3, shown.height() / 2),
                          QPoint(shown.width() / 2, shown.height() - 40) })
            EXPECT_TRUE(is_cloth(shown.pixelColor(p))) << p.x() << "," << p.y();
        EXPECT_FALSE(is_cloth(shown.pixelColor(shown.width() - 20, shown.height() / 2)));
        (void)app;
    } else {
        std::this_thread::sleep_for(500ms);
    }

    EXPECT_EQ(session.end(), 0) << session.lobby().log();
    const auto frames_line = session.wait_log(" frames in ", 2s);
    ASSERT_TRUE(frames_line) << session.lobby().log();
    unsigned long long frames = 0;
    long long ms = 0;
    int fct = -1;
    ASSERT_EQ(std::sscanf(frames_line->c_str() + frames_line->find("table view: "),
                          "table view: %llu frames in %lld ms, FCT %d ms", &frames, &ms, &fct),
              3)
        << *frames_line;
    ASSERT_GE(frames, 10u) << *frames_line;
    // Frames come at the start and then one a frame interval: the first one opens the time.
    const double frame_ms = static_cast<double>(ms) / static_cast<double>(frames - 1);
    std::printf("quli: %llu frames in %lld ms (%.1f ms a frame), FCT %d ms\n", frames, ms, frame_ms, fct);
    ::testing::Test::RecordProperty("frame_ms", std::to_string(frame_ms));
    ::testing::Test::RecordProperty("fct_ms", fct);
    // The engine's frame gate: one frame every 30 ms, never faster, and not much slower on a
    // busy machine; drawing the cloth costs a few milliseconds at most.
    EXPECT_GE(frame_ms, 29.0) << *frames_line;
    EXPECT_LE(frame_ms, 40.0) << *frames_line;
    EXPECT_GE(fct, 0);
    EXPECT_LE(fct, 10);
}
