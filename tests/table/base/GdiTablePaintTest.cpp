// The painters of the table of view kind 1 through the recording context: which picture, which
// cell, where and in which order.

#include "GdiTableFixture.h"

#include <numeric>

namespace gditest {
namespace {

using engine::Rect;

// Builds a rectangle from a corner and a size, since Rect itself holds right and bottom edges, not
// a width and height.
Rect At(int x, int y, int w, int h)
{
    return { x, y, x + w, y + h };
}

TEST_F(GdiTableFixture, PaintTableDrawsWallThenEachSeatsHandRiverPendingAndFlowers)
{
    // Replaces the painters by notes of their calls, so the test sees the order in which
    // PaintTable reaches them and nothing is drawn. It works because PaintTable goes through the
    // virtual methods.
    struct Order : GdiTable
    {
        using GdiTable::GdiTable;
        std::vector<std::string> calls;
        void DrawBankerInfo(gdi::Dc&) override { calls.push_back("banker"); }
        void DrawWall(gdi::Dc&) override { calls.push_back("wall"); }
        void DrawHand(gdi::Dc&, int s) override { calls.push_back("hand" + std::to_string(s)); }
        void DrawRiver(gdi::Dc&, int s) override { calls.push_back("river" + std::to_string(s)); }
        void DrawPendingTile(gdi::Dc&, int s) override { calls.push_back("pending" + std::to_string(s)); }
        void DrawFlowers(gdi::Dc&, int s) override { calls.push_back("flowers" + std::to_string(s)); }
        void PaintClock(gdi::Dc&) override { calls.push_back("clock"); }
    } order(host, services);
    gdi_test::RecordingDc dc(log);
    order.PaintTable(dc);
    std::vector<std::string> expected { "banker", "wall" };
    // Four calls for each of four seats between the two at the start and the clock at the end: 2 +
    // 16 + 1 = 19.
    for (int s = 0; s < 4; ++s) {
        for (const char* what : { "hand", "river", "pending", "flowers" }) {
            expected.push_back(what + std::to_string(s));
        }
    }
    expected.push_back("clock");
    EXPECT_EQ(order.calls, expected);

    // Three chairs: seat 1 is left out entirely.
    order.calls.clear();
    // With three chairs the top place has no player, so its hand, river, pending tile and flowers
    // all drop out: 19 - 4 = 15 calls.
    order.SetChairCount(3);
    order.PaintTable(dc);
    // Matches on the last character, which works since the names without a seat number end in a
    // letter.
    EXPECT_EQ(std::count_if(order.calls.begin(), order.calls.end(),
                            [](const std::string& c) { return c.back() == '1'; }),
              0);
    EXPECT_EQ(order.calls.size(), expected.size() - 4);
}

TEST_F(GdiTableFixture, OtherSeatsShowStandingBacksInTheirWalkOrder)
{
    struct Case
    {
        int seat;
        SkinBitmap back;
        int w, h;
        // True when the row is drawn from record 13 down to record 0.
        bool last_first;
    };
    // Standing tiles overlap at the sides, being 49 high with a step of 26, so both side rows have
    // to be drawn from the top of the screen down. Seat 0's highest record is the topmost one and
    // its walk runs backwards; seat 2 begins at the top with record 0 and walks forwards.
    for (const Case c :
         { Case { 0, SkinBitmap::kSide0, 19, 49, true }, Case { 1, SkinBitmap::kSide1, 26, 37, false },
           Case { 2, SkinBitmap::kSide2, 19, 49, false } }) {
        SCOPED_TRACE(c.seat);
        // The log collects across seats, so it is emptied before each one to keep the count at 14.
        log.clear();
        UseHand(c.seat, 13, true);
        gdi_test::RecordingDc dc(log);
        table.DrawHand(dc, c.seat);
        const auto copies = Copies();
        // Thirteen tiles and the drawn one. Asserted, because the loop pairs copy k with a record.
        ASSERT_EQ(copies.size(), 14u);
        const Rect area = table.GetSeatRect(c.seat);
        for (std::size_t k = 0; k < copies.size(); ++k) {
            // For seat 0 copy 0 is record 13 and copy 13 is record 0; for the others the two
            // numbers agree.
            const int i = c.last_first ? 13 - static_cast<int>(k) : static_cast<int>(k);
            const MJTile& r = table.Hand(c.seat)[i];
            EXPECT_TRUE(Is(copies[k], c.back));
            EXPECT_EQ(copies[k].rect, At(area.left + r.nX, area.top + r.nY, c.w, c.h));
            // A back has a single cell, so the source offset stays 0 whatever tile the record
            // holds.
            EXPECT_EQ(copies[k].src_x, 0);
            EXPECT_EQ(copies[k].colour, gdi::kKeyBlue);
        }
    }
}

TEST_F(GdiTableFixture, OwnRowDrawsRaisedDimmedJokerAndTheDraggedTileLast)
{
    UseHand(3, 13, true);
    MJTile* row = table.Hand(3).data();
    row[5].bRaised = 1;
    row[7].bDisabled = 1;
    row[9].bJoker = 1;
    // Record 2 is raised and dragged at once, with an x outside the layout's steps. That shows
    // that the painter takes the place from the record and that a dragged tile still follows the
    // raised rule.
    row[2].bRaised = 1;
    row[2].bDragged = 1;
    row[2].nX = 123;
    gdi_test::RecordingDc dc(log);
    table.DrawHand(dc, 3);
    const auto copies = Copies();
    ASSERT_EQ(copies.size(), 14u);
    const Rect area = table.GetSeatRect(3);
    // From record 13 down, record 2 held back to the end.
    std::vector<int> order;
    for (int i = 13; i >= 0; --i) {
        if (i != 2) {
            order.push_back(i);
        }
    }
    // The dragged tile comes last so that it covers the tiles it is moved across.
    order.push_back(2);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int i = order[k];
        SCOPED_TRACE(i);
        const MJTile& r = row[i];
        // A raised tile is drawn at the top of the row area and its nY is ignored; the others
        // stand 10 pixels lower.
        const int y = r.bRaised ? area.top : area.top + r.nY;
        EXPECT_EQ(copies[k].rect, At(area.left + r.nX, y, 42, 60));
        // The joker picture has one cell, so it is taken at offset 0, unlike the face strips.
        if (i == 9) {
            EXPECT_TRUE(Is(copies[k], SkinBitmap::kJoker));
            EXPECT_EQ(copies[k].src_x, 0);
        } else {
            // Dimming swaps the strip and not the cell: both strips are indexed by the tile's
            // picture times the 42 pixel width.
            EXPECT_TRUE(Is(copies[k], i == 7 ? SkinBitmap::kLarge2 : SkinBitmap::kLarge1));
            EXPECT_EQ(copies[k].src_x, table.GetTilePicture(r.nTile) * 42);
        }
    }
}

// A drawn wildcard flashes with the joker picture while it is the drawn tile; kept in the hand
// (another tile played) it joins the left end of the row with its own face.
TEST_F(GdiTableFixture, AWildcardKeptInTheHandShowsItsFace)
{
    constexpr table::TileId kWild = 100;
    // The wildcard comes from the shared configuration and is honoured under the rule word set
    // below; the second one is set to -1 so that a single tile counts.
    config.Block().summary.wild_card = kWild;
    config.Block().summary.second_wild_card = -1;
    table.rule_flags = 0x1; // a rule word that knows wildcards
    // Five tiles in records 1 to 5 and none in record 0, which is filled by hand next.
    UseHand(3, 5, false);
    MJTile& drawn = table.Hand(3)[0];
    drawn.nTile = kWild;
    drawn.bUsed = 1;
    drawn.bInHand = 1;
    // Called once record 0 holds the wildcard, as it is the drawn tile that flashes.
    table.ShowWildcardDraw();
    gdi_test::RecordingDc dc(log);
    table.DrawHand(dc, 3);
    ASSERT_FALSE(Copies().empty());
    EXPECT_TRUE(Is(Copies().back(), SkinBitmap::kJoker)) << "record 0, drawn last, flashes";

    // Moves the tile from record 0 to the first free record after the five, which is 6. At 600 -
    // 42 * 6 - 54 = 294 that is the left end of the row.
    table.InsertDrawnTile(3);
    const MJTile& kept = table.Hand(3)[6];
    ASSERT_EQ(kept.nTile, kWild);
    ASSERT_TRUE(kept.bUsed && kept.bInHand);
    log.clear();
    table.DrawHand(dc, 3);
    const auto copies = Copies();
    // Five tiles and the kept one; record 0 is empty again and adds no copy.
    ASSERT_EQ(copies.size(), 6u);
    const Rect area = table.GetSeatRect(3);
    // The own row is drawn from the highest record down, so the kept tile in record 6 is the first
    // copy.
    EXPECT_EQ(copies.front().rect, At(area.left + kept.nX, area.top + kept.nY, 42, 60));
    EXPECT_TRUE(Is(copies.front(), SkinBitmap::kLarge1));
    EXPECT_EQ(copies.front().src_x, table.GetTilePicture(kWild) * 42);
    // The joker picture has to be gone from the whole row, not just from the kept tile.
    for (const Call& c : copies) {
        EXPECT_FALSE(Is(c, SkinBitmap::kJoker));
    }
}

TEST_F(GdiTableFixture, MeldsLieFaceUpWithTheTurnedTileAndConcealedKongsFaceDown)
{
    // The own pong of the left player's discard: its first row tile turns (direction 0), 4 lower.
    table::MJMeldRecord pong;
    pong.chair = host.chair;
    pong.source_chair = table.SeatToChair(0);
    pong.claimed = 40;
    // A pong takes two tiles from the player's own hand and one discard, so the third place holds
    // kNoTile.
    pong.hand = { 41, 42, table::kNoTile };
    UseHand(3, 13, false);
    table.PlacePongMeld(3, pong);
    table::MJMeldRecord kong;
    kong.chair = table.SeatToChair(1);
    // The source is the player's own chair: no discard was taken for a concealed kong, so nothing
    // turns.
    kong.source_chair = kong.chair;
    kong.claimed = 80;
    kong.hand = { 81, 82, 83 };
    table.PlaceConcealedKong(1, kong);
    gdi_test::RecordingDc dc(log);
    table.DrawHand(dc, 3);
    table.DrawHand(dc, 1);
    const Rect own = table.GetSeatRect(3);
    const int y3 = table.GetHandRowY(3);
    const auto copies = Copies();
    // Looks a copy up by its rectangle, because this test checks places and pictures and leaves
    // the drawing order to others.
    auto find = [&](const Rect& r) {
        return std::find_if(copies.begin(), copies.end(), [&](const Call& c) { return c.rect == r; });
    };
    // Turned tile: direction 0 (MJ_MIDDLE2, 33 x 32) at x 0, 4 pixels lower, with the taken tile.
    const auto turned = find(At(own.left, own.top + y3 + 4, 33, 32));
    ASSERT_NE(turned, copies.end());
    EXPECT_TRUE(Is(*turned, SkinBitmap::kMiddle2));
    EXPECT_EQ(turned->src_x, table.GetTilePicture(40) * 33);
    // The upright tiles follow the 33 wide turned one: 0 + 33 = 33, then 33 + 26 = 59.
    for (const int x : { 33, 59 }) {
        const auto t = find(At(own.left + x, own.top + y3, 26, 36));
        ASSERT_NE(t, copies.end()) << x;
        EXPECT_TRUE(Is(*t, SkinBitmap::kMiddle3));
    }
    // The top player's concealed kong: three backs in the row (MJ_BACK1) and the fourth on top.
    const Rect top = table.GetSeatRect(1);
    // Counts the backs at the height of the row, which leaves out the fourth tile, as that one
    // lies higher.
    const int backs = static_cast<int>(std::count_if(copies.begin(), copies.end(), [&](const Call& c) {
        return Is(c, SkinBitmap::kBack1) && c.rect.top == top.top + table.GetHandRowY(1);
    }));
    EXPECT_EQ(backs, 3);
}

// A pong of every seat from every other seat: each meld tile drawn at its place from the strip of
// its direction (MJ_MIDDLE0 shows direction 2, 1 shows 3, 2 shows 0, 3 shows 1), the turned one
// sideways, nothing turned for the opposite seat's discard.
TEST_F(GdiTableFixture, PongTilesOfEverySeatFromEverySourceWithTheTurnedOne)
{
    // Indexed by nDir, so the strip numbers are rotated by two against the directions.
    const SkinBitmap kByDirection[4] { SkinBitmap::kMiddle2, SkinBitmap::kMiddle3, SkinBitmap::kMiddle0,
                                       SkinBitmap::kMiddle1 };
    for (int seat = 0; seat < 4; ++seat) {
        for (int source = 0; source < 4; ++source) {
            if (source == seat) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "seat " << seat << " from " << source);
            // Takes the previous pair's meld off the table; otherwise its tiles would still be in
            // the hand and be drawn too.
            table.ClearTable();
            log.clear();
            table::MJMeldRecord pong;
            pong.chair = table.SeatToChair(seat);
            pong.source_chair = table.SeatToChair(source);
            pong.claimed = 50;
            pong.hand = { 51, 52, table::kNoTile };
            table.PlacePongMeld(seat, pong);
            gdi_test::RecordingDc dc(log);
            table.DrawHand(dc, seat);
            const Rect area = table.GetSeatRect(seat);
            int turned = 0;
            // The first meld of a hand occupies records 15 to 17; record 14 is the place of a
            // kong's fourth tile.
            for (int k = 15; k <= 17; ++k) {
                const MJTile& r = table.Hand(seat)[k];
                // A seat's upright tiles have direction (seat + 2) % 4, so another value marks the
                // turned one. For seat 3 that is 1, and the tile taken from seat 0 has 0.
                const bool sideways = r.nDir != (seat + 2) % 4;
                turned += sideways ? 1 : 0;
                // Even directions use cells of 33 x 32, odd ones 26 x 36. The width also scales
                // the source offset below.
                const int w = r.nDir % 2 == 0 ? 33 : 26;
                const int h = r.nDir % 2 == 0 ? 32 : 36;
                const auto copies = Copies();
                const auto it = std::find_if(copies.begin(), copies.end(), [&](const Call& c) {
                    return c.rect == At(area.left + r.nX, area.top + r.nY, w, h);
                });
                ASSERT_NE(it, copies.end()) << k;
                EXPECT_TRUE(Is(*it, kByDirection[r.nDir])) << k;
                EXPECT_EQ(it->src_x, table.GetTilePicture(r.nTile) * w) << k;
            }
            // Seat 0 with a discard from seat 2 turns nothing; from seat 1 or 3 exactly one tile
            // turns.
            EXPECT_EQ(turned, source == (seat + 2) % 4 ? 0 : 1);
        }
    }
}

