// Hand records of the table core: removing a tile, merging the drawn tile into its sorted place,
// sorting (wildcards kept at the row's left end unless the configuration sorts them), filling a
// hand from the server's lists, dealing, the marks of the own tiles that may be chosen, hit tests
// and the drag of an own tile to another place in the row.
//
// Concealed tiles stay sorted with record 1 holding the highest key, so that the own row, laid
// out from right to left, reads ascending from left to right. Whatever moves between records
// carries its tile, its dimming and its joker mark.

#include "engine/base/EngineLog.h"
#include "table/core/MJTableCore.h"
#include "table/core/TableHost.h"

#include <algorithm>
#include <vector>

namespace table {

namespace {

constexpr int kConcealedPlaces = 14; // own concealed records 0..13
constexpr int kLastConcealedPlace = kConcealedPlaces - 1;
constexpr int kColumnReach = 10; // a lifted tile's column reaches this much below the tile

// Both flags are needed: an empty concealed place may keep bInHand while bUsed is 0, as
// CopyTilesAfterDrawnSlot leaves it.
bool is_concealed(const MJTile& r)
{
    return r.bInHand && r.bUsed;
}

} // namespace

// Record 1 stands for the whole hand, so known and unknown tiles must not be mixed in one row. A
// bad seat counts as unknown.
bool MJTableCore::IsHandKnown(int seat) const
{
    return IsSeat(seat) && hand(seat)[1].nTile != kUnknownTile;
}

// Gives 0 when only the drawn tile is left and -1 when nothing is concealed. Callers that add 1 to
// find a free place have to handle -1.
int MJTableCore::GetLastConcealed(int seat) const
{
    if (!IsSeat(seat)) {
        return -1;
    }
    for (int i = hand_slots() - 1; i >= 0; --i) {
        if (is_concealed(hand(seat)[i])) {
            return i;
        }
    }
    return -1;
}

// Tests bUsed but not bInHand, so the result may be a record that is no longer concealed.
// RemoveTileFromHand therefore searches again before it removes anything.
int MJTableCore::FindHandTile(int seat, TileId tile) const
{
    if (!IsSeat(seat)) {
        return -1;
    }
    for (int i = hand_slots() - 1; i >= 0; --i) {
        if (hand(seat)[i].bUsed && hand(seat)[i].nTile == tile) {
            return i;
        }
    }
    return -1;
}

void MJTableCore::RemoveTileFromHand(int seat, TileId tile)
{
    const int found = FindHandTile(seat, tile);
    if (found < 0) {
        return;
    }
    HandRow& row = hand(seat);
    row[found].bRaised = 0;
    // Going downward tries the sorted records before the drawn slot. If records 4 and 0 both
    // match, record 4 goes and the drawn tile stays. Only one tile is removed per call.
    for (int k = kLastConcealedPlace; k >= 0; --k) {
        if (!row[k].bInHand || row[k].nTile != tile) {
            continue;
        }
        // The drawn slot is simply emptied. Shifting the row into it would turn a sorted tile into
        // the drawn one.
        if (k == 0) {
            row[0].bUsed = 0;
            row[0].bInHand = 0;
            return;
        }
        // Close the gap: the tiles above move down one record, the last concealed record empties.
        for (int j = k; j < kConcealedPlaces; ++j) {
            // For a tile in record 3 of a row ending at 6, records 4 to 6 move to 3 to 5 and
            // record 6 is emptied.
            if (!row[j + 1].bInHand) {
                row[j].bInHand = 0;
                row[j].bUsed = 0;
                return;
            }
            move_tile(row[j], row[j + 1]);
        }
    }
}

// Merges the drawn tile by searching from the left end of the row for the first kind that is not
// lower, then placing the tile just after it. Does nothing when the slot is empty, so it can be
// called without a check.
void MJTableCore::InsertDrawnTile(int seat)
{
    if (!IsSeat(seat) || !hand(seat)[0].bUsed) {
        return;
    }
    HandRow& row = hand(seat);
    // Record 0 itself stands in the search as the highest key, so the search starts at 0 at least.
    const int last = std::max(GetLastConcealed(seat), 0);
    if (last + 1 > kLastConcealedPlace) {
        engine::WriteDailyLog("错误的游戏数据,%d号位手牌已满", seat);
        return;
    }
    // A copy, not a reference: record 0 is given the sentinel below, before the drawn tile is
    // written to its new place.
    const MJTile drawn = row[0];
    const int place = last + 1;
    row[0].bUsed = 0;
    row[0].bInHand = 0;
    row[place].bUsed = 1;
    row[place].bInHand = 1;
    // Unless wildcards are sorted, one goes straight to the new last record, the left end of the
    // row, and no other tile has to move.
    if (IsWildTile(drawn.nTile) && !GetTableConfig().GetInfoWord120()) {
        row[place].nTile = drawn.nTile;
        row[place].bDisabled = drawn.bDisabled;
        row[place].bJoker = 1;
        return;
    }
    const int key = GetTileKind(drawn.nTile);
    row[0].nTile = kMergeSentinel; // the highest key: the search always ends at record 0
    // With kinds 30, 20, 20, 10 in records 1 to 4 and a drawn kind of 20, the search stops at
    // record 3. Record 4 moves to 5 and the drawn tile takes 4, after its equals.
    for (int i = last; i >= 0; --i) {
        // Wildcards take no part in the comparison. Record 0 is exempt from the skip, since the
        // sentinel there has to end the search.
        if (i != 0 && IsWildTile(row[i].nTile)) {
            continue;
        }
        if (GetTileKind(row[i].nTile) >= key) {
            // Runs from the free place downward so that each tile is copied before its record is
            // overwritten.
            for (int j = place; j > i + 1; --j) {
                move_tile(row[j], row[j - 1]);
            }
            move_tile(row[i + 1], drawn);
            break;
        }
    }
    // Takes the sentinel away again; left in place, it could be read as a tile by a later search.
    row[0].nTile = kUnknownTile;
}

// Sorts the given range in descending order of key, after clamping it to the row. An empty range
// is left untouched.
void MJTableCore::SortHand(HandRow& records, int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, kHandRecords - 1);
    if (first > last) {
        return;
    }
    const bool wild_sorted = GetTableConfig().GetInfoWord120();
    struct Keyed
    {
        int key;
        MJTile tile;
    };
    std::vector<Keyed> keyed;
    int wild_key = 0;
    for (int i = first; i <= last; ++i) {
        const MJTile& r = records[i];
        // Wildcards get -1, -2 and so on in the order met, which puts them below non-negative
        // kinds without changing their order. Kinds 12, wild, 30, wild become 30, 12, wild, wild.
        const int key = !wild_sorted && IsWildTile(r.nTile) ? --wild_key : GetTileKind(r.nTile);
        keyed.push_back({ key, r });
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
    // The sort works on copies because writing back overwrites the records. Only what move_tile
    // carries changes place; the other fields stay with their record.
    for (int i = first; i <= last; ++i) {
        move_tile(records[i], keyed[i - first].tile);
    }
}

void MJTableCore::CopyTilesAfterDrawnSlot(int seat, const TileList& list)
{
    if (!IsSeat(seat)) {
        return;
    }
    HandRow& row = hand(seat);
    const int limit = std::min(kLastConcealedPlace, concealed_limit(seat));
    // With a drawn tile present the first id of the list belongs to the slot; otherwise the slot
    // is skipped and stays empty.
    int current = HasDrawnTile(seat) ? 0 : 1;
    for (const TileId id : list) {
        // Empty entries past the limit are harmless and passed over; a real id there is logged and
        // ends the copy, keeping what was written.
        if (current > limit) {
            if (id != kNoTile) {
                engine::WriteDailyLog("错误的游戏数据,%d号位手牌超过%d张", seat, limit + 1);
                return;
            }
            continue;
        }
        if (id != kNoTile) {
            // A place freed by a meld takes a concealed tile again, not a face-up one.
            row[current].nTile = id;
            row[current].bUsed = 1;
            row[current].bInHand = 1;
            // Advances only for a real id, so tiles stay packed. For { 5, kNoTile, 7 } from record
            // 1, the gap marks record 2 unused and then 7 fills it.
            ++current;
        } else if (row[current].bInHand) {
            row[current].bUsed = 0; // an empty concealed place; never a meld's record
        }
    }
}

void MJTableCore::DealOwnHand()
{
    const CMJTableConfig& config = GetTableConfig();
    // The slots of all seats are cleared before the seat on turn gets one. This has to precede the
    // HasDrawnTile test below, which decides where the own tiles start.
    for (HandRow& row : m_hands) {
        row[0].bUsed = 0;
        row[0].bInHand = 0;
    }
    if (config.IsStateBit8()) {
        const int turn = ChairToSeat(config.GetTurnChair());
        if (turn >= 0) {
            hand(turn)[0].bUsed = 1;
            hand(turn)[0].bInHand = 1;
        } else {
            engine::WriteDailyLog("错误的游戏数据,出牌玩家%d", config.GetTurnChair());
        }
    }
    HandRow& row = hand(kOwnSeat);
    const int first = HasDrawnTile(kOwnSeat) ? 0 : 1;
    // With a limit of 13 this gives 13 places from record 1, or 14 when the drawn slot takes part.
    const int places = std::min(kLastConcealedPlace, concealed_limit(kOwnSeat)) - first + 1;
    const int dealt = config.GetChairTileCount(OwnChair());
    TileList own = EmptyTileList();
    // When looking on, the own ids are not fetched and the records are filled with unknown tiles
    // by count alone.
    const int known = Host().IsLookOn() ? dealt : config.GetOwnTiles(own);
    // Takes the smallest of what was dealt, what is known and what fits: 14 dealt, 13 known and 13
    // places give 13, and the difference is logged. The inner max keeps the upper bound from
    // dropping below 0, which std::clamp does not allow.
    const int count = std::clamp(std::min(dealt, known), 0, std::max(places, 0));
    if (count != dealt) {
        engine::WriteDailyLog("错误的游戏数据,自己的牌数%d", dealt);
    }
    for (int i = 0; i < count; ++i) {
        MJTile& r = row[first + i];
        r.bUsed = 1;
        r.bInHand = 1;
        r.nTile = Host().IsLookOn() ? kUnknownTile : own[i];
    }
}

void MJTableCore::DealAnimation()
{
    RestoreWall();
    ShowWall();
    const int dealer = ChairToSeat(GetTableConfig().GetDealerChair());
    if (dealer < 0) {
        engine::WriteDailyLog("错误的游戏数据,庄家%d", GetTableConfig().GetDealerChair());
    }
    // With a bad dealer the round starts at the own seat, and no seat receives a drawn tile
    // because none equals -1.
    int seat = dealer >= 0 ? dealer : kOwnSeat;
    for (int i = 0; i < GetChairCount() && seat >= 0; ++i) {
        HandRow& row = hand(seat);
        for (int k = 1; k < hand_size(); ++k) {
            row[k].bUsed = 1;
            row[k].bInHand = 1;
        }
        if (seat == dealer) {
            row[0].bUsed = 1;
            row[0].bInHand = 1;
        }
        // Records are filled at once, but each seat's hand is shown by its own event. With four
        // chairs the steps come at 0, 1, 2 and 3 times kDealStepMs and the end event at 4 times,
        // after the last of them.
        schedule_event(kEventDealStep, seat, i * kDealStepMs);
        seat = PrevSeat(seat);
    }
    schedule_event(kEventDealEnd, 0, GetChairCount() * kDealStepMs);
}

void MJTableCore::OnDealStep(int seat)
{
    if (!IsSeat(seat)) {
        return;
    }
    PlaySound(kSoundDealStep, kSoundAsync);
    ShowHandTiles(seat);
}

void MJTableCore::DisableOwnConcealed(int value)
{
    for (int i = 0; i < kConcealedPlaces; ++i) {
        if (is_concealed(hand(kOwnSeat)[i])) {
            hand(kOwnSeat)[i].bDisabled = value;
        }
    }
}

// Dims the whole concealed hand first, then frees the tiles whose ids are in the chow choice, so
// marks from an earlier choice do not linger.
void MJTableCore::MarkChowCandidates()
{
    DisableOwnConcealed(1);
    const TileList& candidates = ClaimChoice(ClaimKind::Chow).candidates;
    for (int i = 0; i < kConcealedPlaces; ++i) {
        MJTile& r = hand(kOwnSeat)[i];
        if (is_concealed(r) && std::find(candidates.begin(), candidates.end(), r.nTile) != candidates.end()) {
            r.bDisabled = 0;
        }
    }
}

void MJTableCore::MarkKongCandidates()
{
    DisableOwnConcealed(1);
    rules::MJTileCounts counts {};
    const HandRow& row = hand(kOwnSeat);
    // Counts laid-down tiles too, except chows and upgraded kongs. Three laid-down tiles of a kind
    // plus one concealed make 4, so that concealed tile can be chosen, just as four concealed ones
    // can.
    for (int i = 0; i < hand_slots(); ++i) {
        const MJTile& r = row[i];
        if (r.bUsed && r.nMeld != kMeldUpgradedKong && r.nMeld != kMeldChow) {
            const int kind = rules::MJ_GetTileKind(r.nTile, 0);
            if (rules::MJ_IsCountKind(kind)) {
                ++counts[kind];
            }
        }
    }
    for (int i = 0; i < kConcealedPlaces; ++i) {
        MJTile& r = hand(kOwnSeat)[i];
        // The kind must be taken with the same flags, 0, as in the counting loop, or the lookup
        // would read another entry.
        if (is_concealed(r) && rules::MJ_CountOf(counts, rules::MJ_GetTileKind(r.nTile, 0)) == 4) {
            r.bDisabled = 0;
        }
    }
}

// The first pass clears the dimming and counts the flowers. Only if there are some does the second
// dim the other tiles and lower any lifted one, so a hand without flowers ends up fully
// selectable.
int MJTableCore::MarkFlowerCandidates()
{
    int flowers = 0;
    for (int i = 0; i < kConcealedPlaces; ++i) {
        MJTile& r = hand(kOwnSeat)[i];
        if (is_concealed(r)) {
            r.bDisabled = 0;
            flowers += IsFlowerTile(r.nTile) ? 1 : 0;
        }
    }
    if (flowers == 0) {
        return 0;
    }
    for (int i = 0; i < kConcealedPlaces; ++i) {
        MJTile& r = hand(kOwnSeat)[i];
        if (is_concealed(r)) {
            r.bDisabled = IsFlowerTile(r.nTile) ? 0 : 1;
            r.bRaised = 0;
        }
    }
    refresh_operation_bar();
    return flowers;
}

bool MJTableCore::HasDisabledTile() const
{
    for (int i = 0; i < kConcealedPlaces; ++i) {
        const MJTile& r = hand(kOwnSeat)[i];
        if (is_concealed(r) && r.bDisabled) {
            return true;
        }
    }
    return false;
}

int MJTableCore::GetRaisedTiles(TileList& out) const
{
    out = EmptyTileList();
    int count = 0;
    for (int i = 0; i < kConcealedPlaces; ++i) {
        const MJTile& r = hand(kOwnSeat)[i];
        if (is_concealed(r) && r.bRaised) {
            out[count++] = r.nTile;
        }
    }
    return count;
}

// Entries of the output before start are kept, so the caller can put tiles in front. Only one copy
// of the given tile is left out: hand 5, 5, 8 with start 1 and tile 5 writes 5 and 8 and returns
// 3, the end position rather than the number added.
int MJTableCore::GetHandTilesExcept(TileList& out, int start, TileId tile) const
{
    int count = std::clamp(start, 0, kTileListSize);
    bool skipped = false;
    for (int i = 0; i < kConcealedPlaces && count < kTileListSize; ++i) {
        const MJTile& r = hand(kOwnSeat)[i];
        if (!is_concealed(r)) {
            continue;
        }
        if (!skipped && r.nTile == tile) {
            skipped = true;
            continue;
        }
        out[count++] = r.nTile;
    }
    return count;
}

// Adds to the counts it is given without clearing them. The kind is checked before it is used as
// an index, and the return value is the number of tiles added.
int MJTableCore::CountHandKinds(rules::MJTileCounts& counts) const
{
    int added = 0;
    for (int i = 0; i < kConcealedPlaces; ++i) {
        const MJTile& r = hand(kOwnSeat)[i];
        const int kind = rules::MJ_GetTileKind(r.nTile, GetRuleFlags());
        if (is_concealed(r) && rules::MJ_IsCountKind(kind)) {
            ++counts[kind];
            ++added;
        }
    }
    return added;
}

// Coordinates are relative to the own row's rectangle. The y test covers the whole row depth, so a
// drop counts for a tile at whatever height that tile sits.
int MJTableCore::HitTestHandTile(int x, int y) const
{
    const int depth = GetSeatRowDepth(kOwnSeat);
    for (int i = 0; i < hand_slots(); ++i) {
        const MJTile& r = hand(kOwnSeat)[i];
        if (is_concealed(r) && x >= r.nX && x < r.nX + m_metrics.large.width && y >= 0 && y < depth) {
            return i;
        }
    }
    return -1;
}

// Unlike HitTestHandTile it follows the tile's own height and passes over dimmed tiles. The extra
// reach equals kRaise, so a tile that has just been lifted is still hit where its lower end was at
// rest.
int MJTableCore::HitTestTileColumn(int x, int y) const
{
    for (int i = 0; i < hand_slots(); ++i) {
        const MJTile& r = hand(kOwnSeat)[i];
        if (is_concealed(r) && r.bDisabled != 1 && x >= r.nX && x < r.nX + m_metrics.large.width &&
            y >= r.nY && y < r.nY + m_metrics.large.height + kColumnReach) {
            return i;
        }
    }
    return -1;
}

void MJTableCore::DropDraggedTile(int target)
{
    HandRow& row = hand(kOwnSeat);
    const int source = m_drag.source;
    if (source < 0 || source >= hand_slots()) {
        return;
    }
    const MJTile& dragged = row[source];
    // The hand may have changed while the tile was being dragged, so the source record must still
    // hold the same selectable tile; otherwise nothing is moved.
    if (!is_concealed(dragged) || dragged.bDisabled || dragged.nTile != m_drag.tile) {
        return;
    }
    // A drop that hits no tile goes to the last concealed record, the left end of the row.
    if (target == -1) {
        target = GetLastConcealed(kOwnSeat);
    }
    // An empty drawn slot cannot receive a tile, so record 1 next to it is used.
    if (target == 0 && !(row[0].bInHand && HasDrawnTile(kOwnSeat))) {
        target = 1;
    }
    const bool target_ok = target >= 0 && target < hand_slots() && is_concealed(row[target]);
    if (target == source || !target_ok) {
        SnapBackOwnTiles();
        return;
    }
    // The tiles between source and target close the gap by one record. From 2 to 5, records 3, 4
    // and 5 move to 2, 3 and 4, and the dragged tile takes 5.
    if (source < target) {
        for (int j = source; j < target; ++j) {
            move_tile(row[j], row[j + 1]);
        }
    } else {
        for (int j = source; j > target; --j) {
            move_tile(row[j], row[j - 1]);
        }
    }
    // The shift has overwritten the source record, so the tile and its joker mark come from the
    // drag state. Dimming can be set to 0 because a dimmed tile was turned away above.
    row[target].nTile = m_drag.tile;
    row[target].bJoker = m_drag.joker;
    row[target].bDisabled = 0;
    ShowHandTiles(kOwnSeat);
    PlaySound(kSoundTileMove, kSoundAsync | kSoundNoStop);
    m_drag.dragging = 0;
    m_drag.source = -1;
}

// Returns the sprites to the places stored in their records, which a drag does not change here.
// Half a tile is added because the sprite is positioned by its centre, and the row's origin turns
// row coordinates into view coordinates.
void MJTableCore::SnapBackOwnTiles()
{
    const engine::Rect row_rect = GetSeatRect(kOwnSeat);
    for (int i = 0; i < hand_slots(); ++i) {
        const MJTile& r = hand(kOwnSeat)[i];
        if (r.bUsed && r.nObject && r.nMeld == kMeldNone && r.bInHand) {
            move_tile_sprite(r.nObject, r.nX + m_metrics.large.width / 2 + row_rect.left,
                             r.nY + m_metrics.large.height / 2 + row_rect.top);
        }
    }
}

// Ends a running drag as if the button were released at the current cursor position; without a
// drag it leaves the mouse capture alone.
void MJTableCore::FinishDragAtCursor()
{
    if (!m_drag.dragging) {
        return;
    }
    const ViewPoint cursor = cursor_in_table_view();
    EndTileDrag(0, cursor.x, cursor.y);
}

int MJTableCore::EndTileDrag(int /*flags*/, int x, int y)
{
    if (m_drag.dragging) {
        const engine::Rect row_rect = GetSeatRect(kOwnSeat);
        // The grab offset is taken off so that the dragged tile's position, not the cursor's,
        // picks the target. Subtracting the row's origin gives the coordinates HitTestHandTile
        // expects.
        const int index = HitTestHandTile(x - m_drag.grab_offset - row_rect.left - 1, y - row_rect.top);
        DropDraggedTile(index);
        // Set here as well, because DropDraggedTile can return early or snap back without ending
        // the drag. The capture below is released even when no drag was running.
        m_drag.dragging = 0;
        m_drag.dropped = 1;
    }
    release_mouse_capture();
    return 0;
}

} // namespace table
