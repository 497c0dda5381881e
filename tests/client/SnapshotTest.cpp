/*
 * Checks how raw bytes from the lobby become table snapshots, player records and notices, and that
 * malformed input yields an empty result instead of a partial one. A snapshot is a 620-byte head
 * followed by 320-byte player records, seats first and onlookers after them, with both counts held
 * in the head. The tests write little-endian numbers and texts at fixed offsets, parse them and
 * compare the accessors. Lobby data takes one step more: it is deciphered first, and the plain
 * bytes then go to the notice parser.
 */
#include "client/core/LobbyData.h"
#include "client/core/TableSnapshot.h"
#include "tests/client/TableFixture.h"

#include <gtest/gtest.h>

using client::ParseTableSnapshot;
using client::PlayerInfo;
using client::SnapshotFault;
using client_test::put_le32;
using client_test::put_text;

namespace {

// A payload with n seats and m onlookers; seat i has user 100 + i at chair i, onlooker j user 200 + j.
std::vector<std::uint8_t> make_payload(int seats, int lookers)
{
    std::vector<std::uint8_t> bytes(client::TableSnapshot::payload_size(seats, lookers));
    put_le32(bytes, 12, 42);
    put_le32(bytes, 16, 1 << 14);
    put_text(bytes, 20, "东区");
    put_text(bytes, 84, "ads.example");
    put_text(bytes, 148, "notify.example");
    put_le32(bytes, 280, 600);
    put_le32(bytes, 292, -7);
    put_le32(bytes, 316, 8);
    // The counts sit at 452 and 456. The parser relies on them to tell where the seats end and the
    // onlookers begin, as the records follow each other without a gap.
    put_le32(bytes, 444 + 8, seats);
    put_le32(bytes, 444 + 12, lookers);
    for (int i = 0; i < seats + lookers; ++i) {
        // With 4 seats and 2 onlookers, i = 5 gives 620 + 320 * 5 = 2220, and the record there
        // belongs to user 201, the second onlooker.
        std::size_t at = 620 + 320 * static_cast<std::size_t>(i);
        bool looker = i >= seats;
        put_le32(bytes, at + 0, looker ? 200 + (i - seats) : 100 + i);
        put_le32(bytes, at + 68, 3);
        // Word 144 is the chair and word 148 marks an onlooker; onlookers here all carry chair 0.
        put_le32(bytes, at + 144, looker ? 0 : i);
        put_le32(bytes, at + 148, looker ? 1 : 0);
        put_text(bytes, at + 20, "user" + std::to_string(i));
    }
    return bytes;
}

} // namespace

TEST(TableSnapshot, ReadsTableInformationSeatsAndOnlookers)
{
    auto bytes = make_payload(4, 2);
    // 620 + 320 * 6 = 2540 bytes grow to 2552. Bytes beyond what the counts call for must not be
    // refused or read as another player.
    bytes.resize(bytes.size() + 12, 0); // padding to whole blocks is allowed
    auto parsed = ParseTableSnapshot(bytes);
    ASSERT_TRUE(parsed.snapshot) << client::describe(parsed.fault);
    const auto& s = *parsed.snapshot;
    EXPECT_EQ(s.info.notify_file_number(), 42);
    EXPECT_EQ(s.info.option_word(), 1u << 14);
    EXPECT_EQ(s.info.location_name1(), "东区");
    EXPECT_EQ(s.info.advert_host(), "ads.example");
    EXPECT_EQ(s.info.notify_host(), "notify.example");
    EXPECT_EQ(s.info.notify_period(), 600);
    EXPECT_EQ(s.info.table_values()[0], -7);
    EXPECT_EQ(s.info.table_values()[5], 8);
    EXPECT_EQ(s.counts.seat_count(), 4);
    EXPECT_EQ(s.seats[3].user_id(), 103);
    EXPECT_EQ(s.seats[3].chair(), 3);
    EXPECT_EQ(s.seats[3].voice_kind(), 3);
    // Seats 0 to 3 are filled. The slot after them exists but reads as user 0, as does the
    // onlooker slot after the last one below.
    EXPECT_EQ(s.seats[4].user_id(), 0);
    EXPECT_EQ(s.lookers[1].user_id(), 201);
    EXPECT_EQ(s.lookers[1].look_on(), 1);
    EXPECT_EQ(s.lookers[2].user_id(), 0);
}

TEST(TableSnapshot, AnEmptyChairKeepsItsZeroRecord)
{
    auto bytes = make_payload(3, 1);
    // Clears record 1, bytes 940 to 1259, and then puts back only its chair number at 1084. User
    // id 0 is what marks the chair as free.
    std::fill_n(bytes.begin() + 620 + 320, 320, 0); // chair 1 is free
    put_le32(bytes, 620 + 320 + 144, 1);
    auto parsed = ParseTableSnapshot(bytes);
    ASSERT_TRUE(parsed.snapshot);
    EXPECT_EQ(parsed.snapshot->seats[1].user_id(), 0);
    // The free chair still takes up its record, so the players behind it keep their index and the
    // onlooker is still read from record 3.
    EXPECT_EQ(parsed.snapshot->seats[2].user_id(), 102);
    EXPECT_EQ(parsed.snapshot->lookers[0].user_id(), 200);
}

