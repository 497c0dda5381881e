/*
 * Checks where a table puts melds, drawn tiles and shown hands in a seat's row of records, and
 * what this does to the concealed hand. Melds fill blocks of four records downward from 17, so the
 * blocks start at 17, 13, 9 and 5, while record 0 is the drawn slot and the concealed tiles follow
 * from record 1. Placing a meld also updates the concealed tiles, so the order of calls decides
 * which block and which hand tiles a test sees. Expected positions are written as pixel sums to
 * show how they come about.
 */
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace table;
using namespace tabletest;

namespace {

// Own chair 0: chair 1 sits at seat 0, chair 2 at seat 1, chair 3 at seat 2.
int chair_of(int seat)
{
    return seat == 3 ? 0 : seat + 1;
}

class Melds : public ::testing::Test
{
protected:
    // Gives every seat 13 unknown tiles, so a meld has tiles to take away even where their faces
    // are not known. PongFromEachSourceOnEachSeat also calls this by hand to start over.
    void SetUp() override
    {
        host.config = &config;
        table.ClearTable();
        for (int seat = 0; seat < 4; ++seat) {
            table.SetHand(seat, std::vector<TileId>(13, kUnknownTile));
        }
    }
    // Takes seats and converts them to the chairs that the record stores. The replacement is 99
    // throughout, so a kong can be recognised by 99 turning up in the drawn slot.
    MJMeldRecord meld(int seat, int source_seat, TileId claimed,
                      std::array<TileId, 3> hand = { 1, 2, kNoTile })
    {
        MJMeldRecord m;
        m.chair = chair_of(seat);
        m.source_chair = chair_of(source_seat);
        m.claimed = claimed;
        m.hand = hand;
        m.replacement = 99;
        return m;
    }
    // Returns the ids in the order the records are asked for, not in row order, so a test can list
    // a block from its top record down.
    std::vector<TileId> tiles(int seat, std::initializer_list<int> records)
    {
        std::vector<TileId> ids;
        for (const int r : records) {
            ids.push_back(table.Hand(seat)[r].nTile);
        }
        return ids;
    }

    FakeHost host;
    TestConfig config { host };
    TestTable table { host };
};

struct PongCase
{
    int seat, source;
    // Records 17, 16, 15: tile (0 the claimed one, 1 and 2 the hand's), x, y, direction.
    std::array<std::array<int, 4>, 3> rows;
};

} // namespace

TEST_F(Melds, PongFromEachSourceOnEachSeat)
{
    // The source decides which record holds the claimed tile: the seat after the melding one gives
    // record 17, the one opposite 16, the one before 15, counting modulo 4. Its direction equals
    // the source seat, and the hand's tiles have (seat + 2) % 4. For seat 3 from seat 0 the
    // claimed tile is in 17 with direction 0, the others have 1.
    const PongCase cases[] = {
        { 3, 0, { { { 0, 0, 29, 0 }, { 1, 33, 25, 1 }, { 2, 59, 25, 1 } } } },
        { 3, 1, { { { 1, 0, 25, 1 }, { 0, 26, 25, 1 }, { 2, 52, 25, 1 } } } },
        { 3, 2, { { { 1, 0, 25, 1 }, { 2, 26, 25, 1 }, { 0, 52, 29, 2 } } } },
        { 0, 1, { { { 0, 0, 0, 1 }, { 1, 0, 25, 2 }, { 2, 0, 46, 2 } } } },
        { 0, 2, { { { 1, 0, 0, 2 }, { 0, 0, 21, 2 }, { 2, 0, 42, 2 } } } },
        { 0, 3, { { { 1, 0, 0, 2 }, { 2, 0, 21, 2 }, { 0, 0, 42, 3 } } } },
        { 1, 2, { { { 0, 393, 11, 2 }, { 1, 367, 11, 3 }, { 2, 341, 11, 3 } } } },
        { 1, 3, { { { 1, 400, 11, 3 }, { 0, 374, 11, 3 }, { 2, 348, 11, 3 } } } },
        { 1, 0, { { { 1, 400, 11, 3 }, { 2, 374, 11, 3 }, { 0, 341, 11, 0 } } } },
        { 2, 3, { { { 0, 23, 390, 3 }, { 1, 16, 369, 0 }, { 2, 16, 348, 0 } } } },
        { 2, 0, { { { 1, 16, 394, 0 }, { 0, 16, 373, 0 }, { 2, 16, 352, 0 } } } },
        { 2, 1, { { { 1, 16, 394, 0 }, { 2, 16, 373, 0 }, { 0, 23, 348, 1 } } } },
    };
    // Indexed by the first number of each row: 0 is the claimed 50, 1 and 2 are the hand tiles
    // that meld() supplies by default.
    const TileId ids[3] = { 50, 1, 2 };
    for (const PongCase& c : cases) {
        // Without a fresh table the second pong on a seat would go to the block at 13 and the
        // checks on 17 to 15 would read the first one.
        SetUp();
        table.PlacePongMeld(c.seat, meld(c.seat, c.source, 50));
        const HandRow& row = table.Hand(c.seat);
        for (int k = 0; k < 3; ++k) {
            const MJTile& r = row[17 - k];
            const std::string where = "seat " + std::to_string(c.seat) + " from " + std::to_string(c.source) +
                                      ", record " + std::to_string(17 - k);
            EXPECT_EQ(r.nTile, ids[c.rows[k][0]]) << where;
            EXPECT_EQ(r.nX, c.rows[k][1]) << where;
            EXPECT_EQ(r.nY, c.rows[k][2]) << where;
            EXPECT_EQ(r.nDir, c.rows[k][3]) << where;
            EXPECT_EQ(r.nMeld, kMeldPong);
            EXPECT_EQ(r.nFace, kFaceUp);
            EXPECT_EQ(r.bUsed, 1);
            EXPECT_EQ(r.bInHand, 0);
            // The claimed mark is set for the own seat alone; on other seats it stays 0 even on
            // the claimed tile.
            EXPECT_EQ(r.bClaimed, c.seat == 3 && c.rows[k][0] == 0 ? 1 : 0) << where;
        }
        EXPECT_EQ(row[14].bUsed, 0) << "a pong leaves the block's fourth record free";
        // The unknown hand shows two tiles fewer, one of them in the drawn slot.
        EXPECT_EQ(table.Concealed(c.seat).size(), 11u);
        EXPECT_EQ(row[0].bUsed, 1);
    }
}

