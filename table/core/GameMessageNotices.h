#pragma once
// The payloads of the game server's mahjong notifications, one small record per message. Parse
// refuses a payload shorter than its message's minimum length or carrying a value outside its
// range (a chair that is no chair of the table, a tile id that is no face where a face must be,
// a wall position off the wall, a count beyond its list); the refusal says why. Encode writes
// the payload as the server sends it. Longer payloads are accepted; the bytes past a layout's
// end are not read. Each layout (offsets and checks) is one field table in
// GameMessageNotices.cpp, from which both Parse and Encode are made.
//
// Chairs are the server's chair numbers; a tile field takes -1 only where the message may name
// no tile, and 200 only where its face is meaningful to one chair's client alone (the drawn tile,
// the hand tiles, a replacement tile).

#include "table/core/GameMessages.h"
#include "table/core/TableRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace table {

// Bits of an option word (what a chair may claim on the tile just offered).
namespace claim_option {
constexpr std::uint32_t kPong = 0x1;
constexpr std::uint32_t kKong = 0x2;
constexpr std::uint32_t kChow = 0x4;
constexpr std::uint32_t kWin = 0x8;
constexpr std::uint32_t kPass = 0x20;
} // namespace claim_option

// Values of the player-status notification.
namespace player_status {
constexpr std::int32_t kReturned = 1;
constexpr std::int32_t kLeft = 2;
constexpr std::int32_t kFollowedDealer = 6;
} // namespace player_status

// 201160: a player pressed start: the user and the chair.
struct PlayerStartNotice
{
    static constexpr std::size_t kMinBytes = 16;
    std::int32_t user_id { 0 };
    std::int32_t chair { 0 };
    static std::optional<PlayerStartNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                  std::string& refusal);
    std::vector<std::uint8_t> Encode() const;
};

// 211040: the 932-byte new-round record (rules::BriefInfoRecord without its trailing zeros),
// kept by the table configuration. Checked: dealer and turn chairs, dice 0-6, the discard and
// claim seconds 0-99, the wall positions, the hand and flower counts and every tile id.
struct NewRoundNotice
{
    static constexpr std::size_t kMinBytes = 932;
    std::span<const std::uint8_t> record; // borrowed: valid while the message is dispatched
    static std::optional<NewRoundNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                               std::string& refusal);
};

// 211080: the 2164-byte result record (rules::QuliResultRecord) and up to four 172-byte entries.
// Checked: the chairs it names (source, first winner, entry chairs), the winner count, the
// winning tile and the revealed tiles. The entry count is the table configuration's to clamp.
struct ResultNotice
{
    static constexpr std::size_t kMinBytes = 2164;
    std::span<const std::uint8_t> record; // borrowed: valid while the message is dispatched
    std::int32_t winners { 0 };           // mj.winners
    std::array<std::int32_t, 4> won {};   // mj.winner_flags: chair k won when above 0
    std::int32_t tile { kWireNoTile };    // mj.tile
    std::int32_t winner_chair { -1 };     // mj.first_winner
    static std::optional<ResultNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                             std::string& refusal);
};

// 211000: a player left the table: the chair, whether it was forced, the score and silver
// changes (both negative for a loss).
struct TableClosedNotice
{
    static constexpr std::size_t kMinBytes = 28;
    std::int32_t chair { 0 };
    std::int32_t forced { 0 };
    std::int32_t score_change { 0 };
    std::int32_t silver_change { 0 };
    static std::optional<TableClosedNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                  std::string& refusal);
    std::vector<std::uint8_t> Encode() const;
};

// 221050: an onlooker asks to see the hand: the asking user.
struct LookAskNotice
{
    static constexpr std::size_t kMinBytes = 4;
    std::int32_t asker { 0 };
    static std::optional<LookAskNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                              std::string& refusal);
    std::vector<std::uint8_t> Encode() const;
};

// 221160: a player answered a look-at-hand request: the answering user and chair, the asking
// user, 1 allowed / 0 refused.
struct LookAnswerNotice
{
    static constexpr std::size_t kMinBytes = 24;
    std::int32_t user_id { 0 };
    std::int32_t chair { 0 };
    std::int32_t asker { 0 };
    std::int32_t allowed { 0 };
    static std::optional<LookAnswerNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                 std::string& refusal);
    std::vector<std::uint8_t> Encode() const;
};

