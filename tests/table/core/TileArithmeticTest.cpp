/*
 * Checks how a tile id turns into suit, value, picture and sort kind, and how the table's
 * wildcard, claim and list answers come out. The first two tests call free functions and need no
 * table. The others use a TestTable, whose wildcard and chow answers depend on two inputs the
 * tests change between checks: the summary fields in the TestConfig block and the table's own
 * rule_flags.
 */
#include "table/core/TileArithmetic.h"
#include "TableFixtures.h"

#include <gtest/gtest.h>

using namespace table;
using namespace tabletest;

TEST(TileArithmetic, SuitValuePictureAndKindByRange)
{
    struct Case
    {
        TileId id;
        int suit, value, picture, kind;
    };
    // Each kind here is suit * 10 + value: id 71 gives 1 * 10 + 9 = 19, and id 152 gives -1 * 10 +
    // 0 = -10. Ids below 0 still report suit 0, so it is the value 0, not the suit, that marks an
    // id as no tile.
    const Case cases[] = {
        { 0, 0, 1, 0, 1 },       { 35, 0, 9, 8, 9 },    { 36, 1, 1, 9, 11 },   { 71, 1, 9, 17, 19 },
        { 72, 2, 1, 18, 21 },    { 107, 2, 9, 26, 29 }, { 108, 3, 1, 27, 31 }, { 135, 3, 7, 33, 37 },
        { 136, 4, 1, 34, 41 },   { 143, 4, 8, 41, 48 }, { 144, 5, 1, 42, 51 }, { 147, 5, 4, 45, 54 },
        { 148, 5, 5, 46, 55 },   { 150, 5, 7, 46, 57 }, { 151, 5, 8, 46, 58 }, { 152, -1, 0, 0, -10 },
        { 200, -1, 0, 46, -10 }, { -1, 0, 0, 46, 0 },   { -7, 0, 0, 46, 0 },   { 9999, -1, 0, 0, -10 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tile_suit(c.id), c.suit) << c.id;
        EXPECT_EQ(tile_value(c.id), c.value) << c.id;
        EXPECT_EQ(tile_picture(c.id), c.picture) << c.id;
        EXPECT_EQ(tile_own_kind(c.id), c.kind) << c.id;
    }
}

TEST(TileArithmetic, SameKindTiles)
{
    EXPECT_EQ(same_kind_tiles(13), (std::array<TileId, 4> { 4, 13, 22, 31 }));
    EXPECT_EQ(same_kind_tiles(100), (std::array<TileId, 4> { 73, 82, 91, 100 }));
    EXPECT_EQ(same_kind_tiles(121), (std::array<TileId, 4> { 114, 121, 128, 135 }));
    // A flower has no copies, so id 140 stands alone and the unused places hold -1.
    EXPECT_EQ(same_kind_tiles(140), (std::array<TileId, 4> { 140, -1, -1, -1 }));
    EXPECT_EQ(same_kind_tiles(200), (std::array<TileId, 4> { -1, -1, -1, -1 }));
    EXPECT_EQ(same_kind_tiles(-1), (std::array<TileId, 4> { -1, -1, -1, -1 }));
}

namespace {

class TableTiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.config = &config;
        // wild_card holds a tile id, not a kind: id 4 is value 5 of suit 0, which is kind 5.
        config.Block().summary.wild_card = 4; // 五万 is the wildcard
        config.Block().summary.second_wild_card = -1;
    }
    FakeHost host;
    TestConfig config { host };
    TestTable table { host };
};

} // namespace

TEST_F(TableTiles, SubstituteSortsAsTheWildcardUnlessConfigured)
{
    EXPECT_EQ(table.GetTileKind(143), 48);
    EXPECT_EQ(table.GetTileKind(144), 51);
    EXPECT_EQ(table.GetTileKind(114), 5) << "白 stands in for the wildcard 五万";
    EXPECT_EQ(table.GetTileKind(113), 36);
    config.Block().summary.rule80000000 = 1;
    EXPECT_EQ(table.GetTileKind(114), 37);
    config.Block().summary.rule80000000 = 0;
    config.Block().summary.wild_card = -1;
    EXPECT_EQ(table.GetTileKind(114), 37) << "without a wildcard the substitute keeps its kind";
}

TEST_F(TableTiles, WildcardsFollowTheRuleFlags)
{
    EXPECT_FALSE(table.IsWildTile(13)) << "this game's rule word knows no wildcards";
    table.rule_flags = 0x1;
    // Id 13 is another copy of the wildcard id 4 (4 + 9), so the match goes by kind and not by id.
    EXPECT_TRUE(table.IsWildTile(13));
    EXPECT_FALSE(table.IsWildTile(14));
    EXPECT_TRUE(table.IsWildSubstituteTile(128));
    EXPECT_TRUE(table.IsFlowerTile(136));
    EXPECT_FALSE(table.IsFlowerTile(135));
    EXPECT_EQ(table.GetOtherSameKindTiles(22), (std::array<TileId, 3> { 4, 13, 31 }));
}

TEST_F(TableTiles, ClaimTestsOnTheHandList)
{
    TileList hand = EmptyTileList();
    const TileId ids[] = { 0, 9, 18, 37, 38, 50, 60, 70 };
    std::copy(std::begin(ids), std::end(ids), hand.begin());
    TileList out;
    // Ids 0, 9 and 18 are three copies of one tile and 27 is the fourth. The reused out list holds
    // 2 tiles and then 3, not 5, so a claim test does not add to what an earlier one left there.
    EXPECT_EQ(table.CanPong(hand, 27, out), 1);
    EXPECT_EQ(table.CountTiles(out), 2);
    EXPECT_EQ(table.CanKong(hand, 27, out), 1);
    EXPECT_EQ(table.CountTiles(out), 3);
    EXPECT_EQ(table.CanPong(hand, 1, out), 0);
    EXPECT_EQ(table.CanChow(hand, 39, out), 0) << "this game's rule word forbids the chow test";
    table.rule_flags = 0;
    EXPECT_EQ(table.CanChow(hand, 39, out), 1) << "二三 of suit 1 with 四";
    EXPECT_EQ(out[0], 37);
    EXPECT_EQ(out[1], 38);
    EXPECT_EQ(table.CanChow(hand, 108, out), 0) << "no chow of winds";
}

TEST_F(TableTiles, TileLists)
{
    TileList list = EmptyTileList();
    list[0] = 5;
    list[3] = 5;
    list[7] = 9;
    EXPECT_EQ(table.CountTiles(list), 3);
    // Removal drops both entries equal to 5, in slots 0 and 3, and counting copes with the gaps.
    table.RemoveFromTileList(list, 5);
    EXPECT_EQ(table.CountTiles(list), 1);
    table.ClearTileList(list);
    EXPECT_EQ(table.CountTiles(list), 0);
}