// A pong of every seat upgraded to a kong: the fourth tile lies on the middle row tile, 11 pixels
// higher, and is drawn after the whole row, so it covers the row and not the other way round.
TEST_F(GdiTableFixture, AnUpgradedKongsFourthTileIsDrawnLastOverTheMiddleTile)
{
    for (int seat = 0; seat < 4; ++seat) {
        SCOPED_TRACE(testing::Message() << "seat " << seat);
        table.ClearTable();
        table::MJMeldRecord pong;
        pong.chair = table.SeatToChair(seat);
        pong.source_chair = table.SeatToChair((seat + 2) % 4); // nothing turns
        pong.claimed = 41;                                     // 41, 50, 59 and 68 are one kind
        pong.hand = { 50, 59, table::kNoTile };
        table.PlacePongMeld(seat, pong);
        // The row's three places before the upgrade, in row order; the middle one in the middle.
        const Rect area = table.GetSeatRect(seat);
        std::vector<Rect> row;
        // The places are noted before the upgrade, so the checks also show that the upgrade leaves
        // the three row tiles where they were. Record 16 is in the middle whichever way the row is
        // read.
        for (int k = 17; k >= 15; --k) {
            const MJTile& r = table.Hand(seat)[k];
            const int w = r.nDir % 2 == 0 ? 33 : 26;
            const int h = r.nDir % 2 == 0 ? 32 : 36;
            row.push_back(At(area.left + r.nX, area.top + r.nY, w, h));
        }
        // The upgrade adds a single tile of the player's own: the source becomes the own chair, 68
        // is the added tile, and no further hand tiles are named.
        table::MJMeldRecord up = pong;
        up.source_chair = pong.chair;
        up.claimed = 68;
        up.hand = { table::kNoTile, table::kNoTile, table::kNoTile };
        table.PlaceUpgradedKong(seat, up);
        // The kind of the meld is written to all four records, the three older ones included, so
        // none of them is still marked as a pong.
        for (int k = 14; k <= 17; ++k) {
            EXPECT_EQ(table.Hand(seat)[k].nMeld, table::kMeldUpgradedKong) << k;
        }
        // Keeps the copies down to those of the DrawHand call below, so that an index in the list
        // is a place in the drawing order.
        log.clear();
        gdi_test::RecordingDc dc(log);
        table.DrawHand(dc, seat);
        const auto copies = Copies();
        auto index_of = [&](const Rect& r) {
            const auto it =
                std::find_if(copies.begin(), copies.end(), [&](const Call& c) { return c.rect == r; });
            // -1 stands for a rectangle that was not drawn; the assertions reject it before it is
            // used as an index.
            return it == copies.end() ? -1 : static_cast<int>(it - copies.begin());
        };
        const Rect middle = row[1];
        // The same size as the middle tile and 11 higher, so most of the row tile is covered.
        const Rect fourth { middle.left, middle.top - 11, middle.right, middle.bottom - 11 };
        const int on_top = index_of(fourth);
        ASSERT_GE(on_top, 0);
        EXPECT_EQ(copies[static_cast<std::size_t>(on_top)].src_x, table.GetTilePicture(68) * fourth.width());
        for (const Rect& r : row) {
            const int at = index_of(r);
            ASSERT_GE(at, 0);
            EXPECT_LT(at, on_top) << "a row tile drawn over the fourth";
        }
    }
}

