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
#include <algorithm>
#include <vector>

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
    ASSERT_TRUE(session.wait_log("table view: first frame", e2e::kSettle)) << session.lobby().log();
    const auto first_frame = std::chrono::steady_clock::now();

    if (QGuiApplication* app = screen_app()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        // The table view fills the left of the maximised frame with the cloth; the column of
        // panes on the right is not cloth.
        const auto cloth_places = [](const QImage& image) {
            return std::vector<QPoint> { QPoint(40, 80), QPoint(image.width() / 3, image.height() / 2),
                                         QPoint(image.width() / 2, image.height() - 40) };
        };
        const auto cloth_shown = [&](const QImage& image) {
            const auto places = cloth_places(image);
            return std::all_of(places.begin(), places.end(),
                               [&](QPoint p) { return is_cloth(image.pixelColor(p)); });
        };
        const auto deadline = std::chrono::steady_clock::now() + e2e::kSettle;
        QImage shown = screen->grabWindow(0).toImage();
        while (!cloth_shown(shown) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            shown = screen->grabWindow(0).toImage();
        }
        const auto folder = std::filesystem::path(QULI_BINARY_DIR) / "e2e-screens";
        std::filesystem::create_directories(folder);
        shown.save(QString::fromStdString((folder / "quli-table.png").string()));
        for (QPoint p : cloth_places(shown))
            EXPECT_TRUE(is_cloth(shown.pixelColor(p))) << p.x() << "," << p.y();
        EXPECT_FALSE(is_cloth(shown.pixelColor(shown.width() - 20, shown.height() / 2)));
        (void)app;
    }
    // Frames for a second and a half: at the engine's 30 ms, fifty of them.
    std::this_thread::sleep_until(first_frame + 1500ms);

    EXPECT_EQ(session.end(), 0) << session.lobby().log();
    const auto frames_line = session.wait_log(" frames in ", e2e::kSettle);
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
    // The engine's frame gate: one frame every 30 ms, never faster; a busy machine makes frames
    // late, but they keep coming (not one every few gates). How fast a frame is drawn is the
    // benchmarks' business: the frame time is only reported here.
    EXPECT_GE(frame_ms, 29.0) << *frames_line;
    EXPECT_LE(frame_ms, 3 * 30.0) << *frames_line;
    EXPECT_GE(fct, 0);
}