TEST_F(Melds, LaterBlocksStartOneBlockFurther)
{
    table.PlacePongMeld(3, meld(3, 1, 50));
    table.PlacePongMeld(3, meld(3, 0, 60));
    // The first pong has no turned tile and is 3 * 26 = 78 wide, yet the next starts at 85, the
    // width with one turned tile (33 + 26 + 26). Block starts thus do not depend on the earlier
    // melds.
    EXPECT_EQ(table.Hand(3)[13].nX, 85) << "every block starts a multiple of 85 from the row's left end";
    EXPECT_EQ(table.Hand(3)[12].nX, 85 + 33);
    table.PlacePongMeld(0, meld(0, 2, 50));
    table.PlacePongMeld(0, meld(0, 2, 60));
    EXPECT_EQ(table.Hand(0)[13].nY, 67);
    table.PlacePongMeld(1, meld(1, 3, 50));
    table.PlacePongMeld(1, meld(1, 3, 60));
    // Seat 1 lays its melds from the right end, 426, towards the left, so block width and tile
    // width are both subtracted: 315.
    EXPECT_EQ(table.Hand(1)[13].nX, 426 - 85 - 26);
    table.PlacePongMeld(2, meld(2, 0, 50));
    table.PlacePongMeld(2, meld(2, 0, 60));
    EXPECT_EQ(table.Hand(2)[13].nY, 426 - 67 - 32);
}

TEST_F(Melds, FifthMeldIsNotPlaced)
{
    RecordingLog log;
    for (int i = 0; i < 4; ++i) {
        table.PlacePongMeld(1, meld(1, 3, 40 + i));
        // Each pong uses two hand tiles and leaves one in the drawn slot, which is emptied here as
        // a discard would. After four rounds 13 - 4 * 3 = 1 concealed tile remains, in record 1.
        table.Hand(1)[0].bUsed = 0; // the seat discards
        table.Hand(1)[0].bInHand = 0;
    }
    for (const int top : { 17, 13, 9, 5 }) {
        EXPECT_EQ(table.Hand(1)[top].nMeld, kMeldPong) << top;
    }
    // A copy, not a reference, so that the row can be compared with its state before the fifth
    // pong.
    const HandRow melded = table.Hand(1);
    table.PlacePongMeld(1, meld(1, 3, 80));
    EXPECT_TRUE(log.Mentions("不能再放"));
    for (int i = 2; i < 32; ++i) {
        EXPECT_EQ(table.Hand(1)[i].nTile, melded[i].nTile) << i;
        EXPECT_EQ(table.Hand(1)[i].bUsed, melded[i].bUsed) << i;
    }
    EXPECT_EQ(table.Hand(1)[1].bUsed, 0) << "the hand update ran: the last concealed tile went";
    EXPECT_EQ(table.Hand(1)[0].bUsed, 1);
}

