/*
 * Checks where the table puts things: the areas around the centre, the records of tiles inside
 * them, and the restoring of rivers after a reconnect. A test picks a resolution with use(), runs
 * a layout call such as ClearTable or LayoutHands, and compares rectangles or record fields with
 * numbers worked out beforehand. Seats are places on the screen, 0 left, 1 top, 2 right and 3 the
 * own row at the bottom, while chairs are the game's numbering. Area rectangles are in view
 * coordinates; a record's nX and nY count from the corner of its area.
 */
#include "TableFixtures.h"

#include <gtest/gtest.h>

using namespace table;
using namespace tabletest;
using engine::Rect;

namespace {

// Expected areas for one screen size. The arrays are indexed by seat, and a Rect lists left, top,
// right, bottom.
struct Resolution
{
    const char* name;
    int width, height, low;
    Rect centre;
    std::array<Rect, 4> rows, pending, walls, rivers, flowers;
};

// Worked out by hand from the layout rules: view 1024 x 768 with a 40-pixel system bar, and
// 800 x 600 at low resolution; 136 tiles on four sides; own chair 0.
const Resolution kResolutions[] = {
    { "1024x768",
      1024,
      768,
      0,
      { 406, 294, 618, 414 },
      { { { 44, 131, 93, 557 }, { 299, 44, 725, 93 }, { 931, 131, 980, 557 }, { 128, 637, 896, 724 } } },
      { { { 117, 305, 171, 382 }, { 485, 117, 539, 194 }, { 853, 305, 907, 382 }, { 485, 536, 539, 613 } } },
      { { { 384, 274, 406, 515 }, { 329, 258, 618, 294 }, { 618, 193, 640, 434 }, { 406, 414, 695, 450 } } },
      { { { 308, 304, 374, 525 }, { 348, 187, 608, 248 }, { 650, 183, 716, 404 }, { 416, 460, 676, 521 } } },
      { { { 93, 131, 126, 310 }, { 517, 93, 725, 129 }, { 898, 378, 931, 557 }, { 128, 601, 336, 637 } } } },
    { "800x600 low",
      800,
      600,
      1,
      { 294, 230, 506, 350 },
      { { { 10, 61, 59, 487 }, { 187, 10, 613, 59 }, { 741, 61, 790, 487 }, { 100, 520, 700, 590 } } },
      { { { 83, 244, 125, 304 }, { 379, 83, 421, 143 }, { 675, 244, 717, 304 }, { 379, 436, 421, 496 } } },
      { { { 272, 210, 294, 451 }, { 217, 194, 506, 230 }, { 506, 129, 528, 370 }, { 294, 350, 583, 386 } } },
      { { { 204, 232, 270, 453 }, { 244, 131, 504, 192 }, { 530, 127, 596, 348 }, { 296, 388, 556, 449 } } },
      { { { 59, 131, 92, 310 }, { 388, 59, 596, 95 }, { 708, 270, 741, 449 }, { 204, 484, 412, 520 } } } },
};

// The host is declared first because the config and the table are constructed with a reference to
// it.
class Geometry : public ::testing::Test
{
protected:
    // The host needs a pointer back to the config, which can be set once both exist.
    void SetUp() override { host.config = &config; }
    // Brings the host's low-resolution flag, the table's size and its tile metrics to the same
    // resolution. Left out of step, the areas would be worked out from a mixture of two screens.
    void use(const Resolution& r)
    {
        host.low_resolution = r.low;
        table.width = r.width;
        table.height = r.height;
        table.SetTileMetrics(TileMetrics::ForScreenWidth(r.width));
    }
    FakeHost host;
    TestConfig config { host };
    TestTable table { host };
};

} // namespace

