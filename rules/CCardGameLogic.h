/*
 * Forms the layer above CGameLogic from which card games derive. They change the rules through the
 * virtual methods, above all GetCardSuit and GetCardValue, since the kinds and with them the
 * counts follow from these two. Positions such as the wall start and the indicator are indices
 * into the card array, whose order is the wall. The array and the counts per chair describe the
 * same hands twice, so code that moves a card has to update both, and Reset clears both before a
 * new InitGame.
 */
#pragma once
// The card layer: one record per card, the wall as a shuffled sequence of those records, dealing,
// per-chair counts by kind, leftover cards, a bidding round for the banker, card points, and the
// debug deal file that fixes or records the order of the wall.

#include "rules/CGameLogic.h"

#include <string>
#include <vector>

namespace rules {

// A card keeps its place in the wall array for the whole round and moves between wall, hand and
// table only by a change of state and owner.
struct CardRecord
{
    std::int32_t id { -1 };
    std::int32_t suit { 0 };
    std::int32_t value { 0 };
    std::int32_t state { 0 }; // 0 wall, 1 hand, -1 played; the mahjong layer adds its own
    // A discard changes the state but not the owner, so a played card still names the chair that
    // held it.
    std::int32_t owner { -1 };
    std::int32_t extra1 { -1 };
    std::int32_t extra2 { 0 };
};
// Seven fields of four bytes without padding; a change of the layout stops the build here.
static_assert(sizeof(CardRecord) == 28);

// The settings of one game, of which the constructor keeps a clamped copy. The defaults describe
// 136 cards with 4 of each kind, so 34 kinds.
struct CardParams
{
    int total_cards { 136 }, copies_per_kind { 4 }, card_param3 { 32 }, leftover_count { 0 },
        kind_range { 49 }, kind_stride { 10 }, kind_range2 { 49 };
    // Null, or at least 16 values that stay readable until the constructor returns.
    const std::int32_t* param_table { nullptr };
    int wait_seconds { 20 }, card_param9 { 0x7fffffff }, card_param10 { 2 }, max_bid { 400 }, min_bid { 0 },
        default_bid { 100 };
};

constexpr int kMaxBids = 32;
// Slots per chair in the count table and the upper clamp of both kind ranges. With stride 10 the
// last slot, 63, is suit 6 with value 3.
constexpr int kChairKinds = 64;

// A chair word: the chair in the low 24 bits.
constexpr int kChairOfWord = 0xffffff;

// Status word bits of the card layer.
constexpr std::uint32_t kStatusBidding = 0x2; // cleared when the bidding ends
constexpr std::uint32_t kStatusCardsPlayed = 0x100;
constexpr std::uint32_t kStatus200 = 0x200;

// Option word bits of the bidding round.
constexpr std::uint32_t kOptionBidsEndAfterRound = 0x100000; // once every chair has bid
constexpr std::uint32_t kOptionLowestBidWins = 0x200000;

class CCardGameLogic : public CGameLogic
{
public:
    CCardGameLogic(int logicId, int roomValue, int levelFactor, int chairCount, std::uint32_t optionWord,
                   int reserved, int counterCap, const CardParams& cards);
    ~CCardGameLogic() override;

    int Reset(int full) override;
    int InitGame() override;
    int EndGame(std::uint8_t* result, int x) override;
    int GetTableInfoSize() const override { return 5764; }
    int FillTableInfo(std::uint8_t* out, int size, int chair, int flag) override;
    int GetResultSize() const override { return 580; }
    int FillResult(std::uint8_t* out, int x, int y) override { return CGameLogic::FillResult(out, x, y); }
    int AccumulateRounds(const std::uint8_t* result, int x) override;

