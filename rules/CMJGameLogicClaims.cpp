// Claims of the mahjong layer: options on a discard, request checks, the pending robbable kong,
// and the executions of accepted claims.
#include "rules/CMJGameLogic.h"

#include "rules/MJClaim.h"

#include <algorithm>

namespace rules {

// Tests ranges and that the request's chair is the given seat; whether the tile is really held or
// discarded is left to the Check methods. A tile of -1 passes, so code that needs a real tile has
// to test for it again.
bool CMJGameLogic::IsRequestFromSeat(const MJRequest& request, int seat) const
{
    if (!ValidSeat(seat) || request.chair() != seat) {
        return false;
    }
    const int source = request.source();
    const int tile = request.tile();
    const bool sourceOk = ValidSeat(source) || ValidTile(source); // the flower request names its tile here
    const bool tileOk = tile == -1 || ValidTile(tile);
    return sourceOk && tileOk;
}

// The claim checks hand request words 6 on straight to this method, and IsRequestFromSeat does not
// look at those words, so their range has to be tested here before AreCardsInHand sees them.
bool CMJGameLogic::TilesInHand(int chair, const std::int32_t* ids, int count) const
{
    for (int i = 0; i < count; ++i) {
        if (!ValidTile(ids[i])) {
            return false;
        }
    }
    return AreCardsInHand(chair, ids, count) != 0;
}

// Owner and state are both needed: a claimed discard keeps its discarder as owner (see
// MeldDiscard), and its changed state is what stops it from being claimed a second time. ValidTile
// comes first because a request may carry tile -1.
bool CMJGameLogic::IsDiscardOf(int source, int tile) const
{
    return ValidTile(tile) && GetCardOwner(tile) == source && GetCardState(tile) == kStateDiscarded;
}

// The window closes one second short of the turn time: a turn_seconds of 10 gives 10 * 1000 - 1000
// = 9000, so an age of 8999 is still open and 9000 is closed.
bool CMJGameLogic::ClaimWindowOpen(std::uint32_t stamp) const
{
    return Now() - stamp < static_cast<std::uint32_t>(m_mj.turn_seconds * 1000 - 1000);
}

int CMJGameLogic::SetStatusAfterPeng(int)
{
    return SetAwaitDiscard();
}
int CMJGameLogic::SetTurnAfterPeng(int chair)
{
    return m_current_chair = chair;
}
int CMJGameLogic::SetStatusAfterChi(int)
{
    return SetAwaitDiscard();
}
int CMJGameLogic::SetTurnAfterChi(int chair)
{
    return m_current_chair = chair;
}

// Clears one of the two status bits and sets the other, so exactly one of them is set afterwards.
// SetTurnAfterKong asks the same PassesTurnAfterKong question, and the two must agree: either the
// next chair comes up with claims open, or the kong's owner keeps the turn and has to discard.
int CMJGameLogic::SetStatusAfterKong(int chair)
{
    m_status_stamp = Now();
    if (PassesTurnAfterKong(chair)) {
        m_status = (m_status & ~kStatusMustDiscard) | kStatusClaimsOpen;
    } else {
        m_status = (m_status & ~kStatusClaimsOpen) | kStatusMustDiscard;
    }
    return static_cast<int>(m_status);
}

int CMJGameLogic::SetTurnAfterKong(int chair)
{
    m_current_chair = PassesTurnAfterKong(chair) ? GetNextChair(chair) : chair;
    return m_current_chair;
}

// A zero option word means the chair has nothing to claim. A chi bit counts only for the chair
// right after the source: with source 1 and next chair 2, chair 3 holding a chi bit gets 0 even if
// nobody else has options.
int CMJGameLogic::IsOnlyClaimant(int chair, int source)
{
    if (chair == source || !ValidSeat(chair) || !m_claim_options[chair]) {
        return 0;
    }
    for (int i = 0; i < m_chair_count; ++i) {
        if (i != chair && i != source && m_claim_options[i]) {
            return 0;
        }
    }
    if ((m_claim_options[chair] & kClaimChi) && chair != GetNextChair(source)) {
        return 0;
    }
    return 1;
}

// A coarse screen that looks at the status and at where the tiles lie; the kong rules themselves
// are applied by CheckMingGangRequest, CheckAnGangRequest and CheckBuGangRequest. A request with
// neither the exposed nor the added bit passes as long as the hand is running, so a concealed kong
// depends on CheckAnGangRequest.
int CMJGameLogic::CheckGangRequest(const MJRequest& request)
{
    if (m_status & kStatusHandOver) {
        return 0;
    }
    const int flags = request.v[9];
    if (flags & kKongExposed) {
        return ((m_status & kStatusClaimsOpen) && TilesInHand(request.chair(), &request.v[6], 3) &&
                IsDiscardOf(request.source(), request.tile()))
                   ? 1
                   : 0;
    }
    if (flags & kKongAdded) {
        return ((m_status & kStatusMustDiscard) && HasPengMeld(request.chair(), &request.v[6], 3) &&
                IsCardInHand(request.source(), request.tile()))
                   ? 1
                   : 0;
    }
    return 1;
}

// The last two tests ask different things: CanPengCounts whether the hand as a whole can peng the
// tile, MJ_CanPeng whether the two tiles named in words 6 and 7 do it. A chair that holds a
// fitting pair but names other tiles is therefore refused.
int CMJGameLogic::CheckPengRequest(const MJRequest& request)
{
    const int chair = request.chair();
    const int source = request.source();
    const int tile = request.tile();
    if ((m_status & kStatusHandOver) || !(m_status & kStatusClaimsOpen) || !ValidSeat(chair) ||
        chair == source || !TilesInHand(chair, &request.v[6], 2) || !IsDiscardOf(source, tile)) {
        return 0;
    }
    // Once a wild discarder is recorded and the run is on, peng is refused whichever chair asks.
    // The chi and exposed kong checks hold the same test, so the three have to change together.
    if ((m_option_word & kRuleWildDiscardTracking) && m_wild_discarder != -1 && m_wild_discard_run) {
        return 0;
    }
    std::int32_t out[2];
    return (CanPengCounts(chair, tile) &&
            MJ_CanPeng(&request.v[6], 2, tile, m_wild_card, m_second_wild_card, m_option_word, out))
               ? 1
               : 0;
}

// Unlike peng and the exposed kong, which may come out of turn, chi is bound to the turn: the
// chair must be the current one and also the one right after the source.
int CMJGameLogic::CheckChiRequest(const MJRequest& request)
{
    const int chair = request.chair();
    const int source = request.source();
    const int tile = request.tile();
    if ((m_status & kStatusHandOver) || chair != m_current_chair || !(m_status & kStatusClaimsOpen) ||
        !ValidSeat(chair) || chair == source || chair != GetNextChair(source) ||
        !TilesInHand(chair, &request.v[6], 2) || !IsDiscardOf(source, tile)) {
        return 0;
    }
    if ((m_option_word & kRuleWildDiscardTracking) && m_wild_discarder != -1 && m_wild_discard_run) {
        return 0;
    }
    std::int32_t out[2];
    return (CanChiCounts(chair, tile) &&
            MJ_CanChi(&request.v[6], 2, tile, m_wild_card, m_second_wild_card, m_option_word, out))
               ? 1
               : 0;
}

int CMJGameLogic::CheckMingGangRequest(const MJRequest& request)
{
    const int chair = request.chair();
    const int source = request.source();
    const int tile = request.tile();
    if ((m_status & kStatusHandOver) || !(m_status & kStatusClaimsOpen) || !ValidSeat(chair) ||
        chair == source || !TilesInHand(chair, &request.v[6], 3) || !IsDiscardOf(source, tile)) {
        return 0;
    }
    if ((m_option_word & kRuleWildDiscardTracking) && m_wild_discarder != -1 && m_wild_discard_run) {
        return 0;
    }
    std::int32_t out[3];
    return (CanGangCounts(chair, tile, kKongExposed) &&
            MJ_CanMingGang(&request.v[6], 3, tile, m_wild_card, m_second_wild_card, m_option_word, out))
               ? 1
               : 0;
}

// Words 6 to 8 and the request's tile make up the four tiles, all from the chair's own hand, which
// is why the source must be the chair itself. MJ_CanAnGang gets -1 as its tile because nothing is
// added from outside the hand.
int CMJGameLogic::CheckAnGangRequest(const MJRequest& request)
{
    const int chair = request.chair();
    const int tile = request.tile();
    if ((m_status & kStatusHandOver) || chair != m_current_chair || !(m_status & kStatusMustDiscard) ||
        chair != request.source() || !ValidSeat(chair)) {
        return 0;
    }
    const std::int32_t four[4] = { request.v[6], request.v[7], request.v[8], tile };
    if (!TilesInHand(chair, four, 4)) {
        return 0;
    }
    std::int32_t out[4];
    return (CanGangCounts(chair, tile, kKongConcealed) &&
            MJ_CanAnGang(four, 4, -1, m_wild_card, m_second_wild_card, m_option_word, out))
               ? 1
               : 0;
}

// The three named ids must be one of the chair's pengs, compared as a set, so their order does not
// matter. The fourth tile must still be in hand, since ExecBuGang takes it out of the counts
// there.
int CMJGameLogic::CheckBuGangRequest(const MJRequest& request)
{
    const int chair = request.chair();
    const int tile = request.tile();
    if ((m_status & kStatusHandOver) || chair != m_current_chair || !(m_status & kStatusMustDiscard) ||
        chair != request.source() || !ValidSeat(chair)) {
        return 0;
    }
    if (!HasPengMeld(chair, &request.v[6], 3) || !IsCardInHand(chair, tile)) {
        return 0;
    }
    return CanGangCounts(chair, tile, kKongAdded) ? 1 : 0;
}

// The tile is read from word 4 and not through tile(); ExecFlower reads it from the same word and
// ReplaceFlower writes it there.
int CMJGameLogic::CheckFlowerRequest(const MJRequest& request)
{
    const int chair = request.chair();
    const int tile = request.v[4];
    if ((m_status & kStatusHandOver) || chair != m_current_chair || !(m_status & kStatusMustDiscard) ||
        !ValidSeat(chair) || !IsCardInHand(chair, tile)) {
        return 0;
    }
    return CanFlowerCounts(chair, tile) ? 1 : 0;
}

// An unanswered hu option lapses by itself: once ClaimWindowOpen turns false the answer is 0,
// though the option bits are still set.
int CMJGameLogic::IsHuClaimPending(const MJRequest& request)
{
    for (int i = 0; i < m_chair_count; ++i) {
        if (i != request.chair() && (m_claim_options[i] & kClaimHu) && ClaimWindowOpen(m_discard_stamp)) {
            return 1;
        }
    }
    return 0;
}

// Chi is left out of the mask, so a chair that could only chi does not hold the requester up.
int CMJGameLogic::IsAnyClaimPending(const MJRequest& request)
{
    for (int i = 0; i < m_chair_count; ++i) {
        if (i != request.chair() && (m_claim_options[i] & (kClaimPeng | kClaimKong | kClaimHu)) &&
            ClaimWindowOpen(m_discard_stamp)) {
            return 1;
        }
    }
    return 0;
}

// Whether a chair other than the requester and the source could win on the request's tile while the
// claim window opened at `stamp` lasts.
int CMJGameLogic::CanOtherWinWithin(const MJRequest& request, std::uint32_t stamp)
{
    if (!ClaimWindowOpen(stamp)) {
        return 0;
    }
    for (int i = 0; i < m_chair_count; ++i) {
        MJHuResult scratch;
        // The answer of CheckHuAnyCounts is a word of bits, so a win is read from kHuFound and not
        // from a nonzero value. The scratch result is thrown away, because this only asks the
        // question and must not touch m_hu_results.
        if (i != request.chair() && i != request.source() &&
            (CheckHuAnyCounts(i, request.tile(), &scratch, kHuRobKong) & kHuFound)) {
            return 1;
        }
    }
    return 0;
}

int CMJGameLogic::CanOtherWinOnDiscard(const MJRequest& request)
{
    return CanOtherWinWithin(request, m_discard_stamp);
}

int CMJGameLogic::CanOtherWinOnKong(const MJRequest& request)
{
    return CanOtherWinWithin(request, m_pending_kong_stamp);
}

// Records a kong that can still be robbed, before it is carried out. For an exposed kong the
// source is the discarder; for an added kong it is the owner, as the tile comes from that chair's
// own hand. The rob checks compare a claim with these fields, and the stamp starts the window that
// CanOtherWinOnKong measures. ClearClaimMarks ends it.
int CMJGameLogic::SetPendingKong(const MJRequest& request)
{
    const int mode = request.v[6];
    if (mode & kKongExposed) {
        m_status |= kStatusRobMingGang;
        m_pending_kong_tile = request.tile();
        m_pending_kong_source = request.source();
        m_pending_kong_owner = request.chair();
    } else if (mode & kKongAdded) {
        m_status |= kStatusRobBuGang;
        m_pending_kong_tile = request.tile();
        m_pending_kong_source = request.chair();
        m_pending_kong_owner = request.chair();
    }
    m_pending_kong_stamp = Now();
    return 0;
}

// The claimed tile goes right behind the hand tiles: with 2 hand tiles it lands in slot 2 and slot
// 3 keeps its default, with 3 it lands in slot 3. HasPengMeld and RemovePengMeld compare slots 0
// to 2, so a peng has to fill exactly those.
void CMJGameLogic::AppendMeld(std::vector<MeldRecord>& melds, const std::int32_t* hand, int handCount,
                              int tile, int source)
{
    MeldRecord meld;
    for (int i = 0; i < handCount && i < 3; ++i) {
        meld.tiles[i] = hand[i];
    }
    meld.tiles[handCount < 3 ? handCount : 3] = tile;
    meld.source = source;
    melds.push_back(meld);
}

// Searches from the back, so the latest matching entry goes. base() of a reverse iterator points
// one past its element, hence the next(): in 5, 9, 7 with tile 9, found.base() is at 7 and
// next(found).base() at 9. A tile that is not in the list changes nothing.
void CMJGameLogic::RemoveDiscard(int source, int tile)
{
    auto& discards = m_discards[Seat(source)];
    const auto found = std::find(discards.rbegin(), discards.rend(), tile);
    if (found != discards.rend()) {
        discards.erase(std::next(found).base());
    }
}

// Moves a claimed discard and `handCount` hand tiles (request words 6 on) into a new meld.
void CMJGameLogic::MeldDiscard(const MJRequest& request, int handCount, int handState, int claimedState,
                               std::vector<MeldRecord>& melds)
{
    const int chair = request.chair();
    const int source = request.source();
    const int tile = request.tile();
    ClearClaimMarks();
    ClearChairClaimMarks();
    for (int i = 0; i < handCount; ++i) {
        SetCardState(request.v[6 + i], handState);
    }
    SetCardState(tile, claimedState); // its owner stays the discarder, the meld's source
    AppendMeld(melds, &request.v[6], handCount, tile, source);
    RemoveDiscard(source, tile);
    // Only the hand tiles leave the claimer's counts; the discard came from the source and was not
    // part of that hand.
    for (int i = 0; i < handCount; ++i) {
        UncountCard(chair, request.v[6 + i]);
    }
}

// Expects a request that CheckPengRequest has passed, as nothing is tested again here. The kong
// marker goes back to 0 so that an earlier kong no longer counts for CheckWinAfterKong. OnPengDone
// runs last and sees the finished meld, status and turn.
int CMJGameLogic::ExecPeng(const MJRequest& request)
{
    const int chair = request.chair();
    const int source = request.source();
    m_kong_marker = 0;
    MeldDiscard(request, 2, kStatePengHand, kStatePengClaimed, m_pengs[Seat(chair)]);
    SetStatusAfterPeng(chair);
    SetTurnAfterPeng(chair);
    // The row is the chair that gave the tile, the column the chair that took it.
    // SettleResponsiblePayer adds up both directions, so swapping the indexes would change what
    // each direction means there.
    ++m_peng_matrix[Seat(source)][Seat(chair)];
    OnPengDone(request);
    return 0;
}

int CMJGameLogic::ExecChi(const MJRequest& request)
{
    const int chair = request.chair();
    const int source = request.source();
    m_kong_marker = 0;
    MeldDiscard(request, 2, kStateChiHand, kStateChiClaimed, m_chis[Seat(chair)]);
    SetStatusAfterChi(chair);
    SetTurnAfterChi(chair);
    ++m_chi_matrix[Seat(source)][Seat(chair)];
    OnChiDone(request);
    return 0;
}

int CMJGameLogic::ExecMingGang(const MJRequest& request)
{
    const int chair = request.chair();
    const int source = request.source();
    ++m_kong_marker;
    MeldDiscard(request, 3, kStateKongHand, kStateKongClaimed, m_exposed_kongs[Seat(chair)]);
    SetStatusAfterKong(chair);
    SetTurnAfterKong(chair);
    ++m_kong_matrix[Seat(source)][Seat(chair)];
    OnMingGangDone(request);
    return 0;
}

// No discard is involved, so the steps of MeldDiscard are done here for four hand tiles: all four
// leave the counts and no discard list changes.
int CMJGameLogic::ExecAnGang(const MJRequest& request)
{
    const int chair = request.chair();
    const int tile = request.tile();
    ++m_kong_marker;
    ClearClaimMarks();
    for (int i = 0; i < 3; ++i) {
        SetCardState(request.v[6 + i], kStateKongHand);
    }
    SetCardState(tile, kStateKongHand);
    AppendMeld(m_concealed_kongs[Seat(chair)], &request.v[6], 3, tile, request.source());
    for (int i = 0; i < 3; ++i) {
        UncountCard(chair, request.v[6 + i]);
    }
    UncountCard(chair, tile);
    SetStatusAfterKong(chair);
    SetTurnAfterKong(chair);
    OnAnGangDone(request);
    return 0;
}

int CMJGameLogic::ExecBuGang(const MJRequest& request)
{
    const int chair = request.chair();
    const int tile = request.tile();
    ++m_kong_marker;
    ClearClaimMarks();
    // The tiles keep the difference between own and claimed when the peng grows: kStatePengClaimed
    // becomes kStateKongClaimed, kStatePengHand becomes kStateKongHand, and a tile in another
    // state is left alone.
    for (int i = 0; i < 3; ++i) {
        const int id = request.v[6 + i];
        const int state = GetCardState(id);
        if (state == kStatePengHand) {
            SetCardState(id, kStateKongHand);
        } else if (state == kStatePengClaimed) {
            SetCardState(id, kStateKongClaimed);
        }
    }
    SetCardState(tile, kStateKongHand);
    AppendMeld(m_added_kongs[Seat(chair)], &request.v[6], 3, tile, request.source());
    // ExecPeng has already taken the peng's two hand tiles out of the counts, so just the added
    // tile is uncounted; doing the others again would leave the counts too low.
    UncountCard(chair, tile);
    SetStatusAfterKong(chair);
    SetTurnAfterKong(chair);
    OnBuGangDone(request);
    return 0;
}

int CMJGameLogic::ExecFlower(const MJRequest& request)
{
    const int chair = request.chair();
    const int tile = request.v[4];
    // A flower raises the same marker as a kong and goes through the same status and turn steps,
    // so a win after it can earn the bonus in CheckWinAfterKong.
    ++m_kong_marker;
    ClearClaimMarks();
    SetCardState(tile, kStateFlower);
    m_flowers[Seat(chair)].push_back(tile);
    UncountCard(chair, tile);
    SetStatusAfterKong(chair);
    SetTurnAfterKong(chair);
    OnFlowerDone(request);
    return 0;
}

int CMJGameLogic::FindFlowerInHand(int chair) const
{
    for (const CardRecord& card : m_card_array) {
        if (card.state == kStateHand && card.owner == chair &&
            MJ_IsFlowerTile(card.id, m_wild_card, m_second_wild_card, m_option_word)) {
            return card.id;
        }
    }
    return -1;
}

// Draws first, so for a moment the hand holds both the flower and its replacement. The request
// carries just the chair and the flower, and no Check method runs on it: the caller must pass a
// flower the chair holds, such as the one FindFlowerInHand returns.
int CMJGameLogic::ReplaceFlower(int chair, int flower)
{
    const int drawn = DrawFromTail(chair);
    MJRequest request;
    request.v[3] = chair;
    request.v[4] = flower;
    ExecFlower(request);
    return drawn;
}

// The answers for peng, kong and chi are or-ed straight in, so those helpers have to return claim
// bits and not a plain 1. The hu answer has another form and is turned into kClaimHu. huResult is
// passed on only if the mode asks for hu and the rules allow it on a discard.
int CMJGameLogic::GetClaimOptions(int chair, int tile, MJHuResult* huResult, int mode)
{
    int options = 0;
    if (mode & kClaimPeng) {
        options |= CanPengCounts(chair, tile);
    }
    if (mode & kClaimKong) {
        options |= CanGangCounts(chair, tile, kKongExposed);
    }
    if ((mode & kClaimChi) && !(m_option_word & kRuleNoChi)) {
        options |= CanChiCounts(chair, tile);
    }
    if ((mode & kClaimHu) && !(m_option_word & kRuleNoHuOnDiscard)) {
        options |= CheckHuCounts(chair, tile, huResult, kHuOnDiscard) ? kClaimHu : 0;
    }
    return options;
}

int CMJGameLogic::CanPengCounts(int chair, int tile)
{
    return MJ_TestPeng(HandCounts(chair & kChairOfWord), tile, m_wild_card, m_second_wild_card,
                       m_option_word);
}

int CMJGameLogic::CanGangCounts(int chair, int tile, int kind)
{
    const MJTileCounts counts = HandCounts(chair & kChairOfWord);
    if (kind & kKongExposed) {
        return MJ_TestMingGang(counts, tile, m_wild_card, m_second_wild_card, m_option_word);
    }
    if (kind & kKongConcealed) {
        MJTileKind found = 0;
        return MJ_TestAnGang(counts, tile, m_wild_card, m_second_wild_card, m_option_word, &found);
    }
    if (kind & kKongAdded) {
        return CanBuGangMelds(chair, tile);
    }
    return 0;
}

int CMJGameLogic::CanBuGangMelds(int chair, int tile)
{
    for (const MeldRecord& peng : m_pengs[Seat(chair & kChairOfWord)]) {
        if (IsSameKind(peng.tiles[0], tile)) {
            return kClaimKong;
        }
    }
    return 0;
}

int CMJGameLogic::CanChiCounts(int chair, int tile)
{
    return MJ_TestChi(HandCounts(chair & kChairOfWord), tile, m_wild_card, m_second_wild_card, m_option_word);
}

int CMJGameLogic::CanFlowerCounts(int chair, int tile)
{
    return MJ_TestFlower(HandCounts(chair & kChairOfWord), tile, m_wild_card, m_second_wild_card,
                         m_option_word);
}

// The pending fields go to -1, which no valid tile or seat equals, so a rob request that arrives
// late fails its comparisons.
int CMJGameLogic::ClearClaimMarks()
{
    m_status &= ~(kStatusRobMingGang | kStatusRobBuGang | kStatusClaimMark);
    m_pending_kong_stamp = 0;
    m_pending_kong_tile = m_pending_kong_owner = m_pending_kong_source = -1;
    return 1;
}

int CMJGameLogic::ClearChairClaimMarks()
{
    m_claim_options.fill(0);
    m_only_claimant_marks.fill(0);
    return 1;
}

// The seat is tested before it indexes m_pengs. Duplicates are refused before the set comparison,
// so one id repeated cannot stand for a whole peng.
int CMJGameLogic::HasPengMeld(int chair, const std::int32_t* ids, int count) const
{
    if (!ValidSeat(chair) || !UT_IsUnique(ids, count)) {
        return 0;
    }
    for (const MeldRecord& peng : m_pengs[chair]) {
        if (UT_IsSameSet(peng.tiles, 3, ids, count)) {
            return 1;
        }
    }
    return 0;
}

int CMJGameLogic::RemovePengMeld(int chair, const std::int32_t* ids, int count)
{
    if (!ValidSeat(chair)) {
        return 0;
    }
    auto& pengs = m_pengs[chair];
    for (auto it = pengs.begin(); it != pengs.end(); ++it) {
        if (UT_IsSameSet(it->tiles, 3, ids, count)) {
            pengs.erase(it);
            return 1;
        }
    }
    return 0;
}

int CMJGameLogic::HasBuGangMeld(int chair, const std::int32_t* ids, int count) const
{
    if (!ValidSeat(chair)) {
        return 0;
    }
    for (const MeldRecord& kong : m_added_kongs[chair]) {
        if (UT_IsSubset(kong.tiles, 4, ids, count)) {
            return 1;
        }
    }
    return 0;
}

int CMJGameLogic::IsSameKind(int a, int b) const
{
    return MJ_IsSameKind(a, b, m_option_word);
}

int CMJGameLogic::FindInArray(const std::vector<std::int32_t>& ids, int value) const
{
    const auto found = std::find(ids.begin(), ids.end(), value);
    return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

} // namespace rules
