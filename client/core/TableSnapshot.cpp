/*
 * Turns the lobby's table payload into a TableSnapshot, or into a fault that describe can put into
 * words. The two head blocks are copied first because the second holds the counts that decide how
 * long the rest must be.
 */
#include "client/core/TableSnapshot.h"

namespace client {

std::array<std::int32_t, 6> TableInfo::table_values() const
{
    // The offsets are template arguments and must be compile-time constants, so the six reads are
    // written out instead of looped.
    return { get_i32<At::table_values[0]>(), get_i32<At::table_values[1]>(), get_i32<At::table_values[2]>(),
             get_i32<At::table_values[3]>(), get_i32<At::table_values[4]>(), get_i32<At::table_values[5]>() };
}

SnapshotParse ParseTableSnapshot(std::span<const std::uint8_t> payload)
{
    if (payload.size() < TableSnapshot::kHeadBytes)
        return { std::nullopt, SnapshotFault::TooShort };
    // Large: the caller keeps it where it belongs, the parse result is moved once.
    SnapshotParse result;
    TableSnapshot& snapshot = result.snapshot.emplace();
    snapshot.info.assign(payload.first(TableInfo::size));
    snapshot.counts.assign(payload.subspan(TableInfo::size, PlayerCountBlock::size));
    const int seats = snapshot.counts.seat_count();
    const int lookers = snapshot.counts.looker_count();
    SnapshotFault fault = SnapshotFault::None;
    // The range checks come before the size check: a negative count would become a huge size
    // there, and one above the maximum would overrun the arrays.
    if (seats < 0 || seats > kMaxSeats)
        fault = SnapshotFault::BadSeatCount;
    else if (lookers < 0 || lookers > kMaxLookers)
        fault = SnapshotFault::BadLookerCount;
    else if (payload.size() < TableSnapshot::payload_size(seats, lookers))
        fault = SnapshotFault::TooShort;
    if (fault != SnapshotFault::None)
        return { std::nullopt, fault };

    auto records = payload.subspan(TableSnapshot::kHeadBytes);
    // The span moves on 320 bytes per record, so with 2 seats the onlookers start at 620 + 640 =
    // 1260.
    for (int i = 0; i < seats; ++i, records = records.subspan(PlayerInfo::size))
        snapshot.seats[static_cast<std::size_t>(i)].assign(records);
    for (int i = 0; i < lookers; ++i, records = records.subspan(PlayerInfo::size))
        snapshot.lookers[static_cast<std::size_t>(i)].assign(records);
    return result;
}

const char* describe(SnapshotFault fault)
{
    switch (fault) {
    case SnapshotFault::None:
        return "ok";
    case SnapshotFault::TooShort:
        return "shorter than its records";
    case SnapshotFault::BadSeatCount:
        return "seat count out of range";
    case SnapshotFault::BadLookerCount:
        return "onlooker count out of range";
    }
    return "unknown";
}

} // namespace client
