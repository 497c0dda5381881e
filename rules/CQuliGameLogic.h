#pragma once
// This game's rules class: a base of 2 points with multipliers for all triplets, one suit, one
// suit with honours and seven pairs; the best-scoring arrangement of a hand; claim priorities
// between players (hu, kong, peng, chi, then seat order) with claims held while a better one may
// still come; the wall break from two pairs of dice; kong payments; the responsible payer of a
// one-suit win; and the seat, brief and result records the client reads.

#include "rules/CMJGameLogic.h"

namespace rules {

// The meld groups that CountHandAndMelds and AppendExposedMelds take.
constexpr int kMeldGroupPengs = 0x1;
constexpr int kMeldGroupKongs = 0x2;
constexpr int kMeldGroupChis = 0x4;

struct FanSlot
{
    char name[16] {};
    std::int32_t value { 0 };
};

class CQuliGameLogic : public CMJGameLogic
{
public:
    // This game's 31 constructor values.
    CQuliGameLogic();
    CQuliGameLogic(int logicId, int roomValue, int levelFactor, int chairCount, std::uint32_t optionWord,
                   int reserved, int counterCap, const CardParams& cards, const MJParams& mj,
                   const MJRuleCallbacks& callbacks);
    ~CQuliGameLogic() override;

    static int TileSuitCallback(MJTileId id, MJRuleFlags flags);
    static int TileValueCallback(MJTileId id, MJRuleFlags flags);
    static MJRuleCallbacks GameCallbacks();
    static constexpr std::uint32_t kRuleWord = 0x90082100;
    static constexpr std::uint32_t kPatternWord = 0x3017;

    int Reset(int full) override;
    int CalcDrawStart() override;
    int GetSeatInfoSize() const override { return 7932; }
    int FillSeatInfo(std::uint8_t* out, int size, int chair, int flag) override;
    int GetBriefInfoSize() const override { return 948; }
    int FillBriefInfo(std::uint8_t* out, int size, int chair, int flag) override;
    int GetResultSize() const override { return 2164 + 172 * m_chair_count; }
    int FillResult(std::uint8_t* out, int x, int y) override;
    int SettleScores(std::uint8_t* result, int x, int y, i32* deltas) override;
    int IsOnWinningSide(const std::uint8_t* result, int x, int chair) override;
    int GetPenaltyScore(int x) override;
    int GetWallStartPos() override;
    int PickNextFirstDealChair(const std::uint8_t* result, int x) override;
    int ShuffleWall() override;
    // This game's shuffle: the ids 0..n − 1 in random order, put before what the array holds,
    // the card layer's permutation with seed offset k (the last argument is not read).
    int ShuffleIds(std::vector<std::int32_t>& array, int n, int k, int unused);
    int IsWallComplete() const override;
    std::int64_t RemoveHandTiles(int chair, const std::int32_t* ids) override;
    int GetCardSuit(int id) const override { return TileSuitCallback(id, m_option_word); }
    int GetCardValue(int id) const override { return TileValueCallback(id, m_option_word); }
    int DecideNextBanker(const std::uint8_t* result, int x) override;
    int IsClaimWindowOver(int chair) override;
    int IsOnlyClaimant(int chair, int source) override;
    int CheckPengRequest(const MJRequest& request) override;
    int CheckChiRequest(const MJRequest& request) override;
    int CheckMingGangRequest(const MJRequest& request) override;
    int CheckBuGangRequest(const MJRequest& request) override;
    int IsHuClaimPending(const MJRequest& request) override;
    int IsAnyClaimPending(const MJRequest& request) override;
    int CanOtherWinOnDiscard(const MJRequest& request) override;
    int CanOtherWinOnKong(const MJRequest& request) override;
    int CheckHuRequest(MJRequest& request) override;
    int OnChairPass(int chair, int x) override;
    int ExecFlower(const MJRequest& request) override;
    int OnPengDone(const MJRequest& request) override;
    int OnMingGangDone(const MJRequest& request) override;
    int CheckHuCounts(int chair, int tile, MJHuResult* result, int mode) override;
    int CheckHuAnyCounts(int chair, int tile, MJHuResult* result, int mode) override;
    int FindBestHu(int chair, int tile, MJHuResult* result, int mode) override;
    int CheckBonuses(int chair, int tile, MJHuResult* result, int mode) override;
    int SettleResponsiblePayer(std::uint8_t* result, int x, int y, i32* deltas) override;
    int SettleExtra(std::uint8_t* result, int x, int y, i32* deltas) override;
    int ClearClaimMarks() override;
    int ListHuClaimants(const MJRequest& request, std::int32_t* out) override;
    int CheckConcealedHand(int chair, int tile, MJHuResult* result, int mode) override;
    int CheckAllExposedWin(int chair, int tile, MJHuResult* result, int mode) override;

