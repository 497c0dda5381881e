// The engine object driven through its host on a fake clock: attach, screen, start, the render
// tick with its frame gate and frame-time ring, the hover tick, input, the event pump, frames,
// overlays, the stretch and shutdown.

#include "CoreTestSupport.h"
#include "EngineHostFixture.h"
#include "FakeAudio.h"

#include "engine/core/AudioPlayer.h"
#include "engine/core/ControlRecord.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace enginetest;

namespace {

using Hooks = std::vector<std::string>;

class EngineHostTest : public HostFixture
{
};

TEST_F(EngineHostTest, AttachScreenAndStartRunTheHooksInTheContractsOrder)
{
    host.SetInitOnAttach(1);
    ASSERT_EQ(host.AttachGame(scene.get()), 1);
    EXPECT_EQ(scene->hooks, Hooks { "AfterDefaults" });
    EXPECT_EQ(scene->GetMouseSpeed(), GameBase::kDefaultMouseSpeed);
    EXPECT_EQ(scene->Core().GetFrameInterval(), 30);
    EXPECT_NE(scene->GetMouse(), nullptr);

    host.OnInitialUpdate();
    EXPECT_EQ(scene->IsReady(), 1);
    EXPECT_EQ(scene->GetLogicalWidth(), 400);
    EXPECT_EQ(scene->GetWindowOrigin(), (Point { 100, 50 }));

    ASSERT_EQ(host.OnStartEngine(), 1);
    EXPECT_EQ(scene->hooks, (Hooks { "AfterDefaults", "OnScreenReady", "LoadResources", "InitGameData",
                                     "OnGameStart", "OnLayout" }));
    ASSERT_EQ(port.timers.size(), 2u);
    EXPECT_EQ(port.timers.at(EngineHost::kRenderTimerId), 1);
    EXPECT_GE(host.HoverTimerId(), ResourceManager::kFirstId);
    EXPECT_EQ(port.timers.at(host.HoverTimerId()), 100);

    // A second start message leaves the running timers alone.
    const HostTimerId hover = host.HoverTimerId();
    EXPECT_EQ(host.OnStartEngine(), 1);
    EXPECT_EQ(port.timers_set.size(), 2u);
    EXPECT_EQ(host.HoverTimerId(), hover);
}

TEST_F(EngineHostTest, AnEngineThatRefusesItsHostIsNeitherSetUpNorFedInput)
{
    scene->can_attach = 0;
    EXPECT_EQ(host.AttachGame(scene.get()), 0);
    EXPECT_TRUE(scene->hooks.empty());
    EXPECT_EQ(scene->GetMouse(), nullptr);
    host.OnMouseMove(0, 10, 10);
    EXPECT_TRUE(scene->moves.empty());
    // Other timers still reach the stored engine.
    host.OnTimer(7);
    EXPECT_EQ(scene->timers, (std::vector<std::uintptr_t> { 7 }));
}

TEST_F(EngineHostTest, InputBeforeTheScreenIsReadyIsDropped)
{
    ASSERT_EQ(host.AttachGame(scene.get()), 1);
    host.OnMouseMove(0, 10, 10);
    host.OnSize(800, 600);
    EXPECT_TRUE(scene->moves.empty());
    EXPECT_EQ(scene->GetDeviceWidth(), 0);
    ASSERT_EQ(host.OnStartEngine(), 1); // without the first-update flag: the screen now
    host.OnMouseMove(0, 10, 10);
    EXPECT_EQ(scene->moves.size(), 1u);
}

TEST_F(EngineHostTest, MouseMovesAreScaledToAFixedLogicalScreen)
{
    scene->logical_width = 800;
    scene->logical_height = 600;
    port.size = HostSize { 1000, 750 };
    Start();
    EXPECT_EQ(scene->GetLogicalWidth(), 800);
    EXPECT_EQ(scene->GetDeviceWidth(), 1000);
    MoveTo(500, 375);
    EXPECT_EQ(Mouse().State().x, 400);
    EXPECT_EQ(Mouse().State().y, 300);
}

TEST_F(EngineHostTest, TheRunningViewDropsWheelDoubleClickAndMiddleButton)
{
    struct Case
    {
        HostInputOptions options;
        int presses; // left presses the engine saw
        int wheel_events;
    };
    for (const Case& c :
         { Case { HostInputOptions {}, 2, 1 }, Case { HostInputOptions { false, false, false }, 1, 0 } }) {
        FakeHostPort view_port;
        EngineHost view(view_port, c.options);
        TestScene engine_object;
        view.SetInitOnAttach(1);
        ASSERT_EQ(view.AttachGame(&engine_object), 1);
        view.OnInitialUpdate();
        int presses = 0;
        int wheels = 0;
        engine_object.on_event = [&](std::int32_t code, const EventData&) {
            presses += code == 1004;
            wheels += code == 1017;
        };
        engine_object.SetMouseHandler(4, 1004, 0);
        engine_object.SetMouseHandler(17, 1017, 0);
        view.OnLButtonDown(1, 5, 5);
        view.OnLButtonUp(0, 5, 5);
        view.OnLButtonDblClk(1, 5, 5);
        view.OnMouseWheel(0, 120, 5, 5);
        view.OnMButtonDown(0, 5, 5);
        engine_object.PumpMessages();
        EXPECT_EQ(presses, c.presses);
        EXPECT_EQ(wheels, c.wheel_events);
        view.OnDestroy();
    }
}

TEST_F(EngineHostTest, ThePumpRoutesTargetedEventsToControlsAndCodes31To96ToTheEngine)
{
    Start();
    scene->DebugCommand("/logon");
    for (int code : { 30, 31, 96, 97 })
        scene->Core().PostEvent(GameEvent { code, EventData {}, 0 }, 0);
    scene->PumpMessages();
    EXPECT_EQ(scene->Codes(), (std::vector<int> { 30, 97 }));
    EXPECT_TRUE(log.Has("警告：一个未响应的系统回调命令:31"));
    EXPECT_TRUE(log.Has("警告：一个未响应的系统回调命令:96"));

    // A targeted event goes to its control, not to the game.
    auto* control = static_cast<RecordingControl*>(
        scene->Core().RegisterControlObject(std::make_unique<RecordingControl>()));
    scene->Core().PostEvent(GameEvent { 600, EventData {}, control->GetControlId() }, post_mode::kQueue);
    scene->PumpMessages();
    ASSERT_EQ(control->seen.size(), 1u);
    EXPECT_EQ(control->seen[0].type, 600);
    EXPECT_EQ(scene->Codes().back(), 97);

    // Events posted while pumping are handled in the same pump; owned data is freed whatever
    // the game answers.
    scene->game_event_result = 0;
    scene->on_event = [&](std::int32_t code, const EventData&) {
        if (code == 500)
            scene->Core().PostEvent(GameEvent { 501, OwnedBlock(), 0 }, 0);
    };
    scene->Core().PostEvent(GameEvent { 500, OwnedBlock(), 0 }, 0);
    scene->PumpMessages();
    EXPECT_EQ(scene->Codes().back(), 501);
    EXPECT_EQ(CountedBlock::alive, 0);
    EXPECT_EQ(scene->Core().GetEventCount(), 0);
}

TEST_F(EngineHostTest, FramesComeThroughTheGateAndOnlyNewFramesAreRepainted)
{
    Start();
    const std::int32_t red = Picture("red", 20, 20, [](int, int) { return 0xFFFF0000u; });
    Entity* sprite = scene->CreateSprite(1, 50, 50, red, 0, 0, 0, 0, "red", kKeyColour);
    scene->ShowEntity(sprite, 1);

    Run(1); // the first tick passes the gate
    ASSERT_EQ(port.invalidated.size(), 1u);
    EXPECT_EQ(port.invalidated[0], (Rect { 0, 0, 400, 300 }));
    EXPECT_EQ(Output().at(50, 50), 0xFFFF0000u);

    // Nothing changes: ten more frames draw and repaint nothing.
    Run(300);
    EXPECT_EQ(port.invalidated.size(), 1u);
    EXPECT_EQ(host.FramesRendered(), 11u);
    scene->MoveEntityTo(sprite, 60, 50);
    Run(29); // the gate is closed until 30 ms after the last frame
    EXPECT_EQ(port.invalidated.size(), 1u);
    Run(1);
    EXPECT_EQ(port.invalidated.size(), 2u);
    EXPECT_EQ(Output().at(69, 50), 0xFFFF0000u);
}

TEST_F(EngineHostTest, TheRenderTimerSleepsUntilTheNextFrameOrWhileQuietUntilThereIsWork)
{
    Start();
    EXPECT_EQ(port.timers.at(EngineHost::kRenderTimerId), 1);
    Run(1); // the first frame, and nothing more to pump, step or draw: the timer stops
    EXPECT_EQ(port.timers.count(EngineHost::kRenderTimerId), 0u);
    EXPECT_TRUE(host.RenderAsleep());
    EXPECT_EQ(host.RenderPeriod(), 0);
    Run(10);
    host.OnLoopIdle(); // the loop looks: still nothing to do
    EXPECT_TRUE(host.RenderAsleep());

    // Something to draw, changed from outside the host (a server message, say): the loop's look
    // wakes the timer until the frame is due, 30 ms after the last one.
    scene->GetDisplayList().InvalidateRect(0, 0, 10, 10);
    host.OnLoopIdle();
    EXPECT_FALSE(host.RenderAsleep());
    EXPECT_EQ(port.timers.at(EngineHost::kRenderTimerId), 20);
    Run(20); // the frame: quiet again
    EXPECT_TRUE(host.RenderAsleep());

    // Input that queues an event wakes it to 1 ms until the event is pumped.
    scene->SetMouseHandler(1, 1001, 0);
    MoveTo(5, 5);
    EXPECT_EQ(port.timers.at(EngineHost::kRenderTimerId), 1);
    Run(1);
    EXPECT_EQ(scene->Codes(), (std::vector<int> { 1001 }));
    EXPECT_NE(host.RenderPeriod(), 1);
    // So does a game timer whose handler queues one.
    scene->on_event = nullptr;
    scene->Core().PostEvent(GameEvent { 1002, EventData {}, 0 }, 0);
    host.OnTimer(10);
    EXPECT_EQ(host.RenderPeriod(), 1);
    // An Apply that steps keeps the frames coming, each asleep until it is due.
    Run(1);
    const int delay = scene->ApplyDelay(500, 0, EventData {}, 0, 0);
    ASSERT_NE(delay, 0);
    host.OnLoopIdle();
    Run(35);
    EXPECT_FALSE(host.RenderAsleep());
    EXPECT_GT(host.RenderPeriod(), 1);

    // Kept at 1 ms when asked.
    host.SetIdleTicks(false);
    Run(40);
    EXPECT_EQ(host.RenderPeriod(), 1);
    Destroy();
    EXPECT_EQ(host.RenderPeriod(), 0);
}

// What a scene's frames showed, played through a render timer that fires as a window's does.
struct FramesSeen
{
    std::vector<std::uint32_t> shown_at; // the clock at each repaint
    std::uint64_t frames { 0 };
    int fct { -1 };
    int fct_after { -1 };
    int ticks { 0 }; // render ticks delivered
};

// A scene whose drawn frames take 20 ms of the clock (quiet frames take none), so that the frame
// times in the ring matter.
class TimedScene : public TestScene
{
public:
    explicit TimedScene(platform::FakeClock& clock) : m_clock(clock) {}
    int AfterRender() override
    {
        if (GetDisplayList().FrameChanged())
            m_clock.advance(20);
        return TestScene::AfterRender();
    }

private:
    platform::FakeClock& m_clock;
};

// Five seconds of a table that changes now and then from outside the host (after each change the
// window's loop looks, as it does before it waits), its render timer firing only while it runs
// and only once its period has passed since it was set or last fired.
FramesSeen PlayChangesNowAndThen(bool idle_ticks)
{
    harness::WindowlessEngine engine;
    TimedScene scene(engine.ticks);
    engine.host.SetIdleTicks(idle_ticks);
    FramesSeen seen;
    if (!engine.StartGame(scene))
        return seen;
    constexpr engine::HostTimerId kRender = EngineHost::kRenderTimerId;
    std::size_t sets_seen = 0;
    std::uint32_t next_fire = 0;
    const std::vector<int> changes { 107, 250, 251, 433, 700, 701, 702 };
    for (int ms = 1; ms <= 5000; ++ms) {
        engine.ticks.advance(1);
        const std::uint32_t now = engine.clock.GetTickMs();
        if (std::find(changes.begin(), changes.end(), ms) != changes.end()) {
            scene.GetDisplayList().InvalidateRect(ms % 50, 0, ms % 50 + 10, 10);
            engine.host.OnLoopIdle();
        }
        if (engine.port.timers_set.size() != sets_seen) { // set again: counts from now
            sets_seen = engine.port.timers_set.size();
            if (engine.port.timers.count(kRender))
                next_fire = now + static_cast<std::uint32_t>(engine.port.timers.at(kRender));
        }
        if (engine.port.timers.count(kRender) == 0 || now < next_fire)
            continue;
        next_fire = now + static_cast<std::uint32_t>(engine.port.timers.at(kRender));
        const std::size_t repaints = engine.port.invalidated.size();
        engine.host.OnTimer(kRender);
        ++seen.ticks;
        if (engine.port.invalidated.size() != repaints)
            seen.shown_at.push_back(now);
        if (engine.port.timers_set.size() != sets_seen) { // set by the tick: counts from now
            sets_seen = engine.port.timers_set.size();
            next_fire = engine.clock.GetTickMs() + static_cast<std::uint32_t>(engine.port.timers.at(kRender));
        }
    }
    seen.frames = engine.host.FramesRendered();
    // The ring's average once the changes' frames have left it for the quiet ones.
    engine.host.CatchUp();
    seen.fct = scene.GetFct();
    scene.GetDisplayList().InvalidateRect(0, 0, 10, 10);
    engine.host.OnLoopIdle();
    for (int ms = 0; ms < 40; ++ms) {
        engine.ticks.advance(1);
        engine.host.OnTimer(kRender);
    }
    seen.fct_after = scene.GetFct();
    engine.host.OnDestroy();
    return seen;
}

TEST_F(EngineHostTest, ASleepingRenderTimerShowsTheSameFramesAtTheSameTimesAsATimerThatWakesEachMillisecond)
{
    const FramesSeen awake = PlayChangesNowAndThen(false);
    const FramesSeen sleeping = PlayChangesNowAndThen(true);
    ASSERT_FALSE(awake.shown_at.empty());
    EXPECT_EQ(sleeping.shown_at, awake.shown_at);
    EXPECT_EQ(sleeping.frames, awake.frames);
    EXPECT_EQ(sleeping.fct, awake.fct);
    EXPECT_EQ(sleeping.fct_after, awake.fct_after);
    EXPECT_GE(awake.ticks, 4500);
    // A tick for each frame that drew something, and one more for each wake to its frame.
    EXPECT_LE(sleeping.ticks, 2 * static_cast<int>(sleeping.shown_at.size()) + 2);
}

// How long after a looping track has ended it starts again, with the render timer firing as a
// window's does (only while it runs, once its period has passed).
std::uint32_t MusicRestartDelay(bool idle_ticks)
{
    harness::WindowlessEngine engine;
    FakeAudio device;
    TestScene scene;
    engine.host.SetIdleTicks(idle_ticks);
    if (!engine.StartGame(scene))
        return 0;
    constexpr engine::HostTimerId kRender = EngineHost::kRenderTimerId;
    constexpr int kEndsAt = 2000;
    std::size_t sets_seen = 0;
    std::uint32_t next_fire = 0;
    std::uint32_t ended_at = 0;
    for (int ms = 1; ms <= 5000; ++ms) {
        engine.ticks.advance(1);
        const std::uint32_t now = engine.clock.GetTickMs();
        if (ms == 10) {
            scene.Core().GetAudio().OpenMusic("default.mp3");
            scene.Core().GetAudio().PlayMusic();
            engine.host.OnLoopIdle();
        }
        if (ms == kEndsAt) {
            device.mode = MusicMode::Stopped;
            device.music_calls.clear();
            ended_at = now;
        }
        if (ended_at && !device.music_calls.empty()) {
            engine.host.OnDestroy();
            return now - ended_at;
        }
        if (engine.port.timers_set.size() != sets_seen) {
            sets_seen = engine.port.timers_set.size();
            if (engine.port.timers.count(kRender))
                next_fire = now + static_cast<std::uint32_t>(engine.port.timers.at(kRender));
        }
        if (engine.port.timers.count(kRender) == 0 || now < next_fire)
            continue;
        next_fire = now + static_cast<std::uint32_t>(engine.port.timers.at(kRender));
        engine.host.OnTimer(kRender);
        if (engine.port.timers_set.size() != sets_seen) {
            sets_seen = engine.port.timers_set.size();
            next_fire = engine.clock.GetTickMs() + static_cast<std::uint32_t>(engine.port.timers.at(kRender));
        }
    }
    engine.host.OnDestroy();
    return 0;
}

// The music is asked for its state every 101 ticks of a 1 ms timer: a timer that sleeps between
// frames polls it as often, to within a frame.
TEST_F(EngineHostTest, ALoopingTrackStartsAgainAsSoonWhileTheRenderTimerSleeps)
{
    const std::uint32_t awake = MusicRestartDelay(false);
    const std::uint32_t sleeping = MusicRestartDelay(true);
    ASSERT_GT(awake, 0u);
    EXPECT_LE(awake, 101u);
    ASSERT_GT(sleeping, 0u);
    EXPECT_LE(sleeping, awake + 30u) << "awake " << awake;
}

TEST_F(EngineHostTest, TheFrameIntervalIs40MsUntilStartUpAnd30After)
{
    TestScene fresh;
    EXPECT_EQ(fresh.Core().GetFrameInterval(), 40);
    Start();
    EXPECT_EQ(scene->Core().GetFrameInterval(), 30);
}

TEST_F(EngineHostTest, TheFrameTimeAverageCountsAllHundredPlaces)
{
    EXPECT_EQ(host.AddFrameTime(50), 0);
    EXPECT_EQ(host.AddFrameTime(150), 2);
    for (int i = 0; i < 98; ++i)
        host.AddFrameTime(10);
    EXPECT_EQ(host.AddFrameTime(10), 11); // (150 + 99 × 10) / 100: the 50 is overwritten
}

TEST_F(EngineHostTest, HoverTicksGiveOneEnterAndOneLeave)
{
    Start();
    port.cursor = Point { 0, 0 };
    Hover();
    EXPECT_TRUE(scene->hover_ticks.empty());
    port.cursor = Point { 150, 100 };
    Hover();
    Hover();
    port.cursor = Point { 600, 100 };
    Hover();
    Hover();
    const Hooks tail(scene->hooks.end() - 2, scene->hooks.end());
    EXPECT_EQ(tail, (Hooks { "OnMouseEnter", "OnMouseLeave" }));
    EXPECT_EQ(scene->hover_ticks, (std::vector<std::uintptr_t> { host.HoverTimerId(), host.HoverTimerId() }));
    // The leave parks the mouse control's cursor.
    EXPECT_EQ(Mouse().State().x, MouseControl::kParked);
}

TEST_F(EngineHostTest, OtherTimersGoToTheEngine)
{
    Start();
    for (HostTimerId id : { 7, 10, 11, 10000 })
        host.OnTimer(id);
    EXPECT_EQ(scene->timers, (std::vector<std::uintptr_t> { 7, 10, 11, 10000 }));
}

TEST_F(EngineHostTest, APressWhereNoMoveWasReportedLandsOnWhatIsUnderIt)
{
    Start();
    Entity* box = scene->Core().CreateEntity(0, "box", 100, 100, 40, 40, 0.0, 1, 1, 1.0);
    box->AttachToLayer(&scene->Core().GetDisplayList(), 1);
    scene->Core().AllocControl(box->GetId(), 0)->SetHandler(mouse_event::kClick, 1008, 0, nullptr);
    const auto clicks = [&] {
        scene->PumpMessages();
        const std::vector<int> codes = scene->Codes();
        return std::count(codes.begin(), codes.end(), 1008);
    };
    Click(100, 100);
    ASSERT_EQ(clicks(), 1);

    // The pointer leaves the window and comes back to the same spot: the window reports no move
    // there, only the press, which must still reach the box.
    port.cursor = Point { 150, 100 };
    Hover();
    port.cursor = Point { 600, 100 };
    Hover();
    ASSERT_EQ(Mouse().State().x, MouseControl::kParked);
    host.OnLButtonDown(1, 100, 100);
    host.OnLButtonUp(0, 100, 100);
    EXPECT_EQ(clicks(), 2);

    // A press at another spot than the last move is taken where it is: beside the box, nothing.
    host.OnLButtonDown(1, 300, 250);
    host.OnLButtonUp(0, 300, 250);
    EXPECT_EQ(clicks(), 2);
    EXPECT_EQ(Mouse().State().x, 300);
}

TEST_F(EngineHostTest, NothingIsRenderedWhileTheMainWindowIsHiddenButEffectsGoOn)
{
    Start();
    const std::int32_t red = Picture("red", 10, 10, [](int, int) { return 0xFFFF0000u; });
    Entity* sprite = scene->CreateSprite(1, 20, 20, red, 0, 0, 0, 0, "", kKeyColour);
    scene->ShowEntity(sprite, 1);
    window.visible = false;
    scene->ApplyMove(sprite, 0, 120, 20, 100, 0, 0, EventData {}, 0);
    Run(100);
    EXPECT_TRUE(port.invalidated.empty());
    EXPECT_EQ(sprite->GetX(), 120);
    window.visible = true;
    Run(30);
    EXPECT_EQ(Output().at(120, 20), 0xFFFF0000u);
    EXPECT_NE(Output().at(20, 20), 0xFFFF0000u);
}

TEST_F(EngineHostTest, ADeviceOfAnotherSizeGetsTheStretchedFrame)
{
    scene->logical_width = 200;
    scene->logical_height = 100;
    port.size = HostSize { 400, 200 };
    Start();
    EXPECT_EQ(Output().width(), 400); // the first frame is stretched at the screen's set-up
    const std::int32_t blue = Picture("blue", 10, 10, [](int, int) { return 0xFF0000FFu; });
    Entity* sprite = scene->CreateSprite(1, 100, 50, blue, 0, 0, 0, 0, "", kKeyColour);
    scene->ShowEntity(sprite, 1);
    Run(30);
    ASSERT_EQ(Output().width(), 400);
    // The logical square (95..104, 45..54) covers (190..209, 90..109) on the device.
    EXPECT_EQ(Output().at(190, 90), 0xFF0000FFu);
    EXPECT_EQ(Output().at(209, 109), 0xFF0000FFu);
    EXPECT_NE(Output().at(189, 90), 0xFF0000FFu);

    // A new device size shows the same frame at once, before anything changes.
    host.OnSize(600, 300);
    ASSERT_EQ(Output().width(), 600);
    EXPECT_EQ(Output().at(300, 150), 0xFF0000FFu);

    // Equal sizes: the logical buffer is the output itself.
    host.OnSize(200, 100);
    scene->InvalidateAll();
    Run(30);
    EXPECT_EQ(Output().width(), 200);
    EXPECT_EQ(Output().at(100, 50), 0xFF0000FFu);
}

TEST_F(EngineHostTest, TheWindowsOwnSizeAgainKeepsTheFrameAndTheLayoutStillRuns)
{
    Start();
    const std::int32_t red = Picture("red", 10, 10, [](int, int) { return 0xFFFF0000u; });
    scene->ShowEntity(scene->CreateSprite(1, 50, 50, red, 0, 0, 0, 0, "", kKeyColour), 1);
    Run(1);
    ASSERT_EQ(Output().at(50, 50), 0xFFFF0000u);
    const std::uint32_t* pixels = Output().data();
    scene->hooks.clear();
    host.OnSize(400, 300);                                // the size the screen has
    EXPECT_EQ(scene->GetDisplayList().FrameChanged(), 0); // nothing made afresh or drawn again
    EXPECT_EQ(Output().data(), pixels);
    EXPECT_EQ(Output().at(50, 50), 0xFFFF0000u);
    EXPECT_EQ(scene->hooks, Hooks { "OnLayout" });
    host.OnSize(401, 300);
    EXPECT_EQ(Output().width(), 401);
    EXPECT_EQ(Output().at(50, 50), 0xFFFF0000u);
}

TEST_F(EngineHostTest, TheFctOverlayAndTheRectangleOverlayDrawOnTheOverlayBuffer)
{
    Start();
    scene->SetFct(7);
    EXPECT_EQ(scene->DebugCommand("/showfps"), 1);
    EXPECT_EQ(scene->DebugCommand("/show invalidatearea"), 1);
    scene->GetDisplayList().InvalidateRect(100, 100, 140, 130);
    Run(1);
    const PixelSurface& out = Output();
    // The FCT text in red box glyphs at the top left.
    int red = 0;
    for (int x = 0; x < 60; ++x)
        red += PixelRed(out.at(x, 5)) > 200 && PixelGreen(out.at(x, 5)) < 50;
    EXPECT_GT(red, 20);
    // The green outline of each invalidated rectangle, right and bottom edges included.
    const std::uint32_t green = OpaquePixelOf(MakeColourRef(39, 254, 45));
    ASSERT_FALSE(scene->GetDisplayList().DirtyList().empty());
    for (const Rect& r : scene->GetDisplayList().DirtyList()) {
        if (r.right >= out.width() || r.bottom >= out.height() || r.width() < 3 || r.height() < 3)
            continue;
        EXPECT_EQ(out.at(r.left, r.top), green);
        EXPECT_EQ(out.at(r.right, r.bottom), green);
        EXPECT_NE(out.at((r.left + r.right) / 2, (r.top + r.bottom) / 2), green);
    }
    // Off again: the logical buffer is shown.
    scene->DebugCommand("/hidefps");
    scene->DebugCommand("/hide invalidatearea");
    scene->InvalidateAll();
    Run(30);
    EXPECT_LT(PixelRed(Output().at(5, 5)), 200);
}

TEST_F(EngineHostTest, ShutdownStopsTheTimersAndLogsOnlyWhileLoggingIsOn)
{
    Start();
    scene->Log("not written");
    scene->DebugCommand("/logon");
    // A log text is never a format.
    scene->Log("%s%s%n");
    EXPECT_FALSE(log.Has("not written"));
    EXPECT_TRUE(log.Has("%s%s%n"));
    Destroy();
    EXPECT_TRUE(port.timers.empty());
    EXPECT_EQ(scene->hooks.back(), "OnShutdown");
    EXPECT_TRUE(log.Has("GameBase系统清理完毕...!"));
    EXPECT_EQ(scene->Core().GetControlCount(), 0);
}

TEST_F(EngineHostTest, KeysPassTheRemapTableAndReachTheMouseControl)
{
    Start();
    scene->SetMouseHandler(22, 1022, 0);
    host.OnKeyDown('A', 1, 0);
    scene->PumpMessages();
    EXPECT_EQ(Mouse().State().key_held, 'A');
    EXPECT_EQ(scene->Codes(), (std::vector<int> { 1022 }));
}

} // namespace
