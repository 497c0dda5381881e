/*
 * Drives the operations on a player's concealed tiles: removing, merging the drawn tile, sorting,
 * dealing, marking, hit tests and dragging. Record 0 is the drawn slot and records 1 to 13 hold
 * the rest, in descending kind from record 1 at the right end of the own row. A test fills a row
 * with SetHand, calls one operation and reads the result through Concealed, which lists the used
 * records beginning with the drawn slot. The fixture's config supplies the wildcard and the rules,
 * and the test table records sprite moves, scheduled events and shown hands.
 */
#include "TableFixtures.h"

#include <gtest/gtest.h>

using namespace table;
using namespace tabletest;

namespace {

// Wildcard 五万 (kinds: 五万 5, its substitute 白 counts as 5 too); ids of one kind differ by 9.
constexpr TileId kWild = 4;
// The second copy of the same wildcard: 4 + 9 = 13.
constexpr TileId kWildToo = 13;

// Fixture with one wildcard, no second one, and an empty table. The host comes first because the
// config and the table take a reference to it.
class Hands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before ClearTable, since the table reaches the rules and the summary through the
        // host.
        host.config = &config;
        config.Block().summary.wild_card = kWild;
        config.Block().summary.second_wild_card = -1;
        table.rule_flags = 0x1; // a rule word that knows wildcards
        table.ClearTable();
    }
    // Short cut to the state that tests change between calls to switch rules, dealer or turn.
    rules::StateSummary& summary() { return config.Block().summary; }

    FakeHost host;
    TestConfig config { host };
    TestTable table { host };
};

} // namespace

TEST_F(Hands, RemovingTiles)
{
    table.SetHand(3, { 80, 60, 40, 20 }, 70);
    // Raised on purpose: the record is about to receive its neighbour's tile, which must not
    // inherit the mark.
    table.Hand(3)[2].bRaised = 1;
    table.RemoveTileFromHand(3, 100);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 70, 80, 60, 40, 20 })) << "not in the hand: nothing";
    // Record 2 held 60, so 40 and 20 each move down one record and the last one used, 4, is
    // emptied.
    table.RemoveTileFromHand(3, 60);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 70, 80, 40, 20 })) << "the gap closes";
    EXPECT_EQ(table.Hand(3)[4].bUsed, 0);
    EXPECT_EQ(table.Hand(3)[2].bRaised, 0);
    table.RemoveTileFromHand(3, 70);
    EXPECT_EQ(table.Hand(3)[0].bUsed, 0) << "the only copy in the drawn slot empties it";
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 80, 40, 20 }));
}

TEST_F(Hands, DrawnTileMergesIntoItsPlace)
{
    table.SetHand(3, { 80, 60, 40, 20 }, 50); // kinds 29, 26?, ...: descending from record 1
    // Kind 16 (id 50) belongs between 17 (id 60) and 15 (id 40), and the drawn slot is emptied
    // afterwards.
    table.InsertDrawnTile(3);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 80, 60, 50, 40, 20 }));
    EXPECT_EQ(table.Hand(3)[0].bUsed, 0);
    EXPECT_EQ(table.Hand(3)[0].nTile, kUnknownTile);
    table.SetHand(3, { 80, 60 }, 133); // 中, kind 35
    table.InsertDrawnTile(3);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 133, 80, 60 })) << "the highest goes to record 1";
    // Ids 80 and 107 are both kind 29, and the newcomer goes behind the one already there.
    table.SetHand(3, { 80, 60 }, 107);
    table.InsertDrawnTile(3);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 80, 107, 60 }))
        << "an equal kind after the one there";
    table.SetHand(3, { 80, 60 }, 3);
    table.InsertDrawnTile(3);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 80, 60, 3 }));
}

TEST_F(Hands, DrawnWildcardGoesToTheLeftEnd)
{
    table.SetHand(3, { 80, 60, 20 }, kWild);
    // Record numbers grow leftwards, so the left end is the record after the last one used, here
    // 4.
    table.InsertDrawnTile(3);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 80, 60, 20, kWild }));
    EXPECT_EQ(table.Hand(3)[4].bJoker, 1) << "flashed with the joker picture";

    // Sorted like any tile, but a wildcard already in the row is passed over.
    summary().rule40000000 = 1;
    table.SetHand(3, { 80, 60, 20, kWildToo }, kWild);
    table.InsertDrawnTile(3);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 80, 60, kWild, 20, kWildToo }));
    // Id 3 is kind 4. It goes directly behind 80, the last ordinary tile not below it, and so
    // ahead of the wildcard.
    table.SetHand(3, { 80, kWildToo, 2 }, 3);
    table.InsertDrawnTile(3);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 80, 3, kWildToo, 2 }))
        << "四万 looks past the wildcard and lands above it";
}

