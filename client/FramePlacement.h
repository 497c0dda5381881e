#pragma once
// Where the frame lies when the player restores it from its maximised state. The window manager
// keeps the place the frame had when it was first shown and returns to it on a restore, so that
// place must fit the work area together with the manager's frame (title bar and borders), as a
// new desktop window does: three quarters of the work area each way, never below the frame's
// least size, centred with room for the decorations. On a work area too small for the least
// size, the frame's top left corner (its title bar) stays on the work area.
//
// The result is the frame's outer top-left corner (decorations included, as QWidget::move takes
// it) and the size of its client area (as QWidget::resize takes it).

#include <QMargins>
#include <QRect>
#include <QSize>

namespace client {

// Room left for a window manager's title bar and borders, whose real size is known only once the
// frame is on the screen; generous against the usual themes.
inline constexpr QMargins kDecorationRoom { 8, 32, 8, 8 };

QRect RestoredFramePlace(const QRect& work_area, const QSize& least);

} // namespace client