    virtual int GetStreakFactor() { return 0; }
    virtual int FillSeatResult(int chair, std::uint8_t* out, const MJHuResult& huResult);
    virtual int CountFourMelds(const MJHuResult* result) { return MJ_CountFourMelds(result); }
    virtual int GetKongWeight(int chair) const;
    virtual int SortInts(std::int32_t* values, int n) const;
    virtual int VariantHookA() { return 0; }
    virtual int SumFanCounters(const MJHuResult& result, int n) const;
    virtual int CountHandAndMelds(int chair, MJTileCounts& counts, int flags) const;
    virtual int AppendExposedMelds(int chair, MJHuResult* result, int flags) const;
    virtual int VariantHookB() { return 0; }
    virtual int IsSameMeld(const MJMeld& a, const MJMeld& b) const;
    virtual int GetClaimPriority(int chair, int source, int claimBits) const;
    virtual int FindBestHuAnyTile(int chair, MJHuResult* out);
    virtual int CheckHuBest(const MJTileCounts& counts, int tile, int wild1, int wild2, MJRuleFlags flags,
                            MJHuPatternFlags patternWord, MJHuResult* result, int mode, int chair);
    virtual int HoldHuClaim(const MJRequest& request);
    virtual int RotateCounter(int chair);

    const std::array<FanSlot, 32>& FanTable() const { return m_fans; }
    int HeldPriority(int chair) const { return m_held_priorities[Seat(chair)]; }
    int Answered(int chair) const { return m_answered[Seat(chair)]; }
    int ClaimSource(int chair, int n) const { return m_claim_sources[Seat(chair)][n & 3]; }
    int RotationValue(int chair) const { return m_rotation[Seat(chair)]; }
    int ScoreTotal(int chair) const { return m_score_totals[Seat(chair)]; }

private:
    struct Search
    {
        MJTileKind K1 { 0 }, K2 { 0 };
        MJRuleFlags flags { 0 };
        int chair { 0 }, tile { -1 }, mode { 0 }, target { 100 };
        int best { 0 };
        MJHuResult best_result;
    };
    int SearchHu(MJTileCounts& counts, int w1, int w2, Search& s);
    int HoldClaim(const MJRequest& request, int claimKind, int stored);
    // Holds the requester's claim at `priority` while the claim window of `stamp` is open: 1 while
    // it is, 0 (and nothing held) once it closed.
    int HoldUntilWindowCloses(int requester, int priority, std::uint32_t stamp);
    bool OutrankedByHeld(int priority) const;
    bool ClaimBlocked(const MJRequest& request, int claimKind);
    void InitFans();

    std::array<std::int32_t, 4> m_rotation {};
    std::array<std::int32_t, 4> m_held_priorities {};
    std::array<std::int32_t, 4> m_answered {};
    std::int32_t m_claim_sources[4][4] {};
    int m_target_score { 100 };
    std::array<std::int32_t, 4> m_last_score_changes {};
    std::array<std::int32_t, 4> m_score_totals {};
    std::array<std::int32_t, 4> m_last_silver_changes {};
    std::array<std::int32_t, 4> m_silver_totals {};
    int m_first_result_flag { 1 };
    QuliResultRecord m_kept_result {};
    std::array<SeatResultBlock, 4> m_kept_seats {};
    std::array<std::int32_t, 4> m_concealed_kong_scores {};
    std::array<std::int32_t, 4> m_added_kong_scores {};
    std::array<std::int32_t, 4> m_exposed_kong_scores {};
    std::array<FanSlot, 32> m_fans {};
};

} // namespace rules
