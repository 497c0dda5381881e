/*
 * Turns a raw notification into a typed handler call. The switch on the id picks a record type and
 * a handler operation; the shared helpers then parse the payload and either call the handler or
 * log the refusal. Two ids carry nothing that is parsed and go straight to their handler. No state
 * is kept between calls, so order and timing are the caller's concern.
 */
#include "table/core/MJNotifyRouter.h"

#include "engine/base/EngineLog.h"

#include <string>

namespace table {

namespace {

// Parses with `parse` and runs `handle` on the record, or logs the refusal.
template <typename Parse, typename Handle>
RouteResult parse_and_handle(int message_id, std::span<const std::uint8_t> payload, Parse parse,
                             Handle handle)
{
    // The parser fills in the reason, which is used only when it returns no record.
    std::string refusal;
    auto notice = parse(platform::ByteReader(payload), refusal);
    if (!notice) {
        LogRefusedNotice(message_id, payload.size(), refusal);
        return RouteResult::Refused;
    }
    // The record is a local that ends with this call, so a handler must copy whatever it wants to
    // keep. Handler results are dropped by the lambdas below, so Handled says that the handler
    // ran, not that it succeeded.
    handle(*notice);
    return RouteResult::Handled;
}

template <typename Notice, typename Handle>
RouteResult route(int message_id, std::span<const std::uint8_t> payload, const MessageLimits& limits,
                  Handle handle)
{
    // Adapts record types whose Parse needs only the bytes and the limits. The lambda captures by
    // reference, which is fine because it runs before this call returns.
    return parse_and_handle(
        message_id, payload,
        [&](platform::ByteReader bytes, std::string& refusal) {
            return Notice::Parse(bytes, limits, refusal);
        },
        handle);
}

} // namespace

// Also callable from outside the router, so that a notification refused elsewhere is logged in the
// same form: id, payload size in bytes, reason.
void LogRefusedNotice(int message_id, std::size_t payload_bytes, const std::string& refusal)
{
    engine::WriteDailyLog("游戏消息%d(%zu字节)被丢弃:%s", message_id, payload_bytes, refusal.c_str());
}

RouteResult RouteMahjongNotice(int message_id, std::span<const std::uint8_t> payload,
                               const MessageLimits& limits, IMJNotifyHandlers& h)
{
    using namespace game_notice;
    // Five ids share the one meld record, and its Parse takes the id as well, so these cannot go
    // through route().
    const auto meld = [&](auto handle) {
        return parse_and_handle(
            message_id, payload,
            [&](platform::ByteReader bytes, std::string& refusal) {
                return MeldNotice::Parse(message_id, bytes, limits, refusal);
            },
            handle);
    };
    switch (message_id) {
    case kPlayerStart:
        return route<PlayerStartNotice>(message_id, payload, limits,
                                        [&](const auto& n) { h.OnPlayerStart(n); });
    case kNewRound:
        return route<NewRoundNotice>(message_id, payload, limits, [&](const auto& n) { h.OnNewRound(n); });
    case kGameResult:
        return route<ResultNotice>(message_id, payload, limits, [&](const auto& n) { h.OnGameResult(n); });
    case kLookAtHandAsk:
        return route<LookAskNotice>(message_id, payload, limits,
                                    [&](const auto& n) { h.OnLookAtHandAsk(n); });
    case kLookAtHandAnswer:
        return route<LookAnswerNotice>(message_id, payload, limits,
                                       [&](const auto& n) { h.OnLookAtHandAnswer(n); });
    case kDiscard:
        return route<DiscardNotice>(message_id, payload, limits, [&](const auto& n) { h.OnDiscard(n); });
    case kHandTiles:
        return route<HandTilesNotice>(message_id, payload, limits, [&](const auto& n) { h.OnHandTiles(n); });
    case kDrawTile:
        return route<DrawNotice>(message_id, payload, limits, [&](const auto& n) { h.OnDrawTile(n); });
    // The payload is not looked at, so this notification is never refused, whatever bytes come
    // with it.
    case kClaimClosed:
        h.OnClaimClosed();
        return RouteResult::Handled;
    case kPongCalled:
        return route<ClaimCalledNotice>(message_id, payload, limits,
                                        [&](const auto& n) { h.OnPongCalled(n); });
    case kChowCalled:
        return route<ClaimCalledNotice>(message_id, payload, limits,
                                        [&](const auto& n) { h.OnChowCalled(n); });
    case kKongCalled:
        return route<KongCalledNotice>(message_id, payload, limits,
                                       [&](const auto& n) { h.OnKongCalled(n); });
    case kPong:
        return meld([&](const MeldNotice& n) { h.OnPong(n); });
    case kChow:
        return meld([&](const MeldNotice& n) { h.OnChow(n); });
    // The three kongs share one handler, which gets the id because the call would otherwise not
    // tell it which kind of kong was made.
    case kKongOnDiscard:
    case kConcealedKong:
    case kUpgradedKong:
        return meld([&](const MeldNotice& n) { h.OnKong(message_id, n); });
    case kFlowerReplaced:
        return route<FlowerNotice>(message_id, payload, limits,
                                   [&](const auto& n) { h.OnFlowerReplaced(n); });
    case kNetworkLost:
        h.OnNetworkLost();
        return RouteResult::Handled;
    case kPlayerStatus:
        return route<PlayerStatusNotice>(message_id, payload, limits,
                                         [&](const auto& n) { h.OnPlayerStatus(n); });
    // Nothing is logged or parsed for a foreign id, so the caller can still pass the untouched
    // payload to another dispatcher.
    default:
        return RouteResult::NotMahjong;
    }
}

} // namespace table
