/*
 * Checks the wall as positions, sides and seats: how many two-tile stacks a side has, which side a
 * seat faces, and how a hand in progress is rebuilt from the server's summary. The restore tests
 * write their input into the config block, call the restore method and then read the table's
 * records. ClearTable runs before each restore, so the records start from a known state. The
 * flowers are restored the same way, from the meld block.
 */
#include "TableFixtures.h"
#include "rules/MJTile.h"

#include <gtest/gtest.h>

using namespace table;
using namespace tabletest;

namespace {

class Wall : public ::testing::Test
{
protected:
    void SetUp() override { host.config = &config; }
    rules::StateSummary& summary() { return config.Block().summary; }
    std::array<int, 4> stacks()
    {
        // No case expects a 9, so the zeros for refused input prove that GetWallSideStacks writes
        // its result even then.
        std::array<int, 4> out { 9, 9, 9, 9 };
        table.GetWallSideStacks(out);
        return out;
    }
    int used_wall_records() const
    {
        int n = 0;
        for (int i = 0; i < 136; ++i) {
            n += table.m_wall[i].bUsed;
        }
        return n;
    }

    FakeHost host;
    TestConfig config { host };
    TestTable table { host };
};

} // namespace

TEST_F(Wall, StacksPerSide)
{
    struct Case
    {
        int tiles, sides;
        std::array<int, 4> stacks;
    };
    // Half the tile total is the number of stacks to share out: 134 tiles are 67 stacks, 17 + 17 +
    // 17 + 16. With three sides index 2 stays empty, so 136 tiles are 68 stacks as 23 + 22 + 23.
    // An odd total or five sides gives all zeros.
    const Case cases[] = {
        { 136, 4, { 17, 17, 17, 17 } }, { 152, 4, { 19, 19, 19, 19 } }, { 134, 4, { 17, 17, 17, 16 } },
        { 132, 4, { 17, 16, 17, 16 } }, { 130, 4, { 17, 16, 16, 16 } }, { 135, 4, { 0, 0, 0, 0 } },
        { 136, 3, { 23, 22, 0, 23 } },  { 132, 3, { 22, 22, 0, 22 } },  { 134, 3, { 23, 22, 0, 22 } },
        { 136, 5, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        table.tile_total_answer = c.tiles;
        table.SetSeatParam2(c.sides);
        EXPECT_EQ(stacks(), c.stacks) << c.tiles << " tiles, " << c.sides << " sides";
    }
}

TEST_F(Wall, SidesInFrontOfTheSeats)
{
    host.chair = 2;
    table.tile_total_answer = 134; // sides 17, 17, 17, 16
    // Own chair 2: seats 0..3 face sides 2, 3, 0, 1.
    EXPECT_EQ(table.GetWallStacks(0), 17);
    EXPECT_EQ(table.GetWallStacks(1), 16);
    // A start is a tile position, two for each stack on the lower-numbered sides. Seat 0 faces
    // side 2, so it starts at 68.
    EXPECT_EQ(table.GetWallStart(0), 2 * (17 + 17));
    EXPECT_EQ(table.GetWallStart(1), 2 * (17 + 17 + 17));
    EXPECT_EQ(table.GetWallStart(2), 0);
    EXPECT_EQ(table.GetWallStart(3), 2 * 17);

    table.SetChairCount(3);
    table.SetSeatParam2(3);
    table.tile_total_answer = 136; // sides 23, 22, 0, 23
    // With three chairs seat 1 faces no wall, and seats 0, 2 and 3 go round sides 0, 1 and 3
    // beginning at the own chair's side. Own chair 1 puts seat 0 at side 1 (start 2 * 23 = 46),
    // seat 2 at side 3 (2 * 45 = 90) and seat 3 at side 0.
    const std::array<std::array<int, 4>, 3> by_chair_stacks {
        { { 23, 0, 22, 23 }, { 22, 0, 23, 23 }, { 23, 0, 23, 22 } }
    };
    const std::array<std::array<int, 4>, 3> by_chair_starts {
        { { 0, 0, 46, 90 }, { 46, 0, 90, 0 }, { 90, 0, 0, 46 } }
    };
    for (int own = 0; own < 3; ++own) {
        host.chair = own;
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(table.GetWallStacks(seat), by_chair_stacks[own][seat]) << own << "/" << seat;
            EXPECT_EQ(table.GetWallStart(seat), by_chair_starts[own][seat]) << own << "/" << seat;
        }
    }
    host.chair = 5;
    EXPECT_EQ(table.GetWallStacks(0), 0);
    EXPECT_EQ(table.GetWallStart(3), 0);
    // In C++ (-3 + 1) % 4 is -2, which would index before the first side.
    table.SetChairCount(4);
    table.SetSeatParam2(4);
    host.chair = -3; // a bad own chair is never used in (chair + seat) mod 4
    EXPECT_EQ(table.GetWallStacks(1), 0);
    EXPECT_EQ(table.GetWallStart(1), 0);
    EXPECT_EQ(table.GetWallStacks(4), 0);
}

