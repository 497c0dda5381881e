#pragma once
// The mahjong layer of the table logic: installs the tile rules, rolls the dice, breaks the wall,
// finds the wildcard from its indicator, deals, draws from the head and the tail, records discards
// and the melds made from claims, keeps the claim window and turn clocks, checks and executes
// claims and hu requests, settles a won hand and writes the mahjong records.

#include "rules/CCardGameLogic.h"
#include "rules/MJHu.h"

#include <array>
#include <vector>

namespace rules {

// A request body as the logic reads it: 0..3 head (user id, room, table, chair), 4 source chair
// (the flower request: the tile), 5 tile, 6..9 hand tiles (the hu request: 6 mode, 7 kong kind;
// the kong request: 9 flags); the discard: 20 own flag, 25 count, 26.. the ids.
struct MJRequest
{
    std::array<std::int32_t, 90> v {};
    MJRequest() { v.fill(-1); }
    int chair() const { return v[3]; }
    int source() const { return v[4]; }
    int tile() const { return v[5]; }
};

constexpr int kReplyBadDiscard = 229450;

// Status word bits of the mahjong layer.
constexpr std::uint32_t kStatusMustDiscard = 0x100;
constexpr std::uint32_t kStatusClaimsOpen = 0x400;
constexpr std::uint32_t kStatusHandOver = 0x1000000;
constexpr std::uint32_t kStatusRobMingGang = 0x2000000;
constexpr std::uint32_t kStatusRobBuGang = 0x4000000;
constexpr std::uint32_t kStatusClaimMark = 0x8000000; // cleared with the two above

// Kong kinds: of a kong request's flags, a pending kong, a hu request's int 7 and CanGangCounts.
constexpr int kKongExposed = 1;
constexpr int kKongAdded = 2;
constexpr int kKongConcealed = 4;

// Per chair: that chair alone may claim the last discard.
constexpr int kOnlyClaimantMark = 0x20;

// Result kind bits of a won hand (with the draw bit of the table layer).
constexpr int kResultHuOnDiscard = 0x1000000;
constexpr int kResultSelfDrawn = 0x2000000;
constexpr int kResultRobKong = 0x4000000;
constexpr int kResultSeveralWinners = 0x10000000;

// Bonus bits of MJHuResult word 0, each enabled by the same bit of the table's pattern word.
constexpr std::uint32_t kBonusHeavenly = 0x100;
constexpr std::uint32_t kBonusEarthly = 0x200;
constexpr std::uint32_t kBonusBanker = 0x800;
constexpr std::uint32_t kBonusAllTriplets = 0x1000;
constexpr std::uint32_t kBonusPureSuit = 0x2000;
constexpr std::uint32_t kBonusSuitWithHonours = 0x4000;
constexpr std::uint32_t kBonusAllHonours = 0x8000;
constexpr std::uint32_t kBonusNoWild = 0x10000;
constexpr std::uint32_t kBonusWildsNatural = 0x20000;
constexpr std::uint32_t kBonusThreeWilds = 0x40000;
constexpr std::uint32_t kBonusFourWilds = 0x80000;
constexpr std::uint32_t kBonusAfterKong = 0x100000;
constexpr std::uint32_t kBonusLastTileHand = 0x200000;
constexpr std::uint32_t kBonusLastWallTile = 0x400000;
constexpr std::uint32_t kBonusConcealedHand = 0x10000000;
constexpr std::uint32_t kBonusAllExposed = 0x20000000;
// The mode bits (MJHuMode) that word 0 carries as well.
constexpr int kHuModeBits = 0x7;

// The wild-discarder bonus: both bits in the bonus option word, word 1 bit 0x1 arms it and the
// bonus sets word 1 bit 0x2.
constexpr std::uint32_t kBonusOptionWildDiscarder = 0x3;
constexpr std::int32_t kWildDiscarderArmed = 0x1;
constexpr std::int32_t kWildDiscarderBonus = 0x2;

// GetMeldPatternState when the melds are neither all honours nor all 2-5-8.
constexpr int kMeldsNeitherPattern = 0x10000000;

// Tile states in a card record.
constexpr int kStateHand = 1;
constexpr int kStateDiscarded = -1;
constexpr int kStatePengHand = 10;
constexpr int kStatePengClaimed = 30;
constexpr int kStateChiHand = 14;
constexpr int kStateChiClaimed = 34;
constexpr int kStateKongHand = 12;
constexpr int kStateKongClaimed = 32;
constexpr int kStateFlower = 16;

struct MJParams
{
    int turn_seconds { 10 };
    int claim_param { 100 };
    std::uint32_t hu_pattern_word { 0x3017 };
    std::uint32_t bonus_option_word { 0 };
};

class CMJGameLogic : public CCardGameLogic
{
public:
    CMJGameLogic(int logicId, int roomValue, int levelFactor, int chairCount, std::uint32_t optionWord,
                 int reserved, int counterCap, const CardParams& cards, const MJParams& mj,
                 const MJRuleCallbacks& callbacks);
    ~CMJGameLogic() override;

