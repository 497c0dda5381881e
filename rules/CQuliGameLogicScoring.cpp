// This game's win search, scoring, settlement and records.
#include "rules/CQuliGameLogic.h"

#include "platform/Gbk.h"
#include "rules/MJClaim.h"
#include "rules/MJMeldSearch.h"
#include "rules/RulesLog.h"

#include <algorithm>
#include <cstring>

namespace rules {

// Gives the same yes-or-no answer as CheckHuAnyCounts. A caller that needs the points or a fully
// scored result goes through FindBestHu, whose counters SettleScores later turns into payments by
// way of SumFanCounters.
int CQuliGameLogic::CheckHuCounts(int chair, int tile, MJHuResult* result, int mode)
{
    return CheckHuAnyCounts(chair, tile, result, mode);
}

// Tries seven pairs first and then the ordinary arrangements, stopping at the first that succeeds.
// The return is kHuFound or 0, so the score from CheckHuBest is flattened here and must not be
// read as points.
int CQuliGameLogic::CheckHuAnyCounts(int chair, int tile, MJHuResult* result, int mode)
{
    // The chair argument may carry other bits, so it is masked down before it is used as a seat.
    const int c = chair & kChairOfWord;
    const MJTileCounts counts = HandCountsBeforeDraw(c, tile, mode);
    if (MJ_CheckHuSevenPairs(counts, tile, m_wild_card, m_second_wild_card, m_option_word,
                             m_mj.hu_pattern_word, result, static_cast<MJHuMode>(mode))) {
        return kHuFound;
    }
    return CheckHuBest(counts, tile, m_wild_card, m_second_wild_card, m_option_word, m_mj.hu_pattern_word,
                       result, mode, c)
               ? kHuFound
               : 0;
}

// Finds the best-scoring ordinary arrangement of the counts plus the tile. It returns kHuFound
// when an arrangement reached the target score, otherwise the best score, or 0 for no win. Callers
// should test for nonzero and get the points from CheckBonuses. The result is written only when
// something scored, and the pattern word is not read here.
int CQuliGameLogic::CheckHuBest(const MJTileCounts& counts, int tile, int wild1, int wild2, MJRuleFlags flags,
                                MJHuPatternFlags, MJHuResult* result, int mode, int chair)
{
    // Table options can forbid winning on a discard or by robbing a kong; the mode bits tell which
    // kind of win is being tried.
    if (((flags & kRuleNoHuOnDiscard) && (mode & kHuOnDiscard)) ||
        ((flags & kRuleNoHuRobKong) && (mode & kHuRobKong))) {
        return 0;
    }
    // The search works on a copy because preparing and searching change the counts, while the
    // caller's are const and FindBestHu uses them for both of its trials.
    MJTileCounts copy = counts;
    MJTileKind kind = 0;
    int w2 = 0;
    const int w1 = MJ_PrepareCounts(copy, tile, wild1, wild2, &kind, flags, 0, &w2);
    Search s;
    MJ_GetWildKinds(wild1, wild2, flags, &s.K1, &s.K2);
    // A flower still among the counts rules out a win, so the search is not started.
    if (MJ_CountFlowers(copy, wild1, wild2, flags) > 0) {
        return 0;
    }
    s.flags = flags;
    s.chair = chair;
    s.tile = tile;
    s.mode = mode;
    // The target ends the search early. With the default of 100, an arrangement worth 8 is kept as
    // the best so far and the search goes on.
    s.target = m_target_score;
    const int reached = SearchHu(copy, w1, w2, s);
    // The counters go also when the target was reached: whoever scores the result (FindBestHu)
    // adds them again through CheckBonuses, which would count them twice.
    if (s.best > 0) {
        *result = s.best_result;
        // A one-suit hand holds counters 2 and -4, worth 8. Scored a second time without this
        // clearing they would become 4 and -8, worth 32.
        std::fill(std::begin(result->counters), std::end(result->counters), 0);
    }
    return reached == kHuFound ? kHuFound : s.best;
}

// Every arrangement that uses all tiles and makes a pair is scored; the best one is kept, and the
// search ends as soon as one reaches the target score. The melds stand in the order chosen.
int CQuliGameLogic::SearchHu(MJTileCounts& counts, int w1, int w2, Search& s)
{
    // The callback captures s by reference, so the best score and its melds survive in s after
    // SearchMelds returns, even when the target was not reached.
    MeldSearch search;
    search.K1 = s.K1;
    search.K2 = s.K2;
    search.flags = s.flags;
    search.wilds_as_natural = true;
    search.complete = [&](std::span<const MeldStep> path, bool havePair) {
        // Returning false rejects this arrangement and lets the search carry on; tiles that fit
        // into melds without a pair are not a win.
        if (!havePair) {
            return false;
        }
        // A fresh result for each arrangement keeps the melds and counters of an earlier one out
        // of this score.
        MJHuResult scored;
        for (const MeldStep& step : path) {
            AppendMeldStep(&scored, step, s.K1, s.K2);
        }
        const int score = CheckBonuses(s.chair, s.tile, &scored, s.mode);
        // The strict comparison keeps the first of several arrangements with equal scores.
        // CheckBonuses starts from 2, so a complete arrangement beats the initial best of 0.
        if (score > s.best) {
            s.best = score;
            s.best_result = scored;
        }
        return score >= s.target;
    };
    return SearchMelds(counts, w1, w2, false, search) ? kHuFound : 0;
}

// Scores the hand both as seven pairs and as ordinary melds and keeps the better, unlike
// CheckHuAnyCounts, which stops at the first success. Returns the score, or 0 for no win or a
// chair out of range.
int CQuliGameLogic::FindBestHu(int chair, int tile, MJHuResult* result, int mode)
{
    if (!ValidSeat(chair)) {
        return 0;
    }
    const MJTileCounts counts = HandCountsBeforeDraw(chair, tile, mode);
    // The mode bits are set before the trials so that the merge below has them. This replaces
    // flags[0] even when the hand turns out not to win.
    result->flags[0] = mode & kHuModeBits;
    int best = 0;
    MJHuResult kept;
    // Trial 0 is seven pairs and trial 1 the ordinary arrangements. On equal scores seven pairs
    // stays, because a later trial must be strictly better.
    for (int trial = 0; trial < 2; ++trial) {
        MJHuResult scratch;
        const int found =
            trial == 0 ? MJ_CheckHuSevenPairs(counts, tile, m_wild_card, m_second_wild_card, m_option_word,
                                              m_mj.hu_pattern_word, &scratch, static_cast<MJHuMode>(mode))
                       : CheckHuBest(counts, tile, m_wild_card, m_second_wild_card, m_option_word,
                                     m_mj.hu_pattern_word, &scratch, mode, chair);
        if (!found) {
            continue;
        }
        // The merge comes before scoring because CheckBonuses reads the flags of the scratch
        // result.
        MJ_MergeHuResult(&scratch, result);
        const int score = CheckBonuses(chair, tile, &scratch, mode);
        if (score > best) {
            best = score;
            kept = scratch;
        }
    }
    if (best > 0) {
        *result = kept;
    }
    return best;
}

// Returns the score and also records it in the counters, where a positive entry is a sum and a
// negative one a factor for SumFanCounters. One suit with seven pairs gives 2 × 4 × 4 = 32 and
// counters 2, -4 and -4. The counters are added to, not set, so they must be zero on entry or the
// hand counts twice.
int CQuliGameLogic::CheckBonuses(int chair, int tile, MJHuResult* result, int mode)
{
    int score = 2;
    result->counters[0] += 2;
    if (CheckAllTriplets(chair, tile, result, mode)) {
        score *= 4;
        result->counters[1] += -2;
    }
    // The two suit bonuses exclude each other: one suit without honours multiplies by 4, and the
    // honours variant is tried only when that fails. SettleScores later tests counters[2] to
    // recognise a one-suit win.
    if (CheckPureSuit(chair, tile, result, mode)) {
        score *= 4;
        result->counters[2] += -4;
    } else if (CheckSuitWithHonours(chair, tile, result, mode)) {
        score *= 2;
        result->counters[3] += -2;
    }
    // The shape is not examined here. The table must allow seven pairs and the result must already
    // carry the flag.
    if ((m_mj.hu_pattern_word & kPatternSevenPairs) && (result->flags[0] & kPatternSevenPairs)) {
        score *= 4;
        result->counters[4] += -4;
    }
    return score;
}

// Folds the counters in index order: positive values add, negative ones multiply what has been
// summed so far, and zeros are skipped. Counters 2, 0, -4 give 8. A positive value placed after a
// factor would not be multiplied, so base points belong in the low indexes.
int CQuliGameLogic::SumFanCounters(const MJHuResult& result, int n) const
{
    int total = 0;
    for (int i = 0; i < n && i < kHuCounters; ++i) {
        const int v = result.counters[i];
        if (v > 0) {
            total += v;
        } else if (v < 0) {
            total *= -v;
        }
    }
    return total;
}

// Pays the kongs whoever won, and also in a drawn hand. Each payment goes both into deltas and
// into the per-type totals that FillSeatResult reports. These are added to, so a second call for
// the same hand without a reset would pay twice.
int CQuliGameLogic::SettleExtra(std::uint8_t*, int, int, i32* deltas)
{
    for (int i = 0; i < m_chair_count; ++i) {
        // The owner is credited 8 and then charged 2 along with everybody else. At four chairs
        // that leaves the owner 6 up and the other three 2 down each, which sums to zero.
        for (std::size_t k = 0; k < m_concealed_kongs[i].size(); ++k) {
            deltas[i] += 8;
            m_concealed_kong_scores[i] += 8;
            for (int c = 0; c < m_chair_count; ++c) {
                deltas[c] -= 2;
                m_concealed_kong_scores[c] -= 2;
            }
        }
        // An exposed kong is paid by one chair, the one that supplied the tile: 1 point. Without a
        // valid source nothing moves, which keeps the sum at zero.
        for (const MeldRecord& kong : m_exposed_kongs[i]) {
            if (!ValidSeat(kong.source)) {
                continue;
            }
            deltas[i] += 1;
            m_exposed_kong_scores[i] += 1;
            deltas[kong.source] -= 1;
            m_exposed_kong_scores[kong.source] -= 1;
        }
        // An added kong is charged to the chair that supplied the original peng, so the matching
        // peng must still be in m_pengs. Without a match nothing is paid.
        for (const MeldRecord& kong : m_added_kongs[i]) {
            for (const MeldRecord& peng : m_pengs[i]) {
                if (!MJ_IsSameKind(peng.tiles[0], kong.tiles[0], 0)) {
                    continue;
                }
                if (ValidSeat(peng.source)) {
                    deltas[i] += 1;
                    m_added_kong_scores[i] += 1;
                    deltas[peng.source] -= 1;
                    m_added_kong_scores[peng.source] -= 1;
                }
                break;
            }
        }
    }
    return 1;
}

// Settles in a fixed order: kongs, the win, the responsible payer, then SettleHu and the zero-sum
// check. The payer step moves losses already in deltas, so it has to come after the kong and win
// payments.
int CQuliGameLogic::SettleScores(std::uint8_t* result, int x, int y, i32* deltas)
{
    SettleExtra(result, x, y, deltas);
    const int winner = m_hu_summary.first_winner;
    if (!(m_result_kind & kResultDraw) && ValidSeat(winner)) {
        const int t = SumFanCounters(m_hu_results[winner], kHuCounters);
        if (m_result_kind & kResultSelfDrawn) {
            // Each other chair pays the full value. With a value of 8 at four chairs the winner
            // gets 24 and the others lose 8 each.
            for (int c = 0; c < m_chair_count; ++c) {
                if (c != winner) {
                    deltas[c] -= t;
                }
            }
            deltas[winner] += 3 * t;
        } else if (ValidSeat(m_hu_summary.source)) {
            deltas[winner] += t;
            deltas[m_hu_summary.source] -= t;
        }
        // Responsible payment needs the table option and a one-suit win, which CheckBonuses marks
        // in counters[2].
        if ((m_option_word & kRuleResponsiblePayer) && m_hu_results[winner].counters[2] != 0) {
            SettleResponsiblePayer(result, x, y, deltas);
        }
    }
    SettleHu(result, x, y, deltas);
    // Points may only move between chairs. If the sum is off, the whole settlement is cancelled,
    // kong payments included, rather than creating or losing points.
    if (SumChairs(deltas) != 0) {
        RulesLog("%s", "错误的记分错误，记分总和不为0!");
        for (int c = 0; c < m_chair_count; ++c) {
            deltas[c] = 0;
        }
    }
    return 0;
}

// Moves the other chairs' losses onto one payer and returns that chair, or -1 when nobody is
// responsible. With winner 0, payer 2 and deltas 24, -8, -8, -8 the outcome is 24, 0, -24, 0, so
// the sum is unchanged. The result must point to a record that can take the payer's user id.
int CQuliGameLogic::SettleResponsiblePayer(std::uint8_t* result, int, int, i32* deltas)
{
    const int winner = m_hu_summary.first_winner;
    if (!ValidSeat(winner)) {
        return -1;
    }
    // The payer is read from index 2 of the winner's claim sources. An invalid entry or the
    // winner's own seat means no transfer.
    const int payer = m_claim_sources[winner][2];
    if (!ValidSeat(payer) || payer == winner) {
        return -1;
    }
    // What moves is a chair's net loss so far, kong payments included; chairs at zero or above
    // keep their amount.
    for (int c = 0; c < m_chair_count; ++c) {
        if (c != payer && deltas[c] < 0) {
            deltas[payer] += deltas[c];
            deltas[c] = 0;
        }
    }
    const LogicPlayer* p = ChairPlayer(payer);
    reinterpret_cast<MJResultRecord*>(result)->payer_user_id = p ? p->user_id : 0;
    return payer;
}

// Writes one seat's block, which must fit at out. The kong scores come from the totals that
// SettleExtra builds up, so they are meaningful only after settlement.
int CQuliGameLogic::FillSeatResult(int chair, std::uint8_t* out, const MJHuResult& huResult)
{
    auto& b = *reinterpret_cast<SeatResultBlock*>(out);
    b = SeatResultBlock {};
    b.chair = chair;
    b.hu_words[0] = huResult.flags[0];
    b.hu_words[1] = huResult.flags[1];
    std::copy(std::begin(huResult.counters), std::end(huResult.counters), b.counters);
    b.fan_total = SumFanCounters(huResult, kHuCounters);
    b.exposed_kong_score = m_exposed_kong_scores[Seat(chair)];
    b.added_kong_score = m_added_kong_scores[Seat(chair)];
    b.concealed_kong_score = m_concealed_kong_scores[Seat(chair)];
    return 1;
}

// Builds the hand result and also updates the running totals and the copy that FillSeatInfo sends
// later. Call it once per hand, since a repeat adds the score changes to the totals again. The
// buffer must hold GetResultSize() bytes, because the seat blocks follow the fixed record.
int CQuliGameLogic::FillResult(std::uint8_t* out, int x, int y)
{
    auto& r = *reinterpret_cast<QuliResultRecord*>(out);
    for (int c = 0; c < 4; ++c) {
        const bool seated = c < m_chair_count;
        r.hand_counts[c] = seated ? CountChairCards(c) : 0;
        if (seated) {
            ListHandCards(c, r.hand_ids[c], 32);
        } else {
            UT_FillInvalid(r.hand_ids[c], 32);
        }
        MeldRecord empty;
        empty.source = 0;
        for (auto& meld : r.melds[c]) {
            meld = empty;
        }
        // Each chair has four meld slots. Pengs go in first, so that a kong of the same kind can
        // take over the peng's slot instead of a second one: a peng in slot 0 with its added kong
        // still uses one slot.
        int used = 0;
        bool replaceable[4] = { false, false, false, false };
        for (const MeldRecord& peng : m_pengs[c]) {
            if (used < 4) {
                replaceable[used] = true;
                r.melds[c][used++] = peng;
            }
        }
        for (const auto* kongs : { &m_exposed_kongs[c], &m_concealed_kongs[c], &m_added_kongs[c] }) {
            for (const MeldRecord& kong : *kongs) {
                if (used >= 4) {
                    break;
                }
                bool replaced = false;
                for (int i = 0; i < used && !replaced; ++i) {
                    if (replaceable[i] && IsSameKind(kong.tiles[0], r.melds[c][i].tiles[0])) {
                        r.melds[c][i] = kong;
                        // A slot that has become a kong may not be replaced again.
                        replaceable[i] = false;
                        replaced = true;
                    }
                }
                if (!replaced) {
                    r.melds[c][used++] = kong;
                }
            }
        }
        for (int i = 0; i < 4; ++i) {
            r.concealed_kong_tiles[c][i] = i < static_cast<int>(m_concealed_kongs[c].size())
                                               ? m_concealed_kongs[c][static_cast<std::size_t>(i)].tiles[0]
                                               : -1;
        }
    }
    // The fan names are joined in table order. Empty names still get their separator, so the
    // position in the string equals the index in the table.
    std::string names;
    for (int i = 0; i < 32; ++i) {
        if (i > 0) {
            names += '|';
        }
        // The length is bounded because a name that fills its 16 bytes has no terminating zero.
        names.append(m_fans[i].name, strnlen(m_fans[i].name, sizeof m_fans[i].name));
    }
    std::memset(r.fan_names, 0, sizeof r.fan_names);
    gbk::copy_to(r.fan_names, sizeof r.fan_names, names); // cut on a character boundary
    std::fill(std::begin(r.mj.variant_zeros), std::end(r.mj.variant_zeros), 0);
    r.mj.variant_chair_count = m_chair_count;
    r.streak_factor = GetStreakFactor();

    // The base call must come before the loop below, which reads the score and silver changes from
    // the record.
    CMJGameLogic::FillResult(out, x, y);

    for (int c = 0; c < m_chair_count; ++c) {
        FillSeatResult(c,
                       out + sizeof(QuliResultRecord) + sizeof(SeatResultBlock) * static_cast<std::size_t>(c),
                       m_hu_results[c]);
        // The same block is kept in the object, so FillSeatInfo can still show the last result
        // when this buffer is gone.
        FillSeatResult(c, reinterpret_cast<std::uint8_t*>(&m_kept_seats[c]), m_hu_results[c]);
        const GameResultRecord& g = r.mj.card.base;
        m_last_score_changes[c] = g.score_changes[c];
        m_score_totals[c] += g.score_changes[c];
        m_last_silver_changes[c] = g.silver_changes[c];
        m_silver_totals[c] += g.silver_changes[c];
    }
    // Starts at 1 and drops to 0 with the first result; FillSeatInfo passes it on.
    m_first_result_flag = 0;
    // Copied last so that the kept record includes what the base class filled in. It covers the
    // fixed part; the seat blocks are kept separately.
    std::memcpy(&m_kept_result, out, sizeof m_kept_result);
    return 0;
}

// Fills a seat's full view of the table, including the last hand's result and the running totals.
// Returns 0 when the buffer is too small for the record; whatever room there was has then been
// zeroed.
int CQuliGameLogic::FillSeatInfo(std::uint8_t* out, int size, int chair, int flag)
{
    if (size > 0) {
        std::memset(out, 0, static_cast<std::size_t>(size));
    }
    if (size < static_cast<int>(sizeof(SeatInfoRecord))) {
        return 0;
    }
    auto& r = *reinterpret_cast<SeatInfoRecord*>(out);
    FillStateSummary(out, 0);
    FillMeldBlock(reinterpret_cast<std::uint8_t*>(&r.melds), 0);
    for (int c = 0; c < 4; ++c) {
        r.hand_counts[c] = c < m_chair_count ? CountChairCards(c) : 0;
        r.last_score_changes[c] = m_last_score_changes[c];
        r.score_totals[c] = m_score_totals[c];
        r.last_silver_changes[c] = m_last_silver_changes[c];
        r.silver_totals[c] = m_silver_totals[c];
    }
    // Hand ids start out invalid and are listed only for a valid chair with flag 0, so other
    // callers get the counts without the tiles.
    UT_FillInvalid(r.hand_ids, 32);
    if (!flag && ValidSeat(chair)) {
        ListHandCards(chair, r.hand_ids, 32);
    }
    r.first_result_flag = m_first_result_flag;
    r.kept_result = m_kept_result;
    for (int c = 0; c < 4; ++c) {
        r.kept_seats[c] = m_kept_seats[c];
    }
    return 1;
}

// The shorter counterpart of FillSeatInfo, with the same size check and the same rule for showing
// the hand. It adds the flowers but carries no earlier result or totals.
int CQuliGameLogic::FillBriefInfo(std::uint8_t* out, int size, int chair, int flag)
{
    if (size > 0) {
        std::memset(out, 0, static_cast<std::size_t>(size));
    }
    if (size < static_cast<int>(sizeof(BriefInfoRecord))) {
        return 0;
    }
    auto& r = *reinterpret_cast<BriefInfoRecord*>(out);
    FillStateSummary(out, 0);
    for (int c = 0; c < 4; ++c) {
        r.hand_counts[c] = c < m_chair_count ? CountChairCards(c) : 0;
        // Capped at the 36 slots per chair, so the count sent never exceeds the ids listed; unused
        // slots hold -1.
        const int n = std::min<int>(static_cast<int>(m_flowers[c].size()), 36);
        for (int i = 0; i < 36; ++i) {
            r.flowers[c][i] = i < n ? m_flowers[c][static_cast<std::size_t>(i)] : -1;
        }
        r.flower_counts[c] = n;
    }
    UT_FillInvalid(r.hand_ids, 32);
    if (!flag && ValidSeat(chair)) {
        ListHandCards(chair, r.hand_ids, 32);
    }
    return 1;
}

// Sets and returns the bonus bit for a self-drawn win with no peng, chi or exposed kong. Concealed
// kongs are not tested, so they do not spoil the bonus.
int CQuliGameLogic::CheckConcealedHand(int chair, int, MJHuResult* result, int mode)
{
    const int c = Seat(chair);
    if ((mode & kHuSelfDrawn) && m_pengs[c].empty() && m_chis[c].empty() && m_exposed_kongs[c].empty()) {
        result->flags[0] |= static_cast<std::int32_t>(kBonusConcealedHand);
        return static_cast<int>(kBonusConcealedHand);
    }
    return 0;
}

// Applies to a win on a discard when a single tile is left in hand, so that the claimed tile
// completes it. A concealed kong rules the bonus out.
int CQuliGameLogic::CheckAllExposedWin(int chair, int, MJHuResult* result, int mode)
{
    if ((mode & kHuOnDiscard) && CountChairCards(chair) == 1 && m_concealed_kongs[Seat(chair)].empty()) {
        result->flags[0] |= static_cast<std::int32_t>(kBonusAllExposed);
        return static_cast<int>(kBonusAllExposed);
    }
    return 0;
}

// A concealed kong weighs 2, an exposed or added one 1, so one concealed and one added kong give
// 3.
int CQuliGameLogic::GetKongWeight(int chair) const
{
    const int c = Seat(chair);
    return static_cast<int>(m_exposed_kongs[c].size() + 2 * m_concealed_kongs[c].size() +
                            m_added_kongs[c].size());
}

// Sorts ascending in place. The return value is n - 1, not the number of values.
int CQuliGameLogic::SortInts(std::int32_t* values, int n) const
{
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (values[j] < values[i]) {
                std::swap(values[i], values[j]);
            }
        }
    }
    return n - 1;
}

