#include "rules/MJTile.h"

#include "rules/GameUtil.h"

namespace rules {

namespace {

MJRuleCallbacks g_callbacks = MJ_DefaultRuleCallbacks();

int SuitOf(MJTileId id, MJRuleFlags flags)
{
    return g_callbacks.TileSuit(id, flags);
}
int ValueOf(MJTileId id, MJRuleFlags flags)
{
    return g_callbacks.TileValue(id, flags);
}

} // namespace

MJRuleCallbacks MJ_DefaultRuleCallbacks()
{
    return MJRuleCallbacks { MJ_DefaultTileSuit,     MJ_DefaultTileValue,  MJ_DefaultIsFlowerKind,
                             MJ_DefaultIsHonourKind, MJ_DefaultIsWildKind, MJ_DefaultWildSubstituteKind };
}

const MJRuleCallbacks& MJ_RuleCallbacks()
{
    return g_callbacks;
}

void MJ_SetRuleCallbacks(const MJRuleCallbacks& callbacks)
{
    const MJRuleCallbacks defaults = MJ_DefaultRuleCallbacks();
    g_callbacks.TileSuit = callbacks.TileSuit ? callbacks.TileSuit : defaults.TileSuit;
    g_callbacks.TileValue = callbacks.TileValue ? callbacks.TileValue : defaults.TileValue;
    g_callbacks.IsFlowerKind = callbacks.IsFlowerKind ? callbacks.IsFlowerKind : defaults.IsFlowerKind;
    g_callbacks.IsHonourKind = callbacks.IsHonourKind ? callbacks.IsHonourKind : defaults.IsHonourKind;
    g_callbacks.IsWildKind = callbacks.IsWildKind ? callbacks.IsWildKind : defaults.IsWildKind;
    g_callbacks.WildSubstituteKind =
        callbacks.WildSubstituteKind ? callbacks.WildSubstituteKind : defaults.WildSubstituteKind;
}

int MJ_DefaultTileSuit(MJTileId id, MJRuleFlags)
{
    if (id < 0 || id > kMaxTileId) {
        return -1;
    }
    if (id < 108) {
        return id / 36;
    }
    return id < 136 ? 3 : 4;
}

int MJ_DefaultTileValue(MJTileId id, MJRuleFlags)
{
    if (id < 0 || id > kMaxTileId) {
        return 0;
    }
    if (id < 108) {
        return id % 9 + 1;
    }
    if (id < 136) {
        return (id - 108) % 7 + 1;
    }
    return id - 135;
}

int MJ_DefaultIsFlowerKind(MJTileKind kind, MJTileId, MJTileId, MJRuleFlags)
{
    return kind / 10 >= 4 ? 1 : 0;
}

int MJ_DefaultIsHonourKind(MJTileKind kind, MJTileId, MJTileId, MJRuleFlags)
{
    return (MJ_IsWindKind(kind) || MJ_IsDragonKind(kind)) ? 1 : 0;
}

int MJ_DefaultIsWildKind(MJTileKind kind, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    if (kind <= 0 || !(flags & kRuleWilds) || wild1 == -1) {
        return 0;
    }
    auto matches = [&](MJTileId wild) {
        return wild >= 0 && kind / 10 == SuitOf(wild, flags) && kind % 10 == ValueOf(wild, flags);
    };
    return (matches(wild1) || matches(wild2)) ? 1 : 0;
}

MJTileKind MJ_DefaultWildSubstituteKind(MJTileKind, MJTileKind, MJRuleFlags)
{
    return kSubstituteKind;
}

MJTileKind MJ_GetTileKind(MJTileId id, MJRuleFlags flags)
{
    return SuitOf(id, flags) * 10 + ValueOf(id, flags);
}

MJTileKind MJ_MakeKind(int suit, int value)
{
    return (suit < 0 || value <= 0) ? 0 : suit * 10 + value;
}

MJTileId MJ_FirstTileOfKind(MJTileKind kind, MJRuleFlags flags)
{
    for (MJTileId id = 0; id < 168; ++id) {
        if (MJ_GetTileKind(id, flags) == kind) {
            return id;
        }
    }
    return -1;
}

int MJ_IsSameKind(MJTileId id1, MJTileId id2, MJRuleFlags flags)
{
    return MJ_GetTileKind(id1, flags) == MJ_GetTileKind(id2, flags) ? 1 : 0;
}

int MJ_IsWildTile(MJTileId id, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    if (id < 0) {
        return 0;
    }
    return g_callbacks.IsWildKind(MJ_GetTileKind(id, flags), wild1, wild2, flags);
}

int MJ_IsFlowerTile(MJTileId id, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    return g_callbacks.IsFlowerKind(MJ_GetTileKind(id, flags), wild1, wild2, flags);
}

MJTileKind MJ_GetSubstituteKind(MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    const MJTileKind k1 = MJ_MakeKind(SuitOf(wild1, flags), ValueOf(wild1, flags));
    const MJTileKind k2 = MJ_MakeKind(SuitOf(wild2, flags), ValueOf(wild2, flags));
    return g_callbacks.WildSubstituteKind(k1, k2, flags);
}

MJTileKind MJ_IsSubstituteKind(MJTileKind kind, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    return kind == MJ_GetSubstituteKind(wild1, wild2, flags) ? kind : 0;
}

MJTileKind MJ_IsWildSubstituteTile(MJTileId id, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    return MJ_IsSubstituteKind(MJ_GetTileKind(id, flags), wild1, wild2, flags);
}

MJTileKind MJ_IsWindKind(MJTileKind kind)
{
    return (kind >= 31 && kind <= 34) ? kind : 0;
}
MJTileKind MJ_IsDragonKind(MJTileKind kind)
{
    return (kind >= 35 && kind <= 37) ? kind : 0;
}

int MJ_Is258Kind(MJTileKind kind)
{
    if (kind < 1 || kind > 29) {
        return 0;
    }
    const int value = kind % 10;
    return (value == 2 || value == 5 || value == 8) ? 1 : 0;
}

int MJ_GetWildKinds(MJTileId wild1, MJTileId wild2, MJRuleFlags flags, MJTileKind* kind1, MJTileKind* kind2)
{
    int present = 0;
    if (wild1 >= 0) {
        *kind1 = MJ_MakeKind(SuitOf(wild1, flags), ValueOf(wild1, flags));
        ++present;
    }
    if (wild2 >= 0) {
        *kind2 = MJ_MakeKind(SuitOf(wild2, flags), ValueOf(wild2, flags));
        ++present;
    }
    return present;
}

int MJ_CountWildInCounts(const MJTileCounts& counts, MJTileId wild1, MJTileId wild2, MJRuleFlags flags,
                         int* extra)
{
    if (!(flags & kRuleWilds) || wild1 == -1) {
        return 0;
    }
    const int suit2 = SuitOf(wild2, flags);
    const int value2 = ValueOf(wild2, flags);
    if (suit2 >= 0 && value2 >= 1) {
        *extra += MJ_CountOf(counts, MJ_MakeKind(suit2, value2));
    }
    return MJ_CountOf(counts, MJ_MakeKind(SuitOf(wild1, flags), ValueOf(wild1, flags)));
}

int MJ_CountFlowers(const MJTileCounts& counts, MJTileId wild1, MJTileId wild2, MJRuleFlags flags)
{
    int total = 0;
    for (int kind = 0; kind < kCountSlots; ++kind) {
        if (counts[kind] > 0 && g_callbacks.IsFlowerKind(kind, wild1, wild2, flags)) {
            total += counts[kind];
        }
    }
    return total;
}

int MJ_CountTiles(const MJTileId* ids, int n, MJTileCounts& counts, MJRuleFlags flags)
{
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        if (ids[i] < 0) {
            continue;
        }
        const MJTileKind kind = MJ_GetTileKind(ids[i], flags);
        if (!MJ_IsCountKind(kind)) {
            continue;
        }
        ++counts[kind];
        ++counted;
    }
    return counted;
}

