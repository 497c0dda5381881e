/*
 * Declares the table's state and its operations, split into many small virtual steps that a
 * derived game can replace one at a time. StartGame, FillResult, FinishGame and EndGame call those
 * steps in a set order, and the inline ones that just return 0 or 1 are neutral places to hook in.
 * A game normally passes through StartGame, then the turn and status calls, then FinishGame and
 * finally EndGame. Results travel between the steps as a raw byte buffer that the methods read as
 * a GameResultRecord. Per-chair data sits in arrays of eight, of which the first m_chair_count
 * entries are in play.
 */
#pragma once
// The game-independent logic of one table: chairs, players and onlookers by user id, teams, the
// status word and its clocks, the start checks, and the table and result records with their
// settlement (base score, silver stake, loss cuts, fees, levels). The root of the rules class
// chain; the owner (the table's host) fills the players and drives the operations. Runs on the
// caller's thread and reads time only from the injected clock.

#include "rules/GameUtil.h"
#include "rules/LogicRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace platform {
class Clock;
}

namespace rules {

// Sizes every per-chair array here. The constructor limits the chair count to it, so loops over
// m_chair_count stay inside the arrays.
constexpr int kMaxChairs = 8;
using ChairInts = std::array<std::int32_t, kMaxChairs>;

// A player known to the table; supplied by the owner, owned by the logic once added.
struct LogicPlayer
{
    // Virtual because players are destroyed through a unique_ptr to this base, so a derived player
    // is cleaned up fully.
    virtual ~LogicPlayer() = default;
    std::int32_t user_id { 0 };
    std::int32_t unused1 { 0 };
    std::int32_t unused2 { 0 };
    // Zero makes FindPlayer answer for this user, nonzero makes FindOnlooker answer. SeatPlayer
    // clears it.
    std::int32_t onlooker { 0 };
    std::int32_t score { 0 };
    // The silver the player holds. ApplyResult keeps it at 0 or above.
    std::int32_t deposit { 0 };
    std::int32_t level { 0 };
    // Raised by AddPlayTime with the minutes of each game's result entry.
    std::int32_t minutes_played { 0 };
    std::int32_t seed_a { 0 };
    std::int32_t seed_b { 0 };
};

// Status word bits of the table (the mahjong layer adds its own).
constexpr std::uint32_t kStatusPlaying = 0x1;
constexpr std::uint32_t kStatusBit12 = 0x1000;

// Option word bits this layer reads; the mahjong layer reads the same word as its rule word.
constexpr std::uint32_t kOptionNoDepositCheck = 0x400000;
constexpr std::uint32_t kOptionFlag100000Always = 0x1000000; // HasAnyPlayerFlag100000 answers 1
// Turns on IsSilverThresholdReached, which also needs a nonzero silver_threshold.
constexpr std::uint32_t kOptionSilverThreshold = 0x2000000;
// Without this bit, LimitLossesToDeposit holds every loser to the smallest deposit at the table.
constexpr std::uint32_t kOptionOwnDepositLimit = 0x4000000; // a loser pays at most his own deposit

// Player flag bits.
constexpr std::uint32_t kPlayerFlagDeposit = 0x4; // a deposit player: silver is settled
constexpr std::uint32_t kPlayerFlag100000 = 0x100000;

// Result kinds; the mahjong layer adds its win bits.
constexpr int kResultBankerSide = 0x1;
// Neither side counts as winning on a draw in IsOnWinningSide.
constexpr int kResultDraw = 0x2;
constexpr int kResultFinished = 0x4;
// IsOnWinningSide treats this the same as kResultFinished; the separate bit records that a flag
// was passed.
constexpr int kResultFinishedFlagged = 0x8;

// Start failure codes.
constexpr int kStartChairEmpty = -10010;
// StartGame checks in the order empty chair, low deposit, low score, high score, and returns the
// first code that applies.
constexpr int kStartDepositLow = -10001;
constexpr int kStartScoreLow = -10100;
constexpr int kStartScoreHigh = -10200;

// Settings handed to StartGame, which keeps a copy until the next successful start or full reset.
struct StartValues
{
    // Zero switches off loss_cap, silver_base_cap and silver_threshold, and a time_limit of 0 or
    // less is replaced by 60000. The score range has no such off value: a max_score left at 0
    // refuses any player with a positive score.
    std::int32_t start_value { 0 }, min_deposit { 0 }, fee_rate { 0 }, loss_cap { 0 }, penalty_percent { 0 },
        silver_threshold { 0 }, fee_mode { 0 }, fixed_fee { 0 }, silver_base_cap { 0 }, time_limit { 0 },
        min_score { 0 }, max_score { 0 };
};

// One chair's line in the game-over report. FillPlayerResults writes the fields except value,
// which FillGameOver sets, and the unused tail.
struct PlayerResultRecord
{
    i32 user_id, logic_id, room_value, chair, value, base_score, silver_base, score_before, deposit_before;
    i32 minutes_played, seconds_played, one, zero, win, loss, draw, score_change, silver_change, level_after;
    char level_title[16];
    i32 fee;
    i32 unused[5];
};
// Fixes the layout for readers of the raw bytes: 19 integers take 76 bytes, the title brings it to
// 92 where fee starts, and fee with five spare integers makes 116.
static_assert(sizeof(PlayerResultRecord) == 116 && offsetof(PlayerResultRecord, fee) == 92);

class CGameLogic
{
public:
    CGameLogic(int logicId, int roomValue, int levelFactor, int chairCount, std::uint32_t optionWord,
               int reserved, int counterCap);
    virtual ~CGameLogic();
    // Chair pointers refer to players owned by this object's own map, so a copied table would
    // point into the original.
    CGameLogic(const CGameLogic&) = delete;
    CGameLogic& operator=(const CGameLogic&) = delete;

