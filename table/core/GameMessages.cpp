#include "table/core/GameMessages.h"

#include "net/NkbBytes.h"

namespace table {

bool IsValidChair(std::int32_t chair, const MessageLimits& limits)
{
    const int count = std::min(limits.chair_count, MessageLimits::kMaxChairs);
    return chair >= 0 && chair < count;
}

bool IsValidTile(std::int32_t tile, TileRule rule)
{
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

std::int32_t WireView::i32(std::size_t offset) const
{
    return has(offset, 4) ? net::Nkb_GetLe32s(m_bytes.data() + offset) : 0;
}

void WireWriter::put_i32(std::size_t offset, std::int32_t value)
{
    if (m_bytes.size() < offset + 4)
        m_bytes.resize(offset + 4, 0);
    net::Nkb_PutLe32(m_bytes.data() + offset, static_cast<std::uint32_t>(value));
}

} // namespace table
