#pragma once
// What the engine's host (EngineHost) needs of the window it lives in: timers by id, a repaint of
// part of the window, the window's client size and place on the screen, and the cursor's screen
// position (read for the hover tick, set by the edge scroll). The Qt view implements it; tests
// implement it with a recording fake.
//
// Timers tick on the user-interface thread, each delivered back to EngineHost::OnTimer with its
// id; setting an id again replaces that timer. Timer 0 is the precise 1 ms render timer.

#include "engine/base/PlaneGeometry.h"
#include "engine/base/Rect.h"

#include <cstdint>

namespace engine {

using HostTimerId = std::uintptr_t;

struct HostSize
{
    int width { 0 };
    int height { 0 };
    friend bool operator==(const HostSize&, const HostSize&) = default;
};

class HostPort
{
public:
    virtual ~HostPort() = default;

    virtual void set_timer(HostTimerId id, int period_ms) = 0;
    virtual void kill_timer(HostTimerId id) = 0;
    // Repaints the area of the window (client coordinates) from the engine's output, without
    // erasing it first.
    virtual void invalidate(const Rect& area) = 0;
    virtual HostSize client_size() const = 0;
    // The client area in screen coordinates.
    virtual Rect window_screen_rect() const = 0;
    virtual Point cursor_screen_pos() const = 0;
    virtual void set_cursor_screen_pos(Point position) = 0;
};

} // namespace engine
