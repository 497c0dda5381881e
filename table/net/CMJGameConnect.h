#pragma once
// CMJGameConnect: the game connection of the mahjong table, the framework's connection with one
// operation per mahjong request. Each operation empties the caller's error text (the framework
// fills it on failure), sends its body with the request's id and, for a request that waits,
// turns the reply into its result: a reply code, or 1/0 with the reply's tile copied out.
//
// A game request (id above 220000) that waits for its reply and fails — time-out, send failure,
// no connection — asks the application to fetch the table's data again (Reconnect) and reports
// failure. A request that does not wait reports whether it could be sent, and never reconnects.
// Requests answered with code 10 that the server echoes to the other players (a win, a pong, a
// chow, a discard, a draw, a flower) enter the table's message log as that echo.
//
// Threads: the GUI thread only; a waiting request blocks it (the framework's blocking wait) for at
// most the request's time-out, 10 seconds for every game request.

#include "client/CGameConnect.h"
#include "table/core/GameMessageBodies.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace table {

class IMJGameHost;

class CMJGameConnect : public client::CGameConnect
{
public:
    static constexpr int kGameRequestSeconds = 10;

    explicit CMJGameConnect(IMJGameHost& host);

    int SendRequest(std::string& text, int request_id, std::uint32_t& size, const void* body, int& reply_code,
                    std::unique_ptr<std::uint8_t[]>& reply_data, int wait) override;
    int GetRequestTimeout(int request_id) override;

    // Requests that do not wait: 1 when sent, else 0.
    virtual int SendLookAtHandAsk(std::string& text);
    virtual int SendLookAtHandAnswer(std::string& text, std::int32_t asker, std::int32_t allowed);
    virtual int SendPass(std::string& text, const PassBody& body);
    virtual int SendChowClaim(std::string& text, const MeldBody& body);
    virtual int SendPongClaim(std::string& text, const MeldBody& body);
    virtual int SendDiscardNoWait(std::string& text, const DiscardBody& body);
    virtual int SendDrawNoWait(std::string& text, const DrawBody& body);
    virtual int SendPlayerStatus(std::string& text, std::int32_t status);
    virtual int SendStateRequest(std::string& text);

    // Requests that wait.
    // The reply code; 0 when the request failed.
    virtual int SendWin(std::string& text, const WinBody& body);
    // 229045, 229047 or 229049. `code` takes the reply code also when the request fails (1030,
    // 1031, else 0); 1 with the reply's tile in `reply` when the code is 10, else 0.
    virtual int SendKongAction(std::string& text, int request_id, const MeldBody& body, TileReply& reply,
                               int& code);
    // 1 when the code is 10; `code` is set only then.
    virtual int SendPong(std::string& text, const MeldBody& body, int& code);
    // 1 when the code is 10; `code` takes the reply code also when the request fails.
    virtual int SendChow(std::string& text, const MeldBody& body, int& code);
    // 1 with the 48-byte reply copied when the code is 10, else 0.
    virtual int SendKongClaim(std::string& text, const MeldBody& body,
                              std::array<std::uint8_t, kKongClaimReplyBytes>& reply);
    // 1 when the code is 10, else 0.
    virtual int SendDiscard(std::string& text, const DiscardBody& body);
    // The reply code, or 10100 when the request failed.
    virtual int SendDiscardChecked(std::string& text, const DiscardBody& body);
    // Code 10: the reply's tile in `reply`, 1. Code 229101: `reply` names no tile, 0. Else 0.
    virtual int SendDraw(std::string& text, const DrawBody& body, TileReply& reply);
    virtual int SendFlower(std::string& text, const FlowerBody& body, TileReply& reply);
    // The network-lost report 229405, which waits: 1 when it was answered, else 0.
    virtual int SendTableStalled(std::string& text);

protected:
    IMJGameHost& Host() const { return m_host; }
    // The framework's request, under the reconnect rule of SendRequest.
    virtual int SendFrameworkRequest(std::string& text, int request_id, std::uint32_t& size, const void* body,
                                     int& reply_code, std::unique_ptr<std::uint8_t[]>& reply_data, int wait);

private:
    struct Exchange
    {
        int sent { 0 };
        int code { 0 };
        std::uint32_t size { 0 };
        std::unique_ptr<std::uint8_t[]> data;
        std::span<const std::uint8_t> reply() const { return { data.get(), data ? size : 0 }; }
    };
    Exchange Request(std::string& text, int request_id, std::span<const std::uint8_t> body, bool wait);
    int SendNoWait(std::string& text, int request_id, std::span<const std::uint8_t> body);
    // The tile reply of a draw, flower or kong answered with code 10; 0 (and no tile) when the
    // reply is refused.
    int TakeTileReply(int request_id, const Exchange& exchange, TileReply& reply);
    void LogEcho(int message_id, std::span<const std::uint8_t> body);
    // A draw or flower request: its tile reply on code 10, logged as `echo_id`.
    int SendForTile(std::string& text, int request_id, int echo_id, std::span<const std::uint8_t> body,
                    TileReply& reply);

    IMJGameHost& m_host;
};

} // namespace table
