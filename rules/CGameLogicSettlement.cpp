// Settlement and records of CGameLogic: base score and silver stake, loss cuts, fees, levels,
// titles, player result entries.
#include "rules/CGameLogic.h"

#include "platform/Gbk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rules {

// A positive given value wins outright. Otherwise the base comes from the seated players' scores
// and the room value, with an empty chair counted as 0.
int CGameLogic::CalcBaseScore(int given)
{
    if (given > 0) {
        return given;
    }
    i32 scores[kMaxChairs] = {};
    for (int c = 0; c < m_chair_count; ++c) {
        scores[c] = m_chair_players[c] ? m_chair_players[c]->score : 0;
    }
    return GetBaseScoreByLevel(scores, m_room_value);
}

// Multiplies the start value by a factor drawn from the deposits. It reads m_start and
// m_all_flag2, so StartGame sets both before calling it.
int CGameLogic::CalcSilverBase(int multiplier)
{
    i32 deposits[kMaxChairs] = {};
    for (int c = 0; c < m_chair_count; ++c) {
        deposits[c] = m_chair_players[c] ? m_chair_players[c]->deposit : 0;
    }
    const int factor = GetSilverFactor(deposits, m_all_flag2 ? 0 : m_room_value);
    int result = multiplier * factor;
    // The cap applies in fee modes 0 and 1 and is off when zero. With a multiplier of 20, a factor
    // of 50 and a cap of 800, the product 1000 becomes 800.
    if ((m_start.fee_mode == 0 || m_start.fee_mode == 1) && m_start.silver_base_cap != 0 &&
        result > m_start.silver_base_cap) {
        result = m_start.silver_base_cap;
    }
    return result;
}

// Rates the score as it will stand after the game, so the changes must already be final.
int CGameLogic::CalcLevels(const i32* scores, const i32* changes, i32* out)
{
    for (int c = 0; c < m_chair_count; ++c) {
        out[c] = GetLevel(scores[c] + changes[c], m_level_factor);
    }
    return 1;
}

int CGameLogic::GetBaseScoreByLevel(const i32* values, int x)
{
    return UT_LevelBaseOfMinimum(values, x, m_chair_count, m_level_factor);
}

int CGameLogic::GetSilverFactor(const i32* values, int multiplier)
{
    return UT_PowerBaseOfMinimum(values, multiplier, m_chair_count);
}

// Looks up each new level's title and leaves a chair's title alone if the map has no entry. If any
// player carries mark 1, no titles are written and the mark result is returned instead of the
// chair count.
int CGameLogic::FillLevelTitles(std::uint8_t* result, int, const TitleMap& titleMap)
{
    if (const int marked = HasAnyPlayerMark1()) {
        return marked;
    }
    auto& r = *reinterpret_cast<GameResultRecord*>(result);
    for (int c = 0; c < m_chair_count; ++c) {
        const auto found = titleMap.find(static_cast<std::uint32_t>(r.levels_after[c]));
        if (found == titleMap.end()) {
            continue;
        }
        // The length is bounded by the array, because a title that fills it completely has no
        // terminator.
        const std::string_view text(found->second.text,
                                    strnlen(found->second.text, sizeof found->second.text));
        // Clears what a longer earlier title would leave behind, since FillPlayerResults copies
        // the bytes whole.
        std::memset(r.titles[c], 0, sizeof r.titles[c]);
        gbk::copy_to(r.titles[c], sizeof r.titles[c], text); // cut on a character boundary
    }
    return m_chair_count;
}

int CGameLogic::StoreNextSilverBase(std::uint8_t* result, int, int)
{
    reinterpret_cast<GameResultRecord*>(result)->next_silver_base = CalcSilverBase(m_start.start_value);
    return 1;
}

int CGameLogic::SumChairs(const i32* values) const
{
    // Adding in 64 bits keeps partial sums from overflowing when large gains and losses cancel
    // out.
    std::int64_t total = 0;
    for (int c = 0; c < m_chair_count; ++c) {
        total += values[c];
    }
    return static_cast<int>(total);
}