TEST_F(Geometry, AreasAtBothResolutions)
{
    for (const Resolution& r : kResolutions) {
        use(r);
        EXPECT_EQ(table.GetCentreRect(), r.centre) << r.name;
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(table.GetSeatRect(seat), r.rows[seat]) << r.name << " row " << seat;
            EXPECT_EQ(table.GetPendingTileRect(seat), r.pending[seat]) << r.name << " pending " << seat;
            EXPECT_EQ(table.GetWallRect(seat), r.walls[seat]) << r.name << " wall " << seat;
            EXPECT_EQ(table.GetRiverRect(seat), r.rivers[seat]) << r.name << " river " << seat;
            EXPECT_EQ(table.GetFlowerAreaRect(seat), r.flowers[seat]) << r.name << " flowers " << seat;
        }
        // A seat past the last one gives an empty rectangle instead of reading out of range.
        EXPECT_EQ(table.GetSeatRect(4), Rect {});
    }
}

TEST_F(Geometry, OwnRowSitsAboveTheBottomEdge)
{
    use(kResolutions[1]);
    Rect own = table.GetSeatRect(3);
    EXPECT_EQ(own.width(), 600);
    EXPECT_EQ(own.height(), 70);
    // At low resolution there is no system bar to clear, so the row ends 10 pixels above the edge:
    // 600 - 590.
    EXPECT_EQ(600 - own.bottom, 10);
    use(kResolutions[0]);
    own = table.GetSeatRect(3);
    EXPECT_EQ(own.width(), 768);
    EXPECT_EQ(own.height(), 87);
    EXPECT_EQ(768 - own.bottom, 44) << "the system bar's height plus 4";
    // Both values are the vertical middle of a tile 77 pixels high, hence the 38. A resting tile
    // starts 10 pixels down the row, a raised one at its top.
    EXPECT_EQ(table.GetOwnTileRaisedY(), 637 + 38);
    EXPECT_EQ(table.GetOwnTileY(), 637 + 48);
    EXPECT_EQ(table.GetHandRowY(3), 25);
    EXPECT_EQ(table.GetHandRowY(1), 11);
    EXPECT_EQ(table.GetHandRowX(2), 16);
}

TEST_F(Geometry, CentrePanelParts)
{
    use(kResolutions[0]);
    // The clock is 65 pixels square and centred in the panel's height of 120: 294 + (120 - 65) / 2
    // = 321.
    EXPECT_EQ(table.GetClockRect(), (Rect { 416, 321, 481, 386 }));
    EXPECT_EQ(table.GetBankerInfoRect(), (Rect { 491, 294, 618, 414 }))
        << "85 pixels right of the centre's left edge";
    EXPECT_EQ(table.GetDiceRect(), (Rect { 406, 305, 618, 404 }));
}

TEST_F(Geometry, ThreeSidedWall)
{
    use(kResolutions[0]);
    table.SetChairCount(3);
    table.SetSeatParam2(3); // sides of 23, 22, 0 and 23 stacks; own chair 0 faces sides 0, 2, 1, 3
    // A side wall takes 13 pixels per stack plus 20: 23 stacks make 319 (95 to 414) and 22 make
    // 306 (108 to 414).
    EXPECT_EQ(table.GetWallRect(0), (Rect { 384, 95, 406, 414 })) << "ends at the centre's bottom";
    EXPECT_EQ(table.GetWallRect(2), (Rect { 618, 108, 640, 414 }));
    // The lower wall takes 17 pixels per stack: 23 * 17 = 391, and half of that left of the
    // centre's middle gives 512 - 195 = 317.
    EXPECT_EQ(table.GetWallRect(3), (Rect { 317, 414, 708, 450 })) << "centred under the centre";
    EXPECT_EQ(table.GetWallRect(1).width(), 0);
    EXPECT_EQ(table.GetRiverRect(0), (Rect { 308, 183, 374, 404 }));
    EXPECT_EQ(table.GetRiverRect(3), (Rect { 382, 460, 642, 521 }));
}