TEST_F(GdiTableFixture, RiverDrawOrdersPutTheNearerRecordsOnTop)
{
    // Reads the drawing order back from the copies: the source offset divided by the cell width is
    // the number of the picture, and the tile held by record n is n.
    auto order_of = [&](int seat) {
        log.clear();
        FillRiver(seat, 36, 0);
        gdi_test::RecordingDc dc(log);
        table.DrawRiver(dc, seat);
        std::vector<int> records;
        for (const Call& c : Copies()) {
            const int picture = c.src_x / c.rect.width();
            records.push_back(picture); // tile id n has the picture of record n here
        }
        return records;
    };
    // Tile ids 0..35 have pictures 0..8 repeating per suit; compare by the tile each record holds.
    auto pictures = [&](std::vector<int> records) {
        for (int& r : records) {
            r = table.GetTilePicture(r);
        }
        return records;
    };
    std::vector<int> ascending(36);
    std::iota(ascending.begin(), ascending.end(), 0);
    std::vector<int> top;
    // Seat 1's records 10 to 19 lie at y 0 and records 0 to 9 at y 25. Tiles are 36 high, so the
    // front row covers 11 pixels of the back one and has to follow it: 10, 0, 11, 1 and so on.
    for (int i = 0; i < 10; ++i) {
        top.push_back(10 + i);
        top.push_back(i);
    }
    for (int i = 20; i < 36; ++i) {
        top.push_back(i);
    }
    std::vector<int> right;
    // Seat 2's records climb the screen, record 0 at y 189 and record 9 at 0. Counting down draws
    // from the top, so each tile covers the lower edge of the one above; the upper layers follow
    // as 28 to 20 and 35 to 29.
    for (int i = 19; i >= 0; --i) {
        right.push_back(i);
    }
    for (int i = 28; i >= 20; --i) {
        right.push_back(i);
    }
    for (int i = 35; i >= 29; --i) {
        right.push_back(i);
    }
    // Seats 0 and 3 need no special order: seat 0's rows run down the screen, and seat 3's second
    // row lies below its first.
    EXPECT_EQ(order_of(0), pictures(ascending));
    EXPECT_EQ(order_of(1), pictures(top));
    EXPECT_EQ(order_of(2), pictures(right));
    EXPECT_EQ(order_of(3), pictures(ascending));
    // Each river with its own strip and cell size.
    log.clear();
    gdi_test::RecordingDc dc(log);
    table.DrawRiver(dc, 1);
    EXPECT_TRUE(Is(Copies().front(), SkinBitmap::kMiddle1));
    const Rect river = table.GetRiverRect(1);
    // Seat 1's river is still full from the call above, and its drawing starts with record 10.
    const MJTile& first = table.m_rivers[1][10];
    EXPECT_EQ(Copies().front().rect, At(river.left + first.nX, river.top + first.nY, 26, 36));
}

