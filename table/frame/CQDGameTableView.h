#pragma once
// CQDGameTableView: the table view that hosts the 2D engine. The engine host (engine/game/EngineHost.h)
// does the driving: the render timer (id 0, every millisecond while events wait, frames at the
// engine's 30 ms interval, the frame-time average over the last 100 frames), the 100 ms hover
// timer with the enter and leave calls, the other timers by id to the engine's OnTimer, the
// screen set-up, sizes, and input once the engine's screen is ready. This view is the window
// around it: its timers are the pane's platform timers (setting an id again replaces it, and a
// blocking wait holds them like every other timer), its Qt events become the host's input, its
// paint copies the engine's finished frame, and its end shuts the engine down.
//
// 0x8164 (game entered) starts the engine once; a second one while it runs is ignored, so the
// scene's objects are never built twice and no second hover timer starts. Without an engine the
// view starts nothing and forwards nothing. Painted before the game is entered, the view has the
// engine draw its still table first (its cloth, once the first update loaded the pictures), so
// the table shows from the moment the window appears; whatever the engine's frame does not cover
// (all of it before the screen is set up) is painted black.
//
// The program's log gets the engine's first frame and, when the view goes, how many frames it
// made over how long and the engine's last frame-time average (FCT).
//
// The engine object is borrowed: it belongs to the application and outlives the view. GUI thread
// only.

#include "client/panes/CGameTableView.h"
#include "engine/game/EngineHost.h"
#include "host/qt/EngineWidgetBridge.h"

#include <chrono>
#include <cstdint>

namespace engine {
class GameBase;
}

namespace table {

class CQDGameTableView : public client::CGameTableView
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 140;

    explicit CQDGameTableView(QWidget* parent = nullptr, engine::HostInputOptions options = {});
    ~CQDGameTableView() override;

    // Stores the engine and sets it up when it takes a host; 0 when it refused (it stays stored).
    int AttachGame(engine::GameBase* engine);
    // Whether the engine's screen is set up at the first update (1) or at the start (0); ignored
    // once the engine is started.
    void SetInitOnAttach(int flag);
    // The pane's first update: the engine's screen when the first-update flag is set.
    void OnInitialUpdate() override;
    // 0x8164: timers, the engine's start hooks and layout; 0 without an engine.
    int OnStartEngine();
    void KillTimers();
    int AddFrameTime(int ms);

    engine::GameBase* Engine() const { return m_bridge.host().Engine(); }
    engine::EngineHost& Host() { return m_bridge.host(); }
    bool Started() const { return m_bridge.host().Started(); }

    platform::LResult on_message(platform::Message& message) override;

protected:
    bool event(QEvent* event) override;
    // The engine's clickable controls (its lit buttons, the playable tiles).
    std::uint64_t ClickableState() const override;
    // The engine's picture button under `at`: this game's tools.
    std::uint32_t SteadyControlAt(QPoint at) const override;

private:
    // Black where the engine's frame does not reach, before the bridge paints the frame.
    void paint_uncovered();
    void note_first_frame();
    void log_frames();

    mutable host::EngineWidgetBridge m_bridge;
    std::chrono::steady_clock::time_point m_started_at {};
    bool m_first_frame_noted { false };
};

} // namespace table
