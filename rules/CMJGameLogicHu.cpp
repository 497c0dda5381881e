// Hu requests, the best-arrangement search, the bonus checks, the settlement of a won hand and the
// mahjong result record.
#include "rules/CMJGameLogic.h"

#include "rules/MJClaim.h"
#include "rules/MJWait.h"

#include <cstring>

namespace rules {

// The byte buffer is viewed as an MJResultRecord, so it must be large enough and aligned for one.
// Four chairs are filled in however many play. Hu markers are copied as they are, but only a
// marker above zero sets the winner flag, so -1000 gives 0. The base class fills its part last, in
// the same buffer.
int CMJGameLogic::FillResult(std::uint8_t* out, int x, int y)
{
    auto& r = *reinterpret_cast<MJResultRecord*>(out);
    for (int c = 0; c < 4; ++c) {
        r.exposed_kongs[c] = static_cast<i32>(m_exposed_kongs[c].size());
        r.concealed_kongs[c] = static_cast<i32>(m_concealed_kongs[c].size());
        r.added_kongs[c] = static_cast<i32>(m_added_kongs[c].size());
        r.flower_counts[c] = static_cast<i32>(m_flowers[c].size());
        r.hu_markers[c] = m_hu_markers[c];
        r.winner_flags[c] = m_hu_markers[c] > 0 ? 1 : 0;
    }
    r.source = m_hu_summary.source;
    r.first_winner = m_hu_summary.first_winner;
    r.tile = m_hu_summary.tile;
    r.winners = m_hu_summary.winners;
    r.banker_streak = m_banker_streak;
    r.next_banker = DecideNextBanker(out, x);
    return CCardGameLogic::FillResult(out, x, y);
}

// The order matters: SettleResponsiblePayer moves the negative entries it finds in deltas, so
// whatever SettleExtra adds afterwards stays with its own chair. A draw, or a hand with no
// recorded winner, goes straight to SettleExtra.
int CMJGameLogic::SettleScores(std::uint8_t* result, int x, int y, i32* deltas)
{
    if (!(m_result_kind & kResultDraw) && m_hu_summary.first_winner >= 0) {
        SettleHu(result, x, y, deltas);
        if (m_option_word & kRuleResponsiblePayer) {
            SettleResponsiblePayer(result, x, y, deltas);
        }
    }
    SettleExtra(result, x, y, deltas);
    return 0;
}

// The arguments are ignored and the question is put about the banker: the answer is 1 when the
// hand is no draw, a winner is recorded and the banker's own marker is above zero. With banker 2
// and a win by chair 3 alone it is 0.
int CMJGameLogic::IsOnWinningSide(const std::uint8_t*, int, int)
{
    return (!(m_result_kind & kResultDraw) && m_hu_summary.first_winner >= 0 && ValidSeat(m_banker) &&
            m_hu_markers[m_banker] > 0)
               ? 1
               : 0;
}

// With a base score of 2 and a silver base of 100, a delta of -3 becomes -6 and -300. When
// m_silver_base is 0 silverChanges is not written at all, so the caller has to set it beforehand.
int CMJGameLogic::ScaleScoreChanges(std::uint8_t* result, int, i32* scoreChanges, i32* silverChanges)
{
    const auto& r = *reinterpret_cast<const GameResultRecord*>(result);
    for (int c = 0; c < m_chair_count; ++c) {
        scoreChanges[c] = r.deltas[c] * m_base_score;
        if (m_silver_base) {
            silverChanges[c] = m_silver_base * r.deltas[c];
        }
    }
    return 0;
}

// A draw passes the banker on, even though nobody beat the banker. After a win the banker stays if
// among the winners: banker 2 stays with markers on 2 and 3, and passes on with a marker on 3
// alone. With no draw and no recorded winner the answer is chair 0, whoever was banker.
int CMJGameLogic::DecideNextBanker(const std::uint8_t*, int)
{
    if (m_result_kind & kResultDraw) {
        return GetNextChair(m_banker);
    }
    if (m_hu_summary.first_winner < 0) {
        return 0;
    }
    return m_hu_markers[Seat(m_banker)] > 0 ? m_banker : GetNextChair(m_banker);
}

bool CMJGameLogic::AcceptsHuRequest(const MJRequest& request) const
{
    return !(m_status & kStatusHandOver) && ValidSeat(request.chair()) && ValidSeat(request.source()) &&
           ValidTile(request.tile());
}

// The mode bits are tried in a fixed order, rob kong, then discard, then self-drawn, so a word
// with several bits counts as the first of them. ExecHu uses the same order; if the two differed,
// a request could be checked as one kind of win and carried out as another. Word 7 is compared for
// equality, so a kong word with further bits is refused.
int CMJGameLogic::CheckHuRequest(MJRequest& request)
{
    if (!AcceptsHuRequest(request)) {
        return 0;
    }
    const int chair = request.chair();
    const int source = request.source();
    const int tile = request.tile();
    const int mode = request.v[6];
    if (mode & kHuRobKong) {
        switch (request.v[7]) {
        case kKongExposed:
            return CheckRobMingGang(chair, source, tile);
        case kKongAdded:
            return CheckRobBuGang(chair, source, tile);
        default:
            return 0;
        }
    }
    if (mode & kHuOnDiscard) {
        return CheckHuOnDiscard(chair, source, tile);
    }
    if (mode & kHuSelfDrawn) {
        return CheckSelfDrawnHu(chair, source, tile);
    }
    return 0;
}

// The kong is still pending here: its tile must still lie as a discard of `source`, which ends
// once ExecMingGang sets kStateKongClaimed. The pending fields tie the claim to that one kong, and
// its owner cannot rob it.
int CMJGameLogic::CheckRobMingGang(int chair, int source, int tile)
{
    if (!(m_option_word & kRuleRobExposedKong) || !(m_status & kStatusClaimsOpen) ||
        !(m_status & kStatusRobMingGang) || !IsDiscardOf(source, tile) || tile != m_pending_kong_tile ||
        source != m_pending_kong_source || chair == m_pending_kong_owner) {
        return 0;
    }
    MJHuResult scratch;
    return CheckHuCounts(chair, tile, &scratch, kHuRobKong);
}

// For an added kong the tile is still in the owner's hand and the owner still has the turn, so the
// status is must-discard where the exposed case wants claims open. SetPendingKong has stored the
// owner as the source, so `source` has to name that chair.
int CMJGameLogic::CheckRobBuGang(int chair, int source, int tile)
{
    if (!(m_option_word & kRuleRobAddedKong) || !(m_status & kStatusMustDiscard) ||
        !(m_status & kStatusRobBuGang) || !IsCardInHand(source, tile) || tile != m_pending_kong_tile ||
        source != m_pending_kong_source || chair == m_pending_kong_owner) {
        return 0;
    }
    MJHuResult scratch;
    return CheckHuCounts(chair, tile, &scratch, kHuRobKong);
}

int CMJGameLogic::CheckHuOnDiscard(int chair, int source, int tile)
{
    if (!(m_status & kStatusClaimsOpen) || !IsDiscardOf(source, tile) || chair == source) {
        return 0;
    }
    MJHuResult scratch;
    return CheckHuCounts(chair, tile, &scratch, kHuOnDiscard);
}

// The winning tile is already in the hand, so source and chair are the same. HandCountsBeforeDraw
// takes the tile out of the counts again before the win test.
int CMJGameLogic::CheckSelfDrawnHu(int chair, int source, int tile)
{
    if (chair != m_current_chair || chair != source || !(m_status & kStatusMustDiscard) ||
        !IsCardInHand(source, tile)) {
        return 0;
    }
    MJHuResult scratch;
    return CheckHuCounts(chair, tile, &scratch, kHuSelfDrawn);
}

// Works like a transaction: the Hu methods write straight into the live markers, results and
// summary, and the saved copies are put back when no chair wins. The results need saving too,
// because FindBestHu sets mode bits in the result it is given before it knows whether the hand
// wins.
int CMJGameLogic::ExecHu(const MJRequest& request)
{
    const std::array<std::int32_t, 4> savedMarkers = m_hu_markers;
    const std::array<MJHuResult, 4> savedResults = m_hu_results;
    const HuSummary savedSummary = m_hu_summary;
    m_hu_markers.fill(0);
    const int chair = request.chair();
    const int source = request.source();
    const int tile = request.tile();
    const int mode = request.v[6];
    int answer = 0;
    if (mode & kHuRobKong) {
        answer = request.v[7] == kKongExposed
                     ? HuOnRobMingGang(chair, source, tile)
                     : (request.v[7] == kKongAdded ? HuOnRobBuGang(chair, source, tile) : 0);
    } else if (mode & kHuOnDiscard) {
        answer = HuOnDiscard(chair, source, tile);
    } else if (mode & kHuSelfDrawn) {
        answer = HuSelfDrawn(chair, source, tile);
    }
    // The marks are cleared only now because HuOnRobMingGang still reads m_pending_kong_owner.
    // After a failed claim they stay, so the other chairs keep their options on the tile.
    if (answer > 0) {
        ClearClaimMarks();
        ClearChairClaimMarks();
        return answer;
    }
    m_hu_markers = savedMarkers;
    m_hu_results = savedResults;
    m_hu_summary = savedSummary;
    return 0;
}

// Several claims on one tile: unless the rules let all of them win, only the first claimant after
// `source` in turn order keeps the win.
int CMJGameLogic::KeepFirstHuAfter(int source, int count)
{
    if (count <= 1 || (m_option_word & kRuleSeveralWinners)) {
        return count;
    }
    int winner = -1;
    // If the turn runs 0, 1, 2, 3 and round again, source 2 with markers on 0 and 1 is searched as
    // 3, 0, 1: chair 0 keeps the win and chair 1's marker is zeroed. The entries in m_hu_results
    // are not cleared, so readers have to go by the markers.
    for (int c = GetNextChair(source); c != source; c = GetNextChair(c)) {
        if (m_hu_markers[c] > 0) {
            winner = c;
            break;
        }
    }
    for (int c = 0; c < m_chair_count; ++c) {
        if (c != winner && m_hu_markers[c] > 0) {
            m_hu_markers[c] = 0;
        }
    }
    return 1;
}

// With several winners, first_winner is the lowest chair number and not the nearest in turn order:
// source 2 with winners 3 and 0 records 0. It has to run after KeepFirstHuAfter, or a claimant who
// lost out could be recorded. A count of 0 leaves the previous summary as it was.
void CMJGameLogic::RecordHuSummary(int tile, int source, int count)
{
    if (count <= 0) {
        return;
    }
    m_hu_summary.tile = tile;
    m_hu_summary.source = source;
    m_hu_summary.winners = count;
    for (int c = 0; c < m_chair_count; ++c) {
        if (m_hu_markers[c] > 0) {
            m_hu_summary.first_winner = c;
            break;
        }
    }
}

// The requesting chair is ignored: every chair but the source is evaluated, since one discard can
// complete several hands and KeepFirstHuAfter must see all the markers before it picks one.
int CMJGameLogic::HuOnDiscard(int, int source, int tile)
{
    int count = 0;
    for (int c = 0; c < m_chair_count; ++c) {
        if (c == source) {
            continue;
        }
        m_hu_markers[c] = EvaluateHu(c, tile, &m_hu_results[c], kHuOnDiscard);
        count += m_hu_markers[c] > 0 ? 1 : 0;
    }
    count = KeepFirstHuAfter(source, count);
    RecordHuSummary(tile, source, count);
    return count;
}

// The kong's owner is passed over along with the discarder, and the summary then names the owner
// as the source of the win: for a discard by 1 that chair 3 wanted to kong, it records 3. The turn
// order for picking a winner still starts at the discarder.
int CMJGameLogic::HuOnRobMingGang(int, int source, int tile)
{
    int count = 0;
    for (int c = 0; c < m_chair_count; ++c) {
        if (c == source || c == m_pending_kong_owner) {
            continue;
        }
        m_hu_markers[c] = EvaluateHu(c, tile, &m_hu_results[c], kHuRobKong);
        count += m_hu_markers[c] > 0 ? 1 : 0;
    }
    count = KeepFirstHuAfter(source, count);
    RecordHuSummary(tile, m_pending_kong_owner, count);
    return count;
}

// SetPendingKong stores the same chair as source and owner of an added kong, so both exclusions in
// the shared method fall on that one chair and the rest of the work is the same.
int CMJGameLogic::HuOnRobBuGang(int x, int source, int tile)
{
    return HuOnRobMingGang(x, source, tile);
}

int CMJGameLogic::HuSelfDrawn(int chair, int, int tile)
{
    if (!ValidSeat(chair)) {
        return 0;
    }
    m_hu_markers[chair] = EvaluateHu(chair, tile, &m_hu_results[chair], kHuSelfDrawn);
    if (m_hu_markers[chair] > 0) {
        m_hu_summary.first_winner = chair;
        m_hu_summary.winners = 1;
        m_hu_summary.tile = tile;
        return 1;
    }
    return 0;
}

// A tile of -1 means there is none to win on, and it is stopped here before HandCountsBeforeDraw
// looks up its kind.
int CMJGameLogic::CanSelfDrawHu(int chair, int tile)
{
    if (tile == -1) {
        return 0;
    }
    MJHuResult scratch;
    return CheckHuCounts(chair, tile, &scratch, kHuSelfDrawn);
}

// The win tests take the counts and the winning tile apart. A self-drawn tile is already in the
// hand, so one is taken off: three of its kind become two, and the tile is passed beside them. In
// the other modes it lies outside the hand and the counts stay as they are. The change is made in
// a copy, and the kind is tested before it is used as an index.
MJTileCounts CMJGameLogic::HandCountsBeforeDraw(int chair, int tile, int mode) const
{
    MJTileCounts counts = HandCounts(chair);
    if (mode & kHuSelfDrawn) {
        const MJTileKind kind = MJ_GetTileKind(tile, m_option_word);
        if (MJ_IsCountKind(kind) && counts[kind] > 0) {
            --counts[kind];
        }
    }
    return counts;
}

int CMJGameLogic::CheckHuCounts(int chair, int tile, MJHuResult* result, int mode)
{
    const MJTileCounts counts = HandCountsBeforeDraw(chair & kChairOfWord, tile, mode);
    return MJ_CheckHu(counts, tile, m_wild_card, m_second_wild_card, m_option_word, m_mj.hu_pattern_word,
                      result, static_cast<MJHuMode>(mode));
}

// Unlike CheckHuCounts, this also passes on what the chair's melds permit, because patterns that
// span the whole hand have to hold for the melds as well. Callers read the answer through
// kHuFound.
int CMJGameLogic::CheckHuAnyCounts(int chair, int tile, MJHuResult* result, int mode)
{
    const MJTileCounts counts = HandCountsBeforeDraw(chair & kChairOfWord, tile, mode);
    return MJ_CheckHuAnyPattern(counts, tile, m_wild_card, m_second_wild_card, m_option_word,
                                m_mj.hu_pattern_word, result, static_cast<MJHuMode>(mode),
                                GetMeldPatternState(chair & kChairOfWord));
}

int CMJGameLogic::FindBestHu(int chair, int tile, MJHuResult* result, int mode)
{
    const MJTileCounts counts = HandCountsBeforeDraw(chair, tile, mode);
    // The kind of win is stored in the result itself, since GetHuResultFlags later reads it from
    // this word and no mode is kept elsewhere.
    result->flags[0] |= mode & kHuModeBits;
    using Test = MJWaitTest;
    static constexpr Test kTests[] = { MJ_WaitWildPair,      MJ_WaitPair,         MJ_WaitTriplet,
                                       MJ_WaitMiddle,        MJ_WaitEdge,         MJ_WaitTwoSided,
                                       MJ_CheckHuSevenPairs, MJ_CheckHuUnrelated, MJ_CheckHuSevenHonours };
    int best = 0;
    MJHuResult bestResult;
    auto consider = [&](MJHuResult& scratch) {
        MJ_MergeHuResult(&scratch, result);
        const int value = CheckBonuses(chair, tile, &scratch, mode);
        if (value > best) {
            best = value;
            bestResult = scratch;
        }
    };
    for (Test test : kTests) {
        // Each test gets a fresh scratch, so what one arrangement has filled in cannot leak into
        // the next.
        MJHuResult scratch;
        if (test(counts, tile, m_wild_card, m_second_wild_card, m_option_word, m_mj.hu_pattern_word, &scratch,
                 static_cast<MJHuMode>(mode))) {
            consider(scratch);
        }
    }
    // All-honours and all-258 are judged with the melds included, so these two tests take the
    // allowance as a further argument and do not fit the signature of the table above.
    const int allowance = GetMeldPatternState(chair);
    {
        MJHuResult scratch;
        if (MJ_CheckHuAllHonours(counts, tile, m_wild_card, m_second_wild_card, m_option_word,
                                 m_mj.hu_pattern_word, &scratch, static_cast<MJHuMode>(mode), allowance)) {
            consider(scratch);
        }
    }
    {
        MJHuResult scratch;
        if (MJ_CheckHuAll258(counts, tile, m_wild_card, m_second_wild_card, m_option_word,
                             m_mj.hu_pattern_word, &scratch, static_cast<MJHuMode>(mode), allowance)) {
            consider(scratch);
        }
    }
    if (best > 0) {
        *result = bestResult;
    }
    return best;
}

int CMJGameLogic::EvaluateHu(int chair, int tile, MJHuResult* result, int mode)
{
    return FindBestHu(chair, tile, result, mode);
}

// Each row joins a bit of hu_pattern_word to its check, so a rule set switches a bonus by that
// bit, and a new bonus needs a bit and a row. The checks leave their findings in flags[0] through
// Mark, and the values they return are not used here. The wild discarder check stands apart
// because its switch is in bonus_option_word and it also needs the armed flag in flags[1].
int CMJGameLogic::CheckBonuses(int chair, int tile, MJHuResult* result, int mode)
{
    using Check = int (CMJGameLogic::*)(int, int, MJHuResult*, int);
    struct Entry
    {
        std::uint32_t bit;
        Check check;
    };
    static const Entry kChecks[] = {
        { kBonusHeavenly, &CMJGameLogic::CheckHeavenlyWin },
        { kBonusEarthly, &CMJGameLogic::CheckEarthlyWin },
        { kBonusBanker, &CMJGameLogic::CheckBankerWin },
        { kBonusAllTriplets, &CMJGameLogic::CheckAllTriplets },
        { kBonusPureSuit, &CMJGameLogic::CheckPureSuit },
        { kBonusSuitWithHonours, &CMJGameLogic::CheckSuitWithHonours },
        { kBonusAllHonours, &CMJGameLogic::CheckAllHonours },
        { kBonusNoWild, &CMJGameLogic::CheckNoWild },
        { kBonusWildsNatural, &CMJGameLogic::CheckWildsNatural },
        { kBonusThreeWilds, &CMJGameLogic::CheckThreeWilds },
        { kBonusFourWilds, &CMJGameLogic::CheckFourWilds },
        { kBonusAfterKong, &CMJGameLogic::CheckWinAfterKong },
        { kBonusLastTileHand, &CMJGameLogic::CheckLastTileHand },
        { kBonusLastWallTile, &CMJGameLogic::CheckLastWallTile },
        { kBonusConcealedHand, &CMJGameLogic::CheckConcealedHand },
        { kBonusAllExposed, &CMJGameLogic::CheckAllExposedWin },
    };
    for (const Entry& e : kChecks) {
        if (m_mj.hu_pattern_word & e.bit) {
            (this->*e.check)(chair, tile, result, mode);
        }
    }
    if ((m_mj.bonus_option_word & kBonusOptionWildDiscarder) == kBonusOptionWildDiscarder &&
        (result->flags[1] & kWildDiscarderArmed)) {
        CheckWildDiscarderBonus(chair, tile, result, mode);
    }
    return 0;
}

// Rebuilds m_result_kind from zero, so a draw bit set before is lost. The mode is read from the
// last winner alone, which is enough because chairs that win in one ExecHu share the same mode.
// With no winner the answer is 0.
int CMJGameLogic::GetHuResultFlags()
{
    m_result_kind = 0;
    int last = -1;
    int count = 0;
    for (int c = 0; c < m_chair_count; ++c) {
        if (m_hu_markers[c] > 0) {
            last = c;
            ++count;
        }
    }
    if (last >= 0) {
        const int word = m_hu_results[last].flags[0];
        m_result_kind |= (word & kHuOnDiscard) ? kResultHuOnDiscard : 0;
        m_result_kind |= (word & kHuSelfDrawn) ? kResultSelfDrawn : 0;
        m_result_kind |= (word & kHuRobKong) ? kResultRobKong : 0;
        m_result_kind |= count > 1 ? kResultSeveralWinners : 0;
    }
    return m_result_kind;
}

int CMJGameLogic::GetHuReplyCode(int chair) const
{
    return HuMarker(chair) == -1000 ? 229100 : 10100;
}

int CMJGameLogic::SettleHu(std::uint8_t*, int, int, i32*)
{
    return 0;
}

// Looks for a chair tied to the winner by at least three claimed tiles in one direction; two pengs
// and a chi make 3, while two each way do not count. `from` is what c took from the winner, `to`
// what the winner took from c. The first such chair after the winner in turn order pays and the
// search ends; -1 means there is none.
int CMJGameLogic::SettleResponsiblePayer(std::uint8_t* result, int, int, i32* deltas)
{
    const int winner = m_hu_summary.first_winner;
    if (!ValidSeat(winner)) {
        return -1;
    }
    for (int c = GetNextChair(winner); c != winner; c = GetNextChair(c)) {
        const int from = m_peng_matrix[winner][c] + m_chi_matrix[winner][c] + m_kong_matrix[winner][c];
        const int to = m_peng_matrix[c][winner] + m_chi_matrix[c][winner] + m_kong_matrix[c][winner];
        if (from < 3 && to < 3) {
            continue;
        }
        // Only losses move to the payer, so the deltas keep their zero sum.
        for (int o = 0; o < m_chair_count; ++o) {
            // With deltas 9, -3, -3, -3, winner 0 and payer 1, chair 1 ends at -9 and chairs 2 and
            // 3 at 0. A positive entry is not touched, so a second winner keeps its gain.
            if (o != c && o != winner && deltas[o] < 0) {
                deltas[c] += deltas[o];
                deltas[o] = 0;
            }
        }
        const LogicPlayer* payer = ChairPlayer(c);
        reinterpret_cast<MJResultRecord*>(result)->payer_user_id = payer ? payer->user_id : 0;
        return c;
    }
    return -1;
}

// Slot 4 + c is written only if chair c can win, so the caller has to clear `out` first and give
// it room for 4 + m_chair_count words. Slots 0 to 3 repeat the request and are filled even when
// the count is 0.
int CMJGameLogic::ListHuClaimants(const MJRequest& request, std::int32_t* out)
{
    int count = 0;
    for (int c = 0; c < m_chair_count; ++c) {
        if (c == request.chair() || c == request.source()) {
            continue;
        }
        MJHuResult scratch;
        const int r = CheckHuAnyCounts(c, request.tile(), &scratch, kHuRobKong);
        if (r & kHuFound) {
            out[4 + c] = r;
            ++count;
        }
    }
    out[0] = request.chair();
    out[1] = request.source();
    out[2] = request.tile();
    out[3] = request.v[9];
    return count;
}

int CMJGameLogic::CountNonZero5(const std::int32_t* values) const
{
    int n = 0;
    for (int i = 0; i < 5; ++i) {
        n += values[i] != 0 ? 1 : 0;
    }
    return n;
}

// Dividing the kind by the stride gives the suit: with a stride of 10, kind 27 is in suit 2. If
// the caller asks for it and the rule is on, a tile of the substitute kind is judged as the first
// wild kind. CheckPureSuit asks for this, the two honours checks do not.
int CMJGameLogic::GetKindSuit(int kind, int useSubstitute) const
{
    if (useSubstitute && (m_option_word & kRuleSubstituteNatural) &&
        kind == MJ_GetSubstituteKind(m_wild_card, m_second_wild_card, m_option_word)) {
        MJTileKind k1 = 0;
        MJTileKind k2 = 0;
        MJ_GetWildKinds(m_wild_card, m_second_wild_card, m_option_word, &k1, &k2);
        kind = k1;
    }
    return kind / m_cards.kind_stride;
}

// Clears the counts, whereas CountMeldSuits adds to what is there, so a caller that wants both
// must run this one first; the other way round the melds would be lost. Kinds of 0 or below are
// passed over, and suits outside 0 to 4 are not counted.
int CMJGameLogic::CountHuSuits(int, int, const MJHuResult* result, int, int useSubstitute,
                               std::int32_t* counts) const
{
    for (int i = 0; i < 5; ++i) {
        counts[i] = 0;
    }
    for (int m = 0; m < result->meld_count && m < kHuMelds; ++m) {
        for (int kind : result->melds[m].kinds) {
            if (kind > 0) {
                const int suit = GetKindSuit(kind, useSubstitute);
                if (suit >= 0 && suit < 5) {
                    ++counts[suit];
                }
            }
        }
    }
    return 1;
}

// Adds one for a whole meld where CountHuSuits adds one for each tile, so the combined numbers say
// no more than zero or not zero, which is how CountNonZero5 reads them. The first tile stands for
// its meld.
int CMJGameLogic::CountMeldSuits(int chair, int useSubstitute, std::int32_t* counts) const
{
    const std::vector<MeldRecord>* groups[] = { &m_pengs[Seat(chair)], &m_chis[Seat(chair)],
                                                &m_exposed_kongs[Seat(chair)],
                                                &m_concealed_kongs[Seat(chair)],
                                                &m_added_kongs[Seat(chair)] };
    for (const auto* group : groups) {
        for (const MeldRecord& meld : *group) {
            const int kind = meld.tiles[0] >= 0 ? GetCardKind(meld.tiles[0]) : 0;
            if (kind > 0) {
                const int suit = GetKindSuit(kind, useSubstitute);
                if (suit >= 0 && suit < 5) {
                    ++counts[suit];
                }
            }
        }
    }
    return 1;
}

int CMJGameLogic::CountMeldsOf(int chair) const
{
    const int c = Seat(chair);
    return static_cast<int>(m_pengs[c].size() + m_chis[c].size() + m_exposed_kongs[c].size() +
                            m_concealed_kongs[c].size() + m_added_kongs[c].size());
}

// Concealed kongs count here too, so 0 means that the chair has no meld of any kind.
int CMJGameLogic::HasExposedMelds(int chair) const
{
    return CountMeldsOf(chair) > 0 ? 1 : 0;
}

// A chair with no melds gets 0, though no tile of it breaks the pattern. Slots holding -1 are
// passed over, so a three-tile meld is judged by its three tiles.
int CMJGameLogic::AreMeldsAll258(int chair) const
{
    if (!HasExposedMelds(chair)) {
        return 0;
    }
    const int c = Seat(chair);
    const std::vector<MeldRecord>* groups[] = { &m_pengs[c], &m_chis[c], &m_exposed_kongs[c],
                                                &m_concealed_kongs[c], &m_added_kongs[c] };
    for (const auto* group : groups) {
        for (const MeldRecord& meld : *group) {
            for (int id : meld.tiles) {
                if (id != -1 && !MJ_Is258Kind(GetCardKind(id))) {
                    return 0;
                }
            }
        }
    }
    return 1;
}

// Two answers must be kept apart: 0 means there are no melds and nothing is ruled out,
// kMeldsNeitherPattern means there are melds and they fit neither pattern. Index 3 is the honours
// group: counts of 0, 0, 0, 2, 0 are honours only, 0, 1, 0, 1, 0 are not.
int CMJGameLogic::GetMeldPatternState(int chair) const
{
    if (!HasExposedMelds(chair)) {
        return 0;
    }
    std::int32_t counts[5] = {};
    CountMeldSuits(chair, 0, counts);
    const bool honoursOnly = CountNonZero5(counts) == 1 && counts[3] != 0;
    const bool all258 = AreMeldsAll258(chair) != 0;
    if (honoursOnly && all258) {
        return kAllowanceHonours | kAllowance258;
    }
    if (honoursOnly) {
        return kAllowanceHonours;
    }
    if (all258) {
        return kAllowance258;
    }
    return kMeldsNeitherPattern;
}

namespace {

// These types stand for a hand taken as one pattern and not split into sets. The suit checks work
// from the kinds of separate melds, so they turn such a result away before counting.
bool HasSpecialFirstMeld(const MJHuResult* result)
{
    if (result->meld_count <= 0) {
        return false;
    }
    const int type = result->melds[0].type;
    return type == kMeldUnrelated || type == kMeldSevenHonours || type == kMeldAllHonours ||
           type == kMeldAll258;
}

// Returns the bit it has set, so a check can mark the result and answer nonzero in one expression.
int Mark(MJHuResult* result, std::uint32_t bit)
{
    result->flags[0] |= static_cast<std::int32_t>(bit);
    return static_cast<int>(bit);
}

} // namespace

// Looks at the whole table: one discard or one meld of any chair, concealed kongs included, means
// the opening moment is over. Flowers matter only for the banker, the one chair that can earn
// this.
int CMJGameLogic::CheckHeavenlyWin(int chair, int, MJHuResult* result, int)
{
    for (int c = 0; c < m_chair_count; ++c) {
        if (CountMeldsOf(c) || !m_discards[c].empty()) {
            return 0;
        }
    }
    return (chair == m_banker && m_flowers[Seat(m_banker)].empty()) ? Mark(result, kBonusHeavenly) : 0;
}

// Judged by the winner's own record, so melds and discards of other chairs do not spoil it. No
// draw yet and a win on a discard qualifies, and so does a first draw that wins; a self-drawn win
// with a draw count of 2 does not.
int CMJGameLogic::CheckEarthlyWin(int chair, int, MJHuResult* result, int)
{
    const int c = Seat(chair);
    if (chair == m_banker || CountMeldsOf(c) || !m_flowers[c].empty() || !m_discards[c].empty()) {
        return 0;
    }
    const bool early = (m_draw_counts[c] == 0 && (result->flags[0] & kHuOnDiscard)) ||
                       (m_draw_counts[c] == 1 && (result->flags[0] & kHuSelfDrawn));
    return early ? Mark(result, kBonusEarthly) : 0;
}

int CMJGameLogic::CheckBankerWin(int chair, int, MJHuResult* result, int)
{
    return chair == m_banker ? Mark(result, kBonusBanker) : 0;
}

// Of the melds on the table only a chi can break the pattern, so pengs and kongs are not looked
// at. In the hand, triplets and fours with one pair pass, while a second pair fails, as it would
// for seven pairs.
int CMJGameLogic::CheckAllTriplets(int chair, int, MJHuResult* result, int)
{
    if (!m_chis[Seat(chair)].empty()) {
        return 0;
    }
    int pairs = 0;
    for (int m = 0; m < result->meld_count && m < kHuMelds; ++m) {
        const int type = result->melds[m].type;
        if (type == kMeldPair) {
            ++pairs;
        } else if (type != kMeldTriplet && type != kMeldFour) {
            return 0;
        }
    }
    return pairs <= 1 ? Mark(result, kBonusAllTriplets) : 0;
}

// A substitute tile is counted in the suit of the wild it stands for. Counts of 0, 11, 0, 0, 0
// pass; 0, 0, 0, 11, 0 are also a single group but fail on index 3, which CheckAllHonours deals
// with.
int CMJGameLogic::CheckPureSuit(int chair, int tile, MJHuResult* result, int)
{
    if (HasSpecialFirstMeld(result)) {
        return 0;
    }
    std::int32_t counts[5] = {};
    CountHuSuits(chair, tile, result, 0, 1, counts);
    CountMeldSuits(chair, 1, counts);
    return (CountNonZero5(counts) == 1 && counts[3] == 0 && counts[4] == 0) ? Mark(result, kBonusPureSuit)
                                                                            : 0;
}

// Needs two groups with honours as one of them: 0, 9, 0, 5, 0 passes, 9, 5, 0, 0, 0 fails because
// counts[3] is 0.
int CMJGameLogic::CheckSuitWithHonours(int chair, int tile, MJHuResult* result, int)
{
    if (HasSpecialFirstMeld(result)) {
        return 0;
    }
    std::int32_t counts[5] = {};
    CountHuSuits(chair, tile, result, 0, 0, counts);
    CountMeldSuits(chair, 0, counts);
    return (CountNonZero5(counts) == 2 && counts[3] != 0) ? Mark(result, kBonusSuitWithHonours) : 0;
}

int CMJGameLogic::CheckAllHonours(int chair, int tile, MJHuResult* result, int)
{
    if (HasSpecialFirstMeld(result)) {
        return 0;
    }
    std::int32_t counts[5] = {};
    CountHuSuits(chair, tile, result, 0, 0, counts);
    CountMeldSuits(chair, 0, counts);
    return (CountNonZero5(counts) == 1 && counts[3] != 0) ? Mark(result, kBonusAllHonours) : 0;
}

// The counts do not include the winning tile, even a self-drawn one, so it is tested on its own;
// without that, a wild that completes the hand would go unnoticed. Both totals from
// MJ_CountWildInCounts have to be zero.
int CMJGameLogic::CheckNoWild(int chair, int tile, MJHuResult* result, int mode)
{
    if (!(m_option_word & kRuleWilds)) {
        return 0;
    }
    const MJTileCounts counts = HandCountsBeforeDraw(chair, tile, mode);
    int extra = 0;
    const int wilds = MJ_CountWildInCounts(counts, m_wild_card, m_second_wild_card, m_option_word, &extra);
    if (wilds + extra > 0 || MJ_IsWildTile(tile, m_wild_card, m_second_wild_card, m_option_word)) {
        return 0;
    }
    return Mark(result, kBonusNoWild);
}

int CMJGameLogic::CheckWildsNatural(int chair, int tile, MJHuResult* result, int mode)
{
    if (!(m_option_word & kRuleWilds)) {
        return 0;
    }
    // A hand that qualifies as having no wilds is turned away, so the two bonuses exclude each
    // other. The probe takes the mark that CheckNoWild sets, which would otherwise end up in the
    // caller's result.
    MJHuResult probe;
    if (CheckNoWild(chair, tile, &probe, mode)) {
        return 0;
    }
    const int first = result->meld_count > 0 ? result->melds[0].type : 0;
    // These patterns have no separate melds to inspect, so the hand is tested again by
    // MJ_CheckHuWildsNatural, with the bit of the pattern found joined to the mode. Its scratch is
    // dropped and only the yes or no is used.
    if (first == kMeldUnrelated || first == kMeldSevenHonours || first == kMeldAllHonours ||
        first == kMeldAll258) {
        const std::uint32_t pattern = first == kMeldUnrelated      ? kPatternUnrelated
                                      : first == kMeldSevenHonours ? kPatternSevenHonours
                                      : first == kMeldAllHonours   ? kPatternAllHonours
                                                                   : kPatternAll258;
        const MJTileCounts counts = HandCountsBeforeDraw(chair, tile, mode);
        MJHuResult scratch;
        return MJ_CheckHuWildsNatural(counts, tile, m_wild_card, m_second_wild_card, m_option_word,
                                      m_mj.hu_pattern_word, &scratch, static_cast<MJHuMode>(mode) | pattern)
                   ? Mark(result, kBonusWildsNatural)
                   : 0;
    }
    if (MJ_CountWildPositions(result) == 0 ||
        MJ_CountNaturalWildMelds(result, m_wild_card, m_second_wild_card, m_option_word) > 0) {
        return Mark(result, kBonusWildsNatural);
    }
    return 0;
}

// Asks for exactly three, so a hand with four wilds gets the mark of CheckFourWilds and not both.
int CMJGameLogic::CheckThreeWilds(int chair, int, MJHuResult* result, int)
{
    return ((m_option_word & kRuleWilds) && CountWildsInHand(chair) == 3) ? Mark(result, kBonusThreeWilds)
                                                                          : 0;
}

int CMJGameLogic::CheckFourWilds(int chair, int, MJHuResult* result, int)
{
    return ((m_option_word & kRuleWilds) && CountWildsInHand(chair) == 4) ? Mark(result, kBonusFourWilds) : 0;
}

// m_kong_marker is one value for the whole table, raised by a kong or flower and reset by a peng
// or chi, so it does not say whose kong it was. The winner must therefore also have a kong or
// flower of their own.
int CMJGameLogic::CheckWinAfterKong(int chair, int, MJHuResult* result, int)
{
    const int c = Seat(chair);
    const bool kongOrFlower = !m_flowers[c].empty() || !m_exposed_kongs[c].empty() ||
                              !m_concealed_kongs[c].empty() || !m_added_kongs[c].empty();
    return (kongOrFlower && m_kong_marker) ? Mark(result, kBonusAfterKong) : 0;
}

// A self-drawn tile is already among the chair's cards, so 2 held means that one tile was waiting.
// On a tile from elsewhere the hand still holds just that one.
int CMJGameLogic::CheckLastTileHand(int chair, int, MJHuResult* result, int mode)
{
    const int held = CountChairCards(chair);
    return held == ((mode & kHuSelfDrawn) ? 2 : 1) ? Mark(result, kBonusLastTileHand) : 0;
}

int CMJGameLogic::CheckLastWallTile(int, int, MJHuResult* result, int mode)
{
    return ((mode & kHuSelfDrawn) && IsWallEmpty()) ? Mark(result, kBonusLastWallTile) : 0;
}

// Writes flags[1] directly, because Mark reaches only flags[0]. The bonus goes to the recorded
// wild discarder alone, and only while the run is on.
int CMJGameLogic::CheckWildDiscarderBonus(int chair, int, MJHuResult* result, int)
{
    if ((m_option_word & kRuleWildDiscardTracking) && chair == m_wild_discarder && m_wild_discard_run) {
        result->flags[1] |= kWildDiscarderBonus;
        return kWildDiscarderBonus;
    }
    return 0;
}

// A concealed kong does not break this bonus, so m_concealed_kongs is not tested, unlike in
// CheckAllExposedWin.
int CMJGameLogic::CheckConcealedHand(int chair, int, MJHuResult* result, int)
{
    const int c = Seat(chair);
    return (m_pengs[c].empty() && m_chis[c].empty() && m_exposed_kongs[c].empty())
               ? Mark(result, kBonusConcealedHand)
               : 0;
}

// The kind of win is read from flags[0] and not from the mode argument, so the mode bits must be
// in the result before this runs. One tile left in hand means the rest lies in melds, and a
// concealed kong among them rules the bonus out.
int CMJGameLogic::CheckAllExposedWin(int chair, int, MJHuResult* result, int)
{
    const int c = Seat(chair);
    return ((result->flags[0] & kHuOnDiscard) && CountChairCards(chair) == 1 && m_concealed_kongs[c].empty())
               ? Mark(result, kBonusAllExposed)
               : 0;
}

} // namespace rules