TEST_F(GdiTableFixture, WallDrawsSeatsOneTwoThreeZeroLowerTileFirstAndTheIndicatorLast)
{
    table.SetWallUsed(1);
    const int start1 = table.GetWallStart(1);
    // One record is turned face up so that the first two copies tell the two tiles of a stack
    // apart by their strips.
    table.m_wall[start1 + 1].nFace = 1;
    table.m_wall[start1 + 1].nTile = 30;
    gdi_test::RecordingDc dc(log);
    table.DrawWall(dc);
    const auto copies = Copies();
    // Four sides of 19 stacks with two tiles each make 152 copies.
    ASSERT_EQ(copies.size(), 152u);
    // Seat 1 first: stack 0's second record (face up here) under its first.
    EXPECT_EQ(copies[0].rect, table.GetWallTileRect(start1 + 1));
    EXPECT_EQ(copies[1].rect, table.GetWallTileRect(start1));
    EXPECT_TRUE(Is(copies[0], SkinBitmap::kSmall1));
    EXPECT_EQ(copies[0].src_x, table.GetTilePicture(30) * 17);
    EXPECT_TRUE(Is(copies[1], SkinBitmap::kSmallBack1));
    // Seat 0 last, from its last stack down, in 22 x 23 cells.
    const int start0 = table.GetWallStart(0);
    const Rect w0 = table.GetWallRect(0);
    const MJTile& last_second = table.m_wall[start0 + 2 * 18 + 1];
    // Seat 0's 38 tiles are the last ones, so they start at 152 - 38 = 114 with stack 18, the
    // topmost. The cell is spelled out here because a side wall's tile rectangle is 13 high while
    // its picture is 23.
    EXPECT_EQ(copies[152 - 38].rect, At(w0.left + last_second.nX, w0.top + last_second.nY, 22, 23));
    EXPECT_TRUE(Is(copies.back(), SkinBitmap::kSmallBack0));
    const MJTile& first = table.m_wall[start0];
    EXPECT_EQ(copies.back().rect, At(w0.left + first.nX, w0.top + first.nY, 22, 23));
}

