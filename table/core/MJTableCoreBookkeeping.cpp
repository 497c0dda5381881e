// Hand bookkeeping of the table core: the drawn-tile slot, hand lists, the hand updates of a
// seat that melds, the per-seat dispatch of the meld placements, and river and flower counts.

#include "engine/base/EngineLog.h"
#include "table/core/MJTableCore.h"

#include <algorithm>

namespace table {

// Reads only bUsed of record 0, the drawn slot. A seat out of range counts as having no drawn
// tile, so callers may test before checking the seat.
int MJTableCore::HasDrawnTile(int seat) const
{
    return IsSeat(seat) ? hand(seat)[0].bUsed : 0;
}

// Packs the concealed ids in record order, so a drawn tile comes first and the rest follow from
// record 1 upward. The output is cleared before the seat check, so a bad seat yields an empty list
// and 0.
int MJTableCore::GetHandTiles(int seat, TileList& out) const
{
    out = EmptyTileList();
    if (!IsSeat(seat)) {
        return 0;
    }
    int count = 0;
    for (int i = 0; i < hand_size(); ++i) {
        const MJTile& record = hand(seat)[i];
        if (record.bInHand && record.bUsed) {
            out[count++] = record.nTile;
        }
    }
    return count;
}

// Writes ids only; bUsed and bInHand stay as they were, so the caller has to set them. Empty
// entries are skipped without leaving a gap: { 5, kNoTile, 7 } from record 0 fills records 0 and 1
// and returns 2.
int MJTableCore::copy_ids(int seat, const TileList& list, int first)
{
    if (!IsSeat(seat)) {
        return 0;
    }
    const int limit = concealed_limit(seat);
    int record = first;
    for (const TileId id : list) {
        if (id == kNoTile) {
            continue;
        }
        // The limit is inclusive. With first 0 and limit 13, fourteen ids fit; a fifteenth is
        // logged and ends the copy, while the ids already written stay.
        if (record > limit) {
            engine::WriteDailyLog("错误的游戏数据,%d号位亮牌超过%d张", seat, limit - first + 1);
            break;
        }
        hand(seat)[record++].nTile = id;
    }
    return record - first;
}

// Starts at record 0, so the first id lands in the drawn slot even when that slot is unused.
// CopyTilesAfterDrawnSlot starts at record 1 in that case.
int MJTableCore::CopyTilesToHand(int seat, const TileList& list)
{
    return copy_ids(seat, list, 0);
}

void MJTableCore::ClearHandMarks()
{
    for (int i = 0; i < hand_size(); ++i) {
        hand(kOwnSeat)[i].bRaised = 0;
        hand(kOwnSeat)[i].bDisabled = 0;
    }
}

// After a claim the seat has no drawn tile, so the row moves down one record to fill the slot. A
// slot already in use is left alone, otherwise its tile would be overwritten.
void MJTableCore::MoveFirstTileToDrawnSlot(int seat)
{
    if (!IsSeat(seat) || hand(seat)[0].bUsed) {
        return;
    }
    HandRow& row = hand(seat);
    row[0].bUsed = 1;
    row[0].bInHand = 1;
    // Face and direction are set here because move_tile carries only the tile, its dimming and its
    // joker mark.
    row[0].nFace = row[1].nFace;
    row[0].nDir = row[1].nDir;
    // With records 1 to 4 concealed, their tiles move to 0 to 3 and record 4 is emptied. If record
    // 1 holds nothing, the first pass clears the drawn slot again.
    for (int i = 0; i < hand_size() && i + 1 < kHandRecords; ++i) {
        if (!row[i + 1].bInHand) {
            row[i].bInHand = 0;
            row[i].bUsed = 0;
            break;
        }
        move_tile(row[i], row[i + 1]);
    }
    if (seat == kOwnSeat) {
        MarkFlowerCandidates();
    }
}

// A hand of unknown tiles loses three records from its end and shows one of them as the drawn
// tile. Record 0 is the drawn slot itself, so the removal stops at record 1.
void MJTableCore::TakeUnknownTiles(int seat)
{
    // Three suits both callers: a pong gives up two tiles and turns one into the drawn tile, a
    // kong gives up three and receives a replacement. The seat must already have been checked.
    HandRow& row = hand(seat);
    // Taken once, because clearing records changes what GetLastConcealed would return. From last
    // 13 the loop clears 13, 12 and 11; from last 2 it clears only 2 and 1.
    const int last = GetLastConcealed(seat);
    for (int i = last; i > last - 3 && i >= 1; --i) {
        row[i].bInHand = 0;
        row[i].bUsed = 0;
    }
    row[0].bInHand = 1;
    row[0].bUsed = 1;
}

void MJTableCore::TakePongTiles(int seat, const MJMeldRecord& meld)
{
    if (!IsSeat(seat)) {
        return;
    }
    // Unknown tiles cannot be found by id, so such a hand loses places by count instead.
    if (!IsHandKnown(seat)) {
        TakeUnknownTiles(seat);
        return;
    }
    RemoveTileFromHand(seat, meld.hand[0]);
    RemoveTileFromHand(seat, meld.hand[1]);
    MoveFirstTileToDrawnSlot(seat);
}

namespace {

// Sets the flags along with the tile, since the slot may have been emptied by the removals just
// before. The direction is the only part that depends on the seat.
void show_replacement(MJTile& drawn, TileId replacement, int upright_dir)
{
    drawn.bUsed = 1;
    drawn.bInHand = 1;
    drawn.nFace = kFaceUp;
    drawn.nTile = replacement;
    drawn.nDir = upright_dir;
}

} // namespace

// The slot is overwritten with the replacement at the end, so the hand tiles have to be removed
// first. An id the hand does not hold is ignored by RemoveTileFromHand.
void MJTableCore::TakeKongTiles(int seat, const MJMeldRecord& meld)
{
    if (!IsSeat(seat)) {
        return;
    }
    if (!IsHandKnown(seat)) {
        TakeUnknownTiles(seat);
        return;
    }
    for (const TileId id : meld.hand) {
        RemoveTileFromHand(seat, id);
    }
    show_replacement(hand(seat)[0], meld.replacement, OppositeSeat(seat));
}

void MJTableCore::TakeConcealedKongTiles(int seat, const MJMeldRecord& meld)
{
    if (!IsSeat(seat)) {
        return;
    }
    if (!IsHandKnown(seat)) {
        TakeUnknownTiles(seat);
        return;
    }
    for (const TileId id : meld.hand) {
        RemoveTileFromHand(seat, id);
    }
    RemoveTileFromHand(seat, meld.claimed); // the fourth tile, perhaps the drawn one
    // Must run between the removals and the replacement: a drawn tile that is not part of the kong
    // is merged into the row here, or the replacement would overwrite it. If the drawn tile was
    // the fourth one, the slot is already empty and this does nothing.
    InsertDrawnTile(seat);
    show_replacement(hand(seat)[0], meld.replacement, OppositeSeat(seat));
}

// The per-seat operation of a family for seat 0, 1, 2 or 3; any other seat does nothing.
template <typename Arg>
void MJTableCore::for_seat(int seat, const SeatOperations<Arg>& operations, const Arg& arg)
{
    if (IsSeat(seat)) {
        (this->*operations[seat])(arg);
    }
}

// The position in the list is the seat number, so the order of the four operations matters. The
// same holds for the other Place methods and for ShowHandFaceUp.
void MJTableCore::PlaceChowMeld(int seat, const MJMeldRecord& meld)
{
    for_seat<MJMeldRecord>(seat,
                           { &MJTableCore::ChowMeldSeat0, &MJTableCore::ChowMeldSeat1,
                             &MJTableCore::ChowMeldSeat2, &MJTableCore::ChowMeldSeat3 },
                           meld);
}

void MJTableCore::PlacePongMeld(int seat, const MJMeldRecord& meld)
{
    for_seat<MJMeldRecord>(seat,
                           { &MJTableCore::PongMeldSeat0, &MJTableCore::PongMeldSeat1,
                             &MJTableCore::PongMeldSeat2, &MJTableCore::PongMeldSeat3 },
                           meld);
}

void MJTableCore::PlaceKongMeld(int seat, const MJMeldRecord& meld)
{
    for_seat<MJMeldRecord>(seat,
                           { &MJTableCore::PlaceKongMeldSeat0, &MJTableCore::PlaceKongMeldSeat1,
                             &MJTableCore::PlaceKongMeldSeat2, &MJTableCore::PlaceKongMeldSeat3 },
                           meld);
}

void MJTableCore::PlaceConcealedKong(int seat, const MJMeldRecord& meld)
{
    for_seat<MJMeldRecord>(seat,
                           { &MJTableCore::ConcealedKongSeat0, &MJTableCore::ConcealedKongSeat1,
                             &MJTableCore::ConcealedKongSeat2, &MJTableCore::ConcealedKongSeat3 },
                           meld);
}

void MJTableCore::PlaceUpgradedKong(int seat, const MJMeldRecord& meld)
{
    for_seat<MJMeldRecord>(seat,
                           { &MJTableCore::UpgradeKongSeat0, &MJTableCore::UpgradeKongSeat1,
                             &MJTableCore::UpgradeKongSeat2, &MJTableCore::UpgradeKongSeat3 },
                           meld);
}

void MJTableCore::ShowHandFaceUp(int seat, const TileList& list)
{
    for_seat<TileList>(seat,
                       { &MJTableCore::ShowHandFaceUpSeat0, &MJTableCore::ShowHandFaceUpSeat1,
                         &MJTableCore::ShowHandFaceUpSeat2, &MJTableCore::ShowHandFaceUpSeat3 },
                       list);
}

// Searching from the far end finds the newest discard without relying on a stored count. An empty
// river and a bad seat both give -1.
int MJTableCore::GetLastDiscardIndex(int seat) const
{
    if (!IsSeat(seat)) {
        return -1;
    }
    for (int i = kRiverRecords - 1; i >= 0; --i) {
        if (m_rivers[seat][i].bUsed) {
            return i;
        }
    }
    return -1;
}

// Looks only at the slots in use for the current table; flower records beyond flower_slots() are
// not counted.
int MJTableCore::CountFlowers(int seat) const
{
    if (!IsSeat(seat)) {
        return 0;
    }
    const auto& row = m_flowers[seat];
    return static_cast<int>(std::count_if(row.begin(), row.begin() + flower_slots(),
                                          [](const MJTile& r) { return r.bUsed != 0; }));
}

} // namespace table
