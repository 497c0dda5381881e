/*
 * Decides which melds a hand can form, in two layers. The test functions read counts per tile kind
 * and return a claim bit or 0; the hand functions count a list of ids, run the matching test and
 * then list the ids concerned. Chi takes a longer path: MJ_PrepareCounts adds the tile to a copy
 * of the counts and removes wildcards, then MJ_CanMakeSequence chooses the suit or the honour
 * check. Questions about flower, wild and honour kinds are answered through MJ_RuleCallbacks.
 */
#include "rules/MJClaim.h"

#include "rules/GameUtil.h"

namespace rules {

namespace {

// A discarded wildcard can only be claimed under kRuleWildClaimable.
bool IsUnclaimableWild(MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    return (flags & kRuleWilds) && MJ_IsWildTile(tile, wild1, wild2, flags) && !(flags & kRuleWildClaimable);
}

bool Held(const MJTileCounts& counts, MJTileKind kind)
{
    return MJ_CountOf(counts, kind) > 0;
}

MJTileCounts CountHand(const MJTileId* hand, int count, MJRuleFlags flags)
{
    MJTileCounts counts {};
    MJ_CountTiles(hand, count, counts, flags);
    return counts;
}

} // namespace

int MJ_TestPeng(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    if (IsUnclaimableWild(tile, wild1, wild2, flags)) {
        return 0;
    }
    // The counts do not include the claimed tile, so two held tiles plus the discard make the
    // three of a peng.
    return MJ_CountOf(counts, MJ_GetTileKind(tile, flags)) >= 2 ? kClaimPeng : 0;
}

int MJ_TestMingGang(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                    MJRuleFlags flags)
{
    if (IsUnclaimableWild(tile, wild1, wild2, flags)) {
        return 0;
    }
    // Three held tiles plus the discard make four.
    return MJ_CountOf(counts, MJ_GetTileKind(tile, flags)) >= 3 ? kClaimKong : 0;
}

int MJ_TestAnGang(const MJTileCounts& counts, MJTileId, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,
                  MJTileKind* kind)
{
    *kind = 0;
    // Kind 0 is skipped because it stands for "none" in the output. The lowest matching kind wins:
    // four each of kinds 5 and 23 report 5.
    for (MJTileKind k = 1; k < kCountSlots; ++k) {
        if (counts[k] != 4) {
            continue;
        }
        // Four wildcards form a kong only when wildcards are claimable; otherwise the search goes
        // on to higher kinds.
        if (!(flags & kRuleWilds) || (flags & kRuleWildClaimable) ||
            !MJ_RuleCallbacks().IsWildKind(k, wild1, wild2, flags)) {
            *kind = k;
            return kClaimKong;
        }
    }
    return 0;
}

int MJ_TestFlower(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2,
                  MJRuleFlags flags)
{
    const MJTileKind kind = MJ_GetTileKind(tile, flags);
    // The tile is not added here, so one of its kind must already be in the counts.
    return (MJ_RuleCallbacks().IsFlowerKind(kind, wild1, wild2, flags) && MJ_CountOf(counts, kind) >= 1)
               ? kClaimFlower
               : 0;
}

int MJ_TestChi(const MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    if (flags & kRuleNoChi) {
        return 0;
    }
    if (IsUnclaimableWild(tile, wild1, wild2, flags)) {
        return 0;
    }
    const bool wilds = flags & kRuleWilds;
    // Substitution and claimable wildcards presuppose that wildcards are in play, so either option
    // without kRuleWilds rules out chi. Honour sequences together with substitution do so as well.
    if (((flags & kRuleSubstituteNatural) && !wilds) || ((flags & kRuleWildClaimable) && !wilds) ||
        ((flags & kRuleHonourSequences) && (flags & kRuleSubstituteNatural))) {
        return 0;
    }
    MJTileCounts copy = counts;
    MJTileKind kind = 0;
    int extra = 0;
    // Claim mode 1 leaves claimable wildcards in the counts as tiles of their own kind. Wildcards
    // that are taken out are not used afterwards, so they cannot fill a gap in a chi.
    MJ_PrepareCounts(copy, tile, wild1, wild2, &kind, flags, 1, &extra);
    return MJ_CanMakeSequence(copy, kind, wild1, wild2, flags) ? kClaimChi : 0;
}

int MJ_CanPeng(const MJTileId* hand, int count, MJTileId discard, MJTileId wild1, MJTileId wild2,
               MJRuleFlags flags, MJTileId* out)
{
    UT_FillInvalid(out, count);
    if (!MJ_TestPeng(CountHand(hand, count, flags), discard, wild1, wild2, flags)) {
        return 0;
    }
    MJ_ListSameKind(hand, count, discard, out, count < 2 ? count : 2, flags);
    return kClaimPeng;
}

int MJ_CanMingGang(const MJTileId* hand, int count, MJTileId discard, MJTileId wild1, MJTileId wild2,
                   MJRuleFlags flags, MJTileId* out)
{
    UT_FillInvalid(out, count);
    if (!MJ_TestMingGang(CountHand(hand, count, flags), discard, wild1, wild2, flags)) {
        return 0;
    }
    MJ_ListSameKind(hand, count, discard, out, count < 3 ? count : 3, flags);
    return kClaimKong;
}

int MJ_CanAnGang(const MJTileId* hand, int count, MJTileId, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,
                 MJTileId* out)
{
    UT_FillInvalid(out, count);
    MJTileKind kind = 0;
    // The tile argument is ignored by the test, so -1 serves as a placeholder.
    if (!MJ_TestAnGang(CountHand(hand, count, flags), -1, wild1, wild2, flags, &kind)) {
        return 0;
    }
    MJ_ListKind(hand, count, kind, out, count < 4 ? count : 4, flags);
    return kClaimKong;
}

int MJ_FindAnGang(const MJTileId* hand, int count, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,
                  MJTileId* out)
{
    return MJ_CanAnGang(hand, count, -1, wild1, wild2, flags, out);
}

int MJ_CanChi(const MJTileId* hand, int count, MJTileId discard, MJTileId wild1, MJTileId wild2,
              MJRuleFlags flags, MJTileId* out)
{
    UT_FillInvalid(out, count);
    const int result = MJ_TestChi(CountHand(hand, count, flags), discard, wild1, wild2, flags);
    int listed = 0;
    // A pair is listed only while two of the count slots are free. With kinds 3, 4, 6, 7 in hand
    // and a 5 discarded, 3-4 and 4-6 fill the four slots and 6-7 is left out.
    for (int i = 0; i < count && listed + 2 <= count; ++i) {
        if (hand[i] < 0) {
            continue;
        }
        for (int j = i + 1; j < count && listed + 2 <= count; ++j) {
            if (hand[j] < 0) {
                continue;
            }
            const MJTileId pair[2] = { hand[i], hand[j] };
            // Each pair is tested as a hand of its own, so success means that exactly these two
            // tiles complete the sequence. Two copies of a kind yield separate pairs.
            if (MJ_TestChi(CountHand(pair, 2, flags), discard, wild1, wild2, flags) == kClaimChi) {
                out[listed++] = hand[i];
                out[listed++] = hand[j];
            }
        }
    }
    return result;
}

int MJ_PrepareCounts(MJTileCounts& counts, MJTileId tile, MJTileId wild1, MJTileId wild2, MJTileKind* kind,
                     MJRuleFlags flags, int claimMode, int* extra)
{
    *kind = 0;
    MJTileKind k1 = 0;
    MJTileKind k2 = 0;
    MJ_GetWildKinds(wild1, wild2, flags, &k1, &k2);
    const auto& rules = MJ_RuleCallbacks();
    // A tile without a suit or value is not added, and *kind stays 0. A valid one is added before
    // wildcards are removed, so a tested wildcard is among those taken.
    if (rules.TileSuit(tile, flags) != -1 && rules.TileValue(tile, flags) != 0) {
        const MJTileKind tileKind = MJ_GetTileKind(tile, flags);
        if (MJ_IsCountKind(tileKind)) {
            ++counts[tileKind];
            *kind = tileKind;
        }
    }
    *extra = 0;
    if (!(flags & kRuleWilds)) {
        return 0;
    }
    int taken = 0;
    if (!((flags & kRuleWildClaimable) && claimMode)) {
        if (wild1 >= 0 && MJ_IsCountKind(k1)) {
            // First-kind wildcards are returned and second-kind ones go to *extra. Were both kinds
            // equal, the slot would already be zero at the second read, so nothing is counted
            // twice.
            taken = counts[k1];
            counts[k1] = 0;
        }
        if (wild2 >= 0 && MJ_IsCountKind(k2)) {
            *extra += counts[k2];
            counts[k2] = 0;
        }
    }
    // Must follow the removal above, since it overwrites the wild kind's slot. With two wildcards
    // removed from kind 5 and one substitute held, counts[5] becomes 1 and the substitute's slot
    // 0.
    if (flags & kRuleSubstituteNatural) {
        const MJTileKind s = MJ_GetSubstituteKind(wild1, wild2, flags);
        if (MJ_IsCountKind(k1) && MJ_IsCountKind(s)) {
            counts[k1] = counts[s];
            counts[s] = 0;
        }
    }
    return taken;
}

int MJ_CanMakeSequence(const MJTileCounts& counts, MJTileKind kind, MJTileId wild1, MJTileId wild2,
                       MJRuleFlags flags)
{
    // The preparation moved the substitute's count to the first wild kind, so the sequence has to
    // be sought under that kind too.
    if ((flags & kRuleSubstituteNatural) && kind == MJ_GetSubstituteKind(wild1, wild2, flags)) {
        const auto& rules = MJ_RuleCallbacks();
        kind = MJ_MakeKind(rules.TileSuit(wild1, flags), rules.TileValue(wild1, flags));
    }
    if (!MJ_RuleCallbacks().IsHonourKind(kind, wild1, wild2, flags)) {
        return MJ_HasSuitSequence(counts, kind);
    }
    if (flags & kRuleHonourSequences) {
        return MJ_HasHonourSequence(counts, kind, wild1, wild2, flags);
    }
    return 0;
}

int MJ_HasSuitSequence(const MJTileCounts& counts, MJTileKind k)
{
    if (!MJ_IsCountKind(k) || k % 10 == 0) {
        return 0;
    }
    // The tested tile's own count is part of every run tried, so it must have been added
    // beforehand.
    auto run = [&](MJTileKind first) {
        return Held(counts, first) && Held(counts, first + 1) && Held(counts, first + 2);
    };
    // The last digit is the value in the suit and limits where a run may start, so none crosses
    // into the next suit. Kind 12 tries runs from 11 and 12, but not from 10.
    switch (k % 10) {
    case 1:
        return run(k) ? 1 : 0;
    case 2:
        return (run(k - 1) || run(k)) ? 1 : 0;
    case 8:
        return (run(k - 1) || run(k - 2)) ? 1 : 0;
    case 9:
        return run(k - 2) ? 1 : 0;
    default:
        return (run(k - 2) || run(k - 1) || run(k)) ? 1 : 0;
    }
}

int MJ_HasHonourSequence(const MJTileCounts& counts, MJTileKind kind, MJTileId, MJTileId, MJRuleFlags flags)
{
    if (!(flags & kRuleHonourSequences)) {
        return 0;
    }
    // Kinds 31 to 34 form one group; other kinds are checked against 35 to 37.
    const bool wind = kind >= 31 && kind <= 34;
    const MJTileKind first = wind ? 31 : 35;
    const MJTileKind last = wind ? 34 : 37;
    int held = 0;
    for (MJTileKind k = first; k <= last; ++k) {
        // Two different other kinds of the group suffice, adjacent or not: 31 goes with 32 and 34.
        // The tested kind is skipped, so extra copies of it do not help.
        if (k != kind && Held(counts, k)) {
            ++held;
        }
    }
    return held >= 2 ? 1 : 0;
}

} // namespace rules