TEST_F(Wall, LayoutFillsEveryPositionOnce)
{
    for (const int own : { 0, 1, 2, 3 }) {
        host.chair = own;
        table.LayoutWall();
        table.SetWallUsed(1);
        std::array<int, 4> per_side {};
        for (int i = 0; i < 136; ++i) {
            ++per_side[table.m_wall[i].nSide];
        }
        // Four sides of 17 two-tile stacks are 34 positions each, whichever chair is the own one.
        EXPECT_EQ(per_side, (std::array<int, 4> { 34, 34, 34, 34 })) << "own chair " << own;
        EXPECT_EQ(table.m_wall[136].bUsed, 0) << "records past the tile total stay unused";
    }
}

TEST_F(Wall, RestoreMarksDrawnPositionsAndTheIndicator)
{
    table.ClearTable();
    // The head draws from wall_start up to but not including next_draw_pos, here 53 - 40 = 13
    // tiles.
    summary().wall_start = 40;
    summary().indicator_pos = 30;
    summary().indicator_tile = 77;
    summary().tail_counter = 3;
    summary().next_draw_pos = 53;
    table.RestoreWall();
    EXPECT_EQ(table.m_wall[30].nFace, kFaceUp);
    EXPECT_EQ(table.m_wall[30].nTile, 77);
    // The head took 40..52; the tail took 38, 39 and 36 (pairs counted back from the start).
    for (int i = 40; i < 53; ++i) {
        EXPECT_EQ(table.m_wall[i].bUsed, 0) << i;
    }
    EXPECT_EQ(table.m_wall[53].bUsed, 1);
    for (const int tail : { 38, 39, 36 }) {
        EXPECT_EQ(table.m_wall[tail].bUsed, 0) << tail;
    }
    EXPECT_EQ(table.m_wall[37].bUsed, 1);
    EXPECT_EQ(used_wall_records(), 136 - 13 - 3);
}

TEST_F(Wall, RestoreClampsWhatTheServerSends)
{
    RecordingLog log;
    table.ClearTable();
    summary().wall_start = -50;
    summary().indicator_pos = 500;
    summary().indicator_tile = 5;
    summary().tail_counter = 1000000;
    summary().next_draw_pos = 9999;
    table.RestoreWall(); // ends, stays inside the wall
    EXPECT_EQ(used_wall_records(), 0);
    EXPECT_TRUE(log.Mentions("财神位置500"));
    EXPECT_TRUE(log.Mentions("牌尾摸牌数1000000"));

    // The first tail position is the indicator's: the draw skips it and the counter jumps past the
    // count of 1. The restore still ends.
    table.ClearTable();
    // Counting back from 0 wraps round to the pair 134 and 135. With next_draw_pos equal to
    // wall_start the head has taken nothing, so 135 is the only tile gone.
    summary().wall_start = 0;
    summary().indicator_pos = 134;
    summary().tail_counter = 1;
    summary().next_draw_pos = 0;
    table.RestoreWall();
    EXPECT_EQ(used_wall_records(), 135);
    EXPECT_EQ(table.m_wall[134].bUsed, 1);
    EXPECT_EQ(table.m_wall[135].bUsed, 0);
}

TEST_F(Wall, IndicatorRectangleOnlyWhileShownFaceUp)
{
    table.ClearTable();
    summary().indicator_pos = 30;
    EXPECT_EQ(table.GetIndicatorRect(), engine::Rect {}) << "face down";
    EXPECT_EQ(table.GetIndicatorTileRect(), engine::Rect {});
    table.m_wall[30].nFace = kFaceUp;
    const engine::Rect tile = table.GetIndicatorRect();
    EXPECT_EQ(tile, table.GetWallTileRect(30));
    const engine::Rect large = table.GetIndicatorTileRect();
    EXPECT_EQ(large.width(), 54);
    EXPECT_EQ(large.height(), 77);
    // Comparing left + right compares doubled centres and avoids halves. If the widths differ by
    // an odd number, the large rectangle sits half a pixel to the right: for a difference of 3,
    // left moves out by 1 and right by 2.
    EXPECT_EQ(large.left + large.right, tile.left + tile.right + (54 - tile.width()) % 2);
    table.m_wall[30].bUsed = 0;
    EXPECT_EQ(table.GetIndicatorRect(), engine::Rect {}) << "taken";
    summary().indicator_pos = 136;
    EXPECT_EQ(table.GetIndicatorRect(), engine::Rect {});
}

TEST_F(Wall, FlowersRestoreStopsAtTheEndMark)
{
    host.chair = 1;
    table.ClearTable();
    rules::MeldBlock& state = config.Block().melds;
    for (int c = 0; c < 4; ++c) {
        // Id 0 is a real tile, so a list has to end with -1 and not with zeros.
        std::fill(std::begin(state.flowers[c]), std::end(state.flowers[c]), -1);
    }
    state.flowers[2][0] = 136;
    state.flowers[2][1] = 137;
    state.flower_counts[2] = 5; // more than listed: stops at the first -1
    state.flowers[1][0] = 140;
    state.flower_counts[1] = 99;
    table.RestoreFlowers();
    EXPECT_EQ(table.CountFlowers(0), 2) << "chair 2 sits at seat 0";
    EXPECT_EQ(table.m_flowers[0][1].nTile, 137);
    EXPECT_EQ(table.m_flowers[0][2].bUsed, 0);
    // The own chair 1 lands at seat 3, and its count of 99 still yields the one listed flower.
    EXPECT_EQ(table.CountFlowers(3), 1);
}