int MJ_ListKind(const MJTileId* src, int n, MJTileKind kind, MJTileId* dst, int dstMax, MJRuleFlags flags)
{
    int copied = 0;
    for (int i = 0; i < n && copied < dstMax; ++i) {
        if (src[i] >= 0 && MJ_GetTileKind(src[i], flags) == kind) {
            dst[copied++] = src[i];
        }
    }
    return copied;
}

int MJ_ListSameKind(const MJTileId* src, int n, MJTileId id, MJTileId* dst, int dstMax, MJRuleFlags flags)
{
    return MJ_ListKind(src, n, MJ_GetTileKind(id, flags), dst, dstMax, flags);
}

void MJ_ClearFourTiles(MJTileId* ids)
{
    UT_FillInvalid(ids, 4);
}

int MJ_TailDrawPosition(int start, int skip, int total, int* counter, int* skipped)
{
    *skipped = 0;
    if (total <= 0) {
        ++*counter;
        return 0;
    }
    int pos = (start + 2 * (*counter % 2) - *counter - 2) % total;
    if (pos < 0) {
        pos += total;
    }
    if (pos == skip) {
        *skipped = 1;
        ++*counter;
        pos = (pos + 1 == total) ? 0 : pos + 1;
    }
    ++*counter;
    return pos;
}

} // namespace rules
