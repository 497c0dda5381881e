#pragma once
// TableSnapshot: what the lobby hands over about the table (the deciphered payload of its
// first data record): 444 bytes of table information, a 176-byte player-count block, then the
// seat records (record i for chair i) and the onlooker records.
//
// The parser checks every count and length before it copies anything; chair and own-record
// checks then belong to the caller (CGameApp::StoreTableInfo).

#include "client/core/PlayerInfo.h"

#include <optional>
#include <span>

namespace client {

constexpr int kMaxSeats = 8;
constexpr int kMaxLookers = 64;

class TableInfo : public FixedRecord<444>
{
public:
    struct At
    {
        static constexpr std::size_t notify_file = 12;
        static constexpr std::size_t options = 16; // bit 14 exit blocked, bit 2 silver first
        static constexpr std::size_t location1 = 20, location_room = 64;
        static constexpr std::size_t advert_host = 84, host_room = 64;
        static constexpr std::size_t notify_host = 148;
        static constexpr std::size_t location2 = 212;
        static constexpr std::size_t notify_period = 280;
        static constexpr std::size_t table_values[6] = { 292, 296, 304, 308, 312, 316 };
    };
    static constexpr std::uint32_t kExitBlockedBit = 1u << 14;
    static constexpr std::uint32_t kSilverFirstBit = 1u << 2;

    std::int32_t notify_file_number() const { return get_i32<At::notify_file>(); }
    std::uint32_t option_word() const { return static_cast<std::uint32_t>(get_i32<At::options>()); }
    std::string location_name1() const { return get_text<At::location1, At::location_room>(); }
    std::string advert_host() const { return get_text<At::advert_host, At::host_room>(); }
    std::string notify_host() const { return get_text<At::notify_host, At::host_room>(); }
    std::string location_name2() const { return get_text<At::location2, At::location_room>(); }
    std::int32_t notify_period() const { return get_i32<At::notify_period>(); }
    // The six values copied unread into the enter-game request, in order.
    std::array<std::int32_t, 6> table_values() const;
};

class PlayerCountBlock : public FixedRecord<176>
{
public:
    struct At
    {
        static constexpr std::size_t seat_count = 8;
        static constexpr std::size_t looker_count = 12;
    };
    std::int32_t seat_count() const { return get_i32<At::seat_count>(); }
    std::int32_t looker_count() const { return get_i32<At::looker_count>(); }
};

struct TableSnapshot
{
    static constexpr std::size_t kHeadBytes = TableInfo::size + PlayerCountBlock::size; // 620

    TableInfo info;
    PlayerCountBlock counts;
    std::array<PlayerInfo, kMaxSeats> seats {};
    std::array<PlayerInfo, kMaxLookers> lookers {};

    // The payload's size for n seats and m onlookers: 620 + 320·(n + m).
    static constexpr std::size_t payload_size(int seats, int lookers)
    {
        return kHeadBytes + PlayerInfo::size * static_cast<std::size_t>(seats + lookers);
    }
};

enum class SnapshotFault
{
    None,
    TooShort,       // shorter than 620 bytes, or than the records its counts announce
    BadSeatCount,   // outside 0..8
    BadLookerCount, // outside 0..64
};

struct SnapshotParse
{
    std::optional<TableSnapshot> snapshot;
    SnapshotFault fault { SnapshotFault::None };
};

// Reads a payload (trailing padding allowed). Records beyond the counts stay zero.
SnapshotParse ParseTableSnapshot(std::span<const std::uint8_t> payload);
const char* describe(SnapshotFault fault);

} // namespace client
