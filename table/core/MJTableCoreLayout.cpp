// The record layouts of the table core: every hand, river, flower and wall record gets its place
// inside its area, its area seat and its draw order; then the per-area record operations (in-use
// flags, discards, the restores of rivers and the pending tile after a reconnect).

#include "engine/base/EngineLog.h"
#include "table/core/MJTableCore.h"

#include <algorithm>

namespace table {

namespace {

// Draw orders inside the display layer.
constexpr int kHandLayer = 2400;
constexpr int kOwnHandLayer = 2800;
// Seats 0 and 3 count up from here (100 to 119) and seats 1 and 2 count down (100 to 81), so the
// two rows stay below the tiles lying on them at 200 and 300.
constexpr int kRiverRowLayer = 100;
constexpr int kRiverSecondLayer = 200;
constexpr int kRiverThirdLayer = 300;
constexpr int kFlowerLayer = 1000;
// The highest base of all, so a pending tile is drawn over hands, walls, flowers and rivers.
constexpr int kPendingLayer = 3000;

// Rivers: two rows of ten, nine records lying on top between them, seven on top of those.
constexpr int kRiverRow = 10;
constexpr int kRiverSecond = 20;
constexpr int kRiverThird = 29;

constexpr int kHandLeadIn = 12; // the first standing tile keeps this much from the row's end
constexpr int kSideRowLeadIn = 10;
constexpr int kOwnRowY = 10;

} // namespace

// Rebuilds every hand record from a default MJTile, so tiles, melds and flags held before are
// lost; call it before a hand is filled or melds are restored. Record 0 is the drawn tile, records
// 1 and up the standing row. Records from hand_size() on get just a side and a layer.
void MJTableCore::LayoutHands()
{
    const int l0 = GetSeatRowLength(0);
    const int l3 = GetSeatRowLength(3);
    const TileMetrics& m = m_metrics;
    for (int seat = 0; seat < kSeats; ++seat) {
        HandRow& row = hand(seat);
        row.fill(MJTile {});
        for (int i = 0; i < hand_slots(); ++i) {
            row[i].nSide = seat;
            // Layers follow the screen: seat 0's records climb as i grows, so their layers fall,
            // while seat 2's descend and rise. PlaceMeld relies on these directions: a kong's
            // fourth tile goes to the block's highest layer, which is the lowest index for seats 0
            // and 3 and the highest for seats 1 and 2.
            row[i].nLayer = seat == 0 ? kHandLayer - i : seat == 3 ? kOwnHandLayer - i : kHandLayer + i;
        }
        for (int i = 0; i < hand_size(); ++i) {
            MJTile& r = row[i];
            r.nTile = kUnknownTile;
            r.bInHand = 1;
            r.nFace = seat == kOwnSeat ? kFaceUp : kFaceStanding;
            switch (seat) {
            case 0:
                // Counted back from the row's end: record 1 lies at l0 - 12 - 2 * step - head, and
                // each further record one step higher.
                r.nY = l0 - kHandLeadIn - (i + 1) * m.side0.step - m.side0.head;
                break;
            case 1:
                r.nX = i * m.middle[1].width + kSideRowLeadIn;
                break;
            case 2:
                r.nX = GetSeatRowDepth(2) - m.side2.width;
                r.nY = i * m.side2.step + kHandLeadIn;
                break;
            default:
                r.nX = l3 - kHandLeadIn - (i + 1) * m.large.width;
                r.nY = kOwnRowY;
                break;
            }
        }
    }
    // The drawn-tile records stand apart from the rows.
    hand(0)[0].nY = l0 - m.side0.head - m.side0.step;
    // Record 0 gives up its lead-in, which opens the gap to record 1: seat 1 goes from x 10 to 0,
    // seat 2 from y 12 to 0, and seat 3 from l3 - 12 - width to l3 - width.
    hand(1)[0].nX = 0;
    hand(2)[0].nY = 0;
    hand(3)[0].nX += kHandLeadIn;
}

// Record order is play order, since AddDiscard fills the first free record; the places below must
// therefore follow the order in which tiles are thrown. The refill wipes earlier discards, so this
// has to run before RestoreRivers and AddDiscard.
void MJTableCore::LayoutRivers()
{
    const TileMetrics::Middle& m0 = m_metrics.middle[0];
    const TileMetrics::Middle& m1 = m_metrics.middle[1];
    const TileMetrics::Middle& m2 = m_metrics.middle[2];
    const TileMetrics::Middle& m3 = m_metrics.middle[3];
    auto place = [](MJTile& r, int x, int y, int layer) {
        r.nX = x;
        r.nY = y;
        r.nLayer = layer;
    };
    for (int seat = 0; seat < kSeats; ++seat) {
        auto& river = m_rivers[seat];
        river.fill(MJTile {});
        for (int idx = 0; idx < kRiverRow; ++idx) {
            MJTile& a = river[idx];
            MJTile& b = river[kRiverRow + idx];
            switch (seat) {
            case 0:
                place(a, m0.width, m0.face * idx, kRiverRowLayer + idx);
                place(b, 0, m0.face * idx, kRiverRowLayer + kRiverRow + idx);
                break;
            case 1:
                // Seat 1 runs right to left: idx 0 lies at 9 widths on layer 100, idx 9 at 0 on
                // layer 91. The second row lies above on the screen, so it continues downward from
                // layer 90 to 81 and the first row covers it.
                place(a, m1.width * (9 - idx), m1.face, kRiverRowLayer - idx);
                place(b, m1.width * (9 - idx), 0, kRiverRowLayer - kRiverRow - idx);
                break;
            case 2:
                place(a, 0, m2.face * (9 - idx), kRiverRowLayer - idx);
                place(b, m2.width, m2.face * (9 - idx), kRiverRowLayer - kRiverRow - idx);
                break;
            default:
                place(a, m3.width * idx, 0, kRiverRowLayer + idx);
                place(b, m3.width * idx, m3.face, kRiverRowLayer + kRiverRow + idx);
                break;
            }
        }
        // These nine lie over the seam between the two rows, half a tile across. For seat 3, j = 0
        // is at x = 0.5 widths, between columns 0 and 1, and j = 8 at 8.5 widths.
        for (int j = 0; j < kRiverThird - kRiverSecond; ++j) {
            MJTile& r = river[kRiverSecond + j];
            switch (seat) {
            case 0:
                place(r, m0.width / 2, m0.face * j + m0.face / 2 - 4, kRiverSecondLayer);
                break;
            case 1:
                place(r, m1.width * (9 - j) - m1.width / 2, m1.face / 2 - 4, kRiverSecondLayer);
                break;
            case 2:
                place(r, m2.width / 2, m2.face * (8 - j) + 4, kRiverSecondLayer);
                break;
            default:
                place(r, m3.width * j + m3.width / 2, m3.face / 2 - 4, kRiverSecondLayer);
                break;
            }
        }
        // Each of these lies midway between two of the nine below. For seat 3, q = 0 is at x = 1
        // width, between the tiles at 0.5 and 1.5.
        for (int q = 0; q < kRiverRecords - kRiverThird; ++q) {
            MJTile& r = river[kRiverThird + q];
            switch (seat) {
            case 0:
                place(r, m0.width / 2, m0.face * (q + 1) - 4, kRiverThirdLayer);
                break;
            case 1:
                place(r, m1.width * (8 - q), 0, kRiverThirdLayer);
                break;
            case 2:
                place(r, m2.width / 2, m2.face * (7 - q) + 4, kRiverThirdLayer);
                break;
            default:
                place(r, m3.width * (q + 1), 0, kRiverThirdLayer);
                break;
            }
        }
        for (MJTile& r : river) {
            r.nSide = seat;
            r.nFace = kFaceUp;
        }
    }
}

// Seats 0 and 3 fill from coordinate 0 upward with rising layers; seats 1 and 2 fill from the far
// end with falling layers. With f = 8, seat 1's record 0 lies at 7 widths and record 7 at 0.
void MJTableCore::LayoutFlowers()
{
    const int f = flower_slots();
    for (int seat = 0; seat < kSeats; ++seat) {
        auto& row = m_flowers[seat];
        row.fill(MJTile {});
        for (MJTile& r : row) {
            r.nSide = seat; // a stray record beyond the shown places still draws as this seat's
        }
        for (int i = 0; i < f; ++i) {
            MJTile& r = row[i];
            switch (seat) {
            case 0:
                r.nY = i * m_metrics.middle[0].face;
                r.nLayer = kFlowerLayer + i;
                break;
            case 1:
                r.nX = (f - i - 1) * m_metrics.middle[1].width;
                r.nLayer = kFlowerLayer - i;
                break;
            case 2:
                r.nY = (f - i - 1) * m_metrics.middle[2].face;
                r.nLayer = kFlowerLayer - i;
                break;
            default:
                r.nX = i * m_metrics.middle[3].width;
                r.nLayer = kFlowerLayer + i;
                break;
            }
        }
    }
}

// The wall is one flat array of pairs, upper tile first: with start 34, stack 3 is records 40 and
// 41. Stacks run up for seat 0, right for seat 1, down for seat 2 and left for seat 3, so
// consecutive indexes go clockwise round the table.
void MJTableCore::LayoutWall()
{
    m_wall.fill(MJTile {});
    const TileMetrics::Wall& wall = m_metrics.wall;
    const int total = tile_total();
    for (int seat = 0; seat < kSeats; ++seat) {
        const engine::Rect r = GetWallRect(seat);
        const int stacks = GetWallStacks(seat);
        const int start = GetWallStart(seat);
        for (int e = 0; e < stacks; ++e) {
            const int u = start + 2 * e;
            const int v = u + 1;
            // Ends a seat's wall at the first pair not wholly inside the tile set: with 136 tiles,
            // u = 134 is placed and u = 136 stops the loop.
            if (u < 0 || v >= total) {
                break;
            }
            MJTile& upper = m_wall[u];
            MJTile& lower = m_wall[v];
            upper.nSide = seat;
            lower.nSide = seat;
            switch (seat) {
            case 0:
                upper.nY = r.height() - 2 * wall.lift - (e + 1) * wall.side_step;
                lower.nY = upper.nY + wall.lift - 1; // the left wall's stacks overlap a pixel more
                // The offset of 200 between upper and lower tiles keeps every upper tile of this
                // wall over every lower one while the wall spans fewer than 200 indexes.
                upper.nLayer = 1400 - u;
                lower.nLayer = 1200 - u;
                break;
            case 1:
                upper.nX = lower.nX = e * wall.end_step;
                lower.nY = wall.lift;
                upper.nLayer = 1200;
                lower.nLayer = 1000;
                break;
            case 2:
                upper.nY = e * wall.side_step;
                lower.nY = upper.nY + wall.lift;
                upper.nLayer = 1400 + u;
                lower.nLayer = 1200 + u;
                break;
            default:
                upper.nX = lower.nX = r.width() - (e + 1) * wall.end_step;
                lower.nY = wall.lift;
                upper.nLayer = 1600;
                lower.nLayer = 1400;
                break;
            }
        }
    }
}

void MJTableCore::ClearPendingTiles()
{
    for (int seat = 0; seat < kSeats; ++seat) {
        m_pending[seat] = MJTile {};
        m_pending[seat].nSide = seat;
        m_pending[seat].nLayer = kPendingLayer;
        m_pending[seat].nFace = kFaceUp;
    }
}

// Touches just the first tile_total() records; those beyond the current tile set keep their flag.
void MJTableCore::SetWallUsed(int flag)
{
    for (int i = 0; i < tile_total(); ++i) {
        m_wall[i].bUsed = flag;
    }
}

// Changes flags alone. Clearing them empties the rivers for AddDiscard, while places, layers and
// old tile ids stay.
void MJTableCore::SetRiversUsed(int flag)
{
    for (auto& river : m_rivers) {
        for (MJTile& r : river) {
            r.bUsed = flag;
        }
    }
}

void MJTableCore::SetPendingTilesUsed(int flag)
{
    for (MJTile& r : m_pending) {
        r.bUsed = flag;
    }
}

int MJTableCore::IsPendingTileUsed(int seat) const
{
    return IsSeat(seat) ? m_pending[seat].bUsed : 0;
}

// Takes the first record not in use, so the flags must run without gaps for play order to hold.
// With a full river nothing is stored.
void MJTableCore::AddDiscard(int seat, TileId tile)
{
    if (!IsSeat(seat)) {
        return;
    }
    for (MJTile& r : m_rivers[seat]) {
        if (!r.bUsed) {
            r.bUsed = 1;
            r.nTile = tile;
            // The discard keeps the face its pending tile was shown with, so call this before
            // ClearPendingTiles, which resets that face to kFaceUp.
            r.nFace = m_pending[seat].nFace;
            return;
        }
    }
}

// The ids and counts are indexed by chair, the records by seat. Only bUsed and nTile are written:
// places come from the earlier layout, and records past the count are not cleared.
void MJTableCore::restore_rows(const TileRows& ids, const std::int32_t (&counts)[kSeats], RecordRows& rows)
{
    for (int chair = 0; chair < GetChairCount(); ++chair) {
        const int seat = ChairToSeat(chair);
        if (seat < 0) {
            continue;
        }
        // The count comes from game data and bounds the writes below: -1 becomes 0 and anything
        // above kRiverRecords is cut to it, with a log line either way.
        const int count = std::clamp(counts[chair], 0, kRiverRecords);
        if (count != counts[chair]) {
            engine::WriteDailyLog("错误的游戏数据,%d号位牌数%d", chair, counts[chair]);
        }
        for (int i = 0; i < count; ++i) {
            const TileId id = ids[chair][i];
            if (id == kNoTile) {
                break;
            }
            rows[seat][i].bUsed = 1;
            rows[seat][i].nTile = id;
        }
    }
}

void MJTableCore::RestoreRivers()
{
    if (const rules::MeldBlock* state = GetTableConfig().GetGameState()) {
        restore_rows(state->discards, state->discard_counts, m_rivers);
    }
}

// Moves the last discard out of its river to stand as the pending tile again. It reads the tile
// from m_rivers, so RestoreRivers has to come first.
void MJTableCore::RestorePendingTile()
{
    const CMJTableConfig& config = GetTableConfig();
    const int turn = ChairToSeat(config.GetTurnChair());
    if (turn < 0) {
        engine::WriteDailyLog("错误的游戏数据,出牌玩家%d", config.GetTurnChair());
        return;
    }
    if (config.IsStateBit8()) {
        return;
    }
    const int last = PrevSeat(turn); // the seat that played last
    const int index = GetLastDiscardIndex(last);
    if (last < 0 || index < 0) {
        return;
    }
    m_pending[last].bUsed = 1;
    m_pending[last].nTile = m_rivers[last][index].nTile;
    // Without this the tile would show twice. The freed record is the river's last, so the next
    // AddDiscard for this seat fills it again: with index 5, records 0 to 4 stay and the tile
    // returns to 5.
    m_rivers[last][index].bUsed = 0;
}

void MJTableCore::ShowConcealedFaceUp(int seat)
{
    if (!IsSeat(seat)) {
        return;
    }
    for (int i = 0; i < hand_size(); ++i) {
        MJTile& r = hand(seat)[i];
        // Meld tiles have bInHand 0 and are passed over, so a concealed kong stays face down and a
        // claimed tile keeps its sideways direction. Places and tile ids are left as they are.
        if (r.bInHand && r.bUsed) {
            r.nFace = kFaceUp;
            r.nDir = OppositeSeat(seat);
        }
    }
}

} // namespace table
