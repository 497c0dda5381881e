/*
 * Runs one table through its games: players take chairs, StartGame checks them and sets up banker,
 * turn and teams, and EndGame picks the next banker and clears the per-game state. Most operations
 * are virtual and call each other through the object, so a derived class changes a step without
 * rewriting the sequence around it. The per-chair arrays, the banker, the result kind and the
 * clock stamps are shared by nearly all of them. FillResult reads the banker and result kind of
 * the game just played, so it has to run before EndGame, which replaces the first and resets the
 * second.
 */
#include "rules/CGameLogic.h"

#include "platform/Clock.h"
#include "rules/RulesLog.h"

#include <cstring>

namespace rules {

// The chair count is forced into 1 to kMaxChairs, so 0 becomes 1 and 12 becomes 8. The modulo
// arithmetic in GetNextChair and the fixed per-chair arrays both depend on this range.
CGameLogic::CGameLogic(int logicId, int roomValue, int levelFactor, int chairCount, std::uint32_t optionWord,
                       int reserved, int counterCap)
    : m_clock(&platform::SystemClock::instance()), m_logic_id(logicId), m_room_value(roomValue),
      m_level_factor(levelFactor),
      m_chair_count(chairCount < 1 ? 1 : (chairCount > kMaxChairs ? kMaxChairs : chairCount)),
      m_option_word(optionWord), m_reserved(reserved), m_counter_cap(counterCap)
{
    m_teams.fill(-1);
    // The qualified calls name this class's versions. An override of Init or Reset in a derived
    // class does not run from here, since the derived part does not exist yet.
    CGameLogic::Init();
    CGameLogic::Reset(1);
}

CGameLogic::~CGameLogic()
{
    // Reset stamps the status time through Now, so the clock given to SetClock must outlive this
    // object.
    CGameLogic::Reset(1);
}

std::uint32_t CGameLogic::Now() const
{
    return m_clock->now_ms();
}

// Refuses a bad chair, a null player, a taken chair or a user id already known to the table. The
// player is passed by value, so a refused one is destroyed when the call ends.
bool CGameLogic::SeatPlayer(int chair, std::unique_ptr<LogicPlayer> player)
{
    if (!ValidChair(chair) || !player || m_chair_players[chair] || m_players.count(player->user_id)) {
        return false;
    }
    player->onlooker = 0;
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards. The
    // map owns the player and the chair array just points at it.
    LogicPlayer* raw = player.get();
    m_players[player->user_id] = std::move(player);
    m_chair_players[chair] = raw;
    return true;
}

void CGameLogic::SetPlayerFlags(int chair, std::int32_t flags)
{
    if (ValidChair(chair)) {
        m_player_flags[chair] = flags;
    }
}

void CGameLogic::SetChairMark(int chair, std::int32_t mark)
{
    if (ValidChair(chair)) {
        m_chair_marks[chair] = mark;
    }
}

void CGameLogic::SetArrayF(int chair, std::int32_t value)
{
    if (ValidChair(chair)) {
        m_array_f[chair] = value;
    }
}

void CGameLogic::SetArrayD(int chair, std::int32_t value)
{
    if (ValidChair(chair)) {
        m_array_d[chair] = value;
    }
}

LogicPlayer* CGameLogic::ChairPlayer(int chair) const
{
    return ValidChair(chair) ? m_chair_players[chair] : nullptr;
}

// A full reset also drops the players, seats, start values, teams and counters. Reset(0) prepares
// the same table for its next game, so players, player flags, banker, teams, base score and games
// played survive it.
int CGameLogic::Reset(int full)
{
    if (full) {
        // This destroys the players, so the onlooker maps and chair pointers that refer to them
        // must be emptied in the same block.
        m_players.clear();
        for (auto& map : m_onlookers) {
            map.clear();
        }
        m_chair_players.fill(nullptr);
        m_chair_marks.fill(0);
        m_player_flags.fill(0);
        m_extra_marks.fill(0);
        m_all_flag2 = m_deposit_game = m_all_flag4000 = 0;
        m_grace_switch = 0;
        m_start = StartValues {};
        m_round_counter = m_games_played = m_banker = 0;
        m_previous_result_flags = 0;
        m_base_score = m_silver_base = 0;
        m_grace_stamps.fill(0);
        m_teams.fill(-1);
    }
    std::memset(m_game_key, 0, sizeof m_game_key);
    m_dice.fill(0);
    m_status = 0;
    m_status_stamp = Now();
    m_current_chair = -1;
    // A zero m_time_stamp means that no turn is being timed, so the next SetCurrentChair charges
    // nobody for the gap between games.
    m_turn_stamp = m_time_stamp = m_start_stamp = 0;
    m_turn_time.fill(0);
    m_array_b.fill(0);
    m_array_c.fill(0);
    m_array_d.fill(0);
    m_result_kind = 0;
    m_array_e.fill(0);
    m_array_f.fill(0);
    m_chair_counters.fill(0);
    return 1;
}

// Passing -1 as chair skips the last step, which handles one chair's onlooker map. The result is 1
// even when the user is unknown.
int CGameLogic::RemovePlayer(int userId, int chair)
{
    const auto found = m_players.find(userId);
    if (found != m_players.end()) {
        // Chair and onlooker entries are raw pointers, so they go before the erase below destroys
        // the player.
        for (auto& seated : m_chair_players) {
            if (seated == found->second.get()) {
                seated = nullptr;
            }
        }
        for (auto& map : m_onlookers) {
            map.erase(userId);
        }
        m_players.erase(found);
    }
    if (chair >= 0 && chair < kMaxChairs) {
        m_onlookers[chair].erase(userId);
    }
    return 1;
}

// With removePlayer 0 the user stays in m_players and keeps any seat; just the onlooker entries
// are dropped.
int CGameLogic::RemoveUser(int userId, int removePlayer)
{
    if (removePlayer) {
        RemovePlayer(userId, -1);
    }
    for (auto& map : m_onlookers) {
        map.erase(userId);
    }
    return 1;
}

// One map holds both seated players and onlookers, and the onlooker field decides which lookup
// answers. For a given id at most one of FindPlayer and FindOnlooker succeeds.
LogicPlayer* CGameLogic::FindPlayer(int userId) const
{
    const auto found = m_players.find(userId);
    return (found != m_players.end() && !found->second->onlooker) ? found->second.get() : nullptr;
}

LogicPlayer* CGameLogic::FindOnlooker(int userId) const
{
    const auto found = m_players.find(userId);
    return (found != m_players.end() && found->second->onlooker) ? found->second.get() : nullptr;
}

int CGameLogic::IsPlayer(int userId) const
{
    return FindPlayer(userId) ? 1 : 0;
}
int CGameLogic::IsOnlooker(int userId) const
{
    return FindOnlooker(userId) ? 1 : 0;
}

int CGameLogic::InitGame()
{
    m_banker = PickFirstBanker();
    return 1;
}

int CGameLogic::RollDice()
{
    UT_RollDice(&m_dice[0], &m_dice[1], 0);
    UT_RollDice(&m_dice[2], &m_dice[3], 1);
    return 1;
}

// Writes m_chair_count entries, so callers pass an array of kMaxChairs. An empty chair contributes
// whatever flags were last set for it.
int CGameLogic::SeatedFlags(i32* out) const
{
    for (int c = 0; c < m_chair_count; ++c) {
        out[c] = m_player_flags[c];
    }
    return m_chair_count;
}

// Returns 1 on success, or a negative kStart code with the offending chair in outChair. Deposits
// are checked at all chairs first, then minimum scores, then maximum scores, so a low deposit at
// chair 3 is reported ahead of a low score at chair 0.
int CGameLogic::StartGame(int* outChair, const StartValues& values, int givenBaseScore)
{
    // Every check runs before anything changes, so a refused start leaves the table as it was.
    for (int c = 0; c < m_chair_count; ++c) {
        if (!m_chair_players[c]) {
            *outChair = c;
            return kStartChairEmpty;
        }
    }
    i32 flags[kMaxChairs] = {};
    SeatedFlags(flags);
    const int depositGame = UT_AllHaveFlag4(flags, m_chair_count);
    // CalcSilverBase reads m_start and m_all_flag2, so the new values go in before the checks and
    // the old ones are kept to be put back on failure.
    const StartValues saved = m_start;
    const int savedAllFlag2 = m_all_flag2;
    m_start = values;
    m_all_flag2 = UT_AllHaveFlag2(flags, m_chair_count);
    int silverBase = 0;
    int failure = 0;
    if (depositGame && !(m_option_word & kOptionNoDepositCheck)) {
        silverBase = CalcSilverBase(values.start_value);
        // The failure test in the loop condition stops at the first bad chair, which keeps
        // outChair from being overwritten by a later one.
        for (int c = 0; c < m_chair_count && !failure; ++c) {
            if (m_chair_players[c]->deposit < values.min_deposit) {
                *outChair = c;
                failure = kStartDepositLow;
            }
        }
    }
    for (int c = 0; c < m_chair_count && !failure; ++c) {
        // Both score limits are inclusive: with a range of 100 to 500, scores of exactly 100 and
        // 500 may play.
        if (m_chair_players[c]->score < values.min_score) {
            *outChair = c;
            failure = kStartScoreLow;
        }
    }
    for (int c = 0; c < m_chair_count && !failure; ++c) {
        if (m_chair_players[c]->score > values.max_score) {
            *outChair = c;
            failure = kStartScoreHigh;
        }
    }
    if (failure) {
        m_start = saved;
        m_all_flag2 = savedAllFlag2;
        return failure;
    }
    // The count goes up before UpdateRoundCounter runs, because that method recognises the first
    // game by a count of 1.
    ++m_games_played;
    m_start_stamp = Now();
    m_base_score = CalcBaseScore(givenBaseScore);
    m_deposit_game = depositGame;
    m_all_flag4000 = UT_AllHaveFlag4000(flags, m_chair_count);
    if (depositGame && !(m_option_word & kOptionNoDepositCheck)) {
        m_silver_base = silverBase;
    }
    RollDice();
    // InitGame picks the banker, so it comes before StartAtBanker, which gives that chair the
    // first turn. The dice are already rolled for overrides of InitGame or CalcDrawStart that need
    // them.
    InitGame();
    CalcDrawStart();
    SetPlaying();
    StartAtBanker();
    AssignSoloTeams();
    UpdateRoundCounter();
    std::memset(m_game_key, 0, sizeof m_game_key);
    RulesMakeRandomId(m_game_key, sizeof m_game_key);
    return 1;
}

// The banker choice and both hooks run before Reset(0), so overrides can still read the finished
// game's result kind, per-chair arrays and status.
int CGameLogic::EndGame(std::uint8_t* result, int x)
{
    m_banker = PickNextBanker(result, x);
    OnEndGame(result, x);
    AccumulateRounds(result, x);
    // Kept across Reset(0), so that FillTableInfo can report it during the next game.
    m_previous_result_flags = GetRecordInt1(result, x);
    Reset(0);
    return 1;
}

// The buffer is zeroed first, even when it then proves too small and 0 is returned. Fields not set
// below therefore read as 0.
int CGameLogic::FillTableInfo(std::uint8_t* out, int size, int, int)
{
    if (size > 0) {
        std::memset(out, 0, static_cast<std::size_t>(size));
    }
    if (size < static_cast<int>(sizeof(GameInfoRecord))) {
        return 0;
    }
    auto& r = *reinterpret_cast<GameInfoRecord*>(out);
    r.room_value = m_room_value;
    r.level_factor = m_level_factor;
    r.chair_count = m_chair_count;
    r.option_word = static_cast<i32>(m_option_word);
    r.counter_cap = m_counter_cap;
    // All eight columns are copied whatever the chair count, which gives the record a fixed shape.
    for (int c = 0; c < kMaxChairs; ++c) {
        r.chair_marks[c] = m_chair_marks[c];
        r.player_flags[c] = m_player_flags[c];
        r.teams[c] = m_teams[c];
        r.turn_time[c] = m_turn_time[c];
        r.array_b[c] = m_array_b[c];
        r.array_c[c] = m_array_c[c];
        r.array_d[c] = m_array_d[c];
        r.array_e[c] = m_array_e[c];
        r.array_f[c] = m_array_f[c];
        r.chair_counters[c] = m_chair_counters[c];
    }
    r.all_flag2 = m_all_flag2;
    r.deposit_game = m_deposit_game;
    r.all_flag4000 = m_all_flag4000;
    r.start_value = m_start.start_value;
    r.min_deposit = m_start.min_deposit;
    r.fee_rate = m_start.fee_rate;
    r.loss_cap = m_start.loss_cap;
    r.penalty_percent = m_start.penalty_percent;
    r.round_counter = m_round_counter;
    r.games_played = m_games_played;
    r.banker = m_banker;
    for (int i = 0; i < 4; ++i) {
        r.dice[i] = m_dice[i];
    }
    r.status = static_cast<i32>(m_status);
    r.current_chair = GetCurrentChair();
    r.base_score = m_base_score;
    r.silver_base = m_silver_base;
    r.result_kind = m_result_kind;
    // The elapsed time is given just while a chair has the turn; otherwise the field keeps the 0
    // from the memset.
    if (m_current_chair >= 0 && m_time_stamp != 0) {
        r.ms_since_chair_set = static_cast<i32>(Now() - m_time_stamp);
    }
    r.previous_result_flags = m_previous_result_flags;
    r.any_player_mark1 = HasAnyPlayerMark1Bool();
    return 1;
}

int CGameLogic::FillSeatInfo(std::uint8_t* out, int size, int, int)
{
    if (size > 0) {
        std::memset(out, 0, static_cast<std::size_t>(size));
    }
    return 0;
}

int CGameLogic::FillBriefInfo(std::uint8_t* out, int size, int, int)
{
    if (size > 0) {
        std::memset(out, 0, static_cast<std::size_t>(size));
    }
    return 0;
}

// Builds the settlement in stages: snapshot, raw changes from array_f, the SettleScores and
// ScaleScoreChanges hooks, loss cuts, fees, then levels. The record must arrive zeroed, since
// changes, fees and flags are added to what is already there.
int CGameLogic::FillResult(std::uint8_t* out, int x, int y)
{
    auto& r = *reinterpret_cast<GameResultRecord*>(out);
    r.kind = m_result_kind;
    r.chair_count = m_chair_count;
    r.games_played = m_games_played;
    r.banker = m_banker;
    for (int c = 0; c < kMaxChairs; ++c) {
        r.teams[c] = m_teams[c];
        r.array_e[c] = m_array_e[c];
        r.array_f[c] = m_array_f[c];
    }
    r.base_score = m_base_score;
    r.silver_base = m_silver_base;
    for (int c = 0; c < m_chair_count; ++c) {
        if (const LogicPlayer* p = m_chair_players[c]) {
            r.scores_before[c] = p->score;
            r.deposits_before[c] = p->deposit;
        }
        // With a base score of 10 and an array_f value of -2, the chair's raw change is -20. The
        // silver line works the same way with the silver base.
        r.base_times_f[c] = m_base_score * m_array_f[c];
        r.silver_times_f[c] = m_silver_base * m_array_f[c];
    }
    // The two products are passed as the bonus arguments, and this is how they get into the change
    // columns.
    AddBonusChanges(r.base_times_f, r.silver_times_f, r.score_changes, r.silver_changes);
    SettleScores(out, x, y, r.deltas);
    r.winning_side = IsOnWinningSide(out, x, y);
    ScaleScoreChanges(out, x, r.score_changes, r.silver_changes);
    if (m_deposit_game && m_silver_base) {
        // Losses are cut before fees are taken, so that fees are worked out on winnings the losers
        // can actually pay.
        LimitLossesToDeposit(r.deposits_before, r.silver_changes);
        const int total = TakeFees(r.silver_changes, r.fees);
        CheckSettlementBalance(r.silver_changes, r.fees, total);
    }
    // Levels come last because they depend on the score changes after all scaling.
    CalcLevels(r.scores_before, r.score_changes, r.levels_after);
    r.flags |= CheckResultFlagsA(out, x);
    r.flags |= CheckResultFlagsB(out, x);
    return 1;
}

// Counts a team at its first chair only and skips chairs without a team: teams 0, 1, 0, -1 give 2.
int CGameLogic::CountTeams() const
{
    int count = 0;
    for (int c = 0; c < m_chair_count; ++c) {
        bool seen = m_teams[c] == -1;
        for (int d = 0; d < c && !seen; ++d) {
            seen = m_teams[d] == m_teams[c];
        }
        count += seen ? 0 : 1;
    }
    return count;
}

int CGameLogic::GetTeamSize(int team) const
{
    int n = 0;
    for (int c = 0; c < m_chair_count; ++c) {
        n += m_teams[c] == team ? 1 : 0;
    }
    return n;
}

int CGameLogic::CountOpponents(int team) const
{
    int n = 0;
    for (int c = 0; c < m_chair_count; ++c) {
        n += (m_teams[c] != -1 && m_teams[c] != team) ? 1 : 0;
    }
    return n;
}

// Walks in turn order from the chair after the given one and stops on coming back to it, so the
// starting chair itself is never returned. The answer is -1 if no other chair matches.
int CGameLogic::FindNextTeammate(int chair, int team) const
{
    if (!ValidChair(chair)) {
        return -1;
    }
    for (int c = GetNextChair(chair); c != chair; c = GetNextChair(c)) {
        if (m_teams[c] == team) {
            return c;
        }
    }
    return -1;
}

int CGameLogic::FindNextOpponent(int chair, int team) const
{
    if (!ValidChair(chair)) {
        return -1;
    }
    for (int c = GetNextChair(chair); c != chair; c = GetNextChair(c)) {
        if (m_teams[c] != team) {
            return c;
        }
    }
    return -1;
}

int CGameLogic::AssignSoloTeams()
{
    for (int c = 0; c < m_chair_count; ++c) {
        m_teams[c] = c;
    }
    return m_chair_count;
}

// Starts the round count at 1 with the table's first game; later games leave it as it is here.
int CGameLogic::UpdateRoundCounter()
{
    if (m_games_played == 1) {
        m_round_counter = 1;
    }
    return m_round_counter;
}

// Charges the elapsed time to the chair that loses the turn. If chair 2 got the turn at 1000 ms
// and chair 1 gets it at 4500, m_turn_time[2] grows by 3500. Naming the chair that already has the
// turn changes nothing, not even the stamps.
int CGameLogic::SetCurrentChair(int chair)
{
    if (chair != m_current_chair) {
        const std::uint32_t now = Now();
        if (ValidChair(m_current_chair) && m_time_stamp != 0) {
            m_turn_time[m_current_chair] += static_cast<i32>(now - m_time_stamp);
        }
        m_current_chair = chair;
        m_turn_stamp = m_time_stamp = now;
    }
    return chair;
}

// Moves just the stamp that GetExpectedChair measures from. The time charged to the chair still
// runs from m_time_stamp.
int CGameLogic::RestartTurnClock()
{
    m_turn_stamp = Now();
    return 1;
}

// The next chair is the one numbered one lower, wrapping round: with four chairs, 0 is followed by
// 3 and 3 by 2. The added multiple of the chair count keeps the sum from going negative.
// GetPrevChair goes the other way.
int CGameLogic::GetNextChair(int chair) const
{
    return ((chair % m_chair_count) + m_chair_count * 2 - 1) % m_chair_count;
}

int CGameLogic::GetPrevChair(int chair) const
{
    return ((chair % m_chair_count) + m_chair_count + 1) % m_chair_count;
}

int CGameLogic::StartAtBanker()
{
    SetCurrentChair(m_banker);
    return GetCurrentChair();
}

int CGameLogic::GetRecordInt0(const std::uint8_t* record, int) const
{
    i32 v = 0;
    // Copying the bytes puts no alignment demand on the record pointer.
    std::memcpy(&v, record, 4);
    return v;
}

int CGameLogic::GetRecordInt1(const std::uint8_t* record, int) const
{
    i32 v = 0;
    std::memcpy(&v, record + 4, 4);
    return v;
}

std::uint32_t CGameLogic::SetStatus(std::uint32_t bits)
{
    m_status |= bits;
    m_status_stamp = Now();
    return m_status;
}

std::uint32_t CGameLogic::ClearStatus(std::uint32_t bits)
{
    m_status &= ~bits;
    m_status_stamp = Now();
    return m_status;
}

std::uint32_t CGameLogic::AssignStatus(std::uint32_t word)
{
    m_status = word;
    m_status_stamp = Now();
    return m_status;
}

int CGameLogic::SettleScores(std::uint8_t*, int, int, i32*)
{
    return 0;
}

// The banker's team wins on kResultBankerSide, and the chairs outside it win on either finished
// kind. A draw, an unset result or an invalid chair gives 0.
int CGameLogic::IsOnWinningSide(const std::uint8_t*, int, int chair)
{
    if (!ValidChair(chair) || !ValidChair(m_banker)) {
        return 0;
    }
    if (m_result_kind & kResultBankerSide) {
        return m_teams[m_banker] == m_teams[chair] ? 1 : 0;
    }
    if (m_result_kind & (kResultFinished | kResultFinishedFlagged)) {
        return m_teams[m_banker] != m_teams[chair] ? 1 : 0;
    }
    return 0;
}

// Returns 0 without counting once the chair has reached m_counter_cap. The counters start again at
// 0 for each game.
int CGameLogic::IncChairCounter(int chair)
{
    if (!ValidChair(chair) || m_chair_counters[chair] >= m_counter_cap) {
        return 0;
    }
    ++m_chair_counters[chair];
    return 1;
}

int CGameLogic::SetResultKindFinished(int, int flag)
{
    // Assigned rather than combined, so the new kind replaces one set earlier.
    m_result_kind = flag ? kResultFinishedFlagged : kResultFinished;
    return m_result_kind;
}

int CGameLogic::SetResultKindDraw(int)
{
    m_result_kind = kResultDraw;
    return m_result_kind;
}

int CGameLogic::AnyPlayerFlag(std::uint32_t bit) const
{
    i32 flags[kMaxChairs] = {};
    SeatedFlags(flags);
    return UT_AnyHasFlags(flags, m_chair_count, bit);
}

int CGameLogic::HasAnyPlayerFlag100000() const
{
    return ((m_option_word & kOptionFlag100000Always) || AnyPlayerFlag(kPlayerFlag100000)) ? 1 : 0;
}

// Tests the player flags as they are now, not the m_deposit_game value stored when the game
// started.
int CGameLogic::IsNotDepositGame() const
{
    i32 flags[kMaxChairs] = {};
    SeatedFlags(flags);
    return UT_AllHaveFlags(flags, m_chair_count, kPlayerFlagDeposit) ? 0 : 1;
}

int CGameLogic::HasAnyPlayerMark1() const
{
    return UT_AnyHasFlags(m_extra_marks.data(), m_chair_count, 1);
}

// Grace applies just before the first game, with the switch on and a stamp set for the chair. For
// 30 seconds, 29999 ms still counts and 30000 does not.
int CGameLogic::IsInGracePeriod(int chair, int seconds) const
{
    if (!ValidChair(chair) || IsPlaying() || m_games_played != 0 || !m_grace_switch ||
        m_grace_stamps[chair] == 0) {
        return 0;
    }
    return (Now() - m_grace_stamps[chair]) < static_cast<std::uint32_t>(seconds) * 1000u ? 1 : 0;
}

// Answers the current chair once it has held the turn for longer than the limit; until then the
// caller gets its own chair back.
int CGameLogic::GetExpectedChair(int chair, int seconds) const
{
    if (chair != m_current_chair && (Now() - m_turn_stamp) > static_cast<std::uint32_t>(seconds) * 1000u) {
        return m_current_chair;
    }
    return chair;
}

// Equal chairs are tested first and give -amount. Different chairs give 1 if their teams differ
// and 0 if they share one.
int CGameLogic::CompareTeams(int i, int j, int amount) const
{
    if (i == j) {
        return -amount;
    }
    if (!ValidChair(i) || !ValidChair(j)) {
        return 0;
    }
    return m_teams[i] != m_teams[j] ? 1 : 0;
}

// Works out the receiver's part of what the payer's opponents divide. With 10 among three, each
// gets 3 and the first opponent in turn order after the payer gets 4, so the parts add up to the
// full amount.
int CGameLogic::SplitShare(int receiver, int payer, int amount) const
{
    if (receiver == payer || !ValidChair(payer)) {
        return 0;
    }
    const int n = CountOpponents(m_teams[payer]);
    if (n <= 0) {
        return 0; // nobody to share with: no division by zero
    }
    int share = amount / n;
    if (amount % n != 0 && receiver == FindNextOpponent(payer, m_teams[payer])) {
        share += amount % n;
    }
    return share;
}

// Looks in the whole player map, so an onlooker's value is returned too; an unknown id gives 0.
int CGameLogic::GetPlayerValue40(int userId) const
{
    const auto found = m_players.find(userId);
    return (found != m_players.end() && found->second->user_id == userId) ? found->second->seed_b : 0;
}

int CGameLogic::IsWithinStartPeriod(int seconds) const
{
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps. Zero
    // seconds switches the period off.
    return (seconds != 0 && (Now() - m_start_stamp) < static_cast<std::uint32_t>(seconds) * 1000u) ? 1 : 0;
}

} // namespace rules
