/*
 * Keeps copies of notices in arrival order until they are taken from the front. ShouldHold
 * decides, Hold appends within a limit on count and total bytes, and TakeOldest or Clear removes;
 * m_bytes follows the payload sizes through all of them. Once one notice is queued, later hand
 * notices qualify for the queue even when table_holds is false, so that they do not overtake it.
 */
#include "table/core/HeldNotices.h"

#include "platform/ByteReader.h"
#include "table/core/GameMessageNotices.h"
#include "table/core/GameMessages.h"

#include <algorithm>

namespace table {

bool HeldNotices::IsHandNotice(int id)
{
    switch (id) {
    case game_notice::kPlayerStart:
    case game_notice::kScoreUpdate:
    case game_notice::kNewRound:
    case game_notice::kGameResult:
    case game_notice::kLookAtHandAnswer:
    case game_notice::kDiscard:
    case game_notice::kDrawTile:
    case game_notice::kClaimClosed:
    case game_notice::kPongCalled:
    case game_notice::kChowCalled:
    case game_notice::kKongCalled:
    case game_notice::kPong:
    case game_notice::kChow:
    case game_notice::kKongOnDiscard:
    case game_notice::kConcealedKong:
    case game_notice::kUpgradedKong:
    case game_notice::kFlowerReplaced:
    case game_notice::kPlayerStatus:
        return true;
    default:
        return false;
    }
}

bool HeldNotices::ShouldHold(int id, bool table_holds) const
{
    // Hand tiles never start a queue, even when table_holds is set; they only wait behind notices
    // already there.
    if (id == game_notice::kHandTiles)
        return !m_notices.empty();
    return IsHandNotice(id) && (table_holds || !m_notices.empty());
}

bool HeldNotices::Hold(int id, std::span<const std::uint8_t> payload, std::uint32_t arrived_ms)
{
    // Subtracting from kMaxBytes avoids a sum that could wrap, and this check keeps m_bytes from
    // exceeding kMaxBytes. A refused notice leaves the queue unchanged.
    if (m_notices.size() >= kMaxNotices || payload.size() > kMaxBytes - m_bytes)
        return false;
    m_notices.push_back(Notice { id, std::vector<std::uint8_t>(payload.begin(), payload.end()), arrived_ms });
    m_bytes += payload.size();
    return true;
}

bool HeldNotices::HoldsDrawFor(int chair) const
{
    return std::any_of(m_notices.begin(), m_notices.end(), [chair](const Notice& notice) {
        if (notice.id != game_notice::kDrawTile)
            return false;
        std::string refusal;
        // Parsed under the default limits of 4 chairs and 136 tiles; a draw that Parse refuses
        // counts as not held.
        const std::optional<DrawNotice> draw = DrawNotice::Parse(platform::ByteReader(notice.payload), {}, refusal);
        return draw && draw->chair == chair;
    });
}

bool HeldNotices::HoldsClaimClosed() const
{
    return std::any_of(m_notices.begin(), m_notices.end(),
                       [](const Notice& notice) { return notice.id == game_notice::kClaimClosed; });
}

std::optional<HeldNotices::Notice> HeldNotices::TakeOldest()
{
    if (m_notices.empty())
        return std::nullopt;
    Notice oldest = std::move(m_notices.front());
    m_notices.pop_front();
    // The size comes from the moved-out notice, since the front is already gone; min keeps the
    // total from going below zero.
    m_bytes -= std::min(m_bytes, oldest.payload.size());
    return oldest;
}

void HeldNotices::Clear()
{
    m_notices.clear();
    m_bytes = 0;
}

} // namespace table
