#pragma once
// The wire format of the mahjong game between the table client and the game server: the bodies
// of the client's game requests, the replies they get, and the payloads of the server's mahjong
// notifications. Every layout is a structure of little-endian 32-bit integers (and fixed GBK
// rooms) whose offsets are pinned below; both peers read and write through these structures, and
// the records the rules build (new round, result, game data) travel as they are.
//
// Bytes from the other peer are read with ReadRecord and the two readers of the lists with a
// count (discard bodies, hand tiles), which refuse input shorter than what the layout needs and
// counts outside the list's room; they copy, never cast. Headless: no Qt.

#include "rules/LogicRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace table {

namespace game_id {
// Requests of the table (client to server).
constexpr std::int32_t kLookAsk = 221050; // also the notification to the watched player
constexpr std::int32_t kLookAnswer = 221052;
constexpr std::int32_t kDiscardRequest = 221080;
constexpr std::int32_t kDrawRequest = 229000;
constexpr std::int32_t kPass = 229005;
constexpr std::int32_t kPongClaim = 229010;
constexpr std::int32_t kKongClaim = 229015;
constexpr std::int32_t kChowClaim = 229020;
constexpr std::int32_t kPongRequest = 229025;
constexpr std::int32_t kChowRequest = 229030;
constexpr std::int32_t kKongRequest = 229045;
constexpr std::int32_t kConcealedKongRequest = 229047;
constexpr std::int32_t kAddedKongRequest = 229049;
constexpr std::int32_t kFlowerRequest = 229060;
constexpr std::int32_t kWinRequest = 229080;
constexpr std::int32_t kTableStalled = 229405; // as a notification: the connection is lost
constexpr std::int32_t kPlayerStatus = 229500; // both ways
constexpr std::int32_t kStateRequest = 229505;

// Notifications of the table (server to client).
constexpr std::int32_t kPlayerReady = 201160; // the framework's start request the other way
constexpr std::int32_t kTableClosed = 211000;
constexpr std::int32_t kScoreUpdate = 211030;
constexpr std::int32_t kNewRound = 211040;
constexpr std::int32_t kGameResult = 211080;
constexpr std::int32_t kLookAnswered = 221160;
constexpr std::int32_t kDiscard = 221170;
constexpr std::int32_t kHandTiles = 221200;
constexpr std::int32_t kDrawTile = 229160;
constexpr std::int32_t kClaimClosed = 229165;
constexpr std::int32_t kPongCalled = 229170;
constexpr std::int32_t kChowCalled = 229175;
constexpr std::int32_t kKongCalled = 229180;
constexpr std::int32_t kPong = 229185;
constexpr std::int32_t kChow = 229190;
constexpr std::int32_t kKong = 229195;
constexpr std::int32_t kConcealedKong = 229197;
constexpr std::int32_t kUpgradedKong = 229199;
constexpr std::int32_t kFlowerReplaced = 229210;
} // namespace game_id

// Reply codes of the game requests.
namespace game_reply {
constexpr std::int32_t kDone = 10;
constexpr std::int32_t kWaiting = 210050;        // a claim or kong waits for the other players
constexpr std::int32_t kNoTile = 229101;         // a draw or flower replacement finds no tile
constexpr std::int32_t kDiscardRefused = 229450; // a discard the server does not take
} // namespace game_reply

// Bits of a chair's option word (221170 and 229180).
namespace option_bit {
constexpr std::int32_t kPong = 0x1;
constexpr std::int32_t kKong = 0x2;
constexpr std::int32_t kChow = 0x4;
constexpr std::int32_t kWin = 0x8;
constexpr std::int32_t kPass = 0x20;
} // namespace option_bit

// The kind word of a win request (229080 @24).
namespace win_kind {
constexpr std::int32_t kOnDiscard = 1;
constexpr std::int32_t kSelfDrawn = 2;
constexpr std::int32_t kRobKong = 4;
} // namespace win_kind