// 221170: a discard: the chair, every chair's claim options and the discarded tile.
struct DiscardNotice
{
    static constexpr std::size_t kMinBytes = 88;
    std::int32_t chair { 0 };
    std::array<std::uint32_t, 4> options {};
    std::int32_t tile { 0 };
    static std::optional<DiscardNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                              std::string& refusal);
    std::vector<std::uint8_t> Encode() const;
};

// 221200: the tiles of a hand: the chair, the count n (at most 32), then n tile ids.
struct HandTilesNotice
{
    static constexpr std::size_t kMinBytes = 12;
    std::int32_t chair { 0 };
    std::int32_t count { 0 };
    TileList tiles { EmptyTileList() }; // -1 after the count
    static std::optional<HandTilesNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                std::string& refusal);
    std::vector<std::uint8_t> Encode() const;
};

// 229160: a chair drew: the chair, the tile (200 for another chair's client), its wall position.
struct DrawNotice
{
    static constexpr std::size_t kMinBytes = 12;
    std::int32_t chair { 0 };
    std::int32_t tile { 0 };
    std::int32_t wall_position { 0 };
    static std::optional<DrawNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                           std::string& refusal);
    std::vector<std::uint8_t> Encode() const;
};

// 229170 (pong called), 229175 (chow called): the claiming chair.
struct ClaimCalledNotice
{
    static constexpr std::size_t kMinBytes = 16;
    std::int32_t chair { 0 };
    static std::optional<ClaimCalledNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                  std::string& refusal);
    std::vector<std::uint8_t> Encode() const;
};

// 229180: a kong was called: the kong chair, the chair whose kong may be robbed, the kong tile,
// the kind (1 on a discard, 2 from a pong) and every chair's claim options.
struct KongCalledNotice
{
    static constexpr std::size_t kMinBytes = 32;
    static constexpr std::int32_t kOnDiscard = 1;
    static constexpr std::int32_t kFromPong = 2;
    std::int32_t chair { 0 };
    std::int32_t rob_chair { 0 };
    std::int32_t tile { 0 };
    std::int32_t kind { kOnDiscard };
    std::array<std::uint32_t, 4> options {};
    static std::optional<KongCalledNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                 std::string& refusal);
    std::vector<std::uint8_t> Encode() const;
};

// 229185 (pong), 229190 (chow), 229195 (kong on a discard), 229197 (concealed kong), 229199
// (kong from a pong): the claimant's 64-byte claim body (MeldBody) echoed: the chair, the source
// chair, the claimed tile and the hand tiles; a kong adds the fourth tile, the replacement (a
// face, 200 for another chair, -1 none) and its wall position, read only when there is a
// replacement.
struct MeldNotice
{
    static constexpr std::size_t kMinMeldBytes = 32;
    static constexpr std::size_t kMinKongBytes = 48;
    MJMeldRecord meld;
    std::int32_t wall_position { -1 };
    // `message_id` says which of the five messages the bytes are.
    static std::optional<MeldNotice> Parse(int message_id, platform::ByteReader bytes,
                                           const MessageLimits& limits, std::string& refusal);
    std::vector<std::uint8_t> Encode(int message_id) const;
};
bool IsKongNotice(int message_id);

// 229210: a flower was replaced: the chair, the flower, the replacement (200 for another chair,
// -1 none) and its wall position, read only when there is a replacement.
struct FlowerNotice
{
    static constexpr std::size_t kMinBytes = 28;
    std::int32_t chair { 0 };
    std::int32_t flower { 0 };
    std::int32_t replacement { kWireNoTile };
    std::int32_t wall_position { -1 };
    static std::optional<FlowerNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                             std::string& refusal);
    std::vector<std::uint8_t> Encode() const;
};

// 229500: a player's status changed: the user and the status (player_status).
struct PlayerStatusNotice
{
    static constexpr std::size_t kMinBytes = 20;
    std::int32_t user_id { 0 };
    std::int32_t status { 0 };
    static std::optional<PlayerStatusNotice> Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                   std::string& refusal);
    std::vector<std::uint8_t> Encode() const;
};

// The minimum payload length of a mahjong notification (0 for those that carry nothing), or -1
// for an id that is not one.
int MinimumNoticeBytes(int message_id);

} // namespace table