TEST_F(Melds, KongOnADiscardStacksTheClaimedTile)
{
    table.PlaceKongMeld(2, meld(2, 1, 60, { 61, 62, 63 }));
    const HandRow& right = table.Hand(2);
    // On another seat the stacked tile goes to record 17 and the base to 16, 15 and 14; on the own
    // seat the base is 17, 16, 15 and the stacked tile 14. Code that reads a kong by record number
    // has to allow for both.
    EXPECT_EQ(tiles(2, { 16, 15, 14, 17 }), (std::vector<TileId> { 61, 62, 63, 60 }));
    // The turned tile marks the source by its place in the base, but here it is the hand's 63,
    // since the claimed 60 lies on top.
    EXPECT_EQ(std::make_tuple(right[14].nX, right[14].nY, right[14].nDir), std::make_tuple(23, 348, 1));
    // The stacked tile takes the middle tile's place, raised by 11: 373 - 11 = 362. For the own
    // seat below, 25 - 11 = 14.
    EXPECT_EQ(std::make_tuple(right[17].nX, right[17].nY), std::make_tuple(16, 373 - 11));
    EXPECT_EQ(right[17].nMeld, kMeldNone) << "another seat's kong keeps meld kind 0";

    table.PlaceKongMeld(3, meld(3, 0, 60, { 61, 62, 63 }));
    const HandRow& own = table.Hand(3);
    EXPECT_EQ(tiles(3, { 17, 16, 15, 14 }), (std::vector<TileId> { 61, 62, 63, 60 }));
    EXPECT_EQ(std::make_tuple(own[17].nX, own[17].nY, own[17].nDir), std::make_tuple(0, 29, 0));
    EXPECT_EQ(std::make_tuple(own[14].nX, own[14].nY), std::make_tuple(33, 25 - 11));
    for (const int r : { 14, 15, 16, 17 }) {
        EXPECT_EQ(own[r].nMeld, kMeldUpgradedKong);
        EXPECT_EQ(own[r].nFace, kFaceUp);
    }
    EXPECT_EQ(table.Concealed(3).size(), 11u) << "three tiles into the meld, the replacement drawn";
}

TEST_F(Melds, ConcealedKongFaces)
{
    table.PlaceConcealedKong(1, meld(1, 1, 70, { 71, 72, 73 }));
    const HandRow& top = table.Hand(1);
    for (const int r : { 16, 15, 14 }) {
        EXPECT_EQ(top[r].nFace, kFaceDown) << "three backs";
        EXPECT_EQ(top[r].nDir, 3) << "nothing is turned";
    }
    EXPECT_EQ(top[17].nFace, kFaceDown) << "and a fourth back on top while the fourth stays hidden";
    EXPECT_EQ(std::make_tuple(top[17].nX, top[17].nY), std::make_tuple(374, 0));

    // With this rule on, the fourth tile of a concealed kong is shown, on another seat as well as
    // on the own one.
    config.Block().summary.rule20000000 = 1;
    table.PlaceConcealedKong(0, meld(0, 0, 70, { 71, 72, 73 }));
    EXPECT_EQ(table.Hand(0)[14].nFace, kFaceUp);

    table.PlaceConcealedKong(3, meld(3, 3, 70, { 71, 72, 73 }));
    EXPECT_EQ(table.Hand(3)[14].nFace, kFaceUp);
    config.Block().summary.rule20000000 = 0;
    host.look_on = 1;
    // This is the second kong on the own seat, so it fills records 13 to 10 and its fourth tile is
    // in record 10.
    table.PlaceConcealedKong(3, meld(3, 3, 80, { 81, 82, 83 }));
    EXPECT_EQ(table.Hand(3)[10].nFace, kFaceDown) << "an onlooker sees the own seat's kong hidden";
}

