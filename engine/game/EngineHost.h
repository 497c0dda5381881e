#pragma once
// The host of one engine object: everything a window does to run a GameBase, without the window.
// It attaches the engine, sets up its screen, starts it (render timer 0 at 1 ms, a hover timer of
// 100 ms whose id comes from the resource manager), runs the render tick (pump, frame gate, effects,
// frame, repaint, the frame-time ring) and the hover tick (enter, hover, leave), hands other timers
// to the engine, forwards sizes and input once the engine's screen is ready, and shuts the engine
// down when the window goes. The window's side is a HostPort.
//
// Input options say which inputs the window passes on: the running table view drops the wheel,
// the left double click and the middle button. A left double click that is passed on reaches the
// engine as a left button press.
//
// The render timer ticks every millisecond while the engine has events to pump. Once its queue is
// empty the host lets the timer sleep until the next frame is due (frames keep their 30 ms
// cadence); input, hover and game timers that queue events wake it to 1 ms again. Events queued
// from elsewhere wait for the next frame's tick at most.
//
// A quiet engine (nothing to pump, step, draw or loop: GameBase::WantsFrames) makes frames that do
// nothing, so the timer stops altogether until the engine has work again: input and timers that
// reach it through the host wake it, and so does the window's event loop before it waits
// (OnLoopIdle), which sees every other change (server messages, for one). A wake first accounts
// for the frames the gate opened meanwhile, as a timer that woke for each would have made them:
// the frame count, their zero frame times in the ring, and the gate's phase, so the next frame
// comes when it would have come. A quiet table so costs no render wake-ups at all. The music's
// poll, which counts render ticks, is told how many 1 ms ticks each render tick stands for, so a
// looping track is restarted as soon after its end as with a timer that wakes each millisecond.
//
// The engine object is borrowed (it belongs to the application). User-interface thread only.

#include "engine/game/HostPort.h"

#include <array>
#include <cstdint>
#include <optional>

namespace engine {

class GameBase;

struct HostInputOptions
{
    bool wheel { true };
    bool double_click { true };
    bool middle_button { true };
};

class EngineHost
{
public:
    static constexpr HostTimerId kRenderTimerId = 0;
    static constexpr int kRenderPeriodMs = 1;
    static constexpr int kHoverPeriodMs = 100;
    static constexpr int kFrameRingSize = 100;
    // A render tick after a long sleep stands for at most this many 1 ms ticks.
    static constexpr std::uint32_t kMostTicksPerPump = 60000;

    explicit EngineHost(HostPort& port, HostInputOptions options = {});
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;
    // Stops the timers. The engine is not touched (it may be gone already): OnDestroy, the
    // window's end, shuts it down and lets go of it.
    ~EngineHost();

    // Stores the engine and asks whether it takes a host; 1 when it was set up (defaults and
    // system start-up), 0 when it refused (it stays stored but is not set up).
    int AttachGame(GameBase* engine);
    // Whether the screen is set up at the first update (1) or at start (0); ignored once started.
    void SetInitOnAttach(int flag);
    // The window's first update.
    void OnInitialUpdate();
    // Screen set-up at the window's client size, then the engine's two screen hooks; nothing once
    // the engine is started or before it is attached.
    void InitEngineScreen();
    // The game has been entered: timers, the engine's start hooks, layout. 0 without an engine;
    // a second start while started does nothing (the timers already run).
    int OnStartEngine();

    void OnTimer(HostTimerId id);
    void OnSize(int width, int height);
    // The window is about to show the engine's frame. Before the start nothing draws frames: once
    // the screen is set up the engine draws what changed since its last frame now (the cloth its
    // pictures brought), so the window shows the still table, never an empty screen. Once
    // started, the render tick draws them.
    void DrawStill();
    // The window's cursor request: the engine's mouse control shows its cursor.
    void OnSetCursor();
    void OnDestroy();
    // Stops the render and hover timers (the engine asks for it at shutdown).
    void KillTimers();
    // The window's event loop is about to wait: a sleeping render timer starts again when the
    // engine has work.
    void OnLoopIdle();
    // Stores the frame time in the ring and returns the ring's average over all its 100 places.
    int AddFrameTime(int ms);
    // Parks the cursor (screen coordinates) for the engine's edge scroll.
    void SetCursorScreenPos(Point position);
    // Whether the render timer may sleep until the next frame while nothing is queued (on by
    // default; off keeps it at 1 ms throughout).
    void SetIdleTicks(bool on) { m_idle_ticks = on; }
    // The render timer's current period, 0 while it is stopped (asleep on a quiet engine, or
    // before the start and after the end).
    int RenderPeriod() const { return m_render_period; }
    bool RenderAsleep() const { return m_render_asleep; }
    // Counts the quiet frames that a sleeping render timer has not woken for as made: afterwards
    // the frame-time average and the gate's phase are those of a timer that woke for each.
    void CatchUp();
    // How many frames the render tick has made since the engine started, the quiet frames that a
    // sleeping timer did not wake for included.
    std::uint64_t FramesRendered() const;

    // Input in client coordinates, with the Windows key and button flags (MK_*, VK_* codes).
    void OnMouseMove(int flags, int x, int y);
    void OnLButtonDown(int flags, int x, int y);
    void OnLButtonDblClk(int flags, int x, int y);
    void OnLButtonUp(int flags, int x, int y);
    void OnRButtonDown(int flags, int x, int y);
    void OnRButtonUp(int flags, int x, int y);
    void OnMButtonDown(int flags, int x, int y);
    void OnMButtonUp(int flags, int x, int y);
    void OnMouseWheel(int flags, int delta, int x, int y);
    void OnKeyDown(int key, int repeat, int flags);
    void OnKeyUp(int key, int repeat, int flags);

    GameBase* Engine() const { return m_engine; }
    bool Started() const { return m_started; }
    bool CursorInside() const { return m_cursor_inside; }
    HostTimerId HoverTimerId() const { return m_hover_timer; }
    const HostInputOptions& InputOptions() const { return m_options; }

private:
    void RenderTick();
    void HoverTick();
    void SetRenderPeriod(int ms);
    // The period the render timer needs after a tick: 1 ms while events wait, else until the frame.
    void ScheduleNextTick();
    // The 1 ms ticks since the previous render tick (1 at the first, at most kMostTicksPerPump).
    int TicksSinceLastPump();
    void WakeIfQueued();
    void SleepRender();
    void EndSleep();
    bool InputReady() const;
    void StoreWindowOrigin();

    HostPort& m_port;
    HostInputOptions m_options;
    GameBase* m_engine { nullptr };
    std::array<int, kFrameRingSize> m_frame_times {};
    int m_ring_position { 0 };
    std::uint64_t m_frames_rendered { 0 };
    std::optional<std::uint32_t> m_last_pump; // the clock at the last render tick
    bool m_cursor_inside { false };
    HostTimerId m_hover_timer { 0 };
    bool m_timers_running { false };
    int m_render_period { 0 };
    bool m_idle_ticks { true };
    bool m_render_asleep { false };
    bool m_started { false };
    bool m_screen_on_first_update { false };
    bool m_screen_set_up { false };
};

} // namespace engine