    // Replaced operations of the lower layers.
    int Reset(int full) override;
    int CalcDrawStart() override;
    int RollDice() override;
    int StartGame(int* outChair, const StartValues& values, int givenBaseScore) override;
    int GetTableInfoSize() const override { return 10716; }
    int FillTableInfo(std::uint8_t* out, int size, int chair, int flag) override;
    int GetResultSize() const override { return 832; }
    int FillResult(std::uint8_t* out, int x, int y) override;
    int PickFirstBanker() override;
    int PickNextBanker(const std::uint8_t* result, int x) override;
    std::uint32_t SetPlaying() override { return SetStatus(kStatusPlaying | kStatusMustDiscard); }
    int SettleScores(std::uint8_t* result, int x, int y, i32* deltas) override;
    int IsOnWinningSide(const std::uint8_t* result, int x, int chair) override;
    int ScaleScoreChanges(std::uint8_t* result, int x, i32* scoreChanges, i32* silverChanges) override;
    int GetPenaltyScore(int) override { return -8; }
    int MakeAutoDiscard(std::int32_t* request) override;
    int GetWallStartPos() override;
    int GetIndicatorPos() override;
    int GetWildCard() override;
    int PickFirstDealChair() override { return m_banker; }
    int GetHandSize() const override { return (m_option_word & kRuleSixteenTiles) ? 16 : 13; }
    int Deal() override;
    std::int64_t RemoveHandTiles(int chair, const std::int32_t* ids) override;
    int IsWildCard(int id) const override;
    int GetCardSuit(int id) const override;
    int GetCardValue(int id) const override;
    int OnCardsPlayed() override;
    int PassTurn() override;
    int CopyCounts(int x, const std::int32_t* src, int y, int z, std::int32_t* dst) override;

