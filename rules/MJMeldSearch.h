#pragma once
// The standard decomposition of a hand into melds, shared by the win analysis (which stops at the
// first arrangement) and this game's scoring search (which looks at every arrangement and keeps
// the best score). At each level the lowest held kind is placed, trying in this order: a held
// wildcard read as a tile of its own kind (where asked), four of a kind (where asked), triplets
// with 0, 1 and 2 wildcards, while no pair is made the pair with 0 and 1 wildcard, then the
// sequences: suited ones, or for honours the honour sequences under kRuleHonourSequences. Once
// every tile is placed, spare wildcards form wildcard triplets and one wildcard pair. The melds
// chosen stand on a path, in the order they were chosen; counts and wildcard counters are back
// as they were whenever the search returns.

#include "rules/MJHu.h"

#include <functional>
#include <span>
#include <vector>

namespace rules {

// One chosen meld, as MJ_AddMeld takes it; kind 0 is a meld of wildcards only (MJ_AddWildMeld).
struct MeldStep
{
    int type { 0 };
    MJTileKind kind { 0 };
    int spent1 { 0 };
    int spent2 { 0 };
    int wild_pos { 2 };
    int gap { 0 };
};

// Appends the step to the result, its wildcards named by their kinds K1 and K2 (nothing once the
// result holds kHuMelds melds).
void AppendMeldStep(MJHuResult* result, const MeldStep& step, MJTileKind K1, MJTileKind K2);

struct MeldSearch
{
    MJTileKind K1 { 0 };
    MJTileKind K2 { 0 };
    MJRuleFlags flags { 0 };
    bool fours { false };            // four held tiles of a kind may form one meld
    bool wilds_as_natural { false }; // a wildcard may stand for a tile of its own kind
    // Called when every tile and wildcard is placed; answering true ends the search with success.
    std::function<bool(std::span<const MeldStep> path, bool havePair)> complete;
};

// Levels deeper than this fail, so that no count array, however large its counts, runs the
// stack out.
constexpr int kMaxMeldSearchDepth = 10000;

// True when `complete` accepted an arrangement. `counts` and the counters are restored.
bool SearchMelds(MJTileCounts& counts, int wild1Count, int wild2Count, bool havePair,
                 const MeldSearch& search);

} // namespace rules
