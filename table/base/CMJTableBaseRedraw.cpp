// Partial repaints of the table of view kind 1: one area is painted anew in the view's back
// buffer (the view's background first, then the area's content and whatever of the neighbouring
// areas may cover it, clipped to the area) and then shown. Nothing happens without a view.

#include "host/qt/gdi/PaintSurface.h"
#include "table/base/CMJTableBase.h"

#include <algorithm>

namespace table {

namespace {

bool Meets(const engine::Rect& a, const engine::Rect& b)
{
    return !a.intersected(b).empty();
}

} // namespace

// The inner block releases the clip and then the device context before Present shows the area, so
// the screen gets only finished content. The paint callback runs at most once, before this method
// returns, which is why callers may capture their locals by reference.
void CMJTableBase::RepaintArea(const engine::Rect& area, const std::function<void(gdi::Dc&)>& paint)
{
    if (m_surface == nullptr || area.empty()) {
        return;
    }
    {
        const std::unique_ptr<gdi::Dc> dc = m_surface->OpenBuffer();
        if (!dc) {
            return;
        }
        const gdi::ClipScope clip(*dc, area);
        m_surface->PaintBackground(*dc, area);
        paint(*dc);
    }
    m_surface->Present(area);
}

void CMJTableBase::RedrawPendingTile(int seat)
{
    if (!IsSeat(seat)) {
        return;
    }
    const engine::Rect area = GetPendingTileRect(seat);
    RepaintArea(area, [&](gdi::Dc& dc) {
        // A pending tile that went away uncovers the river and the flowers under it.
        if (!m_pending[seat].bUsed) {
            if (Meets(GetRiverRect(seat), area)) {
                DrawRiver(dc, seat);
            }
            if (Meets(GetFlowerAreaRect(seat), area)) {
                DrawFlowers(dc, seat);
            }
        }
        DrawPendingTile(dc, seat);
    });
}

void CMJTableBase::RedrawRiver(int seat)
{
    if (!IsSeat(seat)) {
        return;
    }
    const engine::Rect area = GetRiverRect(seat);
    RepaintArea(area, [&](gdi::Dc& dc) {
        DrawRiver(dc, seat);
        // Flowers come after the river, so where the two areas overlap the flowers stay on top.
        if (Meets(GetFlowerAreaRect(seat), area)) {
            DrawFlowers(dc, seat);
        }
    });
}

void CMJTableBase::ShowHandTiles(int seat)
{
    if (!IsSeat(seat)) {
        return;
    }
    const engine::Rect area = GetSeatRect(seat);
    int first = 0;
    int second = 0;
    GetNeighbourSeats(seat, first, second);
    const int neighbours[] { first, second };
    RepaintArea(area, [&](gdi::Dc& dc) {
        // Remembers that the local player's row was drawn as a neighbour. The hand drawn after it
        // may then cover it, so it has to be drawn a second time at the end.
        bool own_row_met = false;
        for (const int n : neighbours) {
            if (IsSeat(n) && n != seat && Meets(GetSeatRect(n), area)) {
                DrawHand(dc, n);
                own_row_met = own_row_met || n == kOwnSeat;
            }
        }
        DrawHand(dc, seat);
        if (seat == 1 && Meets(GetRiverRect(2), area)) {
            DrawRiver(dc, 2);
        }
        // The local player's row lies above the others.
        if (seat != kOwnSeat && own_row_met) {
            DrawHand(dc, kOwnSeat);
        }
    });
}

// All wall areas are composed in the buffer before the first one is shown. The background is
// restored only inside each seat's own rectangle, while the wall itself is drawn once, clipped to
// the rectangle that encloses them all.
void CMJTableBase::ShowWall()
{
    if (m_surface == nullptr) {
        return;
    }
    constexpr int kCopyOrder[] { 1, 2, 3, 0 };
    engine::Rect bounds {};
    {
        const std::unique_ptr<gdi::Dc> dc = m_surface->OpenBuffer();
        if (!dc) {
            return;
        }
        for (int seat = 0; seat < kSeats; ++seat) {
            const engine::Rect r = GetWallRect(seat);
            if (r.empty()) {
                continue;
            }
            // Grows the enclosing rectangle: {10, 20, 50, 60} joined with {40, 5, 90, 30} gives
            // {10, 5, 90, 60}. An empty start value is replaced, not joined, or its zeros would
            // pull the result to the origin.
            bounds =
                bounds.empty()
                    ? r
                    : engine::Rect { std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                                     std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom) };
            const gdi::ClipScope clip(*dc, r);
            m_surface->PaintBackground(*dc, r);
        }
        if (bounds.empty()) {
            return;
        }
        const gdi::ClipScope clip(*dc, bounds);
        DrawWall(*dc);
    }
    // Shows only the seats' rectangles, so the space between them inside the bounds is not
    // presented.
    for (const int seat : kCopyOrder) {
        const engine::Rect r = GetWallRect(seat);
        if (!r.empty()) {
            m_surface->Present(r);
        }
    }
}

void CMJTableBase::RedrawBankerInfo()
{
    RepaintArea(GetBankerInfoRect(), [&](gdi::Dc& dc) { DrawBankerInfo(dc); });
}

void CMJTableBase::RedrawTableRect(const engine::Rect& area)
{
    RepaintArea(area, [&](gdi::Dc& dc) { PaintTable(dc); });
}

// Changes no flower record; callers update the records first, and the whole table is then painted
// clipped to the seat's flower area.
void CMJTableBase::LayoutFlowerRow(int seat)
{
    if (IsSeat(seat)) {
        RedrawTableRect(GetFlowerRect(seat));
    }
}

// Bypasses RepaintArea because no background is restored here: the tile is copied over what the
// buffer already holds. A negative picture number copies nothing, yet the area is still shown.
void CMJTableBase::RedrawIndicator()
{
    const engine::Rect area = GetIndicatorTileRect();
    if (m_surface == nullptr || area.empty()) {
        return;
    }
    {
        const std::unique_ptr<gdi::Dc> dc = m_surface->OpenBuffer();
        if (!dc) {
            return;
        }
        const int picture = GetTilePicture(GetTableConfig().GetIndicatorTile());
        if (picture >= 0) {
            // The large pictures stand side by side in one row, so picture 3 starts three tile
            // widths from the left at height 0.
            dc->TransparentCopy(area.left, area.top, tile_cell::kLargeWidth, tile_cell::kLargeHeight,
                                m_bitmaps[SkinBitmap::kLarge1], picture * tile_cell::kLargeWidth, 0,
                                gdi::kKeyBlue);
        }
    }
    m_surface->Present(area);
}

} // namespace table
