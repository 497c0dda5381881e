#pragma once
// What a table paints through between two paint events: the view's persistent back buffer, the
// view's own background under a rectangle, and the showing of a rectangle of the buffer. A
// partial repaint opens the buffer, paints the background and the area's content into it
// (clipped to the area), closes it and presents the area; the view's paint event then copies
// that rectangle of the buffer to the window without painting the buffer again.
//
// A view implements it over a BackBuffer; the tests implement it with a recording double.
// GUI thread only.

#include "engine/base/Rect.h"
#include "host/qt/gdi/Dc.h"

#include <memory>

namespace gdi {

class PaintSurface
{
public:
    virtual ~PaintSurface() = default;

    // A context on the back buffer; one at a time, drawn while it lives.
    virtual std::unique_ptr<Dc> OpenBuffer() = 0;
    // The view's background (cloth, colour) for r, drawn into dc.
    virtual void PaintBackground(Dc& dc, const engine::Rect& r) = 0;
    // The rectangle r of the buffer shown in the window at the next paint event; `now` paints
    // it at once (an animation step that must show before the next step).
    virtual void Present(const engine::Rect& r, bool now = false) = 0;
};

} // namespace gdi
