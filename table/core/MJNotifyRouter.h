#pragma once
// The mahjong notification router: the headless half of the mahjong dispatcher. It knows the
// twenty mahjong notification ids, checks each payload (GameMessageNotices.h) and hands the
// parsed record to one handler operation per id; a payload that fails its check is logged and
// dropped before any handler runs, so a handler sees only values in range. Ids that are not
// mahjong notifications are left to the caller (the framework's dispatcher).
//
// Runs on the GUI thread; the records borrow the payload, which lives until the call returns.

#include "table/core/GameMessageNotices.h"

#include <cstdint>
#include <span>

namespace table {

// The dispatcher's handler operations, one per mahjong notification, in the order Route tests
// the ids. CMJGameNotify implements them.
class IMJNotifyHandlers
{
public:
    virtual ~IMJNotifyHandlers() = default;
    virtual int OnPlayerStart(const PlayerStartNotice& notice) = 0;
    virtual int OnNewRound(const NewRoundNotice& notice) = 0;
    virtual int OnGameResult(const ResultNotice& notice) = 0;
    virtual int OnLookAtHandAsk(const LookAskNotice& notice) = 0;
    virtual int OnLookAtHandAnswer(const LookAnswerNotice& notice) = 0;
    virtual int OnDiscard(const DiscardNotice& notice) = 0;
    virtual int OnHandTiles(const HandTilesNotice& notice) = 0;
    virtual int OnDrawTile(const DrawNotice& notice) = 0;
    virtual int OnClaimClosed() = 0;
    virtual int OnPongCalled(const ClaimCalledNotice& notice) = 0;
    virtual int OnChowCalled(const ClaimCalledNotice& notice) = 0;
    virtual int OnKongCalled(const KongCalledNotice& notice) = 0;
    virtual int OnPong(const MeldNotice& notice) = 0;
    virtual int OnChow(const MeldNotice& notice) = 0;
    // 229195, 229197 or 229199, with the id.
    virtual int OnKong(int message_id, const MeldNotice& notice) = 0;
    virtual int OnFlowerReplaced(const FlowerNotice& notice) = 0;
    virtual int OnNetworkLost() = 0;
    virtual int OnPlayerStatus(const PlayerStatusNotice& notice) = 0;
};

enum class RouteResult
{
    Handled,    // a mahjong notification whose handler ran
    Refused,    // a mahjong notification whose payload failed its check (logged, dropped)
    NotMahjong, // any other id: nothing was done
};

// Checks the payload of `message_id` against `limits` and runs its handler.
RouteResult RouteMahjongNotice(int message_id, std::span<const std::uint8_t> payload,
                               const MessageLimits& limits, IMJNotifyHandlers& handlers);

// Writes the refusal of a notification to the log.
void LogRefusedNotice(int message_id, std::size_t payload_bytes, const std::string& refusal);

} // namespace table