// Cuts each loss to what may be paid and takes the missing silver from the winners in proportion
// to their winnings. Returns the sum of the changes afterwards.
int CGameLogic::LimitLossesToDeposit(const i32* deposits, i32* changes)
{
    double winnings = 0;
    double initial[kMaxChairs] = {};
    int smallest = deposits[0];
    for (int c = 0; c < m_chair_count; ++c) {
        // Shares are based on the winnings before any cut, so the order in which losers are
        // handled does not shift the proportions.
        initial[c] = changes[c];
        winnings += changes[c] > 0 ? changes[c] : 0;
        smallest = std::min(smallest, deposits[c]);
    }
    for (int i = 0; i < m_chair_count; ++i) {
        if (changes[i] >= 0) {
            continue;
        }
        const int holding = (m_option_word & kOptionOwnDepositLimit) ? deposits[i] : smallest;
        // The part of the loss that cannot be paid: a change of -400 against a holding of 200
        // leaves 200 short.
        const int shortfall = -(changes[i] + holding);
        if (shortfall <= 0) {
            continue;
        }
        changes[i] = -holding;
        if (winnings <= 0) {
            continue;
        }
        for (int j = 0; j < m_chair_count; ++j) {
            if (initial[j] <= 0) {
                continue;
            }
            // If 200 is short and two winners had 300 and 100, they lose 150 and 50. Rounding up
            // makes the winners bear an odd unit, so the cut does not create silver.
            const int cut = static_cast<int>(std::ceil(shortfall / winnings * initial[j]));
            changes[j] = std::max(changes[j] - cut, 0);
        }
    }
    return SumChairs(changes);
}

// Subtracts fees from the changes, adds them to the fees column and returns the total. Fee modes
// other than 1 and 6 take nothing and return 0.
int CGameLogic::TakeFees(i32* changes, i32* fees)
{
    int total = 0;
    // Mode 6 charges winners by the size of the win. At rate 1, a win of 5000 costs 50, while
    // 50000 has 500 full hundreds and a step of 3, so it costs 1500. Above 100000 the step stays
    // at 5.
    if (m_start.fee_mode == 6) {
        for (int c = 0; c < m_chair_count; ++c) {
            const int change = changes[c];
            if (change <= 0) {
                continue;
            }
            const int h = change / 100;
            int fee = 0;
            if (change <= 100) {
                fee = 0;
            } else if (change <= 10000) {
                fee = m_start.fee_rate * h;
            } else if (change <= 100000) {
                fee = static_cast<int>(std::ceil(change * 0.00005) * m_start.fee_rate * h);
            } else {
                fee = 5 * m_start.fee_rate * h;
            }
            fee = std::min(fee, GetFeeCapFactor() * h);
            changes[c] -= fee;
            fees[c] += fee;
            total += fee;
        }
        return total;
    }
    // Mode 1 charges every chair the same fixed fee, winners and losers alike.
    if (m_start.fee_mode == 1) {
        int shortfall = 0;
        for (int c = 0; c < m_chair_count; ++c) {
            const int deposit = m_chair_players[c] ? m_chair_players[c]->deposit : 0;
            int fee = m_start.fixed_fee;
            // A chair that cannot cover the fee pays what it has left. With a fee of 100, a
            // deposit of 60 and a change of -20, it pays 40 and 60 is still owed.
            if (changes[c] + deposit < m_start.fixed_fee) {
                fee = changes[c] + deposit;
                shortfall += m_start.fixed_fee - fee;
            }
            changes[c] -= fee;
            fees[c] += fee;
            total += fee;
        }
        // The owed rest is collected from winners in chair order, each giving at most what remains
        // of the win, until it is covered or no winner is left.
        for (int c = 0; c < m_chair_count && shortfall > 0; ++c) {
            if (changes[c] <= 0) {
                continue;
            }
            const int take = std::min(changes[c], shortfall);
            changes[c] -= take;
            fees[c] += take;
            total += take;
            shortfall -= take;
        }
    }
    return total;
}

