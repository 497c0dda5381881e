#pragma once
// The table scene's game-message handlers, as the mahjong dispatcher calls them: one operation
// per message that changes the table, each taking the message's record already checked by the
// router (chairs are chairs of the table, tiles and wall positions in range, counts within their
// lists). The scene chain (CMJTableScene, CQuliTableScene) implements them; the dispatcher calls
// them after its own steps (configuration, chat, seat painter, table view).
//
// GetMessageLimits answers the ranges the router checks against: the table's chair count and
// tile total. Everything runs on the GUI thread.

#include "table/core/GameMessageNotices.h"

namespace table {

class IMJTableHandlers
{
public:
    virtual ~IMJTableHandlers() = default;

    virtual MessageLimits GetMessageLimits() const = 0;

    // While this answers true (the dice and the deal run), the hand's notifications wait in the
    // dispatcher; the table asks for them when it can show them (ISceneHost::ReplayHeldNotices).
    virtual bool HoldsNotices() const { return false; }
    // Around each handler call: how long ago its notification came off the connection, so that
    // the clock it sets counts from then; and the end of the call, where a clock whose time ran
    // out meanwhile times out.
    virtual void BeginNotice(std::uint32_t /*age_ms*/) {}
    virtual void EndNotice() {}

    // 211040: the new-round record is already in the table configuration.
    virtual int OnNewRound() = 0;
    // 211080: the result record is already in the table configuration.
    virtual int OnGameResult(const ResultNotice& notice) = 0;
    virtual int OnFlowerReplaced(const FlowerNotice& notice) = 0;
    virtual int OnDiscard(const DiscardNotice& notice) = 0;
    virtual int OnDrawTile(const DrawNotice& notice) = 0;
    // 229165: nothing of the payload is read.
    virtual int OnClaimClosed() = 0;
    virtual int OnPong(const MeldNotice& notice) = 0;
    virtual int OnPongCalled(const ClaimCalledNotice& notice) = 0;
    virtual int OnChow(const MeldNotice& notice) = 0;
    virtual int OnChowCalled(const ClaimCalledNotice& notice) = 0;
    virtual int OnKongCalled(const KongCalledNotice& notice) = 0;
    // 229195, 229197 or 229199, with the id.
    virtual int OnKong(int message_id, const MeldNotice& notice) = 0;
    virtual int OnHandTiles(const HandTilesNotice& notice) = 0;
    virtual int OnLookAtHandAnswer(const LookAnswerNotice& notice) = 0;
    virtual int OnPlayerStatus(const PlayerStatusNotice& notice) = 0;
};

} // namespace table