TEST_F(Hands, SortKeepsWildcardsAtTheHighEndInArrivalOrder)
{
    // The wildcards arrive as 13, then 4, and must keep that order. Sorting them by id would swap
    // them.
    table.SetHand(3, { kWildToo, 20, kWild, 80, 114, 60 });
    table.SortHand(table.Hand(3), 1, 6);
    // 白 (114) is the wildcard's substitute: it sorts as 五万 among the ordinary tiles.
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 80, 60, 114, 20, kWildToo, kWild }));
    summary().rule40000000 = 1;
    table.SetHand(3, { kWildToo, 20, kWild, 80, 114, 60 });
    table.SortHand(table.Hand(3), 1, 6);
    // Ids 13, 4 and 114 all count as kind 5 now, so their order among themselves is the order of
    // arrival.
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 80, 60, kWildToo, kWild, 114, 20 }))
        << "with wildcards sorted, ties keep their order";
    table.SortHand(table.Hand(3), 5, 40); // clamped to the row
    // Neither this range nor the one before it fits the row. No result is compared; the calls just
    // have to stay inside the records.
    table.SortHand(table.Hand(3), 9, 2);
}

TEST_F(Hands, FillingFromTheServerStaysInsideTheConcealedPlaces)
{
    RecordingLog log;
    TileList list = EmptyTileList();
    for (int i = 0; i < 20; ++i) {
        list[i] = i;
    }
    // Twenty ids meet thirteen places: record 1 gets id 0, record 13 gets id 12, and the remainder
    // is dropped with a log entry.
    table.CopyTilesAfterDrawnSlot(3, list);
    EXPECT_EQ(table.Concealed(3).size(), 13u);
    EXPECT_EQ(table.Hand(3)[13].nTile, 12) << "records 1..13, then refused";
    EXPECT_EQ(table.Hand(3)[14].nTile, 0);
    EXPECT_TRUE(log.Mentions("手牌超过"));

    // A -1 empties the current concealed place, never a meld's record.
    table.ClearTable();
    // Thirteen equal tiles, so that taking any of them leaves the same row. Each pong costs two
    // tiles and a discard, the kong three: 13 - 3 * 3 - 3 = 1.
    table.SetHand(3, std::vector<TileId>(13, 1));
    MJMeldRecord pong;
    pong.source_chair = 1;
    pong.claimed = 5;
    pong.hand = { 1, 1, kNoTile };
    for (int i = 0; i < 4; ++i) {
        if (i < 3) {
            table.PlacePongMeld(3, pong);
        } else {
            pong.hand = { 1, 1, 1 };
            table.PlaceKongMeld(3, pong); // its fourth tile lies in record 2
        }
        // Clears the drawn slot by hand in place of a real discard, so that the next meld starts
        // from an empty slot.
        table.Hand(3)[0].bUsed = 0; // the seat discards
        table.Hand(3)[0].bInHand = 0;
    }
    ASSERT_EQ(table.Concealed(3), (std::vector<TileId> { 1 }));
    // One id followed by -1: the first must replace record 1, and the second falls on record 2,
    // which now belongs to the kong.
    list = EmptyTileList();
    list[0] = 9;
    table.CopyTilesAfterDrawnSlot(3, list);
    EXPECT_EQ(table.Hand(3)[1].nTile, 9);
    EXPECT_EQ(table.Hand(3)[2].bUsed, 1) << "the -1 after the list does not empty the kong's fourth tile";
}

TEST_F(Hands, DealingTheOwnHand)
{
    // With this status the player in turn still has to discard and therefore holds a drawn tile.
    // That is why seat 0's slot is used and the own one is not.
    summary().status = 0x101;
    summary().current_chair = 1; // seat 0 has to discard
    config.Block().hand_counts[0] = 13;
    for (int i = 0; i < 32; ++i) {
        // Even ids make the order recognisable, and -1 ends the list after 13.
        config.Block().hand_ids[i] = i < 13 ? 2 * i : -1;
    }
    table.DealOwnHand();
    EXPECT_EQ(table.Hand(0)[0].bUsed, 1);
    EXPECT_EQ(table.Hand(3)[0].bUsed, 0);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24 }));

    // The ids are still in the config while looking on, so showing backs is the table's decision
    // and not a lack of data.
    host.look_on = 1;
    config.Block().hand_counts[0] = 14;
    summary().current_chair = 0;
    table.ClearTable();
    table.DealOwnHand();
    EXPECT_EQ(table.Concealed(3), std::vector<TileId>(14, kUnknownTile)) << "an onlooker's hand is all backs";

    RecordingLog log;
    host.look_on = 0;
    // The count claims 40 tiles while the list holds 13. The listed ids win, and the odd count
    // goes to the log.
    config.Block().hand_counts[0] = 40;
    table.ClearTable();
    table.DealOwnHand();
    EXPECT_EQ(table.Concealed(3).size(), 13u) << "no more than the own tiles listed";
    EXPECT_TRUE(log.Mentions("自己的牌数40"));
}

