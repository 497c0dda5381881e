#pragma once
// Tile model of the mahjong rules: tile ids, tile kinds (suit x 10 + value), per-kind count arrays,
// the wildcard and its substitute tile, and the six process-wide tile-rule functions through which
// every analysis classifies tiles. Everything here is a free function without state apart from the
// rule-function table, which the mahjong rules class replaces when it is constructed.

#include <array>
#include <cstdint>

namespace rules {

using MJTileId = std::int32_t;   // 0..151, -1 an empty slot
using MJTileKind = std::int32_t; // suit * 10 + value, 0 none
using MJRuleFlags = std::uint32_t;

// MJRuleFlags bits: the table's rule word as the rules functions and the mahjong layer read it.
// The lower layers of the table logic give some of the same bits meanings of their own.
constexpr MJRuleFlags kRuleWilds = 0x1;              // wildcards are in play
constexpr MJRuleFlags kRuleWildAfterIndicator = 0x2; // the wildcard is the tile after the indicator
constexpr MJRuleFlags kRuleSubstituteNatural = 0x4;  // the substitute tile plays the wildcard's natural tile
constexpr MJRuleFlags kRuleWildClaimable = 0x8; // a wildcard may be claimed and count as its natural tile
constexpr MJRuleFlags kRuleSixteenTiles = 0x10;
constexpr MJRuleFlags kRuleHonourSequences = 0x20; // three different winds, or the three dragons, form a run
constexpr MJRuleFlags kRuleNoChi = 0x100;
constexpr MJRuleFlags kRuleNoHuOnDiscard = 0x200;
constexpr MJRuleFlags kRuleNoHuRobKong = 0x400;
constexpr MJRuleFlags kRuleRobExposedKong = 0x1000;
constexpr MJRuleFlags kRuleRobAddedKong = 0x2000;
constexpr MJRuleFlags kRuleNoWildPairRobKong = 0x4000; // a pair wait completed by a wildcard
constexpr MJRuleFlags kRuleWildDiscardTracking = 0x20000;
constexpr MJRuleFlags kRuleSeveralWinners = 0x40000; // several players may win on one tile
constexpr MJRuleFlags kRuleResponsiblePayer = 0x80000;
constexpr MJRuleFlags kRuleNoWildSevenHonours = 0x400000;
// Waits completed by wildcards that count only when self-drawn.
constexpr MJRuleFlags kRuleWildPairSelfDrawnOnly = 0x1000000;
constexpr MJRuleFlags kRuleWildTripletSelfDrawnOnly = 0x2000000;
constexpr MJRuleFlags kRuleWildMiddleSelfDrawnOnly = 0x4000000;
constexpr MJRuleFlags kRuleSecondDice = 0x10000000;
// Handed to the client in the table record as they stand; no rule here reads them.
constexpr MJRuleFlags kRuleTableBit29 = 0x20000000;
constexpr MJRuleFlags kRuleTableBit30 = 0x40000000;
constexpr MJRuleFlags kRuleTableBit31 = 0x80000000;

constexpr int kCountSlots = 64;
using MJTileCounts = std::array<std::int32_t, kCountSlots>;

constexpr MJTileId kNoTile = -1;
constexpr MJTileId kMaxTileId = 151;
constexpr MJTileKind kSubstituteKind = 37;

// True for a kind that may index a count array. A kind outside 1..63 (an unknown tile gives -10,
// a replaced rule function may give anything) is never used as an index.
constexpr bool MJ_IsCountKind(MJTileKind kind)
{
    return kind >= 1 && kind < kCountSlots;
}
// counts[kind], or 0 for a kind that is not a count index.
inline std::int32_t MJ_CountOf(const MJTileCounts& counts, MJTileKind kind)
{
    return MJ_IsCountKind(kind) ? counts[kind] : 0;
}

struct MJRuleCallbacks
{
    int (*TileSuit)(MJTileId id, MJRuleFlags flags);
    int (*TileValue)(MJTileId id, MJRuleFlags flags);
    int (*IsFlowerKind)(MJTileKind kind, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
    int (*IsHonourKind)(MJTileKind kind, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
    int (*IsWildKind)(MJTileKind kind, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
    MJTileKind (*WildSubstituteKind)(MJTileKind kind1, MJTileKind kind2, MJRuleFlags flags);
};

// The process-wide set; the defaults are in place from program start.
const MJRuleCallbacks& MJ_RuleCallbacks();
// Replaces all six (a null member keeps the default); the last caller wins.
void MJ_SetRuleCallbacks(const MJRuleCallbacks& callbacks);
MJRuleCallbacks MJ_DefaultRuleCallbacks();

int MJ_DefaultTileSuit(MJTileId id, MJRuleFlags flags);
int MJ_DefaultTileValue(MJTileId id, MJRuleFlags flags);
int MJ_DefaultIsFlowerKind(MJTileKind kind, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
int MJ_DefaultIsHonourKind(MJTileKind kind, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
int MJ_DefaultIsWildKind(MJTileKind kind, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
MJTileKind MJ_DefaultWildSubstituteKind(MJTileKind kind1, MJTileKind kind2, MJRuleFlags flags);

MJTileKind MJ_GetTileKind(MJTileId id, MJRuleFlags flags);
MJTileKind MJ_MakeKind(int suit, int value);
MJTileId MJ_FirstTileOfKind(MJTileKind kind, MJRuleFlags flags);
int MJ_IsSameKind(MJTileId id1, MJTileId id2, MJRuleFlags flags);
int MJ_IsWildTile(MJTileId id, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
int MJ_IsFlowerTile(MJTileId id, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
MJTileKind MJ_GetSubstituteKind(MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
MJTileKind MJ_IsSubstituteKind(MJTileKind kind, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
MJTileKind MJ_IsWildSubstituteTile(MJTileId id, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
MJTileKind MJ_IsWindKind(MJTileKind kind);
MJTileKind MJ_IsDragonKind(MJTileKind kind);
int MJ_Is258Kind(MJTileKind kind);

int MJ_GetWildKinds(MJTileId wild1, MJTileId wild2, MJRuleFlags flags, MJTileKind* kind1, MJTileKind* kind2);
int MJ_CountWildInCounts(const MJTileCounts& counts, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,
                         int* extra);
int MJ_CountFlowers(const MJTileCounts& counts, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);

int MJ_CountTiles(const MJTileId* ids, int n, MJTileCounts& counts, MJRuleFlags flags);
int MJ_ListSameKind(const MJTileId* src, int n, MJTileId id, MJTileId* dst, int dstMax, MJRuleFlags flags);
int MJ_ListKind(const MJTileId* src, int n, MJTileKind kind, MJTileId* dst, int dstMax, MJRuleFlags flags);
void MJ_ClearFourTiles(MJTileId* ids);

int MJ_TailDrawPosition(int start, int skip, int total, int* counter, int* skipped);

} // namespace rules