    virtual int MakeAutoDiscard(std::int32_t*) { return 1; }
    virtual int AssignBankerTeams();
    virtual int GetWallStartPos() { return 0; }
    virtual int GetIndicatorPos() { return m_cards.total_cards / 2; }
    // Depends on m_indicator_pos, which InitGame therefore stores first. A position outside the
    // wall gives -1, meaning no wild card.
    virtual int GetWildCard() { return GetCardIdAt(m_indicator_pos); }
    virtual int PickFirstDealChair() { return UT_Random(m_chair_count); }
    virtual int PickFirstPlayChair() { return m_banker; }
    virtual int PickNextFirstDealChair(const std::uint8_t*, int) { return UT_Random(m_chair_count); }
    virtual int PickNextFirstPlayChair(const std::uint8_t*, int) { return m_banker; }
    virtual int IsNotStatus200() const { return !(m_status & kStatus200); }
    virtual int FindNextChairWithCards(int chair) const;
    virtual int ShuffleWall();
    // The shuffle's seed offset k = A + 10 × B of the player in chair 0 (0 without one).
    int WallSeedOffset() const;
    virtual int SetWall(const std::vector<std::int32_t>& ids);
    // Returns 1 when ids was replaced from the file or written to it, and 0 when neither happened,
    // in which case ids is unchanged.
    virtual int LoadOrSaveTestWall(std::vector<std::int32_t>& ids);
    virtual int LoadOrSaveTestValue(const char* key, int* value);
    virtual int GetHandSize() const;
    virtual int Deal();
    virtual int IsWallComplete() const;
    virtual int FindCardIndex(int id) const;
    virtual int GetCardIdAt(int index) const;
    virtual int CountChairCards(int chair) const;
    virtual int IsCardInHand(int chair, int id) const;
    virtual int AreCardsInHand64(int chair, const std::int32_t* ids) const
    {
        return AreCardsInHand(chair, ids, 64);
    }
    virtual int AreCardsInHand(int chair, const std::int32_t* ids, int count) const;
    virtual int ListHandCards(int chair, std::int32_t* out, int length) const;
    virtual int GetFirstHandCard(int chair) const;
    virtual int GetCardOwner(int id) const;
    virtual int GetCardState(int id) const;
    virtual int SetCardState(int id, int state);
    virtual int SetCardOwner(int id, int owner);
    virtual int PassCard(int id, int chair);
    virtual std::int64_t RemoveHandTiles(int chair, const std::int32_t* ids);
    // An unknown id becomes index -1, which the index version refuses, so no check is needed here.
    virtual int UncountCard(int chair, int id) { return UncountCardAt(chair, FindCardIndex(id)); }
    virtual int CountCard(int chair, int id) { return CountCardAt(chair, FindCardIndex(id)); }
    virtual int UncountCardAt(int chair, int index);
    virtual int CountCardAt(int chair, int index);
    virtual int IsWildCard(int id) const;
    virtual int AddKindCounts(const std::int32_t* ids, int count, std::int32_t* counts) const;
    virtual int SelectCardsByKinds(const std::int32_t* kindCounts, const std::int32_t* ids, int count,
                                   std::int32_t* out) const;
    virtual int TakeCardsOfKinds(const std::int32_t* kindCounts, std::int32_t* out, int chair) const;
    virtual int FindCardOfKind(std::vector<CardRecord>& cards, int chair, int kind) const;
    virtual int FirstCardOfKind(int kind) const;
    // Folds suit and value into one index: with stride 10, suit 2 and value 7 make kind 27. An
    // override has to agree with KindIndex, which does the same sum on the stored record, or lists
    // and counts would disagree about a card.
    virtual int GetCardKind(int id) const { return GetCardSuit(id) * m_cards.kind_stride + GetCardValue(id); }
    virtual int CountKinds(const std::int32_t* counts) const;
    virtual int CountKindsB(const std::int32_t* counts) const;
    virtual int SumKinds(const std::int32_t* counts) const;
    virtual int SumKindsB(const std::int32_t* counts) const;
    virtual int FirstKind(const std::int32_t* counts) const;
    virtual int FirstKindB(const std::int32_t* counts) const;
    // By default there is one suit and the value is one above the id. SetWall stores the answers,
    // so an override must give the same one for an id throughout the round.
    virtual int GetCardSuit(int) const { return 0; }
    virtual int GetCardValue(int id) const { return id + 1; }
    // Hooks a game may replace; the card layer's answers.
    virtual int CardHookPair(int, int) { return -1; }
    // Clears the mask bits on both sides before comparing: 0x13 and 0x53 are the same under mask
    // 0x40.
    virtual int IsSameIgnoringBits(int a, int b, int mask) const { return (a & ~mask) == (b & ~mask); }
    virtual int CardHookPlayA(int, int, int) { return 1; }
    virtual int OnCardsPlayed();
    virtual int PassTurn();
    virtual int CardHookPlayB(int, int, int) { return 1; }
    virtual int CardHookTurn() { return 1; }
    virtual int SumCardPoints(int x, const std::int32_t* ids, int y) const;
    virtual int CardHookPointsA(int, int, int) { return 0; }
    virtual int AddCardPoints(int a, const std::int32_t* ids, int c);
    virtual int CardHookPointsB(int, int, int) { return 0; }
    virtual int GetCardPoints(int id) const;
    virtual int ClearResultKind(int, int, int);
    virtual int Bid(const std::int32_t* request, int* done);
    virtual int EndBidding();
    virtual int BidHook(int) { return 1; }
    virtual int IsBidTimeOut(int x) const;
    virtual int CopyCounts(int x, const std::int32_t* src, int y, int z, std::int32_t* dst);

