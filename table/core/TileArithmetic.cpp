/*
 * Splits the id range at fixed boundaries and derives suit, value and picture by division and
 * remainder, and tile_own_kind and same_kind_tiles build on the first two.
 */
#include "table/core/TileArithmetic.h"

namespace table {

namespace {

constexpr TileId kHonours = 108;
constexpr TileId kFirstFlower = 136;
constexpr TileId kSecondFlowers = 144;
constexpr TileId kTileIds = 152;
constexpr int kSuitTiles = 36;

} // namespace

int tile_suit(TileId id)
{
    if (id < 0) {
        return 0;
    }
    if (id < kHonours) {
        return id / kSuitTiles;
    }
    if (id < kFirstFlower) {
        return 3;
    }
    if (id < kSecondFlowers) {
        return 4;
    }
    return id < kTileIds ? 5 : -1;
}

int tile_value(TileId id)
{
    if (id < 0 || id >= kTileIds) {
        return 0;
    }
    if (id < kHonours) {
        return id % 9 + 1;
    }
    if (id < kFirstFlower) {
        return (id - kHonours) % 7 + 1;
    }
    // Both flower suits count from 1: 136 gives 1, 143 gives 8, and 144 gives 1 again.
    return id < kSecondFlowers ? id - (kFirstFlower - 1) : id - (kSecondFlowers - 1);
}

int tile_own_kind(TileId id)
{
    return tile_suit(id) * 10 + tile_value(id);
}

int tile_picture(TileId id)
{
    if (id == kUnknownTile || id < 0) {
        return kBackPicture;
    }
    if (id < kHonours) {
        // Id 40 is value 5 of suit 1: 40 % 9 + 1 * 9 = column 13.
        return id % 9 + (id / kSuitTiles) * 9;
    }
    if (id < kFirstFlower) {
        return (id - kHonours) % 7 + 27;
    }
    if (id < 148) {
        return id - 102;
    }
    return id < kTileIds ? kBackPicture : 0;
}

std::array<TileId, 4> same_kind_tiles(TileId id)
{
    std::array<TileId, 4> out { kNoTile, kNoTile, kNoTile, kNoTile };
    const int suit = tile_suit(id);
    // The sign is tested separately because tile_suit answers 0 for a negative id.
    if (id < 0 || suit < 0) {
        return out;
    }
    if (suit >= 4) {
        out[0] = id; // every flower is the only one of its kind
        return out;
    }
    // The lowest id of the kind; the others follow one run apart. Id 120 has suit 3 and value 6,
    // so first is 113 and the kind is 113, 120, 127, 134.
    const TileId first = tile_value(id) + kSuitTiles * suit - 1;
    const int step = suit == 3 ? 7 : 9;
    for (int i = 0; i < 4; ++i) {
        out[i] = first + i * step;
    }
    return out;
}

} // namespace table
