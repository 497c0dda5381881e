#pragma once
// Whether the desktop frames, places and maximises the program's top-level windows. Under X11
// that is a window manager, which owns the selection WM_S<screen> while it runs (ICCCM); Qt's
// other platforms (a Wayland compositor, the offscreen platform of the tests) do it themselves.
// On an X server without one a window stays where and as large as the program made it, and a
// request to maximise it changes nothing. GUI thread only, after the QGuiApplication.

namespace platform {

bool desktop_manages_windows();

} // namespace platform
