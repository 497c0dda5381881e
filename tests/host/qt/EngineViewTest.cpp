// The engine in a real Qt widget (offscreen platform): the painted widget equals the engine's
// frame, a click gives one click event, a key typed into a child line edit reaches the engine
// once, the hover timer reports the cursor's enter and leave once each, and the engine's cursor
// shape reaches the widget. The engine runs on the GUI queue's timers and the real clock.

#include "../../engine/EngineHostFixture.h"
#include "../../platform/qt/QtTestApp.h"

#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/AdvancedButton.h"
#include "engine/resources/ResourceManager.h"
#include "engine/text/RichTextRenderer.h"
#include "host/qt/EngineView.h"
#include "platform/qt/GuiQueue.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using namespace engine;
using namespace enginetest;

namespace {

// Gives each test a scene attached to a shown view with the engine already started, so test bodies
// begin with a live engine. The helpers then split the work: Send and Key deliver input at once,
// the pump methods turn the Qt event loop so that timers can run, and Seen and Hooks count what
// the scene recorded.
class EngineViewTest : public ::testing::Test
{
protected:
    EngineViewTest()
    {
        ResourceManager::Instance().GetRichText()->Create(std::make_unique<BoxGlyphs>());
        view = std::make_unique<host::EngineView>(queue);
        view->resize(320, 240);
        view->host().SetInitOnAttach(1);
        // A fatal assertion cannot be used in a constructor, so a failed start-up step is only
        // recorded here and the test body still runs.
        EXPECT_EQ(view->host().AttachGame(&scene), 1);
        view->show();
        EXPECT_EQ(view->host().OnStartEngine(), 1);
        EXPECT_EQ(scene.IsReady(), 1);
    }
    // The view goes first, while the queue and the scene it was given still exist.
    ~EngineViewTest() override { view.reset(); }

