/*
 * Checks how the table config stores the server's records and answers from them. The tests write
 * ints at fixed offsets into byte buffers, pass them to SetTableInfo, StoreGameData or SetResult,
 * and compare the getters or the raw game data block with what was written. A table info or result
 * record below its full size is refused, while StoreGameData copies as much as came and fits. The
 * record line needs both records: the round number comes from one, the winners from the other. The
 * last test uses the base class CMJTableConfig, which has no storage.
 */
#include "TableFixtures.h"
#include "table/core/CQuliTableConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace table;
using tabletest::FakeHost;

namespace {

// Little-endian ints written at byte offsets, as the server lays them out.
struct RecordBytes
{
    std::vector<std::uint8_t> data;
    explicit RecordBytes(std::size_t size) : data(size, 0) {}
    // Stores the low byte first on any machine. An offset past the end makes at() throw, which
    // fails the test, and the returned reference lets calls be chained.
    RecordBytes& put(std::size_t offset, std::int32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            data.at(offset + i) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
        }
        return *this;
    }
};

// Copies the four bytes because an offset into a byte block need not be aligned for an int.
// Nothing checks the range: offset + 4 must lie within the span.
std::int32_t get(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// A full new-round message, its values mostly different so that a getter reading the wrong offset
// shows up. The summary takes 196 bytes, then come four tile counts, 32 own tiles at 212, 36
// flower places per chair at 340 and four flower counts at 916, which ends at 932.
RecordBytes new_round_record()
{
    RecordBytes b(CMJTableConfig::kNewRoundBytes);
    // The 0x101 at 56 sets bits 0 and 8 of the state word, so IsHandRunning and IsStateBit8 both
    // answer true.
    b.put(32, 7).put(36, 500).put(40, 20).put(44, 1).put(48, 3).put(52, 2).put(56, 0x101).put(60, 0x55);
    b.put(72, 20).put(76, 76).put(84, 1).put(88, 88);
    b.put(92, 3).put(96, 4).put(100, 5).put(104, 6);
    b.put(108, 1).put(112, 1).put(116, 1).put(120, 0).put(124, 1);
    b.put(128, 40).put(132, 60).put(136, 5).put(140, -1).put(144, 4).put(148, 2).put(152, 93);
    b.put(156, 8).put(160, 2);
    const std::int32_t counts[4] = { 13, 14, 13, 13 };
    for (int c = 0; c < 4; ++c) {
        b.put(196 + 4 * c, counts[c]);
    }
    for (int i = 0; i < 32; ++i) {
        // Fourteen even ids, 0 to 26, then -1 as the end mark.
        b.put(212 + 4 * i, i < 14 ? i * 2 : -1);
    }
    for (int c = 0; c < 4; ++c) {
        for (int j = 0; j < 36; ++j) {
            // Chair c gets c flowers, each with the id 136 + c: none for chair 0, two of 138 for
            // chair 2.
            b.put(340 + 144 * c + 4 * j, j < c ? 136 + c : -1);
        }
        b.put(916 + 4 * c, c);
    }
    return b;
}

// A result message whose announced entry count and number of entries sent are separate, so that
// they can disagree. Chair c holds 5 + c tiles numbered from 10 * c, which gives chair 3 the ids
// 30 to 37. The int at 680 is what GetWinnerChair answers.
RecordBytes result_record(int entries_announced, int entries_sent)
{
    RecordBytes b(CMJTableConfig::kResultBytes + entries_sent * CMJTableConfig::kResultEntryBytes);
    b.put(724, entries_announced).put(680, 1);
    for (int e = 0; e < entries_sent; ++e) {
        // The first int of an entry is its chair. The step of 172 must equal kResultEntryBytes,
        // which sized the buffer, or the later entries are read from the wrong place.
        b.put(CMJTableConfig::kResultBytes + e * 172, 100 + e);
    }
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 32; ++i) {
            b.put(848 + 128 * c + 4 * i, i < 5 + c ? 10 * c + i : -1);
        }
    }
    return b;
}

class TableConfig : public ::testing::Test
{
protected:
    FakeHost host;
    CQuliTableConfig config { host };
};

} // namespace

