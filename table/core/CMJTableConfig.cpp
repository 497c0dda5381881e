/*
 * Answers questions about the table and the last hand from records that a derived class stores.
 * Table values go through Summary, result values through GetResult, and both are asked again at
 * every call, so new data shows at once. In this class those reads find no record, and the
 * accessors fall back to 0, false, -1 or an empty list. The texts and pane sizes at the end are
 * built from these answers and the host's screen data.
 */
#include "table/core/CMJTableConfig.h"

#include "table/core/ChatMarkup.h"
#include "table/core/TableHost.h"
#include "table/core/TextFormat.h"

#include <algorithm>

namespace table {

bool CMJTableConfig::SetTableInfo(std::span<const std::uint8_t>)
{
    return false;
}

bool CMJTableConfig::SetResult(std::span<const std::uint8_t>)
{
    return false;
}

// Zero bytes copied is the refusal here, as there is no block to copy into.
std::size_t CMJTableConfig::StoreGameData(std::span<const std::uint8_t>)
{
    return 0;
}

const rules::StateSummary* CMJTableConfig::Summary() const
{
    const rules::SeatInfoRecord* info = GetTableInfo();
    return info ? &info->summary : nullptr;
}

// Takes a pointer to the field so that the null test stands in one place. The 0 it answers without
// data looks like a stored 0, so the chair and tile accessors test Summary themselves and answer
// -1.
std::int32_t CMJTableConfig::SummaryValue(std::int32_t rules::StateSummary::*field) const
{
    const rules::StateSummary* summary = Summary();
    return summary ? summary->*field : 0;
}

std::string CMJTableConfig::ChairName(int chair) const
{
    // The chair is tested before the host is asked, so the -1 of an unknown dealer gives an empty
    // name. Escaping keeps characters in a player's name from acting as chat markup.
    return IsChair(chair) ? EscapeMarkupText(Host().GetSeatName(chair)) : std::string {};
}

bool CMJTableConfig::GetInfoWord112() const
{
    return SummaryValue(&rules::StateSummary::chi_allowed) != 0;
}
bool CMJTableConfig::HasIndicatorTile() const
{
    // False both when there is no table data and when the stored tile is -1.
    return Summary() && Summary()->indicator_tile != -1;
}
bool CMJTableConfig::IsStateBit8() const
{
    return (GetStateWord() & kStateDiscardDue) != 0;
}
bool CMJTableConfig::IsHandRunning() const
{
    return (GetStateWord() & kStateHandRunning) != 0;
}
int CMJTableConfig::GetInfoWord108() const
{
    return SummaryValue(&rules::StateSummary::any_chair_mark1);
}
bool CMJTableConfig::GetInfoWord116() const
{
    return SummaryValue(&rules::StateSummary::rule20000000) != 0;
}
bool CMJTableConfig::IsMoneyGame() const
{
    return SummaryValue(&rules::StateSummary::deposit_game) != 0;
}
bool CMJTableConfig::GetInfoWord120() const
{
    return SummaryValue(&rules::StateSummary::rule40000000) != 0;
}
bool CMJTableConfig::GetInfoWord124() const
{
    return SummaryValue(&rules::StateSummary::rule80000000) != 0;
}
int CMJTableConfig::GetInfoWord88() const
{
    return SummaryValue(&rules::StateSummary::all_flag4000);
}
std::uint32_t CMJTableConfig::GetStateWord() const
{
    // The stored word is signed; the cast keeps its bits, so the masks can be tested on an
    // unsigned value.
    return static_cast<std::uint32_t>(SummaryValue(&rules::StateSummary::status));
}
void CMJTableConfig::SetStateWord(std::uint32_t value)
{
    // Replaces the whole word, so a caller changing one bit has to start from GetStateWord to keep
    // the others. Without writable storage the value is dropped.
    if (rules::StateSummary* summary = MutableSummary()) {
        summary->status = static_cast<std::int32_t>(value);
    }
}
int CMJTableConfig::GetDealerChair() const
{
    // Chair 0 is a real chair, so missing data must answer -1 and not 0.
    return Summary() ? Summary()->banker : -1;
}
int CMJTableConfig::GetInfoWord48() const
{
    return SummaryValue(&rules::StateSummary::banker_streak);
}
int CMJTableConfig::GetTurnChair() const
{
    return Summary() ? Summary()->current_chair : -1;
}
int CMJTableConfig::GetWallHead() const
{
    return SummaryValue(&rules::StateSummary::next_draw_pos);
}
int CMJTableConfig::GetDealStartPosition() const
{
    return SummaryValue(&rules::StateSummary::wall_start);
}
int CMJTableConfig::GetTailDrawCount() const
{
    return SummaryValue(&rules::StateSummary::tail_counter);
}
std::array<int, 4> CMJTableConfig::GetInfoQuad() const
{
    // Starts as four zeros, which is also the answer without table data.
    std::array<int, 4> dice {};
    if (const rules::StateSummary* summary = Summary()) {
        std::copy(std::begin(summary->dice), std::end(summary->dice), dice.begin());
    }
    return dice;
}
int CMJTableConfig::GetScoreStake() const
{
    return SummaryValue(&rules::StateSummary::base_score);
}
int CMJTableConfig::GetSilverStake() const
{
    return SummaryValue(&rules::StateSummary::silver_base);
}
int CMJTableConfig::GetRoundNumber() const
{
    return SummaryValue(&rules::StateSummary::games_played);
}
int CMJTableConfig::GetIndicatorTile() const
{
    // HasIndicatorTile takes only -1 as no tile, so a 0 here would pass for one.
    return Summary() ? Summary()->indicator_tile : -1;
}
int CMJTableConfig::GetIndicatorPosition() const
{
    return Summary() ? Summary()->indicator_pos : -1;
}
int CMJTableConfig::GetWildValue1() const
{
    return Summary() ? Summary()->wild_card : -1;
}
int CMJTableConfig::GetWildValue2() const
{
    return Summary() ? Summary()->second_wild_card : -1;
}
std::uint32_t CMJTableConfig::GetInfoWord60() const
{
    return static_cast<std::uint32_t>(SummaryValue(&rules::StateSummary::banker_can_win));
}
int CMJTableConfig::GetInfoWord76() const
{
    return SummaryValue(&rules::StateSummary::card_param9);
}
int CMJTableConfig::GetDiscardSeconds() const
{
    return SummaryValue(&rules::StateSummary::wait_seconds);
}
int CMJTableConfig::GetClaimSeconds() const
{
    return SummaryValue(&rules::StateSummary::turn_seconds);
}
int CMJTableConfig::GetAutoActionSeconds() const
{
    return SummaryValue(&rules::StateSummary::constant_two);
}

namespace {

// Without a result no flag is set, so the four questions below answer false; a false IsDrawnHand
// therefore does not prove that a hand was won.
std::uint32_t result_flags(const rules::QuliResultRecord* result)
{
    return result ? static_cast<std::uint32_t>(result->mj.card.base.kind) : 0;
}

// Copies 32 ids and answers how many come before the first -1.
int copy_tile_list(const std::int32_t (&ids)[kTileListSize], TileList& out)
{
    // The whole list is copied, including what follows the first -1, so callers should go by the
    // count. Thirteen ids followed by -1 give 13; a list without -1 gives 32.
    std::copy(std::begin(ids), std::end(ids), out.begin());
    const auto end = std::find(out.begin(), out.end(), kNoTile);
    return static_cast<int>(end - out.begin());
}

} // namespace

bool CMJTableConfig::IsDrawnHand() const
{
    return (result_flags(GetResult()) & kResultDrawnHand) != 0;
}
bool CMJTableConfig::IsResultBit25() const
{
    return (result_flags(GetResult()) & kResultTileShown) != 0;
}
bool CMJTableConfig::IsResultBit24() const
{
    return (result_flags(GetResult()) & kResultBit24) != 0;
}
bool CMJTableConfig::IsResultBit26() const
{
    return (result_flags(GetResult()) & kResultBit26) != 0;
}
int CMJTableConfig::GetWinnerChair() const
{
    const rules::QuliResultRecord* result = GetResult();
    return result ? result->mj.first_winner : -1;
}

int CMJTableConfig::GetOwnTiles(TileList& out) const
{
    // Cleared first, so the caller's old tiles do not survive when there is no table data and the
    // count is 0.
    out = EmptyTileList();
    const rules::SeatInfoRecord* info = GetTableInfo();
    return info ? copy_tile_list(info->hand_ids, out) : 0;
}

int CMJTableConfig::GetResultTiles(int chair, TileList& out) const
{
    out = EmptyTileList();
    const rules::QuliResultRecord* result = GetResult();
    // The limit is kMaxChairs and not the chair count, so chair 3 can be read at a three-chair
    // table as well.
    if (!result || chair < 0 || chair >= kMaxChairs) {
        return 0;
    }
    return copy_tile_list(result->hand_ids[chair], out);
}

int CMJTableConfig::GetChairTileCount(int chair) const
{
    const rules::SeatInfoRecord* info = GetTableInfo();
    // Guards the array read; a chair outside 0-3 counts as holding no tiles.
    if (!info || chair < 0 || chair >= kMaxChairs) {
        return 0;
    }
    return info->hand_counts[chair];
}

std::string CMJTableConfig::GetKongWord() const
{
    return "杠";
}

// The money game shows the silver stake in 两, other games the score stake in 分. The arguments must
// keep the order of the format: round, dealer, label, stake. Dealer and label are held in locals
// so that their c_str pointers stay valid during the call.
std::string CMJTableConfig::GetRoundBanner() const
{
    const std::string dealer = ChairName(GetDealerChair());
    const std::string label = GetStakeLabel();
    if (IsMoneyGame()) {
        return FormatText("【第%d局】庄：<c=255>%s <>\r\n         %s：<c=255>%d<> 两\r\n", GetRoundNumber(),
                          dealer.c_str(), label.c_str(), GetSilverStake());
    }
    return FormatText("【第%d局】庄：<c=255>%s <>\r\n         %s：<c=255>%d<> 分\r\n", GetRoundNumber(),
                      dealer.c_str(), label.c_str(), GetScoreStake());
}

int CMJTableConfig::GetTableViewWidth() const
{
    // Multiplying before dividing keeps the rounding loss small: a width of 1024 gives 14336 / 18
    // = 796, while dividing first would give 784. A low-resolution screen then takes off 10,
    // leaving 786.
    const int width = Host().GetScreenWidth() * 14 / 18;
    return Host().IsLowResolution() == 1 ? width - 10 : width;
}

int CMJTableConfig::GetAdvertHeight() const
{
    return Host().GetScreenHeight() / 6;
}

int CMJTableConfig::GetOperateHeight() const
{
    // The 72 needs both conditions, low resolution and a third value of 2; any other case gives
    // 36.
    return Host().IsLowResolution() == 1 && GetSeatParam3() == 2 ? 72 : 36;
}

int CMJTableConfig::GetPlayerListHeight() const
{
    const int chairs = GetChairCount();
    // A fixed part plus a row per chair: four chairs need 4 * 16 + 56 = 120 at low resolution and
    // 4 * 32 + 72 = 200 otherwise.
    return Host().IsLowResolution() == 1 ? chairs * 16 + 56 : chairs * 32 + 72;
}

} // namespace table
