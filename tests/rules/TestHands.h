#pragma once
// Small builders for hands in the rules tests: kinds to counts and tile ids.

#include "rules/MJTile.h"

#include <initializer_list>
#include <vector>

namespace rules_test {

// The id of copy `n` (0..3) of a kind with the default numbering.
inline rules::MJTileId TileOf(rules::MJTileKind kind, int n = 0)
{
    if (kind >= 31 && kind <= 37) {
        return 108 + (kind - 31) + 7 * n;
    }
    return (kind / 10) * 36 + (kind % 10 - 1) + 9 * n;
}

inline rules::MJTileCounts CountsOf(std::initializer_list<rules::MJTileKind> kinds)
{
    rules::MJTileCounts counts {};
    for (rules::MJTileKind k : kinds) {
        ++counts[k];
    }
    return counts;
}

// Distinct ids for a list of kinds (copies taken in order).
inline std::vector<rules::MJTileId> IdsOf(std::initializer_list<rules::MJTileKind> kinds)
{
    int used[64] = {};
    std::vector<rules::MJTileId> ids;
    for (rules::MJTileKind k : kinds) {
        ids.push_back(TileOf(k, used[k]++));
    }
    return ids;
}

} // namespace rules_test
