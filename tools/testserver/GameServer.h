#pragma once
// The transport half of the test game server: a listening socket on loopback, client sessions,
// the reply script with its delays, notifications pushed on command, and a poll loop that also
// reads the command lines on standard input. Later issues grow the request handling into the
// game (enter game, hands); the transport stays here.

#include "net/NkbMessageCodec.h"
#include "tools/testserver/ClientSession.h"
#include "tools/testserver/ReplyScript.h"
#include "tools/testserver/ServerOptions.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace testserver {

class GameServer
{
public:
    explicit GameServer(ServerOptions options);
    ~GameServer();

    // Reads the key file (when one is named) and binds; false with a message on failure.
    bool Start(std::string& error);
    // The address actually bound, as "HOST:PORT".
    std::string ListenAddress() const;
    // Serves until the process ends.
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

    void accept_clients();
    void serve_session(ClientSession& session, short revents);
    void handle_request(ClientSession& session, const ClientRequest& request);
    void queue_reply(ClientSession& session, std::int32_t serial, std::int32_t code,
                     const std::vector<std::uint8_t>& payload, bool corrupt_crc);
    void send_due_replies();
    int poll_timeout_ms() const;
    void read_commands();
    void push_to_all(std::int32_t id, const std::vector<std::uint8_t>& payload, int count);
    void close_session(int id, const char* why);
    void say(const std::string& line) const;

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
};

} // namespace testserver
