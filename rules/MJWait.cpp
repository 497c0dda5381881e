#include "rules/MJWait.h"

#include "rules/MJClaim.h"

#include <functional>

namespace rules {

namespace {

// What every wait test knows about the hand and the tested tile.
struct Wait
{
    const MJTileCounts& counts;
    MJTileId tile;
    MJTileId wild1;
    MJTileId wild2;
    MJRuleFlags flags;
    MJHuPatternFlags pattern_flags;
    MJHuResult* result;
    MJHuMode mode;

    MJTileKind K1 { 0 };
    MJTileKind K2 { 0 };
    MJTileKind k { 0 };
    int suit { -1 };
    int v { 0 };

    Wait(const MJTileCounts& c, MJTileId t, MJTileId w1, MJTileId w2, MJRuleFlags f, MJHuPatternFlags p,
         MJHuResult* r, MJHuMode m)
        : counts(c), tile(t), wild1(w1), wild2(w2), flags(f), pattern_flags(p), result(r), mode(m)
    {
        MJ_GetWildKinds(wild1, wild2, flags, &K1, &K2);
        readTile(tile);
    }

    void readTile(MJTileId id)
    {
        suit = MJ_RuleCallbacks().TileSuit(id, flags);
        v = MJ_RuleCallbacks().TileValue(id, flags);
        k = MJ_GetTileKind(id, flags);
    }

    bool wins() const
    {
        return MJ_CheckHu(counts, tile, wild1, wild2, flags, pattern_flags, result, mode) == kHuFound;
    }
    bool wildsInPlay() const { return flags & kRuleWilds; }
    bool tileIsWild() const { return MJ_IsWildTile(tile, wild1, wild2, flags) != 0; }
    bool selfDrawn() const { return mode & kHuSelfDrawn; }
    bool honour() const { return MJ_RuleCallbacks().IsHonourKind(k, wild1, wild2, flags) != 0; }
    bool flower() const { return MJ_RuleCallbacks().IsFlowerKind(k, wild1, wild2, flags) != 0; }

    // Under kRuleSubstituteNatural a substitute tile plays the wildcard's natural tile.
    void substituteReading()
    {
        if ((flags & kRuleSubstituteNatural) && MJ_IsWildSubstituteTile(tile, wild1, wild2, flags)) {
            readTile(wild1);
        }
    }