    // The owner's side: clock, players and per-chair values.
    void SetClock(const platform::Clock& clock) { m_clock = &clock; }
    std::uint32_t Now() const;
    // Seats a player (onlooker flag clear) at a chair; false for a bad chair or a taken one.
    bool SeatPlayer(int chair, std::unique_ptr<LogicPlayer> player);
    void SetPlayerFlags(int chair, std::int32_t flags);
    void SetChairMark(int chair, std::int32_t mark);
    void SetArrayF(int chair, std::int32_t value);
    void SetArrayD(int chair, std::int32_t value);
    LogicPlayer* ChairPlayer(int chair) const;

    // The constructor calls this class's own version, so setup in an override has to be started by
    // other means.
    virtual int Init() { return 0; }
    virtual int Reset(int full);
    virtual int ResetAll() { return Reset(1); }
    virtual int RemovePlayer(int userId, int chair);
    virtual int RemoveUser(int userId, int removePlayer);
    virtual int IsPlayer(int userId) const;
    virtual int IsOnlooker(int userId) const;
    // The overridable check for callers. The bounds tests inside this class use ValidChair, so an
    // override cannot widen the range used to index arrays.
    virtual int IsValidChair(int chair) const { return chair >= 0 && chair < m_chair_count; }
    virtual LogicPlayer* FindPlayer(int userId) const;
    virtual LogicPlayer* FindOnlooker(int userId) const;
    virtual int InitGame();
    // Called by StartGame after the dice and the banker are known and before the status becomes
    // playing.
    virtual int CalcDrawStart() { return 1; }
    virtual int RollDice();
    virtual int StartGame(int* outChair, const StartValues& values, int givenBaseScore);
    virtual int EndGame(std::uint8_t* result, int x);
    virtual int GetTableInfoSize() const { return 444; }
    virtual int FillTableInfo(std::uint8_t* out, int size, int x, int y);
    virtual int GetSeatInfoSize() const { return 0; }
    virtual int FillSeatInfo(std::uint8_t* out, int size, int x, int y);
    virtual int GetBriefInfoSize() const { return 0; }
    virtual int FillBriefInfo(std::uint8_t* out, int size, int x, int y);
    // FillResult takes no size argument and cannot check its buffer, so the caller must provide
    // room for the whole record.
    virtual int GetResultSize() const { return 560; }
    virtual int FillResult(std::uint8_t* out, int x, int y);
    // The returned bits are combined into the record's flags at the very end of FillResult, when
    // changes, fees and levels are final.
    virtual int CheckResultFlagsA(const std::uint8_t*, int) { return 0; }
    virtual int CheckResultFlagsB(const std::uint8_t*, int) { return 0; }
    virtual int IsIdle() const { return !(m_status & kStatusPlaying); }
    virtual int CountTeams() const;
    virtual int GetTeamSize(int team) const;
    virtual int CountOpponents(int team) const;
    virtual int FindNextTeammate(int chair, int team) const;
    virtual int FindNextOpponent(int chair, int team) const;
    virtual int AssignSoloTeams();
    // Runs when the next banker is already chosen but the finished game's state has not been
    // reset.
    virtual int OnEndGame(const std::uint8_t*, int) { return 0; }
    virtual int IsSameValue(int a, int b) const { return a == b; }
    virtual int UpdateRoundCounter();
    virtual int AccumulateRounds(const std::uint8_t*, int) { return m_round_counter; }
    virtual int GetCurrentChair() const { return m_current_chair; }
    virtual int SetCurrentChair(int chair);
    virtual int RestartTurnClock();
    virtual int GetNextChair(int chair) const;
    virtual int GetPrevChair(int chair) const;
    virtual int StartAtBanker();
    virtual int PickFirstBanker() { return UT_Random(m_chair_count); }
    // EndGame stores the answer as the banker, so an override must return a chair of this table.
    virtual int PickNextBanker(const std::uint8_t*, int) { return UT_Random(m_chair_count); }
    virtual int GetRecordInt0(const std::uint8_t* record, int) const;
    virtual int GetRecordInt1(const std::uint8_t* record, int) const;
    virtual std::uint32_t SetStatus(std::uint32_t bits);
    virtual std::uint32_t ClearStatus(std::uint32_t bits);
    virtual std::uint32_t AssignStatus(std::uint32_t word);
    virtual std::uint32_t SetPlaying() { return SetStatus(1); }
    // Combining zero leaves the status bits alone and just renews the status time stamp.
    virtual std::uint32_t TouchStatus() { return SetStatus(0); }
    virtual std::uint32_t SetStatusBit12() { return SetStatus(kStatusBit12); }
    virtual std::uint32_t ClearStatusBit12() { return ClearStatus(kStatusBit12); }
    // Receives the deltas column of the result record, after the raw changes are in place and
    // before loss cuts and fees.
    virtual int SettleScores(std::uint8_t* result, int x, int y, i32* deltas);
    virtual int IsOnWinningSide(const std::uint8_t* result, int x, int chair);
    virtual int CanStartHook() { return 1; }
    virtual int CanEndHook() { return 1; }
    virtual int IncChairCounter(int chair);
    virtual int SetResultKindFinished(int x, int flag);
    virtual int SetResultKindDraw(int x);
    virtual int CalcBaseScore(int given);
    virtual int CalcSilverBase(int multiplier);
    virtual int GetLevel(int score, int factor) { return UT_LevelFromScore(score, factor); }
    virtual int CalcLevels(const i32* scores, const i32* changes, i32* out);
    virtual int GetBaseScoreByLevel(const i32* values, int x);
    virtual int GetSilverFactor(const i32* values, int multiplier);
    virtual int FillLevelTitles(std::uint8_t* result, int x, const TitleMap& titleMap);
    virtual int StoreNextSilverBase(std::uint8_t* result, int x, int y);
    virtual int SumChairs(const i32* values) const;
    virtual int LimitLossesToDeposit(const i32* deposits, i32* changes);
    virtual int TakeFees(i32* changes, i32* fees);
    // Caps the fee of fee mode 6 at this many units per full hundred won, so 5 means about five
    // per cent.
    virtual int GetFeeCapFactor() { return 5; }
    virtual int CheckSettlementBalance(i32* changes, i32* fees, int feeTotal);
    virtual int ApplyResult(const std::uint8_t* result, int x);
    virtual int ApplyEmptyResult(std::uint8_t* result, int x);
    virtual int FillPlayerResults(const std::uint8_t* result, int x, PlayerResultRecord* entries);
    virtual int GetElapsedTime(int* seconds, int* minutes);
    // The last step that may alter score changes. It runs before the silver losses are cut, so
    // whatever it does to silver is still held to the deposits.
    virtual int ScaleScoreChanges(std::uint8_t*, int, i32*, i32*) { return 0; }
    virtual int AddBonusChanges(const i32* scoreBonus, const i32* silverBonus, i32* scoreChanges,
                                i32* silverChanges);
    virtual int IsPlaying() const { return (m_status & kStatusPlaying) ? 1 : 0; }
    virtual int IsInGracePeriod(int chair, int seconds) const;
    virtual int GetExpectedChair(int chair, int seconds) const;
    virtual int CompareTeams(int i, int j, int amount) const;
    virtual int GetPenaltyScore(int x) { return -x; }
    virtual int CalcPenaltyLoss(int chair, int multiplier, int* fee);
    virtual int SplitShare(int receiver, int payer, int amount) const;
    virtual int FillAllPlayers(i32* out, const TitleMap& titleMap);
    virtual int HasAnyPlayerFlag100000() const;
    virtual int IsNotDepositGame() const;
    virtual int IsSilverThresholdReached(const std::uint8_t* result, int x) const;
    virtual int HasAnyPlayerFlag400() const { return AnyPlayerFlag(0x400); }
    virtual int HasAnyPlayerFlag80000() const { return AnyPlayerFlag(0x80000); }
    virtual int HasAnyPlayerFlag200() const { return AnyPlayerFlag(0x200); }
    virtual int HasAnyPlayerMark1() const;
    // Reduces the answer to 0 or 1 for the table record.
    virtual int HasAnyPlayerMark1Bool() const { return HasAnyPlayerMark1() ? 1 : 0; }
    virtual int CanFinishHook() { return 1; }
    virtual int FinishGame(std::uint8_t* result, int x, int y, int noSettle, const TitleMap& titleMap);
    virtual int FillGameOver(const std::uint8_t* result, int x, int ignored, int value, i32* header,
                             PlayerResultRecord* entries);
    virtual int AddPlayTime(const PlayerResultRecord* entries);
    virtual int GetPlayerValue40(int userId) const;
    virtual int IsWithinStartPeriod(int seconds) const;