// The kind word of a kong claim (229015 @36) and of a called kong (229180 @12).
namespace kong_kind {
constexpr std::int32_t kOnDiscard = 1;
constexpr std::int32_t kFromHand = 2; // 229180: a kong made from a pong, which may be robbed
} // namespace kong_kind

// Values of a status report and notification (229500 @16).
namespace player_status {
constexpr std::int32_t kReturned = 1;
constexpr std::int32_t kLeft = 2;
constexpr std::int32_t kFollowedDealer = 6;
} // namespace player_status

// A tile whose face the receiver may not know: other seats' draws, concealed kongs, replacements.
constexpr std::int32_t kHiddenTile = 200;
constexpr std::int32_t kNoTileId = -1;

using i32 = std::int32_t;

// The four values at the start of most request bodies.
struct GameHeader
{
    i32 userId { 0 };
    i32 roomId { 0 };
    i32 tableNo { 0 };
    i32 chair { 0 };
};
static_assert(sizeof(GameHeader) == 16);

// Claims and kongs (229010, 229015, 229020, 229025, 229030, 229045, 229047, 229049), 64 bytes.
// The meld notifications (229185 to 229199) carry the claimant's body with the replacement tile
// and its wall position filled in.
struct ClaimBody
{
    GameHeader head;
    i32 source { 0 }; // the chair whose tile is claimed; the own chair for a kong from the hand
    i32 tile { 0 };
    i32 hand[3] { -1, -1, -1 };
    i32 kind { 0 }; // 229015: 1 on a discard, 2 from the hand
    i32 replacement { -1 };
    i32 wallPosition { -1 };
    i32 zero[4] {};
};
static_assert(sizeof(ClaimBody) == 64);
static_assert(offsetof(ClaimBody, source) == 16 && offsetof(ClaimBody, tile) == 20);
static_assert(offsetof(ClaimBody, hand) == 24 && offsetof(ClaimBody, kind) == 36);
static_assert(offsetof(ClaimBody, replacement) == 40 && offsetof(ClaimBody, wallPosition) == 44);

// 229080, 48 bytes.
struct WinBody
{
    GameHeader head;
    i32 source { 0 }; // the own chair for a self-drawn win
    i32 tile { 0 };
    i32 kind { 0 }; // win_kind
    i32 robValue { 0 };
    i32 zero[4] {};
};
static_assert(sizeof(WinBody) == 48 && offsetof(WinBody, kind) == 24 && offsetof(WinBody, robValue) == 28);

// 229005, 40 bytes.
struct PassBody
{
    GameHeader head;
    i32 source { 0 };
    i32 tile { 0 };
    i32 zero[4] {};
};
static_assert(sizeof(PassBody) == 40 && offsetof(PassBody, tile) == 20);

// 229000, 96 bytes. The header is the drawing player's: the own, or the watched neighbour's.
struct DrawBody
{
    GameHeader head;
    i32 zero16 { 0 };
    i32 tableNo { 0 };
    i32 ownChair { 0 };
    i32 ownUserId { 0 };
    i32 zero[16] {};
};
static_assert(sizeof(DrawBody) == 96 && offsetof(DrawBody, ownChair) == 24 &&
              offsetof(DrawBody, ownUserId) == 28);

// 221080, 104 + 4n bytes; the header is the discarding player's (own, or the watched neighbour's).
struct DiscardBody
{
    static constexpr int kMaxTiles = 64;
    static constexpr std::size_t kFixedBytes = 104;
    GameHeader head;
    i32 reportFlag { 0 }; // 1 when reported for the watched neighbour
    i32 tableNo { 0 };
    i32 ownChair { 0 };
    i32 ownUserId { 0 };
    char machineId[32] {};
    i32 zero64[4] {};
    i32 ownDiscard { 0 };
    i32 zero84[4] {};
    i32 count { 0 };
    i32 ids[kMaxTiles] {};
};
static_assert(offsetof(DiscardBody, machineId) == 32 && offsetof(DiscardBody, ownDiscard) == 80);
static_assert(offsetof(DiscardBody, count) == 100 && offsetof(DiscardBody, ids) == DiscardBody::kFixedBytes);
constexpr std::size_t DiscardBodyLength(int count)
{
    return DiscardBody::kFixedBytes + 4 * static_cast<std::size_t>(count);
}

