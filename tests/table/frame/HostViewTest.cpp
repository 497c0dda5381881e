// The running table view hosting the engine: the cloth drawn once the game is entered, one start
// only, the input the running view passes on and drops, the hover ticks' enter and leave, and the
// turn clock as the view's game timer.
#include "../app/AppFixture.h"
#include "ClothScene.h"
#include "client/panes/CGameChatView.h"
#include "client/panes/PaneMessages.h"
#include "engine/base/MainWindowPort.h"
#include "engine/text/GlyphSource.h"
#include "host/media/FreeTypeGlyphSource.h"
#include "net/NkbLog.h"
#include "platform/DailyLog.h"
#include "platform/qt/GbkQt.h"
#include "table/app/ProgramPorts.h"
#include "table/frame/CMJGameTableView2.h"
#include "table/frame/CMainFrame.h"

#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

namespace {

using namespace tabletest;

// The cloth scene, noting what the host calls of it.
class RecordingCloth final : public table::ClothScene
{
public:
    using ClothScene::ClothScene;
    std::vector<std::string> calls;
    int count(const std::string& call) const
    {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }

    void InitGameData() override
    {
        calls.emplace_back("start");
        ClothScene::InitGameData();
    }
    void OnMouseEnter() override { calls.emplace_back("enter"); }
    void OnMouseLeave() override
    {
        calls.emplace_back("leave");
        ClothScene::OnMouseLeave();
    }
    void OnHoverTick(std::uintptr_t id) override
    {
        calls.emplace_back("hover");
        ClothScene::OnHoverTick(id);
    }
    void OnLButtonDown(int flags, int x, int y) override
    {
        calls.emplace_back("left down");
        ClothScene::OnLButtonDown(flags, x, y);
    }
    void OnMButtonDown(int flags, int x, int y) override
    {
        calls.emplace_back("middle down");
        ClothScene::OnMButtonDown(flags, x, y);
    }
    void OnMouseWheel(int flags, int delta, int x, int y) override
    {
        calls.emplace_back("wheel");
        ClothScene::OnMouseWheel(flags, delta, x, y);
    }
    void OnTimer(std::uintptr_t id) override { calls.push_back("timer " + std::to_string(id)); }
};

QColor mean_colour(const QImage& image, const QRect& area)
{
    long long r = 0, g = 0, b = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3, ++n) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

// The application seated at a table of four, its scene the cloth scene, the generated styles
// beside the program.
class ClothAppTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        engine::SetGlyphSourceFactory([] { return std::make_unique<media::FreeTypeGlyphSource>(); });
        std::filesystem::create_directory_symlink(std::filesystem::path(QULI_BINARY_DIR) / "share/skins",
                                                  m_app.program / "skins");
        ASSERT_TRUE(client_test::seat_app(m_app, client_test::four_seats()));
        // No lobby here: the frame's lobby check would end the event loop a test runs after its
        // first second, as the quit request it waits for would.
        m_app.SetStandalone(1);
        m_app.scene = &m_scene;
    }
    void TearDown() override { engine::SetGlyphSourceFactory(nullptr); }

    RecordingCloth m_scene { m_app };
};

class HostViewTest : public ClothAppTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ClothAppTest::SetUp());
        m_frame = std::make_unique<table::CMainFrame>(m_app);
        ASSERT_TRUE(m_frame->OnCreate());
        m_app.SetMainFrame(m_frame.get());
        m_frame->setGeometry(0, 0, 1024, 768);
        m_frame->show();
        ASSERT_TRUE(client_test::wait_until([&] { return view().width() > 700; }, client_test::kSettleMs));
        m_frame->InitialUpdateFrame();
    }
    void TearDown() override
    {
        m_app.SetMainFrame(nullptr);
        m_frame.reset();
        ClothAppTest::TearDown();
    }

    table::CMJGameTableView2& view()
    {
        return *qobject_cast<table::CMJGameTableView2*>(m_frame->GetTableView());
    }
    void enter_game() { m_frame->send_to_self(client::kPaneGameEntered); }
    void send(QEvent& event) { QCoreApplication::sendEvent(&view(), &event); }

    std::unique_ptr<table::CMainFrame> m_frame;
};

// The style's cloth (its top-left 744 x 710 pixels at most) as the view shows it stretched: the
// average colour of the picture's pixels.
QColor cloth_colour()
{
    const QImage cloth(QString::fromStdString(
        (std::filesystem::path(QULI_BINARY_DIR) / "share/skins/Classic/TableCloth0.bmp").string()));
    return cloth.isNull() ? QColor() : mean_colour(cloth, cloth.rect().intersected(QRect(0, 0, 744, 710)));
}

bool shows_colour(const QImage& shown, const QColor& expected)
{
    const QColor c = mean_colour(shown, shown.rect());
    return std::abs(c.red() - expected.red()) + std::abs(c.green() - expected.green()) +
               std::abs(c.blue() - expected.blue()) <
           24;
}