// Fees and changes together must not exceed zero, or silver would appear from nowhere. Changes of
// 90 and -100 with a fee of 10 pass; 95 and -100 with the same fee give 5, so all changes and fees
// are wiped and 0 is returned.
int CGameLogic::CheckSettlementBalance(i32* changes, i32* fees, int feeTotal)
{
    if (feeTotal + SumChairs(changes) > 0) {
        for (int c = 0; c < m_chair_count; ++c) {
            changes[c] = 0;
            fees[c] = 0;
        }
        return 0;
    }
    return 1;
}

// Works from the before values in the record rather than the live ones, so applying the same
// record twice gives the same scores and deposits. Empty chairs are skipped.
int CGameLogic::ApplyResult(const std::uint8_t* result, int)
{
    const auto& r = *reinterpret_cast<const GameResultRecord*>(result);
    for (int c = 0; c < m_chair_count; ++c) {
        LogicPlayer* p = m_chair_players[c];
        if (!p) {
            continue;
        }
        p->score = r.scores_before[c] + r.score_changes[c];
        p->level = r.levels_after[c];
        if (m_deposit_game && m_silver_base) {
            p->deposit = std::max(r.deposits_before[c] + r.silver_changes[c], 0);
        }
    }
    return 1;
}

// Used when a game ends without settlement: the changes become 0 and each level is the player's
// present one, while the players themselves are not touched.
int CGameLogic::ApplyEmptyResult(std::uint8_t* result, int)
{
    auto& r = *reinterpret_cast<GameResultRecord*>(result);
    for (int c = 0; c < m_chair_count; ++c) {
        r.score_changes[c] = 0;
        r.silver_changes[c] = 0;
        r.levels_after[c] = m_chair_players[c] ? m_chair_players[c]->level : 0;
    }
    return 1;
}

// Turns the result record into one entry per chair, with user id 0 for an empty chair. Exactly one
// of win, loss and draw is 1, by the sign of the score change. Titles are copied from the record,
// so FillLevelTitles has to run first.
int CGameLogic::FillPlayerResults(const std::uint8_t* result, int, PlayerResultRecord* entries)
{
    const auto& r = *reinterpret_cast<const GameResultRecord*>(result);
    int seconds = 0;
    int minutes = 0;
    GetElapsedTime(&seconds, &minutes);
    for (int c = 0; c < m_chair_count; ++c) {
        PlayerResultRecord& e = entries[c];
        const LogicPlayer* p = m_chair_players[c];
        e.user_id = p ? p->user_id : 0;
        e.logic_id = m_logic_id;
        e.room_value = m_room_value;
        e.chair = c;
        e.base_score = m_base_score;
        e.silver_base = m_silver_base;
        e.score_before = r.scores_before[c];
        e.deposit_before = r.deposits_before[c];
        e.minutes_played = minutes;
        e.seconds_played = seconds;
        e.one = 1;
        e.zero = 0;
        e.win = r.score_changes[c] > 0 ? 1 : 0;
        e.loss = r.score_changes[c] < 0 ? 1 : 0;
        e.draw = r.score_changes[c] == 0 ? 1 : 0;
        e.score_change = r.score_changes[c];
        e.silver_change = r.silver_changes[c];
        e.level_after = r.levels_after[c];
        std::memcpy(e.level_title, r.titles[c], sizeof e.level_title);
        e.fee = r.fees[c];
    }
    return m_chair_count;
}

// A missing limit is replaced by 60000 in m_start itself, so later calls use the same limit.
int CGameLogic::GetElapsedTime(int* seconds, int* minutes)
{
    if (m_start.time_limit <= 0) {
        m_start.time_limit = 60000;
    }
    return UT_ElapsedTime(*m_clock, m_start_stamp, seconds, minutes, m_start.time_limit);
}

int CGameLogic::AddBonusChanges(const i32* scoreBonus, const i32* silverBonus, i32* scoreChanges,
                                i32* silverChanges)
{
    for (int c = 0; c < m_chair_count; ++c) {
        scoreChanges[c] += scoreBonus[c];
        // Silver moves just in a deposit game with a stake; otherwise the silver column is left as
        // it was.
        if (m_deposit_game && m_silver_base) {
            silverChanges[c] += silverBonus[c];
        }
    }
    return 0;
}

