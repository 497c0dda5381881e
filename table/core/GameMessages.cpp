/*
 * Pure range tests for values read from a message; each returns false for a bad value and changes
 * nothing.
 */
#include "table/core/GameMessages.h"

namespace table {

bool IsValidChair(std::int32_t chair, const MessageLimits& limits)
{
    // A chair count of 6 is cut to 4, so chair 4 is refused.
    const int count = std::min(limits.chair_count, MessageLimits::kMaxChairs);
    return chair >= 0 && chair < count;
}

bool IsValidTile(std::int32_t tile, TileRule rule)
{
    // Faces pass under every rule; the switch decides only about -1 and 200.
    if (tile >= 0 && tile <= kWireHighestTile)
        return true;
    switch (rule) {
    case TileRule::Face:
        return false;
    case TileRule::FaceOrNone:
        return tile == kWireNoTile;
    case TileRule::FaceOrUnknown:
        return tile == kWireUnknownTile;
    case TileRule::FaceUnknownOrNone:
        return tile == kWireNoTile || tile == kWireUnknownTile;
    }
    return false;
}

bool IsValidWallPosition(std::int32_t position, const MessageLimits& limits)
{
    const int places = std::min(limits.tile_total, MessageLimits::kWallPlaces);
    return position >= 0 && position < places;
}

} // namespace table