// Replaces counts with the hand and adds the meld groups chosen by the flags. Missing ids and
// kinds that are not counted are skipped.
int CQuliGameLogic::CountHandAndMelds(int chair, MJTileCounts& counts, int flags) const
{
    counts = HandCounts(chair);
    const int c = Seat(chair);
    auto add = [&](int id) {
        const int kind = id >= 0 ? GetCardKind(id) : -1;
        if (MJ_IsCountKind(kind)) {
            ++counts[kind];
        }
    };
    if (flags & kMeldGroupPengs) {
        for (const MeldRecord& peng : m_pengs[c]) {
            for (int i = 0; i < 3; ++i) {
                // Only tiles still in a peng state count here. If a peng's tiles have moved to
                // another state as part of a kong, asking for both groups counts that kind 4
                // times, not 7.
                const int state = GetCardState(peng.tiles[i]);
                if (state == kStatePengHand || state == kStatePengClaimed) {
                    add(peng.tiles[i]);
                }
            }
        }
    }
    if (flags & kMeldGroupKongs) {
        for (const auto* kongs : { &m_exposed_kongs[c], &m_concealed_kongs[c], &m_added_kongs[c] }) {
            for (const MeldRecord& kong : *kongs) {
                for (int id : kong.tiles) {
                    add(id);
                }
            }
        }
    }
    if (flags & kMeldGroupChis) {
        for (const MeldRecord& chi : m_chis[c]) {
            for (int i = 0; i < 3; ++i) {
                add(chi.tiles[i]);
            }
        }
    }
    return 1;
}

