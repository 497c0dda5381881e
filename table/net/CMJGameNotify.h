#pragma once
// CMJGameNotify: the mahjong table's notification dispatcher. Dispatch hands the twenty mahjong
// notifications to the router, which checks each payload (a failing one is logged and dropped
// before anything changes) and calls the handler of its id; every other id goes to the
// framework's dispatcher. The handlers tell the game objects in a fixed order — table
// configuration, chat pane, seat painter, table view, then the table scene — and 211000 (a player
// left) replaces the framework's table-closed handling with the forced-exit box.
//
// While the table deals (IMJTableHandlers::HoldsNotices), the hand's notifications wait here
// (HeldNotices), each with the time it came off the connection; the table asks for them when its
// deal ends (ReplayHeld), and they are dispatched then in the order they came, each scene handler
// told how long ago its notification came. Otherwise the records it hands on borrow the payload
// for the call. GUI thread only. The message boxes of 211000 and 229405 run modal loops.

#include "client/CGameNotify.h"
#include "table/core/HeldNotices.h"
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

    CMJGameNotify(client::CGameApp& app, IMJGameHost& host,
                  const platform::Clock& clock = platform::SystemClock::instance());

    int Dispatch(int message_id, std::span<const std::uint8_t> data) override;
    // The notifications that waited for the table, dispatched now in order, up to one after which
    // the table holds again (a new round's deal): the rest go on waiting for that one's end.
    void ReplayHeld();
    // The waiting notifications are forgotten: the table was restored from data newer than them.
    void DropHeld();
    const HeldNotices& Held() const { return m_held; }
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
    // Calls `handle` on the scene when there is one, between its BeginNotice and EndNotice.
    template <typename Handle> int with_scene(Handle handle);
    bool table_holds();

    client::CGameApp& m_app;
    IMJGameHost& m_host;
    HeldNotices m_held;
    bool m_replaying { false };
    bool m_passing_held { false }; // the next Dispatch is a held notification's own
};

} // namespace table
