// The server's mahjong notifications as any bytes: the first byte picks the message id, the
// second the chair count and the tile total, the rest is the payload. Whatever the router lets
// through must keep its ranges (a trap otherwise), and is applied to the table's hand state the
// way the scene applies it: the configuration stores the new round and the result, melds are
// placed, discards enter the rivers, drawn and dealt tiles enter the hands.

#include "FuzzTable.h"
#include "table/core/CQuliTableConfig.h"
#include "table/core/GameMessageBodies.h"
#include "table/core/MJNotifyRouter.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using fuzztable::Host;
using fuzztable::QuietSink;
using fuzztable::Table;

// Traps instead of using assert, so the check also holds in builds that define NDEBUG.
void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Checks every value the router handed over and applies it as the scene would.
class Applier final : public table::IMJNotifyHandlers
{
public:
    // Keeps references to the table and the configuration, which must outlive it, and its own copy
    // of the limits.
    Applier(Table& table, table::CQuliTableConfig& config, const table::MessageLimits& limits)
        : m_table(table), m_config(config), m_limits(limits)
    {
    }

    int OnPlayerStart(const table::PlayerStartNotice& n) override { return chair(n.chair); }
    int OnNewRound(const table::NewRoundNotice& n) override
    {
        // The record is stored first, because the dealer check and the restores below read it back
        // from the configuration.
        require(m_config.SetTableInfo(n.record));
        require(table::IsValidChair(m_config.GetDealerChair(), m_limits));
        m_table.ClearTable();
        m_table.RestoreFlowers();
        m_table.DealOwnHand();
        return 0;
    }
    int OnGameResult(const table::ResultNotice& n) override
    {
        // Stored before the loop, since GetResultTiles() answers from the stored record.
        require(m_config.SetResult(n.record));
        require(n.winners >= 0 && n.winners <= m_limits.chair_count);
        require(n.winner_chair == -1 || table::IsValidChair(n.winner_chair, m_limits));
        table::TileList list;
        for (int k = 0; k < m_limits.chair_count; ++k) {
            m_config.GetResultTiles(k, list);
            m_table.ShowHandFaceUp(seat(k), list);
        }
        return 0;
    }
    int OnLookAtHandAsk(const table::LookAskNotice&) override { return 0; }
    int OnLookAtHandAnswer(const table::LookAnswerNotice& n) override
    {
        require(n.allowed == 0 || n.allowed == 1);
        return chair(n.chair);
    }
    int OnDiscard(const table::DiscardNotice& n) override
    {
        require(table::IsValidTile(n.tile, table::TileRule::Face));
        const int s = seat(n.chair);
        m_table.RemoveTileFromHand(s, n.tile);
        m_table.AddDiscard(s, n.tile);
        return 0;
    }
    int OnHandTiles(const table::HandTilesNotice& n) override
    {
        require(n.count >= 0 && n.count <= table::kTileListSize);
        m_table.CopyTilesAfterDrawnSlot(seat(n.chair), n.tiles);
        return 0;
    }
    int OnDrawTile(const table::DrawNotice& n) override
    {
        const int s = seat(n.chair);
        // wall() checks the position before the place is marked unused; the drawn tile then goes
        // into the hand.
        wall(n.wall_position).bUsed = 0;
        m_table.SetDrawnTile(s, n.tile);
        return 0;
    }
    int OnClaimClosed() override { return 0; }
    int OnPongCalled(const table::ClaimCalledNotice& n) override { return chair(n.chair); }
    int OnChowCalled(const table::ClaimCalledNotice& n) override { return chair(n.chair); }
    int OnKongCalled(const table::KongCalledNotice& n) override
    {
        require(n.kind == 1 || n.kind == 2);
        // The sum itself has no meaning; adding the two puts both chairs through the range check.
        return chair(n.chair) + chair(n.rob_chair);
    }
    int OnPong(const table::MeldNotice& n) override
    {
        m_table.PlacePongMeld(meld_seat(n), n.meld);
        return 0;
    }
    int OnChow(const table::MeldNotice& n) override
    {
        m_table.PlaceChowMeld(meld_seat(n), n.meld);
        return 0;
    }
    int OnKong(int id, const table::MeldNotice& n) override
    {
        const int s = meld_seat(n);
        // The message id selects the placement; an id other than the two named here ends in the
        // upgraded kong.
        if (id == table::game_notice::kKongOnDiscard)
            m_table.PlaceKongMeld(s, n.meld);
        else if (id == table::game_notice::kConcealedKong)
            m_table.PlaceConcealedKong(s, n.meld);
        else
            m_table.PlaceUpgradedKong(s, n.meld);
        // The wall position is checked and used only with a replacement tile, so without one its
        // value does not matter.
        if (n.meld.replacement != table::kWireNoTile)
            wall(n.wall_position).bUsed = 0;
        return 0;
    }
    int OnFlowerReplaced(const table::FlowerNotice& n) override
    {
        const int s = seat(n.chair);
        // The flower leaves the hand first; then the replacement, if there is one, becomes the
        // drawn tile and its wall place is marked unused.
        m_table.RemoveTileFromHand(s, n.flower);
        if (n.replacement != table::kWireNoTile) {
            m_table.SetDrawnTile(s, n.replacement);
            wall(n.wall_position).bUsed = 0;
        }
        return 0;
    }
    int OnNetworkLost() override { return 0; }
    int OnPlayerStatus(const table::PlayerStatusNotice&) override { return 0; }

private:
    int chair(int value) const
    {
        require(table::IsValidChair(value, m_limits));
        return value;
    }
    // Checks twice: the chair as the message gives it, then the seat it maps to, which is what the
    // table calls take.
    int seat(int chair_no) const
    {
        const int s = m_table.ChairToSeat(chair(chair_no));
        require(s >= 0 && s < table::kSeats);
        return s;
    }
    // Goes over the meld before it is placed: the source chair, each hand tile, which may be
    // absent or unknown, and last the chair whose seat it returns.
    int meld_seat(const table::MeldNotice& n) const
    {
        chair(n.meld.source_chair);
        for (table::TileId t : n.meld.hand)
            require(t == table::kNoTile || table::IsValidTile(t, table::TileRule::FaceOrUnknown));
        return seat(n.meld.chair);
    }
    // Returns a reference into the table's wall, so a caller's write changes the table itself.
    table::MJTile& wall(int position)
    {
        require(table::IsValidWallPosition(position, m_limits));
        return m_table.Wall(position);
    }

