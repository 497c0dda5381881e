#pragma once
// The bodies of the table client's game requests and the replies it reads. Every body is an
// array of little-endian 32-bit integers that starts out zeroed, most of them opened by the
// request head (user, room, table, chair); the server reads them byte for byte, so each layout
// is pinned here once. The client fills them (the scene's request builders); the test server
// reads them back through the same records.

#include "client/core/FixedRecord.h"
#include "client/core/GameRequests.h"
#include "table/core/GameMessages.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace table {

using client::RequestHead;

// Kinds written into the kong and win bodies.
namespace body_kind {
constexpr std::int32_t kKongOnDiscard = 1; // 229015 on a discard
constexpr std::int32_t kKongFromHand = 2;  // 229015 for an added kong
constexpr std::int32_t kWinOnDiscard = 1;
constexpr std::int32_t kWinSelfDrawn = 2;
constexpr std::int32_t kWinRobbingKong = 4;
} // namespace body_kind

// 64 bytes: the claims 229010, 229020, 229025, 229030 (the two hand tiles of the claim, then -1,
// kind 0), the kong claim 229015 (kind 1 or 2) and the kongs 229045, 229047, 229049 (kind 0).
// The server's meld notifications echo this body (GameMessageNotices.h).
struct MeldBodyValues
{
    RequestHead head;
    std::int32_t chair { 0 }; // whose tile is claimed
    std::int32_t tile { 0 };
    std::array<std::int32_t, 3> hand { kWireNoTile, kWireNoTile, kWireNoTile };
    std::int32_t kind { 0 };
};
class MeldBody : public client::FixedRecord<64>
{
public:
    struct At
    {
        static constexpr std::size_t chair = 16, tile = 20, hand = 24, kind = 36;
    };
    MeldBody() = default;
    explicit MeldBody(const MeldBodyValues& values);
    MeldBodyValues values() const;
};

// 48 bytes: the win 229080.
struct WinBodyValues
{
    RequestHead head;
    std::int32_t chair { 0 };
    std::int32_t tile { 0 };
    std::int32_t kind { 0 };     // body_kind::kWin...
    std::int32_t rob_kong { 0 }; // the win record's rob-kong value when robbing a kong
};
class WinBody : public client::FixedRecord<48>
{
public:
    struct At
    {
        static constexpr std::size_t chair = 16, tile = 20, kind = 24, rob_kong = 28;
    };
    WinBody() = default;
    explicit WinBody(const WinBodyValues& values);
    WinBodyValues values() const;
};

// 40 bytes: the pass 229005, the chair and tile of the pass record.
class PassBody : public client::FixedRecord<40>
{
public:
    struct At
    {
        static constexpr std::size_t chair = 16, tile = 20;
    };
    PassBody() = default;
    PassBody(const RequestHead& head, std::int32_t chair, std::int32_t tile);
    std::int32_t chair() const { return get_i32<At::chair>(); }
    std::int32_t tile() const { return get_i32<At::tile>(); }
};

// 96 bytes: the draw 229000. The head is the drawing player's (the own one, or the watched
// player's when the client reports for that player); the own chair and user id follow.
class DrawBody : public client::FixedRecord<96>
{
public:
    struct At
    {
        static constexpr std::size_t table = 20, own_chair = 24, own_user = 28;
    };
    DrawBody() = default;
    DrawBody(const RequestHead& drawer, std::int32_t own_chair, std::int32_t own_user);
};