TEST_F(GdiTableFixture, PendingTileShowsItsPictureOrTheWinPicture)
{
    table.m_pending[2].bUsed = 1;
    table.m_pending[2].nTile = 50;
    table.m_pending[0].bUsed = 1;
    // A win needs no tile number: the flag alone selects the win picture.
    table.m_pending[0].bWin = 1;
    gdi_test::RecordingDc dc(log);
    for (int s = 0; s < 4; ++s) {
        table.DrawPendingTile(dc, s);
    }
    const auto copies = Copies();
    // All four seats are asked and the two unused records draw nothing. The copies follow the
    // seats, so seat 0 comes first although its record was filled last.
    ASSERT_EQ(copies.size(), 2u);
    const Rect p0 = table.GetPendingTileRect(0);
    EXPECT_TRUE(Is(copies[0], SkinBitmap::kHu));
    EXPECT_EQ(copies[0].rect, At(p0.left, p0.top, 42, 60));
    EXPECT_TRUE(Is(copies[1], SkinBitmap::kLarge1));
    EXPECT_EQ(copies[1].src_x, table.GetTilePicture(50) * 42);
}

TEST_F(GdiTableFixture, FlowersOfTheRightSeatGoLastFirst)
{
    table.flower_slots_answer = 8;
    table.LayoutFlowers();
    for (int i = 0; i < 3; ++i) {
        table.m_flowers[2][i].bUsed = 1;
        table.m_flowers[2][i].nTile = 136 + i;
    }
    gdi_test::RecordingDc dc(log);
    table.DrawFlowers(dc, 2);
    const auto copies = Copies();
    ASSERT_EQ(copies.size(), 3u);
    // Record 0 is the lowest, at 7 * 21 = 147, and record 2 lies above it at 105. Drawing 138
    // first and 136 last lets each tile cover the edge of the one above.
    EXPECT_EQ(copies[0].src_x, table.GetTilePicture(138) * 33);
    EXPECT_EQ(copies[2].src_x, table.GetTilePicture(136) * 33);
    EXPECT_TRUE(Is(copies[0], SkinBitmap::kMiddle2));
}

