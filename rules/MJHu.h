/*
 * Declares the win tests, the result they fill and the bits that steer them. A caller passes the
 * hand's counts, one tile, the two wildcard tiles, rule and pattern flags and a mode, and reads
 * the result only when the answer is kHuFound. patternFlags says which special patterns are open
 * to the hand, while the same bits in the mode force a single test. The functions after the tests
 * are their building blocks; the meld search uses the same wildcard and meld helpers.
 */
#pragma once
// Win analysis: whether a hand together with one tile is a winning hand, recording one winning
// arrangement as a list of melds. Wildcards (up to two kinds) play as jokers or, where the rules
// allow, as their natural tile; special patterns need no meld shape; the standard decomposition
// recurses on the lowest held kind with undo on failure.

#include "rules/MJTile.h"

#include <cstdint>

namespace rules {

using MJHuPatternFlags = std::uint32_t;
using MJHuMode = std::uint32_t;

// The answer of the win tests when the hand wins (the MJClaimBits hu bit); 0 otherwise.
constexpr int kHuFound = 8;

// MJHuMode bits
constexpr MJHuMode kHuOnDiscard = 0x1;
constexpr MJHuMode kHuSelfDrawn = 0x2;
constexpr MJHuMode kHuRobKong = 0x4;
// Pattern bits (MJHuPatternFlags, and forcing bits of MJHuMode)
constexpr std::uint32_t kPatternSevenPairs = 0x10;
// The pattern bits stay clear of the mode bits 0x1, 0x2 and 0x4, because a forced check ORs its
// pattern bit into the mode. A new pattern must keep to this.
constexpr std::uint32_t kPatternUnrelated = 0x20;
constexpr std::uint32_t kPatternSevenHonours = 0x40;
constexpr std::uint32_t kPatternAllHonours = 0x80;
constexpr std::uint32_t kPatternAll258 = 0x1000000;

// The meld allowance word of the all-honours and all-2-5-8 tests (0: no exposed melds).
constexpr int kAllowanceHonours = 0x1; // the exposed melds are all honours
// The bits can be combined: 3 lets both tests go on, 1 only the honours test and 2 only this one.
constexpr int kAllowance258 = 0x2;     // the exposed melds are all 2-5-8 tiles

// MJMeld types
constexpr int kMeldSequence = 1;
constexpr int kMeldTriplet = 2;
constexpr int kMeldPair = 4;
constexpr int kMeldFour = 8;
// This type and the three after it describe the whole hand: one entry is recorded and its kinds
// stay 0.
constexpr int kMeldUnrelated = 32;
constexpr int kMeldSevenHonours = 64;
constexpr int kMeldAllHonours = 128;
constexpr int kMeldAll258 = 256;

// One entry of the winning arrangement. A run of 4 and 5 finished by a wildcard of kind 31 has
// type 1 and kinds 4, 5, -31, 0.
struct MJMeld
{
    std::int32_t type { 0 };
    std::int32_t kinds[4] {}; // > 0 a tile of that kind, -k a wildcard of kind k in that place, 0 empty
    std::int32_t extra[2] {};
};

constexpr int kHuCounters = 32;
// Enough for the widest hand recorded here, seven pairs; further melds are dropped instead of
// written past the end.
constexpr int kHuMelds = 8;

// Owned by the caller and cleared by MJ_MatchHuPatterns, so anything stored in it before a check
// is lost once the matching starts.
struct MJHuResult
{
    // A forced check that succeeds sets its pattern bit in flags[0].
    std::int32_t flags[4] {};
    std::int32_t counters[kHuCounters] {};
    std::int32_t values[kHuCounters] {};
    // Number of used entries in melds and also the index of the next free one.
    std::int32_t meld_count { 0 };
    MJMeld melds[kHuMelds] {};
};

// General entry point: applies the discard and robbed-kong bans, then picks the wildcard readings
// the rules allow.
int MJ_CheckHu(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,
               MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_CheckHuWildsNatural(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                           MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result,
                           MJHuMode mode);
int MJ_CheckHuWithWilds(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                        MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
// The forced checks go through MJ_CheckHu, so its bans apply to them too, and they need their
// pattern enabled in patternFlags.
int MJ_CheckHuSevenPairs(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                         MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_CheckHuUnrelated(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                        MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode);
int MJ_CheckHuSevenHonours(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                           MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result,
                           MJHuMode mode);
int MJ_CheckHuAllHonours(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                         MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode,
                         int allowance);
int MJ_CheckHuAll258(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                     MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode,
                     int allowance);

// The wildcard numbers are for tiles no longer present in counts. wild1 and wild2 are tiles, which
// are turned into kinds before the tests see them.
int MJ_MatchHuPatterns(const MJTileCounts& counts, int wild1Count, int wild2Count, MJTileId wild1,
                       MJTileId wild2, MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                       MJHuResult* result, MJHuMode mode);
// counts is changed during the search and restored before the return, so it must not be read or
// shared meanwhile.
int MJ_SplitStandardHand(MJTileCounts& counts, int& wild1Count, int& wild2Count, MJTileKind K1, MJTileKind K2,
                         MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                         MJHuResult* result, int havePair);

// The Match tests below need their own bit in patternFlags, return 0 without recording a meld on
// failure, and append to result without clearing it.
int MJ_MatchSevenPairs(const MJTileCounts& counts, int wild1Count, int wild2Count, MJTileKind K1,
                       MJTileKind K2, MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                       MJHuResult* result);
int MJ_MatchUnrelated(const MJTileCounts& counts, int wild1Count, int wild2Count, MJTileKind K1,
                      MJTileKind K2, MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                      MJHuResult* result);
// The Try forms run the Match test of the same name and may repeat it with one substitute tile
// read as itself.
int MJ_TryUnrelated(const MJTileCounts& counts, int wild1Count, int wild2Count, MJTileKind K1, MJTileKind K2,
                    MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                    MJHuResult* result);
int MJ_MatchSevenHonours(const MJTileCounts& counts, int wild1Count, int wild2Count, MJTileKind K1,
                         MJTileKind K2, MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                         MJHuResult* result);
int MJ_TrySevenHonours(const MJTileCounts& counts, int wild1Count, int wild2Count, MJTileKind K1,
                       MJTileKind K2, MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                       MJHuResult* result);
int MJ_MatchAllHonours(const MJTileCounts& counts, int wild1Count, int wild2Count, MJTileKind K1,
                       MJTileKind K2, MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                       MJHuResult* result);
int MJ_TryAllHonours(const MJTileCounts& counts, int wild1Count, int wild2Count, MJTileKind K1, MJTileKind K2,
                     MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                     MJHuResult* result);
int MJ_MatchAll258(const MJTileCounts& counts, int wild1Count, int wild2Count, MJTileKind K1, MJTileKind K2,
                   MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result);

// spent1 and spent2 say how many wildcards of each kind the meld uses; wildPos and gap matter for
// sequences only.
int MJ_AddMeld(MJHuResult* result, int type, MJTileKind kind, int spent1, int spent2, MJTileKind K1,
               MJTileKind K2, int wildPos, int gap);
int MJ_AddWildMeld(MJHuResult* result, int type, int spent1, int spent2, MJTileKind K1, MJTileKind K2);
// Returns 1 even if the list is full and nothing was stored, so the answer does not tell whether
// the meld was added.
int MJ_AddMeldKinds(MJHuResult* result, int type, int k0, int k1, int k2, int k3);
MJTileKind MJ_TakeWildKind(int* spent1, int* spent2, MJTileKind K1, MJTileKind K2);
// Returns how many wildcards were taken, which can be less than n.
int MJ_SpendWilds(int* old1, int* old2, int* wild1Count, int* wild2Count, int n);
int MJ_StorePair(int a, int b, int* x, int* y);
int MJ_AddCounts(int a, int b);
int MJ_IsOneOf(int a, int b, int c);
void MJ_MergeHuResult(MJHuResult* dst, const MJHuResult* src);
int MJ_CountFourMelds(const MJHuResult* result);
int MJ_CountWildPositions(const MJHuResult* result);
int MJ_CountNaturalWildMelds(const MJHuResult* result, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);
int MJ_IsMeldNatural(const MJMeld& meld, MJTileId wild1, MJTileId wild2, MJRuleFlags flags);

} // namespace rules
