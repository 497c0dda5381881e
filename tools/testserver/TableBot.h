#pragma once
// The decisions of a bot at the test server's table, made with the rules library: a bot wins
// whenever the win search allows it, claims a pong or a kong when the hand keeps its shape, and
// discards the tile whose loss leaves the best-shaped hand. The shape is a weighted value of the
// best split of the concealed tiles into melds, pairs, partial runs and single tiles; ties go to
// the bot's own seeded generator, so a table played by bots alone is the same under one seed.
// Holds only its generator; reads the logic it is given.

#include "rules/CQuliGameLogic.h"

#include <cstdint>
#include <random>

namespace testserver {

// The weighted value of concealed counts (kinds 1..37); higher is a better-shaped hand.
int ShapeValue(const rules::MJTileCounts& counts);

class TableBot
{
public:
    explicit TableBot(std::uint64_t seed) : m_rng(seed) {}

    // The tile a chair that must discard throws: the one whose loss keeps the best shape.
    int ChooseDiscard(rules::CQuliGameLogic& logic, int chair);
    // Whether to pong or to kong the discard `tile` with the tiles of its kind in the hand.
    bool WantsPong(rules::CQuliGameLogic& logic, int chair, int tile) const;
    bool WantsKong(rules::CQuliGameLogic& logic, int chair, int tile) const;
    // A kind held four times that the bot would kong concealed (-1 none); and whether the drawn
    // tile that matches one of its pongs should be added to it.
    int ConcealedKongKind(rules::CQuliGameLogic& logic, int chair) const;
    bool WantsAddedKong(rules::CQuliGameLogic& logic, int chair, int tile) const;

private:
    std::mt19937_64 m_rng;
};

} // namespace testserver
