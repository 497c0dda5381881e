// The game's wire layouts: golden bytes of the bodies both peers build, and the bounded readers
// refusing what is short or counts past its room.
#include "table/core/GameMessages.h"

#include <gtest/gtest.h>

using namespace table;

namespace {

// Reads four bytes in the machine's own order. The copy avoids an unaligned access, and nothing
// checks the range: offset + 4 must not exceed the size.
std::int32_t int_at(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Counterpart of int_at with the same precondition. It overwrites bytes in place and does not grow
// the vector.
void put_int(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

} // namespace

TEST(GameMessages, BodiesLandAtTheirOffsets)
{
    // The head's four integers fill offsets 0 to 12, source and tile follow at 16 and 20, and the
    // hand starts at 24. The third hand tile is left unset and must go out as -1 at offset 32.
    ClaimBody pong;
    pong.head = { 1001, 7, 3, 2 };
    pong.source = 1;
    pong.tile = 40;
    pong.hand[0] = 41;
    pong.hand[1] = 42;
    std::vector<std::uint8_t> bytes = RecordBytes(pong);
    // Checked with an assertion because int_at reads without a bounds check.
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(int_at(bytes, 0), 1001);
    EXPECT_EQ(int_at(bytes, 12), 2);
    EXPECT_EQ(int_at(bytes, 16), 1);
    EXPECT_EQ(int_at(bytes, 20), 40);
    EXPECT_EQ(int_at(bytes, 28), 42);
    EXPECT_EQ(int_at(bytes, 32), -1);

    DiscardBody discard;
    discard.count = 1;
    discard.ids[0] = 77;
    // A discard body is cut to the ids it carries: 104 bytes of fixed part plus 4 for one id. The
    // count sits at 100, the last integer of the fixed part.
    EXPECT_EQ(RecordBytes(discard, DiscardBodyLength(1)).size(), 108u);
    EXPECT_EQ(int_at(RecordBytes(discard, DiscardBodyLength(1)), 104), 77);

    DiscardNotice notice;
    notice.chair = 3;
    // The options are one integer per chair from offset 24, so chair 2's lie at 24 + 2 * 4 = 32.
    notice.options[2] = option_bit::kPong | option_bit::kWin | option_bit::kPass;
    notice.tile = 5;
    bytes = RecordBytes(notice);
    EXPECT_EQ(int_at(bytes, 4), 3);
    EXPECT_EQ(int_at(bytes, 32), 0b101001);
    EXPECT_EQ(int_at(bytes, 84), 5);

    HandTilesNotice hand;
    hand.chair = 1;
    hand.count = 2;
    hand.ids[0] = 9;
    hand.ids[1] = 10;
    bytes = HandTilesBytes(hand);
    // Two ids after a 12-byte front part: 12 + 2 * 4 = 20, with the second id at 16.
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(int_at(bytes, 8), 2);
    EXPECT_EQ(int_at(bytes, 16), 10);
}

TEST(GameMessages, ReadersRefuseShortBytesAndBadCounts)
{
    struct Case
    {
        std::size_t size;
        std::int32_t count;
        bool accepted;
    } cases[] = {
        { 103, 0, false },  { 104, 0, true },   { 107, 1, false }, { 108, 1, true },
        { 400, -1, false }, { 400, 65, false }, { 360, 64, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, count " << c.count);
        std::vector<std::uint8_t> bytes(c.size, 0);
        // With 103 bytes the count itself would not fit, so it is not written.
        if (c.size >= 104) {
            put_int(bytes, 100, c.count);
        }
        if (c.size >= 108) {
            put_int(bytes, 104, 12);
        }
        std::optional<DiscardBody> body = ReadDiscardBody(bytes);
        ASSERT_EQ(body.has_value(), c.accepted);
        if (body && c.count >= 1) {
            EXPECT_EQ(body->ids[0], 12);
        }
        // The full list of 64 is left out here, since ids[64] would lie outside the array.
        if (body && c.count < DiscardBody::kMaxTiles) {
            EXPECT_EQ(body->ids[c.count], kNoTileId); // nothing past the count is taken from the bytes
        }
    }

    // All 33 ids are present, so the refusal comes from the limit of 32 tiles. Later the count
    // stays 32 while the bytes shrink to 31 ids, which tests the other bound.
    std::vector<std::uint8_t> hand(12 + 4 * 33, 0);
    put_int(hand, 8, 33);
    EXPECT_FALSE(ReadHandTiles(hand));
    put_int(hand, 8, 32);
    EXPECT_TRUE(ReadHandTiles(hand));
    hand.resize(12 + 4 * 31);
    EXPECT_FALSE(ReadHandTiles(hand));

    WinBody win;
    // 48 bytes is the length of a win body. One byte less is refused, while the 12 surplus bytes
    // of the next call are ignored.
    EXPECT_FALSE(ReadRecord(std::vector<std::uint8_t>(47, 1), win));
    ASSERT_TRUE(ReadRecord(std::vector<std::uint8_t>(60, 1), win));
    EXPECT_EQ(win.robValue, 0x01010101);
    // A short record may be accepted to a smaller minimum; what did not come reads as zero.
    ClaimBody claim;
    // Filling with 0xff tells the two parts of the record apart: hand[1], at offsets 28 to 31,
    // still arrived and reads -1, whereas kind lies past the 32 bytes.
    ASSERT_TRUE(ReadRecord(std::vector<std::uint8_t>(32, 0xff), claim, 32));
    EXPECT_EQ(claim.hand[1], -1);
    EXPECT_EQ(claim.kind, 0);
}

// An id without a known length answers differently on the two sides: 201001 has a request length
// of 0, while 229999 gets the minimum SIZE_MAX, which no real body can reach. A notification
// minimum of 0, as for kClaimClosed, accepts even an empty body.
TEST(GameMessages, LengthsOfEveryId)
{
    EXPECT_EQ(RequestBodyLength(game_id::kDiscardRequest), 104u);
    EXPECT_EQ(RequestBodyLength(game_id::kDrawRequest), 96u);
    EXPECT_EQ(RequestBodyLength(game_id::kWinRequest), 48u);
    EXPECT_EQ(RequestBodyLength(game_id::kFlowerRequest), 44u);
    EXPECT_EQ(RequestBodyLength(game_id::kLookAnswer), 40u);
    EXPECT_EQ(RequestBodyLength(game_id::kAddedKongRequest), 64u);
    EXPECT_EQ(RequestBodyLength(201001), 0u);
    EXPECT_EQ(MinimumNotificationLength(game_id::kDiscard), 88u);
    EXPECT_EQ(MinimumNotificationLength(game_id::kConcealedKong), 48u);
    EXPECT_EQ(MinimumNotificationLength(game_id::kNewRound), 932u);
    EXPECT_EQ(MinimumNotificationLength(game_id::kGameResult), 2164u);
    EXPECT_EQ(MinimumNotificationLength(game_id::kClaimClosed), 0u);
    EXPECT_EQ(MinimumNotificationLength(229999), SIZE_MAX);
}
