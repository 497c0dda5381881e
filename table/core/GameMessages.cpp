#include "table/core/GameMessages.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace table {

std::size_t MinimumNotificationLength(std::int32_t id)
{
    using namespace game_id;
    switch (id) {
    case kClaimClosed:
    case kTableStalled:
        return 0;
    case kLookAsk:
    case kScoreUpdate:
        return 4;
    case kDrawTile:
    case kHandTiles:
        return 12;
    case kPlayerReady:
    case kPongCalled:
    case kChowCalled:
        return 16;
    case kPlayerStatus:
        return sizeof(StatusNotice);
    case kLookAnswered:
        return 24;
    case kFlowerReplaced:
        return sizeof(FlowerNotice);
    case kTableClosed:
        return sizeof(TableClosedNotice);
    case kKongCalled:
    case kPong:
    case kChow:
        return 32;
    case kKong:
    case kConcealedKong:
    case kUpgradedKong:
        return offsetof(ClaimBody, wallPosition) + 4;
    case kDiscard:
        return sizeof(DiscardNotice);
    case kNewRound:
        return kNewRoundBytes;
    case kGameResult:
        return sizeof(rules::QuliResultRecord);
    default:
        return std::numeric_limits<std::size_t>::max();
    }
}

std::size_t RequestBodyLength(std::int32_t id)
{
    using namespace game_id;
    switch (id) {
    case kLookAsk:
    case kPlayerReady:
    case kTableStalled:
    case kStateRequest:
        return sizeof(HeaderBody);
    case kPlayerStatus:
        return sizeof(StatusBody);
    case kLookAnswer:
        return sizeof(LookAnswerBody);
    case kDiscardRequest:
        return DiscardBodyLength(0);
    case kDrawRequest:
        return sizeof(DrawBody);
    case kPass:
        return sizeof(PassBody);
    case kPongClaim:
    case kKongClaim:
    case kChowClaim:
    case kPongRequest:
    case kChowRequest:
    case kKongRequest:
    case kConcealedKongRequest:
    case kAddedKongRequest:
        return sizeof(ClaimBody);
    case kFlowerRequest:
        return sizeof(FlowerBody);
    case kWinRequest:
        return sizeof(WinBody);
    default:
        return 0;
    }
}

std::optional<DiscardBody> ReadDiscardBody(std::span<const std::uint8_t> bytes)
{
    DiscardBody body;
    if (!ReadRecord(bytes, body, DiscardBody::kFixedBytes)) {
        return std::nullopt;
    }
    if (body.count < 0 || body.count > DiscardBody::kMaxTiles ||
        bytes.size() < DiscardBodyLength(body.count)) {
        return std::nullopt;
    }
    std::fill(body.ids + body.count, body.ids + DiscardBody::kMaxTiles, kNoTileId);
    return body;
}

std::optional<HandTilesNotice> ReadHandTiles(std::span<const std::uint8_t> bytes)
{
    HandTilesNotice notice;
    if (!ReadRecord(bytes, notice, HandTilesNotice::kFixedBytes)) {
        return std::nullopt;
    }
    if (notice.count < 0 || notice.count > HandTilesNotice::kMaxTiles ||
        bytes.size() < HandTilesNotice::kFixedBytes + 4 * static_cast<std::size_t>(notice.count)) {
        return std::nullopt;
    }
    std::fill(notice.ids + notice.count, notice.ids + HandTilesNotice::kMaxTiles, kNoTileId);
    return notice;
}

std::vector<std::uint8_t> HandTilesBytes(const HandTilesNotice& notice)
{
    const int n = std::clamp(notice.count, 0, HandTilesNotice::kMaxTiles);
    return RecordBytes(notice, HandTilesNotice::kFixedBytes + 4 * static_cast<std::size_t>(n));
}

} // namespace table
