#pragma once
// The records of one hand on the table. Every visible tile place is an MJTile: the wall, four
// hands, four rivers, four flower rows and four pending tiles are fixed arrays of it inside the
// table object, never on the heap. Code that changes the table changes these records only; the
// scene binds them to sprites before the next frame, so what a record says is what is shown.
//
// Seats are screen seats: 0 left, 1 top, 2 right, 3 bottom (the local player). Arrays indexed by
// seat are never indexed by chair.
//
// Hand row of a seat: record 0 holds the drawn tile, records 1.. the concealed tiles without gaps
// (record 1 the highest sort key), and melds take blocks of four records from the top: 14-17,
// 10-13, 6-9, 2-5. Records 18-31 are never used.

#include <array>
#include <cstdint>

namespace table {

using TileId = std::int32_t;

// A tile whose face this client does not know (drawn as a back).
constexpr TileId kUnknownTile = 200;
// Stands in the drawn-tile record while the drawn tile is merged into the row.
constexpr TileId kMergeSentinel = 151;
constexpr TileId kNoTile = -1;

constexpr int kSeats = 4;
constexpr int kOwnSeat = 3;
constexpr int kWallRecords = 168;
constexpr int kHandRecords = 32;
constexpr int kRiverRecords = 36;
constexpr int kFlowerRecords = 36;
constexpr int kTileListSize = 32;

// Values of MJTile::nFace.
constexpr std::int32_t kFaceDown = 0;
constexpr std::int32_t kFaceUp = 1;
constexpr std::int32_t kFaceStanding = 2; // another seat's concealed tile, or the own

// Values of MJTile::nMeld.
constexpr std::int32_t kMeldNone = 0; // a concealed tile, a kong on a discard, a concealed kong
constexpr std::int32_t kMeldPong = 1;
constexpr std::int32_t kMeldUpgradedKong = 2;
constexpr std::int32_t kMeldChow = 3;

struct MJTile
{
    std::int32_t nTile { 0 };
    std::int32_t nX { 0 }; // relative to the area's rectangle
    std::int32_t nY { 0 };
    std::int32_t nFace { 0 };   // kFace...
    std::int32_t nDir { 0 };    // lying picture of screen side (nDir + 2) mod 4
    std::int32_t bInHand { 0 }; // a concealed tile of the hand, the drawn tile included
    std::int32_t bRaised { 0 };
    std::int32_t bDragged { 0 };
    std::int32_t bUsed { 0 }; // 0: an empty place, never bound to a sprite
    std::int32_t bDisabled { 0 };
    std::int32_t nMeld { 0 }; // kMeld...
    std::int32_t nSide { 0 }; // seat of the area the record belongs to
    std::int32_t bMarked { 0 };
    std::int32_t bJoker { 0 }; // travels with the tile when tiles move between records
    std::int32_t bWin { 0 };
    std::int32_t bClaimed { 0 };
    std::int32_t nObject { 0 }; // pool sprite 1..336 bound to the record, 0 none
    std::int32_t nLayer { 0 };  // draw order inside the display layer
};

using TileList = std::array<TileId, kTileListSize>;
using HandRow = std::array<MJTile, kHandRecords>;

constexpr TileList EmptyTileList()
{
    TileList list {};
    list.fill(kNoTile);
    return list;
}

// Claim kinds: the index of a record in the claim-choice block.
enum class ClaimKind : int
{
    Pong = 1,
    Kong = 2,
    Chow = 3,
    Win = 4,
    Pass = 5,
};
constexpr int kClaimRecords = 9;

// What the local player may claim on the tile now offered.
struct MJClaimChoice
{
    std::int32_t chair { 0 }; // whose tile is claimed
    std::int32_t tile { 0 };
    std::int32_t count { 0 };
    TileList candidates { EmptyTileList() };
    std::int32_t offered { 0 };    // the server offers the claim (its button was lit for it)
    std::int32_t wait { 0 };       // another player may win on the tile
    std::int32_t claim_time { 0 }; // chow: claim time used when the choice began
    std::int32_t rob_kong { 0 };   // win: the win robs a kong
};
using ClaimChoices = std::array<MJClaimChoice, kClaimRecords>;

// Sprite-pool kinds: the array a bound record lives in.
enum class PoolKind : int
{
    Free = 0,
    Wall = 1,
    Hand = 2, // hand record with bInHand 1
    Meld = 3, // hand record with bInHand 0
    Flower = 4,
    River = 5,
    Pending = 6,
};
constexpr int kSpritePoolEntries = 337; // entry 0 is never used
constexpr int kTileControls = 32;       // entry 0 is never used

// One entry of the scene's sprite pool: the copied record fields that a redraw compares.
struct MJSpriteSlot
{
    std::int32_t sprite { 0 };
    std::int32_t kind { 0 }; // PoolKind
    std::int32_t side { 0 };
    std::int32_t index { 0 };
    std::int32_t face { 0 };
    std::int32_t dir { 0 };
    std::int32_t tile { -1 }; // -1 when the pool is made, 200 after a release
    std::int32_t disabled { 0 };
    std::int32_t control { 0 }; // tile control 1..31, 0 none
    std::int32_t raised { 0 };
};

// The own tile being dragged to a new place in the row.
struct MJDragState
{
    std::int32_t tile { 0 };
    std::int32_t joker { 0 };
    std::int32_t source { 0 }; // hand record index; -1 after a drop
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::int32_t dragging { 0 };
    std::int32_t dropped { 0 };
    std::int32_t grab_offset { 0 }; // mouse x - row left - tile nX when the drag began
    std::int32_t layer { 0 };
};

// A meld as the table places it: who made it, where the claimed tile came from and which tiles.
struct MJMeldRecord
{
    std::int32_t chair { -1 };        // the seat's own chair
    std::int32_t source_chair { -1 }; // the claimed tile's chair; the own chair for a concealed kong
    TileId claimed { kNoTile };       // t0
    std::array<TileId, 3> hand { kNoTile, kNoTile, kNoTile }; // t1, t2, t3 (t3 only for kongs)
    TileId replacement { kNoTile };                           // drawn after a kong
};

} // namespace table
