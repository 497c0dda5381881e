// The painters of the table of view kind 1: every record in use is drawn from its picture strip
// at its area's corner plus its offset, in an order that puts the records nearer the viewer on
// top. Every picture is drawn with pure blue transparent.

#include "host/qt/gdi/Dc.h"
#include "table/base/CMJTableBase.h"

#include <algorithm>
#include <array>
#include <span>

namespace table {

namespace {

// The size of one picture in a strip. The width is also the step from one picture to the next, so
// it must match the strip's bitmap and not just the wanted size on screen.
struct Cell
{
    int width;
    int height;
};

// Lying tiles by picture direction: 33 x 32 for directions 0 and 2, 26 x 36 for 1 and 3.
constexpr Cell kLyingWide { 33, 32 };
constexpr Cell kLyingNarrow { 26, 36 };
constexpr Cell kLarge { tile_cell::kLargeWidth, tile_cell::kLargeHeight };
constexpr Cell kStandingSide { 19, 49 };
constexpr Cell kStandingTop { 26, 37 };
constexpr Cell kWallEnd { 17, 26 };  // top and bottom walls
constexpr Cell kWallSide { 22, 23 }; // left and right walls

// Frames around the areas, drawn only when the table runs standalone.
constexpr gdi::ColorRef kRiverFrame = 0xFFFFFF;
constexpr gdi::ColorRef kSideRowFrame = 0x0000FF;
constexpr gdi::ColorRef kOwnRowFrame = 0x00FF00;
constexpr gdi::ColorRef kWallFrame = 0x326464;

// Where the river's groups of records begin, as the draw orders need them: rows of ten at 0 and
// 10, then further groups from 20 and from 29.
constexpr int kRiverRow = 10;
constexpr int kRiverSecond = 20;
constexpr int kRiverThird = 29;

int Direction(int d)
{
    // Keeps the result within 0 to 3 for negative input too, where % alone would give a negative
    // index: -1 becomes 3, and 6 becomes 2.
    return ((d % 4) + 4) % 4;
}

// The face-up lying picture of a direction: MJ_MIDDLE0 shows direction 2, MJ_MIDDLE1 direction 3,
// MJ_MIDDLE2 direction 0, MJ_MIDDLE3 direction 1.
SkinBitmap LyingPicture(int direction)
{
    constexpr SkinBitmap kByDirection[] { SkinBitmap::kMiddle2, SkinBitmap::kMiddle3, SkinBitmap::kMiddle0,
                                          SkinBitmap::kMiddle1 };
    return kByDirection[Direction(direction)];
}

Cell LyingCell(int direction)
{
    // Even directions lie wide and odd ones narrow. This must agree with LyingPicture, since
    // DrawCell finds the picture by the cell's width.
    return Direction(direction) % 2 == 0 ? kLyingWide : kLyingNarrow;
}

SkinBitmap LyingBack(int direction)
{
    return Direction(direction) % 2 == 0 ? SkinBitmap::kBack0 : SkinBitmap::kBack1;
}

// The seat's own picture direction.
int OwnDirection(int seat)
{
    // Seats 0, 1, 2 and 3 give directions 2, 3, 0 and 1. Through LyingPicture, seat 0 thus gets
    // kMiddle0 and seat 3 gets kMiddle3, the same strips the rivers and flowers name directly.
    return (seat + 2) % 4;
}

} // namespace

// ---- Drawing one picture.

namespace {

void DrawCell(gdi::Dc& dc, const gdi::Bitmap& picture, int x, int y, Cell cell, int index)
{
    // A negative picture number draws nothing. Otherwise the source starts at number times width:
    // picture 5 of a 33 wide strip is cut from x = 165.
    if (index < 0) {
        return;
    }
    dc.TransparentCopy(x, y, cell.width, cell.height, picture, index * cell.width, 0, gdi::kKeyBlue);
}

} // namespace

void CMJTableBase::PaintTable(gdi::Dc& dc)
{
    // Later steps paint over earlier ones, so the banker info and the wall lie below the seats'
    // tiles, and the clock is drawn last to stay on top.
    DrawBankerInfo(dc);
    DrawWall(dc);
    for (int seat = 0; seat < kSeats; ++seat) {
        // With three chairs nobody sits at seat 1, so its hand, river, pending tile and flowers
        // are skipped. Its wall is still drawn by DrawWall.
        if (seat == 1 && GetChairCount() == 3) {
            continue;
        }
        DrawHand(dc, seat);
        DrawRiver(dc, seat);
        DrawPendingTile(dc, seat);
        DrawFlowers(dc, seat);
    }
    PaintClock(dc);
}

// ---- Hands.

void CMJTableBase::DrawHand(gdi::Dc& dc, int seat)
{
    switch (seat) {
    case 0:
        DrawHandSeat0(dc);
        break;
    case 1:
        DrawHandSeat1(dc);
        break;
    case 2:
        DrawHandSeat2(dc);
        break;
    case 3:
        DrawHandSeat3(dc);
        break;
    default:
        break;
    }
}

namespace {

// A record of the left, top or right row: standing back, own face-up picture or meld tile.
void DrawOtherSeatRecord(gdi::Dc& dc, const TableBitmaps& pictures, const MJTile& r, int seat, int left,
                         int top, int picture)
{
    const int x = left + r.nX;
    const int y = top + r.nY;
    const int own = OwnDirection(seat);
    // A concealed tile is shown in the seat's own direction or as a standing back. Laid meld tiles
    // are handled below and may turn to their own nDir.
    if (r.bInHand) {
        if (r.nFace == kFaceStanding) {
            // Seat 3 sends only its meld records here, so the last case stands for seat 2. The
            // standing strips hold a back, hence picture 0 whatever the tile is.
            const SkinBitmap standing = seat == 0   ? SkinBitmap::kSide0
                                        : seat == 1 ? SkinBitmap::kSide1
                                                    : SkinBitmap::kSide2;
            DrawCell(dc, pictures[standing], x, y, seat == 1 ? kStandingTop : kStandingSide, 0);
        } else if (r.nFace == kFaceUp) {
            DrawCell(dc, pictures[LyingPicture(own)], x, y, LyingCell(own), picture);
        }
        return;
    }
    // A face-down meld tile shows its back in the seat's direction, a face-up one lies in its own
    // nDir. A face-up record whose direction equals the seat number is not drawn: for seat 2,
    // whose own direction is 0, that is nDir 2.
    if (r.nFace == kFaceDown) {
        DrawCell(dc, pictures[LyingBack(own)], x, y, LyingCell(own), 0);
    } else if (r.nFace == kFaceUp && Direction(r.nDir) != seat) {
        DrawCell(dc, pictures[LyingPicture(r.nDir)], x, y, LyingCell(r.nDir), picture);
    }
}

} // namespace

void CMJTableBase::DrawHandSeat0(gdi::Dc& dc)
{
    const engine::Rect area = GetSeatRect(0);
    // Drawn from the last slot down, so where tiles overlap the lower index lies on top. Seat 2
    // runs the other way round.
    for (int i = hand_slots() - 1; i >= 0; --i) {
        const MJTile& r = hand(0)[i];
        if (r.bUsed) {
            DrawOtherSeatRecord(dc, m_bitmaps, r, 0, area.left, area.top, GetTilePicture(r.nTile));
        }
    }
    if (Services().IsStandalone()) {
        dc.FrameRect(area, kSideRowFrame);
    }
}

void CMJTableBase::DrawHandSeat1(gdi::Dc& dc)
{
    const engine::Rect area = GetSeatRect(1);
    for (int i = 0; i < hand_slots(); ++i) {
        const MJTile& r = hand(1)[i];
        if (r.bUsed) {
            DrawOtherSeatRecord(dc, m_bitmaps, r, 1, area.left, area.top, GetTilePicture(r.nTile));
        }
    }
    if (Services().IsStandalone()) {
        dc.FrameRect(area, kSideRowFrame);
    }
}

void CMJTableBase::DrawHandSeat2(gdi::Dc& dc)
{
    const engine::Rect area = GetSeatRect(2);
    // Ascending, the reverse of seat 0: on this side the higher index lies on top.
    for (int i = 0; i < hand_slots(); ++i) {
        const MJTile& r = hand(2)[i];
        if (r.bUsed) {
            DrawOtherSeatRecord(dc, m_bitmaps, r, 2, area.left, area.top, GetTilePicture(r.nTile));
        }
    }
    if (Services().IsStandalone()) {
        dc.FrameRect(area, kSideRowFrame);
    }
}

void CMJTableBase::DrawHandSeat3(gdi::Dc& dc)
{
    const engine::Rect area = GetSeatRect(kOwnSeat);
    const HandRow& row = hand(kOwnSeat);
    auto draw_own = [&](const MJTile& r) {
        // A raised tile ignores its nY and sits at the top edge of the area.
        const int y = area.top + (r.bRaised ? 0 : r.nY);
        // The joker picture replaces the tile's face and is chosen before the disabled strip, so a
        // disabled joker looks like an enabled one.
        if (r.bJoker) {
            DrawCell(dc, m_bitmaps[SkinBitmap::kJoker], area.left + r.nX, y, kLarge, 0);
            return;
        }
        const SkinBitmap strip = r.bDisabled ? SkinBitmap::kLarge2 : SkinBitmap::kLarge1;
        DrawCell(dc, m_bitmaps[strip], area.left + r.nX, y, kLarge, GetTilePicture(r.nTile));
    };
    // Points into the row itself, which stays unchanged while it is painted.
    const MJTile* dragged = nullptr;
    for (int i = hand_slots() - 1; i >= 0; --i) {
        const MJTile& r = row[i];
        if (!r.bUsed) {
            continue;
        }
        // Laid melds share the painter of the other seats. The concealed tiles need the large
        // strips and the raised, joker and disabled states, which draw_own handles.
        if (!r.bInHand) {
            DrawOtherSeatRecord(dc, m_bitmaps, r, kOwnSeat, area.left, area.top, GetTilePicture(r.nTile));
        } else if (r.bRaised && r.bDragged) {
            dragged = &r; // drawn last, above the others
        } else {
            draw_own(r);
        }
    }
    if (dragged != nullptr) {
        draw_own(*dragged);
    }
    if (Services().IsStandalone()) {
        dc.FrameRect(area, kOwnRowFrame);
    }
}

// ---- Rivers, flowers and pending tiles.

void CMJTableBase::DrawRiver(gdi::Dc& dc, int seat)
{
    switch (seat) {
    case 0:
        DrawRiverSeat0(dc);
        break;
    case 1:
        DrawRiverSeat1(dc);
        break;
    case 2:
        DrawRiverSeat2(dc);
        break;
    case 3:
        DrawRiverSeat3(dc);
        break;
    default:
        break;
    }
}

namespace {

// River and flower records lie face up in their seat's own direction.
void DrawLyingRecords(gdi::Dc& dc, const gdi::Bitmap& picture, const engine::Rect& area, int seat,
                      const std::array<MJTile, kRiverRecords>& records, std::span<const int> order,
                      const MJTableCore& table)
{
    // The cell size follows from the seat and not from the strip passed in, so callers must pair
    // the two: seat 0 has direction 2 and 33 x 32 cells, which fits kMiddle0.
    const Cell cell = LyingCell(OwnDirection(seat));
    for (const int i : order) {
        const MJTile& r = records[static_cast<std::size_t>(i)];
        if (r.bUsed) {
            DrawCell(dc, picture, area.left + r.nX, area.top + r.nY, cell, table.GetTilePicture(r.nTile));
        }
    }
}

// River draw orders: the records nearer the viewer come later.
constexpr std::array<int, kRiverRecords> AscendingOrder()
{
    std::array<int, kRiverRecords> order {};
    for (int i = 0; i < kRiverRecords; ++i) {
        order[static_cast<std::size_t>(i)] = i;
    }
    return order;
}

// Top river: the two rows interleaved (10, 0, 11, 1, ... 19, 9), then 20-35.
constexpr std::array<int, kRiverRecords> TopRiverOrder()
{
    std::array<int, kRiverRecords> order {};
    std::size_t n = 0;
    // In each column the second-row tile is put down before the first-row one, so record 0 lies
    // over record 10. The loop fills 20 entries and the next one the remaining 16.
    for (int i = 0; i < kRiverRow; ++i) {
        order[n++] = kRiverRow + i;
        order[n++] = i;
    }
    for (int i = kRiverSecond; i < kRiverRecords; ++i) {
        order[n++] = i;
    }
    return order;
}

// Right river: 19 down to 0, 28 down to 20, 35 down to 29.
constexpr std::array<int, kRiverRecords> RightRiverOrder()
{
    std::array<int, kRiverRecords> order {};
    std::size_t n = 0;
    for (int i = kRiverSecond - 1; i >= 0; --i) {
        order[n++] = i;
    }
    // Inside a group the lower index ends on top, while a later group covers an earlier one: 20 to
    // 28 go over 0 to 19, and 29 to 35 over both.
    for (int i = kRiverThird - 1; i >= kRiverSecond; --i) {
        order[n++] = i;
    }
    for (int i = kRiverRecords - 1; i >= kRiverThird; --i) {
        order[n++] = i;
    }
    return order;
}

// The orders are computed at compile time. If the group limits and kRiverRecords stopped matching
// so that a loop wrote past the array, the build would fail here.
constexpr std::array<int, kRiverRecords> kAscending = AscendingOrder();
constexpr std::array<int, kRiverRecords> kTopRiver = TopRiverOrder();
constexpr std::array<int, kRiverRecords> kRightRiver = RightRiverOrder();

} // namespace

void CMJTableBase::DrawRiverSeat0(gdi::Dc& dc)
{
    DrawLyingRecords(dc, m_bitmaps[SkinBitmap::kMiddle0], GetRiverRect(0), 0, m_rivers[0], kAscending, *this);
    if (Services().IsStandalone()) {
        dc.FrameRect(GetRiverRect(0), kRiverFrame);
    }
}

void CMJTableBase::DrawRiverSeat1(gdi::Dc& dc)
{
    DrawLyingRecords(dc, m_bitmaps[SkinBitmap::kMiddle1], GetRiverRect(1), 1, m_rivers[1], kTopRiver, *this);
    if (Services().IsStandalone()) {
        dc.FrameRect(GetRiverRect(1), kRiverFrame);
    }
}

void CMJTableBase::DrawRiverSeat2(gdi::Dc& dc)
{
    DrawLyingRecords(dc, m_bitmaps[SkinBitmap::kMiddle2], GetRiverRect(2), 2, m_rivers[2], kRightRiver,
                     *this);
    if (Services().IsStandalone()) {
        dc.FrameRect(GetRiverRect(2), kRiverFrame);
    }
}

void CMJTableBase::DrawRiverSeat3(gdi::Dc& dc)
{
    DrawLyingRecords(dc, m_bitmaps[SkinBitmap::kMiddle3], GetRiverRect(3), 3, m_rivers[3], kAscending, *this);
    if (Services().IsStandalone()) {
        dc.FrameRect(GetRiverRect(3), kRiverFrame);
    }
}

void CMJTableBase::DrawFlowers(gdi::Dc& dc, int seat)
{
    switch (seat) {
    case 0:
        DrawFlowersSeat0(dc);
        break;
    case 1:
        DrawFlowersSeat1(dc);
        break;
    case 2:
        DrawFlowersSeat2(dc);
        break;
    case 3:
        DrawFlowersSeat3(dc);
        break;
    default:
        break;
    }
}

namespace {

void DrawFlowerRow(gdi::Dc& dc, const gdi::Bitmap& picture, const engine::Rect& area, int seat,
                   const std::array<MJTile, kFlowerRecords>& records, int slot_count, bool last_first,
                   const MJTableCore& table, bool standalone)
{
    std::array<int, kFlowerRecords> order {};
    // The slot count is held to the array's size, so it may bound the loop. With 8 slots and
    // last_first set, the order runs 7, 6, down to 0.
    const int n = std::clamp(slot_count, 0, kFlowerRecords);
    for (int i = 0; i < n; ++i) {
        order[static_cast<std::size_t>(i)] = last_first ? n - 1 - i : i;
    }
    // Only the first n entries are passed on, since the rest of the array is zero and would draw
    // record 0 again. The call also needs kFlowerRecords to equal kRiverRecords, because
    // DrawLyingRecords takes an array of that size.
    DrawLyingRecords(dc, picture, area, seat, records,
                     std::span<const int>(order.data(), static_cast<std::size_t>(n)), table);
    if (standalone) {
        dc.FrameRect(area, kRiverFrame);
    }
}

} // namespace

void CMJTableBase::DrawFlowersSeat0(gdi::Dc& dc)
{
    DrawFlowerRow(dc, m_bitmaps[SkinBitmap::kMiddle0], GetFlowerAreaRect(0), 0, m_flowers[0], flower_slots(),
                  false, *this, Services().IsStandalone() != 0);
}

void CMJTableBase::DrawFlowersSeat1(gdi::Dc& dc)
{
    DrawFlowerRow(dc, m_bitmaps[SkinBitmap::kMiddle1], GetFlowerAreaRect(1), 1, m_flowers[1], flower_slots(),
                  false, *this, Services().IsStandalone() != 0);
}

void CMJTableBase::DrawFlowersSeat2(gdi::Dc& dc)
{
    // The right side is drawn last to first, like the right river, so the lower index lies on top.
    DrawFlowerRow(dc, m_bitmaps[SkinBitmap::kMiddle2], GetFlowerAreaRect(2), 2, m_flowers[2], flower_slots(),
                  true, *this, Services().IsStandalone() != 0);
}

void CMJTableBase::DrawFlowersSeat3(gdi::Dc& dc)
{
    DrawFlowerRow(dc, m_bitmaps[SkinBitmap::kMiddle3], GetFlowerAreaRect(3), 3, m_flowers[3], flower_slots(),
                  false, *this, Services().IsStandalone() != 0);
}

void CMJTableBase::DrawPendingTile(gdi::Dc& dc, int seat)
{
    // The seat is tested before it indexes the array, and an unused place draws nothing; this is
    // how ClearPendingOf and OnDrawTile make a tile vanish.
    if (!IsSeat(seat) || !m_pending[seat].bUsed) {
        return;
    }
    const MJTile& r = m_pending[seat];
    const engine::Rect area = GetPendingTileRect(seat);
    const int x = area.left + r.nX;
    const int y = area.top + r.nY;
    // OnGameResult sets bWin for a winner's seat. The win picture then takes the place of the
    // tile's face at the same size.
    if (r.bWin) {
        DrawCell(dc, m_bitmaps[SkinBitmap::kHu], x, y, kLarge, 0);
    } else {
        DrawCell(dc, m_bitmaps[SkinBitmap::kLarge1], x, y, kLarge, GetTilePicture(r.nTile));
    }
}

// ---- The wall.

void CMJTableBase::DrawWall(gdi::Dc& dc)
{
    const int total = tile_total();
    auto draw_record = [&](int index, int seat) {
        const MJTile& r = m_wall[static_cast<std::size_t>(index)];
        if (!r.bUsed) {
            return;
        }
        const engine::Rect area = GetWallRect(seat);
        // Seats 1 and 3 have the top and bottom walls with 17 x 26 cells, seats 0 and 2 the side
        // walls with 22 x 23. Strip and cell are both chosen by this flag, so they stay matched.
        const bool end_wall = seat == 1 || seat == 3;
        const Cell cell = end_wall ? kWallEnd : kWallSide;
        const int x = area.left + r.nX;
        const int y = area.top + r.nY;
        if (r.nFace != kFaceDown) {
            DrawCell(dc, m_bitmaps[end_wall ? SkinBitmap::kSmall1 : SkinBitmap::kSmall0], x, y, cell,
                     GetTilePicture(r.nTile));
        } else {
            DrawCell(dc, m_bitmaps[end_wall ? SkinBitmap::kSmallBack1 : SkinBitmap::kSmallBack0], x, y, cell,
                     0);
        }
    };
    // Where walls meet, a later one covers an earlier one: the top wall goes down first and the
    // left wall last.
    constexpr int kWallOrder[] { 1, 2, 3, 0 };
    for (const int seat : kWallOrder) {
        const int stacks = GetWallStacks(seat);
        const int start = GetWallStart(seat);
        for (int k = 0; k < stacks; ++k) {
            // The left wall is drawn from its last stack to its first, the others upwards. With 17
            // stacks, k = 0 gives stack 16 for seat 0 and stack 0 elsewhere.
            const int j = seat == 0 ? stacks - 1 - k : k;
            // A stack is two neighbouring wall records: with start 36, stack 2 holds records 40
            // and 41. A stack that does not fit whole within the total is skipped, so draw_record
            // gets valid indices only.
            const int first = start + 2 * j;
            if (first < 0 || first + 1 >= total) {
                continue;
            }
            // The second record of the stack goes down first, so the first one is drawn over it.
            draw_record(first + 1, seat);
            draw_record(first, seat);
        }
    }
    for (int i = 0; i < total; ++i) {
        const MJTile& r = m_wall[static_cast<std::size_t>(i)];
        // Shows the large indicator while the record marked by OnNewRound is still in the wall and
        // face up; once TakeWallPosition takes that tile, it is gone from the next paint. The face
        // comes from the configuration, not from the record, and the first match ends the search.
        if (r.bUsed && r.nFace != kFaceDown && r.bMarked) {
            const engine::Rect at = GetIndicatorTileRect();
            DrawCell(dc, m_bitmaps[SkinBitmap::kLarge1], at.left, at.top, kLarge,
                     GetTilePicture(GetTableConfig().GetIndicatorTile()));
            break;
        }
    }
    if (Services().IsStandalone()) {
        for (int seat = 0; seat < kSeats; ++seat) {
            dc.FrameRect(GetWallRect(seat), kWallFrame);
        }
    }
}

} // namespace table