    // New operations of the mahjong layer.
    virtual int FillStateSummary(std::uint8_t* out, int x);
    virtual int FillMeldBlock(std::uint8_t* out, int x);
    virtual int DecideNextBanker(const std::uint8_t* result, int x);
    virtual int UpdateBankerStreak(const std::uint8_t* result, int x);
    virtual int GetNextTile(int id) const;
    virtual int CountWildsInHand(int chair) const;
    virtual int IsFlowerCard(int id) const;
    virtual int SetAwaitDiscard();
    virtual int KeepTurn();
    virtual int SetStatusAfterPeng(int chair);
    virtual int SetTurnAfterPeng(int chair);
    virtual int SetStatusAfterChi(int chair);
    virtual int SetTurnAfterChi(int chair);
    virtual int SetStatusAfterKong(int chair);
    virtual int SetTurnAfterKong(int chair);
    virtual int IsTurnTimeOut(int x, std::uint32_t* elapsed) const;
    virtual int IsClaimWindowOver(int chair);
    virtual int DrawTile(int chair);
    virtual int BurnHeadTile(int x);
    virtual int IsOnlyClaimant(int chair, int source);
    virtual int IsNotFinished() const { return !(m_status & kStatusHandOver); }
    virtual int CheckGangRequest(const MJRequest& request);
    virtual int IsNotFinishedB() const { return !(m_status & kStatusHandOver); }
    virtual int CheckPengRequest(const MJRequest& request);
    virtual int CheckChiRequest(const MJRequest& request);
    virtual int CheckMingGangRequest(const MJRequest& request);
    virtual int CheckAnGangRequest(const MJRequest& request);
    virtual int CheckBuGangRequest(const MJRequest& request);
    virtual int CheckFlowerRequest(const MJRequest& request);
    virtual int IsHuClaimPending(const MJRequest& request);
    virtual int IsAnyClaimPending(const MJRequest& request);
    virtual int CanOtherWinOnDiscard(const MJRequest& request);
    virtual int CanOtherWinOnKong(const MJRequest& request);
    virtual int CheckHuRequest(MJRequest& request);
    virtual int CheckRobMingGang(int chair, int source, int tile);
    virtual int CheckRobBuGang(int chair, int source, int tile);
    virtual int CheckHuOnDiscard(int chair, int source, int tile);
    virtual int CheckSelfDrawnHu(int chair, int source, int tile);
    // The two-argument hook that follows the hu checks: a chair that lets the claim window go.
    virtual int OnChairPass(int, int) { return 0; }
    virtual int HuHook(int) { return 0; }
    virtual int SetPendingKong(const MJRequest& request);
    virtual int PendingKongHook(int) { return 0; }
    virtual int ExecPeng(const MJRequest& request);
    virtual int ExecChi(const MJRequest& request);
    virtual int ExecMingGang(const MJRequest& request);
    virtual int ExecAnGang(const MJRequest& request);
    virtual int ExecBuGang(const MJRequest& request);
    virtual int ExecFlower(const MJRequest& request);
    virtual int DrawFromTail(int chair);
    virtual int FindFlowerInHand(int chair) const;
    virtual int ReplaceFlower(int chair, int flower);
    virtual int OnPengDone(const MJRequest&) { return 0; }
    virtual int OnChiDone(const MJRequest&) { return 0; }
    virtual int OnMingGangDone(const MJRequest&) { return 0; }
    virtual int OnAnGangDone(const MJRequest&) { return 0; }
    virtual int OnBuGangDone(const MJRequest&) { return 0; }
    virtual int OnFlowerDone(const MJRequest&) { return 0; }
    virtual int ExecHu(const MJRequest& request);
    virtual int HuOnRobMingGang(int x, int source, int tile);
    virtual int HuOnRobBuGang(int x, int source, int tile);
    virtual int HuOnDiscard(int x, int source, int tile);
    virtual int HuSelfDrawn(int chair, int x, int tile);
    virtual int OnWildDiscarded(int chair, int tile);
    virtual int OnOtherDiscarded(int chair, int tile);
    virtual int IsWallEmpty() const { return m_head_count + m_tail_counter >= m_cards.total_cards; }
    virtual int IsWallEmptyB() const { return IsWallEmpty(); }
    virtual int PassesTurnAfterKong(int) { return 0; }
    virtual int GetClaimOptions(int chair, int tile, MJHuResult* huResult, int mode);
    virtual int CanPengCounts(int chair, int tile);
    virtual int CanGangCounts(int chair, int tile, int kind);
    virtual int CanBuGangMelds(int chair, int tile);
    virtual int CanChiCounts(int chair, int tile);
    virtual int CanFlowerCounts(int chair, int tile);
    virtual int CanSelfDrawHu(int chair, int tile);
    virtual int CheckHuCounts(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckHuAnyCounts(int chair, int tile, MJHuResult* result, int mode);
    virtual int FindBestHu(int chair, int tile, MJHuResult* result, int mode);
    virtual int EvaluateHu(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckBonuses(int chair, int tile, MJHuResult* result, int mode);
    virtual int GetHuResultFlags();
    virtual int GetHuReplyCode(int chair) const;
    virtual int SettleHu(std::uint8_t* result, int x, int y, i32* deltas);
    virtual int SettleResponsiblePayer(std::uint8_t* result, int x, int y, i32* deltas);
    // The hook that closes the settlement (same arguments); the variant's kong payments.
    virtual int SettleExtra(std::uint8_t*, int, int, i32*) { return 1; }
    virtual int ClearClaimMarks();
    virtual int ClearChairClaimMarks();
    virtual int ListHuClaimants(const MJRequest& request, std::int32_t* out);
    virtual int HasPengMeld(int chair, const std::int32_t* ids, int count) const;
    virtual int RemovePengMeld(int chair, const std::int32_t* ids, int count);
    virtual int HasBuGangMeld(int chair, const std::int32_t* ids, int count) const;
    virtual int IsSameKind(int a, int b) const;
    virtual int FindInArray(const std::vector<std::int32_t>& ids, int value) const;
    virtual int CountNonZero5(const std::int32_t* values) const;
    virtual int GetKindSuit(int kind, int useSubstitute) const;
    virtual int CountHuSuits(int x, int y, const MJHuResult* result, int z, int useSubstitute,
                             std::int32_t* counts) const;
    virtual int CountMeldSuits(int chair, int useSubstitute, std::int32_t* counts) const;
    virtual int HasExposedMelds(int chair) const;
    virtual int AreMeldsAll258(int chair) const;
    virtual int GetMeldPatternState(int chair) const;
    virtual int CheckHeavenlyWin(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckEarthlyWin(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckBankerWin(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckAllTriplets(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckPureSuit(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckSuitWithHonours(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckAllHonours(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckNoWild(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckWildsNatural(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckThreeWilds(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckFourWilds(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckWinAfterKong(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckLastTileHand(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckLastWallTile(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckWildDiscarderBonus(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckConcealedHand(int chair, int tile, MJHuResult* result, int mode);
    virtual int CheckAllExposedWin(int chair, int tile, MJHuResult* result, int mode);

    // The owner's request boundary: a request is looked at only when its chair is the sender's own
    // seat and every chair and tile it names is in range.
    bool IsRequestFromSeat(const MJRequest& request, int seat) const;
    bool IsDiscardValid(int chair, const std::int32_t* ids) const;

    // Read access for the owner and the tests.
    int ClaimOptions(int chair) const { return chair >= 0 && chair < 4 ? m_claim_options[chair] : 0; }
    int HuMarker(int chair) const { return chair >= 0 && chair < 4 ? m_hu_markers[chair] : 0; }
    const MJHuResult& HuResult(int chair) const { return m_hu_results[chair >= 0 && chair < 4 ? chair : 0]; }
    int HeadCount() const { return m_head_count; }
    int TailCounter() const { return m_tail_counter; }
    int NextDrawPos() const { return m_next_draw_pos; }
    int BankerStreak() const { return m_banker_streak; }
    int FirstWinner() const { return m_hu_summary.first_winner; }
    int HuSource() const { return m_hu_summary.source; }
    const std::vector<MeldRecord>& Pengs(int chair) const { return m_pengs[Seat(chair)]; }
    const std::vector<MeldRecord>& ExposedKongs(int chair) const { return m_exposed_kongs[Seat(chair)]; }
    const std::vector<MeldRecord>& ConcealedKongs(int chair) const { return m_concealed_kongs[Seat(chair)]; }
    const std::vector<MeldRecord>& AddedKongs(int chair) const { return m_added_kongs[Seat(chair)]; }
    const std::vector<std::int32_t>& Discards(int chair) const { return m_discards[Seat(chair)]; }
    int PengMatrix(int source, int claimer) const { return m_peng_matrix[Seat(source)][Seat(claimer)]; }
    std::uint32_t HuPatternWord() const { return m_mj.hu_pattern_word; }
    MJTileCounts HandCounts(int chair) const;
    // The chair's counts as they were before a self-drawn tile (mode kHuSelfDrawn) came in.
    MJTileCounts HandCountsBeforeDraw(int chair, int tile, int mode) const;
    int PendingKongTile() const { return m_pending_kong_tile; }

protected:
    static int Seat(int chair) { return chair >= 0 && chair < 4 ? chair : 0; }
    bool ValidTile(int id) const { return id >= 0 && id < m_cards.total_cards; }
    bool ValidSeat(int chair) const { return chair >= 0 && chair < m_chair_count && chair < 4; }
    bool TilesInHand(int chair, const std::int32_t* ids, int count) const;
    bool IsDiscardOf(int source, int tile) const;
    // A hu request is looked at while the hand runs, when its chairs and its tile are in range.
    bool AcceptsHuRequest(const MJRequest& request) const;
    bool ClaimWindowOpen(std::uint32_t stamp) const;
    int CanOtherWinWithin(const MJRequest& request, std::uint32_t stamp);
    int WallIndex(int position) const;
    void AppendMeld(std::vector<MeldRecord>& melds, const std::int32_t* hand, int handCount, int tile,
                    int source);
    void RemoveDiscard(int source, int tile);
    int KeepFirstHuAfter(int source, int count);
    void RecordHuSummary(int tile, int source, int count);
    void MeldDiscard(const MJRequest& request, int handCount, int handState, int claimedState,
                     std::vector<MeldRecord>& melds);
    int CountMeldsOf(int chair) const;

    MJParams m_mj;
    int m_any_chair_mark1 { 0 };
    int m_banker_streak { 1 };
    int m_second_wild_card { -1 };
    int m_head_count { 0 };
    int m_tail_counter { 0 };
    int m_next_draw_pos { 0 };
    std::array<std::int32_t, 4> m_claim_options {};
    std::array<std::int32_t, 4> m_only_claimant_marks {};
    int m_pending_kong_tile { -1 };
    int m_pending_kong_owner { -1 };
    int m_pending_kong_source { -1 };
    std::array<std::int32_t, 4> m_wild_discards {};
    int m_wild_discarder { -1 };
    int m_wild_discard_run { 0 };
    int m_kong_marker { 0 };
    std::uint32_t m_pending_kong_stamp { 0 };
    std::array<std::vector<MeldRecord>, 4> m_pengs;
    std::array<std::vector<MeldRecord>, 4> m_chis;
    std::array<std::vector<MeldRecord>, 4> m_exposed_kongs;
    std::array<std::vector<MeldRecord>, 4> m_concealed_kongs;
    std::array<std::vector<MeldRecord>, 4> m_added_kongs;
    std::array<std::vector<std::int32_t>, 4> m_discards;
    std::array<std::vector<std::int32_t>, 4> m_flowers;
    std::int32_t m_peng_matrix[4][4] {};
    std::int32_t m_chi_matrix[4][4] {};
    std::int32_t m_kong_matrix[4][4] {};
    std::array<std::int32_t, 4> m_draw_counts {};
    std::array<std::int32_t, 4> m_hu_markers {};
    std::array<MJHuResult, 4> m_hu_results {};
    struct HuSummary
    {
        int source { -1 };
        int first_winner { -1 };
        int winners { 0 };
        int tile { -1 };
    } m_hu_summary;
};

} // namespace rules
