// The wall of the table core: stacks per side, the side in front of each seat, where each seat's
// records begin, the indicator's place, and the rebuild of the wall and the flowers from the
// configuration after a reconnect.

#include "engine/base/EngineLog.h"
#include "table/core/MJTableCore.h"
#include "table/core/TableHost.h"

#include <algorithm>

namespace table {

namespace {

constexpr int kEmptySide = 2; // the side a three-sided wall leaves out

// The wall side in front of a seat at a table that is not four-chaired, by own chair.
int three_chair_side(int own_chair, int seat)
{
    // Rows are own chairs and columns are seats. Seat 1 gets side 2 in every row, so the top seat
    // faces the side that a three-sided wall leaves out.
    static constexpr int kSides[3][4] = { { 0, 2, 1, 3 }, { 1, 2, 3, 0 }, { 3, 2, 0, 1 } };
    if (own_chair < 0 || own_chair > 2) {
        return kEmptySide;
    }
    return kSides[own_chair][seat];
}

bool four_chair_side(int own_chair, int seat, int& side)
{
    if (own_chair < 0 || own_chair > 3) {
        return false;
    }
    // The own seat is 3, so own chair 1 gets side (1 + 3) % 4 = 0. The seat must already be
    // checked by the caller.
    side = (own_chair + seat) % 4;
    return true;
}

} // namespace

// Divides the tiles at two to a stack, and the stacks left over go one each to fixed sides. An odd
// tile total, or a side count other than 3 or 4, leaves all four at zero.
void MJTableCore::GetWallSideStacks(std::array<int, 4>& out) const
{
    out = { 0, 0, 0, 0 };
    const int total = tile_total();
    const int sides = GetWallSideCount();
    if (sides != 3 && sides != 4) {
        return;
    }
    const int per = total / (2 * sides);
    const int rest = total % (2 * sides);
    if (sides == 4) {
        switch (rest) {
        case 0:
            out = { per, per, per, per };
            break;
        case 2:
            out = { per + 1, per, per, per };
            break;
        case 4:
            // For 148 tiles, 148 / 8 = 18 with rest 4, so the sides get 19, 18, 19 and 18 stacks,
            // 74 in all.
            out = { per + 1, per, per + 1, per };
            break;
        case 6:
            out = { per + 1, per + 1, per + 1, per };
            break;
        default:
            break;
        }
        return;
    }
    switch (rest) {
    case 0:
        out = { per, per, 0, per };
        break;
    case 2:
        out = { per + 1, per, 0, per };
        break;
    case 4:
        out = { per + 1, per, 0, per + 1 };
        break;
    default:
        break;
    }
}

int MJTableCore::GetWallStacks(int seat) const
{
    if (!IsSeat(seat)) {
        return 0;
    }
    std::array<int, 4> stacks {};
    GetWallSideStacks(stacks);
    const int own = Host().GetChairNO();
    int side = kEmptySide;
    if (GetChairCount() == 4) {
        if (!four_chair_side(own, seat, side)) {
            return 0;
        }
    } else {
        side = three_chair_side(own, seat);
    }
    return stacks[side];
}

// Adds up two records for each stack on the sides before this seat's side. Zero is the answer for
// a bad seat or chair as well as for the seat at side 0.
int MJTableCore::GetWallStart(int seat) const
{
    if (!IsSeat(seat)) {
        return 0;
    }
    std::array<int, 4> stacks {};
    GetWallSideStacks(stacks);
    const int own = Host().GetChairNO();
    int side = 0;
    if (GetWallSideCount() == 4) {
        if (!four_chair_side(own, seat, side)) {
            return 0;
        }
    } else {
        if (own < 0 || own > 2) {
            return 0;
        }
        side = three_chair_side(own, seat);
        // Without this check the left-out side would answer the record where side 3 begins.
        if (side == kEmptySide) {
            return 0;
        }
    }
    int start = 0;
    for (int s = 0; s < side; ++s) {
        // With 148 tiles on four sides, side 2 starts at 2 * (19 + 18) = 74.
        start += 2 * stacks[s];
    }
    return start;
}

engine::Rect MJTableCore::GetIndicatorRect() const
{
    const int position = GetTableConfig().GetIndicatorPosition();
    if (position < 0 || position >= tile_total()) {
        return {};
    }
    const MJTile& record = m_wall[position];
    return record.bUsed && record.nFace != kFaceDown ? GetWallTileRect(position) : engine::Rect {};
}

namespace {

int clamped_position(int position, int total, const char* what)
{
    // std::clamp needs an upper bound of at least 0, so total must be 1 or more; RestoreWall
    // returns early otherwise.
    const int clamped = std::clamp(position, 0, total - 1);
    if (clamped != position) {
        engine::WriteDailyLog("错误的游戏数据,%s位置%d超出牌墙", what, position);
    }
    return clamped;
}

} // namespace

// Only clears bUsed and never sets it, so the wall must be laid in full before the call.
void MJTableCore::RestoreWall()
{
    const CMJTableConfig& config = GetTableConfig();
    const int total = tile_total();
    if (total <= 0) {
        return;
    }
    const int indicator = config.GetIndicatorPosition();
    if (config.HasIndicatorTile()) {
        if (indicator >= 0 && indicator < total) {
            m_wall[indicator].nFace = kFaceUp;
            m_wall[indicator].nTile = config.GetIndicatorTile();
        } else {
            engine::WriteDailyLog("错误的游戏数据,财神位置%d超出牌墙", indicator);
        }
    }
    const int start = clamped_position(config.GetDealStartPosition(), total, "开始");
    // The cap at the wall's size also bounds the loop below; a negative count becomes 0 and skips
    // it.
    const int tail_count = std::clamp(config.GetTailDrawCount(), 0, total);
    if (tail_count != config.GetTailDrawCount()) {
        engine::WriteDailyLog("错误的游戏数据,牌尾摸牌数%d", config.GetTailDrawCount());
    }
    // Each call moves the counter on by one or two, so the loop ends at the count or just past it.
    int counter = 0;
    int skipped = 0;
    while (counter < tail_count) {
        const int index = rules::MJ_TailDrawPosition(start, indicator, total, &counter, &skipped);
        m_wall[index].bUsed = 0;
    }
    // Clamping makes sure the loop below meets head. A position outside the wall would never
    // match, and every record would be cleared.
    const int head = clamped_position(config.GetWallHead(), total, "牌头");
    // Clears from start up to, but not including, head and wraps at the end: with 136 tiles, start
    // 130 and head 4, records 130-135 and 0-3 go. When start equals head nothing is cleared.
    for (int i = 0; i < total; ++i) {
        const int index = (start + i) % total;
        if (index == head) {
            break;
        }
        m_wall[index].bUsed = 0;
    }
}

void MJTableCore::RestoreFlowers()
{
    // Without a game state the flower rows keep what they hold.
    if (const rules::MeldBlock* state = GetTableConfig().GetGameState()) {
        restore_rows(state->flowers, state->flower_counts, m_flowers);
    }
}

} // namespace table