    // Read access for the owner and the tests.
    int ChairCount() const { return m_chair_count; }
    int Banker() const { return m_banker; }
    // Takes the chair unchecked. IsOnWinningSide answers 0 while the banker lies outside the
    // table.
    void SetBanker(int chair) { m_banker = chair; }
    std::uint32_t Status() const { return m_status; }
    std::uint32_t OptionWord() const { return m_option_word; }
    int GamesPlayed() const { return m_games_played; }
    int ResultKind() const { return m_result_kind; }
    const std::array<std::int32_t, 4>& Dice() const { return m_dice; }
    // Holds until the next RollDice or Reset replaces it, and StartGame calls RollDice.
    void SetDice(int d1, int d2, int d3, int d4) { m_dice = { d1, d2, d3, d4 }; }
    // Points into this object. The text behind it is cleared by Reset and replaced by each
    // successful StartGame, so a caller that needs it longer must copy it.
    const char* GameKey() const { return m_game_key; }
    int BaseScore() const { return m_base_score; }

protected:
    int AnyPlayerFlag(std::uint32_t bit) const;
    int SeatedFlags(i32* out) const;
    bool ValidChair(int chair) const { return chair >= 0 && chair < m_chair_count; }

    // Not owned. It is read up to and including the destructor.
    const platform::Clock* m_clock;
    int m_logic_id;
    int m_room_value;
    int m_level_factor;
    // From 1 to kMaxChairs, so it can be used as a divisor without a test.
    int m_chair_count;
    std::uint32_t m_option_word;
    int m_reserved;
    int m_counter_cap;
    // The sole owner of the players. The chair array and the onlooker maps hold plain pointers
    // that must be cleared before an entry is erased.
    std::unordered_map<int, std::unique_ptr<LogicPlayer>> m_players;
    std::array<std::unordered_map<int, LogicPlayer*>, kMaxChairs> m_onlookers;
    std::array<LogicPlayer*, kMaxChairs> m_chair_players {};
    ChairInts m_chair_marks {};
    ChairInts m_player_flags {};
    ChairInts m_extra_marks {};
    int m_all_flag2 { 0 };
    // Decided at StartGame and kept for the whole game, so later changes to player flags do not
    // alter how it is settled.
    int m_deposit_game { 0 };
    int m_all_flag4000 { 0 };
    int m_grace_switch { 0 };
    StartValues m_start;
    int m_round_counter { 0 };
    int m_games_played { 0 };
    int m_banker { 0 };
    // The team number per chair, with -1 for none. StartGame gives each chair its own number.
    ChairInts m_teams {};
    int m_previous_result_flags { 0 };
    // Zero means that the chair has no grace period.
    std::array<std::uint32_t, kMaxChairs> m_grace_stamps {};
    char m_game_key[32] {};
    std::array<std::int32_t, 4> m_dice {};
    std::uint32_t m_status { 0 };
    std::uint32_t m_status_stamp { 0 };
    // Holds -1 while nobody has the turn.
    int m_current_chair { -1 };
    // The start of the current turn limit, which RestartTurnClock can move forward.
    std::uint32_t m_turn_stamp { 0 };
    // When the current chair received the turn. Zero means that nothing is being timed.
    std::uint32_t m_time_stamp { 0 };
    std::uint32_t m_start_stamp { 0 };
    // Milliseconds each chair has held the turn in this game, brought up to date when the turn
    // passes on.
    ChairInts m_turn_time {};
    ChairInts m_array_b {};
    ChairInts m_array_c {};
    // FillAllPlayers waits until bit 0 is set here for each chair in play.
    ChairInts m_array_d {};
    int m_base_score { 0 };
    // The silver paid per unit of array_f. While it is 0, deposits are not settled even in a
    // deposit game.
    int m_silver_base { 0 };
    int m_result_kind { 0 };
    ChairInts m_array_e {};
    // Signed multiplier per chair: FillResult multiplies it by the base score and the silver base
    // to get the raw changes.
    ChairInts m_array_f {};
    ChairInts m_chair_counters {};
};

} // namespace rules
