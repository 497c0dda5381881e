#pragma once
// Test doubles of the mahjong connection and dispatcher: an application at a table that is also
// the mahjong host and records every call the connection and the dispatcher make of it, and a
// connection whose framework layer answers from a script while recording the requests.

#include "../../client/ConnectFixture.h"
#include "../core/TableFixtures.h"
#include "table/core/CQuliTableConfig.h"
#include "table/core/MJTableHandlers.h"
#include "table/net/CQuliGameConnect.h"
#include "table/net/MJGameHost.h"

#include <deque>
#include <string>
#include <vector>

namespace nettest_table {

struct LoggedMessage
{
    std::int32_t id { 0 };
    std::vector<std::uint8_t> body;
};

// An application at a table of four (own user 101 at chair 1), as the mahjong host: it records
// every call made of it. AppBase is one of the framework tests' applications.
template <typename AppBase> class MJHostApp : public AppBase, public table::IMJGameHost
{
public:
    table::CMJTableConfig* config { nullptr };
    table::CMJSeatPainter* painter { nullptr };
    table::IMJTableHandlers* handlers { nullptr };
    int reject_look { 0 };
    int reconnects { 0 };
    std::vector<LoggedMessage> logged;
    // Calls in order, e.g. "restart-clock", "look-popup 300"; the test doubles of the game
    // objects add theirs.
    std::vector<std::string> calls;

    table::CMJTableConfig* GetTableConfig() override { return config; }
    table::CMJSeatPainter* GetSeatPainter() override { return painter; }
    table::IMJTableHandlers* GetTableHandlers() override { return handlers; }
    int IsRejectKanPaiAsk() override { return reject_look; }
    void Reconnect() override { ++reconnects; }
    void LogGameMessage(std::int32_t id, std::span<const std::uint8_t> body) override
    {
        logged.push_back({ id, { body.begin(), body.end() } });
    }
    void ChatNewRound() override { calls.emplace_back("chat-new-round"); }
    void ChatRecordLine() override { calls.emplace_back("chat-record-line"); }
    void ChatPlayerStarted(std::int32_t user_id) override
    {
        calls.push_back("chat-player-started " + std::to_string(user_id));
    }
    void ChatLookPermission(const table::LookPermissionRecord& r) override
    {
        calls.push_back("chat-look " + std::to_string(r.user_id) + " " + std::to_string(r.chair_no) + " " +
                        std::to_string(r.target) + " " + std::to_string(r.allow));
    }
    void PlayerListTakeResult(std::span<const std::uint8_t> result) override
    {
        calls.push_back("player-list-result " + std::to_string(result.size()));
    }
    void ShowLookRequestPopup(std::int32_t user_id) override
    {
        calls.push_back("look-popup " + std::to_string(user_id));
    }
    void RestartClock() override { calls.emplace_back("restart-clock"); }
    void ResetAfterHand() override { calls.emplace_back("reset-after-hand"); }
    void BringMainWindowToFront() override { calls.emplace_back("front"); }
    void DestroyMainWindow() override { calls.emplace_back("destroy"); }
};
using MJTestApp = MJHostApp<client_test::TableApp>;

struct SentRequest
{
    int id { 0 };
    std::vector<std::uint8_t> body;
    int wait { 0 };
};

// What the framework layer answers: its result, the reply code it leaves (also on failure: 1030
// after a time-out, 1031 without a connection) and the reply's bytes.
struct FrameworkAnswer
{
    int result { 1 };
    int code { 10 };
    std::vector<std::uint8_t> data;
};

class ScriptedMJConnect : public table::CQuliGameConnect
{
public:
    using table::CQuliGameConnect::CQuliGameConnect;
    std::vector<SentRequest> sent;
    std::deque<FrameworkAnswer> answers;

    // A timed-out framework call, as the framework reports it.
    static FrameworkAnswer TimedOut() { return { 0, client::reply_code::kTimedOut, {} }; }
    static FrameworkAnswer Disconnected() { return { 0, client::reply_code::kDisconnected, {} }; }

protected:
    int SendFrameworkRequest(std::string& text, int request_id, std::uint32_t& size, const void* body,
                             int& reply_code, std::unique_ptr<std::uint8_t[]>& reply_data, int wait) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(body);
        sent.push_back({ request_id, std::vector<std::uint8_t>(bytes, bytes + size), wait });
        FrameworkAnswer answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (!answer.result) {
            if (answer.code != 0)
                reply_code = answer.code;
            text = "请求处理超时。";
            return 0;
        }
        if (!wait)
            return 1;
        reply_code = answer.code;
        size = static_cast<std::uint32_t>(answer.data.size());
        reply_data.reset();
        if (!answer.data.empty()) {
            reply_data = std::make_unique<std::uint8_t[]>(answer.data.size());
            std::memcpy(reply_data.get(), answer.data.data(), answer.data.size());
        }
        return 1;
    }
};

// The 32-byte tile reply of draws, flowers and kongs.
inline std::vector<std::uint8_t> tile_reply(std::int32_t tile, std::int32_t position, std::int32_t value = 0)
{
    const table::TileReply reply { tile, position, value };
    const auto bytes = reply.Encode();
    return { bytes.begin(), bytes.end() };
}

} // namespace nettest_table