    // Read access.
    const std::vector<CardRecord>& Cards() const { return m_card_array; }
    // Points at the 64 live counts and is never null; an invalid chair reads those of chair 0. The
    // pointer stays valid as long as the object, though its numbers change with play.
    const std::int32_t* ChairCounts(int chair) const
    {
        return m_chair_counts[ValidChair(chair) ? chair : 0].data();
    }
    int WallStart() const { return m_wall_start; }
    int IndicatorPos() const { return m_indicator_pos; }
    int WildCardId() const { return m_wild_card; }
    int TotalCards() const { return m_cards.total_cards; }
    int CurrentBid() const { return m_current_bid; }
    // The path is built at each use of the deal file, so the folder has to be set before InitGame
    // to affect that wall. An empty folder selects the default path.
    void SetDealFileFolder(std::string folder) { m_deal_folder = std::move(folder); }

protected:
    // 1 when every kind below kindEnd that is not a multiple of stride has copies-per-kind cards.
    int HasEveryKindBelow(int kindEnd, int stride) const;
    CardRecord* RecordOf(int id);
    const CardRecord* RecordOf(int id) const;
    int KindIndex(const CardRecord& card) const { return card.suit * m_cards.kind_stride + card.value; }
    // Tests against the 64 slots and not kind_range: with the default range of 49, kind 55 is
    // still counted per chair, though the methods that loop over kind_range do not see it.
    bool ValidCountKind(int kind) const { return kind >= 0 && kind < kChairKinds; }
    std::string DealFilePath() const;

    // After construction param_table in here is null; its values live in m_param_table.
    CardParams m_cards;
    std::array<std::int32_t, 16> m_param_table {};
    int m_first_deal_chair { -1 };
    int m_first_play_chair { -1 };
    std::vector<CardRecord> m_card_array;
    // Entry [chair][kind] is meant to equal the number of records in state 1 with that owner and
    // kind.
    std::array<std::array<std::int32_t, kChairKinds>, kMaxChairs> m_chair_counts {};
    // After a deal the first leftover_count places hold card ids and the rest -1.
    std::array<std::int32_t, 32> m_leftover {};
    int m_bid_count { 0 };
    // A row holds chair, pass flag and value, followed by four zeros. Only the first m_bid_count
    // rows are in use.
    std::array<std::array<std::int32_t, 7>, kMaxBids> m_bids {};
    // Reset sets it to default_bid, which is thus the mark the first bid of a round is compared
    // with.
    int m_current_bid { 0 };
    int m_wall_start { 0 };
    int m_indicator_pos { -1 };
    int m_wild_card { -1 };
    int m_points_total { 0 };
    std::array<std::int32_t, 512> m_reserved_area {};
    std::array<std::int32_t, 8> m_reserved_area2 {};
    std::uint32_t m_discard_stamp { 0 };
    int m_reserved_int { 0 };
    std::string m_deal_folder;
};

} // namespace rules
