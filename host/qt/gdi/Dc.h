#pragma once
// The device context of the drawing layer: what the table's painters draw with. One abstract
// interface with two implementations, ImageDc (QPainter on a QImage: a view's back buffer or any
// picture) and, in the tests, a recording double that logs every call with its arguments.
//
// Contract (every implementation):
// - Coordinates are pixels of the surface, x right, y down; rectangles are engine::Rect (left
//   and top inside, right and bottom outside). Nothing is scaled.
// - Copy and TransparentCopy take the cell (src_x, src_y, w, h) of a bitmap to (x, y). A null
//   bitmap, an empty size or a cell outside the picture draws nothing (the part of a cell
//   inside the picture is drawn). TransparentCopy leaves the pixels of exactly the key colour
//   (RGB, see Colour.h) untouched; every other pixel is copied opaque.
// - FillRect fills r; FrameRect draws a 1-pixel frame just inside r. Both draw nothing for an
//   empty r.
// - Text: TextOut(x, y, text) draws GBK text with its top-left corner at (x, y) in the selected
//   font and text colour; with an escapement the text is turned about (x, y) counter-clockwise
//   by escapement / 10 degrees. In opaque mode the text's box is filled with the back colour
//   first (unturned text only); the default mode is transparent. GetTextExtent answers the
//   unturned size of the text in the selected font. The setters answer the previous value.
// - SetClipRect limits every later drawing to r (inside the surface) until ClearClip.
// - GUI thread only.

#include "engine/base/Rect.h"
#include "host/qt/gdi/Bitmap.h"
#include "host/qt/gdi/Colour.h"
#include "host/qt/gdi/Font.h"

#include <string_view>

class QImage;

namespace gdi {

enum class BkMode
{
    kTransparent,
    kOpaque,
};

struct Size
{
    int cx { 0 };
    int cy { 0 };
    friend bool operator==(const Size&, const Size&) = default;
};

class Dc
{
public:
    virtual ~Dc() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The surface's pixels when it has any (an ImageDc); null for a double.
    virtual const QImage* Pixels() const { return nullptr; }

    // ---- Pictures.
    virtual void Copy(int x, int y, int w, int h, const Bitmap& src, int src_x, int src_y) = 0;
    virtual void TransparentCopy(int x, int y, int w, int h, const Bitmap& src, int src_x, int src_y,
                                 ColorRef key) = 0;
    // The part src_rect of the bitmap stretched over dst (a background).
    virtual void StretchCopy(const engine::Rect& dst, const Bitmap& src, const engine::Rect& src_rect) = 0;
    // The pixels of another context's surface: (src_x, src_y, w, h) to (x, y).
    virtual void CopyFrom(int x, int y, int w, int h, const Dc& src, int src_x, int src_y) = 0;

    // ---- Shapes.
    virtual void FillRect(const engine::Rect& r, ColorRef colour) = 0;
    virtual void FrameRect(const engine::Rect& r, ColorRef colour) = 0;

    // ---- Text.
    virtual ColorRef SetTextColor(ColorRef colour) = 0;
    virtual ColorRef SetBkColor(ColorRef colour) = 0;
    virtual BkMode SetBkMode(BkMode mode) = 0;
    virtual Font SelectFont(const Font& font) = 0;
    virtual void TextOut(int x, int y, std::string_view gbk_text) = 0;
    virtual Size GetTextExtent(std::string_view gbk_text) = 0;

    // ---- Clipping.
    virtual void SetClipRect(const engine::Rect& r) = 0;
    virtual void ClearClip() = 0;
};

// Keeps a font selected for a scope and selects the previous one again at its end.
class FontScope
{
public:
    FontScope(Dc& dc, const Font& font) : m_dc(dc), m_previous(dc.SelectFont(font)) {}
    ~FontScope() { m_dc.SelectFont(m_previous); }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    Dc& m_dc;
    Font m_previous;
};

// Keeps a clip rectangle for a scope.
class ClipScope
{
public:
    ClipScope(Dc& dc, const engine::Rect& r) : m_dc(dc) { m_dc.SetClipRect(r); }
    ~ClipScope() { m_dc.ClearClip(); }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    Dc& m_dc;
};

} // namespace gdi