// 104 + 4n bytes: the discard 221080 with n tile ids (at most 64).
struct DiscardBodyValues
{
    RequestHead head;               // the discarding player's (own, or the watched player's)
    std::int32_t report_flag { 0 }; // 1: reported for the watched player
    std::int32_t own_chair { 0 };
    std::int32_t own_user { 0 };
    std::string_view machine_id;
    std::int32_t own_discard { 0 }; // 1: the player's own discard
    std::span<const std::int32_t> tiles;
};
class DiscardBody
{
public:
    static constexpr std::size_t kFixedBytes = 104;
    static constexpr std::size_t kMaxTiles = 64;
    static constexpr std::size_t kMaxBytes = kFixedBytes + 4 * kMaxTiles;
    struct At
    {
        static constexpr std::size_t report_flag = 16, table = 20, own_chair = 24, own_user = 28;
        static constexpr std::size_t machine_id = 32, machine_id_room = 32;
        static constexpr std::size_t own_discard = 80, count = 100, tiles = 104;
    };

    DiscardBody() = default;
    // Tiles past the 64th are left out.
    explicit DiscardBody(const DiscardBodyValues& values);
    // Reads a body: nullopt when it is shorter than its count says or counts more than 64 tiles.
    static std::optional<DiscardBody> Parse(std::span<const std::uint8_t> bytes);

    std::span<const std::uint8_t> bytes() const { return std::span(m_record.data(), byte_count()); }
    const std::uint8_t* data() const { return m_record.data(); }
    std::size_t byte_count() const { return kFixedBytes + 4 * tile_count(); }
    std::size_t tile_count() const;
    std::int32_t tile(std::size_t index) const;
    RequestHead head() const;
    std::int32_t report_flag() const { return m_record.get_i32<At::report_flag>(); }
    std::int32_t own_discard() const { return m_record.get_i32<At::own_discard>(); }
    std::string machine_id() const { return m_record.get_text<At::machine_id, At::machine_id_room>(); }

private:
    client::FixedRecord<kMaxBytes> m_record;
};

// 44 bytes: the flower replacement 229060.
class FlowerBody : public client::FixedRecord<44>
{
public:
    struct At
    {
        static constexpr std::size_t flower = 16;
    };
    FlowerBody() = default;
    FlowerBody(const RequestHead& head, std::int32_t flower);
    std::int32_t flower() const { return get_i32<At::flower>(); }
};

// 40 bytes: the answer 221052 to a look-at-hand request.
class LookAnswerBody : public client::FixedRecord<40>
{
public:
    struct At
    {
        static constexpr std::size_t asker = 16, allowed = 20;
    };
    LookAnswerBody() = default;
    LookAnswerBody(const RequestHead& head, std::int32_t asker, std::int32_t allowed);
    std::int32_t asker() const { return get_i32<At::asker>(); }
    std::int32_t allowed() const { return get_i32<At::allowed>(); }
};

// 32 bytes: the status report 229500. The look-at-hand request 221050, the stall report 229405
// and the state request 229505 are the head and zeros (client::HeadBody).
class StatusBody : public client::FixedRecord<32>
{
public:
    struct At
    {
        static constexpr std::size_t status = 16;
    };
    StatusBody() = default;
    StatusBody(const RequestHead& head, std::int32_t status);
    std::int32_t status() const { return get_i32<At::status>(); }
};

RequestHead ReadRequestHead(std::span<const std::uint8_t> bytes);

// The 32-byte reply of the kongs 229045/229047/229049, the draw 229000 and the flower 229060:
// the tile taken from the wall (-1 none), its wall position and a value for the turn start.
struct TileReply
{
    static constexpr std::size_t kBytes = 32;
    struct At
    {
        static constexpr std::size_t tile = 4, wall_position = 8, value = 12;
    };
    std::int32_t tile { kWireNoTile };
    std::int32_t wall_position { -1 };
    std::int32_t value { 0 };

    // nullopt (with the reason) for a reply that is short, names a tile that is no face, or a wall
    // position outside the wall while naming a tile.
    static std::optional<TileReply> Parse(std::span<const std::uint8_t> bytes, const MessageLimits& limits,
                                          std::string& refusal);
    std::array<std::uint8_t, kBytes> Encode() const;
};

// The 48-byte reply of the kong claim 229015: only its code counts.
constexpr std::size_t kKongClaimReplyBytes = 48;

} // namespace table