TEST_F(TableConfig, NewRoundRecordIsScatteredIntoTheBlock)
{
    const RecordBytes record = new_round_record();
    ASSERT_TRUE(config.SetTableInfo(record.data));
    const auto block = config.GameDataBytes();
    // The summary goes unchanged to the start of the block, but the arrays behind it are spread
    // out: flowers to 4228, flower counts to 4804, tile counts to 4852 and own tiles to 4868. Own
    // tile 13 is 13 * 2 = 26.
    EXPECT_EQ(std::memcmp(block.data(), record.data.data(), 196), 0);
    EXPECT_EQ(get(block, 4852 + 4), 14);
    EXPECT_EQ(get(block, 4868 + 4 * 13), 26);
    EXPECT_EQ(get(block, 4228 + 144 * 3 + 4 * 2), 139);
    EXPECT_EQ(get(block, 4804 + 4 * 3), 3);

    EXPECT_EQ(config.GetRoundNumber(), 7);
    EXPECT_EQ(config.GetSilverStake(), 500);
    EXPECT_EQ(config.GetScoreStake(), 20);
    EXPECT_EQ(config.GetDealerChair(), 1);
    EXPECT_EQ(config.GetInfoWord48(), 3);
    EXPECT_EQ(config.GetTurnChair(), 2);
    EXPECT_TRUE(config.IsHandRunning());
    EXPECT_TRUE(config.IsStateBit8());
    EXPECT_EQ(config.GetInfoWord60(), 0x55u);
    EXPECT_EQ(config.GetDiscardSeconds(), 20);
    EXPECT_EQ(config.GetInfoWord76(), 76);
    EXPECT_TRUE(config.IsMoneyGame());
    EXPECT_EQ(config.GetInfoWord88(), 88);
    EXPECT_EQ(config.GetInfoQuad(), (std::array<int, 4> { 3, 4, 5, 6 }));
    EXPECT_EQ(config.GetInfoWord108(), 1);
    EXPECT_TRUE(config.GetInfoWord112());
    EXPECT_TRUE(config.GetInfoWord116());
    EXPECT_FALSE(config.GetInfoWord120());
    EXPECT_TRUE(config.GetInfoWord124());
    EXPECT_EQ(config.GetDealStartPosition(), 40);
    EXPECT_EQ(config.GetIndicatorPosition(), 60);
    EXPECT_EQ(config.GetWildValue1(), 5);
    EXPECT_EQ(config.GetWildValue2(), -1);
    EXPECT_EQ(config.GetIndicatorTile(), 4);
    EXPECT_TRUE(config.HasIndicatorTile());
    EXPECT_EQ(config.GetTailDrawCount(), 2);
    EXPECT_EQ(config.GetWallHead(), 93);
    EXPECT_EQ(config.GetClaimSeconds(), 8);
    EXPECT_EQ(config.GetAutoActionSeconds(), 2);
    EXPECT_EQ(config.GetChairTileCount(1), 14);
    // A chair outside 0 to 3 answers 0 tiles instead of reading beside the four counts.
    EXPECT_EQ(config.GetChairTileCount(4), 0);
    EXPECT_EQ(config.GetChairTileCount(-1), 0);

    TileList own;
    EXPECT_EQ(config.GetOwnTiles(own), 14);
    EXPECT_EQ(own[13], 26);
    EXPECT_EQ(own[14], -1);
    EXPECT_EQ(config.GetGameState()->flowers[2][1], 138);
    EXPECT_EQ(config.GetGameState()->flower_counts[2], 2);

    // The setter writes into the block itself, at offset 56, so the getters and the raw bytes stay
    // in step.
    config.SetStateWord(0);
    EXPECT_FALSE(config.IsHandRunning());
    EXPECT_EQ(get(config.GameDataBytes(), 56), 0);
}

TEST_F(TableConfig, ShortRecordsAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(config.SetTableInfo(new_round_record().data));
    // One byte too few is enough for a refusal, and round 7 of the record before it stays
    // readable.
    const RecordBytes shorter(CMJTableConfig::kNewRoundBytes - 1);
    EXPECT_FALSE(config.SetTableInfo(shorter.data));
    EXPECT_EQ(config.GetRoundNumber(), 7);
    const RecordBytes short_result(CMJTableConfig::kResultBytes - 1);
    EXPECT_FALSE(config.SetResult(short_result.data));
    EXPECT_EQ(config.GetWinnerChair(), 0) << "the cleared record stays";
}