// 229060, 44 bytes.
struct FlowerBody
{
    GameHeader head;
    i32 tile { 0 };
    i32 zero[6] {};
};
static_assert(sizeof(FlowerBody) == 44);

// 221050 both ways, 201160 both ways, 229405 and 229505: the header and zeros, 32 bytes.
struct HeaderBody
{
    GameHeader head;
    i32 zero[4] {};
};
static_assert(sizeof(HeaderBody) == 32);

// 221052 (the watched player's answer) and 221160 (the answer passed to the onlooker), 40 bytes.
struct LookAnswerBody
{
    GameHeader head; // the answering player
    i32 askerUserId { 0 };
    i32 allowed { 0 };
    i32 zero[4] {};
};
static_assert(sizeof(LookAnswerBody) == 40 && offsetof(LookAnswerBody, allowed) == 20);

// 229500 request, 32 bytes.
struct StatusBody
{
    GameHeader head;
    i32 status { 0 };
    i32 zero[3] {};
};
static_assert(sizeof(StatusBody) == 32 && offsetof(StatusBody, status) == 16);

// The reply of a draw, a flower replacement and the three kong actions, 32 bytes.
struct TileReply
{
    i32 unused { 0 };
    i32 tile { -1 };
    i32 wallPosition { -1 };
    i32 optionWord { 0 }; // option_bit::kWin when the tile lets the player win at once
    i32 zero[4] {};
};
static_assert(sizeof(TileReply) == 32 && offsetof(TileReply, optionWord) == 12);

// The reply of a kong claim (229015): only its code counts.
struct KongClaimReply
{
    i32 zero[12] {};
};
static_assert(sizeof(KongClaimReply) == 48);

// 221170, 88 bytes.
struct DiscardNotice
{
    i32 userId { 0 };
    i32 chair { 0 };
    i32 zero8[4] {};
    i32 options[4] {}; // option word of chair k
    i32 zero40[11] {};
    i32 tile { 0 };
};
static_assert(sizeof(DiscardNotice) == 88 && offsetof(DiscardNotice, options) == 24 &&
              offsetof(DiscardNotice, tile) == 84);

// 229160, 12 bytes.
struct DrawNotice
{
    i32 chair { 0 };
    i32 tile { kHiddenTile }; // the face only for the drawing chair's own client
    i32 wallPosition { 0 };
};
static_assert(sizeof(DrawNotice) == 12);

// 229180, 32 bytes.
struct KongCalledNotice
{
    i32 chair { 0 };
    i32 robbableChair { 0 }; // the chair a robbing win names as its source
    i32 tile { 0 };
    i32 kind { 0 };    // kong_kind
    i32 options[4] {}; // option_bit::kWin: chair k may rob the kong
};
static_assert(sizeof(KongCalledNotice) == 32 && offsetof(KongCalledNotice, options) == 16);

// 221200, 12 + 4n bytes (n at most 32).
struct HandTilesNotice
{
    static constexpr int kMaxTiles = 32;
    static constexpr std::size_t kFixedBytes = 12;
    i32 userId { 0 };
    i32 chair { 0 };
    i32 count { 0 };
    i32 ids[kMaxTiles] {};
};
static_assert(sizeof(HandTilesNotice) == 140 &&
              offsetof(HandTilesNotice, ids) == HandTilesNotice::kFixedBytes);

// 229210, 28 bytes: the flower request's header, the flower, the replacement and its position.
struct FlowerNotice
{
    GameHeader head;
    i32 flower { 0 };
    i32 replacement { -1 };
    i32 wallPosition { -1 };
};
static_assert(sizeof(FlowerNotice) == 28 && offsetof(FlowerNotice, wallPosition) == 24);