TEST(TableSnapshot, MalformedPayloadsAreRefused)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        SnapshotFault fault;
    };
    // The size is given apart from the counts, so a case can have a bad count in a buffer long
    // enough for it, or good counts in a short one.
    auto counts = [](int n, int m, std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        put_le32(bytes, 452, n);
        put_le32(bytes, 456, m);
        return bytes;
    };
    // One byte less than 620 + 320 * 7 = 2860 cuts into the last onlooker's record.
    auto short_by_one = make_payload(4, 3);
    short_by_one.pop_back();
    // 619 is one byte short of the head. Nine seats and 65 onlookers come with room for all their
    // records, so the count itself must be refused. The pair 8 and -5 adds up to a harmless 3,
    // which shows that each count is checked by itself and not just their sum.
    const Case cases[] = {
        { {}, SnapshotFault::TooShort },
        { std::vector<std::uint8_t>(619), SnapshotFault::TooShort },
        { short_by_one, SnapshotFault::TooShort },
        { counts(9, 0, 620 + 320 * 9), SnapshotFault::BadSeatCount },
        { counts(-1, 0, 620), SnapshotFault::BadSeatCount },
        { counts(0, 65, 620 + 320 * 65), SnapshotFault::BadLookerCount },
        { counts(8, -5, 620 + 320 * 8), SnapshotFault::BadLookerCount },
        { counts(8, 64, 620 + 320 * 71), SnapshotFault::TooShort },
    };
    for (const auto& c : cases) {
        auto parsed = ParseTableSnapshot(c.bytes);
        EXPECT_FALSE(parsed.snapshot);
        EXPECT_EQ(parsed.fault, c.fault) << c.bytes.size();
    }
    // The largest counts allowed, 8 and 64, pass once all 72 records are there; the last case
    // above had room for 71.
    EXPECT_TRUE(ParseTableSnapshot(counts(8, 64, 620 + 320 * 72)).snapshot);
}

TEST(PlayerInfoRecord, FieldsSitAtTheirOffsetsAndTextsAreBounded)
{
    std::vector<std::uint8_t> bytes(320, 0);
    put_le32(bytes, 0, 77);
    put_le32(bytes, 4, 1 << 12);
    // Fills bytes 20 to 51, right up to the nickname at 52. The reader must stop after 32
    // characters even though no zero ends them.
    std::fill_n(bytes.begin() + 20, 32, 'n'); // no terminator inside its room
    put_text(bytes, 52, "昵称");
    put_le32(bytes, 68, 2);
    put_le32(bytes, 72, 15);
    put_le32(bytes, 80, 123456);
    put_text(bytes, 88, "高手");
    // Only the friend flag and the known flag are set. The unwelcome flag must stay 0, so an
    // accessor reading a neighbour's word would be noticed.
    put_le32(bytes, 160, 1);
    put_le32(bytes, 168, 1);
    // 192 + 128 = 320, so a read that looked for a terminator would leave the record.
    std::fill_n(bytes.begin() + 192, 128, 'z'); // runs to the record's end
    auto record = client::ParsePlayerRecord(bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->user_id(), 77);
    EXPECT_EQ(record->flags() & PlayerInfo::kPrivilegedBit, PlayerInfo::kPrivilegedBit);
    EXPECT_EQ(record->user_name(), std::string(32, 'n'));
    EXPECT_EQ(record->nick_name(), "昵称");
    EXPECT_EQ(record->voice_kind(), 2);
    EXPECT_EQ(record->portrait(), 15);
    EXPECT_EQ(record->silver(), 123456);
    EXPECT_EQ(record->level_text(), "高手");
    EXPECT_EQ(record->friend_flag(), 1);
    EXPECT_EQ(record->unwelcome_flag(), 0);
    EXPECT_EQ(record->known_flag(), 1);
    EXPECT_EQ(record->looking_on_text(), std::string(128, 'z'));

    PlayerInfo written;
    // Writing is stricter than reading: 40 characters are cut to 31, and the last byte of the
    // room, 20 + 31 = 51, stays zero as terminator.
    written.set_user_name(std::string(40, 'q'));
    EXPECT_EQ(written.user_name(), std::string(31, 'q'));
    EXPECT_EQ(written.bytes()[51], 0);
    EXPECT_FALSE(client::ParsePlayerRecord(std::vector<std::uint8_t>(319)));
}

TEST(LobbyData, DecipheringRoundTripsAndNeverWritesPastTheLength)
{
    const std::array<std::uint8_t, 16> key { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    // The notice is four 32-bit words: the hall window, the user, the table and the chair.
    std::vector<std::uint8_t> notice(16);
    put_le32(notice, 0, 3);
    put_le32(notice, 4, 105);
    put_le32(notice, 8, 6);
    put_le32(notice, 12, 2);
    auto wire = client::EncodeLobbyData(key, notice);
    ASSERT_EQ(wire.size(), 16u);
    // Enciphering keeps the length but must change the bytes; otherwise the round trip would also
    // pass with a codec that does nothing.
    EXPECT_NE(wire, notice);
    auto plain = client::DecodeLobbyData(key, wire);
    ASSERT_TRUE(plain);
    auto parsed = client::ParsePlayerLeftNotice(*plain);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->hall_wnd, 3);
    EXPECT_EQ(parsed->user_id, 105);
    EXPECT_EQ(parsed->table_no, 6);
    EXPECT_EQ(parsed->chair, 2);

    // A length that is not whole blocks: the codec writes a whole last block into the rounded-up
    // buffer; the sanitizer build catches any write past it.
    auto odd = client::DecodeLobbyData(key, std::vector<std::uint8_t>(21, 0x5A));
    ASSERT_TRUE(odd);
    // The caller gets back as many bytes as went in, not the rounded-up size.
    EXPECT_EQ(odd->size(), 21u);
    EXPECT_FALSE(client::DecodeLobbyData(key, {}));
    // One byte less than the four words need.
    EXPECT_FALSE(client::ParsePlayerLeftNotice(std::vector<std::uint8_t>(15)));
    // A number without a known kind gives an empty result, not a default kind.
    EXPECT_FALSE(client::lobby_data_kind(2));
    EXPECT_EQ(client::lobby_data_kind(7), client::LobbyDataKind::PlayerDetails);
}