TEST_F(HostViewTest, DrawsTheStylesClothOnceTheGameIsEntered)
{
    ASSERT_EQ(view().Engine(), &m_scene);
    EXPECT_EQ(m_scene.StyleName(), "Classic");
    ASSERT_NE(m_scene.ClothImage(), 0);
    EXPECT_EQ(view().Host().RenderPeriod(), 0); // nothing runs before the game is entered
    enter_game();
    EXPECT_TRUE(view().Started());
    EXPECT_EQ(m_scene.count("start"), 1);
    const QColor expected = cloth_colour();
    ASSERT_GT(expected.green(), expected.red() + 30); // a green cloth, not black
    QImage shown;
    EXPECT_TRUE(client_test::wait_until(
        [&] {
            shown = view().grab().toImage();
            return shows_colour(shown, expected);
        },
        client_test::kSettleMs));
    const auto folder = std::filesystem::path(QULI_BINARY_DIR) / "test-screens";
    std::filesystem::create_directories(folder);
    shown.save(QString::fromStdString((folder / "table-view-cloth.png").string()));
}

TEST_F(HostViewTest, BeforeTheGameIsEnteredTheViewShowsTheClothAndTheLogNotesTheFramesMade)
{
    std::vector<std::string> logged;
    net::Nkb_LogInit(nullptr, net::kLogDefaultFlags); // whatever another test left set
    platform::DailyLog::instance().set_capture(
        [&](std::string_view, std::string_view text) { logged.emplace_back(text); });
    // The engine's screen is set up but no frame has been drawn: painted now, the view has the
    // engine draw the still table, its cloth, also at a new size; never a black window.
    table::AppMainWindowPort port(m_app);
    engine::SetMainWindowPort(&port);
    const QColor cloth = cloth_colour();
    EXPECT_TRUE(shows_colour(view().grab().toImage(), cloth));
    const int height = view().height();
    m_frame->resize(1024, 700);
    ASSERT_TRUE(client_test::wait_until([&] { return view().height() < height; }, client_test::kSettleMs));
    const QImage resized = view().grab().toImage();
    EXPECT_TRUE(shows_colour(resized, cloth));
    EXPECT_EQ(resized.size(), view().size());
    EXPECT_EQ(view().Host().FramesRendered(), 0u); // drawn for the window, not by a running engine
    engine::SetMainWindowPort(nullptr);
    enter_game();
    ASSERT_TRUE(
        client_test::wait_until([&] { return view().Host().FramesRendered() >= 4; }, client_test::kSettleMs));
    m_frame.reset(); // the view goes: its summary is logged
    m_app.SetMainFrame(nullptr);
    platform::DailyLog::instance().set_capture(nullptr);
    auto has = [&](const std::string& part) {
        return std::any_of(logged.begin(), logged.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("table view: first frame"));
    unsigned long long frames = 0;
    long long ms = 0;
    int fct = -1;
    for (const std::string& line : logged)
        if (const auto at = line.find("table view: "); at != std::string::npos)
            std::sscanf(line.c_str() + at, "table view: %llu frames in %lld ms, FCT %d ms", &frames, &ms,
                        &fct);
    EXPECT_GE(frames, 4u);
    EXPECT_GE(ms, 30 * static_cast<long long>(frames - 1)); // frames at least 30 ms apart
    EXPECT_GE(fct, 0);
}

TEST_F(HostViewTest, TheEnginesWindowCallsReachTheFrameAndTheLoop)
{
    table::AppMainWindowPort port(m_app);
    engine::SetMainWindowPort(&port);
    EXPECT_EQ(engine::IsMainWindowVisible(), 1);
    engine::ShowMainWindowChatText("引擎的一行");
    const std::string chat = gbk::from_qstring(m_frame->GetChatView()->ChatText().toPlainText());
    EXPECT_NE(chat.find("引擎的一行"), std::string::npos) << chat;
    // The quit request ends the running loop once the current message is done.
    engine::PostQuitToMainWindow();
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    fallback.start(client_test::kSettleMs);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    m_frame->hide();
    EXPECT_EQ(engine::IsMainWindowVisible(), 0);
    engine::SetMainWindowPort(nullptr);
}

TEST_F(HostViewTest, ASecondGameEnteredChangesNothing)
{
    enter_game();
    const auto hover = view().Host().HoverTimerId();
    ASSERT_NE(hover, 0u);
    enter_game();
    EXPECT_EQ(view().Host().HoverTimerId(), hover);
    EXPECT_EQ(m_scene.count("start"), 1);
}

TEST_F(HostViewTest, TheRunningViewPassesNoWheelDoubleClickOrMiddleButton)
{
    const QPointF at(100, 100);
    auto press = [&](QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent event(type, at, view().mapToGlobal(at), button, button, Qt::NoModifier);
        send(event);
    };
    press(QEvent::MouseButtonPress, Qt::LeftButton); // the screen is ready since the first update
    EXPECT_EQ(m_scene.count("left down"), 1);
    press(QEvent::MouseButtonDblClick, Qt::LeftButton);
    press(QEvent::MouseButtonPress, Qt::MiddleButton);
    QWheelEvent wheel(at, view().mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    send(wheel);
    EXPECT_EQ(m_scene.count("left down"), 1);
    EXPECT_EQ(m_scene.count("middle down"), 0);
    EXPECT_EQ(m_scene.count("wheel"), 0);
}

TEST_F(HostViewTest, InputBeforeTheScreenIsReadyIsDropped)
{
    // A view whose engine was attached but whose screen was never set up.
    RecordingCloth other(m_app);
    table::CQDGameTableView plain(nullptr);
    ASSERT_EQ(plain.AttachGame(&other), 1);
    plain.resize(200, 200);
    const QPointF at(10, 10);
    QMouseEvent event(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&plain, &event);
    EXPECT_EQ(other.count("left down"), 0);
    EXPECT_EQ(plain.OnStartEngine(), 1); // the start sets the screen up (first-update flag off)
    QCoreApplication::sendEvent(&plain, &event);
    EXPECT_EQ(other.count("left down"), 1);
}

TEST_F(HostViewTest, TheHoverTickTellsTheEngineWhenTheCursorComesAndGoes)
{
    QCursor::setPos(m_frame->mapToGlobal(QPoint(1000, 700))); // over the panes
    enter_game();
    const QPoint inside = view().mapToGlobal(QPoint(300, 300));
    QCursor::setPos(inside);
    ASSERT_TRUE(client_test::wait_until([&] { return m_scene.count("hover") >= 2; }, client_test::kSettleMs));
    EXPECT_EQ(m_scene.count("enter"), 1);
    QCursor::setPos(m_frame->mapToGlobal(QPoint(1000, 700)));
    ASSERT_TRUE(client_test::wait_until([&] { return m_scene.count("leave") == 1; }, client_test::kSettleMs));
    const int hovers = m_scene.count("hover");
    client_test::wait_until([] { return false; }, 250); // two more hover ticks outside
    EXPECT_EQ(m_scene.count("hover"), hovers);
    EXPECT_EQ(m_scene.count("leave"), 1);
    EXPECT_EQ(m_scene.count("enter"), 1);
}

TEST_F(HostViewTest, TheTurnClockIsTheViewsGameTimerAndReachesTheScene)
{
    enter_game();
    EXPECT_EQ(view().StartGameTimer(), 10000u);
    EXPECT_EQ(m_app.IsGameRunning(), 10000);
    ASSERT_TRUE(
        client_test::wait_until([&] { return m_scene.count("timer 10000") >= 1; }, client_test::kSettleMs));
    m_app.RestartClock();
    EXPECT_EQ(view().GameTimer(), 10000u);
    view().EndGame();
    EXPECT_EQ(m_app.IsGameRunning(), 0);
    m_app.RestartClock(); // no clock runs: none is started
    EXPECT_EQ(view().GameTimer(), 0u);
}

// The program's start: the main frame made by the application, as the program makes it.
class StartupFrameTest : public ClothAppTest
{
protected:
    void TearDown() override
    {
        m_app.DestroyMainFrame();
        ClothAppTest::TearDown();
    }
};

// Notes, when the frame is first shown, whether its table could already paint the cloth.
class FirstShow final : public QObject
{
public:
    bool shown { false };
    bool screen_ready { false };
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* frame = qobject_cast<table::CMainFrame*>(object);
        if (event->type() == QEvent::Show && frame && !shown) {
            shown = true;
            auto* view = qobject_cast<table::CMJGameTableView2*>(frame->GetTableView());
            screen_ready = view && view->Engine() && view->Engine()->IsReady() != 0;
        }
        return false;
    }
};

TEST_F(StartupFrameTest, TheFrameAppearsWithItsTablesPicturesLoadedAndShowsTheCloth)
{
    FirstShow first_show;
    qApp->installEventFilter(&first_show);
    ASSERT_TRUE(m_app.CreateMainFrame());
    qApp->removeEventFilter(&first_show);
    // The panes' first update ran before the frame appeared: its first paint has the cloth to
    // show, instead of a black window while the pictures load.
    ASSERT_TRUE(first_show.shown);
    EXPECT_TRUE(first_show.screen_ready);
    table::AppMainWindowPort port(m_app);
    engine::SetMainWindowPort(&port);
    auto* view = qobject_cast<table::CMJGameTableView2*>(m_app.GetMainFrameWnd()->GetTableView());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->Started());
    EXPECT_TRUE(shows_colour(view->grab().toImage(), cloth_colour()));
    engine::SetMainWindowPort(nullptr);
}

} // namespace