TEST_F(TableConfig, GameDataCopyStopsAtTheBlock)
{
    RecordBytes reply(CMJTableConfig::kGameDataBytes + 100);
    reply.put(32, 9).put(CMJTableConfig::kGameDataBytes - 4, 77);
    // The copy is cut to the size of the block and the return value is the number of bytes copied.
    // The 77 in the last int shows that it reaches the very end.
    EXPECT_EQ(config.StoreGameData(reply.data), CMJTableConfig::kGameDataBytes);
    EXPECT_EQ(config.GetRoundNumber(), 9);
    EXPECT_EQ(get(config.GameDataBytes(), CMJTableConfig::kGameDataBytes - 4), 77);
    // Forty zero bytes cover the round number at 32, which becomes 0, but not the last int.
    const RecordBytes small(40);
    EXPECT_EQ(config.StoreGameData(small.data), 40u);
    EXPECT_EQ(config.GetRoundNumber(), 0);
    EXPECT_EQ(get(config.GameDataBytes(), CMJTableConfig::kGameDataBytes - 4), 77) << "the rest is kept";
}

TEST_F(TableConfig, ResultEntriesFollowTheCountWithinTheBytes)
{
    struct Case
    {
        int announced, sent, kept;
    };
    // The number kept is the smallest of the announced count, the entries sent and four, and not
    // below 0: 9 announced with 2 sent keeps 2, with 6 sent keeps 4, and -3 keeps none.
    for (const Case c :
         { Case { 4, 4, 4 }, Case { 9, 2, 2 }, Case { 9, 6, 4 }, Case { 2, 4, 2 }, Case { -3, 4, 0 } }) {
        ASSERT_TRUE(config.SetResult(result_record(c.announced, c.sent).data));
        EXPECT_EQ(config.GetResultEntryCount(), c.kept) << c.announced << "/" << c.sent;
        for (int i = 0; i < 4; ++i) {
            const rules::SeatResultBlock* entry = config.GetResultEntry(i);
            ASSERT_EQ(entry != nullptr, i < c.kept);
            if (entry) {
                EXPECT_EQ(entry->chair, 100 + i);
            }
        }
    }
    EXPECT_EQ(config.GetResultEntry(-1), nullptr);
    // The last case kept no entries, yet winner and tiles can still be read, since they lie in the
    // fixed part of the record.
    EXPECT_EQ(config.GetWinnerChair(), 1);
    TileList tiles;
    EXPECT_EQ(config.GetResultTiles(3, tiles), 8);
    EXPECT_EQ(tiles[7], 37);
    // A bad chair also puts the end mark at the front of the list, which still held chair 3's
    // tiles.
    EXPECT_EQ(config.GetResultTiles(4, tiles), 0);
    EXPECT_EQ(tiles[0], -1);
}

TEST_F(TableConfig, FlagsOfTheResult)
{
    RecordBytes record = result_record(0, 0);
    // The first int of the record holds the flags: 0x2 marks a drawn hand and 0x2000000 is bit 25.
    record.put(0, 0x2 | 0x2000000);
    ASSERT_TRUE(config.SetResult(record.data));
    EXPECT_TRUE(config.IsDrawnHand());
    EXPECT_TRUE(config.IsResultBit25());
    EXPECT_FALSE(config.IsResultBit24());
    // A second result replaces the first instead of adding to it, so the drawn hand is gone.
    record.put(0, 0x1000000 | 0x4000000);
    ASSERT_TRUE(config.SetResult(record.data));
    EXPECT_FALSE(config.IsDrawnHand());
    EXPECT_TRUE(config.IsResultBit24());
    EXPECT_TRUE(config.IsResultBit26());
}

// Own tiles are counted up to the first -1, not by the chair's tile count, which is 13 or 14 here.
// With all 32 places filled there is no -1, and the size of the list ends the count.
TEST_F(TableConfig, OwnTilesWithoutEndMarkCountThirtyTwo)
{
    RecordBytes record = new_round_record();
    for (int i = 0; i < 32; ++i) {
        record.put(212 + 4 * i, i);
    }
    ASSERT_TRUE(config.SetTableInfo(record.data));
    TileList own;
    EXPECT_EQ(config.GetOwnTiles(own), 32);
}

