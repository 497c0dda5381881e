/*
 * Runs the rules of one four-seat mahjong game on top of CMJGameLogic, covering setup, the wall,
 * the next banker, flower penalties and above all who wins a race for a discard or kong tile.
 * RemoveHandTiles opens each race by resetting m_answered and m_held_priorities. The Check methods
 * then refuse a claim that ranks below one already held, while the Hold methods park a claim for
 * as long as a stronger one may still come. OnChairPass and the Hold methods mark seats as
 * answered, and GetClaimPriority supplies the single scale on which claims are compared.
 */
#include "rules/CQuliGameLogic.h"

#include "platform/Gbk.h"
#include "rules/GameUtil.h"
#include "rules/MJClaim.h"
#include "rules/RulesLog.h"

#include <algorithm>
#include <cstring>

namespace rules {

namespace {

CardParams GameCardParams()
{
    return CardParams {};
}

// turn_seconds is in seconds and also sets the claim deadline: IsClaimWindowOver turns 10 into 10
// * 1000 - 500 = 9500 milliseconds.
MJParams GameMJParams()
{
    MJParams mj;
    mj.turn_seconds = 10;
    mj.claim_param = 100;
    mj.hu_pattern_word = CQuliGameLogic::kPatternWord;
    mj.bonus_option_word = 0;
    return mj;
}

} // namespace

int CQuliGameLogic::TileSuitCallback(MJTileId id, MJRuleFlags flags)
{
    return MJ_DefaultTileSuit(id, flags);
}
int CQuliGameLogic::TileValueCallback(MJTileId id, MJRuleFlags flags)
{
    return MJ_DefaultTileValue(id, flags);
}

MJRuleCallbacks CQuliGameLogic::GameCallbacks()
{
    // The initialiser is positional, so the order here must match the order of the fields in
    // MJRuleCallbacks. The first two entries are static members, which lets them be passed as
    // plain function pointers without an object.
    return MJRuleCallbacks { TileSuitCallback,       TileValueCallback,    MJ_DefaultIsFlowerKind,
                             MJ_DefaultIsHonourKind, MJ_DefaultIsWildKind, MJ_DefaultWildSubstituteKind };
}

CQuliGameLogic::CQuliGameLogic()
    : CQuliGameLogic(-1, -1, 1, 4, kRuleWord, 0, 3, GameCardParams(), GameMJParams(), GameCallbacks())
{
}

CQuliGameLogic::CQuliGameLogic(int logicId, int roomValue, int levelFactor, int chairCount,
                               std::uint32_t optionWord, int reserved, int counterCap,
                               const CardParams& cards, const MJParams& mj, const MJRuleCallbacks& callbacks)
    : CMJGameLogic(logicId, roomValue, levelFactor, chairCount, optionWord, reserved, counterCap, cards, mj,
                   callbacks)
{
    // The steps after this rely on order: Reset puts the per-hand and running state in a known
    // condition, and the rotation and target score are set after it so that nothing in Reset can
    // overwrite them. Seats beyond m_chair_count get a rotation of 0.
    InitFans();
    CQuliGameLogic::Reset(1);
    for (int c = 0; c < 4; ++c) {
        m_rotation[c] = c < m_chair_count ? 100 : 0;
    }
    m_target_score = 100;
}

CQuliGameLogic::~CQuliGameLogic()
{
    CQuliGameLogic::Reset(1);
}

void CQuliGameLogic::InitFans()
{
    struct Fan
    {
        const char* name;
        int value;
    };
    static const Fan kFans[] = {
        { "底分", 2 }, { "碰碰胡", -2 }, { "清一色", -4 }, { "混一色", -2 }, { "七对", -4 }
    };
    for (std::size_t i = 0; i < std::size(kFans); ++i) {
        // The buffer size is passed along because m_fans holds each name in a fixed array. The
        // table index is the fan index, so reordering kFans changes which slot a fan occupies.
        gbk::copy_to(m_fans[i].name, sizeof m_fans[i].name, kFans[i].name);
        m_fans[i].value = kFans[i].value;
    }
}

// Clears the claim and kong state on every call. Score totals, last changes and the kept result
// are wiped only when full is non-zero, so they survive a plain reset between hands.
int CQuliGameLogic::Reset(int full)
{
    CMJGameLogic::Reset(full);
    m_held_priorities.fill(0);
    m_answered.fill(0);
    m_concealed_kong_scores.fill(0);
    m_added_kong_scores.fill(0);
    m_exposed_kong_scores.fill(0);
    // -1 marks a free slot, because 0 is a real chair number. OnPengDone looks for this value when
    // it records a source.
    for (auto& sources : m_claim_sources) {
        std::fill(std::begin(sources), std::end(sources), -1);
    }
    if (full) {
        m_last_score_changes.fill(0);
        m_score_totals.fill(0);
        m_last_silver_changes.fill(0);
        m_silver_totals.fill(0);
        m_first_result_flag = 1;
        m_kept_result = QuliResultRecord {};
        m_kept_seats.fill(SeatResultBlock {});
    }
    return 1;
}

int CQuliGameLogic::CalcDrawStart()
{
    CMJGameLogic::CalcDrawStart();
    for (int c = 0; c < m_chair_count; ++c) {
        // Each replacement draws a new tile that may itself be a flower; the wall bounds the loop.
        for (int guard = 0; guard < m_cards.total_cards; ++guard) {
            // A negative index means the hand holds no more flowers. Each chair is finished before
            // the next one starts, so replacements are drawn in chair order.
            const int flower = FindFlowerInHand(c);
            if (flower < 0) {
                break;
            }
            ReplaceFlower(c, flower);
        }
    }
    return 1;
}

// Turns the dice into a start index in the wall. The first two dice, taken modulo the chair count,
// choose a side relative to the banker; all four, doubled, give the distance along it. With four
// chairs, banker 0, dice 3, 4, 2, 5 and 136 tiles, 7 % 4 = 3 gives side 2, and 28 + 34 = 62.
int CQuliGameLogic::GetWallStartPos()
{
    const int c = m_chair_count;
    const int total = m_cards.total_cards;
    if (total <= 0) {
        return 0;
    }
    const int sum = m_dice[0] + m_dice[1];
    int side = 0;
    switch (sum % c) {
    case 0:
        side = (m_banker + 1) % c;
        break;
    case 1:
        side = m_banker;
        break;
    case 2:
        side = (m_banker + 3) % c;
        break;
    case 3:
        side = (m_banker + 2) % c;
        break;
    default:
        side = 0;
        break;
    }
    const int e = 2 * (m_dice[0] + m_dice[1] + m_dice[2] + m_dice[3]);
    static constexpr int kSideOffset[4] = { 102, 0, 34, 68 };
    if (side < 0 || side > 3) {
        return 0;
    }
    // The modulo wraps positions past the end: side 0 with a doubled dice sum of 48 gives 150,
    // which is 14 in a wall of 136.
    return (e + kSideOffset[side]) % total;
}

int CQuliGameLogic::PickNextFirstDealChair(const std::uint8_t* result, int)
{
    // The bytes are read in place, so the caller must pass a buffer that really holds an
    // MJResultRecord.
    return reinterpret_cast<const MJResultRecord*>(result)->next_banker;
}

int CQuliGameLogic::ShuffleIds(std::vector<std::int32_t>& array, int n, int k, int)
{
    return UT_RandomPermutation(array, n, k);
}

int CQuliGameLogic::ShuffleWall()
{
    std::vector<std::int32_t> ids;
    ShuffleIds(ids, m_cards.total_cards, WallSeedOffset(), 0);
    LoadOrSaveTestWall(ids);
    return SetWall(ids);
}

int CQuliGameLogic::IsWallComplete() const
{
    // The suits and the honours (kinds 1..37 with a value digit); this game has no flowers.
    constexpr int kKindEnd = 38;
    constexpr int kValueDigits = 10;
    return HasEveryKindBelow(kKindEnd, kValueDigits);
}

// Discards tiles and opens a new round of claims. An invalid discard returns -1 before this method
// changes any state; otherwise the chair count is returned.
std::int64_t CQuliGameLogic::RemoveHandTiles(int chairWord, const std::int32_t* ids)
{
    const int chair = chairWord & kChairOfWord;
    if (!IsDiscardValid(chair, ids)) {
        return -1;
    }
    m_answered.fill(0);
    CMJGameLogic::RemoveHandTiles(chair, ids);
    // The options are read after the base call, so what it leaves in m_claim_options decides who
    // is waited for. A chair with no option counts as answered at once, as does the discarder;
    // otherwise OnChairPass could not reach the point where everyone has replied.
    for (int c = 0; c < m_chair_count; ++c) {
        if (m_claim_options[c] == 0) {
            m_answered[c] = 1;
        }
    }
    m_answered[chair] = 1;
    m_held_priorities.fill(0);
    return m_chair_count;
}

// The banker stays only when it is the first winner. A draw or a win by another chair passes the
// role to the next chair.
int CQuliGameLogic::DecideNextBanker(const std::uint8_t*, int)
{
    if (m_result_kind & kResultDraw) {
        return GetNextChair(m_banker);
    }
    return m_hu_summary.first_winner == m_banker ? m_banker : GetNextChair(m_banker);
}

int CQuliGameLogic::IsOnWinningSide(const std::uint8_t*, int, int)
{
    if (m_result_kind & kResultDraw) {
        return 1;
    }
    return (m_hu_summary.first_winner >= 0 && m_hu_markers[Seat(m_banker)] > 0) ? 1 : 0;
}

// The penalty grows with the largest number of flowers held by one seat, not with the sum over
// seats. With x = 2, a maximum of 3 gives -8, while 7 gives -20 and 8 gives -30; with no flowers
// at all it is still -x.
int CQuliGameLogic::GetPenaltyScore(int x)
{
    int most = 0;
    for (int c = 0; c < 4; ++c) {
        most = std::max(most, static_cast<int>(m_flowers[c].size()));
    }
    if (most == 8) {
        return -15 * x;
    }
    if (most == 7) {
        return -10 * x;
    }
    return -(most + 1) * x;
}

// ---- claims ----

int CQuliGameLogic::GetClaimPriority(int chair, int source, int claimBits) const
{
    int offset = 0;
    if (chair == (source + 3) % 4) {
        offset = -1;
    } else if (chair == (source + 1) % 4) {
        offset = -3;
    } else if (chair == (source + 2) % 4) {
        offset = -2;
    }
    if (claimBits & kClaimHu) {
        // With several winners allowed, all wins score the same 400, so none outranks another.
        return (m_option_word & kRuleSeveralWinners) ? 400 : 400 + offset;
    }
    if (claimBits & kClaimKong) {
        return 300 + offset;
    }
    if (claimBits & kClaimPeng) {
        return 200 + offset;
    }
    if (claimBits & kClaimChi) {
        return 100 + offset;
    }
    return 0;
}

bool CQuliGameLogic::OutrankedByHeld(int priority) const
{
    // The comparison is strict, so a claim equal to a held one still passes.
    return std::any_of(m_held_priorities.begin(), m_held_priorities.end(),
                       [&](int held) { return held > priority; });
}

int CQuliGameLogic::IsClaimWindowOver(int chair)
{
    if (m_status & kStatusHandOver) {
        return 0;
    }
    // Before the deadline, an open option at a chair other than the asker and its previous chair
    // keeps the window open. After it, open options no longer count and only held claims can.
    if (Now() - m_discard_stamp < static_cast<std::uint32_t>(m_mj.turn_seconds * 1000 - 500)) {
        for (int i = 0; i < m_chair_count; ++i) {
            if (i != chair && i != GetPrevChair(chair) && m_claim_options[i]) {
                return 0;
            }
        }
    }
    return std::any_of(m_held_priorities.begin(), m_held_priorities.end(), [](int held) { return held != 0; })
               ? 0
               : 1;
}

int CQuliGameLogic::IsOnlyClaimant(int chair, int source)
{
    if (chair == source || !ValidSeat(chair) || !m_claim_options[chair]) {
        return 0;
    }
    // A chi is open only to the chair after the source, so the chi bit on any other chair gives 0
    // even when other bits are set too.
    return (!(m_claim_options[chair] & kClaimChi) || chair == GetNextChair(source)) ? 1 : 0;
}

// A claim from a chair that is not seated, or one outranked by a claim already held, goes no further.
bool CQuliGameLogic::ClaimBlocked(const MJRequest& request, int claimKind)
{
    return !ValidSeat(request.chair()) ||
           OutrankedByHeld(GetClaimPriority(request.chair(), request.source(), claimKind));
}

// The ranking test comes first, so the base check runs only for a claim that can still win the
// race. The chi and kong checks below work the same way, with both kong kinds sharing one rank.
int CQuliGameLogic::CheckPengRequest(const MJRequest& request)
{
    return ClaimBlocked(request, kClaimPeng) ? 0 : CMJGameLogic::CheckPengRequest(request);
}

int CQuliGameLogic::CheckChiRequest(const MJRequest& request)
{
    return ClaimBlocked(request, kClaimChi) ? 0 : CMJGameLogic::CheckChiRequest(request);
}

int CQuliGameLogic::CheckMingGangRequest(const MJRequest& request)
{
    return ClaimBlocked(request, kClaimKong) ? 0 : CMJGameLogic::CheckMingGangRequest(request);
}

int CQuliGameLogic::CheckBuGangRequest(const MJRequest& request)
{
    return ClaimBlocked(request, kClaimKong) ? 0 : CMJGameLogic::CheckBuGangRequest(request);
}

// Returns 1 when the claim must wait because another chair has an option that ranks higher, and 0
// when it need not. With source 0, a peng by chair 1 scores 197, so a win option at chair 3 (at
// least 399) holds it back. A non-zero stored value is recorded in place of the real rank.
int CQuliGameLogic::HoldClaim(const MJRequest& request, int claimKind, int stored)
{
    const int requester = request.chair();
    const int source = request.source();
    if (!ValidSeat(requester) || !ValidSeat(source)) {
        return 0;
    }
    const int p = GetClaimPriority(requester, source, claimKind);
    for (int i = 0; i < m_chair_count; ++i) {
        if (i == requester || i == source || GetClaimPriority(i, source, m_claim_options[i]) <= p) {
            continue;
        }
        return HoldUntilWindowCloses(requester, stored ? stored : p, m_discard_stamp);
    }
    return 0;
}

// The hold is written before the window is tested and taken back if the window has closed, so that
// a claim free to go ahead leaves no entry that would block others. The answered mark stays in
// both cases.
int CQuliGameLogic::HoldUntilWindowCloses(int requester, int priority, std::uint32_t stamp)
{
    m_held_priorities[requester] = priority;
    m_answered[requester] = 1;
    if (ClaimWindowOpen(stamp)) {
        return 1;
    }
    m_held_priorities[requester] = 0;
    return 0;
}

int CQuliGameLogic::IsHuClaimPending(const MJRequest& request)
{
    return HoldClaim(request, kClaimPeng, 0);
}
int CQuliGameLogic::IsAnyClaimPending(const MJRequest& request)
{
    // A held chi is stored as 1, below every real claim rank. It therefore never blocks another
    // claim in OutrankedByHeld, yet being non-zero it still keeps IsClaimWindowOver from returning
    // 1.
    return HoldClaim(request, kClaimChi, 1);
}
int CQuliGameLogic::CanOtherWinOnDiscard(const MJRequest& request)
{
    return HoldClaim(request, kClaimKong, 0);
}

// Holds a kong while a chair that has not answered could win on its tile. Hands are tested
// directly rather than through m_claim_options, and the wait is timed from the pending kong, not
// from the discard.
int CQuliGameLogic::CanOtherWinOnKong(const MJRequest& request)
{
    const int requester = request.chair();
    const int source = request.source();
    if (!(m_option_word & kRuleRobAddedKong) || !ValidSeat(requester) || !ValidSeat(source)) {
        return 0;
    }
    for (int i = 0; i < m_chair_count; ++i) {
        if (i == source || i == requester || m_answered[i]) {
            continue;
        }
        MJHuResult scratch;
        if (!(CheckHuAnyCounts(i, request.tile(), &scratch, kHuRobKong) & kHuFound)) {
            continue;
        }
        return HoldUntilWindowCloses(requester, GetClaimPriority(requester, source, kClaimKong),
                                     m_pending_kong_stamp);
    }
    return 0;
}

// Applies only when several winners are allowed and the win is not self-drawn: the first win waits
// while another chair with a win option has yet to answer, so that their wins can be settled
// together.
int CQuliGameLogic::HoldHuClaim(const MJRequest& request)
{
    const int requester = request.chair();
    const int source = request.source();
    if ((m_status & kStatusHandOver) || (request.v[6] & kHuSelfDrawn) ||
        !(m_option_word & kRuleSeveralWinners) || !ValidSeat(requester) || !ValidSeat(source)) {
        return 0;
    }
    for (int i = 0; i < m_chair_count; ++i) {
        if (i == source || i == requester || !(m_claim_options[i] & kClaimHu) || m_answered[i]) {
            continue;
        }
        return HoldUntilWindowCloses(requester, GetClaimPriority(requester, source, kClaimHu),
                                     m_discard_stamp);
    }
    return 0;
}

int CQuliGameLogic::CheckHuRequest(MJRequest& request)
{
    // Only the robbing of a kong differs from the mahjong layer.
    if (!(request.v[6] & kHuRobKong) || !AcceptsHuRequest(request)) {
        return CMJGameLogic::CheckHuRequest(request);
    }
    const int chair = request.chair();
    const int source = request.source();
    const int tile = request.tile();
    const int kongKind = request.v[7];
    if (kongKind & kKongExposed) {
        // A win on an exposed kong's tile is taken as a win on the discard, never while the kong
        // itself may be robbed.
        if (CheckRobMingGang(chair, source, tile)) {
            return 0;
        }
        const int r = CheckHuOnDiscard(chair, source, tile);
        if (r) {
            // The request is rewritten in place, so later steps that read v[6] see a win on a
            // discard and not a robbed kong.
            request.v[6] = kHuOnDiscard;
        }
        return r;
    }
    return (kongKind & kKongAdded) ? CheckRobBuGang(chair, source, tile) : 0;
}

// Returns 1 only for the pass that completes the round of answers. A repeated pass, or one from a
// chair that already has a held claim, returns 0 and changes nothing.
int CQuliGameLogic::OnChairPass(int chair, int)
{
    if (!ValidSeat(chair) || m_answered[chair]) {
        return 0;
    }
    m_claim_options[chair] = 0;
    m_answered[chair] = 1;
    for (int c = 0; c < m_chair_count; ++c) {
        if (!m_answered[c]) {
            return 0;
        }
    }
    return 1;
}

int CQuliGameLogic::ExecFlower(const MJRequest& request)
{
    // The marker is saved around the base call so that replacing a flower leaves it as it was.
    const int before = m_kong_marker;
    CMJGameLogic::ExecFlower(request);
    m_kong_marker = before;
    return 0;
}

int CQuliGameLogic::OnPengDone(const MJRequest& request)
{
    auto& sources = m_claim_sources[Seat(request.chair())];
    // Sources fill the first free slot, so they stay in the order the melds were made. When no
    // slot is free the source is not recorded. Exposed kongs share this list through
    // OnMingGangDone.
    for (int& s : sources) {
        if (s == -1) {
            s = request.source();
            break;
        }
    }
    return 0;
}

int CQuliGameLogic::OnMingGangDone(const MJRequest& request)
{
    return OnPengDone(request);
}

int CQuliGameLogic::ClearClaimMarks()
{
    CMJGameLogic::ClearClaimMarks();
    return 1;
}

// Lists the chairs that could win on a kong's tile and returns how many there are. Equal requester
// and source select the added-kong rule, different ones the exposed-kong rule. The four header
// entries are filled even when the count is 0.
int CQuliGameLogic::ListHuClaimants(const MJRequest& request, std::int32_t* out)
{
    const int requester = request.chair();
    const int source = request.source();
    int count = 0;
    const bool allowed = requester == source ? (m_option_word & kRuleRobAddedKong) != 0
                                             : (m_option_word & kRuleRobExposedKong) != 0;
    if (allowed) {
        for (int c = 0; c < m_chair_count; ++c) {
            if (c == requester || c == source) {
                continue;
            }
            MJHuResult scratch;
            const int r = CheckHuAnyCounts(c, request.tile(), &scratch, kHuRobKong);
            if (r & kHuFound) {
                // Only winning chairs get an entry at 4 + chair, so out needs room for 4 plus the
                // chair count, and the caller must preset the entries it will read for the others.
                // Clearing m_answered makes CanOtherWinOnKong consider this chair again.
                out[4 + c] = r;
                m_answered[c] = 0;
                ++count;
            }
        }
    }
    out[0] = requester;
    out[1] = source;
    out[2] = request.tile();
    out[3] = request.v[9];
    return count;
}

} // namespace rules
