#pragma once
// The one table of the test game server: four chairs taken by clients (from the chairs of their
// command lines) or played by bots, onlookers, and whole hands run on this game's rules through
// the owner's loop: deal, discard, claims resolved win first and held while a better claim may
// still come, the next draw once the claim window is over, kongs with their replacement draws,
// and the result with its settlement.
//
// The table answers every request that waits (now, or once the claim window it depends on is
// over, always well within the client's time-out) and never one that does not; it refuses bad
// requests with the reply codes of the game and logs them, and play goes on. Each notification is
// built per receiver, so that no client ever gets a face it may not know: another chair's draws,
// concealed kongs and replacements travel as 200, hands only to their own chair (and to an
// onlooker whom the player allowed to look), until the result shows every hand.
//
// A claim held (210050) while a better one may still come is carried out when its claimant repeats
// it: once the window it waited for has closed (the claimant hears so by 229165), or earlier, at the
// end of the client's own countdown, when the rules no longer hold it. A bot repeats its own at
// once; a client's claim that is not repeated within the claim seconds plus a grace lapses, and
// the discard passes on.
//
// A chair whose client does not act within its time plus a grace gets the default action (the
// pass, the draw, the discard of the drawn tile); a chair whose client went away is played by a
// bot until the same user enters again, who then gets the running table as game data; after
// PauseWhileAway the hand stops instead while a client's chair is away (no bot, no clock acts)
// and goes on once every such client is back, or on Resume. Time comes
// from the injected clock only; the owner calls RunDue when MsToNextDue has passed. One thread.

#include "rules/CQuliGameLogic.h"
#include "table/core/GameMessageBodies.h"
#include "table/core/GameMessageNotices.h"
#include "tools/testserver/ClientSession.h"
#include "tools/testserver/ServerLogic.h"
#include "tools/testserver/TableBot.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Clock;
}

namespace testserver {

struct TableOptions
{
    std::optional<std::uint64_t> seed; // bots and the wall repeat under one seed
    int hands { 0 };                   // hands to play before the table ends; 0 no end
    int bots { -1 };                   // chairs 4 - bots .. 3 are bots; -1 every chair without a client
    std::optional<FixedDeal> deal;
    int bot_delay_ms { 600 };  // a bot's time to think; 0 acts at once
    int deal_wait_ms { 9000 }; // a bot's first turn of a hand waits this long (the clients' dealing)
    // How long a client takes from a hand's table information to the end of its dice and deal:
    // nothing it must do falls due before then.
    int client_deal_ms { 9500 };
    LogicTiming timing;
    // How long past the time its action was due a client's turn waits before the server acts for it.
    int client_grace_ms { 2000 };
    // A client's action that comes more than this past its due time is logged "late CHAIR WHAT S s".
    int late_tolerance_ms { 2000 };
    // The banker of hand N is bankers[(N - 1) % size] when given, else the rules' (or the deal's).
    std::vector<int> bankers;
    // Silver is played when the stake is above 0: the rules' start value, which sets each hand's
    // silver base from the smallest holding at the table. A client's chair holds the silver its
    // lobby gave the user (the enter request's); a bot's chair starts with `start_silver`.
    int silver_stake { 1 };
    std::int32_t start_silver { 20000 };
    // The share of hands (0-100, picked under the seed) played with several winners on one tile:
    // every chair that can win on a discard wins, and a win claimed while another chair may still
    // win waits (210050) for it.
    int several_winners_percent { 0 };
};

// What the table needs of the transport.
class TablePort
{
public:
    virtual ~TablePort() = default;
    virtual void Send(int session, std::int32_t id, const std::vector<std::uint8_t>& payload) = 0;
    virtual void Answer(int session, std::int32_t serial, std::int32_t code,
                        const std::vector<std::uint8_t>& payload) = 0;
    virtual void Event(const std::string& line) = 0;
    // The session has entered the table (its idle deadline ends).
    virtual void Entered(int session) = 0;
    // The table has played the hands it was asked for.
    virtual void Finished() = 0;
};

class GameTable
{
public:
    // Bots' user ids are this plus the chair.
    static constexpr std::int32_t kBotUserBase = 90001;
    static constexpr int kMaxOnlookers = 64;

    GameTable(TablePort& port, TableOptions options, const platform::Clock& clock);
    ~GameTable();
    GameTable(const GameTable&) = delete;
    GameTable& operator=(const GameTable&) = delete;

    // Whether requests of this id are the table's (the others get the transport's default).
    static bool Handles(std::int32_t id);
    // The body length of a game request of this id; 0 for an id that is none.
    static std::size_t RequestBytes(std::int32_t id);
    void OnRequest(int session, const ClientRequest& request);
    void OnSessionClosed(int session);

    // Runs what has fallen due: bots' moves, default actions, waiting answers.
    void RunDue();
    // Milliseconds until something falls due (UINT32_MAX: nothing).
    std::uint32_t MsToNextDue() const;

