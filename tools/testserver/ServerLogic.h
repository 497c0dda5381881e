#pragma once
// The rules of the test server's table: this game's CQuliGameLogic with its clock and timing from
// the server's options, and an optional fixed deal (a deal file) that replaces the shuffled wall,
// the dice and the first banker of every hand, so that a hand can be replayed tile for tile.

#include "rules/CQuliGameLogic.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace testserver {

// A fixed deal: the wall in card-array order (a permutation of the game's 136 tile ids), the four
// dice and the first hand's banker.
struct FixedDeal
{
    std::vector<std::int32_t> wall;
    std::array<int, 4> dice { 0, 0, 0, 0 };
    int banker { 0 };
};

// Reads a deal file: section [Card] with Total = the wall as "id|id|...", Dice1 to Dice4 and
// Banker. nullopt and a message in `error` when the file or a value is not usable.
std::optional<FixedDeal> LoadDealFile(const std::string& path, std::string& error);

struct LogicTiming
{
    int discard_seconds { 20 }; // the clock's time to discard
    int claim_seconds { 10 };   // the claim window after a discard (the rules' turn seconds)
};

class ServerLogic final : public rules::CQuliGameLogic
{
public:
    // `bankers`, when not empty, names the banker of every hand in turn (hand N: entry (N - 1) %
    // size), in place of the rules' own succession.
    ServerLogic(const LogicTiming& timing, std::optional<FixedDeal> deal, std::vector<int> bankers = {});

    int ShuffleWall() override;
    int RollDice() override;
    int PickFirstBanker() override;

    // Whether the next hand is played with several winners on one tile (rule 0x40000): every
    // chair that can win on it wins, and a win on a discard waits for the others who may win.
    void SetSeveralWinners(bool on);

private:
    std::optional<FixedDeal> m_deal;
    std::vector<int> m_bankers;
};

} // namespace testserver
