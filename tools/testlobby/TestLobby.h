#pragma once
// The test lobby: one lobby-link endpoint, the client it started, and the records it sends.
// Everything it sees is written to `out` as one line per event, so that a test can follow it:
//   lobby <handle>                 endpoint open
//   spawned <pid>                  client started
//   register frame=<w> table=<t>   0x9105 arrived (answered 1); the snapshot follows at once
//   snapshot sent <bytes>          kind 1 delivered
//   report kind=<k> v=<i0>,<i1>,...,<i8>   a HallReport (the first nine values)
//   post <message> frame=<w> value=<l>     0x9107 or 0x9108 (a 0x9108 is answered with kind 7,
//                                  the record of that user, when the user is at the table)
//   details unknown <user>         a 0x9108 or "details" for a user the lobby does not know
//   sent <kind> result=<r>         kinds 4, 6, 7
//   vanished                       endpoint closed on command
//   client exited <status> after <ms> ms since vanishing (or -1)

#include "client/core/PlayerInfo.h"
#include "platform/KeyFile.h"
#include "platform/LobbyLink.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testlobby {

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
    std::string title { "测试桌" };
    int port { 0 };
    // The host (and port) of the table's web site: its advert pages and notices.
    std::string web_host { "127.0.0.1" };
};

class TestLobby
{
public:
    // The user id the test game server gives the bot of chair 0; chair c's is this + c.
    static constexpr int kServerBotUserBase = 90001;
    // The silver the test game server's bots start with (its --start-silver default).
    static constexpr int kServerBotSilver = 20000;

    TestLobby(Table table, platform::CipherKey key, std::FILE* out);
    ~TestLobby();

    bool open();
    std::uint32_t handle() const;
    std::string hand_over_line() const;
    bool spawn_client(const std::string& program);

    // Commands.
    void send_onlooker(int user_id);
    void send_player_left(int user_id, int chair);
    void send_details(int user_id);
    void vanish();
    bool client_running() const { return m_client_running; }

    // The records this lobby sends.
    std::vector<std::uint8_t> snapshot_payload() const;
    client::PlayerInfo player(int user_id, int chair, int look_on) const;
    // The snapshot's records, seats then onlookers (an empty chair's record names only its chair).
    std::vector<client::PlayerInfo> table_records() const;
    // The record of a user at the table: a seat, a snapshot onlooker or one that joined since.
    std::optional<client::PlayerInfo> record_of(int user_id) const;

private:
    std::uint32_t on_record(const platform::LobbyRecord& record);
    void send_copy_data(std::uint32_t kind, const std::vector<std::uint8_t>& record, const char* label);
    // Sends from a thread of its own, as a lobby posts its answers after the message returned.
    void send_later(std::uint32_t kind, std::vector<std::uint8_t> record);
    void say(const std::string& line);
    void watch_client(int pid);

    Table m_table;
    platform::CipherKey m_key;
    std::FILE* m_out;
    std::mutex m_out_mutex;
    std::unique_ptr<platform::LobbyEndpoint> m_endpoint;
    std::atomic<std::uint32_t> m_frame { 0 };
    std::atomic<bool> m_client_running { false };
    std::atomic<int> m_client_pid { 0 };
    std::optional<std::chrono::steady_clock::time_point> m_vanished_at;
    mutable std::mutex m_state_mutex;
    std::vector<int> m_joined_onlookers; // users sent as kind 4
    std::thread m_sender;
    std::vector<std::thread> m_answers;
    std::thread m_watcher;
};

} // namespace testlobby
