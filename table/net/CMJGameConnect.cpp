/*
 * Each operation turns its body into bytes and passes them through Request, which calls the
 * virtual SendRequest and gathers the outcome in an Exchange. The waiting operations read success
 * from `sent` and `code`, and those that expect a tile also parse the reply. An echo is logged
 * only after the reply was accepted, so a refused move leaves no entry in the message log.
 * SendRequest is also where a failed waiting game request leads to Reconnect, so such an operation
 * can return after the table's data was asked for again.
 */
#include "table/net/CMJGameConnect.h"

#include "engine/base/EngineLog.h"
#include "table/core/CMJTableConfig.h"
#include "table/core/MJTableHandlers.h"
#include "table/net/MJGameHost.h"

#include <algorithm>
#include <cstring>

namespace table {

namespace {

constexpr int kWait = 1;
constexpr int kNoWait = 0;

// The span borrows the body's own bytes, so the body must outlive it; the callers use it within
// one call.
template <typename Body> std::span<const std::uint8_t> bytes_of(const Body& body)
{
    return { body.data(), Body::size };
}

// Overload resolution prefers this plain function to the template, so a discard's length comes
// from the object's bytes() and not from a fixed size.
std::span<const std::uint8_t> bytes_of(const DiscardBody& body)
{
    return body.bytes();
}

} // namespace

// The scene's limits win; without a scene the default limits are used, with the chair count
// replaced by the configuration's if there is one. They are worked out anew for each message, so a
// change of scene or configuration takes effect at once.
MessageLimits CurrentMessageLimits(IMJGameHost& host)
{
    if (IMJTableHandlers* scene = host.GetTableHandlers())
        return scene->GetMessageLimits();
    MessageLimits limits;
    if (CMJTableConfig* config = host.GetTableConfig())
        limits.chair_count = config->GetChairCount();
    return limits;
}

// The host is kept by reference and must outlive the connection.
CMJGameConnect::CMJGameConnect(IMJGameHost& host) : CGameConnect(nullptr, 0, 0, 0), m_host(host) {}

int CMJGameConnect::SendFrameworkRequest(std::string& text, int request_id, std::uint32_t& size,
                                         const void* body, int& reply_code,
                                         std::unique_ptr<std::uint8_t[]>& reply_data, int wait)
{
    // The qualified name matters: an unqualified SendRequest would come back to the override
    // below, which calls this method, without end.
    return CGameConnect::SendRequest(text, request_id, size, body, reply_code, reply_data, wait);
}

int CMJGameConnect::SendRequest(std::string& text, int request_id, std::uint32_t& size, const void* body,
                                int& reply_code, std::unique_ptr<std::uint8_t[]>& reply_data, int wait)
{
    const int sent = SendFrameworkRequest(text, request_id, size, body, reply_code, reply_data, wait);
    // Three cases return as they are: an id below the game range, a success, and a request that
    // did not wait. A pass that could not be sent, for example, yields 0 here without a reconnect.
    if (request_id < game_request::kFirstGameRequest || sent || !wait)
        return sent;
    // A game request that waited in vain: the table may have moved on without us.
    engine::WriteDailyLog("游戏请求%d失败(代码%d):%s,重新取得游戏数据", request_id, reply_code, text.c_str());
    m_host.Reconnect();
    return 0;
}

int CMJGameConnect::GetRequestTimeout(int request_id)
{
    if (request_id == game_request::kDiscard || request_id == game_request::kDraw)
        return kGameRequestSeconds;
    return CGameConnect::GetRequestTimeout(request_id);
}

CMJGameConnect::Exchange CMJGameConnect::Request(std::string& text, int request_id,
                                                 std::span<const std::uint8_t> body, bool wait)
{
    text.clear();
    Exchange exchange;
    exchange.size = static_cast<std::uint32_t>(body.size());
    // `size` goes in as the body's length and by reference, and Exchange::reply() later reads the
    // same field as the reply's length. When no reply data came, reply() is empty whatever `size`
    // still holds.
    exchange.sent = SendRequest(text, request_id, exchange.size, body.data(), exchange.code, exchange.data,
                                wait ? kWait : kNoWait);
    return exchange;
}

int CMJGameConnect::SendNoWait(std::string& text, int request_id, std::span<const std::uint8_t> body)
{
    return Request(text, request_id, body, false).sent;
}

void CMJGameConnect::LogEcho(int message_id, std::span<const std::uint8_t> body)
{
    m_host.LogGameMessage(message_id, body);
}

// A reply that fails to parse changes only the tile, to kWireNoTile, and the 0 keeps the callers
// from reporting success. A good one replaces the whole of `reply`.
int CMJGameConnect::TakeTileReply(int request_id, const Exchange& exchange, TileReply& reply)
{
    std::string refusal;
    std::optional<TileReply> parsed =
        TileReply::Parse(exchange.reply(), CurrentMessageLimits(m_host), refusal);
    if (!parsed) {
        engine::WriteDailyLog("游戏请求%d的应答被丢弃:%s", request_id, refusal.c_str());
        reply.tile = kWireNoTile;
        return 0;
    }
    reply = *parsed;
    return 1;
}

int CMJGameConnect::SendLookAtHandAsk(std::string& text)
{
    const client::HeadBody body(OwnHead());
    return SendNoWait(text, game_request::kLookAtHandAsk, bytes_of(body));
}

int CMJGameConnect::SendLookAtHandAnswer(std::string& text, std::int32_t asker, std::int32_t allowed)
{
    const LookAnswerBody body(OwnHead(), asker, allowed);
    return SendNoWait(text, game_request::kLookAtHandAnswer, bytes_of(body));
}

int CMJGameConnect::SendPass(std::string& text, const PassBody& body)
{
    return SendNoWait(text, game_request::kPass, bytes_of(body));
}

int CMJGameConnect::SendChowClaim(std::string& text, const MeldBody& body)
{
    return SendNoWait(text, game_request::kChowClaim, bytes_of(body));
}

int CMJGameConnect::SendPongClaim(std::string& text, const MeldBody& body)
{
    return SendNoWait(text, game_request::kPongClaim, bytes_of(body));
}

// Shares its request id with SendDiscard, but logs no echo, since no reply is there to confirm the
// discard.
int CMJGameConnect::SendDiscardNoWait(std::string& text, const DiscardBody& body)
{
    return SendNoWait(text, game_request::kDiscard, bytes_of(body));
}

int CMJGameConnect::SendDrawNoWait(std::string& text, const DrawBody& body)
{
    return SendNoWait(text, game_request::kDraw, bytes_of(body));
}

int CMJGameConnect::SendPlayerStatus(std::string& text, std::int32_t status)
{
    const StatusBody body(OwnHead(), status);
    return SendNoWait(text, game_request::kPlayerStatus, bytes_of(body));
}

int CMJGameConnect::SendStateRequest(std::string& text)
{
    const client::HeadBody body(OwnHead());
    return SendNoWait(text, game_request::kStateRequest, bytes_of(body));
}

int CMJGameConnect::SendWin(std::string& text, const WinBody& body)
{
    const Exchange exchange = Request(text, game_request::kWin, bytes_of(body), true);
    if (!exchange.sent)
        return 0;
    // The win is logged under its request id, while the other echoes in this class use a notice
    // id.
    if (exchange.code == game_reply::kDone)
        LogEcho(game_request::kWin, bytes_of(body));
    return exchange.code;
}

int CMJGameConnect::SendKongAction(std::string& text, int request_id, const MeldBody& body, TileReply& reply,
                                   int& code)
{
    // A wrong id is turned away before anything is sent, leaving `code` and `reply` as the caller
    // had them.
    if (request_id != game_request::kKong && request_id != game_request::kConcealedKong &&
        request_id != game_request::kAddedKong) {
        engine::WriteDailyLog("错误的杠牌请求%d", request_id);
        return 0;
    }
    const Exchange exchange = Request(text, request_id, bytes_of(body), true);
    code = exchange.code;
    if (!exchange.sent || exchange.code != game_reply::kDone)
        return 0;
    // A result of 0 with `code` at 10 means that the kong was accepted but its tile reply could
    // not be parsed. No echo is logged for a kong.
    return TakeTileReply(request_id, exchange, reply);
}

int CMJGameConnect::SendPong(std::string& text, const MeldBody& body, int& code)
{
    const Exchange exchange = Request(text, game_request::kPong, bytes_of(body), true);
    if (!exchange.sent)
        return 0;
    // Written for refusals as well as for code 10, but a request that failed outright has already
    // returned, so the caller's earlier value stays. A caller that reads `code` after a 0 must set
    // it beforehand.
    code = exchange.code;
    if (exchange.code != game_reply::kDone)
        return 0;
    LogEcho(game_notice::kPong, bytes_of(body));
    return 1;
}

int CMJGameConnect::SendChow(std::string& text, const MeldBody& body, int& code)
{
    const Exchange exchange = Request(text, game_request::kChow, bytes_of(body), true);
    code = exchange.code;
    if (!exchange.sent || exchange.code != game_reply::kDone)
        return 0;
    LogEcho(game_notice::kChow, bytes_of(body));
    return 1;
}

int CMJGameConnect::SendKongClaim(std::string& text, const MeldBody& body,
                                  std::array<std::uint8_t, kKongClaimReplyBytes>& reply)
{
    const Exchange exchange = Request(text, game_request::kKongClaim, bytes_of(body), true);
    if (!exchange.sent || exchange.code != game_reply::kDone)
        return 0;
    // Only the code counts; the bytes are handed on as they came, zero-filled to their size.
    reply.fill(0);
    const std::span<const std::uint8_t> data = exchange.reply();
    // The copy stops at the shorter length: a 20-byte reply gives 20 bytes and 28 zeros, a 60-byte
    // one only its first 48. When the request is refused or fails, the caller's array is not
    // touched.
    std::copy_n(data.begin(), std::min(data.size(), reply.size()), reply.begin());
    return 1;
}

int CMJGameConnect::SendDiscard(std::string& text, const DiscardBody& body)
{
    const Exchange exchange = Request(text, game_request::kDiscard, bytes_of(body), true);
    if (!exchange.sent || exchange.code != game_reply::kDone)
        return 0;
    LogEcho(game_notice::kDiscard, bytes_of(body));
    return 1;
}

// Unlike SendDiscard, this logs no echo even for code 10; it lets the caller tell one refusal code
// from another.
int CMJGameConnect::SendDiscardChecked(std::string& text, const DiscardBody& body)
{
    const Exchange exchange = Request(text, game_request::kDiscard, bytes_of(body), true);
    return exchange.sent ? exchange.code : game_reply::kDiscardFailed;
}

int CMJGameConnect::SendForTile(std::string& text, int request_id, int echo_id,
                                std::span<const std::uint8_t> body, TileReply& reply)
{
    const Exchange exchange = Request(text, request_id, body, true);
    if (!exchange.sent)
        return 0;
    // Both this answer and an unreadable reply leave kWireNoTile in `reply`. Other codes and a
    // failed request leave it unchanged, so a caller that reads it after a 0 must set it first.
    if (exchange.code == game_reply::kNoTileGiven) {
        reply.tile = kWireNoTile;
        return 0;
    }
    if (exchange.code != game_reply::kDone || !TakeTileReply(request_id, exchange, reply))
        return 0;
    LogEcho(echo_id, body);
    return 1;
}

int CMJGameConnect::SendDraw(std::string& text, const DrawBody& body, TileReply& reply)
{
    return SendForTile(text, game_request::kDraw, game_notice::kDrawTile, bytes_of(body), reply);
}

int CMJGameConnect::SendFlower(std::string& text, const FlowerBody& body, TileReply& reply)
{
    return SendForTile(text, game_request::kFlower, game_notice::kFlowerReplaced, bytes_of(body), reply);
}

int CMJGameConnect::SendTableStalled(std::string& text)
{
    const client::HeadBody body(OwnHead());
    // The reply code is not looked at: an answer of whatever code counts as success. With no
    // answer, SendRequest has already asked for a reconnect.
    return Request(text, game_request::kTableStalled, bytes_of(body), true).sent;
}

} // namespace table
