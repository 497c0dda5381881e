// The rectangles of the table core, in the engine's logical view: the centre panel, and for each
// seat its hand row, pending tile, river, flower row and wall, arranged around the centre. They
// are computed at every call from the view size, the resolution, the tile metrics and the wall;
// integer divisions truncate toward zero.

#include "table/core/MJTableCore.h"
#include "table/core/TableHost.h"

namespace table {

namespace {

// The low values apply when IsLowResolution() returns exactly 1. The centre lift also enters the
// side seats' rows in GetSeatRect, so a change moves the centre and those rows together.
constexpr int kCentreLiftLow = 10;
constexpr int kCentreLift = 30;
constexpr int kEdgeInsetLow = 10;
constexpr int kSideOffsetLow = 16;
constexpr int kSideOffset = 10;
constexpr int kRowEnd = 10;    // free space at the end of a row
constexpr int kOwnRowGap = 12; // the own row's tiles keep this much from its right end
constexpr int kRaise = 10;     // an own tile at rest sits this much below a lifted one

engine::Rect rect_at(int left, int top, int width, int height)
{
    return { left, top, left + width, top + height };
}

} // namespace

int MJTableCore::GetCentreLift() const
{
    return Host().IsLowResolution() == 1 ? kCentreLiftLow : kCentreLift;
}

// Centred in the view, then moved up by the lift. In a view 768 high with a centre 200 high and a
// lift of 30, top is 384 - 100 - 30 = 254.
engine::Rect MJTableCore::GetCentreRect() const
{
    const int left = view_width() / 2 - GetCentreWidth() / 2;
    const int top = view_height() / 2 - GetCentreHeight() / 2 - GetCentreLift();
    return rect_at(left, top, GetCentreWidth(), GetCentreHeight());
}

// The own row is measured in large tiles, the other three in top tiles with two extra places, the
// side seats included. For a hand size of 14, a large width of 40 gives 14 * 40 + 12 = 572, and a
// top width of 20 gives 16 * 20 + 10 = 330.
int MJTableCore::GetSeatRowLength(int seat) const
{
    if (seat == kOwnSeat) {
        return GetHandSize() * m_metrics.large.width + kOwnRowGap;
    }
    return IsSeat(seat) ? (GetHandSize() + 2) * m_metrics.top.width + kRowEnd : 0;
}

// Depth is measured across the row: height for seats 1 and 3, width for seats 0 and 2. Seats 0 to
// 2 share the side0 metrics, so their rows are equally deep.
int MJTableCore::GetSeatRowDepth(int seat) const
{
    if (seat == kOwnSeat) {
        return m_metrics.large.height + kRowEnd;
    }
    return IsSeat(seat) ? m_metrics.side0.head + m_metrics.side0.step : 0;
}

// Offset inside the seat's rectangle, not in the view. Seat 2's tiles are pushed over so that
// their right edge meets the right edge of the row.
int MJTableCore::GetHandRowX(int seat) const
{
    return seat == 2 ? GetSeatRowDepth(2) - m_metrics.middle[2].width : 0;
}

// Also relative to the seat's rectangle. Seat 3's tiles, face plus edge high, are centred in the
// row depth; seat 1's start one edge down.
int MJTableCore::GetHandRowY(int seat) const
{
    const TileMetrics::Middle& m3 = m_metrics.middle[3];
    switch (seat) {
    case 1:
        return m_metrics.middle[1].edge;
    case 3:
        return (GetSeatRowDepth(3) - m3.edge - m3.face) / 2;
    default:
        return 0;
    }
}

engine::Rect MJTableCore::GetSeatRect(int seat) const
{
    if (!IsSeat(seat)) {
        return {};
    }
    const bool low = Host().IsLowResolution() == 1;
    const int length = GetSeatRowLength(seat);
    const int depth = GetSeatRowDepth(seat);
    // Outside low resolution the rows keep clear of the system bar by 4 more units.
    const int inset = low ? kEdgeInsetLow : system_bar_height() + 4;
    const int offset = low ? kSideOffsetLow : kSideOffset;
    const int w = view_width();
    const int h = view_height();
    // Side rows are centred vertically, then raised by the offset and the centre lift. With a
    // height of 768, length 330, offset 10 and lift 30, the row starts at 384 - 165 - 10 - 30 =
    // 179.
    const int side_top = h / 2 - length / 2 - offset - GetCentreLift();
    // Seat 0 is left, 1 top, 2 right and 3 bottom, and the side seats swap length and depth. The
    // default branch can only be seat 3, because other values were turned away above.
    switch (seat) {
    case 0:
        return rect_at(inset, side_top, depth, length);
    case 2:
        return rect_at(w - inset - depth, side_top, depth, length);
    case 1:
        return rect_at(w / 2 - length / 2, inset, length, depth);
    default:
        return rect_at(w / 2 - length / 2, h - inset - depth, length, depth);
    }
}

int MJTableCore::GetOwnTileRaisedY() const
{
    return GetSeatRect(kOwnSeat).top + m_metrics.large.height / 2;
}

// Both own-tile heights are view coordinates and must stay tied together. With a row top of 600
// and a large tile 60 high, a lifted tile is at 630 and one at rest at 640.
int MJTableCore::GetOwnTileY() const
{
    return GetOwnTileRaisedY() + kRaise;
}

// A large tile centred along the seat's row, on the side facing the table centre, with the name
// box thickness between them.
engine::Rect MJTableCore::GetPendingTileRect(int seat) const
{
    if (!IsSeat(seat)) {
        return {};
    }
    const engine::Rect row = GetSeatRect(seat);
    const int length = GetSeatRowLength(seat);
    const int lw = m_metrics.large.width;
    const int lh = m_metrics.large.height;
    const int gap = GetTableConfig().GetNameBoxThickness();
    switch (seat) {
    case 0:
        return rect_at(row.right + gap, row.top + (length - lh) / 2, lw, lh);
    case 1:
        return rect_at(row.left + (length - lw) / 2, row.bottom + gap, lw, lh);
    case 2:
        return rect_at(row.left - gap - lw, row.top + (length - lh) / 2, lw, lh);
    default:
        return rect_at(row.left + (length - lw) / 2, row.top - gap - lh, lw, lh);
    }
}

engine::Rect MJTableCore::GetWallRect(int seat) const
{
    if (!IsSeat(seat)) {
        return {};
    }
    const engine::Rect c = GetCentreRect();
    const TileMetrics::Wall& wall = m_metrics.wall;
    const int stacks = GetWallStacks(seat);
    const bool four_sides = GetWallSideCount() == 4;
    // The two lifts are added once for the whole side, not per stack: 17 stacks with a step of 12
    // and a lift of 5 give 204 + 10 = 214.
    const int side_length = stacks * wall.side_step + 2 * wall.lift;
    const int end_depth = 2 * wall.lift + wall.end_face;
    engine::Rect r;
    switch (seat) {
    case 0:
        r.right = c.left;
        r.left = r.right - wall.side_height;
        // With four sides the left wall begins two lifts above the centre panel; otherwise it ends
        // level with the panel's bottom.
        r.top = four_sides ? c.top - 2 * wall.lift : c.bottom - side_length;
        r.bottom = r.top + side_length;
        break;
    case 1:
        r.right = c.right;
        r.left = r.right - stacks * wall.end_step;
        r.bottom = c.top;
        r.top = r.bottom - end_depth;
        break;
    case 2:
        r.left = c.right;
        r.right = r.left + wall.side_height;
        // Both branches give the same side_length. With four sides the two lifts hang below the
        // panel, so top is counted from c.bottom without them.
        if (four_sides) {
            r.bottom = c.bottom + 2 * wall.lift;
            r.top = c.bottom - stacks * wall.side_step;
        } else {
            r.bottom = c.bottom;
            r.top = r.bottom - side_length;
        }
        break;
    default:
        r.top = c.bottom;
        r.bottom = r.top + end_depth;
        // With four sides the bottom wall starts at the panel's left edge, as the top wall ends at
        // its right edge. Otherwise it is centred: left 400, width 300 and 10 stacks of 20 give
        // 400 + 150 - 100 = 450.
        r.left = four_sides ? c.left : c.left + c.width() / 2 - stacks * wall.end_step / 2;
        r.right = r.left + stacks * wall.end_step;
        break;
    }
    return r;
}

// The record's nX and nY are relative to its wall side, so they stay valid when the view size
// changes and only the side's rectangle moves.
engine::Rect MJTableCore::GetWallTileRect(int index) const
{
    if (index < 0 || index >= kWallRecords) {
        return {};
    }
    const MJTile& record = m_wall[index];
    const engine::Rect r = GetWallRect(record.nSide);
    const TileMetrics::Wall& wall = m_metrics.wall;
    const int left = r.left + record.nX;
    const int top = r.top + record.nY;
    // Top and bottom walls show tiles end on. One tile takes a single lift plus its face, while
    // the wall's own depth includes two lifts.
    if (record.nSide == 1 || record.nSide == 3) {
        return { left, top, left + wall.end_step, top + wall.lift + wall.end_face };
    }
    return { left, top, left + wall.side_height, top + wall.side_step };
}

engine::Rect MJTableCore::GetIndicatorTileRect() const
{
    const engine::Rect r = GetIndicatorRect();
    // An empty indicator must stay empty; centring a large tile on it would give a visible
    // rectangle around the origin.
    if (r == engine::Rect {}) {
        return {};
    }
    const int lw = m_metrics.large.width;
    const int lh = m_metrics.large.height;
    // Keeps the same middle while growing to a large tile: an indicator at left 100 and 20 wide,
    // with a large width of 40, starts at 100 - 10 = 90.
    const int left = r.left - (lw - r.width()) / 2;
    const int top = r.top - (lh - r.height()) / 2;
    return rect_at(left, top, lw, lh);
}

engine::Rect MJTableCore::GetRiverRect(int seat) const
{
    if (!IsSeat(seat)) {
        return {};
    }
    const bool low = Host().IsLowResolution() == 1;
    const bool four_sides = GetWallSideCount() == 4;
    const int gap = low ? 2 : 10;
    const int inset = low ? 22 : 30;
    constexpr int kThreeSidedInset = 10;
    const engine::Rect w = GetWallRect(seat);
    const TileMetrics::Middle& m0 = m_metrics.middle[0];
    const TileMetrics::Middle& m1 = m_metrics.middle[1];
    const TileMetrics::Middle& m2 = m_metrics.middle[2];
    const TileMetrics::Middle& m3 = m_metrics.middle[3];
    // Ten tiles along the column, with the edge added only once: a face of 20 and an edge of 6
    // give 206.
    const int column_length = 10 * m2.face + m0.edge;
    engine::Rect r;
    // Each river lies on the outer side of its wall and has room for ten tiles by two. Side rivers
    // are two tiles wide, those of seats 1 and 3 are ten tiles wide.
    switch (seat) {
    case 0:
        r.right = w.left - gap;
        r.left = r.right - 2 * m0.width;
        if (four_sides) {
            r.top = w.top + inset;
            r.bottom = r.top + 10 * m0.face + m0.edge;
        } else {
            r.bottom = w.bottom - kThreeSidedInset;
            r.top = r.bottom - column_length;
        }
        break;
    case 2:
        r.left = w.right + gap;
        r.right = r.left + 2 * m2.width;
        r.bottom = four_sides ? w.bottom - inset : w.bottom - kThreeSidedInset;
        r.top = r.bottom - column_length;
        break;
    case 1:
        r.right = w.right - gap;
        r.left = r.right - 10 * m1.width;
        r.bottom = w.top - gap;
        r.top = r.bottom - 2 * m1.face - m1.edge;
        break;
    default:
        // With three sides the river is centred on its wall instead of starting near the wall's
        // left end.
        r.left = four_sides ? w.left + gap : w.left + w.width() / 2 - 10 * m3.width / 2;
        r.right = r.left + 10 * m3.width;
        r.top = w.bottom + gap;
        r.bottom = r.top + 2 * m3.face + m3.edge;
        break;
    }
    return r;
}

engine::Rect MJTableCore::GetFlowerAreaRect(int seat) const
{
    if (!IsSeat(seat)) {
        return {};
    }
    const bool low = Host().IsLowResolution() == 1;
    const int f = GetFlowerSlots();
    const engine::Rect s = GetSeatRect(seat);
    const TileMetrics::Middle& m0 = m_metrics.middle[0];
    const TileMetrics::Middle& m1 = m_metrics.middle[1];
    const TileMetrics::Middle& m2 = m_metrics.middle[2];
    const TileMetrics::Middle& m3 = m_metrics.middle[3];
    engine::Rect r;
    // The area is sized for the full number of flower slots and touches the inner side of the
    // seat's row. In low resolution its start is taken from a neighbouring river, except for seat
    // 0 without four wall sides, which starts one face below its row's top.
    switch (seat) {
    case 0:
        r.left = s.right;
        r.right = r.left + m0.width;
        r.top = !low ? s.top : (GetWallSideCount() == 4 ? GetRiverRect(1).top : s.top + m0.face);
        r.bottom = r.top + f * m0.face + m0.edge;
        break;
    case 2:
        r.right = s.left;
        r.left = r.right - m2.width;
        r.bottom = low ? GetRiverRect(3).bottom : s.bottom;
        r.top = r.bottom - f * m2.face - m2.edge;
        break;
    case 1:
        r.right = low ? GetRiverRect(2).right : s.right;
        r.left = r.right - f * m1.width;
        r.top = s.bottom;
        r.bottom = r.top + m1.face + m1.edge;
        break;
    default:
        r.left = low ? GetRiverRect(0).left : s.left;
        r.right = r.left + f * m3.width;
        r.bottom = s.top;
        r.top = r.bottom - m3.face - m3.edge;
        break;
    }
    return r;
}

// Cuts the full area down to the flowers shown, keeping the end from which the seat fills it: top
// for seat 0, right for 1, bottom for 2, left for 3.
engine::Rect MJTableCore::GetFlowerRect(int seat) const
{
    engine::Rect a = GetFlowerAreaRect(seat);
    if (!IsSeat(seat)) {
        return a;
    }
    const int f = flower_slots();
    int n = 0;
    for (int i = 0; i < f; ++i) {
        n += m_flowers[seat][i].bUsed ? 1 : 0;
    }
    // With 8 slots, 3 flowers and a width of 20, seat 1's left edge moves by 5 * 20 = 100 and 60
    // remain. Without flowers seats 1 and 3 get zero width, but seats 0 and 2 keep one edge of
    // height, so the result is not empty there.
    switch (seat) {
    case 0:
        a.bottom = a.top + n * m_metrics.middle[0].face + m_metrics.middle[0].edge;
        break;
    case 1:
        a.left = a.left + (f - n) * m_metrics.middle[1].width;
        break;
    case 2:
        a.top = a.top + (f - n) * m_metrics.middle[2].face;
        break;
    default:
        a.right = a.left + n * m_metrics.middle[3].width;
        break;
    }
    return a;
}

engine::Rect MJTableCore::GetClockRect() const
{
    constexpr int kClockInset = 10;
    constexpr int kClockSize = 65;
    const engine::Rect c = GetCentreRect();
    return rect_at(c.left + kClockInset, c.top + (c.height() - kClockSize) / 2, kClockSize, kClockSize);
}

engine::Rect MJTableCore::GetBankerInfoRect() const
{
    const engine::Rect clock = GetClockRect();
    const engine::Rect centre = GetCentreRect();
    // The clock's left inset is repeated on its right. With the centre at 362 the clock spans 372
    // to 437, and 372 + 437 - 362 = 447, which is 10 past the clock.
    return { clock.left + clock.right - centre.left, centre.top, centre.right, centre.bottom };
}

engine::Rect MJTableCore::GetDiceRect() const
{
    constexpr int kDieWidth = 106;
    constexpr int kDieHeight = 99;
    engine::Rect r = GetCentreRect();
    // Two dice side by side meet at the panel's middle. A centre width of 300 puts the left edge
    // 150 - 106 = 44 in and the right edge 212 further. Right and bottom build on the moved left
    // and top, so this order matters.
    r.left += GetCentreWidth() / 2 - kDieWidth;
    r.right = r.left + 2 * kDieWidth;
    r.top += GetCentreHeight() / 2 - kDieHeight / 2;
    r.bottom = r.top + kDieHeight;
    return r;
}

} // namespace table
