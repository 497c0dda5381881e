// The hand records of the table of view kind 1 where they differ from the scene's, which orders
// its sprites by draw layer while these painters draw records in a fixed order: an upgraded
// kong's fourth tile at seats 1 and 2 goes to the record their painters draw last, and a drawn
// wildcard kept in the hand shows its face (only the wildcard flash shows the joker picture).

#include "table/base/CMJTableBase.h"

#include <algorithm>

namespace table {

void CMJTableBase::UpgradeKongSeat1(const MJMeldRecord& meld)
{
    upgrade_kong_on_top_record(1, meld);
}

void CMJTableBase::UpgradeKongSeat2(const MJMeldRecord& meld)
{
    upgrade_kong_on_top_record(2, meld);
}

void CMJTableBase::upgrade_kong_on_top_record(int seat, const MJMeldRecord& meld)
{
    PrepareUpgradedKong(seat, meld);
    const int n = upgrade_block(seat, meld.claimed);
    if (n < 0) {
        return;
    }
    HandRow& row = hand(seat);
    // The pong's records n, n - 1, n - 2 move down one record; record n becomes the fourth tile:
    // the middle tile again with the new id, lifted by the tile's edge.
    for (int i = n - 3; i < n; ++i) {
        row[i] = row[i + 1];
    }
    MJTile& fourth = row[n];
    fourth = row[n - 2];
    fourth.nTile = meld.claimed;
    fourth.nY -= m_metrics.middle[seat].edge;
    for (int i = n - 3; i <= n; ++i) {
        row[i].nMeld = kMeldUpgradedKong;
    }
}

void CMJTableBase::InsertDrawnTile(int seat)
{
    const bool kept_wildcard = IsSeat(seat) && hand(seat)[0].bUsed && IsWildTile(hand(seat)[0].nTile) &&
                               !GetTableConfig().GetInfoWord120();
    const int place = kept_wildcard ? std::max(GetLastConcealed(seat), 0) + 1 : 0;
    MJTableCore::InsertDrawnTile(seat);
    // The drawn record empties only when the tile went into the row.
    if (kept_wildcard && !hand(seat)[0].bUsed) {
        hand(seat)[place].bJoker = 0;
    }
}

} // namespace table
