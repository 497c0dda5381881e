/*
 * Answers what the local player may do or must wait for, without touching any scene state. Reply
 * codes are sorted by plain comparison. The kong search builds a tile list from the table core's
 * hand records, has the rules library search it, then looks the candidates up in the same records.
 * The watch timer is computed from its inputs alone.
 */
#include "table/core/LocalOperationRules.h"

#include "rules/MJClaim.h"
#include "table/core/MJTableCore.h"

#include <algorithm>

namespace table {

namespace {

constexpr int kHandKind = 2; // GetTileRecord: hand records
constexpr int kSeat0Direction = 0;
// Seconds the watch waits beyond the watched player's own time.
constexpr int kWatchGraceSeconds = 2;
constexpr int kMsPerSecond = 1000;

} // namespace

ClaimReply classify_claim_reply(int code)
{
    if (code == game_reply::kDone) {
        return ClaimReply::Done;
    }
    if (code == game_reply::kWaitForOthers) {
        return ClaimReply::Queued;
    }
    return ClaimReply::Refused;
}

bool is_discard_accepted(int code)
{
    return code == game_reply::kDone;
}

int find_kong_option(const MJTableCore& table, MJClaimChoice& kong)
{
    TileList hand = EmptyTileList();
    // The variant's slot count is clamped so the loop stays within the hand records. Each tile
    // keeps its record's index, and skipped records stay empty entries.
    const int slots = std::clamp(table.GetHandSlotCount(), 0, kHandRecords);
    for (int i = 0; i < slots; ++i) {
        const MJTile* record = table.GetTileRecord(kHandKind, kOwnSeat, i);
        if (record && record->bUsed && record->nMeld != kMeldUpgradedKong && record->nMeld != kMeldChow) {
            hand[static_cast<std::size_t>(i)] = record->nTile;
        }
    }
    const CMJTableConfig& config = table.GetTableConfig();
    kong.candidates = EmptyTileList();
    const int found =
        rules::MJ_FindAnGang(hand.data(), kTileListSize, config.GetWildValue1(), config.GetWildValue2(),
                             table.GetRuleFlags(), kong.candidates.data());
    // The candidate list may still hold entries here, so callers must go by the count of 0.
    if ((found & rules::kClaimKong) == 0) {
        kong.count = 0;
        return 0;
    }
    kong.count = table.CountTiles(kong.candidates);
    // Starts from all candidates and takes off those already laid out: four candidates with three
    // laid as a pong leave 1, so the answer is 1. A candidate found in no record still counts as
    // concealed.
    int concealed = kong.count;
    for (int i = 0; i < kong.count && i < kTileListSize; ++i) {
        const int at = table.FindHandTile(kOwnSeat, kong.candidates[static_cast<std::size_t>(i)]);
        const MJTile* record = at >= 0 ? table.GetTileRecord(kHandKind, kOwnSeat, at) : nullptr;
        if (record && !record->bInHand) {
            --concealed;
        }
    }
    return concealed > 0 ? 1 : 0;
}

std::optional<WatchTimer> watch_timer_for(const WatchInputs& in)
{
    if (in.point_to != kSeat0Direction) {
        return std::nullopt;
    }
    if (in.seat0_has_drawn) {
        return WatchTimer { WatchTimer::kDiscard,
                            (in.auto_action_seconds + kWatchGraceSeconds) * kMsPerSecond };
    }
    // Claim time is added only while no claim window is open: with 5 automatic and 3 claim seconds
    // the wait is (5 + 2 + 3) * 1000 = 10000 ms, or 7000 ms during a window.
    const int claim = in.claim_window ? 0 : in.claim_seconds;
    return WatchTimer { WatchTimer::kDraw,
                        (in.auto_action_seconds + kWatchGraceSeconds + claim) * kMsPerSecond };
}

} // namespace table
