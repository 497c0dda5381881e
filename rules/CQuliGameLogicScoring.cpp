// This game's win search, scoring, settlement and records.
#include "rules/CQuliGameLogic.h"

#include "platform/Gbk.h"
#include "rules/MJClaim.h"
#include "rules/RulesLog.h"

#include <algorithm>
#include <cstring>

namespace rules {

namespace {

constexpr int kMaxSearchDepth = 10000;

MJTileCounts WithoutDrawn(MJTileCounts counts, int tile, int mode, MJRuleFlags flags)
{
    if (mode & kHuSelfDrawn) {
        const MJTileKind kind = MJ_GetTileKind(tile, flags);
        if (MJ_IsCountKind(kind) && counts[kind] > 0) {
            --counts[kind];
        }
    }
    return counts;
}

struct HonourRun
{
    MJTileKind kinds[3];
    int n;
    MJTileKind start;
    int wildPos;
    int gap;
};

constexpr HonourRun kRuns[] = {
    { { 31, 32, 33 }, 3, 31, 2, 0 }, { { 31, 32, 34 }, 3, 31, 2, 2 }, { { 32, 33, 34 }, 3, 32, 2, 0 },
    { { 31, 33, 34 }, 3, 31, 2, 1 }, { { 35, 36, 37 }, 3, 35, 2, 0 }, { { 31, 32 }, 2, 31, 2, 0 },
    { { 31, 33 }, 2, 31, 1, 0 },     { { 31, 34 }, 2, 31, 1, 2 },     { { 32, 33 }, 2, 32, 2, 0 },
    { { 32, 34 }, 2, 32, 1, 0 },     { { 33, 34 }, 2, 33, 0, 0 },     { { 35, 36 }, 2, 35, 2, 0 },
    { { 35, 37 }, 2, 35, 1, 0 },     { { 36, 37 }, 2, 36, 0, 0 },
};

} // namespace

int CQuliGameLogic::CheckHuCounts(int chair, int tile, MJHuResult* result, int mode)
{
    return CheckHuAnyCounts(chair, tile, result, mode);
}

int CQuliGameLogic::CheckHuAnyCounts(int chair, int tile, MJHuResult* result, int mode)
{
    const int c = chair & 0xffffff;
    const MJTileCounts counts = WithoutDrawn(HandCounts(c), tile, mode, m_optionWord);
    if (MJ_CheckHuSevenPairs(counts, tile, m_wildCard, m_secondWildCard, m_optionWord, m_mj.huPatternWord,
                             result, static_cast<MJHuMode>(mode))) {
        return 8;
    }
    return CheckHuBest(counts, tile, m_wildCard, m_secondWildCard, m_optionWord, m_mj.huPatternWord, result,
                       mode, c)
               ? 8
               : 0;
}

int CQuliGameLogic::CheckHuBest(const MJTileCounts& counts, int tile, int wild1, int wild2, MJRuleFlags flags,
                                MJHuPatternFlags, MJHuResult* result, int mode, int chair)
{
    if (((flags & 0x200) && (mode & 1)) || ((flags & 0x400) && (mode & 4))) {
        return 0;
    }
    MJTileCounts copy = counts;
    MJTileKind kind = 0;
    int w2 = 0;
    const int w1 = MJ_PrepareCounts(copy, tile, wild1, wild2, &kind, flags, 0, &w2);
    Search s;
    MJ_GetWildKinds(wild1, wild2, flags, &s.K1, &s.K2);
    if (MJ_CountFlowers(copy, wild1, wild2, flags) > 0) {
        return 0;
    }
    s.flags = flags;
    s.chair = chair;
    s.tile = tile;
    s.mode = mode;
    s.target = m_targetScore;
    const MJHuResult working {};
    const int reached = SearchHu(copy, w1, w2, s, working, 0);
    if (s.best > 0) {
        *result = s.bestResult;
        std::fill(std::begin(result->counters), std::end(result->counters), 0);
    }
    return reached == 8 ? 8 : s.best;
}

int CQuliGameLogic::SearchLeaf(int w1, int w2, Search& s, const MJHuResult& current, int havePair)
{
    const int wilds = MJ_AddCounts(w1, w2);
    if (wilds == 0) {
        if (!havePair) {
            return 0;
        }
        MJHuResult scored = current;
        const int score = CheckBonuses(s.chair, s.tile, &scored, s.mode);
        if (score > s.best) {
            s.best = score;
            s.bestResult = scored;
        }
        return score >= s.target ? 8 : 0;
    }
    MJTileCounts none {};
    if (wilds >= 3) {
        int t1 = w1;
        int t2 = w2;
        int o1 = 0;
        int o2 = 0;
        MJ_SpendWilds(&o1, &o2, &t1, &t2, 3);
        MJHuResult next = current;
        MJ_AddWildMeld(&next, kMeldTriplet, o1 - t1, o2 - t2, s.K1, s.K2);
        if (SearchHu(none, t1, t2, s, next, havePair) == 8) {
            return 8;
        }
    }
    if (!havePair && wilds >= 2) {
        int t1 = w1;
        int t2 = w2;
        int o1 = 0;
        int o2 = 0;
        MJ_SpendWilds(&o1, &o2, &t1, &t2, 2);
        MJHuResult next = current;
        MJ_AddWildMeld(&next, kMeldPair, o1 - t1, o2 - t2, s.K1, s.K2);
        if (SearchHu(none, t1, t2, s, next, 1) == 8) {
            return 8;
        }
    }
    return 0;
}

int CQuliGameLogic::SearchHu(MJTileCounts& counts, int w1, int w2, Search& s, const MJHuResult& current,
                             int havePair)
{
    if (++s.depth > kMaxSearchDepth) {
        --s.depth;
        return 0;
    }
    auto fail = [&] {
        --s.depth;
        return 0;
    };
    MJTileKind w = 1;
    while (w < kCountSlots && counts[w] == 0) {
        ++w;
    }
    if (w >= kCountSlots) {
        return SearchLeaf(w1, w2, s, current, havePair) == 8 ? 8 : fail();
    }
    // A wildcard read as its natural tile.
    if (w1 > 0 && MJ_IsCountKind(s.K1)) {
        ++counts[s.K1];
        const int r = SearchHu(counts, w1 - 1, w2, s, current, havePair);
        --counts[s.K1];
        if (r == 8) {
            return 8;
        }
    }
    if (w2 > 0 && MJ_IsCountKind(s.K2)) {
        ++counts[s.K2];
        const int r = SearchHu(counts, w1, w2 - 1, s, current, havePair);
        --counts[s.K2];
        if (r == 8) {
            return 8;
        }
    }
    const int c = counts[w];
    const int wilds = MJ_AddCounts(w1, w2);
    // Takes `kinds` once each (or `take` of w) and `spend` wildcards, records the meld, recurses.
    auto attempt = [&](const MJTileKind* kinds, int n, int take, int spend, int type, MJTileKind start,
                       int pos, int gap, int pair) {
        int t1 = w1;
        int t2 = w2;
        int o1 = 0;
        int o2 = 0;
        if (MJ_SpendWilds(&o1, &o2, &t1, &t2, spend) != spend) {
            return false;
        }
        if (n == 0) {
            counts[w] -= take;
        }
        for (int i = 0; i < n; ++i) {
            --counts[kinds[i]];
        }
        MJHuResult next = current;
        MJ_AddMeld(&next, type, start, o1 - t1, o2 - t2, s.K1, s.K2, pos, gap);
        const int r = SearchHu(counts, t1, t2, s, next, pair);
        if (n == 0) {
            counts[w] += take;
        }
        for (int i = 0; i < n; ++i) {
            ++counts[kinds[i]];
        }
        return r == 8;
    };
    if (c >= 3 && attempt(nullptr, 0, 3, 0, kMeldTriplet, w, 2, 0, havePair)) {
        return 8;
    }
    if (c >= 2 && wilds >= 1 && attempt(nullptr, 0, 2, 1, kMeldTriplet, w, 2, 0, havePair)) {
        return 8;
    }
    if (c >= 1 && wilds >= 2 && attempt(nullptr, 0, 1, 2, kMeldTriplet, w, 2, 0, havePair)) {
        return 8;
    }
    if (!havePair) {
        if (c >= 2 && attempt(nullptr, 0, 2, 0, kMeldPair, w, 2, 0, 1)) {
            return 8;
        }
        if (c >= 1 && wilds >= 1 && attempt(nullptr, 0, 1, 1, kMeldPair, w, 2, 0, 1)) {
            return 8;
        }
    }
    auto held = [&](MJTileKind k) { return MJ_CountOf(counts, k) > 0; };
    if (w >= 30) {
        if (!(s.flags & 0x20)) {
            return fail();
        }
        for (const HonourRun& run : kRuns) {
            const int spend = 3 - run.n;
            if (spend > wilds) {
                continue;
            }
            bool all = true;
            for (int i = 0; i < run.n; ++i) {
                all = all && held(run.kinds[i]);
            }
            if (all && attempt(run.kinds, run.n, 0, spend, kMeldSequence, run.start, run.wildPos, run.gap,
                               havePair)) {
                return 8;
            }
        }
        return fail();
    }
    const int v = w % 10;
    if (v <= 7 && held(w + 1) && held(w + 2)) {
        const MJTileKind run[3] = { w, w + 1, w + 2 };
        if (attempt(run, 3, 0, 0, kMeldSequence, w, 2, 0, havePair)) {
            return 8;
        }
    }
    if (wilds >= 1 && v != 9 && held(w + 1)) {
        const MJTileKind run[2] = { w, w + 1 };
        if (attempt(run, 2, 0, 1, kMeldSequence, w, 2, 0, havePair)) {
            return 8;
        }
    }
    if (wilds >= 1 && v <= 7 && held(w + 2)) {
        const MJTileKind run[2] = { w, w + 2 };
        if (attempt(run, 2, 0, 1, kMeldSequence, w, 1, 0, havePair)) {
            return 8;
        }
    }
    return fail();
}

int CQuliGameLogic::FindBestHu(int chair, int tile, MJHuResult* result, int mode)
{
    if (!ValidSeat(chair)) {
        return 0;
    }
    const MJTileCounts counts = WithoutDrawn(HandCounts(chair), tile, mode, m_optionWord);
    result->flags[0] = mode & 7;
    int best = 0;
    MJHuResult kept;
    for (int trial = 0; trial < 2; ++trial) {
        MJHuResult scratch;
        const int found =
            trial == 0 ? MJ_CheckHuSevenPairs(counts, tile, m_wildCard, m_secondWildCard, m_optionWord,
                                              m_mj.huPatternWord, &scratch, static_cast<MJHuMode>(mode))
                       : CheckHuBest(counts, tile, m_wildCard, m_secondWildCard, m_optionWord,
                                     m_mj.huPatternWord, &scratch, mode, chair);
        if (!found) {
            continue;
        }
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

int CQuliGameLogic::CheckBonuses(int chair, int tile, MJHuResult* result, int mode)
{
    int score = 2;
    result->counters[0] += 2;
    if (CheckAllTriplets(chair, tile, result, mode)) {
        score *= 4;
        result->counters[1] += -2;
    }
    if (CheckPureSuit(chair, tile, result, mode)) {
        score *= 4;
        result->counters[2] += -4;
    } else if (CheckSuitWithHonours(chair, tile, result, mode)) {
        score *= 2;
        result->counters[3] += -2;
    }
    if ((m_mj.huPatternWord & kPatternSevenPairs) && (result->flags[0] & kPatternSevenPairs)) {
        score *= 4;
        result->counters[4] += -4;
    }
    return score;
}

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

int CQuliGameLogic::SettleExtra(std::uint8_t*, int, int, i32* deltas)
{
    for (int i = 0; i < m_chairCount; ++i) {
        for (std::size_t k = 0; k < m_concealedKongs[i].size(); ++k) {
            deltas[i] += 8;
            m_concealedKongScores[i] += 8;
            for (int c = 0; c < m_chairCount; ++c) {
                deltas[c] -= 2;
                m_concealedKongScores[c] -= 2;
            }
        }
        for (const MeldRecord& kong : m_exposedKongs[i]) {
            if (!ValidSeat(kong.source)) {
                continue;
            }
            deltas[i] += 1;
            m_exposedKongScores[i] += 1;
            deltas[kong.source] -= 1;
            m_exposedKongScores[kong.source] -= 1;
        }
        for (const MeldRecord& kong : m_addedKongs[i]) {
            for (const MeldRecord& peng : m_pengs[i]) {
                if (!MJ_IsSameKind(peng.tiles[0], kong.tiles[0], 0)) {
                    continue;
                }
                if (ValidSeat(peng.source)) {
                    deltas[i] += 1;
                    m_addedKongScores[i] += 1;
                    deltas[peng.source] -= 1;
                    m_addedKongScores[peng.source] -= 1;
                }
                break;
            }
        }
    }
    return 1;
}

int CQuliGameLogic::SettleScores(std::uint8_t* result, int x, int y, i32* deltas)
{
    SettleExtra(result, x, y, deltas);
    const int winner = m_huSummary.firstWinner;
    if (!(m_resultKind & 2) && ValidSeat(winner)) {
        const int t = SumFanCounters(m_huResults[winner], kHuCounters);
        if (m_resultKind & 0x2000000) {
            for (int c = 0; c < m_chairCount; ++c) {
                if (c != winner) {
                    deltas[c] -= t;
                }
            }
            deltas[winner] += 3 * t;
        } else if (ValidSeat(m_huSummary.source)) {
            deltas[winner] += t;
            deltas[m_huSummary.source] -= t;
        }
        if ((m_optionWord & 0x80000) && m_huResults[winner].counters[2] != 0) {
            SettleResponsiblePayer(result, x, y, deltas);
        }
    }
    SettleHu(result, x, y, deltas);
    if (SumChairs(deltas) != 0) {
        RulesLog("%s", "错误的记分错误，记分总和不为0!");
        for (int c = 0; c < m_chairCount; ++c) {
            deltas[c] = 0;
        }
    }
    return 0;
}

int CQuliGameLogic::SettleResponsiblePayer(std::uint8_t* result, int, int, i32* deltas)
{
    const int winner = m_huSummary.firstWinner;
    if (!ValidSeat(winner)) {
        return -1;
    }
    const int payer = m_claimSources[winner][2];
    if (!ValidSeat(payer) || payer == winner) {
        return -1;
    }
    for (int c = 0; c < m_chairCount; ++c) {
        if (c != payer && deltas[c] < 0) {
            deltas[payer] += deltas[c];
            deltas[c] = 0;
        }
    }
    const LogicPlayer* p = ChairPlayer(payer);
    reinterpret_cast<MJResultRecord*>(result)->payerUserId = p ? p->userId : 0;
    return payer;
}

int CQuliGameLogic::FillSeatResult(int chair, std::uint8_t* out, const MJHuResult& huResult)
{
    auto& b = *reinterpret_cast<SeatResultBlock*>(out);
    b = SeatResultBlock {};
    b.chair = chair;
    b.huWords[0] = huResult.flags[0];
    b.huWords[1] = huResult.flags[1];
    std::copy(std::begin(huResult.counters), std::end(huResult.counters), b.counters);
    b.fanTotal = SumFanCounters(huResult, kHuCounters);
    b.exposedKongScore = m_exposedKongScores[Seat(chair)];
    b.addedKongScore = m_addedKongScores[Seat(chair)];
    b.concealedKongScore = m_concealedKongScores[Seat(chair)];
    return 1;
}

int CQuliGameLogic::FillResult(std::uint8_t* out, int x, int y)
{
    auto& r = *reinterpret_cast<QuliResultRecord*>(out);
    for (int c = 0; c < 4; ++c) {
        const bool seated = c < m_chairCount;
        r.handCounts[c] = seated ? CountChairCards(c) : 0;
        if (seated) {
            ListHandCards(c, r.handIds[c], 32);
        } else {
            UT_FillInvalid(r.handIds[c], 32);
        }
        MeldRecord empty;
        empty.source = 0;
        for (auto& meld : r.melds[c]) {
            meld = empty;
        }
        int used = 0;
        bool replaceable[4] = { false, false, false, false };
        for (const MeldRecord& peng : m_pengs[c]) {
            if (used < 4) {
                replaceable[used] = true;
                r.melds[c][used++] = peng;
            }
        }
        for (const auto* kongs : { &m_exposedKongs[c], &m_concealedKongs[c], &m_addedKongs[c] }) {
            for (const MeldRecord& kong : *kongs) {
                if (used >= 4) {
                    break;
                }
                bool replaced = false;
                for (int i = 0; i < used && !replaced; ++i) {
                    if (replaceable[i] && IsSameKind(kong.tiles[0], r.melds[c][i].tiles[0])) {
                        r.melds[c][i] = kong;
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
            r.concealedKongTiles[c][i] = i < static_cast<int>(m_concealedKongs[c].size())
                                             ? m_concealedKongs[c][static_cast<std::size_t>(i)].tiles[0]
                                             : -1;
        }
    }
    std::string names;
    for (int i = 0; i < 32; ++i) {
        if (i > 0) {
            names += '|';
        }
        names.append(m_fans[i].name, strnlen(m_fans[i].name, sizeof m_fans[i].name));
    }
    std::memset(r.fanNames, 0, sizeof r.fanNames);
    gbk::copy_to(r.fanNames, sizeof r.fanNames, names); // cut on a character boundary
    std::fill(std::begin(r.mj.variantZeros), std::end(r.mj.variantZeros), 0);
    r.mj.variantChairCount = m_chairCount;
    r.streakFactor = GetStreakFactor();

    CMJGameLogic::FillResult(out, x, y);

    for (int c = 0; c < m_chairCount; ++c) {
        FillSeatResult(c,
                       out + sizeof(QuliResultRecord) + sizeof(SeatResultBlock) * static_cast<std::size_t>(c),
                       m_huResults[c]);
        FillSeatResult(c, reinterpret_cast<std::uint8_t*>(&m_keptSeats[c]), m_huResults[c]);
        const GameResultRecord& g = r.mj.card.base;
        m_lastScoreChanges[c] = g.scoreChanges[c];
        m_scoreTotals[c] += g.scoreChanges[c];
        m_lastSilverChanges[c] = g.silverChanges[c];
        m_silverTotals[c] += g.silverChanges[c];
    }
    m_firstResultFlag = 0;
    std::memcpy(&m_keptResult, out, sizeof m_keptResult);
    return 0;
}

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
        r.handCounts[c] = c < m_chairCount ? CountChairCards(c) : 0;
        r.lastScoreChanges[c] = m_lastScoreChanges[c];
        r.scoreTotals[c] = m_scoreTotals[c];
        r.lastSilverChanges[c] = m_lastSilverChanges[c];
        r.silverTotals[c] = m_silverTotals[c];
    }
    UT_FillInvalid(r.handIds, 32);
    if (!flag && ValidSeat(chair)) {
        ListHandCards(chair, r.handIds, 32);
    }
    r.firstResultFlag = m_firstResultFlag;
    r.keptResult = m_keptResult;
    for (int c = 0; c < 4; ++c) {
        r.keptSeats[c] = m_keptSeats[c];
    }
    return 1;
}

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
        r.handCounts[c] = c < m_chairCount ? CountChairCards(c) : 0;
        const int n = std::min<int>(static_cast<int>(m_flowers[c].size()), 36);
        for (int i = 0; i < 36; ++i) {
            r.flowers[c][i] = i < n ? m_flowers[c][static_cast<std::size_t>(i)] : -1;
        }
        r.flowerCounts[c] = n;
    }
    UT_FillInvalid(r.handIds, 32);
    if (!flag && ValidSeat(chair)) {
        ListHandCards(chair, r.handIds, 32);
    }
    return 1;
}

int CQuliGameLogic::CheckConcealedHand(int chair, int, MJHuResult* result, int mode)
{
    const int c = Seat(chair);
    if ((mode & kHuSelfDrawn) && m_pengs[c].empty() && m_chis[c].empty() && m_exposedKongs[c].empty()) {
        result->flags[0] |= 0x10000000;
        return 0x10000000;
    }
    return 0;
}

int CQuliGameLogic::CheckAllExposedWin(int chair, int, MJHuResult* result, int mode)
{
    if ((mode & kHuOnDiscard) && CountChairCards(chair) == 1 && m_concealedKongs[Seat(chair)].empty()) {
        result->flags[0] |= 0x20000000;
        return 0x20000000;
    }
    return 0;
}

int CQuliGameLogic::GetKongWeight(int chair) const
{
    const int c = Seat(chair);
    return static_cast<int>(m_exposedKongs[c].size() + 2 * m_concealedKongs[c].size() +
                            m_addedKongs[c].size());
}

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
    if (flags & 1) {
        for (const MeldRecord& peng : m_pengs[c]) {
            for (int i = 0; i < 3; ++i) {
                const int state = GetCardState(peng.tiles[i]);
                if (state == kStatePengHand || state == kStatePengClaimed) {
                    add(peng.tiles[i]);
                }
            }
        }
    }
    if (flags & 2) {
        for (const auto* kongs : { &m_exposedKongs[c], &m_concealedKongs[c], &m_addedKongs[c] }) {
            for (const MeldRecord& kong : *kongs) {
                for (int id : kong.tiles) {
                    add(id);
                }
            }
        }
    }
    if (flags & 4) {
        for (const MeldRecord& chi : m_chis[c]) {
            for (int i = 0; i < 3; ++i) {
                add(chi.tiles[i]);
            }
        }
    }
    return 1;
}

int CQuliGameLogic::AppendExposedMelds(int chair, MJHuResult* result, int flags) const
{
    const int c = Seat(chair);
    auto kindOf = [&](int id) { return id >= 0 ? GetCardKind(id) : 0; };
    if (flags & 2) {
        for (const auto* kongs : { &m_concealedKongs[c], &m_exposedKongs[c], &m_addedKongs[c] }) {
            for (const MeldRecord& kong : *kongs) {
                MJ_AddMeldKinds(result, kMeldTriplet, kindOf(kong.tiles[0]), kindOf(kong.tiles[1]),
                                kindOf(kong.tiles[2]), 0);
            }
        }
    }
    if (flags & 1) {
        for (const MeldRecord& peng : m_pengs[c]) {
            const int state = GetCardState(peng.tiles[0]);
            if (state == kStatePengHand || state == kStatePengClaimed) {
                MJ_AddMeldKinds(result, kMeldTriplet, kindOf(peng.tiles[0]), kindOf(peng.tiles[1]),
                                kindOf(peng.tiles[2]), 0);
            }
        }
    }
    if (flags & 4) {
        for (const MeldRecord& chi : m_chis[c]) {
            std::int32_t kinds[3] = { kindOf(chi.tiles[0]), kindOf(chi.tiles[1]), kindOf(chi.tiles[2]) };
            SortInts(kinds, 3);
            MJ_AddMeldKinds(result, kMeldSequence, kinds[0], kinds[1], kinds[2], 0);
        }
    }
    for (int m = 0; m < result->meldCount && m < kHuMelds; ++m) {
        if (result->melds[m].type == kMeldSequence) {
            SortInts(result->melds[m].kinds, 3);
        }
    }
    return result->meldCount;
}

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

int CQuliGameLogic::FindBestHuAnyTile(int chair, MJHuResult* out)
{
    int best = 0;
    int seenKinds[kCountSlots] = {};
    for (int id = 0; id < m_cards.totalCards; ++id) {
        const int kind = MJ_GetTileKind(id, m_optionWord);
        if (!MJ_IsCountKind(kind) || seenKinds[kind]) {
            continue;
        }
        seenKinds[kind] = 1;
        MJHuResult scratch;
        const int score = FindBestHu(chair, id, &scratch, 1);
        if (score > best) {
            best = score;
            *out = scratch;
        }
    }
    return best;
}

int CQuliGameLogic::RotateCounter(int chair)
{
    if (chair < 0 || chair >= 4) {
        return -1;
    }
    int most = m_rotation[0];
    for (int c = 0; c < m_chairCount && c < 4; ++c) {
        most = std::max(most, m_rotation[c]);
    }
    m_rotation[chair] = m_rotation[chair] == most ? most + 1 : most;
    for (int c = 0; c < m_chairCount && c < 4; ++c) {
        if (m_rotation[c] == most - 2) {
            m_rotation[c] = 0;
            return c;
        }
    }
    return -1;
}

} // namespace rules