TEST_F(Hands, DealAnimationWalksFromTheDealer)
{
    summary().banker = 2; // own chair 0: the dealer sits at seat 1
    table.DealAnimation();
    EXPECT_EQ(table.walls_shown, 1);
    using S = TestTable::Scheduled;
    // An entry is event, data and delay. The steps begin with the dealer's seat 1 and go round to
    // 0 at intervals of 500, and the end follows one interval after the last.
    EXPECT_EQ(table.scheduled, (std::vector<S> { { kEventDealStep, 1, 0 },
                                                 { kEventDealStep, 2, 500 },
                                                 { kEventDealStep, 3, 1000 },
                                                 { kEventDealStep, 0, 1500 },
                                                 { kEventDealEnd, 0, 2000 } }));
    EXPECT_EQ(table.Hand(1)[0].bUsed, 1) << "the dealer also gets the drawn tile";
    EXPECT_EQ(table.Hand(2)[0].bUsed, 0);
    EXPECT_EQ(table.Hand(2)[13].bUsed, 1);
    table.OnDealStep(2);
    EXPECT_EQ(table.shown_hands, (std::vector<int> { 2 }));
    EXPECT_EQ(host.sounds.back(), (std::pair<int, std::uint32_t> { kSoundDealStep, 1 }));

    table.scheduled.clear();
    // With three chairs there are three steps and the end event, which is why the end comes at
    // 1500 instead of 2000.
    table.SetChairCount(3);
    summary().banker = 1; // seat 0
    table.DealAnimation();
    EXPECT_EQ(table.scheduled.size(), 4u);
    EXPECT_EQ(table.scheduled[1].data, 2) << "three chairs skip the empty top seat";
    EXPECT_EQ(table.scheduled[3].delay, 1500);
}

TEST_F(Hands, MarksOfTheOwnTiles)
{
    // Ids 136 and 140 are flowers, one in record 1 and one in the drawn slot, so both places have
    // to be examined.
    table.SetHand(3, { 136, 80, 60, 40, 20 }, 140);
    EXPECT_EQ(table.MarkFlowerCandidates(), 2);
    EXPECT_EQ(table.bar_refreshes, 1);
    EXPECT_EQ(table.Hand(3)[0].bDisabled, 0);
    EXPECT_EQ(table.Hand(3)[1].bDisabled, 0);
    EXPECT_EQ(table.Hand(3)[2].bDisabled, 1);
    EXPECT_TRUE(table.HasDisabledTile());
    table.SetHand(3, { 80, 60, 40 });
    // A leftover mark, to show that a search without a result also clears old ones.
    table.Hand(3)[2].bDisabled = 1;
    EXPECT_EQ(table.MarkFlowerCandidates(), 0);
    EXPECT_FALSE(table.HasDisabledTile()) << "no flowers: every tile enabled";

    table.ClaimChoice(ClaimKind::Chow).candidates = EmptyTileList();
    // Just tile 60 may complete the chow, so record 2 stays enabled between two dimmed neighbours.
    table.ClaimChoice(ClaimKind::Chow).candidates[0] = 60;
    table.MarkChowCandidates();
    EXPECT_EQ(
        std::make_tuple(table.Hand(3)[1].bDisabled, table.Hand(3)[2].bDisabled, table.Hand(3)[3].bDisabled),
        std::make_tuple(1, 0, 1));

    // Ids 0, 9, 18 and 27 are the four copies of one kind, and the others have too few to form a
    // kong.
    table.SetHand(3, { 0, 9, 18, 27, 40, 41 }, 50);
    table.MarkKongCandidates();
    EXPECT_EQ(table.Hand(3)[1].bDisabled, 0) << "four 一万 in the hand";
    EXPECT_EQ(table.Hand(3)[5].bDisabled, 1);
    EXPECT_EQ(table.Hand(3)[0].bDisabled, 1);
    table.ClearHandMarks();
    EXPECT_FALSE(table.HasDisabledTile());
}

