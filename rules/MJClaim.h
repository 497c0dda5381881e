#pragma once
// Claim tests: whether a hand may claim a tile for peng, chi or an exposed kong, holds a concealed
// kong or a flower, at count level (on an MJTileCounts array) and at hand level (on a list of tile
// ids, listing the ids that would form the meld). Also the count preparation shared with the win
// and wait analyses: add the tested tile, take the wildcards out.

#include "rules/MJTile.h"

namespace rules {

// MJClaimBits
constexpr int kClaimPeng = 1;
constexpr int kClaimKong = 2;
constexpr int kClaimChi = 4;
constexpr int kClaimHu = 8;
constexpr int kClaimFlower = 16;

int MJ_TestPeng(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
int MJ_TestMingGang(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                    MJRuleFlags flags);
int MJ_TestAnGang(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                  MJRuleFlags flags, MJTileKind* kind);
int MJ_TestFlower(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                  MJRuleFlags flags);
int MJ_TestChi(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);

// Hand level: `out` has `count` slots, filled with -1 first.
int MJ_CanPeng(const MJTileId* hand, int count, MJTileId discard, MJTileId wild1, MJTileId wild2,
               MJRuleFlags flags, MJTileId* out);
int MJ_CanMingGang(const MJTileId* hand, int count, MJTileId discard, MJTileId wild1, MJTileId wild2,
                   MJRuleFlags flags, MJTileId* out);
int MJ_CanAnGang(const MJTileId* hand, int count, MJTileId discard, MJTileId wild1, MJTileId wild2,
                 MJRuleFlags flags, MJTileId* out);
int MJ_FindAnGang(const MJTileId* hand, int count, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,
                  MJTileId* out);
int MJ_CanChi(const MJTileId* hand, int count, MJTileId discard, MJTileId wild1, MJTileId wild2,
              MJRuleFlags flags, MJTileId* out);

int MJ_PrepareCounts(MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJTileKind* kind,
                     MJRuleFlags flags, int claimMode, int* extra);
int MJ_CanMakeSequence(const MJTileCounts& counts, MJTileKind kind, MJTileId wild1, MJTileId wild2,
                       MJRuleFlags flags);
int MJ_HasSuitSequence(const MJTileCounts& counts, MJTileKind kind);
int MJ_HasHonourSequence(const MJTileCounts& counts, MJTileKind kind, MJTileId wild1, MJTileId wild2,
                         MJRuleFlags flags);

} // namespace rules
