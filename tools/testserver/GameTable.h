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
// A chair whose client does not act within its time plus a grace gets the default action (the
// pass, the draw, the discard of the drawn tile); a chair whose client went away is played by a
// bot until the same user enters again, who then gets the running table as game data. Time comes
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
    int deal_wait_ms { 9000 }; // the client's dice and dealing animation before the first turn
    LogicTiming timing;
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
        HeldRetry, // a held claim's window is over: its claimant repeats it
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
    void on_enter(const Context& ctx, const std::vector<std::uint8_t>& body);
    void on_game_data(const Context& ctx);
    void on_query_running(const Context& ctx);
    void on_ready(const Context& ctx, const std::vector<std::uint8_t>& body);
    void on_leave(const Context& ctx, const std::vector<std::uint8_t>& body);
    void on_relay(const Context& ctx, const std::vector<std::uint8_t>& body);
    void on_game_request(const Context& ctx, const std::vector<std::uint8_t>& body);
    void on_discard(const Context& ctx, int chair, const std::vector<std::uint8_t>& body);
    void on_draw(const Context& ctx, int chair, const std::vector<std::uint8_t>& body);
    void on_pass(const Context& ctx, int chair, const table::PassBody& body);
    void on_claim(const Context& ctx, int chair, const table::MeldBodyValues& body);
    void on_win(const Context& ctx, int chair, const table::WinBodyValues& body);
    void on_flower(const Context& ctx, int chair, const table::FlowerBody& body);
    void on_look_ask(const Context& ctx, const std::vector<std::uint8_t>& body);
    void on_look_answer(const Context& ctx, int chair, const table::LookAnswerBody& body);
    void on_status(const Context& ctx, int chair, const table::StatusBody& body);
    void on_stall_report(const Context& ctx, int chair);

    // Seats and receivers (GameTable.cpp).
    int chair_of(int session) const;
    // Whether no client acts for the chair now (during a hand a bot then plays it).
    bool is_bot_played(int chair) const;
    // Whether a bot sits at the chair: its own, one for a client gone, or one filling the table.
    bool has_bot(int chair) const;
    bool own_header(const table::RequestHead& head, int chair) const;
    bool sees(int session, int chair) const;
    std::vector<int> receivers() const;
    void send(int session, std::int32_t id, const std::vector<std::uint8_t>& payload);
    void send_all(std::int32_t id, const std::vector<std::uint8_t>& payload, int except_session = -1);
    void answer(const Context& ctx, std::int32_t code, const std::vector<std::uint8_t>& payload = {});
    void refuse(const Context& ctx, std::int32_t code, const std::string& why);
    void event(const std::string& line);
    table::RequestHead header_of(int chair) const;
    std::int32_t user_of(int chair) const;
    std::vector<std::uint8_t> game_data_for(int chair, bool onlooker);
    void send_ready_marks(int session);

    // The hand (GameTableHand.cpp).
    void try_start_hand();
    void start_hand();
    int win_word(int chair);
    void enter_phase(Phase phase, int chair);
    void schedule();
    void run_bots();
    void run_deadline();
    void bot_turn(int chair);
    void bot_claims();
    void bot_rob();
    void discard(int chair, int tile, bool by_server);
    void close_claims_if_over(bool timed_out);
    void begin_draw(int chair);
    void draw_for(int chair, const Context& ctx, bool by_server);
    void claim(ClaimKind kind, int chair, const rules::MJRequest& request, const table::MeldBodyValues& body,
               const Context& ctx, bool by_server);
    void exec_claim(ClaimKind kind, int chair, const rules::MJRequest& request,
                    const table::MeldBodyValues& body, const Context& ctx, bool by_server);
    void hold(ClaimKind kind, int chair, const rules::MJRequest& request, const table::MeldBodyValues& body,
              const Context& ctx);
    bool win(int chair, rules::MJRequest request, const Context& ctx);
    void concealed_kong(int chair, const rules::MJRequest& request, const table::MeldBodyValues& body,
                        const Context& ctx);
    bool announce_added_kong(int chair, const rules::MJRequest& request, const table::MeldBodyValues& body);
    void resolve_rob_window();
    void resolve_held();
    Replacement replacement_draw(int chair);
    void answer_tile(const Context& ctx, int chair, const Replacement& tile);
    void send_meld(std::int32_t id, int chair, const table::MeldBodyValues& body,
                   const Replacement& replacement, bool to_claimant, bool hide_tiles);
    void resync_hand(int chair);
    void answer_waiting_draw(std::int32_t code);
    void end_hand(bool won);
    void finish_table();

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

    Phase m_phase { Phase::Idle };
    int m_turn { -1 };
    int m_discarder { -1 };
    int m_tile { -1 };
    int m_drawn { -1 }; // the tile m_turn drew last, -1 none (after a claim)
    bool m_first_turn { false };
    std::array<std::uint32_t, 4> m_options_sent {};
    std::array<bool, 4> m_answered {};
    std::uint32_t m_phase_since { 0 };
    std::optional<std::uint32_t> m_bot_due;
    std::optional<std::uint32_t> m_deadline;
    std::optional<std::uint32_t> m_start_due;
    std::optional<Held> m_held;
    std::optional<PendingKong> m_kong;
    bool m_kong_cleared { false }; // the added kong's robbers have all passed
    struct WaitingDraw
    {
        Context ctx;
        std::uint32_t since { 0 };
    };
    std::optional<WaitingDraw> m_waiting_draw;
};

} // namespace testserver