TEST_F(GdiTableFixture, StandaloneModeOutlinesEveryArea)
{
    services.standalone = 1;
    gdi_test::RecordingDc dc(log);
    table.PaintTable(dc);
    std::vector<std::pair<Rect, gdi::ColorRef>> frames;
    for (const Call& c : gdi_test::CallsOf(log, Op::kFrameRect)) {
        frames.emplace_back(c.rect, c.colour);
    }
    // Looks for a frame anywhere in the list, so the order of the outlines is left open.
    auto has = [&](const Rect& r, gdi::ColorRef colour) {
        return std::find(frames.begin(), frames.end(), std::pair(r, colour)) != frames.end();
    };
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(has(table.GetRiverRect(s), 0xFFFFFF));
        EXPECT_TRUE(has(table.GetFlowerAreaRect(s), 0xFFFFFF));
        EXPECT_TRUE(has(table.GetWallRect(s), 0x326464));
        // The own row has its own colour, so it can be told from the other three.
        EXPECT_TRUE(has(table.GetSeatRect(s), s == 3 ? 0x00FF00u : 0x0000FFu));
    }
    // The same table is painted again, which shows that the flag is read at each paint and not
    // kept from the first.
    services.standalone = 0;
    log.clear();
    table.PaintTable(dc);
    EXPECT_TRUE(gdi_test::CallsOf(log, Op::kFrameRect).empty());
}

} // namespace
} // namespace gditest