    // Turns the event loop in slices of at most about 5 ms until the condition holds or the limit
    // passes. The condition is asked once more for the result, so one met in the last slice still
    // counts; it therefore runs at least twice and must have no side effects.
    template <typename Done> bool PumpUntil(Done done, std::chrono::milliseconds limit = 2s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    // The condition never holds, so the whole duration is spent. Tests use this after the first
    // expected event, to give an unwanted second one time to arrive.
    void PumpFor(std::chrono::milliseconds duration)
    {
        PumpUntil([] { return false; }, duration);
    }
    // `button` is the one that changed and `held` is the state after the change: a left press
    // lists the left button in both, its release leaves `held` empty. sendEvent returns after
    // delivery and takes no ownership, so the event can live on the stack.
    void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void Key(QWidget* target, int key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
    }
    int Seen(int code) const
    {
        int n = 0;
        for (const SeenGameEvent& e : scene.events)
            n += e.code == code;
        return n;
    }
    int Hooks(const std::string& name) const
    {
        return static_cast<int>(std::count(scene.hooks.begin(), scene.hooks.end(), name));
    }

    // The order of these members matters: the application must exist before any widget, and the
    // view is declared after the queue and the scene that it uses.
    QApplication& app { platform_test::application() };
    platform::GuiQueue queue;
    RecordingLog log;
    FakeMainWindow window;
    TestScene scene;
    std::unique_ptr<host::EngineView> view;
};

TEST_F(EngineViewTest, TheWidgetShowsTheEnginesFrame)
{
    Entity* left = scene.CreateText(1, 80, 120, 100, 60, MakeColourRef(200, 40, 40), "");
    TextEntity(*left).SetTextColour(0xFFFFFF);
    TextEntity(*left).DrawText(4, 4, "牌AB");
    scene.ShowEntity(left, 1);
    Entity* right = scene.CreateText(2, 230, 100, 80, 80, MakeColourRef(30, 160, 90), "");
    // The turn puts slanted edges into the frame, so more than upright boxes is compared.
    right->SetAngle(20.0);
    scene.ShowEntity(right, 1);
    // The left box has red 200 and the right one only 30, so a value above 150 here means that the
    // left box has been drawn.
    ASSERT_TRUE(PumpUntil([&] { return PixelRed(scene.CurrentOutput().at(80, 145)) > 150; }));
    PumpFor(50ms);

    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const PixelSurface& frame = scene.CurrentOutput();
    ASSERT_EQ(shown.width(), frame.width());
    ASSERT_EQ(shown.height(), frame.height());
    int differences = 0;
    // Differences are summed and checked once, so a bad frame gives one failure with a count
    // instead of a message per pixel. The mask drops the top byte, which is no part of the colour.
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            differences += (shown.pixel(x, y) & 0xFFFFFFu) != (frame.at(x, y) & 0xFFFFFFu);
    EXPECT_EQ(differences, 0);
}

TEST_F(EngineViewTest, OneClickGivesOneClickEvent)
{
    auto* button =
        static_cast<AdvancedButton*>(scene.Core().RegisterControlObject(std::make_unique<AdvancedButton>()));
    button->CreateImage(0, 6000, nullptr, 160, 120, 60, 30, 1);
    button->SetBackColour(0x808080, 1);
    PumpFor(40ms);
    // The pointer moves on to the button before the press, as with a real mouse.
    Send(view.get(), QEvent::MouseMove, QPoint(160, 120), Qt::NoButton, Qt::NoButton);
    Send(view.get(), QEvent::MouseButtonPress, QPoint(160, 120), Qt::LeftButton, Qt::LeftButton);
    Send(view.get(), QEvent::MouseButtonRelease, QPoint(160, 120), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(PumpUntil([&] { return Seen(6000) > 0; }));
    // Stopping at the first event would miss a duplicate, so the loop runs on before the exact
    // count.
    PumpFor(100ms);
    EXPECT_EQ(Seen(6000), 1);
}

TEST_F(EngineViewTest, AKeyTypedIntoAChildLineEditReachesTheEngineOnce)
{
    QLineEdit* edit = new QLineEdit(view.get());
    edit->setGeometry(10, 200, 120, 24);
    edit->show();
    edit->setFocus();
    scene.SetMouseHandler(22, 1022, 0);
    Key(edit, Qt::Key_A, "a");
    ASSERT_TRUE(PumpUntil([&] { return Seen(1022) > 0; }));
    EXPECT_EQ(edit->text(), "a");                     // the child still gets it
    EXPECT_EQ(scene.GetMouse()->State().key_held, 0); // released again
    // A key the line edit does not take travels on to the view: still only one key-down.
    Key(edit, Qt::Key_F5, "");
    // If both the child's and the view's copy of F5 were reported, the count would be 3 by now.
    PumpFor(50ms);
    EXPECT_EQ(Seen(1022), 2);
    // Keys of the view itself.
    Key(view.get(), Qt::Key_B, "b");
    PumpFor(50ms);
    EXPECT_EQ(Seen(1022), 3);
}

TEST_F(EngineViewTest, TheHoverTimerReportsEnterAndLeaveOnceEach)
{
    QCursor::setPos(view->mapToGlobal(QPoint(160, 120)));
    // Some platforms ignore a request to move the cursor, so the position is read back before
    // anything relies on it.
    if (QCursor::pos() != view->mapToGlobal(QPoint(160, 120)))
        GTEST_SKIP() << "this platform cannot place the cursor";
    ASSERT_TRUE(PumpUntil([&] { return Hooks("OnMouseEnter") > 0; }));
    // The cursor rests inside while the timer goes on; an enter reported on every tick would raise
    // the count above one.
    PumpFor(250ms);
    QCursor::setPos(view->mapToGlobal(QPoint(1000, 1000)));
    ASSERT_TRUE(PumpUntil([&] { return Hooks("OnMouseLeave") > 0; }));
    PumpFor(250ms);
    EXPECT_EQ(Hooks("OnMouseEnter"), 1);
    EXPECT_EQ(Hooks("OnMouseLeave"), 1);
    // At least two ticks show that the timer really repeated, so the single enter and leave are
    // not due to a single tick.
    EXPECT_GE(scene.hover_ticks.size(), 2u);
}

TEST_F(EngineViewTest, ThePointersPlaceComesFromTheProgramsWindowsWhileItIsOverOneAndFromTheDisplayElsewhere)
{
    QWindow* window = view->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    host::EngineWidgetBridge& bridge = view->bridge();
    // The offset makes the two sources disagree, so each check can tell which one answered.
    const QPoint away = QCursor::pos() + QPoint(37, 23); // not where the display has it
    const QPointF local = QPointF(away - window->position());
    // Only the global position follows the argument; the local one stays as worked out for `away`.
    const auto pointer_at = [&](QPoint p) {
        QMouseEvent move(QEvent::MouseMove, local, local, QPointF(p), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
    };
    // Reads the display's position at each call, so the expected value follows any move of the
    // cursor.
    const auto shown = [] { return Point { QCursor::pos().x(), QCursor::pos().y() }; };
    // Off the X11 display the display is asked each time.
    bridge.set_pointer_from_events(false);
    pointer_at(away);
    EXPECT_EQ(bridge.cursor_screen_pos(), shown());

    bridge.set_pointer_from_events(true);
    pointer_at(away);
    EXPECT_EQ(bridge.cursor_screen_pos(), (Point { away.x(), away.y() })); // no question asked
    QEvent leave(QEvent::Leave);
    // After leaving, the remembered place no longer counts and the display answers again, until
    // the enter event below brings a new position.
    QCoreApplication::sendEvent(window, &leave);
    EXPECT_EQ(bridge.cursor_screen_pos(), shown());
    QEnterEvent enter(local, local, QPointF(away));
    QCoreApplication::sendEvent(window, &enter);
    EXPECT_EQ(bridge.cursor_screen_pos(), (Point { away.x(), away.y() }));
    // The engine's own park of the cursor: asked again until its move is seen.
    bridge.set_cursor_screen_pos(Point { 5, 6 });
    // The last event still said `away`, so this would fail if that place were kept after the
    // cursor had been set.
    EXPECT_EQ(bridge.cursor_screen_pos(), shown());
}

TEST_F(EngineViewTest, TheEnginesCursorShapeReachesTheWidget)
{
    scene.SetCursor(system_cursor::kHand);
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
    scene.SetCursor(system_cursor::kArrow);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    // These are Windows key codes: function keys run from 0x70 for F1, and keypad digits from 0x60
    // for 0, so keypad 3 is 0x63.
    EXPECT_EQ(host::VirtualKeyOf(Qt::Key_F2, false), 0x71);
    EXPECT_EQ(host::VirtualKeyOf(Qt::Key_3, true), 0x63);
    // 0x01 for left, 0x10 for middle and 0x08 for control add up to 0x19.
    EXPECT_EQ(host::MouseKeyFlags(Qt::LeftButton | Qt::MiddleButton, Qt::ControlModifier), 0x19);
}

} // namespace
