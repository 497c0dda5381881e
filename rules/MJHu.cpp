/*
 * Decides whether a hand plus one tile wins and records one arrangement that proves it. MJ_CheckHu
 * chooses how wildcards may be read, the two readings prepare a private copy of the counts, and
 * both end in MJ_MatchHuPatterns, which clears the result and tries the special patterns before
 * the ordinary split into melds. The pattern tests add melds only once they have succeeded, so a
 * failed one leaves nothing for the next to undo. The forced checks take the same path with a
 * pattern bit added to the mode. The remaining functions build melds, share out two kinds of
 * wildcards, and query or merge finished results.
 */
#include "rules/MJHu.h"

#include "rules/MJClaim.h"
#include "rules/MJMeldSearch.h"

namespace rules {

// A win is reported with the same bit that a claim uses, so the answer can go into a claim mask
// unchanged; the build stops if one constant changes without the other.
static_assert(kHuFound == kClaimHu);

namespace {

// Slot 0 is skipped because kind 0 means no tile. Wildcards already taken out of the counts are
// not included, so callers add w1 + w2 themselves.
int Sum(const MJTileCounts& counts)
{
    int total = 0;
    for (int k = 1; k < kCountSlots; ++k) {
        total += counts[k];
    }
    return total;
}

// The callback expects tiles for the wildcards, so each wildcard kind is turned into the first
// tile of its kind before the call.
bool IsHonour(MJTileKind kind, MJTileKind K1, MJTileKind K2, MJRuleFlags flags)
{
    return MJ_RuleCallbacks().IsHonourKind(kind, MJ_FirstTileOfKind(K1, flags), MJ_FirstTileOfKind(K2, flags),
                                           flags) != 0;
}

// Hands out the next free slot, wiped, but does not advance meld_count: the caller fills the slot
// and then increments. A full list or a negative count gives nullptr, so nothing is written
// outside melds.
MJMeld* NextMeld(MJHuResult* result)
{
    if (result->meld_count < 0 || result->meld_count >= kHuMelds) {
        return nullptr;
    }
    MJMeld* meld = &result->melds[result->meld_count];
    *meld = MJMeld {};
    return meld;
}

using PatternCore = int (*)(const MJTileCounts&, int, int, MJTileKind, MJTileKind, MJTileKind, MJRuleFlags,
                            MJHuPatternFlags, MJHuResult*);

// Runs a core; when it fails and a single substitute tile stands under the wildcard's kind, reads
// that tile as itself and runs it once more.
int TryWithSubstitute(PatternCore core, const MJTileCounts& counts, int w1, int w2, MJTileKind K1,
                      MJTileKind K2, MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                      MJHuResult* result)
{
    MJTileCounts copy = counts;
    if (core(copy, w1, w2, K1, K2, tileKind, flags, patternFlags, result)) {
        return kHuFound;
    }
    if (!(flags & kRuleSubstituteNatural) || MJ_CountOf(counts, K1) != 1) {
        return 0;
    }
    const MJTileKind s = MJ_RuleCallbacks().WildSubstituteKind(K1, K2, flags);
    // Guards the index copy[s] below: an answer that is not a countable kind ends the retry.
    if (!MJ_IsCountKind(s)) {
        return 0;
    }
    // The retry starts again from the caller's counts. K1 is emptied before s is set, so the tile
    // is not lost should both kinds be equal. With K1 = 5 and s = 37, counts[5] drops from 1 to 0
    // and counts[37] becomes 1.
    copy = counts;
    copy[K1] = 0;
    copy[s] = 1;
    return core(copy, w1, w2, K1, K2, tileKind, flags, patternFlags, result);
}

// Adds the pattern bit to the mode so that MJ_MatchHuPatterns runs that one test. patternFlags
// must carry the same bit, because the test still checks it and fails without it. The mode should
// hold no other pattern bit, since the first one in the matcher's order decides.
int ForcedPattern(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                  MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode,
                  std::uint32_t bit)
{
    if (!MJ_CheckHu(counts, tile, wild1, wild2, flags, patternFlags, result, mode | bit)) {
        return 0;
    }
    // Set after the check because the matcher clears the whole result on its way; a bit set
    // earlier would be wiped.
    result->flags[0] |= static_cast<std::int32_t>(bit);
    return kHuFound;
}

} // namespace

// Reads wildcards as plain tiles of their own kind. The matcher is given zero wildcards and -1 for
// both wildcard tiles, so nothing can stand in for a missing tile.
int MJ_CheckHuWildsNatural(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                           MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result,
                           MJHuMode mode)
{
    MJTileCounts copy = counts;
    MJTileKind kind = 0;
    int extra = 0;
    MJ_PrepareCounts(copy, tile, wild1, wild2, &kind, flags, 1, &extra);
    return MJ_MatchHuPatterns(copy, 0, 0, -1, -1, kind, flags, patternFlags, result, mode);
}

int MJ_CheckHuWithWilds(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                        MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    MJTileCounts copy = counts;
    MJTileKind kind = 0;
    int extra = 0;
    // The return value is the number of wildcards of the first kind and extra the number of the
    // second; the matcher needs them apart so that each recorded wildcard keeps its kind.
    const int taken = MJ_PrepareCounts(copy, tile, wild1, wild2, &kind, flags, 0, &extra);
    return MJ_MatchHuPatterns(copy, taken, extra, wild1, wild2, kind, flags, patternFlags, result, mode);
}

int MJ_CheckHu(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,
               MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    // These bans come before any work and leave result untouched, so a caller must look at the
    // return value before reading it.
    if (((flags & kRuleNoHuOnDiscard) && (mode & kHuOnDiscard)) ||
        ((flags & kRuleNoHuRobKong) && (mode & kHuRobKong))) {
        return 0;
    }
    const bool W = flags & kRuleWilds;
    const bool C = flags & kRuleWildClaimable;
    // True when the tile comes from another player, either as a discard or out of a kong being
    // robbed.
    const bool Z = mode & (kHuOnDiscard | kHuRobKong);
    if (!W) {
        MJTileCounts copy = counts;
        MJTileKind kind = 0;
        int extra = 0;
        MJ_PrepareCounts(copy, tile, wild1, wild2, &kind, flags, 0, &extra);
        return MJ_MatchHuPatterns(copy, 0, 0, -1, -1, kind, flags, patternFlags, result, mode);
    }
    const bool IW = MJ_IsWildTile(tile, wild1, wild2, flags) != 0;
    int N2 = 0;
    const int N1 = MJ_CountWildInCounts(counts, wild1, wild2, flags, &N2);
    if (IW) {
        // The natural reading goes first, so when both readings would win, the arrangement without
        // jokers is the one recorded.
        if (C && MJ_CheckHuWildsNatural(counts, tile, wild1, wild2, flags, patternFlags, result, mode)) {
            return kHuFound;
        }
        // A wildcard taken from another player can win only through the natural reading above, and
        // that needs kRuleWildClaimable. Without this return it would go on to be used as a joker.
        if (Z) {
            return 0;
        }
        return MJ_CheckHuWithWilds(counts, tile, wild1, wild2, flags, patternFlags, result, mode);
    }
    // With no wildcard in the hand and an ordinary tile, the natural reading has nothing to add,
    // so only the general one runs.
    if (C && N1 + N2 > 0 &&
        MJ_CheckHuWildsNatural(counts, tile, wild1, wild2, flags, patternFlags, result, mode)) {
        return kHuFound;
    }
    return MJ_CheckHuWithWilds(counts, tile, wild1, wild2, flags, patternFlags, result, mode);
}

int MJ_CheckHuSevenPairs(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                         MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    return ForcedPattern(counts, tile, wild1, wild2, flags, patternFlags, result, mode, kPatternSevenPairs);
}

int MJ_CheckHuUnrelated(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                        MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    return ForcedPattern(counts, tile, wild1, wild2, flags, patternFlags, result, mode, kPatternUnrelated);
}

int MJ_CheckHuSevenHonours(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                           MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result,
                           MJHuMode mode)
{
    return ForcedPattern(counts, tile, wild1, wild2, flags, patternFlags, result, mode, kPatternSevenHonours);
}

int MJ_CheckHuAllHonours(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                         MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode,
                         int allowance)
{
    // Zero means that no melds are exposed and nothing restricts the hand. Otherwise the honours
    // bit is needed: an allowance of 2 stops here, while 1 or 3 goes on.
    if (allowance != 0 && !(allowance & kAllowanceHonours)) {
        return 0;
    }
    return ForcedPattern(counts, tile, wild1, wild2, flags, patternFlags, result, mode, kPatternAllHonours);
}

int MJ_CheckHuAll258(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                     MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode,
                     int allowance)
{
    // Same rule with the other bit: an allowance of 1 stops here, while 2 or 3 goes on.
    if (allowance != 0 && !(allowance & kAllowance258)) {
        return 0;
    }
    return ForcedPattern(counts, tile, wild1, wild2, flags, patternFlags, result, mode, kPatternAll258);
}

// Expects counts from which the jokers have been removed, with their numbers in wild1Count and
// wild2Count. The result is cleared here, once per call, so a second reading of the same hand does
// not add to the melds of the first.
int MJ_MatchHuPatterns(const MJTileCounts& counts, int wild1Count, int wild2Count, MJTileId wild1,
                       MJTileId wild2, MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                       MJHuResult* result, MJHuMode mode)
{
    MJTileCounts copy = counts;
    // A hand that still holds a flower cannot win. This return comes before the clearing, so
    // result keeps whatever it held.
    if (MJ_CountFlowers(copy, wild1, wild2, flags) > 0) {
        return 0;
    }
    MJTileKind K1 = 0;
    MJTileKind K2 = 0;
    MJ_GetWildKinds(wild1, wild2, flags, &K1, &K2);
    *result = MJHuResult {};
    const int w1 = wild1Count;
    const int w2 = wild2Count;
    // The forcing bits are looked at in this order and the first one set decides alone. Its answer
    // is final: on failure neither the other patterns nor the standard split is tried.
    if (mode & kPatternSevenPairs) {
        return MJ_MatchSevenPairs(copy, w1, w2, K1, K2, tileKind, flags, patternFlags, result);
    }
    if (mode & kPatternUnrelated) {
        return MJ_TryUnrelated(copy, w1, w2, K1, K2, tileKind, flags, patternFlags, result);
    }
    if (mode & kPatternSevenHonours) {
        return MJ_TrySevenHonours(copy, w1, w2, K1, K2, tileKind, flags, patternFlags, result);
    }
    if (mode & kPatternAllHonours) {
        return MJ_TryAllHonours(copy, w1, w2, K1, K2, tileKind, flags, patternFlags, result);
    }
    if (mode & kPatternAll258) {
        return MJ_MatchAll258(copy, w1, w2, K1, K2, tileKind, flags, patternFlags, result);
    }
    if (patternFlags & (kPatternSevenPairs | kPatternUnrelated | kPatternSevenHonours | kPatternAllHonours |
                        kPatternAll258)) {
        // Each test checks its own bit in patternFlags, so calling all five is harmless even if
        // one bit is set. The first success ends the chain: seven pairs made of honours, with both
        // patterns enabled, is recorded as pairs and not as all honours.
        if (MJ_MatchSevenPairs(copy, w1, w2, K1, K2, tileKind, flags, patternFlags, result) ||
            MJ_TryUnrelated(copy, w1, w2, K1, K2, tileKind, flags, patternFlags, result) ||
            MJ_TrySevenHonours(copy, w1, w2, K1, K2, tileKind, flags, patternFlags, result) ||
            MJ_TryAllHonours(copy, w1, w2, K1, K2, tileKind, flags, patternFlags, result) ||
            MJ_MatchAll258(copy, w1, w2, K1, K2, tileKind, flags, patternFlags, result)) {
            return kHuFound;
        }
    }
    // The split takes its wildcard numbers by non-const reference, so it needs variables of its
    // own.
    int s1 = w1;
    int s2 = w2;
    return MJ_SplitStandardHand(copy, s1, s2, K1, K2, tileKind, flags, patternFlags, result, 0);
}

// Hands the work to SearchMelds, which puts every tile back even when it succeeds, so counts is
// unchanged afterwards. A nonzero havePair means the pair is already used and the search may not
// form another.
int MJ_SplitStandardHand(MJTileCounts& counts, int& wild1Count, int& wild2Count, MJTileKind K1, MJTileKind K2,
                         MJTileKind, MJRuleFlags flags, MJHuPatternFlags, MJHuResult* result, int havePair)
{
    // The first arrangement wins; its melds are recorded deepest first.
    MeldSearch search;
    search.K1 = K1;
    search.K2 = K2;
    search.flags = flags;
    search.fours = true;
    // Called only when all tiles and wildcards are used up. Returning true stops the search, so
    // result receives the steps of one arrangement and abandoned branches never reach it.
    search.complete = [&](std::span<const MeldStep> path, bool) {
        for (auto step = path.rbegin(); step != path.rend(); ++step) {
            AppendMeldStep(result, *step, K1, K2);
        }
        return true;
    };
    return SearchMelds(counts, wild1Count, wild2Count, havePair != 0, search) ? kHuFound : 0;
}

int MJ_MatchSevenPairs(const MJTileCounts& counts, int w1, int w2, MJTileKind K1, MJTileKind K2, MJTileKind,
                       MJRuleFlags, MJHuPatternFlags patternFlags, MJHuResult* result)
{
    if (!(patternFlags & kPatternSevenPairs)) {
        return 0;
    }
    const int total = Sum(counts) + w1 + w2;
    if (total != 14 && total != 12) {
        return 0;
    }
    // A kind held once or three times needs one wildcard to become even. Six pairs, a single 7 and
    // one wildcard give a total of 14 with odd = 1, which passes; without the wildcard the total
    // is 13 and the hand has already failed.
    int odd = 0;
    for (int k = 1; k < kCountSlots; ++k) {
        if (counts[k] < 0 || counts[k] > 4) {
            return 0;
        }
        odd += (counts[k] == 1 || counts[k] == 3) ? 1 : 0;
    }
    // Past this point each odd kind is sure of its wildcard, so the loop below cannot fail and can
    // write melds at once. The total is even, so any wildcards left over are even in number too.
    if (odd > MJ_AddCounts(w1, w2)) {
        return 0;
    }
    for (MJTileKind k = 1; k < kCountSlots; ++k) {
        int old1 = 0;
        int old2 = 0;
        switch (counts[k]) {
        case 1:
            MJ_SpendWilds(&old1, &old2, &w1, &w2, 1);
            // The difference between the saved and the remaining numbers tells which kind of
            // wildcard was spent; here one difference is 1 and the other 0.
            MJ_AddMeld(result, kMeldPair, k, old1 - w1, old2 - w2, K1, K2, 2, 0);
            break;
        case 2:
            MJ_AddMeld(result, kMeldPair, k, 0, 0, K1, K2, 2, 0);
            break;
        case 3:
            // Three tiles and a wildcard make two pairs but are recorded as one four, so a winning
            // hand can have fewer than seven entries.
            MJ_SpendWilds(&old1, &old2, &w1, &w2, 1);
            MJ_AddMeld(result, kMeldFour, k, old1 - w1, old2 - w2, K1, K2, 2, 0);
            break;
        case 4:
            MJ_AddMeld(result, kMeldFour, k, 0, 0, K1, K2, 2, 0);
            break;
        default:
            break;
        }
    }
    return kHuFound;
}

int MJ_MatchUnrelated(const MJTileCounts& counts, int w1, int w2, MJTileKind K1, MJTileKind K2, MJTileKind,
                      MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result)
{
    // The full 14 tiles are required, wildcards included.
    if (!(patternFlags & kPatternUnrelated) || Sum(counts) + w1 + w2 != 14) {
        return 0;
    }
    // No kind may be held twice, honours included. Wildcards are not checked, as they are no
    // longer in the counts.
    for (MJTileKind k = 1; k < kCountSlots; ++k) {
        if (counts[k] > 1) {
            return 0;
        }
    }
    for (MJTileKind k = 1; k < kCountSlots; ++k) {
        // Honours need no distance between them, and a 9 has no higher neighbour in its suit.
        // Without the skip, kind 9 would be compared with k + 2 = 11, which belongs to the next
        // suit.
        if (counts[k] == 0 || IsHonour(k, K1, K2, flags) || k % 10 == 9) {
            continue;
        }
        // Tiles of one suit must lie at least three apart: 1, 4, 7 passes, while 1 and 3 fail at k
        // = 1. Looking upwards is enough, because the lower tile of a close pair finds the higher
        // one.
        if (MJ_CountOf(counts, k + 1) > 0 || MJ_CountOf(counts, k + 2) > 0) {
            return 0;
        }
    }
    MJ_AddMeldKinds(result, kMeldUnrelated, 0, 0, 0, 0);
    return kHuFound;
}

int MJ_TryUnrelated(const MJTileCounts& counts, int w1, int w2, MJTileKind K1, MJTileKind K2,
                    MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result)
{
    return TryWithSubstitute(MJ_MatchUnrelated, counts, w1, w2, K1, K2, tileKind, flags, patternFlags,
                             result);
}

int MJ_MatchSevenHonours(const MJTileCounts& counts, int w1, int w2, MJTileKind, MJTileKind, MJTileKind,
                         MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result)
{
    if (!(patternFlags & kPatternSevenHonours)) {
        return 0;
    }
    // Each of the seven kinds 31 to 37 must be held or covered by one wildcard. Holding 31 to 36
    // with one wildcard passes; with 36 missing as well, the wildcard goes to 36 and the loop
    // fails at 37. Surplus tiles and the hand's size play no part.
    for (MJTileKind k = 31; k <= 37; ++k) {
        if (counts[k] > 0) {
            continue;
        }
        if (MJ_AddCounts(w1, w2) <= 0 || (flags & kRuleNoWildSevenHonours)) {
            return 0;
        }
        int old1 = 0;
        int old2 = 0;
        // w1 and w2 are this function's own copies, so spending them does not affect the caller or
        // a later retry.
        MJ_SpendWilds(&old1, &old2, &w1, &w2, 1);
    }
    MJ_AddMeldKinds(result, kMeldSevenHonours, 0, 0, 0, 0);
    return kHuFound;
}

int MJ_TrySevenHonours(const MJTileCounts& counts, int w1, int w2, MJTileKind K1, MJTileKind K2,
                       MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                       MJHuResult* result)
{
    return TryWithSubstitute(MJ_MatchSevenHonours, counts, w1, w2, K1, K2, tileKind, flags, patternFlags,
                             result);
}

int MJ_MatchAllHonours(const MJTileCounts& counts, int w1, int w2, MJTileKind K1, MJTileKind K2, MJTileKind,
                       MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result)
{
    // Only an empty hand is refused by the size test; the number of tiles is otherwise free and no
    // meld shape is needed.
    if (!(patternFlags & kPatternAllHonours) || Sum(counts) + w1 + w2 <= 0) {
        return 0;
    }
    // Wildcards are not in the counts and so fit any honour.
    for (MJTileKind k = 1; k < kCountSlots; ++k) {
        if (counts[k] > 0 && !IsHonour(k, K1, K2, flags)) {
            return 0;
        }
    }
    MJ_AddMeldKinds(result, kMeldAllHonours, 0, 0, 0, 0);
    return kHuFound;
}

int MJ_TryAllHonours(const MJTileCounts& counts, int w1, int w2, MJTileKind K1, MJTileKind K2,
                     MJTileKind tileKind, MJRuleFlags flags, MJHuPatternFlags patternFlags,
                     MJHuResult* result)
{
    return TryWithSubstitute(MJ_MatchAllHonours, counts, w1, w2, K1, K2, tileKind, flags, patternFlags,
                             result);
}

// Tests tiles only, like the all-honours test, but is called directly and gets no second run with
// the substitute tile read as itself.
int MJ_MatchAll258(const MJTileCounts& counts, int w1, int w2, MJTileKind K1, MJTileKind K2, MJTileKind,
                   MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result)
{
    if (!(patternFlags & kPatternAll258) || Sum(counts) + w1 + w2 <= 0) {
        return 0;
    }
    for (MJTileKind k = 1; k < kCountSlots; ++k) {
        if (counts[k] > 0 && (IsHonour(k, K1, K2, flags) || !MJ_Is258Kind(k))) {
            return 0;
        }
    }
    MJ_AddMeldKinds(result, kMeldAll258, 0, 0, 0, 0);
    return kHuFound;
}

// Turns a kind and the wildcards spent on it into the places of one meld. Returns the new number
// of melds, or the unchanged number when the list is full.
int MJ_AddMeld(MJHuResult* result, int type, MJTileKind kind, int spent1, int spent2, MJTileKind K1,
               MJTileKind K2, int wildPos, int gap)
{
    MJMeld* meld = NextMeld(result);
    if (!meld) {
        return result->meld_count;
    }
    // Taken before any wildcard is placed, because wild() counts spent1 and spent2 down.
    const int n = spent1 + spent2;
    // The minus sign marks a wildcard place. Once both numbers are used up the kind is 0 and the
    // place stays empty.
    auto wild = [&]() { return -MJ_TakeWildKind(&spent1, &spent2, K1, K2); };
    // The first `places - wilds` places hold the kind, the rest the wildcards in spending order.
    auto same = [&](int places, int wilds) {
        for (int i = 0; i < places; ++i) {
            meld->kinds[i] = i < places - wilds ? kind : wild();
        }
    };
    meld->type = type;
    switch (type) {
    case kMeldFour:
        // A four takes one wildcard at most; with more its fourth place stays empty.
        same(n <= 1 ? 4 : 3, n <= 1 ? n : 0);
        break;
    case kMeldTriplet:
        same(3, n < 2 ? n : 2);
        break;
    case kMeldPair:
        same(2, n < 2 ? n : 2);
        break;
    case kMeldSequence:
        // gap says where a held run skips a kind: 0 gives k, k+1, k+2; 1 gives k, k+2, k+3; 2
        // gives k, k+1, k+3. For example, 31 with gap 1 becomes 31, 33, 34.
        if (n == 0) {
            meld->kinds[0] = kind;
            meld->kinds[1] = gap == 1 ? kind + 2 : kind + 1;
            meld->kinds[2] = gap == 0 ? kind + 2 : kind + 3;
        } else if (n == 1 && wildPos == 2) {
            meld->kinds[0] = kind;
            meld->kinds[1] = kind + 1;
            meld->kinds[2] = wild();
        } else if (n == 1 && wildPos == 1 && (gap == 0 || gap == 2)) {
            meld->kinds[0] = kind;
            meld->kinds[1] = wild();
            meld->kinds[2] = gap == 0 ? kind + 2 : kind + 3;
        } else if (n == 1 && wildPos == 0) {
            // Here kind is the second place of the run, not the first, since the wildcard comes
            // before it.
            meld->kinds[0] = wild();
            meld->kinds[1] = kind;
            meld->kinds[2] = kind + 1;
        }
        break;
    default:
        break;
    }
    return ++result->meld_count;
}

// Builds a meld that holds no natural tile. The spent numbers should add up to its places, two for
// a pair and three otherwise; a place without a wildcard is 0.
int MJ_AddWildMeld(MJHuResult* result, int type, int spent1, int spent2, MJTileKind K1, MJTileKind K2)
{
    MJMeld* meld = NextMeld(result);
    if (!meld) {
        return result->meld_count;
    }
    meld->type = type;
    const int places = type == kMeldPair ? 2 : 3;
    for (int i = 0; i < places; ++i) {
        meld->kinds[i] = -MJ_TakeWildKind(&spent1, &spent2, K1, K2);
    }
    return ++result->meld_count;
}

int MJ_AddMeldKinds(MJHuResult* result, int type, int k0, int k1, int k2, int k3)
{
    MJMeld* meld = NextMeld(result);
    if (!meld) {
        return 1;
    }
    meld->type = type;
    meld->kinds[0] = k0;
    meld->kinds[1] = k1;
    meld->kinds[2] = k2;
    meld->kinds[3] = k3;
    ++result->meld_count;
    return 1;
}

// Takes from the smaller nonzero pile, and from the first on a tie. With 1 and 2 spent the order
// is K1, K2, K2. Returns 0 when both are used up.
MJTileKind MJ_TakeWildKind(int* spent1, int* spent2, MJTileKind K1, MJTileKind K2)
{
    const bool has1 = *spent1 > 0;
    const bool has2 = *spent2 > 0;
    if (has1 && (!has2 || *spent1 <= *spent2)) {
        --*spent1;
        return K1;
    }
    if (has2) {
        --*spent2;
        return K2;
    }
    return 0;
}

// Saves the old numbers, then takes up to n wildcards by the same smaller-pile rule as
// MJ_TakeWildKind. With 3 and 2 available and n = 2, both come from the second pile. It can take
// fewer than n and does not give them back, so callers must check the answer or make sure
// beforehand that there are enough.
int MJ_SpendWilds(int* old1, int* old2, int* wild1Count, int* wild2Count, int n)
{
    *old1 = *wild1Count;
    *old2 = *wild2Count;
    int taken = 0;
    while (taken < n) {
        const bool has1 = *wild1Count > 0;
        const bool has2 = *wild2Count > 0;
        if (has1 && (!has2 || *wild1Count <= *wild2Count)) {
            --*wild1Count;
        } else if (has2) {
            --*wild2Count;
        } else {
            break;
        }
        ++taken;
    }
    return taken;
}

int MJ_StorePair(int a, int b, int* x, int* y)
{
    *x = a;
    *y = b;
    return 1;
}

// A negative number makes the whole sum 0 instead of lowering it: 2 and -1 give 0, so no wildcard
// is counted as available.
int MJ_AddCounts(int a, int b)
{
    return (a >= 0 && b >= 0) ? a + b : 0;
}

int MJ_IsOneOf(int a, int b, int c)
{
    return (a == b || a == c) ? 1 : 0;
}

// Joins flags bit by bit and adds up counters and values. The melds and meld_count of dst stay as
// they are.
void MJ_MergeHuResult(MJHuResult* dst, const MJHuResult* src)
{
    for (int i = 0; i < 4; ++i) {
        dst->flags[i] |= src->flags[i];
    }
    for (int i = 0; i < kHuCounters; ++i) {
        dst->counters[i] += src->counters[i];
        dst->values[i] += src->values[i];
    }
}

int MJ_CountFourMelds(const MJHuResult* result)
{
    int n = 0;
    // The second bound keeps the loop inside the array even if meld_count is larger than it.
    for (int i = 0; i < result->meld_count && i < kHuMelds; ++i) {
        n += result->melds[i].type == kMeldFour ? 1 : 0;
    }
    return n;
}

int MJ_CountWildPositions(const MJHuResult* result)
{
    int n = 0;
    for (int i = 0; i < result->meld_count && i < kHuMelds; ++i) {
        for (int kind : result->melds[i].kinds) {
            // Only wildcard places are negative. Whole-hand pattern entries hold zeros and so add
            // nothing.
            n += kind < 0 ? 1 : 0;
        }
    }
    return n;
}

// Counts the melds with a wildcard in them, provided that each is also valid with the wildcard
// read as its own kind. A single one that is not makes the answer 0, which is also the answer when
// no meld holds a wildcard.
int MJ_CountNaturalWildMelds(const MJHuResult* result, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    int n = 0;
    for (int i = 0; i < result->meld_count && i < kHuMelds; ++i) {
        const MJMeld& meld = result->melds[i];
        bool hasWild = false;
        for (int kind : meld.kinds) {
            hasWild = hasWild || kind < 0;
        }
        if (!hasWild) {
            continue;
        }
        if (!MJ_IsMeldNatural(meld, wild1, wild2, flags)) {
            return 0;
        }
        ++n;
    }
    return n;
}

// Drops the wildcard signs and asks whether the bare kinds still form the meld. A triplet 5, 5, -5
// is natural, while 5, 5, -31 is not.
int MJ_IsMeldNatural(const MJMeld& meld, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    int k[4];
    for (int i = 0; i < 4; ++i) {
        k[i] = meld.kinds[i] < 0 ? -meld.kinds[i] : meld.kinds[i];
    }
    switch (meld.type) {
    case kMeldSequence: {
        MJTileCounts counts {};
        for (int i = 0; i < 3; ++i) {
            // An empty place gives kind 0, which must not be counted as a tile.
            if (MJ_IsCountKind(k[i])) {
                ++counts[k[i]];
            }
        }
        return MJ_CanMakeSequence(counts, k[0], wild1, wild2, flags) ? 1 : 0;
    }
    case kMeldPair:
        return k[0] == k[1] ? 1 : 0;
    case kMeldTriplet:
        return (k[0] == k[1] && k[1] == k[2]) ? 1 : 0;
    case kMeldFour:
        // A four whose last place was left empty fails here, since 0 differs from its kind.
        return (k[0] == k[1] && k[1] == k[2] && k[2] == k[3]) ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace rules