// 229500 notification, 20 bytes.
struct StatusNotice
{
    i32 chair { 0 };
    i32 roomId { 0 };
    i32 tableNo { 0 };
    i32 userId { 0 };
    i32 status { 0 };
};
static_assert(sizeof(StatusNotice) == 20 && offsetof(StatusNotice, userId) == 12);

// 211000, 28 bytes.
struct TableClosedNotice
{
    i32 userId { 0 };
    i32 chair { 0 };
    i32 forced { 0 };
    i32 zero12[2] {};
    i32 scoreChange { 0 };
    i32 silverChange { 0 };
};
static_assert(sizeof(TableClosedNotice) == 28 && offsetof(TableClosedNotice, scoreChange) == 20);

// 211030: a count, then one entry per player.
struct ScoreEntry
{
    i32 zero[4] {};
    i32 userId { 0 };
    i32 zero20 { 0 };
    i32 score { 0 };
    i32 silver { 0 };
    i32 level { 0 };
    char title[16] {};
};
static_assert(sizeof(ScoreEntry) == 52 && offsetof(ScoreEntry, userId) == 16 &&
              offsetof(ScoreEntry, title) == 36);

// 211040 carries the first 932 bytes of the brief record; 211080 the result record and one entry
// per chair; the enter-game and game-data replies the seat record.
constexpr std::size_t kNewRoundBytes = 932;
constexpr int kResultEntries = 4;
constexpr std::size_t kGameResultBytes =
    sizeof(rules::QuliResultRecord) + kResultEntries * sizeof(rules::SeatResultBlock);
constexpr std::size_t kGameDataBytes = sizeof(rules::SeatInfoRecord);
static_assert(kGameResultBytes == 2852 && kGameDataBytes == 7932);

// The fewest payload bytes a notification of this id must carry to be read (the fields the
// handlers read); SIZE_MAX for an id that is not a notification of the table. 221200 and 211080
// need more once their counts are known (ReadHandTiles, the result's entry count).
std::size_t MinimumNotificationLength(std::int32_t id);
// The body length a request of this id has; 0 for an id that is not a game request. A discard
// needs DiscardBodyLength of its count.
std::size_t RequestBodyLength(std::int32_t id);

// Copies a record from the peer's bytes. Bytes shorter than `minimum` are refused; bytes beyond
// the record are ignored and a record longer than what came stays zero-filled past it.
template <class Record>
bool ReadRecord(std::span<const std::uint8_t> bytes, Record& out, std::size_t minimum = sizeof(Record))
{
    static_assert(std::is_trivially_copyable_v<Record>);
    if (bytes.size() < minimum) {
        return false;
    }
    Record copy {};
    std::memset(static_cast<void*>(&copy), 0, sizeof copy);
    std::memcpy(static_cast<void*>(&copy), bytes.data(), std::min(bytes.size(), sizeof copy));
    out = copy;
    return true;
}

// The first `length` bytes of a record (all of it by default).
template <class Record>
std::vector<std::uint8_t> RecordBytes(const Record& record, std::size_t length = sizeof(Record))
{
    static_assert(std::is_trivially_copyable_v<Record>);
    const auto* first = reinterpret_cast<const std::uint8_t*>(&record);
    return std::vector<std::uint8_t>(first, first + std::min(length, sizeof(Record)));
}

// A discard body whose count lies in 0..64 and whose bytes hold all its ids; nullopt otherwise.
// Ids past the count read as -1.
std::optional<DiscardBody> ReadDiscardBody(std::span<const std::uint8_t> bytes);
// A hand-tiles notification whose count lies in 0..32 and whose bytes hold all its ids.
std::optional<HandTilesNotice> ReadHandTiles(std::span<const std::uint8_t> bytes);
// The bytes of a hand-tiles notification: 12 + 4n.
std::vector<std::uint8_t> HandTilesBytes(const HandTilesNotice& notice);

} // namespace table
