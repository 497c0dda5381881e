#pragma once
// The transport half of the test game server: a listening socket on loopback, client sessions,
// the reply script with its delays and the replies held until a command releases them,
// notifications pushed on command, and a poll loop that also reads the command lines on standard
// input. Requests of the game go to the table (GameTable);
// a reply rule of the script for an id answers in its place, and every other request that wants
// a reply gets the default answer.
//
// The loop serves every peer in turn and bounds what one peer can take: one read pass per peer
// and wake-up, its session's limits (ClientSession.h), and a session closed by the table or by a
// limit is closed only between two steps, never inside the table's own work. Event lines go to
// standard output, flushed once per turn of the loop. One thread.

#include "net/NkbMessageCodec.h"
#include "tools/testserver/ClientSession.h"
#include "tools/testserver/GameTable.h"
#include "tools/testserver/ReplyScript.h"
#include "tools/testserver/ServerOptions.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testserver {

class GameServer final : private TablePort
{
public:
    explicit GameServer(ServerOptions options);
    ~GameServer() override;

    // Reads the key file (when one is named) and binds; false with a message on failure.
    bool Start(std::string& error);
    // The address actually bound, as "HOST:PORT".
    std::string ListenAddress() const;
    // Serves until the process ends, or until the table has played its hands and what was queued
    // for the clients has gone out.
    void Run();
    // Carries out one command line (also used by tests of the server itself).
    void Execute(const std::string& line);

private:
    struct PendingReply
    {
        int session { 0 };
        std::int32_t serial { 0 };
        net::NkbMsgRecord record;
        bool corrupt_crc { false };
    };
    // A request whose reply is held (`hold ID`): by session and serial.
    using RequestKey = std::pair<int, std::int32_t>;

    // TablePort.
    void Send(int session, std::int32_t id, const std::vector<std::uint8_t>& payload) override;
    void Answer(int session, std::int32_t serial, std::int32_t code,
                const std::vector<std::uint8_t>& payload) override;
    void Event(const std::string& line) override;
    void Entered(int session) override;
    void Finished() override;

    void AcceptClients();
    void ServeSession(ClientSession& session, short revents);
    void HandleRequest(ClientSession& session, const ClientRequest& request);
    void Reply(ClientSession& session, std::int32_t serial, std::int32_t code,
               const std::vector<std::uint8_t>& payload, int delay_ms);
    void Queue(ClientSession& session, const net::NkbMsgRecord& record, net::FrameType type,
               std::int32_t serial, bool corrupt_crc);
    void SendDueReplies();
    void ExpireSessions();
    void FlushSessions();
    void CloseDoomed();
    int PollTimeoutMs() const;
    void ReadCommands();
    void Release(std::int32_t id);
    void PushToAll(std::int32_t id, const std::vector<std::uint8_t>& payload, int count);
    void CloseSession(int id, const char* why);
    void Say(const std::string& line) const;

    ServerOptions m_options;
    int m_listen_fd { -1 };
    int m_port { 0 };
    bool m_commands_open { true };
    std::string m_command_text;
    std::array<std::uint8_t, 16> m_game_key {};
    net::NkbFilterParams m_filter {};
    ReplyScript m_script;
    std::map<int, std::unique_ptr<ClientSession>> m_sessions;
    int m_next_session { 1 };
    std::multimap<std::uint32_t, PendingReply> m_pending;
    std::set<std::int32_t> m_held_ids;                         // request ids whose replies are held
    std::map<RequestKey, std::int32_t> m_holding;              // requests come while held, not answered yet
    std::vector<std::pair<std::int32_t, PendingReply>> m_held; // held replies by request id, in order
    std::unique_ptr<GameTable> m_table;
    std::map<int, const char*> m_doomed; // sessions to close at the next safe point, and why
    bool m_finishing { false };
    std::uint32_t m_finishing_since { 0 };
    std::uint32_t m_last_request_ms { 0 };
};

} // namespace testserver