// Appends the chosen groups to the melds already in the result and returns the total number, not
// the number added. A kong goes in as a triplet of its first three tiles, so it fills one meld
// like a peng.
int CQuliGameLogic::AppendExposedMelds(int chair, MJHuResult* result, int flags) const
{
    const int c = Seat(chair);
    auto kindOf = [&](int id) { return id >= 0 ? GetCardKind(id) : 0; };
    if (flags & kMeldGroupKongs) {
        for (const auto* kongs : { &m_concealed_kongs[c], &m_exposed_kongs[c], &m_added_kongs[c] }) {
            for (const MeldRecord& kong : *kongs) {
                MJ_AddMeldKinds(result, kMeldTriplet, kindOf(kong.tiles[0]), kindOf(kong.tiles[1]),
                                kindOf(kong.tiles[2]), 0);
            }
        }
    }
    if (flags & kMeldGroupPengs) {
        for (const MeldRecord& peng : m_pengs[c]) {
            const int state = GetCardState(peng.tiles[0]);
            if (state == kStatePengHand || state == kStatePengClaimed) {
                MJ_AddMeldKinds(result, kMeldTriplet, kindOf(peng.tiles[0]), kindOf(peng.tiles[1]),
                                kindOf(peng.tiles[2]), 0);
            }
        }
    }
    if (flags & kMeldGroupChis) {
        for (const MeldRecord& chi : m_chis[c]) {
            std::int32_t kinds[3] = { kindOf(chi.tiles[0]), kindOf(chi.tiles[1]), kindOf(chi.tiles[2]) };
            SortInts(kinds, 3);
            MJ_AddMeldKinds(result, kMeldSequence, kinds[0], kinds[1], kinds[2], 0);
        }
    }
    // This pass covers the whole result, so sequences that were there before the call end up in
    // ascending order too.
    for (int m = 0; m < result->meld_count && m < kHuMelds; ++m) {
        if (result->melds[m].type == kMeldSequence) {
            SortInts(result->melds[m].kinds, 3);
        }
    }
    return result->meld_count;
}

