#pragma once
// The rules the local player's operations follow that need no engine: how a claim's reply is read,
// which discard reply takes the tile out of the hand, whether the hand offers a kong of its own
// (the 杠 button) or a self-drawn win (the 胡 button), and the watch over the player before the
// local player when the clock runs out (timers 10 and 11). The table scene acts on the answers.

#include "table/core/GameMessages.h"
#include "table/core/TableRecords.h"

#include <cstdint>
#include <optional>

namespace table {

class MJTableCore;

enum class ClaimReply
{
    Done,    // 10: the claim is carried out now
    Queued,  // 210050: the claim waits until the claim window closes
    Refused, // any other code, or a request that failed (0)
};
ClaimReply classify_claim_reply(int code);
// Only the server's code 10 accepts a discard; everything else leaves the tile in the hand.
bool is_discard_accepted(int code);

// Bit 3 of a reply's option word or of the win-rule word: the drawn tile wins.
constexpr std::uint32_t kSelfDrawnWinBit = 0x8;
inline int win_option_of(std::uint32_t word)
{
    return (word & kSelfDrawnWinBit) != 0 ? 1 : 0;
}

// The kong the own hand offers: the rules' kong search over the own hand records that are in use
// and are neither a kong from a pong nor part of a chow, with the table's wildcards and rule word.
// Writes the candidates and their count into `kong`; 1 when at least one candidate is still a
// concealed tile (a kong can be made now), else 0. Every candidate is examined.
int find_kong_option(const MJTableCore& table, MJClaimChoice& kong);

// The time-out's watch over screen seat 0 (the player before the local player), whose clock ran
// out: timer 10 while that player has not drawn, timer 11 while it holds a drawn tile.
struct WatchTimer
{
    static constexpr int kDraw = 10;
    static constexpr int kDiscard = 11;
    int id { 0 };
    int ms { 0 };
    bool operator==(const WatchTimer&) const = default;
};
struct WatchInputs
{
    int point_to { 0 };
    bool seat0_has_drawn { false };
    bool claim_window { false };
    int auto_action_seconds { 0 };
    int claim_seconds { 0 };
};
// nullopt unless the clock points at seat 0 (direction 0).
std::optional<WatchTimer> watch_timer_for(const WatchInputs& in);

} // namespace table
