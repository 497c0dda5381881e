#pragma once
// The pane that keeps the hand-by-hand scores of the seated players: the application hands it
// each hand's result record. GUI thread only.

#include <cstdint>
#include <span>

namespace table {

class ScorePane
{
public:
    virtual ~ScorePane() = default;
    // Adds a result record's points and silver per chair to the totals; a short record is
    // refused (logged).
    virtual void UpdateScores(std::span<const std::uint8_t> result) = 0;
};

} // namespace table
