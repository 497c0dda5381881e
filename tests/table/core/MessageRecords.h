#pragma once
// The server's two large records as tests send them: a new round and a hand's result, every
// value in range, as structures to change and as the payload bytes of their messages.

#include "rules/LogicRecords.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace tabletest {

// Dealer and turn at `dealer`, dice 3 and 4, 20 s to discard and 5 to claim, the wall dealt from
// 40 and drawn at 93, no indicator; the own 14 tiles are ids 0-13.
inline rules::BriefInfoRecord NewRoundRecord(int dealer = 0)
{
    rules::BriefInfoRecord record {};
    record.summary.banker = dealer;
    record.summary.current_chair = dealer;
    record.summary.dice[0] = 3;
    record.summary.dice[1] = 4;
    record.summary.wait_seconds = 20;
    record.summary.turn_seconds = 5;
    record.summary.wall_start = 40;
    record.summary.next_draw_pos = 93;
    record.summary.indicator_pos = -1;
    record.summary.indicator_tile = -1;
    record.hand_counts[0] = 14;
    for (int i = 0; i < 32; ++i)
        record.hand_ids[i] = i < 14 ? i : -1;
    return record;
}

// The 932 bytes of the new-round message.
inline std::vector<std::uint8_t> NewRoundPayload(int dealer = 0)
{
    const rules::BriefInfoRecord record = NewRoundRecord(dealer);
    std::vector<std::uint8_t> bytes(932);
    std::memcpy(bytes.data(), &record, bytes.size());
    return bytes;
}

// `winner` (-1: nobody) won with tile 77 on a self-draw; no tile is revealed; four entries.
inline rules::QuliResultRecord ResultRecord(int winner)
{
    rules::QuliResultRecord record {};
    record.mj.winners = winner >= 0 ? 1 : 0;
    if (winner >= 0)
        record.mj.winner_flags[winner] = 1;
    record.mj.tile = 77;
    record.mj.first_winner = winner;
    record.mj.source = -1;
    record.mj.variant_chair_count = 4;
    for (auto& hand : record.hand_ids)
        std::fill(std::begin(hand), std::end(hand), -1);
    for (auto& kongs : record.concealed_kong_tiles)
        std::fill(std::begin(kongs), std::end(kongs), -1);
    return record;
}

// The record followed by one entry per chair given.
inline std::vector<std::uint8_t> ResultPayload(const rules::QuliResultRecord& record,
                                               std::initializer_list<int> entry_chairs = { 0, 1, 2, 3 })
{
    std::vector<std::uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    for (int chair : entry_chairs) {
        rules::SeatResultBlock entry {};
        entry.chair = chair;
        const auto* p = reinterpret_cast<const std::uint8_t*>(&entry);
        bytes.insert(bytes.end(), p, p + sizeof entry);
    }
    return bytes;
}

} // namespace tabletest
