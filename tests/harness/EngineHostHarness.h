#pragma once
// A whole engine without a window, shared by the engine tests, the scene tests and the benchmarks:
// a fake host port, a fake main window and an EngineHost over them on a fake clock.
//
// The recording forms (FakeHostPort, FakeMainWindow) keep what the engine asked of them for the
// tests to read; the quiet forms (QuietHostPort, QuietMainWindow) keep nothing, so that a
// benchmark's figures hold only the engine's own work. No test framework is included here.

#include "engine/base/EngineClock.h"
#include "engine/base/MainWindowPort.h"
#include "engine/game/EngineHost.h"
#include "engine/game/GameBase.h"
#include "engine/game/HostPort.h"
#include "platform/Clock.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// The host port of a window of `size` at `window` on the screen. With `Recording` it keeps the
// running timers, every timer set, every area invalidated and every pointer park.
template <bool Recording> struct BasicHostPort final : engine::HostPort
{
    engine::HostSize size { 400, 300 };
    engine::Rect window { 100, 50, 500, 350 }; // screen coordinates of the client area
    engine::Point cursor { 0, 0 };
    std::map<engine::HostTimerId, int> timers; // running timers and their periods
    std::vector<engine::HostTimerId> timers_set;
    std::vector<engine::Rect> invalidated;
    std::vector<engine::Point> parked;

    void set_timer(engine::HostTimerId id, int period_ms) override
    {
        if constexpr (Recording) {
            timers[id] = period_ms;
            timers_set.push_back(id);
        }
    }
    void kill_timer(engine::HostTimerId id) override
    {
        if constexpr (Recording)
            timers.erase(id);
    }
    void invalidate(const engine::Rect& area) override
    {
        if constexpr (Recording)
            invalidated.push_back(area);
    }
    engine::HostSize client_size() const override { return size; }
    engine::Rect window_screen_rect() const override { return window; }
    engine::Point cursor_screen_pos() const override { return cursor; }
    void set_cursor_screen_pos(engine::Point position) override
    {
        if constexpr (Recording)
            parked.push_back(position);
        cursor = position;
    }
};
using FakeHostPort = BasicHostPort<true>;
using QuietHostPort = BasicHostPort<false>;

// The engine's main window while it lives; with `Recording` it keeps the chat texts shown and
// counts the quits posted.
template <bool Recording> struct BasicMainWindow final : engine::MainWindowPort
{
    BasicMainWindow() { engine::SetMainWindowPort(this); }
    ~BasicMainWindow() override { engine::SetMainWindowPort(nullptr); }
    BasicMainWindow(const BasicMainWindow&) = delete;
    BasicMainWindow& operator=(const BasicMainWindow&) = delete;

    bool is_main_window_visible() const override { return visible; }
    void show_chat_text(std::string_view text) const override
    {
        if constexpr (Recording)
            chat.emplace_back(text);
    }
    void post_quit() const override
    {
        if constexpr (Recording)
            ++quits;
    }

    bool visible { true };
    mutable std::vector<std::string> chat;
    mutable int quits { 0 };
};
using FakeMainWindow = BasicMainWindow<true>;
using QuietMainWindow = BasicMainWindow<false>;

// An EngineHost over the port and the window on a fake clock that is the engine's clock while the
// harness lives. The clock moves only when told: `Run` plays the 1 ms render timer, `Frame` one
// render tick after a longer step.
template <bool Recording> struct BasicWindowlessEngine
{
    BasicWindowlessEngine() { engine::SetEngineClock(&clock); }
    ~BasicWindowlessEngine() { engine::SetEngineClock(nullptr); }
    BasicWindowlessEngine(const BasicWindowlessEngine&) = delete;
    BasicWindowlessEngine& operator=(const BasicWindowlessEngine&) = delete;

    // Attaches the game, screens it at the first update and starts it; false where the engine
    // refused a step (the later steps are then not taken).
    bool StartGame(engine::GameBase& game)
    {
        host.SetInitOnAttach(1);
        if (host.AttachGame(&game) != 1)
            return false;
        host.OnInitialUpdate();
        return host.OnStartEngine() == 1;
    }
    // The render timer for `ms` milliseconds, one tick per millisecond.
    void Run(int ms)
    {
        for (int i = 0; i < ms; ++i)
            Frame(1);
    }
    // One render tick `ms` milliseconds after the last.
    void Frame(std::uint32_t ms)
    {
        ticks.advance(ms);
        host.OnTimer(engine::EngineHost::kRenderTimerId);
    }
    void Hover() { host.OnTimer(host.HoverTimerId()); }
    // A view of `width` × `height` at the top left of the screen.
    void SetView(int width, int height)
    {
        port.size = engine::HostSize { width, height };
        port.window = engine::Rect { 0, 0, width, height };
    }

    platform::FakeClock ticks { 100000 };
    engine::EngineClock clock { ticks };
    BasicMainWindow<Recording> window;
    BasicHostPort<Recording> port;
    engine::EngineHost host { port };
};
using WindowlessEngine = BasicWindowlessEngine<true>;
using QuietWindowlessEngine = BasicWindowlessEngine<false>;

} // namespace harness
