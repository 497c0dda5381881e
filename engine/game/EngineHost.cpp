/*
 * Connects a window, reached through HostPort, to the engine object by turning window messages and
 * timer ticks into engine calls. AttachGame comes first, the screen is set up at the first window
 * update or at the start, OnStartEngine begins the timers and the game, and OnDestroy shuts them
 * down. One timer renders and another watches the cursor. The render timer can sleep while the
 * engine wants no frames, and frames that fall due meanwhile are skipped but still counted.
 */
#include "engine/game/EngineHost.h"

#include "engine/base/EngineClock.h"
#include "engine/game/GameBase.h"
#include "engine/mouse/MouseControl.h"
#include "engine/resources/ResourceManager.h"

#include <algorithm>

namespace engine {

EngineHost::EngineHost(HostPort& port, HostInputOptions options) : m_port(port), m_options(options) {}

EngineHost::~EngineHost()
{
    KillTimers();
}

int EngineHost::AttachGame(GameBase* engine)
{
    m_engine = engine;
    if (!engine)
        return 0;
    if (engine->CanAttach() == 0)
        return 0;
    engine->SetHost(this);
    engine->SetDefaults();
    engine->AfterDefaults();
    engine->SystemInit();
    return 1;
}

void EngineHost::SetInitOnAttach(int flag)
{
    if (!m_started)
        m_screen_on_first_update = flag != 0;
}

void EngineHost::OnInitialUpdate()
{
    if (m_screen_on_first_update)
        InitEngineScreen();
}

// The window origin is stored before OnScreenReady and LoadResources, so both run with the screen
// size and origin already known.
void EngineHost::InitEngineScreen()
{
    if (!m_engine || m_started)
        return;
    const HostSize size = m_port.client_size();
    m_engine->InitScreen(size.width, size.height);
    StoreWindowOrigin();
    m_screen_set_up = true;
    m_engine->OnScreenReady();
    m_engine->LoadResources();
}

void EngineHost::StoreWindowOrigin()
{
    const Rect window = m_port.window_screen_rect();
    m_engine->SetWindowOrigin(Point { window.left, window.top });
}

int EngineHost::OnStartEngine()
{
    if (!m_engine)
        return 0;
    // A second start would take another hover timer and leave the first one running.
    if (m_started)
        return 1;
    // Without the first-update option the screen is set up here; with it, only if OnInitialUpdate
    // has not done so. m_started must still be false at this point, or InitEngineScreen would
    // return at once.
    if (!m_screen_on_first_update || !m_screen_set_up)
        InitEngineScreen();
    m_port.set_timer(kRenderTimerId, kRenderPeriodMs);
    m_render_period = kRenderPeriodMs;
    m_hover_timer = ResourceManager::Instance().NewId();
    m_port.set_timer(m_hover_timer, kHoverPeriodMs);
    m_timers_running = true;
    m_engine->InitGameData();
    m_engine->OnGameStart();
    m_started = true;
    if (m_screen_on_first_update)
        m_engine->OnLayout();
    return 1;
}

void EngineHost::KillTimers()
{
    if (!m_timers_running)
        return;
    // A sleeping render timer has already been killed. Clearing the flags below makes a second
    // call, such as the destructor's after OnDestroy, do nothing.
    if (!m_render_asleep)
        m_port.kill_timer(kRenderTimerId);
    m_port.kill_timer(m_hover_timer);
    m_timers_running = false;
    m_render_asleep = false;
    m_render_period = 0;
}

// Leaves a timer that already runs at this period alone. SleepRender stores 0 as the period, so a
// wake-up is not mistaken for that case.
void EngineHost::SetRenderPeriod(int ms)
{
    if (!m_timers_running || ms == m_render_period)
        return;
    m_render_asleep = false;
    m_render_period = ms;
    m_port.set_timer(kRenderTimerId, ms);
}

// Chooses between three cases: the base period while events wait or m_idle_ticks is off, sleep
// when the engine wants no frames, and otherwise a wait until the next frame is due, but not
// shorter than kRenderPeriodMs.
void EngineHost::ScheduleNextTick()
{
    GameCore& core = m_engine->Core();
    if (!m_idle_ticks || core.GetEventCount() > 0) {
        SetRenderPeriod(kRenderPeriodMs);
        return;
    }
    if (!m_engine->WantsFrames()) {
        SleepRender();
        return;
    }
    SetRenderPeriod(std::max(core.MsUntilFrameDue(), kRenderPeriodMs));
}

void EngineHost::SleepRender()
{
    if (!m_timers_running || m_render_asleep)
        return;
    m_port.kill_timer(kRenderTimerId);
    m_render_asleep = true;
    m_render_period = 0;
}

// Accounts for the frames that fell due during sleep: the core skips them, and they enter the
// rendered count and the ring as times of 0. Three missed frames add three zeros; a longer sleep
// stops at kFrameRingSize, since further zeros would only overwrite zeros.
void EngineHost::CatchUp()
{
    if (!m_render_asleep)
        return;
    GameCore& core = m_engine->Core();
    const int slept = core.FramesDueSince(core.GameClock());
    if (slept <= 0)
        return;
    core.SkipFrames(slept);
    m_frames_rendered += static_cast<std::uint64_t>(slept);
    int average = 0;
    for (int i = 0; i < std::min(slept, kFrameRingSize); ++i)
        average = AddFrameTime(0);
    m_engine->SetFct(average);
}

void EngineHost::EndSleep()
{
    // CatchUp works only while the sleep flag is set, so the flag must be cleared after it.
    CatchUp();
    m_render_asleep = false;
}

void EngineHost::OnLoopIdle()
{
    if (!m_render_asleep || !m_engine || !m_engine->WantsFrames())
        return;
    EndSleep();
    ScheduleNextTick();
}

// Called after input and timer handlers, so that events they queued are met by a tick at the base
// period instead of waiting for the next planned frame.
void EngineHost::WakeIfQueued()
{
    if (!m_engine)
        return;
    OnLoopIdle();
    if (m_engine->Core().GetEventCount() > 0)
        SetRenderPeriod(kRenderPeriodMs);
}

// Adds the frames CatchUp would count at this moment, so the number keeps rising during sleep and
// does not jump on waking.
std::uint64_t EngineHost::FramesRendered() const
{
    if (!m_render_asleep)
        return m_frames_rendered;
    GameCore& core = m_engine->Core();
    return m_frames_rendered + static_cast<std::uint64_t>(core.FramesDueSince(core.GameClock()));
}

// Overwrites the oldest entry and averages the whole ring with integer division: in a ring of 4,
// times of 10, 12, 11 and 10 sum to 43 and give 10.
int EngineHost::AddFrameTime(int ms)
{
    m_ring_position %= kFrameRingSize;
    m_frame_times[static_cast<std::size_t>(m_ring_position)] = ms;
    ++m_ring_position;
    std::int64_t sum = 0;
    for (int t : m_frame_times)
        sum += t;
    return static_cast<int>(sum / kFrameRingSize);
}

void EngineHost::SetCursorScreenPos(Point position)
{
    m_port.set_cursor_screen_pos(position);
}

// ---- timers ----

void EngineHost::OnTimer(HostTimerId id)
{
    if (!m_engine)
        return;
    if (id == kRenderTimerId) {
        // A tick that was on its way when the timer went to sleep (held back by a blocking wait,
        // or a test's own) accounts for the sleep first.
        EndSleep();
        RenderTick();
        ScheduleNextTick();
        return;
    }
    if (m_hover_timer != 0 && id == m_hover_timer)
        HoverTick();
    else
        m_engine->OnTimer(id);
    WakeIfQueued();
}

// Messages are pumped on each tick, but a picture is made only when a frame is due. The clock is
// read after pumping, so the measured frame time leaves that out.
void EngineHost::RenderTick()
{
    m_engine->PumpMessages(TicksSinceLastPump());
    if (m_engine->FrameDue() != 1)
        return;
    ++m_frames_rendered;
    const std::uint32_t t0 = GetTickMs();
    m_engine->BeforeRender();
    GameCore& core = m_engine->Core();
    if (core.HasWork())
        core.RunApplies();
    m_engine->Render();
    m_engine->AfterRender();
    // Only a new frame is worth a repaint: a quiet scene costs no painting at all.
    if (m_engine->TakeNewFrame())
        m_port.invalidate(m_engine->GetDeviceRect());
    m_engine->SetFct(AddFrameTime(static_cast<int>(TicksSince(GetTickMs(), t0))));
}

int EngineHost::TicksSinceLastPump()
{
    // What a timer that fires every millisecond would have made since the last render tick: the
    // music is polled by those ticks, whether the timer slept between frames or not.
    const std::uint32_t now = GetTickMs();
    // The first call counts as 1. Later, a gap of 0 is raised to 1 and a long pause is cut to
    // kMostTicksPerPump.
    const std::uint32_t since = m_last_pump ? TicksSince(now, *m_last_pump) : 1;
    m_last_pump = now;
    return static_cast<int>(std::clamp<std::uint32_t>(since, 1, kMostTicksPerPump));
}

// Enter and leave are reported once per crossing, with m_cursor_inside holding the last state,
// while OnHoverTick repeats on each tick spent inside.
void EngineHost::HoverTick()
{
    const Point cursor = m_port.cursor_screen_pos();
    const Rect window = m_port.window_screen_rect();
    if (window.contains(cursor.x, cursor.y)) {
        if (!m_cursor_inside) {
            m_cursor_inside = true;
            m_engine->OnMouseEnter();
        }
        m_engine->OnHoverTick(m_hover_timer);
    } else if (m_cursor_inside) {
        m_cursor_inside = false;
        m_engine->OnMouseLeave();
    }
}

// ---- window messages ----

void EngineHost::OnSize(int width, int height)
{
    if (!InputReady())
        return;
    m_engine->Resize(width, height);
    StoreWindowOrigin();
    if (m_started)
        m_engine->OnLayout();
}

void EngineHost::DrawStill()
{
    if (!InputReady() || m_started)
        return;
    m_engine->Render();
    m_engine->TakeNewFrame(); // the window is painting it now
}

void EngineHost::OnSetCursor()
{
    if (m_engine && m_engine->GetMouse())
        m_engine->GetMouse()->ApplyCursor();
}

void EngineHost::OnDestroy()
{
    if (m_engine) {
        // Shutdown runs before the host pointer is cleared. The pointer is cleared only if it
        // still names this host, so another host set on the engine is left in place.
        m_engine->Shutdown();
        if (m_engine->GetHost() == this)
            m_engine->SetHost(nullptr);
    }
    KillTimers();
}

// Guards the size, drawing, mouse and key handlers: messages that arrive before the engine is
// ready are dropped, not kept for later.
bool EngineHost::InputReady() const
{
    return m_engine && m_engine->IsReady();
}

void EngineHost::OnMouseMove(int flags, int x, int y)
{
    if (!InputReady())
        return;
    m_engine->OnMouseMove(flags, x, y);
    WakeIfQueued();
}

void EngineHost::OnLButtonDown(int flags, int x, int y)
{
    if (!InputReady())
        return;
    m_engine->OnLButtonDown(flags, x, y);
    WakeIfQueued();
}

// With the option on, a double click is passed on as one more press; otherwise it is ignored.
void EngineHost::OnLButtonDblClk(int flags, int x, int y)
{
    if (m_options.double_click)
        OnLButtonDown(flags, x, y);
}

void EngineHost::OnLButtonUp(int flags, int x, int y)
{
    if (!InputReady())
        return;
    m_engine->OnLButtonUp(flags, x, y);
    WakeIfQueued();
}

void EngineHost::OnRButtonDown(int flags, int x, int y)
{
    if (!InputReady())
        return;
    m_engine->OnRButtonDown(flags, x, y);
    WakeIfQueued();
}

void EngineHost::OnRButtonUp(int flags, int x, int y)
{
    if (!InputReady())
        return;
    m_engine->OnRButtonUp(flags, x, y);
    WakeIfQueued();
}

// The option is tested for the press and the release alike, so turning it off drops both.
void EngineHost::OnMButtonDown(int flags, int x, int y)
{
    if (!m_options.middle_button || !InputReady())
        return;
    m_engine->OnMButtonDown(flags, x, y);
    WakeIfQueued();
}

void EngineHost::OnMButtonUp(int flags, int x, int y)
{
    if (!m_options.middle_button || !InputReady())
        return;
    m_engine->OnMButtonUp(flags, x, y);
    WakeIfQueued();
}

void EngineHost::OnMouseWheel(int flags, int delta, int x, int y)
{
    if (!m_options.wheel || !InputReady())
        return;
    m_engine->OnMouseWheel(flags, delta, x, y);
    WakeIfQueued();
}

void EngineHost::OnKeyDown(int key, int repeat, int flags)
{
    if (!InputReady())
        return;
    m_engine->OnKeyDown(key, repeat, flags);
    WakeIfQueued();
}

void EngineHost::OnKeyUp(int key, int repeat, int flags)
{
    if (!InputReady())
        return;
    m_engine->OnKeyUp(key, repeat, flags);
    WakeIfQueued();
}

} // namespace engine