TEST_F(Melds, UpgradeFindsThePongOfTheKind)
{
    table.PlacePongMeld(1, meld(1, 3, 9, { 0, 18, kNoTile })); // 一万 x3
    table.PlacePongMeld(1, meld(1, 3, 40, { 41, 42, kNoTile }));
    // Tile 27 is of the same kind as 0, 9 and 18, so the upgrade must go to the older block at 17
    // and not to the newest one at 13. It lands in record 14, which a pong leaves free.
    MJMeldRecord up = meld(1, 1, 27);
    table.PlaceUpgradedKong(1, up);
    const HandRow& row = table.Hand(1);
    EXPECT_EQ(row[14].nTile, 27);
    EXPECT_EQ(std::make_tuple(row[14].nX, row[14].nY, row[14].nFace), std::make_tuple(374, 0, kFaceUp));
    EXPECT_EQ(row[14].nLayer, row[17].nLayer + 1) << "drawn above the row";
    for (const int r : { 14, 15, 16, 17 }) {
        EXPECT_EQ(row[r].nMeld, kMeldUpgradedKong);
    }
    EXPECT_EQ(row[13].nMeld, kMeldPong);

    // Copied before the call, because the row reference above would follow any change and compare
    // equal to itself.
    const HandRow before = table.Hand(1);
    table.PlaceUpgradedKong(1, meld(1, 1, 100)); // no pong of that kind
    for (int r = 2; r < 18; ++r) {
        EXPECT_EQ(table.Hand(1)[r].nMeld, before[r].nMeld);
        EXPECT_EQ(table.Hand(1)[r].nTile, before[r].nTile);
    }
}

TEST_F(Melds, KnownHandLosesTheMeldedTiles)
{
    table.SetHand(3, { 70, 61, 60, 50, 40, 41, 30, 21, 12, 10, 5, 4, 3 });
    // The claimed 62 comes from the discard, so just 61 and 60 leave the hand and 13 tiles become
    // 11.
    table.PlacePongMeld(3, meld(3, 1, 62, { 61, 60, kNoTile }));
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 70, 50, 40, 41, 30, 21, 12, 10, 5, 4, 3 }))
        << "record 0 takes the first tile, ready for the discard";
    EXPECT_EQ(table.Hand(3)[0].nTile, 70);

    table.SetHand(3, { 70, 61, 60, 50 }, 55);
    table.PlaceKongMeld(3, meld(3, 0, 62, { 61, 60, 63 }));
    // The earlier drawn tile 55 has to give up record 0 to the replacement.
    EXPECT_EQ(table.Hand(3)[0].nTile, 99) << "the replacement lies in the drawn slot";
    EXPECT_EQ(table.Hand(3)[0].nFace, kFaceUp);
    EXPECT_EQ(table.Hand(3)[0].nDir, 1);
}

TEST_F(Melds, DrawnTileAndFaceUpHands)
{
    table.SetDrawnTile(0, 33);
    EXPECT_EQ(std::make_tuple(table.Hand(0)[0].nX, table.Hand(0)[0].nY, table.Hand(0)[0].bInHand),
              std::make_tuple(0, 426 - 11 - 21, 0));
    table.SetDrawnTile(3, 34);
    EXPECT_EQ(std::make_tuple(table.Hand(3)[0].nX, table.Hand(3)[0].nY), std::make_tuple(768 - 5 * 26, 25));
    // There is no seat 9; the call has to return without touching a row.
    table.SetDrawnTile(9, 34);

    // The gaps between the filled slots are deliberate: the empty ones must be skipped, not shown.
    // Tile 20 sorts below 3 because the order goes by kind and not by id, and ids nine apart share
    // a kind here, so 20 ranks as 2.
    TileList list = EmptyTileList();
    list[0] = 20;
    list[2] = 80;
    list[5] = 3;
    table.ShowHandFaceUp(1, list);
    EXPECT_EQ(tiles(1, { 1, 2, 3 }), (std::vector<TileId> { 80, 3, 20 })) << "sorted, highest kind first";
    EXPECT_EQ(std::make_tuple(table.Hand(1)[2].nX, table.Hand(1)[2].nY), std::make_tuple(2 * 26 + 10, 11));
    EXPECT_EQ(table.Hand(1)[2].nFace, kFaceUp);
    EXPECT_EQ(table.Hand(1)[2].bInHand, 0);
    table.ShowHandFaceUp(2, list);
    EXPECT_EQ(table.Hand(2)[3].nY, 3 * 21 + 19);
    table.ShowHandFaceUp(0, list);
    EXPECT_EQ(table.Hand(0)[1].nY, 426 - 30 - 2 * 21);

    // Unlike ShowHandFaceUp, which starts at record 1, this fills record 0 first, so the third
    // sorted tile, 20, ends up in record 2 at 768 - 182 - 12 = 574.
    table.LayoutHandSeat3(list);
    EXPECT_EQ(table.Hand(3)[0].nTile, 80) << "the first sorted tile is shown as the drawn tile";
    EXPECT_EQ(table.Hand(3)[0].nX, 768 - 5 * 26);
    EXPECT_EQ(table.Hand(3)[2].nX, 768 - 7 * 26 - 12);
    EXPECT_EQ(table.Hand(3)[2].nTile, 20);

    const HandRow before = table.Hand(2);
    table.ShowHandFaceUp(2, EmptyTileList());
    EXPECT_EQ(table.Hand(2)[1].nTile, before[1].nTile) << "an empty list changes nothing";
}