    // From now on a hand stops while a client's chair is away, until its client is back or Resume.
    void PauseWhileAway() { m_pause_away = true; }
    // A stopped hand goes on: every chair's time starts anew.
    void Resume();
    bool Paused() const { return m_paused; }
    // The next hand is not dealt, once every chair is ready, until ReleaseDeal: a test sees what
    // the ready table shows before the deal.
    void HoldDeal();
    // The held hand is dealt (if the table is ready), and hands are held no more.
    void ReleaseDeal();

    int HandsPlayed() const { return m_hands_played; }
    bool HandRunning() const { return m_phase != Phase::Idle; }
    rules::CQuliGameLogic& Logic();

private:
    enum class Phase
    {
        Idle,
        Turn,      // m_turn must discard (or win, or kong)
        Claims,    // the discard of m_discarder may be claimed
        Draw,      // the claim window is over: m_turn draws next
        RobKong,   // the added kong of m_turn may be robbed
        HeldRetry, // a held claim's window is over: its claimant repeats it, or it lapses
    };
    enum class ClaimKind
    {
        Pong,
        Kong,
        AddedKong,
        Win,
    };
    struct Seat
    {
        bool bot_chair { false };   // the options give this chair to a bot
        std::int32_t user_id { 0 }; // the client's user; 0 none
        int session { -1 };         // -1: no connection, a bot plays
        bool ready { false };
    };
    struct Onlooker
    {
        int chair { 0 };
        std::int32_t user_id { 0 };
        bool asked { false };   // a look-at-hand request waits for the player's answer
        bool allowed { false }; // the player let this onlooker see the hand, until the hand ends
    };
    struct Context
    {
        int session { -1 }; // -1: a bot or the server itself acts
        std::int32_t serial { 0 };
        bool wants_reply { false };
        std::int32_t id { 0 };
    };
    struct Held
    {
        int chair { -1 };
        rules::MJRequest request;
        ClaimKind kind { ClaimKind::Pong };
        table::MeldBodyValues body;
        std::int32_t request_id { 0 }; // the request that carries the claim out, as a client sends it
    };
    struct PendingKong
    {
        int owner { -1 };
        rules::MJRequest request;
        table::MeldBodyValues body;
    };
    // A tile drawn from the tail after a kong: -1 when the wall had none.
    struct Replacement
    {
        std::int32_t tile { -1 };
        std::int32_t wall_position { -1 };
    };

    // Requests (GameTableRequests.cpp).
    void OnEnter(const Context& ctx, const std::vector<std::uint8_t>& body);
    void OnGameData(const Context& ctx);
    void OnQueryRunning(const Context& ctx);
    void OnReady(const Context& ctx, const std::vector<std::uint8_t>& body);
    void OnLeave(const Context& ctx, const std::vector<std::uint8_t>& body);
    void OnRelay(const Context& ctx, const std::vector<std::uint8_t>& body);
    void OnGameRequest(const Context& ctx, const std::vector<std::uint8_t>& body);
    void OnDiscard(const Context& ctx, int chair, const std::vector<std::uint8_t>& body);
    void OnDraw(const Context& ctx, int chair, const std::vector<std::uint8_t>& body);
    void OnPass(const Context& ctx, int chair, const table::PassBody& body);
    void OnClaim(const Context& ctx, int chair, const table::MeldBodyValues& body);
    void OnWin(const Context& ctx, int chair, const table::WinBodyValues& body);
    void OnFlower(const Context& ctx, int chair, const table::FlowerBody& body);
    void OnLookAsk(const Context& ctx, const std::vector<std::uint8_t>& body);
    void OnLookAnswer(const Context& ctx, int chair, const table::LookAnswerBody& body);
    void OnStatus(const Context& ctx, int chair, const table::StatusBody& body);
    void OnStallReport(const Context& ctx, int chair);

    // Seats and receivers (GameTable.cpp).
    int ChairOf(int session) const;
    // Whether no client acts for the chair now (during a hand a bot then plays it).
    bool IsBotPlayed(int chair) const;
    // Whether a bot sits at the chair: its own, one for a client gone, or one filling the table.
    bool HasBot(int chair) const;
    // Whether a chair that a client took has no connection now.
    bool ClientAway() const;
    bool OwnHeader(const table::RequestHead& head, int chair) const;
    bool Sees(int session, int chair) const;
    std::vector<int> Receivers() const;
    void Send(int session, std::int32_t id, const std::vector<std::uint8_t>& payload);
    void SendAll(std::int32_t id, const std::vector<std::uint8_t>& payload, int except_session = -1);
    void Answer(const Context& ctx, std::int32_t code, const std::vector<std::uint8_t>& payload = {});
    void Refuse(const Context& ctx, std::int32_t code, const std::string& why);
    void Event(const std::string& line);
    table::RequestHead HeaderOf(int chair) const;
    std::int32_t UserOf(int chair) const;
    std::vector<std::uint8_t> GameDataFor(int chair, bool onlooker);
    void SendReadyMarks(int session);
    // An onlooker's connection or leave: it goes, and the others hear of it (211020 with its user
    // id), so that its row leaves their player lists. False when the session was no onlooker.
    bool DropOnlooker(int session);

