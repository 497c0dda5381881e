#pragma once
// The table scene's request builders: one operation per request the local player's actions send,
// named as the scene names them. Each fills its body from the application's identity (the own
// request head, or the watched player's: the chair after the own chair, whose turn comes just
// before the local player's) and from the table's claim choices and own hand, and hands it to the
// game connection. The scene owns one and forwards its builder operations to it.
//
// Results: "send result" 1/0 for requests that do not wait; "reply code" the server's code (0 when
// the request failed); otherwise the connection operation's 1/0. Builders with a "body copy out"
// also give the caller the body they sent (the claimant places its own meld from it).
//
// Everything runs on the GUI thread; waiting builders block it for at most the request time-out.

#include "client/core/GameRequests.h"
#include "table/core/GameMessageBodies.h"
#include "table/core/TableRecords.h"

#include <array>
#include <cstdint>

namespace client {
class CGameApp;
}

namespace table {

class CMJGameConnect;
class MJTableCore;

class MJSceneRequests
{
public:
    MJSceneRequests(MJTableCore& table, client::CGameApp& app, CMJGameConnect& connect);
    virtual ~MJSceneRequests() = default;
    MJSceneRequests(const MJSceneRequests&) = delete;
    MJSceneRequests& operator=(const MJSceneRequests&) = delete;

    // Claims on a discard, from the claim-choice records.
    virtual int SendPongClaimRequest();
    virtual int SendPongRequest(MeldBody& body_out);
    virtual int SendChowClaimRequest();
    virtual int SendChowRequest(TileId first, TileId second, MeldBody& body_out);
    virtual int SendKongClaimRequest(std::array<std::uint8_t, kKongClaimReplyBytes>& reply);
    virtual int SendKongRequest(MeldBody& body_out, TileReply& reply);
    virtual int SendWinRequest();
    virtual int SendPassRequest();

    // The local player's own turn. The added kong's claim takes the kong record's chair and tile,
    // which the caller sets to the own chair and the kong tile.
    virtual int SendHandKongClaimRequest(const std::array<TileId, 3>& tiles,
                                         std::array<std::uint8_t, kKongClaimReplyBytes>& reply);
    virtual int SendConcealedKongRequest(TileId tile, MeldBody& body_out, TileReply& reply);
    virtual int SendAddedKongRequest(const std::array<TileId, 3>& tiles, MeldBody& body_out,
                                     TileReply& reply);
    virtual int SendSelfWinRequest();
    virtual int SendDrawRequest(TileReply& reply);
    virtual int SendDiscardRequest(TileId tile);
    virtual int SendDiscardCheckedRequest(TileId tile);
    virtual int SendFlowerRequest(TileId tile, TileReply& reply);

    // Reports for the watched player, whose clock ran out (they do not wait).
    virtual int ReportWatchedDraw();
    virtual int ReportWatchedDiscard();

    // 229505; an onlooker sends nothing (0).
    virtual int SendStateRequest();

    // The discard-extra flag: with it the checked discard lists every other concealed tile too.
    void SetDiscardExtra(bool on) { m_discard_extra = on; }
    bool DiscardExtra() const { return m_discard_extra; }

protected:
    client::RequestHead OwnHead() const;
    // The head of the chair after the own chair (its user, the room, the table, that chair).
    client::RequestHead WatchedHead() const;
    const MJClaimChoice& Choice(ClaimKind kind) const;
    MeldBody ClaimBody(ClaimKind kind, std::int32_t kind_word) const;
    MeldBody BodyFor(std::int32_t chair, TileId tile, const std::array<TileId, 3>& tiles,
                     std::int32_t kind) const;
    DiscardBody OwnDiscardBody(std::span<const std::int32_t> tiles) const;

    MJTableCore& m_table;
    client::CGameApp& m_app;
    CMJGameConnect& m_connect;
    bool m_discard_extra { false };
};

} // namespace table