TEST_F(Geometry, FlowerRowNarrowsToTheShownFlowers)
{
    use(kResolutions[0]);
    table.LayoutFlowers();
    // Empty rows shrink towards the end they fill from: the top for seat 0, the right for seat 1,
    // the bottom for seat 2 and the left for seat 3. The side rows keep 11 pixels of height even
    // then.
    const std::array<Rect, 4> empty {
        { { 93, 131, 126, 142 }, { 725, 93, 725, 129 }, { 898, 546, 931, 557 }, { 128, 601, 128, 637 } }
    };
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(table.GetFlowerRect(seat), empty[seat]) << "seat " << seat << " without flowers";
    }
    table.m_flowers[0][0].bUsed = 1;
    table.m_flowers[0][1].bUsed = 1;
    table.m_flowers[3][0].bUsed = 1;
    table.m_flowers[3][20].bUsed = 1; // beyond the eight shown places
    // Two flowers of 21 pixels plus the remaining 11 end the left row at 184. The own row grows by
    // 26 for its one flower within the shown places.
    EXPECT_EQ(table.GetFlowerRect(0).bottom, 131 + 2 * 21 + 11);
    EXPECT_EQ(table.GetFlowerRect(3).right, 128 + 26);
}

TEST_F(Geometry, HandLayoutPlacesAndOrders)
{
    use(kResolutions[0]);
    table.LayoutHands();
    // Record 0 is the slot for the drawn tile; records 1 to 13 hold the others and run leftwards
    // in the own row.
    const HandRow& own = table.Hand(3);
    // With 54 pixels a tile, record 1 starts at 648 and ends at 702. Record 0 starts at 714, which
    // leaves a gap of 12.
    EXPECT_EQ(own[1].nX, 768 - 12 - 2 * 54);
    EXPECT_EQ(own[0].nX, 768 - 12 - 54 + 12) << "the drawn tile stands apart";
    EXPECT_EQ(own[5].nY, 10);
    EXPECT_EQ(own[5].nLayer, 2795);
    EXPECT_EQ(own[5].nFace, kFaceUp);
    EXPECT_EQ(table.Hand(0)[1].nY, 426 - 12 - 2 * 26 - 23);
    EXPECT_EQ(table.Hand(0)[0].nY, 426 - 23 - 26);
    // The layer follows the record number, downwards from 2400 here and upwards for the top seat,
    // so record 5 gets 2395 on the left and 2405 at the top.
    EXPECT_EQ(table.Hand(0)[5].nLayer, 2395);
    EXPECT_EQ(table.Hand(1)[3].nX, 3 * 26 + 10);
    EXPECT_EQ(table.Hand(1)[0].nX, 0);
    EXPECT_EQ(table.Hand(1)[5].nLayer, 2405);
    EXPECT_EQ(table.Hand(2)[3].nX, 30);
    EXPECT_EQ(table.Hand(2)[3].nY, 3 * 26 + 12);
    EXPECT_EQ(table.Hand(2)[0].nY, 0);
    for (int seat = 0; seat < 4; ++seat) {
        const HandRow& row = table.Hand(seat);
        EXPECT_EQ(row[13].nTile, kUnknownTile);
        EXPECT_EQ(row[13].bInHand, 1);
        EXPECT_EQ(row[13].bUsed, 0) << "no record is used after the layout";
        EXPECT_EQ(row[14].bInHand, 0);
        EXPECT_EQ(row[17].nSide, seat);
        for (int i = 18; i < 32; ++i) {
            // Adding the three fields checks them in one line.
            EXPECT_EQ(row[i].nSide + row[i].nLayer + row[i].nTile, 0) << "records 18-31 stay zero";
        }
    }
    EXPECT_EQ(table.Hand(2)[0].nFace, kFaceStanding);
}

