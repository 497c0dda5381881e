#pragma once
// The mahjong game messages between the table client and the game server: the ids of the
// server's notifications and of the client's requests, the reply codes and the ranges the values
// of a message must keep. Every layout is read through platform::ByteReader and written through
// platform::ByteWriter. The layouts themselves are in GameMessageBodies.h (requests and their replies) and
// GameMessageNotices.h (notifications); both sides of the wire use them, so every offset is
// written once.
//
// Values that arrive from the other side are read only through a ByteReader, which answers only
// for bytes it holds, and are checked against MessageLimits before anything uses them.

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace table {

// Notifications of the game server that the mahjong dispatcher handles, and the two framework
// notifications whose handling the mahjong layer changes.
namespace game_notice {
constexpr int kPlayerStart = 201160;
constexpr int kTableClosed = 211000;
constexpr int kScoreUpdate = 211030;
constexpr int kNewRound = 211040;
constexpr int kGameResult = 211080;
constexpr int kLookAtHandAsk = 221050;
constexpr int kLookAtHandAnswer = 221160;
constexpr int kDiscard = 221170;
constexpr int kHandTiles = 221200;
constexpr int kDrawTile = 229160;
constexpr int kClaimClosed = 229165;
constexpr int kPongCalled = 229170;
constexpr int kChowCalled = 229175;
constexpr int kKongCalled = 229180;
constexpr int kPong = 229185;
constexpr int kChow = 229190;
constexpr int kKongOnDiscard = 229195;
constexpr int kConcealedKong = 229197;
constexpr int kUpgradedKong = 229199;
constexpr int kFlowerReplaced = 229210;
constexpr int kNetworkLost = 229405;
constexpr int kPlayerStatus = 229500;
} // namespace game_notice

// Requests of the table client. Ids above kFirstGameRequest are the game's own.
namespace game_request {
constexpr int kFirstGameRequest = 220001;
constexpr int kLookAtHandAsk = 221050;
constexpr int kLookAtHandAnswer = 221052;
constexpr int kDiscard = 221080;
constexpr int kDraw = 229000;
constexpr int kPass = 229005;
constexpr int kPongClaim = 229010;
constexpr int kKongClaim = 229015;
constexpr int kChowClaim = 229020;
constexpr int kPong = 229025;
constexpr int kChow = 229030;
constexpr int kKong = 229045;
constexpr int kConcealedKong = 229047;
constexpr int kAddedKong = 229049;
constexpr int kFlower = 229060;
constexpr int kWin = 229080;
constexpr int kTableStalled = 229405;
constexpr int kPlayerStatus = 229500;
constexpr int kStateRequest = 229505;
} // namespace game_request

// Reply codes of the game requests.
namespace game_reply {
constexpr int kDone = 10;
constexpr int kWaitForOthers = 210050; // a kong that can be robbed, a win another may claim
constexpr int kNoTileGiven = 229101;   // nothing left to draw or to replace a flower with
constexpr int kDiscardFailed = 10100;  // set by the client: the discard request failed
constexpr int kDiscardRefused = 229450;
} // namespace game_reply

// Tile ids on the wire: 0-151 are faces, -1 is "none", 200 a tile whose face the server keeps
// from this client.
constexpr std::int32_t kWireNoTile = -1;
constexpr std::int32_t kWireUnknownTile = 200;
constexpr std::int32_t kWireHighestTile = 151;

// What the values of a message must keep: chairs below the chair count, wall positions below the
// tile total (never beyond the 168 wall places).
struct MessageLimits
{
    static constexpr int kMaxChairs = 4;
    static constexpr int kWallPlaces = 168;
    int chair_count { 4 };
    int tile_total { 136 };
};

// Which ids besides faces a tile field may carry.
enum class TileRule
{
    Face,              // 0-151
    FaceOrNone,        // 0-151 or -1
    FaceOrUnknown,     // 0-151 or 200
    FaceUnknownOrNone, // 0-151, 200 or -1
};

bool IsValidChair(std::int32_t chair, const MessageLimits& limits);
bool IsValidTile(std::int32_t tile, TileRule rule);
bool IsValidWallPosition(std::int32_t position, const MessageLimits& limits);

} // namespace table