    // The hand (GameTableHand.cpp).
    void TryStartHand();
    void StartHand();
    int WinWord(int chair);
    void EnterPhase(Phase phase, int chair);
    void Schedule();
    // Whether the table waits for the chair's own action in this phase, and when that action is
    // due from a client: its clock's seconds counted from the phase's start (a hand's first turn
    // from the end of the client's deal), never before the deal has been shown.
    bool AwaitsAction(int chair) const;
    std::uint32_t ClientDueAt() const;
    // Whether the window's claim seconds ended before the client's deal had been shown: its
    // clock ran out unseen, so its silence is a lapse, not a time-out.
    bool ClaimTimeEndedInDeal() const;
    // Logs "late CHAIR WHAT S s" for a client's awaited action that came past its tolerance.
    void NoteIfLate(int chair, std::int32_t request_id);
    void RunBots();
    void RunDeadline();
    void BotTurn(int chair);
    void BotClaims();
    void BotRob();
    void Discard(int chair, int tile, bool by_server);
    void CloseClaimsIfOver(bool timed_out);
    void CloseClaimWindow(bool timed_out);
    void BeginDraw(int chair);
    void DrawFor(int chair, const Context& ctx, bool by_server);
    void Claim(ClaimKind kind, int chair, const rules::MJRequest& request, const table::MeldBodyValues& body,
               const Context& ctx, bool by_server);
    void ExecClaim(ClaimKind kind, int chair, const rules::MJRequest& request,
                   const table::MeldBodyValues& body, const Context& ctx, bool by_server);
    void Hold(ClaimKind kind, int chair, const rules::MJRequest& request, const table::MeldBodyValues& body,
              const Context& ctx);
    bool Win(int chair, rules::MJRequest request, const Context& ctx);
    void ConcealedKong(int chair, const rules::MJRequest& request, const table::MeldBodyValues& body,
                       const Context& ctx);
    bool AnnounceAddedKong(int chair, const rules::MJRequest& request, const table::MeldBodyValues& body);
    void ResolveRobWindow();
    // Held claims: the window is over, the claimant hears so and repeats the claim, or it lapses.
    void AwaitHeldRepeat();
    bool HeldStillValid(const Held& held);
    // Whether a claim of this kind from the chair repeats its held one now.
    bool RepeatsHeld(int chair, ClaimKind kind) const;
    void NoteRepeat(int chair);
    void BotRepeatHeld();
    void LapseHeld();
    // Whether a bot offered 胡 waits for a client who may also win on the tile.
    bool BotWaitsForClientWin() const;
    Replacement ReplacementDraw(int chair);
    void AnswerTile(const Context& ctx, int chair, const Replacement& tile);
    void SendMeld(std::int32_t id, int chair, const table::MeldBodyValues& body,
                  const Replacement& replacement, bool to_claimant, bool hide_tiles);
    void ResyncHand(int chair);
    void AnswerWaitingDraw(std::int32_t code);
    void EndHand(bool won);
    void FinishTable();

    TablePort& m_port;
    TableOptions m_options;
    const platform::Clock& m_clock;
    std::unique_ptr<ServerLogic> m_logic;
    TableBot m_bot;
    std::array<Seat, 4> m_seats {};
    std::map<int, Onlooker> m_onlookers;
    std::int32_t m_room { 0 };
    std::int32_t m_table { 0 };
    bool m_place_known { false }; // room and table taken from the first client
    int m_hands_played { 0 };
    bool m_finished { false };
    bool m_pause_away { false };
    bool m_paused { false }; // the hand stopped while a client's chair is away
    bool m_deal_held { false };
    bool m_deal_held_said { false }; // "deal-held" printed for the hand that waits

    Phase m_phase { Phase::Idle };
    int m_turn { -1 };
    int m_discarder { -1 };
    int m_tile { -1 };
    int m_drawn { -1 }; // the tile m_turn drew last, -1 none (after a claim)
    bool m_first_turn { false };
    std::array<std::uint32_t, 4> m_options_sent {};
    std::array<bool, 4> m_answered {};
    std::uint32_t m_phase_since { 0 };
    std::uint32_t m_hand_since { 0 }; // when the hand's table information went out
    std::optional<std::uint32_t> m_bot_due;
    std::optional<std::uint32_t> m_deadline;
    std::optional<std::uint32_t> m_start_due;
    std::optional<Held> m_held;
    std::optional<PendingKong> m_kong;
    bool m_kong_cleared { false }; // the added kong's robbers have all passed
    bool m_bots_wait { false };    // bots wait for a client's answer to the discard before theirs
    struct WaitingDraw
    {
        Context ctx;
        std::uint32_t since { 0 };
    };
    std::optional<WaitingDraw> m_waiting_draw;
};

} // namespace testserver
