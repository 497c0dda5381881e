#include "rules/CMJGameLogic.h"

#include "rules/MJClaim.h"

#include <algorithm>
#include <cstring>

namespace rules {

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

int CMJGameLogic::Reset(int full)
{
    CCardGameLogic::Reset(full);
    if (full) {
        m_anyChairMark1 = 0;
        m_bankerStreak = 1;
    }
    m_secondWildCard = -1;
    m_headCount = m_tailCounter = m_nextDrawPos = 0;
    m_claimOptions.fill(0);
    m_onlyClaimantMarks.fill(0);
    m_pendingKongTile = m_pendingKongOwner = m_pendingKongSource = -1;
    m_wildDiscards.fill(0);
    m_wildDiscarder = -1;
    m_wildDiscardRun = 0;
    m_kongMarker = 0;
    m_pendingKongStamp = 0;
    for (int c = 0; c < 4; ++c) {
        m_pengs[c].clear();
        m_chis[c].clear();
        m_exposedKongs[c].clear();
        m_concealedKongs[c].clear();
        m_addedKongs[c].clear();
        m_discards[c].clear();
        m_flowers[c].clear();
    }
    std::memset(m_pengMatrix, 0, sizeof m_pengMatrix);
    std::memset(m_chiMatrix, 0, sizeof m_chiMatrix);
    std::memset(m_kongMatrix, 0, sizeof m_kongMatrix);
    m_drawCounts.fill(0);
    m_huMarkers.fill(0);
    m_huResults.fill(MJHuResult {});
    m_huSummary = HuSummary {};
    return 1;
}

int CMJGameLogic::CalcDrawStart()
{
    const int hand = GetHandSize();
    if (hand == 13 || hand == 16) {
        m_headCount = m_chairCount * hand + 1;
    }
    m_nextDrawPos = m_cards.totalCards > 0 ? (m_headCount + m_wallStart) % m_cards.totalCards : 0;
    return 1;
}

int CMJGameLogic::RollDice()
{
    UT_RollDice(&m_dice[0], &m_dice[1], 0);
    if (m_optionWord & kRuleSecondDice) {
        UT_RollDice(&m_dice[2], &m_dice[3], 1);
    } else {
        m_dice[2] = m_dice[3] = 0;
    }
    return 1;
}

int CMJGameLogic::StartGame(int* outChair, const StartValues& values, int givenBaseScore)
{
    const int result = CCardGameLogic::StartGame(outChair, values, givenBaseScore);
    m_anyChairMark1 = UT_AnyHasFlags(m_chairMarks.data(), m_chairCount, 1);
    return result;
}

int CMJGameLogic::PickFirstBanker()
{
    return m_gamesPlayed == 1 ? UT_Random(m_chairCount) : m_banker;
}

int CMJGameLogic::PickNextBanker(const std::uint8_t* result, int x)
{
    UpdateBankerStreak(result, x);
    return reinterpret_cast<const MJResultRecord*>(result)->nextBanker;
}

int CMJGameLogic::UpdateBankerStreak(const std::uint8_t* result, int)
{
    m_bankerStreak =
        reinterpret_cast<const MJResultRecord*>(result)->nextBanker == m_banker ? m_bankerStreak + 1 : 1;
    return m_bankerStreak;
}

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

int CMJGameLogic::GetWallStartPos()
{
    const int total = m_cards.totalCards;
    if (total <= 0) {
        return 0;
    }
    const int sum = m_dice[0] + m_dice[1];
    const int start = total / m_chairCount * (m_banker + m_chairCount - sum % m_chairCount) + 2 * sum;
    return ((start % total) + total) % total;
}

int CMJGameLogic::GetIndicatorPos()
{
    if (!(m_optionWord & kRuleWilds) || m_cards.totalCards <= 0) {
        return -1;
    }
    const int total = m_cards.totalCards;
    return ((m_wallStart + total - 2 * (m_dice[0] + m_dice[1])) % total + total) % total;
}

int CMJGameLogic::GetWildCard()
{
    if (!(m_optionWord & kRuleWilds) || m_indicatorPos < 0) {
        return -1;
    }
    const int indicator = GetCardIdAt(m_indicatorPos);
    if (indicator < 0) {
        return -1;
    }
    return (m_optionWord & kRuleWildAfterIndicator) ? GetNextTile(indicator) : indicator;
}

int CMJGameLogic::WallIndex(int position) const
{
    const int total = static_cast<int>(m_cardArray.size());
    return total > 0 ? ((position % total) + total) % total : 0;
}

int CMJGameLogic::Deal()
{
    if (m_cardArray.empty()) {
        return 0;
    }
    const int hand = GetHandSize();
    if (hand != 13 && hand != 16) {
        return 0;
    }
    int p = m_wallStart;
    const int first = ValidChair(m_firstDealChair) ? m_firstDealChair : 0;
    auto give = [&](int chair, int n) {
        for (int i = 0; i < n; ++i, ++p) {
            CardRecord& card = m_cardArray[static_cast<std::size_t>(WallIndex(p))];
            card.state = kStateHand;
            card.owner = chair;
            const int kind = KindIndex(card);
            if (ValidCountKind(kind)) {
                ++m_chairCounts[chair][kind];
            }
        }
    };
    const int rounds = hand == 13 ? 3 : 4;
    for (int round = 0; round < rounds; ++round) {
        int chair = first;
        for (int i = 0; i < m_chairCount; ++i, chair = GetNextChair(chair)) {
            give(chair, 4);
        }
    }
    if (hand == 13) {
        int chair = first;
        for (int i = 0; i < m_chairCount; ++i, chair = GetNextChair(chair)) {
            give(chair, chair == first ? 2 : 1);
        }
    } else {
        give(first, 1);
    }
    return 1;
}

bool CMJGameLogic::IsDiscardValid(int chair, const std::int32_t* ids) const
{
    if (!ValidSeat(chair) || UT_CountValid(ids, 64) != 1 || ids[0] < 0) {
        return false;
    }
    return AreCardsInHand(chair, ids, 64) != 0;
}

std::int64_t CMJGameLogic::RemoveHandTiles(int chairWord, const std::int32_t* ids)
{
    const int chair = chairWord & kChairOfWord;
    // A discard of a tile the player does not hold is refused before anything changes.
    if (!IsDiscardValid(chair, ids)) {
        return -1;
    }
    const int tile = ids[0];
    m_kongMarker = 0;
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
    for (int i = 0; i < m_chairCount; ++i) {
        MJHuResult scratch;
        m_claimOptions[i] = GetClaimOptions(
            i, tile, &scratch, i == GetNextChair(chair) ? kEveryClaim : kEveryClaim & ~kClaimChi);
    }
    for (int i = 0; i < m_chairCount; ++i) {
        if (IsOnlyClaimant(i, chair)) {
            m_onlyClaimantMarks[i] |= kOnlyClaimantMark;
        }
    }
    return stamp;
}

int CMJGameLogic::IsWildCard(int id) const
{
    return MJ_IsWildTile(id, m_wildCard, m_secondWildCard, m_optionWord);
}

int CMJGameLogic::GetCardSuit(int id) const
{
    return MJ_RuleCallbacks().TileSuit(id, m_optionWord);
}

int CMJGameLogic::GetCardValue(int id) const
{
    return MJ_RuleCallbacks().TileValue(id, m_optionWord);
}

int CMJGameLogic::OnCardsPlayed()
{
    m_status = (m_status & ~kStatusMustDiscard) | kStatusClaimsOpen;
    m_statusStamp = Now();
    return static_cast<int>(m_status);
}

int CMJGameLogic::SetAwaitDiscard()
{
    m_status = (m_status & ~kStatusClaimsOpen) | kStatusMustDiscard;
    m_statusStamp = Now();
    return static_cast<int>(m_status);
}

int CMJGameLogic::PassTurn()
{
    m_currentChair = GetNextChair(m_currentChair);
    return m_currentChair;
}

int CMJGameLogic::KeepTurn()
{
    SetCurrentChair(m_currentChair);
    return m_currentChair;
}

int CMJGameLogic::CopyCounts(int x, const std::int32_t* src, int y, int z, std::int32_t* dst)
{
    if (m_status & kStatusHandOver) {
        return 0;
    }
    return CCardGameLogic::CopyCounts(x, src, y, z, dst);
}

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

int CMJGameLogic::CountWildsInHand(int chair) const
{
    const MJTileCounts counts = HandCounts(chair);
    int extra = 0;
    const int first = MJ_CountWildInCounts(counts, m_wildCard, m_secondWildCard, m_optionWord, &extra);
    return first + extra;
}

int CMJGameLogic::IsFlowerCard(int id) const
{
    return MJ_IsFlowerTile(id, m_wildCard, m_secondWildCard, m_optionWord);
}

MJTileCounts CMJGameLogic::HandCounts(int chair) const
{
    MJTileCounts counts {};
    if (ValidSeat(chair)) {
        std::copy(m_chairCounts[chair].begin(), m_chairCounts[chair].end(), counts.begin());
    }
    return counts;
}

int CMJGameLogic::IsTurnTimeOut(int, std::uint32_t* elapsed) const
{
    *elapsed = Now() - m_turnStamp;
    return *elapsed > static_cast<std::uint32_t>(m_mj.turnSeconds) * 1000u + 2000u ? 1 : 0;
}

int CMJGameLogic::IsClaimWindowOver(int chair)
{
    if (m_status & kStatusHandOver) {
        return 0;
    }
    if (Now() - m_discardStamp >= static_cast<std::uint32_t>(m_mj.turnSeconds * 1000 - 500)) {
        return 1;
    }
    for (int i = 0; i < m_chairCount; ++i) {
        if (i != chair && i != GetPrevChair(chair) && m_claimOptions[i]) {
            return 0;
        }
    }
    return 1;
}

int CMJGameLogic::DrawTile(int chair)
{
    m_kongMarker = 0;
    ClearClaimMarks();
    ClearChairClaimMarks();
    if (!ValidSeat(chair) || IsWallEmpty() || m_cardArray.empty()) {
        return -1;
    }
    const int total = static_cast<int>(m_cardArray.size());
    // The indicator stays in the wall: the head steps over it instead of answering its place.
    if (m_nextDrawPos == m_indicatorPos) {
        m_nextDrawPos = (m_nextDrawPos + 1) % total;
    }
    if (m_cardArray[static_cast<std::size_t>(m_nextDrawPos)].state != 0) {
        m_nextDrawPos = (m_nextDrawPos + 1) % total;
    }
    CardRecord& card = m_cardArray[static_cast<std::size_t>(m_nextDrawPos)];
    if (card.id < 0 || card.state != 0 || m_nextDrawPos == m_indicatorPos) {
        return -1;
    }
    card.state = kStateHand;
    card.owner = chair;
    const int kind = KindIndex(card);
    if (ValidCountKind(kind)) {
        ++m_chairCounts[chair][kind];
    }
    ++m_headCount;
    ++m_drawCounts[chair];
    const int position = m_nextDrawPos;
    m_nextDrawPos = (m_nextDrawPos + 1) % total;
    return position;
}

int CMJGameLogic::BurnHeadTile(int)
{
    if (m_cardArray.empty()) {
        return -1;
    }
    const int total = static_cast<int>(m_cardArray.size());
    m_cardArray[static_cast<std::size_t>(m_nextDrawPos)].state = kStateDiscarded;
    ++m_headCount;
    m_nextDrawPos = (m_nextDrawPos + 1) % total;
    return m_nextDrawPos;
}

int CMJGameLogic::DrawFromTail(int chair)
{
    if (!ValidSeat(chair) || IsWallEmptyB() || m_cardArray.empty()) {
        return -1;
    }
    const int total = static_cast<int>(m_cardArray.size());
    int skipped = 0;
    int position = MJ_TailDrawPosition(m_wallStart, m_indicatorPos, total, &m_tailCounter, &skipped);
    if (skipped && m_indicatorPos >= 0) {
        CardRecord& indicator = m_cardArray[static_cast<std::size_t>(m_indicatorPos)];
        if (indicator.state == 0) {
            indicator.state = kStateDiscarded;
            indicator.owner = chair;
        }
    }
    // Only a tile still in the wall is taken: step on to the next such place, never into a hand.
    int tries = 0;
    while (tries < total &&
           (m_cardArray[static_cast<std::size_t>(position)].state != 0 || position == m_indicatorPos ||
            m_cardArray[static_cast<std::size_t>(position)].id < 0)) {
        position = (position + 1) % total;
        ++tries;
    }
    if (tries == total) {
        return -1;
    }
    CardRecord& card = m_cardArray[static_cast<std::size_t>(position)];
    card.state = kStateHand;
    card.owner = chair;
    CountCardAt(chair, position);
    ++m_drawCounts[chair];
    return card.id;
}

int CMJGameLogic::OnWildDiscarded(int chair, int)
{
    ++m_wildDiscards[Seat(chair)];
    if (m_optionWord & kRuleWildDiscardTracking) {
        if (m_wildDiscarder == -1) {
            m_wildDiscarder = chair;
            m_wildDiscardRun = 1;
        } else if (chair == m_wildDiscarder) {
            ++m_wildDiscardRun;
        }
    }
    return 0;
}

int CMJGameLogic::OnOtherDiscarded(int chair, int)
{
    if ((m_optionWord & kRuleWildDiscardTracking) && chair == m_wildDiscarder) {
        m_wildDiscarder = -1;
        m_wildDiscardRun = 0;
    }
    return 0;
}

int CMJGameLogic::FillStateSummary(std::uint8_t* out, int)
{
    auto& s = *reinterpret_cast<StateSummary*>(out);
    std::memcpy(s.gameKey, m_gameKey, sizeof s.gameKey);
    s.gamesPlayed = m_gamesPlayed;
    s.silverBase = m_silverBase;
    s.baseScore = m_baseScore;
    s.banker = m_banker;
    s.bankerStreak = m_bankerStreak;
    s.currentChair = m_currentChair;
    s.status = static_cast<i32>(m_status);
    if (IsPlaying() && CanSelfDrawHu(m_banker, GetFirstHandCard(m_banker))) {
        s.bankerCanWin = 8;
    }
    s.firstDealChair = m_firstDealChair;
    s.firstPlayChair = m_firstPlayChair;
    s.waitSeconds = m_cards.waitSeconds;
    s.cardParam9 = m_cards.cardParam9;
    s.cardParam10 = m_cards.cardParam10;
    s.depositGame = m_depositGame;
    s.allFlag4000 = m_allFlag4000;
    for (int i = 0; i < 4; ++i) {
        s.dice[i] = m_dice[i];
    }
    s.anyChairMark1 = m_anyChairMark1;
    s.chiAllowed = (m_optionWord & kRuleNoChi) ? 0 : 1;
    s.rule20000000 = (m_optionWord & kRuleTableBit29) ? 1 : 0;
    s.rule40000000 = (m_optionWord & kRuleTableBit30) ? 1 : 0;
    s.rule80000000 = (m_optionWord & kRuleTableBit31) ? 1 : 0;
    s.wallStart = m_wallStart;
    s.indicatorPos = m_indicatorPos;
    s.wildCard = m_wildCard;
    s.secondWildCard = m_secondWildCard;
    s.indicatorTile = m_indicatorPos >= 0 ? GetCardIdAt(m_indicatorPos) : -1;
    s.tailCounter = m_tailCounter;
    s.nextDrawPos = m_nextDrawPos;
    s.turnSeconds = m_mj.turnSeconds;
    s.constantTwo = 2;
    return 1;
}

int CMJGameLogic::FillMeldBlock(std::uint8_t* out, int)
{
    auto& b = *reinterpret_cast<MeldBlock*>(out);
    const std::array<std::vector<MeldRecord>, 4>* kinds[5] = { &m_pengs, &m_chis, &m_exposedKongs,
                                                               &m_concealedKongs, &m_addedKongs };
    for (int k = 0; k < 5; ++k) {
        for (int c = 0; c < 4; ++c) {
            const auto& melds = (*kinds[k])[c];
            const int n = c < m_chairCount ? std::min<int>(static_cast<int>(melds.size()), 6) : 0;
            for (int m = 0; m < 6; ++m) {
                b.kinds[k].melds[c][m] = m < n ? melds[static_cast<std::size_t>(m)] : MeldRecord {};
            }
            b.kinds[k].counts[c] = n;
        }
    }
    for (int c = 0; c < 4; ++c) {
        const int nd = c < m_chairCount ? std::min<int>(static_cast<int>(m_discards[c].size()), 36) : 0;
        const int nf = c < m_chairCount ? std::min<int>(static_cast<int>(m_flowers[c].size()), 36) : 0;
        for (int i = 0; i < 36; ++i) {
            b.discards[c][i] = i < nd ? m_discards[c][static_cast<std::size_t>(i)] : -1;
            b.flowers[c][i] = i < nf ? m_flowers[c][static_cast<std::size_t>(i)] : -1;
        }
        b.discardCounts[c] = nd;
        b.flowerCounts[c] = nf;
    }
    return 1;
}

int CMJGameLogic::FillTableInfo(std::uint8_t* out, int size, int chair, int flag)
{
    CCardGameLogic::FillTableInfo(out, size, chair, flag);
    if (size < static_cast<int>(sizeof(MJInfoRecord))) {
        return 0;
    }
    auto& r = *reinterpret_cast<MJInfoRecord*>(out);
    r.turnSeconds = m_mj.turnSeconds;
    r.claimParam = m_mj.claimParam;
    r.huPatternWord = static_cast<i32>(m_mj.huPatternWord);
    r.bonusOptionWord = static_cast<i32>(m_mj.bonusOptionWord);
    r.anyChairMark1 = m_anyChairMark1;
    r.bankerStreak = m_bankerStreak;
    r.secondWildCard = m_secondWildCard;
    r.headCount = m_headCount;
    r.tailCounter = m_tailCounter;
    r.nextDrawPos = m_nextDrawPos;
    for (int c = 0; c < 4; ++c) {
        r.claimOptions[c] = m_claimOptions[c];
        r.onlyClaimantMarks[c] = m_onlyClaimantMarks[c];
        r.wildDiscards[c] = m_wildDiscards[c];
        for (int d = 0; d < 4; ++d) {
            r.pengMatrix[c * 4 + d] = m_pengMatrix[c][d];
            r.chiMatrix[c * 4 + d] = m_chiMatrix[c][d];
            r.kongMatrix[c * 4 + d] = m_kongMatrix[c][d];
        }
    }
    r.pendingKongTile = m_pendingKongTile;
    r.pendingKongOwner = m_pendingKongOwner;
    r.pendingKongSource = m_pendingKongSource;
    r.wildDiscarder = m_wildDiscarder;
    r.wildDiscardRun = m_wildDiscardRun;
    r.kongMarker = m_kongMarker;
    FillMeldBlock(reinterpret_cast<std::uint8_t*>(&r.melds), 0);
    return 1;
}

} // namespace rules