    bool matchRest(const MJTileCounts& rest, int w1 = 0, int w2 = 0, bool withWilds = false) const
    {
        return MJ_MatchHuPatterns(rest, w1, w2, withWilds ? wild1 : -1, withWilds ? wild2 : -1, 0, flags,
                                  pattern_flags, result, mode) == kHuFound;
    }
    bool restWins(const MJTileCounts& rest) const
    {
        return MJ_CheckHu(rest, -1, wild1, wild2, flags, pattern_flags, result, mode) == kHuFound;
    }
    // Takes the wildcards out of `copy`; returns their counts.
    void takeWilds(MJTileCounts& copy, int& w1, int& w2) const
    {
        MJTileKind kind = 0;
        w1 = MJ_PrepareCounts(copy, -1, wild1, wild2, &kind, flags, 0, &w2);
    }
    bool succeed(int bit) const
    {
        result->flags[1] |= bit;
        return true;
    }
};

bool Held(const MJTileCounts& counts, MJTileKind kind, int n = 1)
{
    return MJ_CountOf(counts, kind) >= n;
}

bool TakeOut(MJTileCounts& counts, MJTileKind kind, int n = 1)
{
    if (!Held(counts, kind, n)) {
        return false;
    }
    counts[kind] -= n;
    return true;
}

int Answer(bool ok)
{
    return ok ? kHuFound : 0;
}

using AnyKind = MJWaitTest;

// Cases 1 and 2 of every test: the partners are taken out by `takePartners`, which answers false
// when they are not held; then the rest is checked, and `record` appends the wait meld.
template <typename TakePartners, typename Record>
int NaturalCases(Wait& w, AnyKind anyKind, int bit, TakePartners takePartners, Record record)
{
    MJTileCounts copy = w.counts;
    if (!w.wildsInPlay()) {
        if (!takePartners(copy) || !w.matchRest(copy)) {
            return 0;
        }
        record();
        return Answer(w.succeed(bit));
    }
    // The tested tile is a wildcard.
    if ((w.flags & kRuleWildClaimable) && takePartners(copy) && w.restWins(copy)) {
        record();
        return Answer(w.succeed(bit));
    }
    if (!w.selfDrawn() || !anyKind) {
        return 0;
    }
    // The any-kind reading records its own meld; the wait is still this test's wait.
    if (anyKind(copy, w.tile, w.wild1, w.wild2, w.flags, w.pattern_flags, w.result, w.mode) != kHuFound) {
        return 0;
    }
    return Answer(w.succeed(bit));
}

bool SpendOne(int& w1, int& w2, int& spent1, int& spent2)
{
    int old1 = 0;
    int old2 = 0;
    if (MJ_SpendWilds(&old1, &old2, &w1, &w2, 1) != 1) {
        return false;
    }
    spent1 = old1 - w1;
    spent2 = old2 - w2;
    return true;
}

// The waited tile paired with one wildcard, the rest of the hand arranged with the wildcards left.
bool PairWithOneWild(Wait& w, MJTileCounts& copy, MJHuResult* result)
{
    int w1 = 0;
    int w2 = 0;
    int spent1 = 0;
    int spent2 = 0;
    w.takeWilds(copy, w1, w2);
    if (!SpendOne(w1, w2, spent1, spent2) || !w.matchRest(copy, w1, w2, true)) {
        return false;
    }
    MJ_AddMeld(result, kMeldPair, w.k, spent1, spent2, w.K1, w.K2, 2, 0);
    return true;
}

} // namespace

int MJ_WaitPair(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,
                MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    Wait w(counts, tile, wild1, wild2, flags, patternFlags, result, mode);
    if (!w.wins()) {
        return 0;
    }
    auto record = [&] { MJ_AddMeld(result, kMeldPair, w.k, 0, 0, w.K1, w.K2, 2, 0); };
    if (!w.wildsInPlay() || w.tileIsWild()) {
        return NaturalCases(
            w, MJ_WaitPairAnyKind, kWaitPair, [&](MJTileCounts& c) { return TakeOut(c, w.k); }, record);
    }
    MJTileCounts copy = counts;
    if (TakeOut(copy, w.k)) {
        if (!w.restWins(copy)) {
            return 0;
        }
        record();
        return Answer(w.succeed(kWaitPair));
    }
    if (((flags & kRuleWildPairSelfDrawnOnly) && !w.selfDrawn()) ||
        ((flags & kRuleNoWildPairRobKong) && (mode & kHuRobKong))) {
        return 0;
    }
    if (!PairWithOneWild(w, copy, result)) {
        return 0;
    }
    return Answer(w.succeed(kWaitPair));
}

int MJ_WaitWildPair(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                    MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    if (!MJ_WaitPair(counts, tile, wild1, wild2, flags, patternFlags, result, mode)) {
        return 0;
    }
    if (!(flags & kRuleWilds) || (mode & (kHuOnDiscard | kHuRobKong))) {
        return 0;
    }
    Wait w(counts, tile, wild1, wild2, flags, patternFlags, result, mode);
    MJTileCounts copy = counts;
    if (!PairWithOneWild(w, copy, result)) {
        return 0;
    }
    return Answer(w.succeed(kWaitWildPair));
}

int MJ_WaitTriplet(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                   MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    Wait w(counts, tile, wild1, wild2, flags, patternFlags, result, mode);
    if (!w.wins()) {
        return 0;
    }
    auto record = [&] { MJ_AddMeld(result, kMeldTriplet, w.k, 0, 0, w.K1, w.K2, 2, 0); };
    if (!w.wildsInPlay() || w.tileIsWild()) {
        return NaturalCases(
            w, MJ_WaitTripletAnyKind, kWaitTriplet, [&](MJTileCounts& c) { return TakeOut(c, w.k, 2); },
            record);
    }
    MJTileCounts copy = counts;
    if (TakeOut(copy, w.k, 2)) {
        if (!w.restWins(copy)) {
            return 0;
        }
        record();
        return Answer(w.succeed(kWaitTriplet));
    }
    int needed = 2;
    if (TakeOut(copy, w.k)) {
        needed = 1;
    } else if ((flags & kRuleWildTripletSelfDrawnOnly) && !w.selfDrawn()) {
        return 0;
    }
    int w1 = 0;
    int w2 = 0;
    w.takeWilds(copy, w1, w2);
    int old1 = 0;
    int old2 = 0;
    if (MJ_SpendWilds(&old1, &old2, &w1, &w2, needed) != needed || !w.matchRest(copy, w1, w2, true)) {
        return 0;
    }
    MJ_AddMeld(result, kMeldTriplet, w.k, old1 - w1, old2 - w2, w.K1, w.K2, 2, 0);
    return Answer(w.succeed(kWaitTriplet));
}

int MJ_WaitMiddle(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                  MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    Wait w(counts, tile, wild1, wild2, flags, patternFlags, result, mode);
    if (!w.wins()) {
        return 0;
    }
    if (!w.wildsInPlay() || w.tileIsWild()) {
        if (w.v == 1 || w.v == 9 || w.honour() || w.flower()) {
            return 0;
        }
        return NaturalCases(
            w, MJ_WaitMiddleAnyKind, kWaitMiddle,
            [&](MJTileCounts& c) {
                if (!Held(c, w.k - 1) || !Held(c, w.k + 1)) {
                    return false;
                }
                --c[w.k - 1];
                --c[w.k + 1];
                return true;
            },
            [&] { MJ_AddMeldKinds(result, kMeldSequence, w.k - 1, w.k, w.k + 1, 0); });
    }
    w.substituteReading();
    if (w.v == 1 || w.v == 9 || w.honour() || w.flower() || !MJ_IsCountKind(w.k)) {
        return 0;
    }
    MJTileCounts copy = counts;
    int w1 = 0;
    int w2 = 0;
    w.takeWilds(copy, w1, w2);
    const bool low = Held(copy, w.k - 1);
    const bool high = Held(copy, w.k + 1);
    if (low && high) {
        --copy[w.k - 1];
        --copy[w.k + 1];
        if (!w.matchRest(copy, w1, w2, true)) {
            return 0;
        }
        MJ_AddMeldKinds(result, kMeldSequence, w.k - 1, w.k, w.k + 1, 0);
        return Answer(w.succeed(kWaitMiddle));
    }
    if (!low && !high) {
        return 0;
    }
    if ((flags & kRuleWildMiddleSelfDrawnOnly) && !w.selfDrawn()) {
        return 0;
    }
    int spent1 = 0;
    int spent2 = 0;
    if (!SpendOne(w1, w2, spent1, spent2)) {
        return 0;
    }
    const MJTileKind wild = -MJ_TakeWildKind(&spent1, &spent2, w.K1, w.K2);
    --copy[low ? w.k - 1 : w.k + 1];
    if (!w.matchRest(copy, w1, w2, true)) {
        return 0;
    }
    if (low) {
        MJ_AddMeldKinds(result, kMeldSequence, w.k - 1, w.k, wild, 0);
    } else {
        MJ_AddMeldKinds(result, kMeldSequence, wild, w.k, w.k + 1, 0);
    }
    return Answer(w.succeed(kWaitMiddle));
}

int MJ_WaitEdge(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,
                MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    Wait w(counts, tile, wild1, wild2, flags, patternFlags, result, mode);
    if (!w.wins()) {
        return 0;
    }
    if (!w.wildsInPlay() || w.tileIsWild()) {
        if (w.honour() || w.flower() || (w.v != 3 && w.v != 7)) {
            return 0;
        }
        const MJTileKind first = w.v == 3 ? w.k - 2 : w.k + 1;
        return NaturalCases(
            w, MJ_WaitEdgeAnyKind, kWaitEdge,
            [&](MJTileCounts& c) {
                if (!Held(c, first) || !Held(c, first + 1)) {
                    return false;
                }
                --c[first];
                --c[first + 1];
                return true;
            },
            [&] {
                const MJTileKind low = w.v == 3 ? w.k - 2 : w.k;
                MJ_AddMeldKinds(result, kMeldSequence, low, low + 1, low + 2, 0);
            });
    }
    w.substituteReading();
    if (w.honour() || w.flower() || !MJ_IsCountKind(w.k)) {
        return 0;
    }
    MJTileCounts copy = counts;
    int w1 = 0;
    int w2 = 0;
    w.takeWilds(copy, w1, w2);
    MJTileKind low = 0;
    if (w.v == 3 || MJ_IsAboveWildByThree(w.suit, w.v, wild1, wild2, flags)) {
        low = w.k - 2;
        if (!Held(copy, w.k - 2) || !Held(copy, w.k - 1)) {
            return 0;
        }
        --copy[w.k - 2];
        --copy[w.k - 1];
    } else if (w.v == 7 || MJ_IsBelowWildByThree(w.suit, w.v, wild1, wild2, flags)) {
        low = w.k;
        if (!Held(copy, w.k + 1) || !Held(copy, w.k + 2)) {
            return 0;
        }
        --copy[w.k + 1];
        --copy[w.k + 2];
    } else {
        return 0;
    }
    if (!w.matchRest(copy, w1, w2, true)) {
        return 0;
    }
    MJ_AddMeldKinds(result, kMeldSequence, low, low + 1, low + 2, 0);
    return Answer(w.succeed(kWaitEdge));
}

namespace {

// What the rest of the hand must pass once a wait's partners are out.
using RestCheck = std::function<bool(const MJTileCounts& rest)>;

// The honour pairs l < m marked as partners of k, tried in ascending order; each is put back.
bool TryHonourPairs(Wait& w, MJTileCounts& copy, const RestCheck& restOk)
{
    int marks[kCountSlots] = {};
    int first = 0;
    int last = 0;
    if (!MJ_MarkHonourPartners(copy, w.k, 0, w.flags, marks, &first, &last)) {
        return false;
    }
    for (int l = first; l <= last; ++l) {
        for (int m = l + 1; m <= last; ++m) {
            if (!marks[l] || !marks[m]) {
                continue;
            }
            --copy[l];
            --copy[m];
            const bool ok = restOk(copy);
            ++copy[l];
            ++copy[m];
            if (ok) {
                MJ_AddMeldKinds(w.result, kMeldSequence, l, m, w.k, 0);
                return true;
            }
        }
    }
    return false;
}

// The two natural tries of a suited two-sided wait; the lower partners stay out for the upper try.
bool TrySuitedEnds(Wait& w, MJTileCounts& copy, const RestCheck& restOk)
{
    if (w.v > 3 && Held(copy, w.k - 2) && Held(copy, w.k - 1)) {
        --copy[w.k - 2];
        --copy[w.k - 1];
        if (restOk(copy)) {
            MJ_AddMeldKinds(w.result, kMeldSequence, w.k - 2, w.k - 1, w.k, 0);
            return true;
        }
    }
    if (w.v < 7 && Held(copy, w.k + 1) && Held(copy, w.k + 2)) {
        --copy[w.k + 1];
        --copy[w.k + 2];
        if (restOk(copy)) {
            MJ_AddMeldKinds(w.result, kMeldSequence, w.k, w.k + 1, w.k + 2, 0);
            return true;
        }
    }
    return false;
}

// One wildcard and one held partner; nothing is put back between the tries.
bool TrySuitedWithWild(Wait& w, MJTileCounts& copy, int& w1, int& w2)
{
    auto attempt = [&](MJTileKind partner, int a, int b, int c) {
        int spent1 = 0;
        int spent2 = 0;
        if (!SpendOne(w1, w2, spent1, spent2)) {
            return false;
        }
        const MJTileKind wild = -MJ_TakeWildKind(&spent1, &spent2, w.K1, w.K2);
        --copy[partner];
        if (!w.matchRest(copy, w1, w2, true)) {
            return false;
        }
        MJ_AddMeldKinds(w.result, kMeldSequence, a == 0 ? wild : a, b == 0 ? wild : b, c == 0 ? wild : c, 0);
        return true;
    };
    if (w.v >= 4 && Held(copy, w.k - 2)) {
        if (attempt(w.k - 2, w.k - 2, 0, w.k)) {
            return true;
        }
    } else if (w.v >= 2 && Held(copy, w.k - 1)) {
        if (attempt(w.k - 1, 0, w.k - 1, w.k)) {
            return true;
        }
    }
    if (w.v <= 6 && Held(copy, w.k + 1)) {
        return attempt(w.k + 1, w.k, w.k + 1, 0);
    }
    if (w.v <= 7 && Held(copy, w.k + 2)) {
        return attempt(w.k + 2, w.k, 0, w.k + 2);
    }
    return false;
}

} // namespace

int MJ_WaitTwoSided(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                    MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    Wait w(counts, tile, wild1, wild2, flags, patternFlags, result, mode);
    if (!w.wins()) {
        return 0;
    }
    if (!w.wildsInPlay() || w.tileIsWild()) {
        if (w.flower() || !MJ_IsCountKind(w.k)) {
            return 0;
        }
        MJTileCounts copy = counts;
        auto tryEnds = [&](const RestCheck& restOk) {
            return w.honour() ? TryHonourPairs(w, copy, restOk) : TrySuitedEnds(w, copy, restOk);
        };
        if (!w.wildsInPlay()) {
            return tryEnds([&](const MJTileCounts& rest) { return w.matchRest(rest); })
                       ? Answer(w.succeed(kWaitTwoSided))
                       : 0;
        }
        // The tested tile is a wildcard: its natural reading, the rest checked as a whole hand
        // with its wildcards; then the any-kind variant on the copy as that reading left it.
        if ((w.flags & kRuleWildClaimable) &&
            tryEnds([&](const MJTileCounts& rest) { return w.restWins(rest); })) {
            return Answer(w.succeed(kWaitTwoSided));
        }
        if (!w.selfDrawn()) {
            return 0;
        }
        return MJ_WaitHonourAnyKind(copy, tile, wild1, wild2, flags, patternFlags, result, mode) == kHuFound
                   ? Answer(w.succeed(kWaitTwoSided))
                   : 0;
    }
    w.substituteReading();
    if (w.flower() || !MJ_IsCountKind(w.k)) {
        return 0;
    }
    MJTileCounts copy = counts;
    int w1 = 0;
    int w2 = 0;
    w.takeWilds(copy, w1, w2);
    if (w.honour()) {
        if (TryHonourPairs(w, copy,
                           [&](const MJTileCounts& rest) { return w.matchRest(rest, w1, w2, true); })) {
            return Answer(w.succeed(kWaitTwoSided));
        }
        int marks[kCountSlots] = {};
        int first = 0;
        int last = 0;
        if (!MJ_MarkHonourPartners(copy, w.k, 1, flags, marks, &first, &last) || MJ_AddCounts(w1, w2) < 1) {
            return 0;
        }
        for (int o = first; o <= last; ++o) {
            if (!marks[o]) {
                continue;
            }
            int spent1 = 0;
            int spent2 = 0;
            int t1 = w1;
            int t2 = w2;
            SpendOne(t1, t2, spent1, spent2);
            const MJTileKind wild = -MJ_TakeWildKind(&spent1, &spent2, w.K1, w.K2);
            --copy[o];
            const bool ok = w.matchRest(copy, t1, t2, true);
            ++copy[o];
            if (ok) {
                MJ_AddMeldKinds(result, kMeldSequence, o, wild, w.k, 0);
                return Answer(w.succeed(kWaitTwoSided));
            }
        }
        return 0;
    }
    if (TrySuitedEnds(w, copy, [&](const MJTileCounts& rest) { return w.matchRest(rest, w1, w2, true); }) ||
        TrySuitedWithWild(w, copy, w1, w2)) {
        return Answer(w.succeed(kWaitTwoSided));
    }
    return 0;
}

namespace {

// Common start of the any-kind variants: the wildcards out of a copy.
struct AnyKindHand
{
    MJTileCounts rest;
    int w1 { 0 };
    int w2 { 0 };
    MJTileKind K1 { 0 };
    MJTileKind K2 { 0 };
    MJTileKind k { 0 };
    AnyKindHand(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
        : rest(counts)
    {
        MJTileKind kind = 0;
        w1 = MJ_PrepareCounts(rest, -1, wild1, wild2, &kind, flags, 0, &w2);
        MJ_GetWildKinds(wild1, wild2, flags, &K1, &K2);
        k = MJ_GetTileKind(tile, flags);
    }
};

} // namespace

int MJ_WaitPairAnyKind(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                       MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    AnyKindHand h(counts, tile, wild1, wild2, flags);
    bool otherTile = false;
    for (MJTileKind kind = 1; kind < kCountSlots; ++kind) {
        if (h.rest[kind] <= 0) {
            continue;
        }
        otherTile = true;
        --h.rest[kind];
        const bool ok = (MJ_MatchHuPatterns(h.rest, h.w1, h.w2, wild1, wild2, 0, flags, patternFlags, result,
                                            mode) == kHuFound);
        ++h.rest[kind];
        if (ok) {
            MJ_AddMeldKinds(result, kMeldPair, kind, -h.k, 0, 0);
            return kHuFound;
        }
    }
    if (!otherTile && MJ_AddCounts(h.w1, h.w2) == 1) {
        *result = MJHuResult {};
        int spent1 = h.w1;
        int spent2 = h.w2;
        MJ_AddMeldKinds(result, kMeldPair, 0, -MJ_TakeWildKind(&spent1, &spent2, h.K1, h.K2), 0, 0);
        return kHuFound;
    }
    return 0;
}

int MJ_WaitTripletAnyKind(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                          MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    AnyKindHand h(counts, tile, wild1, wild2, flags);
    for (MJTileKind kind = 1; kind < kCountSlots; ++kind) {
        if (h.rest[kind] < 2) {
            continue;
        }
        h.rest[kind] -= 2;
        const bool ok = (MJ_MatchHuPatterns(h.rest, h.w1, h.w2, wild1, wild2, 0, flags, patternFlags, result,
                                            mode) == kHuFound);
        h.rest[kind] += 2;
        if (ok) {
            MJ_AddMeldKinds(result, kMeldTriplet, kind, kind, kind, 0);
            return kHuFound;
        }
    }
    if (MJ_AddCounts(h.w1, h.w2) < 1) {
        return 0;
    }
    for (MJTileKind kind = 1; kind < kCountSlots; ++kind) {
        if (h.rest[kind] < 1) {
            continue;
        }
        int t1 = h.w1;
        int t2 = h.w2;
        int spent1 = 0;
        int spent2 = 0;
        SpendOne(t1, t2, spent1, spent2);
        --h.rest[kind];
        const bool ok = (MJ_MatchHuPatterns(h.rest, t1, t2, wild1, wild2, 0, flags, patternFlags, result,
                                            mode) == kHuFound);
        ++h.rest[kind];
        if (ok) {
            MJ_AddMeldKinds(result, kMeldTriplet, kind, kind, -MJ_TakeWildKind(&spent1, &spent2, h.K1, h.K2),
                            0);
            return kHuFound;
        }
    }
    return 0;
}

int MJ_WaitMiddleAnyKind(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                         MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    AnyKindHand h(counts, tile, wild1, wild2, flags);
    for (int base : { 0, 10, 20 }) {
        for (int i = 1; i <= 7; ++i) {
            const MJTileKind a = base + i;
            const MJTileKind b = base + i + 2;
            if (h.rest[a] <= 0 || h.rest[b] <= 0) {
                continue;
            }
            --h.rest[a];
            --h.rest[b];
            const bool ok = (MJ_MatchHuPatterns(h.rest, h.w1, h.w2, wild1, wild2, 0, flags, patternFlags,
                                                result, mode) == kHuFound);
            ++h.rest[a];
            ++h.rest[b];
            if (ok) {
                MJ_AddMeldKinds(result, kMeldSequence, a, a + 1, b, 0);
                return kHuFound;
            }
        }
    }
    return 0;
}

int MJ_WaitEdgeAnyKind(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                       MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    AnyKindHand h(counts, tile, wild1, wild2, flags);
    for (int base : { 0, 10, 20 }) {
        MJTileKind a = base + 1;
        MJTileKind low = base + 1;
        if (h.rest[base + 1] <= 0 || h.rest[base + 2] <= 0) {
            a = base + 8;
            low = base + 7;
            if (h.rest[base + 8] <= 0 || h.rest[base + 9] <= 0) {
                continue;
            }
        }
        --h.rest[a];
        --h.rest[a + 1];
        const bool ok = (MJ_MatchHuPatterns(h.rest, h.w1, h.w2, wild1, wild2, 0, flags, patternFlags, result,
                                            mode) == kHuFound);
        ++h.rest[a];
        ++h.rest[a + 1];
        if (ok) {
            MJ_AddMeldKinds(result, kMeldSequence, low, low + 1, low + 2, 0);
            return kHuFound;
        }
    }
    return 0;
}

int MJ_WaitHonourAnyKind(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                         MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode)
{
    if (!(flags & kRuleHonourSequences)) {
        return 0;
    }
    static constexpr MJTileKind kPairs[][2] = { { 31, 32 }, { 31, 33 }, { 31, 34 }, { 32, 33 }, { 32, 34 },
                                                { 33, 34 }, { 35, 36 }, { 35, 37 }, { 36, 37 } };
    AnyKindHand h(counts, tile, wild1, wild2, flags);
    for (const auto& pair : kPairs) {
        if (h.rest[pair[0]] <= 0 || h.rest[pair[1]] <= 0) {
            continue;
        }
        --h.rest[pair[0]];
        --h.rest[pair[1]];
        const bool ok = (MJ_MatchHuPatterns(h.rest, h.w1, h.w2, wild1, wild2, 0, flags, patternFlags, result,
                                            mode) == kHuFound);
        ++h.rest[pair[0]];
        ++h.rest[pair[1]];
        if (ok) {
            MJ_AddMeldKinds(result, kMeldSequence, pair[0], pair[1], h.k, 0);
            return kHuFound;
        }
    }
    return 0;
}

int MJ_CheckHuAnyPattern(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                         MJRuleFlags flags, MJHuPatternFlags patternFlags, MJHuResult* result, MJHuMode mode,
                         int allowance)
{
    using Test = MJWaitTest;
    static constexpr Test kTests[] = { MJ_WaitWildPair,      MJ_WaitPair,         MJ_WaitTriplet,
                                       MJ_WaitMiddle,        MJ_WaitEdge,         MJ_WaitTwoSided,
                                       MJ_CheckHuSevenPairs, MJ_CheckHuUnrelated, MJ_CheckHuSevenHonours };
    for (Test test : kTests) {
        if (test(counts, tile, wild1, wild2, flags, patternFlags, result, mode)) {
            return kHuFound;
        }
    }
    if (MJ_CheckHuAllHonours(counts, tile, wild1, wild2, flags, patternFlags, result, mode, allowance) ||
        MJ_CheckHuAll258(counts, tile, wild1, wild2, flags, patternFlags, result, mode, allowance)) {
        return kHuFound;
    }
    return 0;
}

int MJ_IsAboveWildByThree(int suit, int value, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    if (!(flags & kRuleWilds) || (flags & kRuleSubstituteNatural)) {
        return 0;
    }
    const auto& rules = MJ_RuleCallbacks();
    auto near = [&](MJTileId wild) {
        return wild >= 0 && suit == rules.TileSuit(wild, flags) && value == rules.TileValue(wild, flags) + 3;
    };
    return (near(wild1) || near(wild2)) ? 1 : 0;
}

int MJ_IsBelowWildByThree(int suit, int value, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    if (!(flags & kRuleWilds) || (flags & kRuleSubstituteNatural)) {
        return 0;
    }
    const auto& rules = MJ_RuleCallbacks();
    auto near = [&](MJTileId wild) {
        return wild >= 0 && suit == rules.TileSuit(wild, flags) && value + 3 == rules.TileValue(wild, flags);
    };
    return (near(wild1) || near(wild2)) ? 1 : 0;
}

int MJ_MarkHonourPartners(const MJTileCounts& counts, MJTileKind kind, int allowance, MJRuleFlags flags,
                          int* marks, int* first, int* last)
{
    if (!(flags & kRuleHonourSequences)) {
        return 0;
    }
    const bool wind = kind >= 31 && kind <= 34;
    *first = wind ? 31 : 35;
    *last = wind ? 34 : 37;
    int marked = 0;
    for (int i = *first; i <= *last; ++i) {
        if (i != kind && counts[i] != 0) {
            marks[i] = 1;
            ++marked;
        }
    }
    return allowance + marked >= 2 ? 1 : 0;
}

} // namespace rules
