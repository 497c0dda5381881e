/*
 * Turns the table's records into auto-play moves without changing them. PlanAutoPlayStep works
 * from its view alone and orders the moves of one step. ChooseDiscard takes one snapshot of the
 * own hand, the tiles still unseen and the suits already melded, then scores the hand once for
 * each candidate left out and keeps the best remainder. List indices are hand places throughout,
 * so gaps stay where they are. ChooseOwnKong relies on the disabled marks having been set on the
 * hand beforehand.
 */
#include "table/core/AutoPlayDecision.h"

#include "table/core/MJTableCore.h"

#include <algorithm>

namespace table {

namespace {

constexpr int kOwnDirection = 2 * kOwnSeat;
constexpr int kHandKind = 2;  // GetTileRecord: hand records
constexpr int kRiverKind = 5; // GetTileRecord: river records
constexpr int kTilesPerKind = 4;
// Sequences and their starts begin at kinds 0 to 30; honours (31 and above) form none.
constexpr int kLastSequenceStart = 30;

bool is_concealed_in_use(const MJTile* record)
{
    return record && record->bUsed && record->bInHand;
}

bool is_meld_tile(const MJTile* record)
{
    return record && record->bUsed && !record->bInHand;
}

} // namespace

AutoPlayPlan PlanAutoPlayStep(const AutoPlayView& view)
{
    // At most two entries are ever filled, so a None always follows the last move and ends the
    // list.
    AutoPlayPlan plan { AutoPlayMove::None, AutoPlayMove::None, AutoPlayMove::None };
    // A lit pass button means a claim is open, which wants an answer even while the clock points
    // at another seat.
    if (view.onlooker || (view.point_to != kOwnDirection && !view.pass_lit)) {
        return plan;
    }
    if (view.win_lit) {
        plan[0] = AutoPlayMove::Win;
    } else if (view.kong_lit && view.pass_lit) {
        plan[0] = AutoPlayMove::KongOnDiscard;
    } else if (view.pong_lit) {
        plan[0] = AutoPlayMove::Pong;
    } else {
        std::size_t next = 0;
        // Kong together with pass was taken above, so pass is dark when an own kong is planned and
        // the entry after it is Discard. A pass can only land in the first entry.
        if (view.kong_lit && view.has_drawn_tile) {
            plan[next++] = AutoPlayMove::OwnKong;
        }
        if (view.pass_lit) {
            plan[next] = AutoPlayMove::Pass;
        } else if (view.has_drawn_tile) {
            plan[next] = AutoPlayMove::Discard;
        }
    }
    return plan;
}

int AutoPlayDecision::kind_of(TileId tile) const
{
    const int kind = m_table.GetTileKind(tile);
    // 0 doubles as the mark for a tile that is not counted. The upper bound keeps kind / 10 inside
    // the five suit groups (48 / 10 = 4).
    return kind >= kAutoPlayFirstKind && kind <= kAutoPlayLastKind ? kind : 0;
}

TileList AutoPlayDecision::CandidateList() const
{
    TileList list = EmptyTileList();
    const int places = std::clamp(m_table.GetHandSize(), 0, kTileListSize);
    for (int i = 0; i < places; ++i) {
        const MJTile* record = m_table.GetTileRecord(kHandKind, kOwnSeat, i);
        if (is_concealed_in_use(record) && !m_table.IsWildTile(record->nTile)) {
            list[static_cast<std::size_t>(i)] = record->nTile;
        }
    }
    return list;
}

KindCounts AutoPlayDecision::LiveCounts() const
{
    KindCounts seen {};
    const auto see = [&](TileId tile) {
        if (const int kind = kind_of(tile)) {
            ++seen[static_cast<std::size_t>(kind)];
        }
    };
    const int slots = std::clamp(m_table.GetHandSlotCount(), 0, kHandRecords);
    for (int chair = 0; chair < m_table.GetChairCount(); ++chair) {
        const int seat = m_table.ChairToSeat(chair);
        if (!MJTableCore::IsSeat(seat)) {
            continue;
        }
        for (int i = 0; i < kRiverRecords; ++i) {
            const MJTile* record = m_table.GetTileRecord(kRiverKind, seat, i);
            if (record && record->bUsed && record->nFace == kFaceUp) {
                see(record->nTile);
            }
        }
        for (int i = 0; i < slots; ++i) {
            const MJTile* record = m_table.GetTileRecord(kHandKind, seat, i);
            if (is_meld_tile(record)) {
                see(record->nTile);
            }
        }
    }
    // The loop over the chairs has already counted the own melds, so only the concealed tiles are
    // added here; otherwise melds would count twice.
    for (int i = 0; i < slots; ++i) {
        const MJTile* record = m_table.GetTileRecord(kHandKind, kOwnSeat, i);
        if (is_concealed_in_use(record)) {
            see(record->nTile);
        }
    }
    KindCounts live {};
    for (int kind = kAutoPlayFirstKind; kind <= kAutoPlayLastKind; ++kind) {
        // With a pair of kind 5 in the own hand and one more in a river, three are seen and 1 is
        // live.
        live[static_cast<std::size_t>(kind)] = kTilesPerKind - seen[static_cast<std::size_t>(kind)];
    }
    return live;
}

SuitGroupCounts AutoPlayDecision::OwnMeldSuits() const
{
    SuitGroupCounts groups {};
    const int slots = std::clamp(m_table.GetHandSlotCount(), 0, kHandRecords);
    for (int i = 0; i < slots; ++i) {
        const MJTile* record = m_table.GetTileRecord(kHandKind, kOwnSeat, i);
        if (!is_meld_tile(record)) {
            continue;
        }
        if (const int kind = kind_of(record->nTile)) {
            ++groups[static_cast<std::size_t>(kind / 10)];
        }
    }
    return groups;
}

std::array<int, kTileListSize> AutoPlayDecision::kinds_of(const TileList& list) const
{
    std::array<int, kTileListSize> kinds {};
    const int places = std::clamp(m_table.GetHandSize(), 0, kTileListSize);
    for (int i = 0; i < places; ++i) {
        const TileId tile = list[static_cast<std::size_t>(i)];
        kinds[static_cast<std::size_t>(i)] = tile == kNoTile ? 0 : kind_of(tile);
    }
    return kinds;
}

int AutoPlayDecision::EvaluateHand(const TileList& list, const KindCounts& live,
                                   const SuitGroupCounts& meld_suits, int excluded) const
{
    return score_kinds(kinds_of(list), live, meld_suits, excluded);
}

// The passes share one set of counts. Triplets are taken out before sequences, and sequences
// before two-tile starts, so a tile used by one of them is not scored by a later one. Pairs only
// read the counts, so their tiles can score again in a sequence. The live counts still include the
// excluded tile as seen, which stays true once it is discarded.
int AutoPlayDecision::score_kinds(const std::array<int, kTileListSize>& kinds, const KindCounts& live,
                                  const SuitGroupCounts& meld_suits, int excluded) const
{
    int meld_groups = 0;
    int last_group = -1;
    for (int group = 0; group < kSuitGroups; ++group) {
        if (meld_suits[static_cast<std::size_t>(group)] != 0) {
            ++meld_groups;
            last_group = group;
        }
    }

    KindCounts count {};
    SuitGroupCounts suit_count {};
    std::array<int, kTileListSize> kind_at {}; // 0: the index is not counted
    const int places = std::clamp(m_table.GetHandSize(), 0, kTileListSize);
    for (int i = 0; i < places; ++i) {
        const int kind = kinds[static_cast<std::size_t>(i)];
        if (kind == 0 || i == excluded) {
            continue;
        }
        kind_at[static_cast<std::size_t>(i)] = kind;
        ++count[static_cast<std::size_t>(kind)];
        ++suit_count[static_cast<std::size_t>(kind / 10)];
    }

    int score = 0;
    int pairs = 0;
    int live_pairs = 0;
    for (int kind = kAutoPlayFirstKind; kind <= kAutoPlayLastKind; ++kind) {
        if (count[static_cast<std::size_t>(kind)] == 2) {
            ++pairs;
            live_pairs += live[static_cast<std::size_t>(kind)] > 0 ? 1 : 0;
        }
    }
    if (pairs > 0) {
        // One pair is the eyes: it scores as such whether or not its kind is still live.
        if (live_pairs == pairs) {
            --live_pairs;
        }
        // Three pairs, all live: live_pairs drops to 2 and the score is jiang + 2 * (jiang + use).
        // With one of the three dead the score is the same, as the dead pair serves as the eyes;
        // further dead pairs add nothing.
        score = m_weights.jiang + live_pairs * (m_weights.jiang + m_weights.use);
    }

    for (int kind = kAutoPlayFirstKind; kind <= kAutoPlayLastKind; ++kind) {
        auto& n = count[static_cast<std::size_t>(kind)];
        // Only a count of exactly three matches. Clearing it keeps the triplet whole, as the
        // sequence passes could otherwise break it up.
        if (n == 3) {
            n = 0;
            score += m_weights.pnpn + (live[static_cast<std::size_t>(kind)] != 0 ? m_weights.use : 0);
        }
    }

    for (int k = 0; k <= kLastSequenceStart; ++k) {
        auto& a = count[static_cast<std::size_t>(k)];
        auto& b = count[static_cast<std::size_t>(k + 1)];
        auto& c = count[static_cast<std::size_t>(k + 2)];
        // Lower starts go first: kinds 3, 4, 5, 6 give one sequence from 3 and leave the 6 for the
        // next pass.
        while (a > 0 && b > 0 && c > 0) {
            --a;
            --b;
            --c;
            score += 2 * m_weights.shun;
        }
    }
    for (int k = 0; k <= kLastSequenceStart; ++k) {
        auto& a = count[static_cast<std::size_t>(k)];
        auto& b = count[static_cast<std::size_t>(k + 1)];
        // Two neighbours earn half a sequence if the kind above them is live: 4 and 5 need a 6.
        // The live count is read, not used up.
        while (a > 0 && b > 0 && live[static_cast<std::size_t>(k + 2)] > 0) {
            --a;
            --b;
            score += m_weights.shun;
        }
    }

    for (int i = 0; i < places; ++i) {
        const int kind = kind_at[static_cast<std::size_t>(i)];
        if (kind == 0) {
            continue;
        }
        const int group = kind / 10;
        // Each tile adds the size of its group, so a group's share grows with the square: without
        // melds, 10 and 3 tiles give 109 * shape, 8 and 5 only 89. Melds in one group let only
        // that group score; melds in two or more switch the term off.
        if (meld_groups == 0 || (meld_groups == 1 && group == last_group)) {
            score += suit_count[static_cast<std::size_t>(group)] * m_weights.shape;
        }
    }
    return score;
}

int AutoPlayDecision::ChooseDiscard() const
{
    const TileList list = CandidateList();
    const KindCounts live = LiveCounts();
    const SuitGroupCounts meld_suits = OwnMeldSuits();
    const std::array<int, kTileListSize> kinds = kinds_of(list);
    int best = -1;
    int best_score = 0;
    for (int i = 0; i < kTileListSize; ++i) {
        if (list[static_cast<std::size_t>(i)] == kNoTile) {
            continue;
        }
        // This is the score of the hand left after playing place i. A candidate of kind 0 was
        // never counted, so playing it keeps the whole hand's score.
        const int score = score_kinds(kinds, live, meld_suits, i);
        // The first candidate gets in whatever its score, even 0 or below; the strict comparison
        // then keeps the lowest place on a tie.
        if (best < 0 || score > best_score) {
            best = i;
            best_score = score;
        }
    }
    if (best >= 0) {
        return best;
    }
    const int places = std::clamp(m_table.GetHandSize(), 0, kTileListSize);
    for (int i = 0; i < places; ++i) {
        if (is_concealed_in_use(m_table.GetTileRecord(kHandKind, kOwnSeat, i))) {
            return i;
        }
    }
    return -1;
}

OwnKongChoice AutoPlayDecision::ChooseOwnKong() const
{
    const int places = std::clamp(m_table.GetHandSize(), 0, kTileListSize);
    TileId tile = kNoTile;
    for (int i = places - 1; i >= 0; --i) {
        const MJTile* record = m_table.GetTileRecord(kHandKind, kOwnSeat, i);
        if (is_concealed_in_use(record) && !record->bDisabled) {
            tile = record->nTile;
            break;
        }
    }
    if (tile == kNoTile) {
        return { OwnKongKind::NoCandidate, kNoTile };
    }
    // The first other copy stands for the rest: the meld it lies in decides between a concealed
    // kong and an upgrade, and any other meld gives None.
    const TileId other = m_table.GetOtherSameKindTiles(tile)[0];
    if (other == kNoTile) {
        return {};
    }
    const int found = m_table.FindHandTile(kOwnSeat, other);
    const MJTile* holder = found >= 0 ? m_table.GetTileRecord(kHandKind, kOwnSeat, found) : nullptr;
    if (!holder) {
        return {};
    }
    if (holder->nMeld == kMeldNone) {
        return { OwnKongKind::Concealed, tile };
    }
    if (holder->nMeld == kMeldPong) {
        return { OwnKongKind::Upgrade, tile };
    }
    return {};
}

} // namespace table