TEST_F(Hands, KongCandidatesCountPongTiles)
{
    MJMeldRecord pong;
    pong.source_chair = 1;
    pong.claimed = 42;
    pong.hand = { 51, 60, kNoTile };
    // The hand lacks a fourth copy of its own: 51 and 60 leave for the pong and 69 stays. It is a
    // candidate because the three tiles of the pong are counted with it.
    table.SetHand(3, { 51, 60, 69, 40, 41, 43 }, 50);
    table.PlacePongMeld(3, pong); // a pong of 七筒 (42, 51, 60); 69 is the fourth
    table.MarkKongCandidates();
    // Looked up by id, because placing the pong shifts the records.
    const int place = table.FindHandTile(3, 69);
    ASSERT_GE(place, 0);
    EXPECT_EQ(table.Hand(3)[place].bDisabled, 0);
}

TEST_F(Hands, ListsOfTheOwnTiles)
{
    table.SetHand(3, { 80, 60, 60, 40 }, 20);
    table.Hand(3)[2].bRaised = 1;
    table.Hand(3)[4].bRaised = 1;
    TileList out;
    EXPECT_EQ(table.GetRaisedTiles(out), 2);
    EXPECT_EQ(out[0], 60);
    EXPECT_EQ(out[1], 40);
    EXPECT_EQ(out[2], -1);
    out = EmptyTileList();
    out[0] = 7;
    // Writes from index 1 on, keeps what stood before it, and leaves out one copy of 60, not both.
    // The result is the end index: 1 + 4 tiles = 5.
    EXPECT_EQ(table.GetHandTilesExcept(out, 1, 60), 5);
    EXPECT_EQ((std::vector<TileId>(out.begin(), out.begin() + 5)),
              (std::vector<TileId> { 7, 20, 80, 60, 40 }));
    EXPECT_EQ(table.GetHandTilesExcept(out, 40, 60), 32) << "a start past the list writes nothing";
    rules::MJTileCounts counts {};
    EXPECT_EQ(table.CountHandKinds(counts), 5);
    // Id 60 is kind 17, and the hand holds it twice.
    EXPECT_EQ(counts[17], 2);
    TileList hand;
    EXPECT_EQ(table.GetHandTiles(3, hand), 5);
    EXPECT_EQ(hand[0], 20);
    EXPECT_EQ(table.GetLastConcealed(3), 4);
    // Two copies lie in records 2 and 3, and the search answers with the higher record.
    EXPECT_EQ(table.FindHandTile(3, 60), 3);
    EXPECT_EQ(table.FindHandTile(3, 61), -1);
    EXPECT_TRUE(table.IsHandKnown(3));
    EXPECT_FALSE(table.IsHandKnown(1));
}

TEST_F(Hands, HitTestsOnTheOwnRow)
{
    table.SetHand(3, { 80, 60, 40 }, 20);
    // Records 1..3 lie at x 648, 594, 540 (54 wide); record 0 at 714.
    EXPECT_EQ(table.HitTestHandTile(650, 5), 1);
    EXPECT_EQ(table.HitTestHandTile(647, 86), 2);
    EXPECT_EQ(table.HitTestHandTile(650, 87), -1) << "below the row";
    EXPECT_EQ(table.HitTestHandTile(720, 0), 0);
    // x 100 falls on the place of record 12 (54 to 107), which holds no tile.
    EXPECT_EQ(table.HitTestHandTile(100, 20), -1);
    table.Hand(3)[1].bDisabled = 1;
    EXPECT_EQ(table.HitTestTileColumn(650, 20), -1) << "a dimmed tile does not answer";
    // The column reaches 10 pixels below the tile, which starts at 10 and is 77 high: y 96 still
    // hits and 97 does not.
    EXPECT_EQ(table.HitTestTileColumn(600, 10 + 77 + 9), 2);
    EXPECT_EQ(table.HitTestTileColumn(600, 10 + 77 + 10), -1);
}

