// The areas of the table of view kind 1 that differ from the scene's: the hand rows keep fixed
// margins from the view's edges, and the own tiles are 42 x 60 at every screen size.

#include "table/scene/CMJTableBase.h"

namespace table {

namespace {

constexpr int kSideMargin = 10;   // left and right rows from the view's edges
constexpr int kEndMargin = 4;     // top and bottom rows from the view's edges
constexpr int kSideRaiseLow = 16; // side rows above the middle, low resolution
constexpr int kSideRaise = 10;

} // namespace

TileMetrics CMJTableBase::GdiTileMetrics()
{
    TileMetrics m;
    m.large = { tile_cell::kLargeWidth, tile_cell::kLargeHeight };
    return m;
}

void CMJTableBase::AttachView(gdi::PaintSurface* surface, gdi::WindowInput* input)
{
    m_surface = surface;
    m_input = input;
    if (surface != nullptr) {
        SetTileMetrics(GdiTileMetrics());
    }
}

engine::Rect CMJTableBase::GetSeatRect(int seat) const
{
    if (!IsSeat(seat)) {
        return {};
    }
    const int w = view_width();
    const int h = view_height();
    const int length = GetSeatRowLength(seat);
    const int depth = GetSeatRowDepth(seat);
    const int raise = Host().IsLowResolution() == 1 ? kSideRaiseLow : kSideRaise;
    const int side_top = h / 2 - length / 2 - raise - GetCentreLift();
    const int end_left = w / 2 - length / 2;
    switch (seat) {
    case 0:
        return { kSideMargin, side_top, depth + kSideMargin, side_top + length };
    case 1:
        return { end_left, kEndMargin, end_left + length, depth + kEndMargin };
    case 2:
        return { w - depth - kSideMargin, side_top, w - kSideMargin, side_top + length };
    default:
        return { end_left, h - depth - kEndMargin, end_left + length, h - kEndMargin };
    }
}

} // namespace table
