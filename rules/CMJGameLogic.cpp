/*
 * Runs the physical course of a mahjong hand on top of the card table layer: dice, wall opening,
 * deal, draws from both ends of the wall, and discards. The dice and the banker fix the wall
 * start, which in turn fixes the indicator, the wildcard and the first draw position, so these
 * steps depend on each other in that order. Each card record holds its state and owner while
 * per-chair counts by kind mirror the hands, so a draw changes both. A discard records the tile
 * and refreshes every chair's claim options, which the claim window check then reads. The fill
 * methods copy this state into fixed-layout records for callers.
 */
#include "rules/CMJGameLogic.h"

#include "rules/MJClaim.h"

#include <algorithm>
#include <cstring>

namespace rules {

// The chair count is capped at 4 because the per-chair arrays here have four slots. The rule
// callbacks are not kept in a member: they go to MJ_SetRuleCallbacks, and GetCardSuit and
// GetCardValue fetch them back through MJ_RuleCallbacks.
CMJGameLogic::CMJGameLogic(int logicId, int roomValue, int levelFactor, int chairCount,
                           std::uint32_t optionWord, int reserved, int counterCap, const CardParams& cards,
                           const MJParams& mj, const MJRuleCallbacks& callbacks)
    : CCardGameLogic(logicId, roomValue, levelFactor, chairCount > 4 ? 4 : chairCount, optionWord, reserved,
                     counterCap, cards),
      m_mj(mj)
{
    CMJGameLogic::Reset(1);
    MJ_SetRuleCallbacks(callbacks);
}

CMJGameLogic::~CMJGameLogic() = default;

// Clears everything that belongs to one hand. The banker streak and the chair mark flag span
// several hands, so they are cleared only when full is non-zero; -1 stands for "none" in tile,
// chair and position fields, since 0 is a valid value there.
int CMJGameLogic::Reset(int full)
{
    CCardGameLogic::Reset(full);
    if (full) {
        m_any_chair_mark1 = 0;
        m_banker_streak = 1;
    }
    m_second_wild_card = -1;
    m_head_count = m_tail_counter = m_next_draw_pos = 0;
    m_claim_options.fill(0);
    m_only_claimant_marks.fill(0);
    m_pending_kong_tile = m_pending_kong_owner = m_pending_kong_source = -1;
    m_wild_discards.fill(0);
    m_wild_discarder = -1;
    m_wild_discard_run = 0;
    m_kong_marker = 0;
    m_pending_kong_stamp = 0;
    for (int c = 0; c < 4; ++c) {
        m_pengs[c].clear();
        m_chis[c].clear();
        m_exposed_kongs[c].clear();
        m_concealed_kongs[c].clear();
        m_added_kongs[c].clear();
        m_discards[c].clear();
        m_flowers[c].clear();
    }
    std::memset(m_peng_matrix, 0, sizeof m_peng_matrix);
    std::memset(m_chi_matrix, 0, sizeof m_chi_matrix);
    std::memset(m_kong_matrix, 0, sizeof m_kong_matrix);
    m_draw_counts.fill(0);
    m_hu_markers.fill(0);
    m_hu_results.fill(MJHuResult {});
    m_hu_summary = HuSummary {};
    return 1;
}

// Sets the head of the wall to the place just past the dealt tiles, so the wall start must be
// known first. With 4 chairs and 13 tiles, 4 * 13 + 1 = 53 tiles are gone, the extra one being the
// first chair's; a wall start of 100 in 136 tiles then gives (53 + 100) % 136 = 17.
int CMJGameLogic::CalcDrawStart()
{
    const int hand = GetHandSize();
    if (hand == 13 || hand == 16) {
        m_head_count = m_chair_count * hand + 1;
    }
    m_next_draw_pos = m_cards.total_cards > 0 ? (m_head_count + m_wall_start) % m_cards.total_cards : 0;
    return 1;
}

int CMJGameLogic::RollDice()
{
    UT_RollDice(&m_dice[0], &m_dice[1], 0);
    if (m_option_word & kRuleSecondDice) {
        UT_RollDice(&m_dice[2], &m_dice[3], 1);
    } else {
        // Without the second-dice rule the other pair is zeroed, so values from an earlier roll do
        // not reach the state summary.
        m_dice[2] = m_dice[3] = 0;
    }
    return 1;
}

int CMJGameLogic::StartGame(int* outChair, const StartValues& values, int givenBaseScore)
{
    const int result = CCardGameLogic::StartGame(outChair, values, givenBaseScore);
    m_any_chair_mark1 = UT_AnyHasFlags(m_chair_marks.data(), m_chair_count, 1);
    return result;
}

// Only the first game draws a banker at random; later games keep the one already stored.
int CMJGameLogic::PickFirstBanker()
{
    return m_games_played == 1 ? UT_Random(m_chair_count) : m_banker;
}

// Leaves m_banker unchanged and only returns the next one. The streak is worked out against the
// old banker, so this must run before the caller stores the new value.
int CMJGameLogic::PickNextBanker(const std::uint8_t* result, int x)
{
    UpdateBankerStreak(result, x);
    return reinterpret_cast<const MJResultRecord*>(result)->next_banker;
}

// A banker who stays raises the streak, say from 2 to 3; any change of banker starts it again at
// 1. Each call counts, so calling it twice for one result would raise the streak twice.
int CMJGameLogic::UpdateBankerStreak(const std::uint8_t* result, int)
{
    m_banker_streak =
        reinterpret_cast<const MJResultRecord*>(result)->next_banker == m_banker ? m_banker_streak + 1 : 1;
    return m_banker_streak;
}

// Builds a discard in the request layout, reading the chair from int 3. The buffer must hold 90
// ints: the 64 id slots from 26 on are set to -1 first, because IsDiscardValid accepts exactly one
// valid id, and that in the first slot.
int CMJGameLogic::MakeAutoDiscard(std::int32_t* request)
{
    for (int i = 26; i < 90; ++i) {
        request[i] = -1;
    }
    request[20] = 1;
    request[25] = 1;
    request[26] = GetFirstHandCard(request[3]);
    return 1;
}

// Picks a side of the wall from the banker and the first dice pair, then goes in by twice the dice
// sum. With 136 tiles, 4 chairs, banker 1 and dice 3 + 4: 34 * (1 + 4 - 3) + 14 = 82. The
// remainder taken twice keeps the answer inside 0..total-1.
int CMJGameLogic::GetWallStartPos()
{
    const int total = m_cards.total_cards;
    if (total <= 0) {
        return 0;
    }
    const int sum = m_dice[0] + m_dice[1];
    const int start = total / m_chair_count * (m_banker + m_chair_count - sum % m_chair_count) + 2 * sum;
    return ((start % total) + total) % total;
}

// Counts back from the wall start by twice the first dice pair's sum, so the wall start must be
// set before this. A start of 82 with a dice sum of 7 gives 68. Returns -1 when the table plays
// without wildcards, and the other methods take a negative position as no indicator.
int CMJGameLogic::GetIndicatorPos()
{
    if (!(m_option_word & kRuleWilds) || m_cards.total_cards <= 0) {
        return -1;
    }
    const int total = m_cards.total_cards;
    return ((m_wall_start + total - 2 * (m_dice[0] + m_dice[1])) % total + total) % total;
}

// Needs the indicator position and the card array in place. Depending on the table rule, the
// wildcard is the indicator tile itself or the one that follows it in GetNextTile; -1 means no
// wildcard.
int CMJGameLogic::GetWildCard()
{
    if (!(m_option_word & kRuleWilds) || m_indicator_pos < 0) {
        return -1;
    }
    const int indicator = GetCardIdAt(m_indicator_pos);
    if (indicator < 0) {
        return -1;
    }
    return (m_option_word & kRuleWildAfterIndicator) ? GetNextTile(indicator) : indicator;
}

// Wraps any position, negative ones included, onto the card array: with 136 cards, 140 becomes 4
// and -1 becomes 135. An empty array gives 0, so callers must check for that before indexing.
int CMJGameLogic::WallIndex(int position) const
{
    const int total = static_cast<int>(m_card_array.size());
    return total > 0 ? ((position % total) + total) % total : 0;
}

// Deals from the wall start in blocks of four, then finishes the hands singly. The first chair
// ends with one tile more than the rest, 14 or 17, and the total matches the count CalcDrawStart
// assumes, so the two must change together.
int CMJGameLogic::Deal()
{
    if (m_card_array.empty()) {
        return 0;
    }
    const int hand = GetHandSize();
    if (hand != 13 && hand != 16) {
        return 0;
    }
    int p = m_wall_start;
    const int first = ValidChair(m_first_deal_chair) ? m_first_deal_chair : 0;
    // Moves n tiles to a chair and advances the shared position p, which may run past the end
    // because WallIndex wraps it. The record and the kind count are updated together, as later
    // checks read the hand from either.
    auto give = [&](int chair, int n) {
        for (int i = 0; i < n; ++i, ++p) {
            CardRecord& card = m_card_array[static_cast<std::size_t>(WallIndex(p))];
            card.state = kStateHand;
            card.owner = chair;
            const int kind = KindIndex(card);
            if (ValidCountKind(kind)) {
                ++m_chair_counts[chair][kind];
            }
        }
    };
    // Three rounds of four make 12 tiles, leaving one each to deal and two for the first chair.
    // Four rounds already make 16, so only the first chair takes another.
    const int rounds = hand == 13 ? 3 : 4;
    for (int round = 0; round < rounds; ++round) {
        int chair = first;
        for (int i = 0; i < m_chair_count; ++i, chair = GetNextChair(chair)) {
            give(chair, 4);
        }
    }
    if (hand == 13) {
        int chair = first;
        for (int i = 0; i < m_chair_count; ++i, chair = GetNextChair(chair)) {
            give(chair, chair == first ? 2 : 1);
        }
    } else {
        give(first, 1);
    }
    return 1;
}

// Accepts exactly one valid id among 64 slots, and it must be in slot 0 because RemoveHandTiles
// reads only that one. The array must therefore really have 64 entries.
bool CMJGameLogic::IsDiscardValid(int chair, const std::int32_t* ids) const
{
    if (!ValidSeat(chair) || UT_CountValid(ids, 64) != 1 || ids[0] < 0) {
        return false;
    }
    return AreCardsInHand(chair, ids, 64) != 0;
}

// Carries out a discard and opens the claims on it. Returns the stamp from the base layer, or -1
// if the discard is refused, in which case nothing has changed. The old claim marks are cleared
// before the new options are computed.
std::int64_t CMJGameLogic::RemoveHandTiles(int chairWord, const std::int32_t* ids)
{
    const int chair = chairWord & kChairOfWord;
    // A discard of a tile the player does not hold is refused before anything changes.
    if (!IsDiscardValid(chair, ids)) {
        return -1;
    }
    const int tile = ids[0];
    m_kong_marker = 0;
    ClearClaimMarks();
    const std::int64_t stamp = CCardGameLogic::RemoveHandTiles(chair, ids);
    m_discards[chair].push_back(tile);
    if (IsWildCard(tile)) {
        OnWildDiscarded(chair, tile);
    } else {
        OnOtherDiscarded(chair, tile);
    }
    // Chi only for the next chair.
    constexpr int kEveryClaim = kClaimPeng | kClaimKong | kClaimChi | kClaimHu;
    for (int i = 0; i < m_chair_count; ++i) {
        // The hu details are thrown away here; only the option bits are kept.
        MJHuResult scratch;
        m_claim_options[i] = GetClaimOptions(
            i, tile, &scratch, i == GetNextChair(chair) ? kEveryClaim : kEveryClaim & ~kClaimChi);
    }
    // A separate loop, so that every chair's options for this tile are in place before any chair
    // is tested as the sole claimant.
    for (int i = 0; i < m_chair_count; ++i) {
        if (IsOnlyClaimant(i, chair)) {
            m_only_claimant_marks[i] |= kOnlyClaimantMark;
        }
    }
    return stamp;
}

int CMJGameLogic::IsWildCard(int id) const
{
    return MJ_IsWildTile(id, m_wild_card, m_second_wild_card, m_option_word);
}

int CMJGameLogic::GetCardSuit(int id) const
{
    return MJ_RuleCallbacks().TileSuit(id, m_option_word);
}

int CMJGameLogic::GetCardValue(int id) const
{
    return MJ_RuleCallbacks().TileValue(id, m_option_word);
}

// Must-discard and claims-open exclude each other: this method and SetAwaitDiscard swap them in
// one assignment, keep the other status bits and restart the status clock.
int CMJGameLogic::OnCardsPlayed()
{
    m_status = (m_status & ~kStatusMustDiscard) | kStatusClaimsOpen;
    m_status_stamp = Now();
    return static_cast<int>(m_status);
}

int CMJGameLogic::SetAwaitDiscard()
{
    m_status = (m_status & ~kStatusClaimsOpen) | kStatusMustDiscard;
    m_status_stamp = Now();
    return static_cast<int>(m_status);
}

int CMJGameLogic::PassTurn()
{
    m_current_chair = GetNextChair(m_current_chair);
    return m_current_chair;
}

int CMJGameLogic::KeepTurn()
{
    SetCurrentChair(m_current_chair);
    return m_current_chair;
}

// Once the hand is over this returns 0 and leaves dst untouched.
int CMJGameLogic::CopyCounts(int x, const std::int32_t* src, int y, int z, std::int32_t* dst)
{
    if (m_status & kStatusHandOver) {
        return 0;
    }
    return CCardGameLogic::CopyCounts(x, src, y, z, dst);
}

// Gives the following tile within the same group, wrapping at its end: 35 goes to 0, 71 to 36 and
// 107 to 72. From 108 on the ids repeat in runs of seven, four of one group and then three of
// another, so 118 returns to 108 and 121 to 112. The result stands for a kind, not a particular
// copy.
int CMJGameLogic::GetNextTile(int id) const
{
    switch (id) {
    case 35:
        return 0;
    case 71:
        return 36;
    case 107:
        return 72;
    case 111:
    case 118:
    case 125:
    case 132:
        return 108;
    case 114:
    case 121:
    case 128:
    case 135:
        return 112;
    default:
        return id + 1;
    }
}

// Two wildcards can be in play; the helper returns one count and hands back the other through
// extra, so both are added.
int CMJGameLogic::CountWildsInHand(int chair) const
{
    const MJTileCounts counts = HandCounts(chair);
    int extra = 0;
    const int first = MJ_CountWildInCounts(counts, m_wild_card, m_second_wild_card, m_option_word, &extra);
    return first + extra;
}

int CMJGameLogic::IsFlowerCard(int id) const
{
    return MJ_IsFlowerTile(id, m_wild_card, m_second_wild_card, m_option_word);
}

// Returns a copy, so callers can add or remove tiles for a trial without touching the real hand.
// An invalid chair gives all zeros.
MJTileCounts CMJGameLogic::HandCounts(int chair) const
{
    MJTileCounts counts {};
    if (ValidSeat(chair)) {
        std::copy(m_chair_counts[chair].begin(), m_chair_counts[chair].end(), counts.begin());
    }
    return counts;
}

// Allows two seconds of grace beyond the turn length: with 10 seconds, the turn is over once more
// than 12000 ms have passed. The elapsed time is written in either case.
int CMJGameLogic::IsTurnTimeOut(int, std::uint32_t* elapsed) const
{
    *elapsed = Now() - m_turn_stamp;
    return *elapsed > static_cast<std::uint32_t>(m_mj.turn_seconds) * 1000u + 2000u ? 1 : 0;
}

// The window closes when time runs out or when no other chair has a claim left to wait for. It
// ends half a second short of the turn length, at 9500 ms for 10 seconds. A finished hand answers
// 0.
int CMJGameLogic::IsClaimWindowOver(int chair)
{
    if (m_status & kStatusHandOver) {
        return 0;
    }
    if (Now() - m_discard_stamp >= static_cast<std::uint32_t>(m_mj.turn_seconds * 1000 - 500)) {
        return 1;
    }
    for (int i = 0; i < m_chair_count; ++i) {
        // The asking chair and the one before it are not waited for; a non-zero option of any
        // other chair holds the window open.
        if (i != chair && i != GetPrevChair(chair) && m_claim_options[i]) {
            return 0;
        }
    }
    return 1;
}

// Takes the next tile from the head and returns its position in the card array, unlike
// DrawFromTail, which returns the tile id. The kong marker and claim marks are cleared before the
// checks, so even a refused draw drops them.
int CMJGameLogic::DrawTile(int chair)
{
    m_kong_marker = 0;
    ClearClaimMarks();
    ClearChairClaimMarks();
    if (!ValidSeat(chair) || IsWallEmpty() || m_card_array.empty()) {
        return -1;
    }
    const int total = static_cast<int>(m_card_array.size());
    // The indicator stays in the wall: the head steps over it instead of answering its place.
    if (m_next_draw_pos == m_indicator_pos) {
        m_next_draw_pos = (m_next_draw_pos + 1) % total;
    }
    if (m_card_array[static_cast<std::size_t>(m_next_draw_pos)].state != 0) {
        m_next_draw_pos = (m_next_draw_pos + 1) % total;
    }
    CardRecord& card = m_card_array[static_cast<std::size_t>(m_next_draw_pos)];
    // Last guard after the steps above: if the head still stands on a taken place, the indicator
    // or a record without an id, no tile is handed out and the counters stay as they were.
    if (card.id < 0 || card.state != 0 || m_next_draw_pos == m_indicator_pos) {
        return -1;
    }
    card.state = kStateHand;
    card.owner = chair;
    const int kind = KindIndex(card);
    if (ValidCountKind(kind)) {
        ++m_chair_counts[chair][kind];
    }
    ++m_head_count;
    ++m_draw_counts[chair];
    const int position = m_next_draw_pos;
    m_next_draw_pos = (m_next_draw_pos + 1) % total;
    return position;
}

// Takes a tile out of play without giving it to anyone. The head count still rises, since
// IsWallEmpty compares head and tail counts with the total. The return value is the new head
// position, not the burnt one.
int CMJGameLogic::BurnHeadTile(int)
{
    if (m_card_array.empty()) {
        return -1;
    }
    const int total = static_cast<int>(m_card_array.size());
    m_card_array[static_cast<std::size_t>(m_next_draw_pos)].state = kStateDiscarded;
    ++m_head_count;
    m_next_draw_pos = (m_next_draw_pos + 1) % total;
    return m_next_draw_pos;
}

// Takes a tile from the far end of the wall and returns its id, or -1 if none can be had. Unlike
// DrawTile it leaves the kong marker, the claim marks and the head position alone.
int CMJGameLogic::DrawFromTail(int chair)
{
    if (!ValidSeat(chair) || IsWallEmptyB() || m_card_array.empty()) {
        return -1;
    }
    const int total = static_cast<int>(m_card_array.size());
    int skipped = 0;
    int position = MJ_TailDrawPosition(m_wall_start, m_indicator_pos, total, &m_tail_counter, &skipped);
    // A skipped indicator is burnt when the tail takes the wall tile beside it.
    if (skipped && m_indicator_pos >= 0 && m_card_array[static_cast<std::size_t>(position)].state == 0) {
        CardRecord& indicator = m_card_array[static_cast<std::size_t>(m_indicator_pos)];
        if (indicator.state == 0) {
            indicator.state = kStateDiscarded;
            indicator.owner = chair;
        }
    }
    // Only a tile still in the wall is taken: step on to the next such place, never into a hand.
    int tries = 0;
    // The try counter limits the search to one full circle, so it ends even if no place qualifies.
    while (tries < total &&
           (m_card_array[static_cast<std::size_t>(position)].state != 0 || position == m_indicator_pos ||
            m_card_array[static_cast<std::size_t>(position)].id < 0)) {
        position = (position + 1) % total;
        ++tries;
    }
    if (tries == total) {
        return -1;
    }
    CardRecord& card = m_card_array[static_cast<std::size_t>(position)];
    card.state = kStateHand;
    card.owner = chair;
    CountCardAt(chair, position);
    ++m_draw_counts[chair];
    return card.id;
}

// The per-chair total always grows, but the run follows one chair only. If chair 2 discards two
// wildcards the run is 2; a wildcard from chair 3 changes neither the run nor its owner, and chair
// 2's next ordinary discard ends it in OnOtherDiscarded.
int CMJGameLogic::OnWildDiscarded(int chair, int)
{
    ++m_wild_discards[Seat(chair)];
    if (m_option_word & kRuleWildDiscardTracking) {
        if (m_wild_discarder == -1) {
            m_wild_discarder = chair;
            m_wild_discard_run = 1;
        } else if (chair == m_wild_discarder) {
            ++m_wild_discard_run;
        }
    }
    return 0;
}

int CMJGameLogic::OnOtherDiscarded(int chair, int)
{
    if ((m_option_word & kRuleWildDiscardTracking) && chair == m_wild_discarder) {
        m_wild_discarder = -1;
        m_wild_discard_run = 0;
    }
    return 0;
}

// Writes a StateSummary straight into out, so the buffer must be at least that large; no size is
// passed in to check.
int CMJGameLogic::FillStateSummary(std::uint8_t* out, int)
{
    auto& s = *reinterpret_cast<StateSummary*>(out);
    std::memcpy(s.game_key, m_game_key, sizeof s.game_key);
    s.games_played = m_games_played;
    s.silver_base = m_silver_base;
    s.base_score = m_base_score;
    s.banker = m_banker;
    s.banker_streak = m_banker_streak;
    s.current_chair = m_current_chair;
    s.status = static_cast<i32>(m_status);
    if (IsPlaying() && CanSelfDrawHu(m_banker, GetFirstHandCard(m_banker))) {
        s.banker_can_win = 8;
    }
    s.first_deal_chair = m_first_deal_chair;
    s.first_play_chair = m_first_play_chair;
    s.wait_seconds = m_cards.wait_seconds;
    s.card_param9 = m_cards.card_param9;
    s.card_param10 = m_cards.card_param10;
    s.deposit_game = m_deposit_game;
    s.all_flag4000 = m_all_flag4000;
    for (int i = 0; i < 4; ++i) {
        s.dice[i] = m_dice[i];
    }
    s.any_chair_mark1 = m_any_chair_mark1;
    // The option bit forbids chi while the field says it is allowed, hence the inversion.
    s.chi_allowed = (m_option_word & kRuleNoChi) ? 0 : 1;
    s.rule20000000 = (m_option_word & kRuleTableBit29) ? 1 : 0;
    s.rule40000000 = (m_option_word & kRuleTableBit30) ? 1 : 0;
    s.rule80000000 = (m_option_word & kRuleTableBit31) ? 1 : 0;
    s.wall_start = m_wall_start;
    s.indicator_pos = m_indicator_pos;
    s.wild_card = m_wild_card;
    s.second_wild_card = m_second_wild_card;
    s.indicator_tile = m_indicator_pos >= 0 ? GetCardIdAt(m_indicator_pos) : -1;
    s.tail_counter = m_tail_counter;
    s.next_draw_pos = m_next_draw_pos;
    s.turn_seconds = m_mj.turn_seconds;
    s.constant_two = 2;
    return 1;
}

// Copies melds, discards and flowers into fixed arrays. Lists are cut to their oldest entries, 6
// melds or 36 tiles, and the counts are cut with them: 40 discards are reported as 36. Unused
// slots and chairs beyond the table are filled with blanks.
int CMJGameLogic::FillMeldBlock(std::uint8_t* out, int)
{
    auto& b = *reinterpret_cast<MeldBlock*>(out);
    // The order of this list decides which slot of the block each meld kind lands in, so readers
    // of the block depend on it.
    const std::array<std::vector<MeldRecord>, 4>* kinds[5] = { &m_pengs, &m_chis, &m_exposed_kongs,
                                                               &m_concealed_kongs, &m_added_kongs };
    for (int k = 0; k < 5; ++k) {
        for (int c = 0; c < 4; ++c) {
            const auto& melds = (*kinds[k])[c];
            const int n = c < m_chair_count ? std::min<int>(static_cast<int>(melds.size()), 6) : 0;
            for (int m = 0; m < 6; ++m) {
                b.kinds[k].melds[c][m] = m < n ? melds[static_cast<std::size_t>(m)] : MeldRecord {};
            }
            b.kinds[k].counts[c] = n;
        }
    }
    for (int c = 0; c < 4; ++c) {
        const int nd = c < m_chair_count ? std::min<int>(static_cast<int>(m_discards[c].size()), 36) : 0;
        const int nf = c < m_chair_count ? std::min<int>(static_cast<int>(m_flowers[c].size()), 36) : 0;
        for (int i = 0; i < 36; ++i) {
            b.discards[c][i] = i < nd ? m_discards[c][static_cast<std::size_t>(i)] : -1;
            b.flowers[c][i] = i < nf ? m_flowers[c][static_cast<std::size_t>(i)] : -1;
        }
        b.discard_counts[c] = nd;
        b.flower_counts[c] = nf;
    }
    return 1;
}

// The base layer fills the same buffer first, then the mahjong fields are added. If the buffer is
// too small for the whole record it returns 0, with the base part already done.
int CMJGameLogic::FillTableInfo(std::uint8_t* out, int size, int chair, int flag)
{
    CCardGameLogic::FillTableInfo(out, size, chair, flag);
    if (size < static_cast<int>(sizeof(MJInfoRecord))) {
        return 0;
    }
    auto& r = *reinterpret_cast<MJInfoRecord*>(out);
    r.turn_seconds = m_mj.turn_seconds;
    r.claim_param = m_mj.claim_param;
    r.hu_pattern_word = static_cast<i32>(m_mj.hu_pattern_word);
    r.bonus_option_word = static_cast<i32>(m_mj.bonus_option_word);
    r.any_chair_mark1 = m_any_chair_mark1;
    r.banker_streak = m_banker_streak;
    r.second_wild_card = m_second_wild_card;
    r.head_count = m_head_count;
    r.tail_counter = m_tail_counter;
    r.next_draw_pos = m_next_draw_pos;
    for (int c = 0; c < 4; ++c) {
        r.claim_options[c] = m_claim_options[c];
        r.only_claimant_marks[c] = m_only_claimant_marks[c];
        r.wild_discards[c] = m_wild_discards[c];
        for (int d = 0; d < 4; ++d) {
            // The 4 by 4 tables are flattened row by row, so entry [2][3] goes to index 11.
            r.peng_matrix[c * 4 + d] = m_peng_matrix[c][d];
            r.chi_matrix[c * 4 + d] = m_chi_matrix[c][d];
            r.kong_matrix[c * 4 + d] = m_kong_matrix[c][d];
        }
    }
    r.pending_kong_tile = m_pending_kong_tile;
    r.pending_kong_owner = m_pending_kong_owner;
    r.pending_kong_source = m_pending_kong_source;
    r.wild_discarder = m_wild_discarder;
    r.wild_discard_run = m_wild_discard_run;
    r.kong_marker = m_kong_marker;
    FillMeldBlock(reinterpret_cast<std::uint8_t*>(&r.melds), 0);
    return 1;
}

} // namespace rules
