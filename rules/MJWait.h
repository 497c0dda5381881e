#pragma once
// Waiting-tile analysis: for a hand that wins with a given tile, how that tile fits the hand - it
// completes the pair, a triplet, the middle or an edge of a sequence, either end of a sequence, or
// pairs with a held wildcard. Each test re-checks the win, takes the tile's partners out, checks
// the rest, records the rest's melds followed by the wait meld and sets its wait bit in flag word 1.

#include "rules/MJHu.h"

namespace rules {

constexpr int kWaitWildPair = 0x1;
constexpr int kWaitPair = 0x10;
constexpr int kWaitTriplet = 0x20;
constexpr int kWaitMiddle = 0x40;
constexpr int kWaitEdge = 0x80;
constexpr int kWaitTwoSided = 0x100;

#define MJ_WAIT_ARGS                                                                                         \
    const MJTileCounts &counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,            \
        MJHuPatternFlags patternFlags, MJHuResult *result, MJHuMode mode

int MJ_WaitWildPair(MJ_WAIT_ARGS);
int MJ_WaitPair(MJ_WAIT_ARGS);
int MJ_WaitTriplet(MJ_WAIT_ARGS);
int MJ_WaitMiddle(MJ_WAIT_ARGS);
int MJ_WaitEdge(MJ_WAIT_ARGS);
int MJ_WaitTwoSided(MJ_WAIT_ARGS);

int MJ_WaitPairAnyKind(MJ_WAIT_ARGS);
int MJ_WaitTripletAnyKind(MJ_WAIT_ARGS);
int MJ_WaitMiddleAnyKind(MJ_WAIT_ARGS);
int MJ_WaitEdgeAnyKind(MJ_WAIT_ARGS);
int MJ_WaitHonourAnyKind(MJ_WAIT_ARGS);

int MJ_CheckHuAnyPattern(MJ_WAIT_ARGS, int allowance);

#undef MJ_WAIT_ARGS

int MJ_IsAboveWildByThree(int suit, int value, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
int MJ_IsBelowWildByThree(int suit, int value, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
int MJ_MarkHonourPartners(const MJTileCounts& counts, MJTileKind kind, int allowance, MJRuleFlags flags,
                          int* marks, int* first, int* last);

} // namespace rules
