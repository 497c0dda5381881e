/*
 * Writes and reads fixed-layout message bodies at the offsets named in each At. Constructors put
 * the request head in the first 16 bytes and their own fields after it, leaving unwritten bytes
 * zero. Parse functions check lengths before they read further and return nullopt for input they
 * refuse. DiscardBody is the one body of variable length: its stored count decides how many bytes
 * are sent.
 */
#include "table/core/GameMessageBodies.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <algorithm>

namespace table {

namespace {

// The head fills bytes 0 to 15, so a body's own fields start at 16 or later.
template <std::size_t Size> void put_head(client::FixedRecord<Size>& body, const RequestHead& head)
{
    body.template set_i32<0>(head.user_id);
    body.template set_i32<4>(head.room_id);
    body.template set_i32<8>(head.table_no);
    body.template set_i32<12>(head.chair_no);
}

template <std::size_t Size> RequestHead get_head(const client::FixedRecord<Size>& body)
{
    return { body.template get_i32<0>(), body.template get_i32<4>(), body.template get_i32<8>(),
             body.template get_i32<12>() };
}

} // namespace

RequestHead ReadRequestHead(std::span<const std::uint8_t> bytes)
{
    const platform::ByteReader view(bytes);
    return { view.i32_at(0), view.i32_at(4), view.i32_at(8), view.i32_at(12) };
}

MeldBody::MeldBody(const MeldBodyValues& values)
{
    put_head(*this, values.head);
    set_i32<At::chair>(values.chair);
    set_i32<At::tile>(values.tile);
    // The three hand tiles lie side by side at 24, 28 and 32, directly before kind at 36.
    set_i32<At::hand>(values.hand[0]);
    set_i32<At::hand + 4>(values.hand[1]);
    set_i32<At::hand + 8>(values.hand[2]);
    set_i32<At::kind>(values.kind);
}

// Reads each field from the offset the constructor wrote it to, so values survive a round trip;
// the two must change together.
MeldBodyValues MeldBody::values() const
{
    MeldBodyValues values;
    values.head = get_head(*this);
    values.chair = get_i32<At::chair>();
    values.tile = get_i32<At::tile>();
    values.hand = { get_i32<At::hand>(), get_i32<At::hand + 4>(), get_i32<At::hand + 8>() };
    values.kind = get_i32<At::kind>();
    return values;
}

WinBody::WinBody(const WinBodyValues& values)
{
    put_head(*this, values.head);
    set_i32<At::chair>(values.chair);
    set_i32<At::tile>(values.tile);
    set_i32<At::kind>(values.kind);
    set_i32<At::rob_kong>(values.rob_kong);
}

WinBodyValues WinBody::values() const
{
    return { get_head(*this), get_i32<At::chair>(), get_i32<At::tile>(), get_i32<At::kind>(),
             get_i32<At::rob_kong>() };
}

PassBody::PassBody(const RequestHead& head, std::int32_t chair, std::int32_t tile)
{
    put_head(*this, head);
    set_i32<At::chair>(chair);
    set_i32<At::tile>(tile);
}

DrawBody::DrawBody(const RequestHead& drawer, std::int32_t own_chair, std::int32_t own_user)
{
    put_head(*this, drawer);
    // The table number is sent twice, in the head at 8 and again at 20, both from the drawer's
    // head.
    set_i32<At::table>(drawer.table_no);
    set_i32<At::own_chair>(own_chair);
    set_i32<At::own_user>(own_user);
}

DiscardBody::DiscardBody(const DiscardBodyValues& values)
{
    put_head(m_record, values.head);
    m_record.set_i32<At::report_flag>(values.report_flag);
    m_record.set_i32<At::table>(values.head.table_no);
    m_record.set_i32<At::own_chair>(values.own_chair);
    m_record.set_i32<At::own_user>(values.own_user);
    m_record.set_text<At::machine_id, At::machine_id_room>(values.machine_id);
    m_record.set_i32<At::own_discard>(values.own_discard);
    // The clamped number is what gets stored, so the count never promises more tiles than follow:
    // 70 tiles are sent as 64, in 104 + 256 = 360 bytes.
    const std::size_t count = std::min(values.tiles.size(), kMaxTiles);
    m_record.set_i32<At::count>(static_cast<std::int32_t>(count));
    auto bytes = m_record.bytes();
    // The offset depends on i, so it cannot be a template argument as for the fixed fields; tile 3
    // lands at 104 + 12 = 116.
    for (std::size_t i = 0; i < count; ++i)
        platform::StoreLe32(bytes.data() + At::tiles + 4 * i, static_cast<std::uint32_t>(values.tiles[i]));
}

std::optional<DiscardBody> DiscardBody::Parse(std::span<const std::uint8_t> bytes)
{
    const platform::ByteReader view(bytes);
    // The count lies at byte 100, inside the fixed part, so that part must be present before it is
    // read.
    if (!view.has(0, kFixedBytes))
        return std::nullopt;
    const std::int32_t count = view.i32_at(At::count);
    // The sign test comes first because a negative count would turn into a huge size when cast. A
    // count of 2 needs 112 bytes.
    if (count < 0 || static_cast<std::size_t>(count) > kMaxTiles ||
        !view.has(At::tiles, 4 * static_cast<std::size_t>(count)))
        return std::nullopt;
    DiscardBody body;
    // Copies just the counted tiles; surplus input is dropped and the remaining tile slots stay
    // zero.
    std::copy_n(bytes.begin(), kFixedBytes + 4 * static_cast<std::size_t>(count),
                body.m_record.bytes().begin());
    return body;
}

std::size_t DiscardBody::tile_count() const
{
    const std::int32_t count = m_record.get_i32<At::count>();
    // Clamped again on reading, so byte_count and tile stay inside the record whatever count it
    // holds. A default body has count 0 and is 104 bytes long.
    return count < 0 ? 0 : std::min(static_cast<std::size_t>(count), kMaxTiles);
}

std::int32_t DiscardBody::tile(std::size_t index) const
{
    // Also covers slots that exist in the record but lie past the count.
    if (index >= tile_count())
        return kWireNoTile;
    return platform::LoadLe32s(m_record.data() + At::tiles + 4 * index);
}

RequestHead DiscardBody::head() const
{
    return get_head(m_record);
}

FlowerBody::FlowerBody(const RequestHead& head, std::int32_t flower)
{
    put_head(*this, head);
    set_i32<At::flower>(flower);
}

LookAnswerBody::LookAnswerBody(const RequestHead& head, std::int32_t asker, std::int32_t allowed)
{
    put_head(*this, head);
    set_i32<At::asker>(asker);
    set_i32<At::allowed>(allowed);
}

StatusBody::StatusBody(const RequestHead& head, std::int32_t status)
{
    put_head(*this, head);
    set_i32<At::status>(status);
}

// Checks length, then tile, then wall position, and stops at the first failure; refusal is written
// only then and is otherwise left as the caller passed it.
std::optional<TileReply> TileReply::Parse(std::span<const std::uint8_t> bytes, const MessageLimits& limits,
                                          std::string& refusal)
{
    const platform::ByteReader view(bytes);
    if (!view.has(0, kBytes)) {
        refusal = "应答长度" + std::to_string(bytes.size()) + "不足" + std::to_string(kBytes);
        return std::nullopt;
    }
    TileReply reply { view.i32_at(At::tile), view.i32_at(At::wall_position), view.i32_at(At::value) };
    // FaceOrNone lets -1 through, the normal answer when no tile was taken.
    if (!IsValidTile(reply.tile, TileRule::FaceOrNone)) {
        refusal = "应答牌号" + std::to_string(reply.tile) + "错误";
        return std::nullopt;
    }
    // Without a tile the position has no meaning, so it is neither checked nor reset: the reply
    // carries it as received.
    if (reply.tile != kWireNoTile && !IsValidWallPosition(reply.wall_position, limits)) {
        refusal = "应答牌墙位置" + std::to_string(reply.wall_position) + "错误";
        return std::nullopt;
    }
    return reply;
}

// Writes the fields where Parse reads them and leaves the other bytes zero. Nothing is validated
// here. The casts keep the bit pattern, so -1 goes out as four 0xFF bytes and reads back as -1.
std::array<std::uint8_t, TileReply::kBytes> TileReply::Encode() const
{
    std::array<std::uint8_t, kBytes> bytes {};
    platform::StoreLe32(bytes.data() + At::tile, static_cast<std::uint32_t>(tile));
    platform::StoreLe32(bytes.data() + At::wall_position, static_cast<std::uint32_t>(wall_position));
    platform::StoreLe32(bytes.data() + At::value, static_cast<std::uint32_t>(value));
    return bytes;
}

} // namespace table