TEST_F(Geometry, RiverWallAndPendingLayouts)
{
    use(kResolutions[0]);
    table.ClearTable();
    const auto& top = table.m_rivers[1];
    // The top river starts at its right end: place 0 is nine tiles of 26 in, at 234. Place 19 ends
    // at 0 with layer 100 - 19 = 81. Place 20 begins again at layer 200, above the first twenty
    // and half a tile further in, 234 - 13 = 221.
    EXPECT_EQ(std::make_tuple(top[0].nX, top[0].nY, top[0].nLayer), std::make_tuple(234, 25, 100));
    EXPECT_EQ(std::make_tuple(top[19].nX, top[19].nY, top[19].nLayer), std::make_tuple(0, 0, 81));
    EXPECT_EQ(std::make_tuple(top[20].nX, top[20].nY, top[20].nLayer), std::make_tuple(221, 8, 200));
    EXPECT_EQ(std::make_tuple(table.m_rivers[0][28].nX, table.m_rivers[0][28].nY),
              std::make_tuple(16, 21 * 8 + 6));
    EXPECT_EQ(std::make_tuple(table.m_rivers[2][35].nY, table.m_rivers[2][35].nLayer),
              std::make_tuple(25, 300));
    EXPECT_EQ(std::make_tuple(table.m_rivers[3][29].nX, table.m_rivers[3][29].nLayer),
              std::make_tuple(26, 300));
    // Own chair 0: seat 0 holds wall records 0..33 from its lower end up, seat 3 starts at 102.
    EXPECT_EQ(std::make_tuple(table.m_wall[0].nY, table.m_wall[1].nY), std::make_tuple(208, 217));
    EXPECT_EQ(std::make_tuple(table.m_wall[0].nLayer, table.m_wall[1].nLayer), std::make_tuple(1400, 1200));
    // Record 32 opens the 17th stack of the side, 16 * 13 = 208 pixels above the first, which
    // brings it to 0.
    EXPECT_EQ(table.m_wall[32].nY, 0);
    EXPECT_EQ(std::make_tuple(table.m_wall[102].nSide, table.m_wall[102].nX, table.m_wall[102].nLayer),
              std::make_tuple(3, 272, 1600));
    EXPECT_EQ(std::make_tuple(table.m_wall[103].nY, table.m_wall[103].nLayer), std::make_tuple(10, 1400));
    EXPECT_EQ(table.m_wall[70].nLayer, 1470) << "the right wall draws later records above";
    // The area's corner plus the record's place: 406 + 272 = 678. For record 0 of the left wall it
    // is 274 + 208 = 482.
    EXPECT_EQ(table.GetWallTileRect(102), (Rect { 678, 414, 695, 440 }));
    EXPECT_EQ(table.GetWallTileRect(0), (Rect { 384, 482, 406, 495 }));
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(table.m_pending[seat].nSide, seat);
        EXPECT_EQ(table.m_pending[seat].nLayer, 3000);
        EXPECT_EQ(table.m_pending[seat].bUsed, 0);
    }
    EXPECT_EQ(table.m_flowers[1][0].nX, 7 * 26);
    EXPECT_EQ(table.m_flowers[1][0].nLayer, 1000);
    EXPECT_EQ(table.m_flowers[2][7].nLayer, 993);
}

TEST_F(Geometry, DiscardsFillTheRiverInOrder)
{
    use(kResolutions[0]);
    table.ClearTable();
    // A river has 36 places, so the last round of the loop finds it full.
    for (int i = 0; i < 37; ++i) {
        table.AddDiscard(2, i);
    }
    EXPECT_EQ(table.GetLastDiscardIndex(2), 35);
    EXPECT_EQ(table.m_rivers[2][35].nTile, 35) << "a 37th discard is ignored";
    EXPECT_EQ(table.m_rivers[2][0].nFace, kFaceUp);
    EXPECT_EQ(table.GetLastDiscardIndex(1), -1);
    // A seat outside the table is ignored when discarding and reads as unused when asked about.
    table.AddDiscard(7, 1);
    EXPECT_EQ(table.IsPendingTileUsed(7), 0);
}

