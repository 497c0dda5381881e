// The areas of the table of view kind 1 that differ from the scene's: the hand rows keep fixed
// margins from the view's edges, and the own tiles are 42 x 60 at every screen size.

#include "table/base/CMJTableBase.h"

#include <algorithm>

namespace table {

namespace {

constexpr int kSideMargin = 10;   // left and right rows from the view's edges
constexpr int kEndMargin = 4;     // top and bottom rows from the view's edges
constexpr int kSideRaiseLow = 16; // side rows above the middle, low resolution
constexpr int kSideRaise = 10;
constexpr int kOwnLyingWidth = 26;   // a lying tile of the own seat
constexpr int kOwnDrawnFromEnd = 26; // the drawn tile's left edge from the row's right end
constexpr int kOwnLaidFromEnd = 62;  // the first laid tile's left edge from the row's right end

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

void CMJTableBase::SetDrawnTile(int seat, TileId tile)
{
    MJTableCore::SetDrawnTile(seat, tile);
    if (seat == kOwnSeat) {
        hand(kOwnSeat)[0].nX = GetSeatRowLength(kOwnSeat) - kOwnDrawnFromEnd;
    }
}

int CMJTableBase::CountLaidOwnTiles(const TileList& list, int first) const
{
    int ids = 0;
    for (const TileId id : list) {
        ids += id == kNoTile ? 0 : 1;
    }
    return std::clamp(ids, 0, concealed_limit(kOwnSeat) - first + 1);
}

void CMJTableBase::PlaceLaidOwnTiles(int first, int last)
{
    const int length = GetSeatRowLength(kOwnSeat);
    for (int k = first; k <= last && k < hand_slots(); ++k) {
        hand(kOwnSeat)[k].nX = length - kOwnLaidFromEnd - kOwnLyingWidth * (k - first);
    }
}

void CMJTableBase::LayoutHandSeat3(const TileList& list)
{
    const int count = CountLaidOwnTiles(list, 0);
    MJTableCore::LayoutHandSeat3(list);
    PlaceLaidOwnTiles(1, count - 1);
}

void CMJTableBase::ShowHandFaceUpSeat3(const TileList& list)
{
    const int count = CountLaidOwnTiles(list, 1);
    MJTableCore::ShowHandFaceUpSeat3(list);
    PlaceLaidOwnTiles(1, count);
}

} // namespace table