TEST_F(TableConfig, RecordLineNamesTheWinners)
{
    host.names = { { 0, "东家" }, { 1, "a<c=255>b" }, { 2, "西" }, { 3, "北家" } };
    RecordBytes record = result_record(0, 0);
    // Supplies the round number 7 that the record line starts with.
    ASSERT_TRUE(config.SetTableInfo(new_round_record().data));
    ASSERT_TRUE(config.SetResult(record.data));
    EXPECT_EQ(config.GetRecordLine(), "【第7局】胡：<c=255> <>\r\n") << "no winner: an empty name list";
    // The winner flags are four ints from 660, one per chair; 1 and 2 both count, here for chairs
    // 1 and 3. The names come from these flags alone: the winner chair at 680 was already 1 when
    // the list above came out empty.
    record.put(660 + 4, 1).put(660 + 12, 2);
    ASSERT_TRUE(config.SetResult(record.data));
    EXPECT_EQ(config.GetRecordLine(), "【第7局】胡：<c=255>a＜c=255>b,北家 <>\r\n")
        << "two winners, one comma, the name's '<' shown full-width";
    // The winner flags are still set, but the drawn-hand flag is decided first and no names are
    // written.
    record.put(0, 0x2);
    ASSERT_TRUE(config.SetResult(record.data));
    EXPECT_EQ(config.GetRecordLine(), "【第7局】流局。<>\r\n");
}

TEST_F(TableConfig, RoundBannerAndWords)
{
    host.names = { { 1, "庄家名" } };
    ASSERT_TRUE(config.SetTableInfo(new_round_record().data));
    EXPECT_EQ(config.GetRoundBanner(), "【第7局】庄：<c=255>庄家名 <>\r\n         番：<c=255>500<> 两\r\n");
    RecordBytes score_game = new_round_record();
    // The int at 84 picks the stake: 1 shows the silver stake 500 with 两, 0 the score stake 20
    // with 分.
    score_game.put(84, 0);
    ASSERT_TRUE(config.SetTableInfo(score_game.data));
    EXPECT_EQ(config.GetRoundBanner(), "【第7局】庄：<c=255>庄家名 <>\r\n         番：<c=255>20<> 分\r\n");
    EXPECT_EQ(config.GetKongWord(), "杠");
    EXPECT_EQ(config.GetWelcomeText(),
              "<e=b,c=10715996> 亲朋接踏至\r\n 好友四方来\r\n Ferlan游戏\r\n 玩我身边的游戏\r\n");
}

TEST_F(TableConfig, PaneSizesAtBothResolutions)
{
    // Whole-number division: 1024 * 14 / 18 is 796. At low resolution 10 more are taken off, 622 -
    // 10 = 612.
    EXPECT_EQ(config.GetTableViewWidth(), 1024 * 14 / 18);
    EXPECT_EQ(config.GetAdvertHeight(), 128);
    EXPECT_EQ(config.GetOperateHeight(), 36);
    EXPECT_EQ(config.GetPlayerListHeight(), 200);
    EXPECT_EQ(config.GetNameBoxLength(), 250);
    EXPECT_EQ(config.GetNameBoxThickness(), 24);
    host.low_resolution = 1;
    host.screen_width = 800;
    host.screen_height = 600;
    EXPECT_EQ(config.GetTableViewWidth(), 800 * 14 / 18 - 10);
    EXPECT_EQ(config.GetAdvertHeight(), 100);
    EXPECT_EQ(config.GetPlayerListHeight(), 120);
    EXPECT_EQ(config.GetOperateHeight(), 36);
    // The operate pane is 36 high at both resolutions; setting this parameter to 2 doubles it.
    config.SetSeatParam3(2);
    EXPECT_EQ(config.GetOperateHeight(), 72);
}

// The base class alone has no block to copy into, so even full-size records are refused. Its
// getters then answer 0, false, empty text or, for a chair, -1, and GetOwnTiles still puts the end
// mark at the front of the list.
TEST(TableConfigBase, WithoutStorageEverythingIsEmpty)
{
    FakeHost host;
    CMJTableConfig config(host);
    EXPECT_FALSE(config.SetTableInfo(new_round_record().data));
    EXPECT_FALSE(config.SetResult(result_record(4, 4).data));
    EXPECT_EQ(config.GetTableInfo(), nullptr);
    EXPECT_EQ(config.GetRoundNumber(), 0);
    EXPECT_EQ(config.GetDealerChair(), -1);
    EXPECT_EQ(config.GetWinnerChair(), -1);
    EXPECT_FALSE(config.HasIndicatorTile());
    TileList own;
    EXPECT_EQ(config.GetOwnTiles(own), 0);
    EXPECT_EQ(own[0], -1);
    config.SetStateWord(5); // nowhere to write; no crash
    EXPECT_EQ(config.GetStateWord(), 0u);
    EXPECT_EQ(config.GetStakeLabel(), "");
    EXPECT_EQ(config.GetRecordLine(), "");
    EXPECT_EQ(config.GetWelcomeText(), "");
}