TEST_F(Melds, FaceUpListNeverOverwritesAMeld)
{
    RecordingLog log;
    table.PlacePongMeld(2, meld(2, 0, 50));
    // All 32 slots are filled, far more than fit. One meld occupies the block from 17 to 14, which
    // leaves records 1 to 13, so 13 tiles are copied and the other 19 dropped with a log line.
    TileList list;
    for (int i = 0; i < 32; ++i) {
        list[i] = i;
    }
    EXPECT_EQ(table.CopyTilesToConcealed(2, list), 13);
    EXPECT_EQ(tiles(2, { 17, 16, 15 }), (std::vector<TileId> { 1, 50, 2 }))
        << "the pong in records 15-17 stays";
    EXPECT_TRUE(log.Mentions("亮牌超过"));
    EXPECT_EQ(table.CopyTilesToHand(2, EmptyTileList()), 0);
}

TEST_F(Melds, RestoreRebuildsEveryKindFromTheGameState)
{
    RecordingLog log;
    rules::MeldBlock& state = config.Block().melds;
    // Clears the counts as well as the entries, since entry() adds to the counts and the restore
    // reads as many melds as they say.
    std::memset(static_cast<void*>(&state), 0, sizeof(state));
    // Writes one meld of the saved state and raises that chair's count. In a saved pong or chow
    // the claimed tile comes last, so { 1, 2, 3 } means that 3 was claimed; the restored row puts
    // it where the source demands.
    auto entry = [&](int kind, int chair, int j, std::array<int, 4> tiles, int source) {
        rules::MeldRecord& e = state.kinds[kind].melds[chair][j];
        std::copy(tiles.begin(), tiles.end(), e.tiles);
        e.source = source;
        ++state.kinds[kind].counts[chair];
    };
    entry(0, 1, 0, { 1, 2, 3, -1 }, 2);    // chair 1 (seat 0) pongs 3 from chair 2 (seat 1)
    entry(3, 0, 0, { 5, 6, 7, 8 }, 0);     // the own concealed kong
    entry(1, 3, 0, { 10, 11, 12, -1 }, 2); // chair 3 (seat 2) chows 12 from chair 2
    // Chair 2 is seat 1. The count has to be cut to the six entries that exist, or the restore
    // would read beyond the array.
    state.kinds[2].counts[2] = 40;         // kongs on a discard: a count beyond the six entries
    // Removes the hands dealt in SetUp, so what the rows hold afterwards comes from the restore.
    table.ClearTable();
    table.RestoreMelds();
    EXPECT_EQ(tiles(0, { 17, 16, 15 }), (std::vector<TileId> { 3, 1, 2 })) << "claimed tile turned first";
    EXPECT_EQ(table.Hand(0)[17].nDir, 1);
    EXPECT_EQ(tiles(3, { 17, 16, 15, 14 }), (std::vector<TileId> { 5, 6, 7, 8 }));
    EXPECT_EQ(table.Hand(3)[17].nFace, kFaceDown);
    // The claimed 12 came from the seat before, so it takes the last place, record 15, just as in
    // a pong.
    EXPECT_EQ(tiles(2, { 17, 16, 15 }), (std::vector<TileId> { 10, 11, 12 }));
    EXPECT_EQ(table.Hand(2)[15].nDir, 1) << "taken from the top seat: turned at the row's last end";
    EXPECT_EQ(table.Hand(2)[17].nMeld, kMeldChow);
    EXPECT_TRUE(log.Mentions("副露数40"));
    EXPECT_EQ(table.Hand(1)[5].bUsed, 1) << "six kongs fill the four blocks";
    EXPECT_TRUE(log.Mentions("不能再放")) << "and the fifth and sixth are placed nowhere";
}