// The multiplier is expected to be negative, as the loss is a negative amount. With a silver base
// of 100, a multiplier of -3, a deposit of 250 and a cap of 200, the loss goes from -300 to -250
// and then -200. At 10 per cent the fee is 20, a positive number.
int CGameLogic::CalcPenaltyLoss(int chair, int multiplier, int* fee)
{
    int loss = m_silver_base * multiplier;
    const LogicPlayer* p = ChairPlayer(chair);
    const int deposit = p ? p->deposit : 0;
    if (deposit < -loss) {
        loss = -deposit;
    }
    if (m_start.loss_cap != 0 && -loss > m_start.loss_cap) {
        loss = -m_start.loss_cap;
    }
    *fee = (m_start.penalty_percent * loss) / -100;
    return loss;
}

// Returns 0 and writes nothing until each chair in play has bit 0 set in m_array_d.
int CGameLogic::FillAllPlayers(i32* out, const TitleMap& titleMap)
{
    for (int c = 0; c < m_chair_count; ++c) {
        if (!(m_array_d[c] & 1)) {
            return 0;
        }
    }
    out[0] = m_chair_count;
    for (int c = 0; c < m_chair_count; ++c) {
        // Five integers come first, then 13 per chair: five values and 32 bytes of title, the size
        // of eight integers. Chair 2 therefore starts at index 31.
        i32* entry = out + 5 + 13 * c;
        const LogicPlayer* p = m_chair_players[c];
        entry[0] = p ? p->user_id : 0;
        entry[1] = c;
        entry[2] = p ? p->score : 0;
        entry[3] = p ? p->deposit : 0;
        entry[4] = p ? p->level : 0;
        char text[32] = {};
        UT_LookupText(titleMap, static_cast<std::uint32_t>(entry[4]), text);
        std::memcpy(entry + 5, text, sizeof text);
    }
    return 1;
}

// One chair winning at least the threshold is enough. The silver changes compared are those left
// after loss cuts and fees.
int CGameLogic::IsSilverThresholdReached(const std::uint8_t* result, int) const
{
    if (!(m_option_word & kOptionSilverThreshold) || m_start.silver_threshold == 0) {
        return 0;
    }
    const auto& r = *reinterpret_cast<const GameResultRecord*>(result);
    for (int c = 0; c < m_chair_count; ++c) {
        if (r.silver_changes[c] >= m_start.silver_threshold) {
            return 1;
        }
    }
    return 0;
}

// Fills the record, applies it to the players or blanks it, then adds the titles, which need the
// levels settled by the step before. The next silver base comes last because it is worked out from
// the updated deposits.
int CGameLogic::FinishGame(std::uint8_t* result, int x, int y, int noSettle, const TitleMap& titleMap)
{
    FillResult(result, x, y);
    if (noSettle) {
        ApplyEmptyResult(result, x);
    } else {
        ApplyResult(result, x);
    }
    FillLevelTitles(result, x, titleMap);
    StoreNextSilverBase(result, x, y);
    return 1;
}

// Expects the record that FinishGame completed, and entries for every chair in play.
int CGameLogic::FillGameOver(const std::uint8_t* result, int x, int, int value, i32* header,
                             PlayerResultRecord* entries)
{
    header[0] = m_chair_count;
    header[1] = m_logic_id;
    header[2] = value;
    // Bit 0 marks a game without silver deposits and bit 1 a reached silver threshold, so 3 means
    // both.
    header[4] = (IsNotDepositGame() ? 1 : 0) | (IsSilverThresholdReached(result, x) ? 2 : 0);
    for (int c = 0; c < m_chair_count; ++c) {
        entries[c].logic_id = m_logic_id;
        entries[c].value = value;
    }
    FillPlayerResults(result, x, entries);
    return 1;
}

// Takes the minutes from entries already filled by FillPlayerResults. Each call adds them again,
// so it belongs once per game.
int CGameLogic::AddPlayTime(const PlayerResultRecord* entries)
{
    for (int c = 0; c < m_chair_count; ++c) {
        if (LogicPlayer* p = m_chair_players[c]) {
            p->minutes_played += entries[c].minutes_played;
        }
    }
    return 1;
}

} // namespace rules
