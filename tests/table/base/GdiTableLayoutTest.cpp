// The areas and record layouts of the table of view kind 1, against the numbers of its layout.

#include "GdiTableFixture.h"

namespace gditest {
namespace {

using engine::Rect;

// Filled by position: the braces in the tables below follow the order of these members, and each
// rectangle is written left, top, right, bottom. Reordering the members would compare one area
// with the numbers of another without a compile error.
struct SeatRects
{
    Rect seat, pending, wall, river, flowers;
};

// Each seat's areas of the table are the expected ones.
void expect_seat_areas(GdiTable& table, const SeatRects (&expected)[4])
{
    for (int seat = 0; seat < 4; ++seat) {
        SCOPED_TRACE(seat);
        const SeatRects& e = expected[seat];
        // Expectations instead of assertions, so that one wrong area does not hide the remaining
        // ones of the same seat.
        EXPECT_EQ(table.GetSeatRect(seat), e.seat);
        EXPECT_EQ(table.GetPendingTileRect(seat), e.pending);
        EXPECT_EQ(table.GetWallRect(seat), e.wall);
        EXPECT_EQ(table.GetRiverRect(seat), e.river);
        EXPECT_EQ(table.GetFlowerAreaRect(seat), e.flowers);
    }
}

// The 212 wide centre starts at (1024 - 212) / 2 = 406, and the walls stand around it like a
// pinwheel: seat 0's wall ends at the centre's left edge 406, seat 1's at its top 294, seat 2's
// starts at its right edge 618 and seat 3's at its bottom 414. With 19 stacks a side wall is 13 *
// 19 + 20 = 267 high, a top or bottom wall 17 * 19 = 323 wide.
TEST_F(GdiTableFixture, AreasOfEverySeatAt1024x768)
{
    // The flower areas are sized by the slot count, so it is set before the rectangles are read:
    // eight slots give 8 * 21 + 11 = 179 pixels of height at the sides and 8 * 26 = 208 of width
    // at the top and bottom.
    table.flower_slots_answer = 8;
    EXPECT_EQ(table.GetCentreRect(), (Rect { 406, 294, 618, 414 }));
    // Each river keeps 10 pixels from its wall here: seat 0's ends at 374, its wall begins at 384.
    const SeatRects expected[4] {
        { { 10, 131, 59, 557 },
          { 83, 314, 125, 374 },
          { 384, 274, 406, 541 },
          { 308, 304, 374, 525 },
          { 59, 131, 92, 310 } },
        { { 299, 4, 725, 53 },
          { 491, 77, 533, 137 },
          { 295, 258, 618, 294 },
          { 348, 187, 608, 248 },
          { 517, 53, 725, 89 } },
        { { 965, 131, 1014, 557 },
          { 899, 314, 941, 374 },
          { 618, 167, 640, 434 },
          { 650, 183, 716, 404 },
          { 932, 378, 965, 557 } },
        { { 212, 694, 812, 764 },
          { 491, 610, 533, 670 },
          { 406, 414, 729, 450 },
          { 416, 460, 676, 521 },
          { 212, 658, 420, 694 } },
    };
    expect_seat_areas(table, expected);
    // Seat 4 is one past the last seat and has to give an empty rectangle.
    EXPECT_EQ(table.GetSeatRect(4), Rect {});
}

TEST_F(GdiTableFixture, AreasOfEverySeatInTheLowResolutionMode)
{
    // The mode flag and the smaller view go together: the expected numbers depend on both.
    host.low_resolution = 1;
    host.view_width = 800;
    host.view_height = 600;
    table.flower_slots_answer = 8;
    EXPECT_EQ(table.GetCentreRect(), (Rect { 294, 230, 506, 350 }));
    // The areas keep their sizes but not their gaps. Rivers stand 2 pixels from the walls (270
    // against 272 for seat 0), and the flowers no longer start at the end of the hand row: seat
    // 0's begin at 131, 70 below the row's top 61, and seat 3's at 204, 104 right of the row's
    // left edge 100.
    const SeatRects expected[4] {
        { { 10, 61, 59, 487 },
          { 83, 244, 125, 304 },
          { 272, 210, 294, 477 },
          { 204, 232, 270, 453 },
          { 59, 131, 92, 310 } },
        { { 187, 4, 613, 53 },
          { 379, 77, 421, 137 },
          { 183, 194, 506, 230 },
          { 244, 131, 504, 192 },
          { 388, 53, 596, 89 } },
        { { 741, 61, 790, 487 },
          { 675, 244, 717, 304 },
          { 506, 103, 528, 370 },
          { 530, 127, 596, 348 },
          { 708, 270, 741, 449 } },
        { { 100, 526, 700, 596 },
          { 379, 442, 421, 502 },
          { 294, 350, 617, 386 },
          { 296, 388, 556, 449 },
          { 204, 490, 412, 526 } },
    };
    expect_seat_areas(table, expected);
}

TEST_F(GdiTableFixture, ThreeSidedWallStandsOnTheCentresBottomWithItsRiversAbove)
{
    table.SetSeatParam2(3);
    const Rect c = table.GetCentreRect();
    for (const int seat : { 0, 2 }) {
        SCOPED_TRACE(seat);
        const int n = table.GetWallStacks(seat);
        const Rect w = table.GetWallRect(seat);
        // With three sides the side walls end level with the centre, unlike the four-sided layout,
        // where seat 0's wall reaches down to 541 past the centre's bottom at 414.
        EXPECT_EQ(w.bottom, c.bottom);
        EXPECT_EQ(w.height(), 13 * n + 20);
        EXPECT_EQ(w.width(), 22);
        const Rect r = table.GetRiverRect(seat);
        // The river is 231 - 10 = 221 high, the same length as with four sides, and ends 10 pixels
        // above the foot of the wall.
        EXPECT_EQ(r.bottom, w.bottom - 10);
        EXPECT_EQ(r.top, w.bottom - 231);
    }
    const int n3 = table.GetWallStacks(3);
    const Rect w3 = table.GetWallRect(3);
    EXPECT_EQ(w3.width(), 17 * n3);
    // The product is formed before the halving, so an odd width rounds down: 19 stacks would give
    // 323 / 2 = 161. Writing it as 17 * (n3 / 2) would shift the expected edge.
    EXPECT_EQ(w3.left, c.left + c.width() / 2 - 17 * n3 / 2);
    // 130 is half the river's width of 260, which centres the river under the wall.
    EXPECT_EQ(table.GetRiverRect(3).left, w3.left + w3.width() / 2 - 130);
    EXPECT_EQ(table.GetRiverRect(3).width(), 260);
}

TEST_F(GdiTableFixture, FlowerRectangleKeepsThePartTheFlowersCover)
{
    table.flower_slots_answer = 8;
    for (int seat = 0; seat < 4; ++seat) {
        for (int i = 0; i < 3; ++i) {
            // Three of the eight slots are taken, so the used part differs from the whole flower
            // area.
            table.m_flowers[seat][i].bUsed = 1;
        }
    }
    // Side flowers step by 21 but a tile is 32 high, so three cover 2 * 21 + 32 = 74, which is 63
    // + 11. Across the top and bottom the step equals the tile width, giving 3 * 26 = 78. The
    // covered part starts at the end where record 0 lies: the top for seat 0, the right for seat
    // 1, the bottom for seat 2 and the left for seat 3.
    EXPECT_EQ(table.GetFlowerRect(0), (Rect { 59, 131, 92, 131 + 63 + 11 }));
    EXPECT_EQ(table.GetFlowerRect(1), (Rect { 725 - 78, 53, 725, 89 }));
    EXPECT_EQ(table.GetFlowerRect(2), (Rect { 932, 557 - 63 - 11, 965, 557 }));
    EXPECT_EQ(table.GetFlowerRect(3), (Rect { 212, 658, 212 + 78, 694 }));
}

// The record places the layouts write, seat by seat, for record i of each row.
TEST_F(GdiTableFixture, HandLayoutOfEverySeatWithItsDrawnSlotApart)
{
    const int l0 = table.GetSeatRowLength(0);
    const int l3 = table.GetSeatRowLength(3);
    // The two row lengths are pinned first, because the places below are measured back from them;
    // a wrong length would otherwise fail on each record.
    ASSERT_EQ(l0, 426);
    ASSERT_EQ(l3, 600);
    // Starts at 1 because record 0 is the drawn slot, which stands apart. In seat 3's row it
    // begins at 600 - 42 = 558, while record 1 begins at 600 - 42 - 54 = 504 and ends at 546,
    // leaving a gap of 12.
    for (int i = 1; i < 14; ++i) {
        SCOPED_TRACE(i);
        const MJTile& a = table.Hand(0)[i];
        EXPECT_EQ(std::pair(a.nX, a.nY), std::pair(0, l0 - 26 * i - 61));
        const MJTile& b = table.Hand(1)[i];
        EXPECT_EQ(std::pair(b.nX, b.nY), std::pair(10 + 26 * i, 0));
        const MJTile& c = table.Hand(2)[i];
        // A standing back is 19 wide in a row 49 wide, so x = 30 puts it against the right edge.
        EXPECT_EQ(std::pair(c.nX, c.nY), std::pair(49 - 19, 12 + 26 * i));
        const MJTile& d = table.Hand(3)[i];
        // The 10 pixels above the own tiles are the room a raised tile moves up into.
        EXPECT_EQ(std::pair(d.nX, d.nY), std::pair(l3 - 42 * i - 54, 10));
        for (int seat = 0; seat < 4; ++seat) {
            const MJTile& r = table.Hand(seat)[i];
            EXPECT_EQ(r.nTile, 200);
            EXPECT_EQ(r.bInHand, 1);
            EXPECT_EQ(r.nFace, seat == 3 ? 1 : 2);
        }
    }
    EXPECT_EQ(table.Hand(0)[0].nY, l0 - 49);
    EXPECT_EQ(table.Hand(1)[0].nX, 0);
    EXPECT_EQ(table.Hand(2)[0].nY, 0);
    EXPECT_EQ(table.Hand(3)[0].nX, l3 - 42);
    EXPECT_EQ(table.Hand(3)[14].bInHand, 0); // the meld records stay clear
}

TEST_F(GdiTableFixture, RiverLayersTenTenNineSeven)
{
    struct Place
    {
        int x, y;
    };
    // Gives the place of record n relative to the corner of the seat's river. The first ten lie in
    // the row nearest the table's centre and the next ten behind them, nearer the seat. For
    // example, seat 1's record 12 has i = 2 and lies at 234 - 52 = 182, 0.
    auto expected = [](int seat, int n) -> Place {
        if (n < 10) {
            const Place p[4] { { 33, 21 * n }, { 234 - 26 * n, 25 }, { 0, 189 - 21 * n }, { 26 * n, 0 } };
            return p[seat];
        }
        if (n < 20) {
            const int i = n - 10;
            const Place p[4] { { 0, 21 * i }, { 234 - 26 * i, 0 }, { 33, 189 - 21 * i }, { 26 * i, 25 } };
            return p[seat];
        }
        if (n < 29) {
            const int j = n - 20;
            // The nine tiles of the second layer straddle the two rows below, at x 16 between 0
            // and 33 for the side seats, and start a little inward along the row.
            const Place p[4] {
                { 16, 6 + 21 * j }, { 221 - 26 * j, 8 }, { 16, 172 - 21 * j }, { 13 + 26 * j, 8 }
            };
            return p[seat];
        }
        const int k = n - 29;
        // The last seven are inset further, for seat 0 from y 17 to 17 + 21 * 6 = 143.
        const Place p[4] {
            { 16, 17 + 21 * k }, { 208 - 26 * k, 0 }, { 16, 151 - 21 * k }, { 26 + 26 * k, 0 }
        };
        return p[seat];
    };
    for (int seat = 0; seat < 4; ++seat) {
        for (int n = 0; n < 36; ++n) {
            SCOPED_TRACE(testing::Message() << "seat " << seat << " record " << n);
            const Place p = expected(seat, n);
            const MJTile& r = table.m_rivers[seat][n];
            EXPECT_EQ(std::pair(r.nX, r.nY), std::pair(p.x, p.y));
            // The places are written before there is a discard, so a record has valid coordinates
            // while it is still unused.
            EXPECT_EQ(r.bUsed, 0);
        }
    }
}

TEST_F(GdiTableFixture, FullRiverTakesNoMoreDiscards)
{
    FillRiver(2, 36);
    const auto before = table.m_rivers[2];
    // All 36 records are taken, so the discard has to be dropped without overwriting a record.
    table.AddDiscard(2, 77);
    for (int n = 0; n < 36; ++n) {
        EXPECT_EQ(table.m_rivers[2][n].nTile, before[n].nTile);
    }
    // A fixed value as well, so that the comparison above cannot pass on a river that was not
    // filled.
    EXPECT_EQ(table.m_rivers[2][35].nTile, 35);
}

TEST_F(GdiTableFixture, WallRunsUpLeftAcrossTopDownRightAndBackAlongTheBottom)
{
    for (int seat = 0; seat < 4; ++seat) {
        const Rect w = table.GetWallRect(seat);
        const int n = table.GetWallStacks(seat);
        const int start = table.GetWallStart(seat);
        // Asserted because n drives the indexes below: two records a stack, 38 a side.
        ASSERT_EQ(n, 19);
        for (int j = 0; j < n; ++j) {
            SCOPED_TRACE(testing::Message() << "seat " << seat << " stack " << j);
            // A stack is a pair of neighbouring records: the even offset is the upper tile, and
            // the odd one lies 9 or 10 pixels further down the screen.
            const MJTile& a = table.m_wall[start + 2 * j];
            const MJTile& b = table.m_wall[start + 2 * j + 1];
            EXPECT_EQ(a.nSide, seat);
            EXPECT_EQ(b.nSide, seat);
            switch (seat) {
            case 0:
                // Seat 0 counts up from the bottom: with a height of 267, stack 0 is at y 234 and
                // stack 18 at 0.
                EXPECT_EQ(std::pair(a.nX, a.nY), std::pair(0, w.height() - 13 * j - 33));
                EXPECT_EQ(std::pair(b.nX, b.nY), std::pair(0, w.height() - 13 * j - 24));
                break;
            case 1:
                EXPECT_EQ(std::pair(a.nX, a.nY), std::pair(17 * j, 0));
                EXPECT_EQ(std::pair(b.nX, b.nY), std::pair(17 * j, 10));
                break;
            case 2:
                EXPECT_EQ(std::pair(a.nX, a.nY), std::pair(0, 13 * j));
                EXPECT_EQ(std::pair(b.nX, b.nY), std::pair(0, 13 * j + 10));
                break;
            default:
                // Runs from right to left: stack 0 is at 323 - 17 = 306 and stack 18 at 0.
                EXPECT_EQ(std::pair(a.nX, a.nY), std::pair(w.width() - 17 * j - 17, 0));
                EXPECT_EQ(std::pair(b.nX, b.nY), std::pair(w.width() - 17 * j - 17, 10));
                break;
            }
        }
    }
    // A wall tile's rectangle: its place plus the corner, 17 x 26 or 22 x 13.
    const int first0 = table.GetWallStart(0);
    const Rect w0 = table.GetWallRect(0);
    EXPECT_EQ(table.GetWallTileRect(first0),
              (Rect { w0.left, w0.bottom - 33, w0.left + 22, w0.bottom - 20 }));
    const int first1 = table.GetWallStart(1);
    const Rect w1 = table.GetWallRect(1);
    EXPECT_EQ(table.GetWallTileRect(first1), (Rect { w1.left, w1.top, w1.left + 17, w1.top + 26 }));
}

TEST_F(GdiTableFixture, FlowerRowsAndTheDrawnTileOfEverySeat)
{
    table.flower_slots_answer = 8;
    // Laid out again after the slot count is set, since seats 1 and 2 place their records back
    // from the last slot: record 0 is at slot 7, record 7 at slot 0.
    table.LayoutFlowers();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(std::pair(table.m_flowers[0][i].nX, table.m_flowers[0][i].nY), std::pair(0, 21 * i));
        EXPECT_EQ(std::pair(table.m_flowers[1][i].nX, table.m_flowers[1][i].nY), std::pair((7 - i) * 26, 0));
        EXPECT_EQ(std::pair(table.m_flowers[2][i].nX, table.m_flowers[2][i].nY), std::pair(0, (7 - i) * 21));
        EXPECT_EQ(std::pair(table.m_flowers[3][i].nX, table.m_flowers[3][i].nY), std::pair(26 * i, 0));
    }
    const int l0 = table.GetSeatRowLength(0);
    const int l3 = table.GetSeatRowLength(3);
    const std::pair<int, int> drawn[4] { { 0, l0 - 32 }, { 0, 11 }, { 49 - 33, 0 }, { l3 - 26, 17 } };
    for (int seat = 0; seat < 4; ++seat) {
        // A drawn tile shown this way lies face up, so record 0 leaves its standing place: for
        // seat 3 it moves from x 558 to 600 - 26 = 574, with the smaller lying tile.
        table.SetDrawnTile(seat, 40);
        const MJTile& r = table.Hand(seat)[0];
        EXPECT_EQ(std::pair(r.nX, r.nY), drawn[seat]);
        EXPECT_EQ(r.nDir, (seat + 2) % 4);
        EXPECT_EQ(r.nFace, 1);
        EXPECT_EQ(r.bInHand, 0);
    }
}

TEST_F(GdiTableFixture, FaceUpHandsLieFromTheRowsEndWithTheDrawnTileApart)
{
    const int l0 = table.GetSeatRowLength(0);
    const int l3 = table.GetSeatRowLength(3);
    table::TileList list = table::EmptyTileList();
    for (int i = 0; i < 5; ++i) {
        list[static_cast<std::size_t>(i)] = static_cast<table::TileId>(4 * i);
    }
    // The k-th laid tile (records 1..4 after the drawn one) of every seat, direction (seat + 2) % 4.
    auto laid = [&](int seat, int k) -> std::pair<int, int> {
        switch (seat) {
        case 0:
            return { 0, l0 - 72 - 21 * k };
        case 1:
            return { 36 + 26 * k, 11 };
        case 2:
            return { 49 - 33, 40 + 21 * k };
        default:
            return { l3 - 62 - 26 * k, 17 };
        }
    };
    for (int seat = 0; seat < 4; ++seat) {
        SCOPED_TRACE(seat);
        // One of the five tiles takes record 0, so four are left for records 1 to 4.
        table.LayoutHandTiles(seat, list);
        for (int k = 0; k < 4; ++k) {
            const MJTile& r = table.Hand(seat)[static_cast<std::size_t>(k + 1)];
            EXPECT_EQ(std::pair(r.nX, r.nY), laid(seat, k)) << k;
            EXPECT_EQ(r.nDir, (seat + 2) % 4);
            EXPECT_EQ(r.bInHand, 0);
            EXPECT_EQ(r.nFace, 1);
        }
    }
    EXPECT_EQ(table.Hand(3)[0].nX, l3 - 26);
    // Shown without a drawn tile: the list from record 1 on, all five laid.
    table.LayoutHands();
    table.ShowHandFaceUpSeat3(list);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(table.Hand(3)[static_cast<std::size_t>(k + 1)].nX, l3 - 62 - 26 * k) << k;
    }
    EXPECT_EQ(table.Hand(3)[0].bUsed, 0);
}

} // namespace
} // namespace gditest