    Table& m_table;
    table::CQuliTableConfig& m_config;
    table::MessageLimits m_limits;
};

// The last two, 211000 and 229166, are the ids for which the router may answer NotMahjong; another
// id of that sort has to be added to the check after routing as well.
constexpr int kIds[] = {
    201160, 211040, 211080, 221050, 221160, 221170, 221200, 229160, 229165, 229170, 229175,
    229180, 229185, 229190, 229195, 229197, 229199, 229210, 229405, 229500, 211000, 229166,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QuietSink quiet;
    engine::SetLogSink(&quiet);
    if (size < 2)
        return 0;
    const int id = kIds[data[0] % std::size(kIds)];
    // Bit 0 picks 3 or 4 chairs and bit 1 picks 136 or 152 tiles, so a second byte of 3 means 4
    // chairs with 152 tiles.
    const table::MessageLimits limits { 3 + (data[1] & 1), (data[1] & 2) ? 152 : 136 };
    const std::span<const std::uint8_t> payload(data + 2, size - 2);

    Host host;
    host.chair = 1;
    table::CQuliTableConfig config(host);
    host.config = &config;
    // Configuration and table get the same numbers as the limits, or a value that is within the
    // limits could still miss the table built here.
    config.SetChairCount(limits.chair_count);
    Table table(host);
    table.SetChairCount(limits.chair_count);
    table.tile_total = limits.tile_total;
    table.ClearTable();

    Applier applier(table, config, limits);
    const table::RouteResult routed = table::RouteMahjongNotice(id, payload, limits, applier);
    require(routed != table::RouteResult::NotMahjong || id == 211000 || id == 229166);

    // The framework's table-closed message and the replies and bodies the client reads.
    std::string refusal;
    // These three parses run whatever the id is, on the same payload. A refusal is fine; only a
    // message that parsed has to keep its ranges.
    if (auto closed = table::TableClosedNotice::Parse(platform::ByteReader(payload), limits, refusal))
        require(table::IsValidChair(closed->chair, limits));
    if (auto reply = table::TileReply::Parse(payload, limits, refusal))
        require(reply->tile == -1 || table::IsValidWallPosition(reply->wall_position, limits));
    // The size the body claims must fit in the bytes received, or reading its tiles would run past
    // the payload.
    if (auto body = table::DiscardBody::Parse(payload))
        require(body->byte_count() <= payload.size() && body->tile_count() <= table::DiscardBody::kMaxTiles);
    return 0;
}
