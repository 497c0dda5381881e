#pragma once
// What the table has settled, as a lobby hears it from the game server: the points each chair
// has won or lost over the hands and the silver it holds now. The lobby learns it from the test
// game server's own settlement lines, given to it as they stand:
//   "result N won CHAIR scores S0 S1 S2 S3" or "result N drawn scores S0 S1 S2 S3"
//   "silver N base B changes C0 C1 C2 C3 held H0 H1 H2 H3"
// and writes it into the records it sends, so that the player details agree with the table.
// A hand's lines count once, however often they come. Thread-safe.

#include "client/core/PlayerInfo.h"

#include <array>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace testlobby {

class TableLedger
{
public:
    static constexpr int kChairs = 4;

    // Learns a settlement line; false (nothing learnt) for any other line, a malformed one, or
    // one of a hand already counted.
    bool learn(const std::string& line);
    // The record of a player seated at `chair` with what the table has settled for it: the
    // points added to its score, the silver it holds in place of the silver it came with.
    void settle(client::PlayerInfo& record, int chair) const;
    // Hands whose points have been counted.
    int hands() const;

private:
    bool learn_result(const std::string& line);
    bool learn_silver(const std::string& line);

    mutable std::mutex m_mutex;
    // Summed wide: each hand's figure may reach a billion.
    std::array<long long, kChairs> m_points {};
    std::array<std::optional<int>, kChairs> m_held {};
    std::set<int> m_result_hands;
    std::set<int> m_silver_hands;
};

} // namespace testlobby
