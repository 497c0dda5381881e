/*
 * Holds the part of the table core that other operations build on: access to the configuration and
 * the tile records, the reset for a new hand, the clamped bounds, and the tile and claim
 * questions. Variant answers come through virtual calls and are clamped before they bound an
 * array. Tile and claim questions are passed to the arithmetic helpers and the rules library,
 * together with the current wildcards and rule word. Lists have a fixed length, with kNoTile
 * marking an empty entry.
 */
#include "table/core/MJTableCore.h"

#include "rules/MJClaim.h"
#include "table/core/TableHost.h"
#include "table/core/TileArithmetic.h"

#include <algorithm>
#include <utility>

namespace table {

// The empty configuration is made up front, so GetTableConfig has something to return even before
// the host has one.
MJTableCore::MJTableCore(ITableHost& host)
    : CMJSeatMap(host), m_empty_config(std::make_unique<CMJTableConfig>(host))
{
}

MJTableCore::~MJTableCore() = default;

CMJTableConfig& MJTableCore::GetTableConfig()
{
    // The host is asked on every call, so the result can change from the empty configuration to
    // the real one. Do not keep the reference across such a change.
    CMJTableConfig* config = Host().GetTableConfig();
    return config ? *config : *m_empty_config;
}

MJTile* MJTableCore::GetTileRecord(int kind, int seat, int index)
{
    // as_const selects the const overload; without it this function would call itself forever.
    // Casting the const away is valid because the records belong to this non-const object.
    return const_cast<MJTile*>(std::as_const(*this).GetTileRecord(kind, seat, index));
}

const MJTile* MJTableCore::GetTileRecord(int kind, int seat, int index) const
{
    const bool seat_ok = IsSeat(seat);
    switch (static_cast<PoolKind>(kind)) {
    case PoolKind::Wall:
        return index >= 0 && index < kWallRecords ? &m_wall[index] : nullptr;
    // Hand and meld tiles share one row per seat: concealed tiles at the low indexes, meld blocks
    // from the top down. Both kinds therefore return the same record.
    case PoolKind::Hand:
    case PoolKind::Meld:
        return seat_ok && index >= 0 && index < kHandRecords ? &m_hands[seat][index] : nullptr;
    case PoolKind::Flower:
        return seat_ok && index >= 0 && index < kFlowerRecords ? &m_flowers[seat][index] : nullptr;
    case PoolKind::River:
        return seat_ok && index >= 0 && index < kRiverRecords ? &m_rivers[seat][index] : nullptr;
    case PoolKind::Pending:
        return seat_ok ? &m_pending[seat] : nullptr;
    default:
        return nullptr;
    }
}

void MJTableCore::LogGameMessage(std::int32_t message_id, std::span<const std::uint8_t> body)
{
    m_message_log.Log(message_id, body, OwnChair());
}

void MJTableCore::ResetTurnState()
{
    m_over_time = 0;
    m_local_operation = 0;
}

void MJTableCore::ClearTable()
{
    // These calls are virtual, so a derived table's replacements run here. ResetClock does nothing
    // in this class.
    LayoutWall();
    SetWallUsed(1);
    LayoutHands();
    LayoutRivers();
    ClearPendingTiles();
    LayoutFlowers();
    ResetClock();
    ResetTurnState();
}

int MJTableCore::tile_total() const
{
    return std::clamp(GetTileTotal(), 0, kWallRecords);
}

int MJTableCore::hand_slots() const
{
    return std::clamp(GetHandSlotCount(), 0, kHandRecords);
}

int MJTableCore::hand_size() const
{
    // Bounded by the clamped slot count rather than the raw one, so a hand can never be larger
    // than its row of slots.
    return std::clamp(GetHandSize(), 0, hand_slots());
}

int MJTableCore::flower_slots() const
{
    return std::clamp(GetFlowerSlots(), 0, kFlowerRecords);
}

std::array<int, 4> MJTableCore::meld_block_tops() const
{
    // Each meld block takes four records, enough for a kong, hence the step of 4.
    const int top = hand_slots() - 1;
    return { top, top - 4, top - 8, top - 12 };
}

int MJTableCore::concealed_limit(int seat) const
{
    // Every laid block lowers the limit to just below itself. With 18 slots the limit starts at
    // 17; melds topped at 17 and 13 bring it to 13 and then 9, so a copy cannot overwrite them.
    int limit = hand_slots() - 1;
    for (const int top : meld_block_tops()) {
        const MJTile& record = hand(seat)[top];
        if (top - 3 >= 1 && record.bUsed && !record.bInHand) {
            limit = std::min(limit, top - 4);
        }
    }
    return limit;
}

void MJTableCore::move_tile(MJTile& to, const MJTile& from)
{
    // Position and the in-use, in-hand and meld fields belong to the slot and stay as they are in
    // the target.
    to.nTile = from.nTile;
    to.bDisabled = from.bDisabled;
    to.bJoker = from.bJoker;
}

// ---- Tile arithmetic and claim tests.

int MJTableCore::GetTileSuit(TileId id) const
{
    return tile_suit(id);
}

int MJTableCore::GetTileValue(TileId id) const
{
    return tile_value(id);
}

int MJTableCore::GetTileKind(TileId id) const
{
    const CMJTableConfig& config = GetTableConfig();
    // The wildcard's id is range-checked before its kind is taken, since it comes from the
    // configuration.
    const TileId wild = config.GetWildValue1();
    // Without a wildcard tile there is nothing for the substitute to stand for.
    if (wild >= 0 && wild <= rules::kMaxTileId && !config.GetInfoWord124() && IsWildSubstituteTile(id)) {
        return tile_own_kind(wild);
    }
    return tile_own_kind(id);
}

std::array<TileId, 4> MJTableCore::GetSameKindTiles(TileId id) const
{
    return same_kind_tiles(id);
}

int MJTableCore::GetTilePicture(TileId id) const
{
    return tile_picture(id);
}

bool MJTableCore::IsFlowerTile(TileId id) const
{
    const CMJTableConfig& c = GetTableConfig();
    // The answer depends on the wildcards and rule word in force, so it should not be cached by id
    // across rounds.
    return rules::MJ_IsFlowerTile(id, c.GetWildValue1(), c.GetWildValue2(), GetRuleFlags()) != 0;
}

bool MJTableCore::IsWildTile(TileId id) const
{
    const CMJTableConfig& c = GetTableConfig();
    return rules::MJ_IsWildTile(id, c.GetWildValue1(), c.GetWildValue2(), GetRuleFlags()) != 0;
}

bool MJTableCore::IsWildSubstituteTile(TileId id) const
{
    const CMJTableConfig& c = GetTableConfig();
    return rules::MJ_IsWildSubstituteTile(id, c.GetWildValue1(), c.GetWildValue2(), GetRuleFlags()) != 0;
}

namespace {

using ClaimTest = int (*)(const rules::MJTileId*, int, rules::MJTileId, rules::MJTileId, rules::MJTileId,
                          rules::MJRuleFlags, rules::MJTileId*);

// The three rule functions share one signature, so one helper serves them all. It reduces the
// result word to 1 or 0 for the wanted claim bit; `out` is passed on without being cleared here.
int claim_test(ClaimTest test, int bit, const CMJTableConfig& config, std::uint32_t flags,
               const TileList& hand, TileId discard, TileList& out)
{
    const int result = test(hand.data(), kTileListSize, discard, config.GetWildValue1(),
                            config.GetWildValue2(), flags, out.data());
    return (result & bit) ? 1 : 0;
}

} // namespace

int MJTableCore::CanKong(const TileList& hand, TileId discard, TileList& out) const
{
    return claim_test(rules::MJ_CanMingGang, rules::kClaimKong, GetTableConfig(), GetRuleFlags(), hand,
                      discard, out);
}

int MJTableCore::CanChow(const TileList& hand, TileId discard, TileList& out) const
{
    return claim_test(rules::MJ_CanChi, rules::kClaimChi, GetTableConfig(), GetRuleFlags(), hand, discard,
                      out);
}

int MJTableCore::CanPong(const TileList& hand, TileId discard, TileList& out) const
{
    return claim_test(rules::MJ_CanPeng, rules::kClaimPeng, GetTableConfig(), GetRuleFlags(), hand, discard,
                      out);
}

// ---- Tile lists.

int MJTableCore::CountTiles(const TileList& list) const
{
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](TileId id) { return id != kNoTile; }));
}

void MJTableCore::ClearTileList(TileList& list) const
{
    list.fill(kNoTile);
}

void MJTableCore::RemoveFromTileList(TileList& list, TileId tile) const
{
    // Every match is blanked in place and the other entries keep their index. `tile` is a copy, so
    // passing an element of the same list works.
    std::replace(list.begin(), list.end(), tile, kNoTile);
}

std::array<TileId, 3> MJTableCore::GetOtherSameKindTiles(TileId tile) const
{
    std::array<TileId, 3> others { kNoTile, kNoTile, kNoTile };
    std::size_t n = 0;
    for (const TileId id : GetSameKindTiles(tile)) {
        // Were the kind's ids 0, 1, 2 and 3, tile 2 would give 0, 1 and 3. The size check matters
        // when `tile` is not among the four, as a fourth id would not fit.
        if (id != kNoTile && id != tile && n < others.size()) {
            others[n++] = id;
        }
    }
    return others;
}

} // namespace table
