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

// Every test takes the arguments of MJ_CheckHu; the counts are the hand without the tested tile.
using MJWaitTest = int (*)(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                           MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result,
                           MJHuMode mode);

int MJ_WaitWildPair(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                    MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_WaitPair(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,
                MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_WaitTriplet(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                   MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_WaitMiddle(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                  MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_WaitEdge(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,
                MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_WaitTwoSided(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                    MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_WaitPairAnyKind(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                       MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_WaitTripletAnyKind(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                          MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result,
                          MJHuMode mode);
int MJ_WaitMiddleAnyKind(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                         MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_WaitEdgeAnyKind(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                       MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_WaitHonourAnyKind(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                         MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_CheckHuAnyPattern(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                         MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode,
                         int allowance);

int MJ_IsAboveWildByThree(int suit, int value, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
int MJ_IsBelowWildByThree(int suit, int value, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
int MJ_MarkHonourPartners(const MJTileCounts& counts, MJTileKind kind, int allowance, MJRuleFlags flags,
                          int* marks, int* first, int* last);

} // namespace rules
