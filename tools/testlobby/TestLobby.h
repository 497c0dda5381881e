#pragma once
// The test lobby: one lobby-link endpoint, the clients it started (the own user's, and any
// guests: other players or onlookers of the same table, each a client of its own), and the
// records it sends. Every client gets the same table: each knows every user at it. Everything
// the lobby sees is written to `out` as one line per event, so that a test can follow it:
//   lobby <handle>                 endpoint open
//   spawned <pid>                  the own user's client started
//   guest <user> spawned <pid>     a guest's client started (with QULI_TEST_HAND_DUMP set, its
//                                  test hook writes to that file's name + "." + <user>)
//   register frame=<w> table=<t>   0x9105 arrived (answered 1); the snapshot follows at once
//   snapshot sent <bytes>          kind 1 delivered
//   report kind=<k> v=<i0>,<i1>,...,<i8>   a HallReport (the first nine values)
//   post <message> frame=<w> value=<l>     0x9107 or 0x9108 (a 0x9108 is answered with kind 7,
//                                  the record of that user, when the user is at the table)
//   details unknown <user>         a 0x9108 or "details" for a user the lobby does not know
//   sent <kind> result=<r>         kinds 4, 6, 7
//   settled <line>                 a settlement line of the game server learnt (TableLedger.h)
//   vanished                       endpoint closed on command
//   input closed                   standard input ended: the lobby stays while its clients run
//   client exited <status>         the own user's client ended; after a vanish, with
//                                  " after <ms> ms": the time since the endpoint closed
//   guest <user> exited <status>   a guest's client ended

#include "client/core/PlayerInfo.h"
#include "platform/KeyFile.h"
#include "platform/LobbyLink.h"
#include "tools/testlobby/TableLedger.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testlobby {

// Another user at the table whose client the lobby starts too: a player in a chair of its own,
// or an onlooker of a chair.
struct Guest
{
    int user_id { 0 };
    int chair { 0 };
    int look_on { 0 };
};

struct Table
{
    int game_id { 7 };
    std::string server_host { "127.0.0.1" };
    int room_id { 3 };
    int user_id { 101 };
    int table_no { 12 };
    int chair_no { 1 };
    int look_on { 0 };
    int seats { 4 };
    int onlookers { 1 };
    std::uint32_t options { 1u << 2 }; // the table's option word (bit 2: silver first)
    int empty_chair { -1 };            // a chair left empty in the snapshot, -1 none
    bool bot_seats { false };          // the other seats are the test server's bots
    std::string title { "测试桌" };    // each client's window title: this, then its user
    int port { 0 };
    // The host (and port) of the table's web site: its advert pages and notices.
    std::string web_host { "127.0.0.1" };
    std::vector<Guest> guests;
};

// Why a table cannot be: empty when it can. The own user and the guests each need a place of
// their own (a chair, or an onlooker's place at a chair that is there), and different ids.
std::string TableProblem(const Table& table);

class TestLobby
{
public:
    // The user id the test game server gives the bot of chair 0; chair c's is this + c.
    static constexpr int kServerBotUserBase = 90001;
    // The silver the test game server's bots start with (its --start-silver default).
    static constexpr int kServerBotSilver = 20000;
    // How long the guests' clients wait for the own user's client to register its window.
    static constexpr std::chrono::seconds kOwnFirst { 10 };

    TestLobby(Table table, platform::CipherKey key, std::FILE* out);
    ~TestLobby();

    bool open();
    std::uint32_t handle() const;
    // The hand-over line of the own user's client, or of a guest's.
    std::string hand_over_line() const;
    std::string hand_over_line(const Guest& guest) const;
    // Starts the own user's client, then, once it has registered its window, the guests' (unless
    // `guests_later`: then at spawn_guests); false when the own one did not start.
    bool spawn_client(const std::string& program, bool guests_later = false);
    // Starts the guests' clients.
    void spawn_guests(const std::string& program);

    // Commands.
    void send_onlooker(int user_id);
    void send_player_left(int user_id, int chair);
    void send_details(int user_id);
    // A settlement line of the game server (TableLedger.h); false when it teaches nothing.
    bool learn(const std::string& server_line);
    void vanish();
    // The own user's client runs.
    bool client_running() const { return m_client_running; }
    // Any client of this lobby runs.
    bool any_client_running() const;
    // Waits until no client of this lobby runs.
    void wait_for_clients() const;
    // Writes one event line.
    void say(const std::string& line);

    // The records this lobby sends.
    std::vector<std::uint8_t> snapshot_payload() const;
    client::PlayerInfo player(int user_id, int chair, int look_on) const;
    // The snapshot's records, seats then onlookers (an empty chair's record names only its chair).
    std::vector<client::PlayerInfo> table_records() const;
    // The record of a user at the table: a seat, a snapshot onlooker or one that joined since.
    std::optional<client::PlayerInfo> record_of(int user_id) const;

private:
    struct Client
    {
        int user_id { 0 };
        bool guest { false };
        int pid { 0 };
        bool running { false };
    };

    std::string hand_over_line(int user_id, int chair, int look_on) const;
    bool spawn(const std::string& program, int user_id, int chair, int look_on, bool guest);
    std::uint32_t on_record(const platform::LobbyRecord& record);
    void send_copy_data(std::uint32_t frame, std::uint32_t kind, const std::vector<std::uint8_t>& record,
                        const char* label);
    // Sends from a thread of its own, as a lobby posts its answers after the message returned.
    void send_later(std::uint32_t frame, std::uint32_t kind, std::vector<std::uint8_t> record);
    // Kinds 4 and 6 go to every client's frame.
    void send_to_all(std::uint32_t kind, const std::vector<std::uint8_t>& record);
    std::vector<std::uint32_t> frames() const;
    void send_details_to(std::uint32_t frame, int user_id);
    // The seat or onlooker record of a user, with what the table has settled for a seat.
    client::PlayerInfo settled_player(int user_id, int chair, int look_on) const;
    // The user seated at `chair` by this lobby's table, 0 when none of the lobby's users sits there.
    int seated_user(int chair) const;
    void watch_client(Client* client);

    Table m_table;
    platform::CipherKey m_key;
    std::FILE* m_out;
    std::mutex m_out_mutex;
    std::unique_ptr<platform::LobbyEndpoint> m_endpoint;
    TableLedger m_ledger;
    std::atomic<bool> m_client_running { false };
    std::optional<std::chrono::steady_clock::time_point> m_vanished_at;
    mutable std::mutex m_state_mutex;
    mutable std::condition_variable m_clients_changed;
    std::list<Client> m_clients;         // guarded by m_state_mutex; the first is the own user's
    std::vector<std::uint32_t> m_frames; // registered frames, guarded by m_state_mutex
    std::vector<int> m_joined_onlookers; // users sent as kind 4
    std::vector<std::thread> m_answers;
    std::vector<std::thread> m_watchers;
};

} // namespace testlobby