// The first argument picks the array, the second the seat, the third the record. Each array is
// tried at its last valid index or just past it, and anything outside gives null. The wall's limit
// is 168 records, a hand's 32 and the flowers' 36.
TEST_F(Geometry, RecordLookUp)
{
    EXPECT_EQ(table.GetTileRecord(0, 0, 0), nullptr);
    EXPECT_EQ(table.GetTileRecord(7, 0, 0), nullptr);
    EXPECT_EQ(table.GetTileRecord(1, 9, 167), &table.m_wall[167]) << "the wall ignores the seat";
    EXPECT_EQ(table.GetTileRecord(1, 0, 168), nullptr);
    EXPECT_EQ(table.GetTileRecord(2, 3, 31), &table.m_hands[3][31]);
    EXPECT_EQ(table.GetTileRecord(3, 3, 32), nullptr);
    EXPECT_EQ(table.GetTileRecord(4, 1, 35), &table.m_flowers[1][35]);
    EXPECT_EQ(table.GetTileRecord(5, 4, 0), nullptr);
    EXPECT_EQ(table.GetTileRecord(6, 2, 999), &table.m_pending[2]) << "the pending tile ignores the index";
}

TEST_F(Geometry, RiversAndThePendingTileAfterAReconnect)
{
    RecordingLog log;
    use(kResolutions[0]);
    table.ClearTable();
    // This state is indexed by chair. With own chair 0, chairs 1, 2 and 3 sit at seats 0, 1 and 2.
    rules::MeldBlock& state = config.Block().melds;
    for (int c = 0; c < 4; ++c) {
        std::fill(std::begin(state.discards[c]), std::end(state.discards[c]), -1);
    }
    for (int i = 0; i < 5; ++i) {
        state.discards[2][i] = 10 + i; // chair 2 sits at seat 1
    }
    state.discard_counts[2] = 5;
    state.discards[1][0] = 77;
    state.discard_counts[1] = 99; // clamped, and the list ends at its first -1
    // A negative count restores nothing, so seat 2 reports -1 below.
    state.discard_counts[3] = -4;
    table.RestoreRivers();
    EXPECT_EQ(table.GetLastDiscardIndex(1), 4);
    EXPECT_EQ(table.GetLastDiscardIndex(0), 0);
    EXPECT_EQ(table.GetLastDiscardIndex(2), -1);
    EXPECT_TRUE(log.Mentions("牌数99"));

    config.Block().summary.current_chair = 1; // seat 0's turn; the top seat played last
    config.Block().summary.status = 0x1;
    // Takes the newest tile out of the river of the player before the one in turn and shows it as
    // pending. Chair 2's tile 14 moves, and that river's last index drops from 4 to 3.
    table.RestorePendingTile();
    EXPECT_EQ(table.m_pending[1].bUsed, 1);
    EXPECT_EQ(table.m_pending[1].nTile, 14);
    EXPECT_EQ(table.GetLastDiscardIndex(1), 3);

    config.Block().summary.status = 0x101; // the turn player still has to discard: nothing moves
    table.RestorePendingTile();
    EXPECT_EQ(table.GetLastDiscardIndex(1), 3);
    config.Block().summary.status = 0x1;
    // A chair outside the table is reported to the log instead of being used as an index.
    config.Block().summary.current_chair = 6;
    table.RestorePendingTile();
    EXPECT_TRUE(log.Mentions("出牌玩家6"));
}

TEST_F(Geometry, ConcealedTilesTurnFaceUp)
{
    use(kResolutions[0]);
    table.ClearTable();
    // Tiles 5, 6, 7 go into records 1 to 3 and 8 into the drawn slot, so record 4 is the first
    // unused one.
    table.SetHand(0, { 5, 6, 7 }, 8);
    table.ShowConcealedFaceUp(0);
    EXPECT_EQ(table.Hand(0)[0].nFace, kFaceUp);
    EXPECT_EQ(table.Hand(0)[3].nDir, 2);
    EXPECT_EQ(table.Hand(0)[4].nFace, kFaceStanding) << "an unused record stays as it was";
}