TEST_F(Hands, DragReordersTheRow)
{
    table.SetHand(3, { 80, 70, 60, 50, 40 });
    table.Hand(3)[2].bJoker = 1;
    MJDragState& drag = table.DragState();
    // The drag state carries the tile and its joker mark besides the source record, because the
    // records in between are shifted and overwrite the source.
    drag = { .tile = 70, .joker = 1, .source = 2, .dragging = 1 };
    // Records 3 and 4 move down to 2 and 3, which frees 4 for the dragged tile. The row is not
    // sorted again.
    table.DropDraggedTile(4);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 80, 60, 50, 70, 40 })) << "a drag 2 -> 4 ends in 4";
    EXPECT_EQ(table.Hand(3)[4].bJoker, 1);
    EXPECT_EQ(table.Hand(3)[2].bJoker, 0) << "the mark went with its tile";
    EXPECT_EQ(drag.source, -1);
    EXPECT_EQ(drag.dragging, 0);
    EXPECT_EQ(table.shown_hands.back(), 3);
    EXPECT_EQ(host.sounds.back(), (std::pair<int, std::uint32_t> { kSoundTileMove, 0x11 }));

    // The opposite direction: records 1 to 4 move up by one to free record 1.
    drag = { .tile = 40, .source = 5, .dragging = 1 };
    table.DropDraggedTile(1);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 40, 80, 60, 50, 70 }));
    drag = { .tile = 60, .source = 3, .dragging = 1 };
    // -1 means that no record was hit. The tile goes behind the last used record, here 5.
    table.DropDraggedTile(-1);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 40, 80, 50, 70, 60 }))
        << "outside the row: the left end";
}

TEST_F(Hands, DropOnItsOwnPlaceOnlyMovesSpritesBack)
{
    table.SetHand(3, { 80, 70, 60 });
    // Records 1 and 2 get sprite objects and record 3 does not, hence two moves below.
    table.Hand(3)[1].nObject = 11;
    table.Hand(3)[2].nObject = 12;
    table.DragState() = { .tile = 70, .source = 2, .dragging = 1 };
    table.DropDraggedTile(2);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 80, 70, 60 }));
    const engine::Rect row = table.GetSeatRect(3);
    ASSERT_EQ(table.sprite_moves.size(), 2u);
    // Sprites are placed by their middle: x 648 plus half of 54, y 10 plus half of 77 rounded
    // down, both shifted by the row's corner.
    EXPECT_EQ(table.sprite_moves[0], (std::array<int, 3> { 11, 648 + 27 + row.left, 10 + 38 + row.top }));
    EXPECT_TRUE(table.shown_hands.empty());

    // The tile named in the drag state is compared with its source record before anything moves,
    // so a hand that changed during the drag stays intact.
    table.DragState() = { .tile = 99, .source = 2, .dragging = 1 }; // the record no longer holds it
    table.DropDraggedTile(3);
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 80, 70, 60 }));
}

TEST_F(Hands, EndOfADragAtThePointer)
{
    table.SetHand(3, { 80, 70, 60, 50 });
    EXPECT_EQ(table.EndTileDrag(0, 10, 10), 0);
    EXPECT_EQ(table.captures_released, 1) << "without a drag only the capture goes";
    const engine::Rect row = table.GetSeatRect(3);
    table.DragState() = { .tile = 80, .source = 1, .dragging = 1, .grab_offset = 5 };
    // Taking off the row's left edge and the grab offset of 5 leaves x 490, inside record 4's span
    // of 486 to 539.
    table.cursor = { row.left + 486 + 5 + 1 + 3, row.top + 30 }; // over record 4
    table.FinishDragAtCursor();
    EXPECT_EQ(table.Concealed(3), (std::vector<TileId> { 70, 60, 50, 80 }));
    EXPECT_EQ(table.DragState().dragging, 0);
    // The dropped flag stays set after the drag has ended, unlike dragging.
    EXPECT_EQ(table.DragState().dropped, 1);
    EXPECT_EQ(table.captures_released, 2);
    table.FinishDragAtCursor();
    EXPECT_EQ(table.captures_released, 2) << "no drag under way: nothing";
}

TEST_F(Hands, TakeTilesOfAnUnknownHandStopAtRecordOne)
{
    // All tiles of this hand are backs, so there are no ids to look for, and they are taken from
    // the row without a match.
    table.SetHand(1, { kUnknownTile, kUnknownTile });
    MJMeldRecord pong;
    table.TakePongTiles(1, pong);
    EXPECT_EQ(table.Hand(1)[1].bUsed, 0);
    EXPECT_EQ(table.Hand(1)[0].bUsed, 1) << "the drawn slot is never counted as removed";
    table.MoveFirstTileToDrawnSlot(1); // the slot is in use: nothing
    EXPECT_EQ(table.Hand(1)[0].bUsed, 1);
}
