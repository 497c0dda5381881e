/*
 * Turns the local player's actions into request bodies and hands each to the game connection.
 * Claims read chair, tile and candidate tiles from the table's claim-choice records, so the record
 * of that kind must be filled before the call; own-turn requests take their tiles from the caller
 * or the hand. Bodies open with OwnHead, except the two reports, which use WatchedHead. The text
 * string given to the connection is a local dropped on return, so callers see only the returned
 * number and the out parameters.
 */
#include "table/net/MJSceneRequests.h"

#include "client/CGameApp.h"
#include "client/core/MachineId.h"
#include "table/core/MJTableCore.h"
#include "table/net/CMJGameConnect.h"

#include <algorithm>
#include <string>

namespace table {

namespace {

// The two hand tiles of a pong or chow claim, then none.
std::array<TileId, 3> claim_pair(const MJClaimChoice& choice)
{
    return { choice.candidates[0], choice.candidates[1], kNoTile };
}

// Used for a kong, where three hand tiles join the claimed one.
std::array<TileId, 3> first_three(const MJClaimChoice& choice)
{
    return { choice.candidates[0], choice.candidates[1], choice.candidates[2] };
}

// Kind word of the pong, chow and kong action bodies; kong claims and wins carry a body_kind value
// instead.
constexpr std::int32_t kNoKind = 0;

} // namespace

MJSceneRequests::MJSceneRequests(MJTableCore& table, client::CGameApp& app, CMJGameConnect& connect)
    : m_table(table), m_app(app), m_connect(connect)
{
}

client::RequestHead MJSceneRequests::OwnHead() const
{
    return { m_app.GetUserID(), m_app.GetRoomID(), m_app.GetTableNO(), m_app.GetChairNO() };
}

client::RequestHead MJSceneRequests::WatchedHead() const
{
    // The lower bound of 1 keeps the modulo below from dividing by zero. With 4 chairs, own chair
    // 3 wraps to chair 0.
    const int chairs = std::max(m_table.GetChairCount(), 1);
    const int chair = (m_app.GetChairNO() + 1) % chairs;
    return { m_app.GetSeatUserID(chair), m_app.GetRoomID(), m_app.GetTableNO(), chair };
}

const MJClaimChoice& MJSceneRequests::Choice(ClaimKind kind) const
{
    return m_table.ClaimChoice(kind);
}

MeldBody MJSceneRequests::ClaimBody(ClaimKind kind, std::int32_t kind_word) const
{
    const MJClaimChoice& choice = Choice(kind);
    // A pong or chow uses two hand tiles, so its third slot becomes kNoTile whatever the record
    // holds there; a kong sends all three candidates.
    const bool pair = kind == ClaimKind::Pong || kind == ClaimKind::Chow;
    return MeldBody(
        { OwnHead(), choice.chair, choice.tile, pair ? claim_pair(choice) : first_three(choice), kind_word });
}

// For tiles that do not come from the record's candidates. The head is the local player's, while
// the chair is passed separately because it need not be the own one.
MeldBody MJSceneRequests::BodyFor(std::int32_t chair, TileId tile, const std::array<TileId, 3>& tiles,
                                  std::int32_t kind) const
{
    return MeldBody({ OwnHead(), chair, tile, tiles, kind });
}

DiscardBody MJSceneRequests::OwnDiscardBody(std::span<const std::int32_t> tiles) const
{
    DiscardBodyValues values;
    values.head = OwnHead();
    values.own_chair = m_app.GetChairNO();
    values.own_user = m_app.GetUserID();
    const std::string machine = client::GetMachineId();
    values.machine_id = machine;
    // Set for the player's own discards only; ReportWatchedDiscard sets report_flag in its place.
    values.own_discard = 1;
    values.tiles = tiles;
    return DiscardBody(values);
}

int MJSceneRequests::SendPongClaimRequest()
{
    std::string text;
    return m_connect.SendPongClaim(text, ClaimBody(ClaimKind::Pong, kNoKind));
}

int MJSceneRequests::SendPongRequest(MeldBody& body_out)
{
    // Filled before sending, so the caller has the body even when the request fails and must look
    // at the returned code before using it.
    body_out = ClaimBody(ClaimKind::Pong, kNoKind);
    std::string text;
    // The connection's own result is dropped, so this starting 0 is what reports a request that
    // got no reply code.
    int code = 0;
    m_connect.SendPong(text, body_out, code);
    return code;
}

int MJSceneRequests::SendChowClaimRequest()
{
    std::string text;
    return m_connect.SendChowClaim(text, ClaimBody(ClaimKind::Chow, kNoKind));
}

int MJSceneRequests::SendChowRequest(TileId first, TileId second, MeldBody& body_out)
{
    const MJClaimChoice& chow = Choice(ClaimKind::Chow);
    // One discard can complete several runs, so the caller's two tiles replace the record's
    // candidates; only chair and tile come from the record.
    body_out = BodyFor(chow.chair, chow.tile, { first, second, kNoTile }, kNoKind);
    std::string text;
    int code = 0;
    m_connect.SendChow(text, body_out, code);
    return code;
}

int MJSceneRequests::SendKongClaimRequest(std::array<std::uint8_t, kKongClaimReplyBytes>& reply)
{
    std::string text;
    // The kind word tells this claim from the one in SendHandKongClaimRequest, which uses the same
    // connection operation.
    return m_connect.SendKongClaim(text, ClaimBody(ClaimKind::Kong, body_kind::kKongOnDiscard), reply);
}

int MJSceneRequests::SendKongRequest(MeldBody& body_out, TileReply& reply)
{
    body_out = ClaimBody(ClaimKind::Kong, kNoKind);
    std::string text;
    int code = 0;
    // All three kong actions share this operation; the request id tells them apart.
    m_connect.SendKongAction(text, game_request::kKong, body_out, reply, code);
    return code;
}

int MJSceneRequests::SendWinRequest()
{
    const MJClaimChoice& win = Choice(ClaimKind::Win);
    // A nonzero rob_kong makes this a win by robbing a kong, and the value itself goes out as the
    // last word. Zero gives kWinOnDiscard with a last word of 0.
    const bool robbing = win.rob_kong != 0;
    const WinBody body({ OwnHead(), win.chair, win.tile,
                         robbing ? body_kind::kWinRobbingKong : body_kind::kWinOnDiscard,
                         robbing ? win.rob_kong : 0 });
    std::string text;
    return m_connect.SendWin(text, body);
}

int MJSceneRequests::SendPassRequest()
{
    const MJClaimChoice& pass = Choice(ClaimKind::Pass);
    std::string text;
    return m_connect.SendPass(text, PassBody(OwnHead(), pass.chair, pass.tile));
}

int MJSceneRequests::SendHandKongClaimRequest(const std::array<TileId, 3>& tiles,
                                              std::array<std::uint8_t, kKongClaimReplyBytes>& reply)
{
    const MJClaimChoice& kong = Choice(ClaimKind::Kong);
    std::string text;
    return m_connect.SendKongClaim(text, BodyFor(kong.chair, kong.tile, tiles, body_kind::kKongFromHand),
                                   reply);
}

int MJSceneRequests::SendConcealedKongRequest(TileId tile, MeldBody& body_out, TileReply& reply)
{
    // The caller names one tile and the table supplies the others of its kind. No discard is
    // involved, so the chair is the own one.
    body_out = BodyFor(m_app.GetChairNO(), tile, m_table.GetOtherSameKindTiles(tile), kNoKind);
    std::string text;
    int code = 0;
    // Unlike the other two kong actions, this returns the connection's 1/0 and not the reply code,
    // which is dropped here.
    return m_connect.SendKongAction(text, game_request::kConcealedKong, body_out, reply, code);
}

int MJSceneRequests::SendAddedKongRequest(const std::array<TileId, 3>& tiles, MeldBody& body_out,
                                          TileReply& reply)
{
    // Only the tile is read from the kong record; the chair is the own one whatever the record
    // holds.
    body_out = BodyFor(m_app.GetChairNO(), Choice(ClaimKind::Kong).tile, tiles, kNoKind);
    std::string text;
    int code = 0;
    m_connect.SendKongAction(text, game_request::kAddedKong, body_out, reply, code);
    return code;
}

int MJSceneRequests::SendSelfWinRequest()
{
    // Nobody discarded this tile, so the chair is the own one and only the tile is read from the
    // win record.
    const WinBody body(
        { OwnHead(), m_app.GetChairNO(), Choice(ClaimKind::Win).tile, body_kind::kWinSelfDrawn, 0 });
    std::string text;
    return m_connect.SendWin(text, body);
}

int MJSceneRequests::SendDrawRequest(TileReply& reply)
{
    std::string text;
    // Chair and user repeat the head here; in ReportWatchedDraw they differ from it.
    return m_connect.SendDraw(text, DrawBody(OwnHead(), m_app.GetChairNO(), m_app.GetUserID()), reply);
}

int MJSceneRequests::SendDiscardRequest(TileId tile)
{
    const std::int32_t tiles[] = { tile };
    std::string text;
    return m_connect.SendDiscard(text, OwnDiscardBody(tiles));
}

int MJSceneRequests::SendDiscardCheckedRequest(TileId tile)
{
    TileList tiles = EmptyTileList();
    tiles[0] = tile;
    // The discarded tile stays at index 0 and the others are added from index 1. The result is
    // used as the length of the whole list, so 13 other tiles give 14 entries, and without the
    // flag the length is 1.
    const int count = m_discard_extra ? m_table.GetHandTilesExcept(tiles, 1, tile) : 1;
    std::string text;
    return m_connect.SendDiscardChecked(text, OwnDiscardBody(std::span(tiles).first(count)));
}

int MJSceneRequests::SendFlowerRequest(TileId tile, TileReply& reply)
{
    std::string text;
    return m_connect.SendFlower(text, FlowerBody(OwnHead(), tile), reply);
}

int MJSceneRequests::ReportWatchedDraw()
{
    std::string text;
    // The head names the watched player, the two values after it the player who reports.
    return m_connect.SendDrawNoWait(text, DrawBody(WatchedHead(), m_app.GetChairNO(), m_app.GetUserID()));
}

int MJSceneRequests::ReportWatchedDiscard()
{
    DiscardBodyValues values;
    values.head = WatchedHead();
    // Marks the body as a report; own_discard and tiles are not set here.
    values.report_flag = 1;
    values.own_chair = m_app.GetChairNO();
    values.own_user = m_app.GetUserID();
    const std::string machine = client::GetMachineId();
    values.machine_id = machine;
    std::string text;
    return m_connect.SendDiscardNoWait(text, DiscardBody(values));
}

int MJSceneRequests::SendStateRequest()
{
    // This 0 equals the result of a failed send, so callers cannot tell the two apart.
    if (m_app.IsLookOn())
        return 0;
    std::string text;
    return m_connect.SendStateRequest(text);
}

} // namespace table