// Sequences match whatever the order of their tiles; they are sorted in copies because the melds
// are const. Triplets, pairs and fours are compared by their first kind. Other types never match,
// even against themselves.
int CQuliGameLogic::IsSameMeld(const MJMeld& a, const MJMeld& b) const
{
    if (a.type != b.type) {
        return 0;
    }
    if (a.type == kMeldSequence) {
        std::int32_t x[3] = { a.kinds[0], a.kinds[1], a.kinds[2] };
        std::int32_t y[3] = { b.kinds[0], b.kinds[1], b.kinds[2] };
        SortInts(x, 3);
        SortInts(y, 3);
        return (x[0] == y[0] && x[1] == y[1] && x[2] == y[2]) ? 1 : 0;
    }
    if (a.type == kMeldTriplet || a.type == kMeldPair || a.type == kMeldFour) {
        return a.kinds[0] == b.kinds[0] ? 1 : 0;
    }
    return 0;
}

// Tries one tile of each kind as if it were a discard and returns the best score. It does not
// report which tile gave it, and out stays untouched when nothing wins.
int CQuliGameLogic::FindBestHuAnyTile(int chair, MJHuResult* out)
{
    int best = 0;
    int seenKinds[kCountSlots] = {};
    for (int id = 0; id < m_cards.total_cards; ++id) {
        const int kind = MJ_GetTileKind(id, m_option_word);
        // Several ids share a kind and would score alike, so the costly search runs once per kind.
        if (!MJ_IsCountKind(kind) || seenKinds[kind]) {
            continue;
        }
        seenKinds[kind] = 1;
        MJHuResult scratch;
        const int score = FindBestHu(chair, id, &scratch, kHuOnDiscard);
        if (score > best) {
            best = score;
            *out = scratch;
        }
    }
    return best;
}

// Raises the chair's counter to the current maximum, or one above if it is already there. A chair
// left two below the old maximum is reset to 0 and returned; otherwise the return is -1. With
// counters 2, 4, 3, 3 and chair 1 the maximum is 4, chair 1 goes to 5, and chair 0 is reset and
// returned.
int CQuliGameLogic::RotateCounter(int chair)
{
    if (chair < 0 || chair >= 4) {
        return -1;
    }
    int most = m_rotation[0];
    for (int c = 0; c < m_chair_count && c < 4; ++c) {
        most = std::max(most, m_rotation[c]);
    }
    m_rotation[chair] = m_rotation[chair] == most ? most + 1 : most;
    for (int c = 0; c < m_chair_count && c < 4; ++c) {
        // Here most is still the maximum from before the raise. The loop stops at the first match,
        // so at most one chair is reset per call.
        if (m_rotation[c] == most - 2) {
            m_rotation[c] = 0;
            return c;
        }
    }
    return -1;
}

} // namespace rules
