#pragma once
// Arithmetic on tile ids as the table shows them: three suits of 36 (0-35, 36-71, 72-107, four
// runs of values 1-9), honours 108-135 (four runs of winds and dragons, values 1-7), two flower
// suits 136-143 and 144-151 (values 1-8). Kind = suit x 10 + value. Tile pictures are strips of
// 47 cells: suits 0-26, honours 27-33, flowers 34-45, and cell 46 for a back (the unknown tile
// 200, the last four flowers and any negative id).

#include "table/core/TableRecords.h"

#include <array>

namespace table {

constexpr int kPictureCells = 47;
constexpr int kBackPicture = 46;

// 0-5, or -1 for 152 and above (0 below 0).
int tile_suit(TileId id);
// Value within the suit, or 0.
int tile_value(TileId id);
// suit x 10 + value of the tile itself.
int tile_own_kind(TileId id);
// Column of the tile in the picture strips.
int tile_picture(TileId id);
// The four ids of the tile's kind for suits 0-3; a flower's own id alone; -1 for the rest.
std::array<TileId, 4> same_kind_tiles(TileId id);

} // namespace table
