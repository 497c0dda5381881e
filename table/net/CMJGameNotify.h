#pragma once
// CMJGameNotify: the mahjong table's notification dispatcher. Dispatch hands the twenty mahjong
// notifications to the router, which checks each payload (a failing one is logged and dropped
// before anything changes) and calls the handler of its id; every other id goes to the
// framework's dispatcher. The handlers tell the game objects in a fixed order — table
// configuration, chat pane, seat painter, table view, then the table scene — and 211000 (a player
// left) replaces the framework's table-closed handling with the forced-exit box.
//
// Holds nothing of its own; the records it hands on borrow the payload for the call. GUI thread
// only. The message boxes of 211000 and 229405 run modal loops.

#include "client/CGameNotify.h"
#include "table/core/MJNotifyRouter.h"

#include <string>

namespace client {
class CGameApp;
}

namespace table {

class IMJGameHost;

class CMJGameNotify : public client::CGameNotify, public IMJNotifyHandlers
{
public:
    static constexpr std::uint32_t kStartColour = 8421504;
    static constexpr std::uint32_t kLookAnswerColour = 2906200;
    static constexpr int kForcedExitBoxSeconds = 10;

    CMJGameNotify(client::CGameApp& app, IMJGameHost& host);

    int Dispatch(int message_id, std::span<const std::uint8_t> data) override;
    // 211000: the forced-exit handling in the place of the framework's.
    void OnTableClosed(std::span<const std::uint8_t> data) override;
    virtual void OnPlayerForcedExit(const TableClosedNotice& notice, std::span<const std::uint8_t> data);

    int OnPlayerStart(const PlayerStartNotice& notice) override;
    int OnNewRound(const NewRoundNotice& notice) override;
    int OnGameResult(const ResultNotice& notice) override;
    int OnLookAtHandAsk(const LookAskNotice& notice) override;
    int OnLookAtHandAnswer(const LookAnswerNotice& notice) override;
    int OnDiscard(const DiscardNotice& notice) override;
    int OnHandTiles(const HandTilesNotice& notice) override;
    int OnDrawTile(const DrawNotice& notice) override;
    int OnClaimClosed() override;
    int OnPongCalled(const ClaimCalledNotice& notice) override;
    int OnChowCalled(const ClaimCalledNotice& notice) override;
    int OnKongCalled(const KongCalledNotice& notice) override;
    int OnPong(const MeldNotice& notice) override;
    int OnChow(const MeldNotice& notice) override;
    int OnKong(int message_id, const MeldNotice& notice) override;
    int OnFlowerReplaced(const FlowerNotice& notice) override;
    int OnNetworkLost() override;
    int OnPlayerStatus(const PlayerStatusNotice& notice) override;

    // The text of the forced-exit box.
    std::string ForcedExitText(const TableClosedNotice& notice) const;

protected:
    // The result's steps up to the scene: configuration, player list, chat record line, the
    // turn clock stopped, the scene's result.
    void TakeResult(const ResultNotice& notice);
    client::CGameApp& App() const { return m_app; }
    IMJGameHost& Host() const { return m_host; }

private:
    client::CGameApp& m_app;
    IMJGameHost& m_host;
};

} // namespace table
