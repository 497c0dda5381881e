// Melds of the table core: the placement of pongs, chows and kongs into a seat's next free block
// of four hand records, the upgrade of a pong to a kong, the drawn tile shown in front of a hand,
// the hands laid face up after a result, and the rebuild of every meld after a reconnect.
//
// Each seat lays its row in its own direction: seat 0 downward, seat 1 leftward, seat 2 upward,
// seat 3 rightward, block g starting g blocks from the row's end (a block is two upright tiles
// and one turned). A tile claimed from a neighbour is turned sideways at the end of the row that
// faces the neighbour; from the opposite seat it stands upright in the middle. The fourth tile of
// a kong lies on the middle tile, one edge higher.

#include "engine/base/EngineLog.h"
#include "table/core/MJTableCore.h"
#include "table/core/TableHost.h"

#include <algorithm>
#include <array>

namespace table {

namespace {

enum class TurnedEnd
{
    None,
    First,
    Last,
};

// Where the tile claimed from `source` lies in `seat`'s row.
TurnedEnd turned_end(int seat, int source)
{
    static constexpr int kFirstEnd[kSeats] = { 1, 2, 3, 0 };
    static constexpr int kLastEnd[kSeats] = { 3, 0, 1, 2 };
    if (source == kFirstEnd[seat]) {
        return TurnedEnd::First;
    }
    return source == kLastEnd[seat] ? TurnedEnd::Last : TurnedEnd::None;
}

enum class RowAxis
{
    X,
    Y,
};

// How a seat's row runs. Its tiles stand on the line through the row's origin (GetHandRowX,
// GetHandRowY) along `axis`. Meld blocks follow one another from the row's start: coordinate 0
// for step +1, the row's length for step -1. The drawn tile stands at the other end,
// `drawn_places` tile places in (and one tile edge more with `drawn_edge`); a revealed hand
// follows it from there, `reveal_margin` pixels further in.
struct SeatRow
{
    RowAxis axis;
    int step;
    bool rising;     // the row grows upward: a meld's first tile clears its whole height
    bool turned_far; // a turned tile lies against the far side of the row's line
    int drawn_places;
    bool drawn_edge;
    int reveal_margin;
};

constexpr std::array<SeatRow, kSeats> kSeatRows { {
    { RowAxis::Y, +1, false, false, 1, true, 30 },  // downward
    { RowAxis::X, -1, false, false, 0, false, 10 }, // leftward
    { RowAxis::Y, -1, true, true, 0, false, 19 },   // upward
    { RowAxis::X, +1, false, true, 5, false, 12 },  // rightward
} };

// A record at `along` on its row, `across` pixels off the row's line.
void place_on_row(MJTile& r, const SeatRow& row, ViewPoint origin, int along, int across = 0)
{
    r.nX = row.axis == RowAxis::X ? along : origin.x + across;
    r.nY = row.axis == RowAxis::Y ? along : origin.y + across;
}

// The length of one tile place along the row: a face of seat 0 or 2, a width of seat 1 or 3.
int place_length(const SeatRow& row, const TileMetrics::Middle& m)
{
    return row.axis == RowAxis::Y ? m.face : m.width;
}

} // namespace

void MJTableCore::PongMeldSeat0(const MJMeldRecord& meld)
{
    PlaceMeld(0, meld, MeldFamily::Pong);
}
void MJTableCore::PongMeldSeat1(const MJMeldRecord& meld)
{
    PlaceMeld(1, meld, MeldFamily::Pong);
}
void MJTableCore::PongMeldSeat2(const MJMeldRecord& meld)
{
    PlaceMeld(2, meld, MeldFamily::Pong);
}
void MJTableCore::PongMeldSeat3(const MJMeldRecord& meld)
{
    PlaceMeld(3, meld, MeldFamily::Pong);
}
void MJTableCore::ChowMeldSeat0(const MJMeldRecord& meld)
{
    PlaceMeld(0, meld, MeldFamily::Chow);
}
void MJTableCore::ChowMeldSeat1(const MJMeldRecord& meld)
{
    PlaceMeld(1, meld, MeldFamily::Chow);
}
void MJTableCore::ChowMeldSeat2(const MJMeldRecord& meld)
{
    PlaceMeld(2, meld, MeldFamily::Chow);
}
void MJTableCore::ChowMeldSeat3(const MJMeldRecord& meld)
{
    PlaceMeld(3, meld, MeldFamily::Chow);
}
void MJTableCore::PlaceKongMeldSeat0(const MJMeldRecord& meld)
{
    PlaceMeld(0, meld, MeldFamily::Kong);
}
void MJTableCore::PlaceKongMeldSeat1(const MJMeldRecord& meld)
{
    PlaceMeld(1, meld, MeldFamily::Kong);
}
void MJTableCore::PlaceKongMeldSeat2(const MJMeldRecord& meld)
{
    PlaceMeld(2, meld, MeldFamily::Kong);
}
void MJTableCore::PlaceKongMeldSeat3(const MJMeldRecord& meld)
{
    PlaceMeld(3, meld, MeldFamily::Kong);
}
void MJTableCore::ConcealedKongSeat0(const MJMeldRecord& meld)
{
    PlaceMeld(0, meld, MeldFamily::ConcealedKong);
}
void MJTableCore::ConcealedKongSeat1(const MJMeldRecord& meld)
{
    PlaceMeld(1, meld, MeldFamily::ConcealedKong);
}
void MJTableCore::ConcealedKongSeat2(const MJMeldRecord& meld)
{
    PlaceMeld(2, meld, MeldFamily::ConcealedKong);
}
void MJTableCore::ConcealedKongSeat3(const MJMeldRecord& meld)
{
    PlaceMeld(3, meld, MeldFamily::ConcealedKong);
}
void MJTableCore::UpgradeKongSeat0(const MJMeldRecord& meld)
{
    UpgradeKong(0, meld);
}
void MJTableCore::UpgradeKongSeat1(const MJMeldRecord& meld)
{
    UpgradeKong(1, meld);
}
void MJTableCore::UpgradeKongSeat2(const MJMeldRecord& meld)
{
    UpgradeKong(2, meld);
}
void MJTableCore::UpgradeKongSeat3(const MJMeldRecord& meld)
{
    UpgradeKong(3, meld);
}

int MJTableCore::FreeMeldBlock(int seat) const
{
    for (const int top : meld_block_tops()) {
        if (top - 3 >= 1 && !hand(seat)[top].bUsed) {
            return top;
        }
    }
    return -1;
}

void MJTableCore::PlaceMeld(int seat, const MJMeldRecord& meld, MeldFamily family)
{
    const bool kong = family == MeldFamily::Kong || family == MeldFamily::ConcealedKong;
    switch (family) {
    case MeldFamily::Pong:
    case MeldFamily::Chow:
        TakePongTiles(seat, meld);
        break;
    case MeldFamily::Kong:
        TakeKongTiles(seat, meld);
        break;
    case MeldFamily::ConcealedKong:
        TakeConcealedKongTiles(seat, meld);
        break;
    }
    const int n = FreeMeldBlock(seat);
    if (n < 0) {
        engine::WriteDailyLog("%d号位已有四组副露,不能再放", seat);
        return;
    }
    HandRow& row = hand(seat);
    const TileMetrics& m = m_metrics;
    const int block = (meld_block_tops()[0] - n) / 4;
    const int upright = OppositeSeat(seat);
    const int source = family == MeldFamily::ConcealedKong ? -1 : ChairToSeat(meld.source_chair);
    const TurnedEnd end = family == MeldFamily::ConcealedKong ? TurnedEnd::None : turned_end(seat, source);

    // The row's records in row order, and the fourth tile of a kong on the record drawn last.
    const bool fourth_on_top = kSeatRows[seat].step < 0;
    const int first = kong && fourth_on_top ? n - 1 : n;
    std::array<MJTile*, 3> tiles { &row[first], &row[first - 1], &row[first - 2] };
    MJTile* fourth = kong ? &row[fourth_on_top ? n : n - 3] : nullptr;

    // Which tile goes where: the claimed one at the turned end (a pong or chow), or on top (a kong).
    std::array<TileId, 3> ids {};
    if (kong) {
        ids = meld.hand;
    } else if (end == TurnedEnd::First) {
        ids = { meld.claimed, meld.hand[0], meld.hand[1] };
    } else if (end == TurnedEnd::Last) {
        ids = { meld.hand[0], meld.hand[1], meld.claimed };
    } else {
        ids = { meld.hand[0], meld.claimed, meld.hand[1] };
    }
    const int claimed_place = end == TurnedEnd::First ? 0 : end == TurnedEnd::Last ? 2 : 1;

    int meld_kind = family == MeldFamily::Pong   ? kMeldPong
                    : family == MeldFamily::Chow ? kMeldChow
                                                 : kMeldNone;
    if (kong && seat == kOwnSeat) {
        meld_kind = kMeldUpgradedKong;
    }
    const int row_face = family == MeldFamily::ConcealedKong ? kFaceDown : kFaceUp;

    // Lengths of upright and turned tiles: along a row of seat 0 or 2 they step by faces and
    // stand across by widths, along a row of seat 1 or 3 the other way round; a tile's height
    // is its face and edge.
    const SeatRow& line = kSeatRows[seat];
    const bool vertical = line.axis == RowAxis::Y;
    const int upright_height = m.middle[2].face + m.middle[2].edge;
    const int turned_height = m.middle[3].face + m.middle[3].edge;
    const int upright_length = vertical ? m.middle[0].face : m.middle[1].width;
    const int turned_length = vertical ? m.middle[1].face : m.middle[0].width;
    const int turned_across =
        vertical ? m.middle[0].width - m.middle[1].width : turned_height - upright_height;
    const ViewPoint origin { GetHandRowX(seat), GetHandRowY(seat) };
    const int start = line.step > 0 ? 0 : GetSeatRowLength(seat);

    int along = start + line.step * block * (2 * upright_length + turned_length);
    for (int i = 0; i < 3; ++i) {
        MJTile& r = *tiles[i];
        const bool turned = (end == TurnedEnd::First && i == 0) || (end == TurnedEnd::Last && i == 2);
        r.bUsed = 1;
        r.bInHand = 0;
        r.bRaised = 0;
        r.bDisabled = 0;
        r.bJoker = 0;
        r.nMeld = meld_kind;
        r.nFace = row_face;
        r.nTile = ids[i];
        r.nDir = turned ? source : upright;
        r.bClaimed = family == MeldFamily::Pong && seat == kOwnSeat && i == claimed_place && source >= 0 &&
                             source != kOwnSeat
                         ? 1
                         : 0;
        const int length = line.rising && i == 0 ? (turned ? turned_height : upright_height)
                                                 : (turned ? turned_length : upright_length);
        if (line.step < 0)
            along -= length;
        place_on_row(r, line, origin, along, turned && line.turned_far ? turned_across : 0);
        if (line.step > 0)
            along += length;
    }
    if (fourth) {
        const MJTile& middle = *tiles[1];
        fourth->bUsed = 1;
        fourth->bInHand = 0;
        fourth->bRaised = 0;
        fourth->bDisabled = 0;
        fourth->bJoker = 0;
        fourth->bClaimed = 0;
        fourth->nMeld = meld_kind;
        fourth->nTile = meld.claimed;
        fourth->nDir = upright;
        fourth->nX = middle.nX;
        fourth->nY = middle.nY - m.middle[seat].edge;
        fourth->nFace = kFaceUp;
        if (family == MeldFamily::ConcealedKong) {
            const bool own_view = seat == kOwnSeat && !Host().IsLookOn();
            fourth->nFace = own_view || GetTableConfig().GetInfoWord116() ? kFaceUp : kFaceDown;
        }
    }
}

void MJTableCore::PrepareUpgradedKong(int seat, const MJMeldRecord& meld)
{
    if (!IsSeat(seat)) {
        return;
    }
    if (IsHandKnown(seat)) {
        RemoveTileFromHand(seat, meld.claimed);
        InsertDrawnTile(seat);
        hand(seat)[0].nTile = meld.replacement;
    }
    hand(seat)[0].bUsed = 1;
    hand(seat)[0].bInHand = 1;
}

int MJTableCore::upgrade_block(int seat, TileId tile) const
{
    if (!IsSeat(seat)) {
        return -1;
    }
    const int kind = GetTileKind(tile);
    const HandRow& row = hand(seat);
    for (const int n : meld_block_tops()) {
        const MJTile& top = row[n];
        if (n - 3 >= 1 && top.bUsed && !top.bInHand && GetTileKind(top.nTile) == kind) {
            return n;
        }
    }
    return -1;
}

void MJTableCore::UpgradeKong(int seat, const MJMeldRecord& meld)
{
    PrepareUpgradedKong(seat, meld);
    const int n = upgrade_block(seat, meld.claimed);
    if (n < 0) {
        return;
    }
    HandRow& row = hand(seat);
    for (int i = n - 3; i <= n; ++i) {
        row[i].nMeld = kMeldUpgradedKong;
    }
    MJTile& fourth = row[n - 3];
    const MJTile& middle = row[n - 1];
    fourth.bUsed = 1;
    fourth.nFace = kFaceUp;
    fourth.bInHand = 0;
    fourth.bRaised = 0;
    fourth.bDisabled = 0;
    fourth.bJoker = 0;
    fourth.nDir = OppositeSeat(seat);
    fourth.nTile = meld.claimed;
    fourth.nX = seat == 0 ? 0 : middle.nX;
    fourth.nY = middle.nY - m_metrics.middle[seat].edge;
    if (kSeatRows[seat].step < 0) {
        fourth.nLayer = row[n].nLayer + 1;
    }
}

void MJTableCore::SetDrawnTile(int seat, TileId tile)
{
    if (!IsSeat(seat)) {
        return;
    }
    MJTile& r = hand(seat)[0];
    r.nFace = kFaceUp;
    r.bUsed = 1;
    r.nTile = tile;
    r.nDir = OppositeSeat(seat);
    r.bInHand = 0;
    const SeatRow& line = kSeatRows[seat];
    const TileMetrics::Middle& m = m_metrics.middle[seat];
    const int end = line.step > 0 ? GetSeatRowLength(seat) : 0;
    const int from_end = line.drawn_places * place_length(line, m) + (line.drawn_edge ? m.edge : 0);
    place_on_row(r, line, { GetHandRowX(seat), GetHandRowY(seat) }, end - line.step * from_end);
}

int MJTableCore::CopyTilesToConcealed(int seat, const TileList& list)
{
    return copy_ids(seat, list, 1);
}

void MJTableCore::ShowHandFaceUpSeat0(const TileList& list)
{
    LayOutFaceUp(0, list, false);
}
void MJTableCore::ShowHandFaceUpSeat1(const TileList& list)
{
    LayOutFaceUp(1, list, false);
}
void MJTableCore::ShowHandFaceUpSeat2(const TileList& list)
{
    LayOutFaceUp(2, list, false);
}
void MJTableCore::ShowHandFaceUpSeat3(const TileList& list)
{
    LayOutFaceUp(3, list, false);
}
void MJTableCore::LayoutHandSeat0(const TileList& list)
{
    LayOutFaceUp(0, list, true);
}
void MJTableCore::LayoutHandSeat1(const TileList& list)
{
    LayOutFaceUp(1, list, true);
}
void MJTableCore::LayoutHandSeat2(const TileList& list)
{
    LayOutFaceUp(2, list, true);
}
void MJTableCore::LayoutHandSeat3(const TileList& list)
{
    LayOutFaceUp(3, list, true);
}

// A hand laid face up in its row: from record 1 (the result's reveal), or from record 0 with the
// first tile then shown as the drawn tile.
void MJTableCore::LayOutFaceUp(int seat, const TileList& list, bool from_drawn_record)
{
    const int count = from_drawn_record ? CopyTilesToHand(seat, list) : CopyTilesToConcealed(seat, list);
    if (count == 0) {
        return;
    }
    HandRow& row = hand(seat);
    const int first = from_drawn_record ? 0 : 1;
    const int last = from_drawn_record ? count - 1 : count;
    SortHand(row, first, last);
    for (int i = first; i < hand_slots(); ++i) {
        row[i].nFace = kFaceUp;
    }
    const SeatRow& line = kSeatRows[seat];
    const TileMetrics::Middle& m = m_metrics.middle[seat];
    const int unit = place_length(line, m);
    const int end = line.step > 0 ? GetSeatRowLength(seat) : 0;
    const ViewPoint origin { GetHandRowX(seat), GetHandRowY(seat) };
    for (int k = 1; k <= last; ++k) {
        MJTile& r = row[k];
        r.bUsed = 1;
        r.bInHand = 0;
        r.nDir = OppositeSeat(seat);
        place_on_row(r, line, origin,
                     end - line.step * (line.reveal_margin + (k + line.drawn_places) * unit));
    }
    if (from_drawn_record) {
        SetDrawnTile(seat, row[0].nTile);
    }
}

void MJTableCore::RestoreMelds()
{
    const bool look_on = Host().IsLookOn() != 0;
    for (int seat = 0; seat < kSeats; ++seat) {
        for (int i = 1; i < hand_size(); ++i) {
            hand(seat)[i].bUsed = 1;
            hand(seat)[i].bInHand = 1;
        }
    }
    if (look_on) {
        for (int i = 0; i < hand_size(); ++i) {
            hand(kOwnSeat)[i].nTile = kUnknownTile;
        }
    }
    const rules::MeldBlock* state = GetTableConfig().GetGameState();
    if (!state) {
        return;
    }
    constexpr int kPongs = 0, kChows = 1, kKongs = 2, kConcealedKongs = 3, kUpgradedKongs = 4;
    constexpr int kMeldEntries = 6;
    struct Kind
    {
        int index;
        bool kong_layout; // four tiles: t1, t2, t3 and the claimed tile last
        void (MJTableCore::*place)(int, const MJMeldRecord&);
    };
    static constexpr Kind kRestoreOrder[] = {
        { kPongs, false, &MJTableCore::PlacePongMeld },
        { kChows, false, &MJTableCore::PlaceChowMeld },
        { kKongs, true, &MJTableCore::PlaceKongMeld },
        { kUpgradedKongs, true, &MJTableCore::PlaceUpgradedKong },
        { kConcealedKongs, true, &MJTableCore::PlaceConcealedKong },
    };
    for (const Kind& kind : kRestoreOrder) {
        const rules::MeldBlock::Kind& list = state->kinds[kind.index];
        for (int chair = 0; chair < GetChairCount(); ++chair) {
            const int seat = ChairToSeat(chair);
            const int count = std::clamp(list.counts[chair], 0, kMeldEntries);
            if (count != list.counts[chair]) {
                engine::WriteDailyLog("错误的游戏数据,%d号位副露数%d", chair, list.counts[chair]);
            }
            if (seat < 0) {
                continue;
            }
            for (int j = 0; j < count; ++j) {
                const rules::MeldRecord& e = list.melds[chair][j];
                MJMeldRecord meld;
                meld.chair = chair;
                meld.source_chair = e.source;
                if (kind.kong_layout) {
                    meld.hand = { e.tiles[0], e.tiles[1], e.tiles[2] };
                    meld.claimed = e.tiles[3];
                } else {
                    meld.hand = { e.tiles[0], e.tiles[1], kNoTile };
                    meld.claimed = e.tiles[2];
                }
                (this->*kind.place)(seat, meld);
            }
        }
    }
}

} // namespace table
