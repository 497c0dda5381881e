/*
 * Turns the payloads of table notices into typed values and back, refusing a payload that is too
 * short or holds a checked value out of range. Apart from the new-round and result records, which
 * are checked in place by struct offset, notices are described by constexpr field tables that
 * read_fields and write_fields both walk, so reading and writing share their offsets. Parsing
 * checks the length before it reads, stops at the first failure, and then returns nullopt with the
 * reason in the caller's refusal string.
 */
#include "table/core/GameMessageNotices.h"

#include "rules/LogicRecords.h"

#include <algorithm>
#include <concepts>
#include <cstddef>

namespace table {

namespace {

using rules::BriefInfoRecord;
using rules::QuliResultRecord;
using rules::StateSummary;

constexpr std::int32_t kMaxDie = 6;
constexpr std::int32_t kMaxSeconds = 99;
// The new-round record is checked as four runs of kFlowerRecords flower ids, so a chair's count
// may not exceed one run.
constexpr std::int32_t kMaxFlowers = kFlowerRecords;

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

// Each check answers true when the value keeps its range, else writes the refusal.
bool need_bytes(const platform::ByteReader& bytes, std::size_t count, std::string& refusal)
{
    // This is a lower bound only: a payload longer than count passes.
    if (bytes.has(0, count))
        return true;
    // Ten bytes where twelve are needed give 长度10不足12.
    refusal = "长度" + number(static_cast<std::int64_t>(bytes.size())) + "不足" +
              number(static_cast<std::int64_t>(count));
    return false;
}

bool check_chair(std::int32_t chair, const MessageLimits& limits, std::string& refusal)
{
    if (IsValidChair(chair, limits))
        return true;
    refusal = "座位号" + number(chair) + "错误";
    return false;
}

// Lets -1 stand for no chair. The test comes first, so -1 never reaches check_chair and leaves the
// refusal untouched.
bool check_chair_or_none(std::int32_t chair, const MessageLimits& limits, std::string& refusal)
{
    return chair == -1 || check_chair(chair, limits, refusal);
}

bool check_tile(std::int32_t tile, TileRule rule, std::string& refusal)
{
    if (IsValidTile(tile, rule))
        return true;
    refusal = "牌号" + number(tile) + "错误";
    return false;
}

bool check_wall(std::int32_t position, const MessageLimits& limits, std::string& refusal)
{
    if (IsValidWallPosition(position, limits))
        return true;
    refusal = "牌墙位置" + number(position) + "错误";
    return false;
}

// Both ends are included. The label goes before the value in the refusal: a die of 7 against 0 to
// 6 gives 骰子7错误.
bool check_range(std::int32_t value, std::int32_t low, std::int32_t high, const char* what,
                 std::string& refusal)
{
    if (value >= low && value <= high)
        return true;
    refusal = std::string(what) + number(value) + "错误";
    return false;
}

// Reads count consecutive 32-bit ids and stops at the first bad one. It makes no length check, so
// the caller must already have made sure of offset + 4 * count bytes.
bool check_tiles(const platform::ByteReader& bytes, std::size_t offset, std::size_t count, TileRule rule,
                 std::string& refusal)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!check_tile(bytes.i32_at(offset + 4 * i), rule, refusal))
            return false;
    return true;
}

// A notice's layout as one table of fields, from which both its Parse and its Encode are made.
// A field is one 32-bit value at its offset, or the four option words from its offset; its rule is
// the range the value must keep. A field marked to follow a tile is read only when that tile is
// not "none" (a replacement's wall position), else it keeps the notice's default.
enum class FieldCheck
{
    None,
    Chair,
    Tile,
    Wall,
    Range,
};

// One flat struct for every kind of check, so that a layout can stay a constexpr array.
// check_field reads tiles only for Tile, and low, high and what only for Range; for the other
// kinds they are ignored.
struct FieldRule
{
    FieldCheck check { FieldCheck::None };
    TileRule tiles { TileRule::Face };
    std::int32_t low { 0 };
    std::int32_t high { 0 };
    const char* what { "" };
};

constexpr FieldRule kUnchecked {};
constexpr FieldRule kChair { FieldCheck::Chair };
constexpr FieldRule kWall { FieldCheck::Wall };

constexpr FieldRule TileOf(TileRule rule)
{
    return { FieldCheck::Tile, rule };
}

constexpr FieldRule RangeOf(std::int32_t low, std::int32_t high, const char* what)
{
    // The tile rule only fills its place so that the bounds can be given by position; a Range
    // check doesn't read it.
    return { FieldCheck::Range, TileRule::Face, low, high, what };
}

// The notices that carry every chair's option words (as `options`).
template <class Notice>
concept HasOptionWords = requires(Notice notice)
{
    {
        // The exact type is required because NoticeField::end counts 16 bytes for the words and
        // read_fields assigns them through this member.
        notice.options
        } -> std::same_as<std::array<std::uint32_t, 4>&>;
};

// One row of a layout. The member pointer lets the same row read into a notice and write from it.
// An option-word row leaves value null, so option_words must be tested before value is used.
template <class Notice> struct NoticeField
{
    std::size_t offset;
    std::int32_t Notice::*value { nullptr };
    bool option_words { false }; // the four words of `options` from offset, unchecked
    FieldRule rule {};
    // The row that fills this tile must stand earlier in the table; otherwise read_fields would
    // test the notice's default instead of the received tile.
    std::int32_t Notice::*after_tile { nullptr };

    // A row at offset 24 ends at 40 if it holds option words and at 28 if it holds a single value.
    constexpr std::size_t end() const { return offset + (option_words ? 16 : 4); }
};

template <class Notice>
constexpr NoticeField<Notice> Field(std::size_t offset, std::int32_t Notice::*value,
                                    FieldRule rule = kUnchecked)
{
    return { offset, value, false, rule, nullptr };
}

// The concept makes this row a compile error for a notice without options. Without it, read_fields
// and write_fields would silently pass over the row.
template <HasOptionWords Notice> constexpr NoticeField<Notice> OptionWordsAt(std::size_t offset)
{
    return { offset, nullptr, true, kUnchecked, nullptr };
}

template <class Notice>
constexpr NoticeField<Notice> FieldAfterTile(std::size_t offset, std::int32_t Notice::*value, FieldRule rule,
                                             std::int32_t Notice::*tile)
{
    return { offset, value, false, rule, tile };
}

// The end of a layout's last field, which its minimum length must cover.
template <class Notice, std::size_t N> constexpr std::size_t LayoutEnd(const NoticeField<Notice> (&fields)[N])
{
    std::size_t end = 0;
    // Takes the largest end rather than the last row's, because rows stand in the order of their
    // checks and need not be sorted by offset. For the discard layout the ends are 8, 40 and 88,
    // which gives 88.
    for (const auto& field : fields)
        end = std::max(end, field.end());
    return end;
}

bool check_field(std::int32_t value, const FieldRule& rule, const MessageLimits& limits, std::string& refusal)
{
    switch (rule.check) {
    case FieldCheck::None:
        return true;
    case FieldCheck::Chair:
        return check_chair(value, limits, refusal);
    case FieldCheck::Tile:
        return check_tile(value, rule.tiles, refusal);
    case FieldCheck::Wall:
        return check_wall(value, limits, refusal);
    case FieldCheck::Range:
        return check_range(value, rule.low, rule.high, rule.what, refusal);
    }
    // Reached only by a check value outside the enumerators; the field is then refused, with no
    // reason written. A new enumerator needs its own case above, or each field using it fails.
    return false;
}

// Reads the fields in the table's order, each checked as it is read, so that the first value out
// of range names the refusal. The caller has checked the payload's length.
template <class Notice, std::size_t N>
bool read_fields(const platform::ByteReader& bytes, const NoticeField<Notice> (&fields)[N],
                 const MessageLimits& limits, Notice& notice, std::string& refusal)
{
    for (const auto& field : fields) {
        if (field.option_words) {
            // Compiled only for notices that have options; a plain if would fail to build for the
            // others, as the member doesn't exist there.
            if constexpr (HasOptionWords<Notice>)
                for (std::size_t k = 0; k < notice.options.size(); ++k)
                    notice.options[k] = static_cast<std::uint32_t>(bytes.i32_at(field.offset + 4 * k));
            continue;
        }
        // Skipping also skips the check, so whatever stands in a wall position beside a tile of
        // "none" can't cause a refusal.
        if (field.after_tile && notice.*field.after_tile == kWireNoTile)
            continue;
        // The value is stored before it is checked, so a failed read leaves the notice partly
        // filled. The callers discard it in that case.
        notice.*field.value = bytes.i32_at(field.offset);
        if (!check_field(notice.*field.value, field.rule, limits, refusal))
            return false;
    }
    return true;
}

template <class Notice, std::size_t N>
std::optional<Notice> parse_fields(const platform::ByteReader& bytes, const NoticeField<Notice> (&fields)[N],
                                   std::size_t min_bytes, const MessageLimits& limits, std::string& refusal)
{
    // Starts from the notice's defaults, which remain in any member whose row is skipped.
    Notice notice {};
    // The order matters: read_fields asks for no lengths, and the short circuit keeps it from
    // running on a short payload.
    if (!need_bytes(bytes, min_bytes, refusal) || !read_fields(bytes, fields, limits, notice, refusal))
        return std::nullopt;
    return notice;
}

// Writes every row without checking ranges and without regard to after_tile. A flower notice with
// no replacement therefore still sends its wall position, which read_fields skips on the way back.
// The writer must have been made large enough for the table's last end.
template <class Notice, std::size_t N>
void write_fields(const Notice& notice, const NoticeField<Notice> (&fields)[N], platform::ByteWriter& out)
{
    for (const auto& field : fields) {
        if (!field.option_words) {
            out.i32_at(field.offset, notice.*field.value);
        } else if constexpr (HasOptionWords<Notice>) {
            // The cast keeps all 32 bits, as does the reverse cast in read_fields, so a word with
            // its top bit set survives the round trip.
            for (std::size_t k = 0; k < notice.options.size(); ++k)
                out.i32_at(field.offset + 4 * k, static_cast<std::int32_t>(notice.options[k]));
        }
    }
}

// The size must reach at least LayoutEnd of the table. Members are written as they stand, so a
// notice holding a value out of range encodes without complaint and is refused only when parsed.
template <class Notice, std::size_t N>
std::vector<std::uint8_t> encode_fields(const Notice& notice, const NoticeField<Notice> (&fields)[N],
                                        std::size_t size)
{
    platform::ByteWriter out(size);
    write_fields(notice, fields, out);
    return out.take();
}

// Shifts an offset within StateSummary to one within the whole record, which lets check_summary
// name the fields by the struct they belong to.
constexpr std::size_t summary_at(std::size_t field)
{
    return offsetof(BriefInfoRecord, summary) + field;
}

// Checks the summary in place, reading each field by its offset without copying the struct out. It
// relies on NewRoundNotice::Parse having checked the length. The order of the checks decides which
// refusal is reported when several values are bad.
bool check_summary(const platform::ByteReader& bytes, const MessageLimits& limits, std::string& refusal)
{
    const auto value = [&](std::size_t field) { return bytes.i32_at(summary_at(field)); };
    if (!check_chair(value(offsetof(StateSummary, banker)), limits, refusal) ||
        !check_chair(value(offsetof(StateSummary, current_chair)), limits, refusal))
        return false;
    // The lower bound is 0, not 1, so an entry left at zero passes.
    for (std::size_t i = 0; i < 4; ++i)
        if (!check_range(value(offsetof(StateSummary, dice) + 4 * i), 0, kMaxDie, "骰子", refusal))
            return false;
    if (!check_range(value(offsetof(StateSummary, wait_seconds)), 0, kMaxSeconds, "出牌时间", refusal) ||
        !check_range(value(offsetof(StateSummary, turn_seconds)), 0, kMaxSeconds, "吃碰时间", refusal))
        return false;
    if (!check_wall(value(offsetof(StateSummary, wall_start)), limits, refusal) ||
        !check_wall(value(offsetof(StateSummary, next_draw_pos)), limits, refusal))
        return false;
    // Here -1 skips the wall check, while wall_start and next_draw_pos are always put through it.
    const std::int32_t indicator_position = value(offsetof(StateSummary, indicator_pos));
    if (indicator_position != -1 && !check_wall(indicator_position, limits, refusal))
        return false;
    if (!check_tile(value(offsetof(StateSummary, indicator_tile)), TileRule::FaceOrNone, refusal))
        return false;
    // The bound is the smaller of the tiles in play and the places in the wall, so a table with
    // fewer tiles than places is held to its tile count.
    return check_range(value(offsetof(StateSummary, tail_counter)), 0,
                       std::min(limits.tile_total, MessageLimits::kWallPlaces), "尾部摸牌数", refusal);
}

// Each notice's layout, its checks in the order they are made.
constexpr NoticeField<PlayerStartNotice> kPlayerStartFields[] = {
    Field(0, &PlayerStartNotice::user_id),
    Field(12, &PlayerStartNotice::chair, kChair),
};

// Only the chair has a range. The other three take any 32-bit value, so forced is not limited to 0
// and 1 and the changes may be negative.
constexpr NoticeField<TableClosedNotice> kTableClosedFields[] = {
    Field(4, &TableClosedNotice::chair, kChair),
    Field(8, &TableClosedNotice::forced),
    Field(20, &TableClosedNotice::score_change),
    Field(24, &TableClosedNotice::silver_change),
};

constexpr NoticeField<LookAskNotice> kLookAskFields[] = {
    Field(0, &LookAskNotice::asker),
};

// The chair is checked but the two ids are not, since nothing here could tell a valid id from
// another. The answer must be exactly 0 or 1.
constexpr NoticeField<LookAnswerNotice> kLookAnswerFields[] = {
    Field(0, &LookAnswerNotice::user_id),
    Field(12, &LookAnswerNotice::chair, kChair),
    Field(16, &LookAnswerNotice::asker),
    Field(20, &LookAnswerNotice::allowed, RangeOf(0, 1, "看牌回答")),
};

// The tile stands far behind the option words and sets the minimum of 88 bytes; bytes 40 to 83
// have no row. A bad chair is reported before a bad tile.
constexpr NoticeField<DiscardNotice> kDiscardFields[] = {
    Field(4, &DiscardNotice::chair, kChair),
    OptionWordsAt<DiscardNotice>(24),
    Field(84, &DiscardNotice::tile, TileOf(TileRule::Face)),
};

// The tile ids follow from HandTilesNotice::kMinBytes, as many as the count says.
constexpr NoticeField<HandTilesNotice> kHandTilesFields[] = {
    Field(4, &HandTilesNotice::chair, kChair),
    Field(8, &HandTilesNotice::count, RangeOf(0, kTileListSize, "牌数")),
};

// The tile may be unknown but not "none". The wall position is checked for every draw, unlike in
// the flower and kong layouts, where a tile decides whether it is read.
constexpr NoticeField<DrawNotice> kDrawFields[] = {
    Field(0, &DrawNotice::chair, kChair),
    Field(4, &DrawNotice::tile, TileOf(TileRule::FaceOrUnknown)),
    Field(8, &DrawNotice::wall_position, kWall),
};

constexpr NoticeField<ClaimCalledNotice> kClaimCalledFields[] = {
    Field(12, &ClaimCalledNotice::chair, kChair),
};

// The range uses two kind constants as its ends, so a further kind numbered outside them would be
// refused until the bounds are widened.
constexpr NoticeField<KongCalledNotice> kKongCalledFields[] = {
    Field(0, &KongCalledNotice::chair, kChair),
    Field(4, &KongCalledNotice::rob_chair, kChair),
    Field(8, &KongCalledNotice::tile, TileOf(TileRule::Face)),
    Field(12, &KongCalledNotice::kind,
          RangeOf(KongCalledNotice::kOnDiscard, KongCalledNotice::kFromPong, "杠牌类型")),
    OptionWordsAt<KongCalledNotice>(16),
};

// The replacement has to come before the wall position that depends on it. The minimum stays 28
// bytes even when there is no replacement and the wall position goes unread.
constexpr NoticeField<FlowerNotice> kFlowerFields[] = {
    Field(12, &FlowerNotice::chair, kChair),
    Field(16, &FlowerNotice::flower, TileOf(TileRule::Face)),
    Field(20, &FlowerNotice::replacement, TileOf(TileRule::FaceUnknownOrNone)),
    FieldAfterTile(24, &FlowerNotice::wall_position, kWall, &FlowerNotice::replacement),
};

// Neither value has a range, so only a payload under 20 bytes is refused.
constexpr NoticeField<PlayerStatusNotice> kPlayerStatusFields[] = {
    Field(12, &PlayerStatusNotice::user_id),
    Field(16, &PlayerStatusNotice::status),
};

// The claim body the meld notices echo, flat; MeldNotice holds it as a meld record.
struct MeldWire
{
    // MeldNotice::Encode fills these members by position. They all have the same type, so
    // reordering them would still compile but put values at the wrong offsets.
    std::int32_t chair { -1 };
    std::int32_t source_chair { -1 };
    std::int32_t claimed { kWireNoTile };
    std::int32_t first { kWireNoTile };
    std::int32_t second { kWireNoTile };
    // This and the two members below keep their defaults for a pong or a chow, because parse_meld
    // reads only the first table for those.
    std::int32_t fourth { kWireNoTile };
    std::int32_t replacement { kWireNoTile };
    std::int32_t wall_position { -1 };
};
// The size of every encoded meld body. It exceeds the 48 bytes where the longer table ends, so
// both tables fit.
constexpr std::size_t kMeldBodyBytes = 64;

// A pong's or a chow's fields, and what a kong adds to them; the tiles are faces (or, for a
// concealed kong, faces kept back from this client).
template <TileRule Faces>
constexpr NoticeField<MeldWire> kMeldFields[] = {
    Field(12, &MeldWire::chair, kChair),          // the claimant
    Field(16, &MeldWire::source_chair, kChair),   // whose tile was claimed
    Field(20, &MeldWire::claimed, TileOf(Faces)), // the claimed tile
    Field(24, &MeldWire::first, TileOf(Faces)),   // the hand's tiles
    Field(28, &MeldWire::second, TileOf(Faces)),
};
// The replacement precedes the wall position because it decides whether that is read. Bytes 36 to
// 39 have no row.
template <TileRule Faces>
constexpr NoticeField<MeldWire> kKongAddedFields[] = {
    Field(32, &MeldWire::fourth, TileOf(Faces)),
    Field(40, &MeldWire::replacement, TileOf(TileRule::FaceUnknownOrNone)),
    FieldAfterTile(44, &MeldWire::wall_position, kWall, &MeldWire::replacement),
};

// These tie each minimum length to its table. A minimum below the table's end would let
// read_fields go past the checked bytes, and one above it would refuse complete payloads; a row
// added without adjusting the minimum stops the build.
static_assert(LayoutEnd(kPlayerStartFields) == PlayerStartNotice::kMinBytes);
static_assert(LayoutEnd(kTableClosedFields) == TableClosedNotice::kMinBytes);
static_assert(LayoutEnd(kLookAskFields) == LookAskNotice::kMinBytes);
static_assert(LayoutEnd(kLookAnswerFields) == LookAnswerNotice::kMinBytes);
static_assert(LayoutEnd(kDiscardFields) == DiscardNotice::kMinBytes);
static_assert(LayoutEnd(kHandTilesFields) == HandTilesNotice::kMinBytes);
static_assert(LayoutEnd(kDrawFields) == DrawNotice::kMinBytes);
static_assert(LayoutEnd(kClaimCalledFields) == ClaimCalledNotice::kMinBytes);
static_assert(LayoutEnd(kKongCalledFields) == KongCalledNotice::kMinBytes);
static_assert(LayoutEnd(kFlowerFields) == FlowerNotice::kMinBytes);
static_assert(LayoutEnd(kPlayerStatusFields) == PlayerStatusNotice::kMinBytes);
// One instantiation is enough for each meld table, as the face rule changes the checks but not the
// offsets.
static_assert(LayoutEnd(kMeldFields<TileRule::Face>) == MeldNotice::kMinMeldBytes);
static_assert(LayoutEnd(kKongAddedFields<TileRule::Face>) == MeldNotice::kMinKongBytes);

// Reads the common fields and then, for a kong, the added ones into the same MeldWire. The face
// rule is a template parameter because it selects a constexpr table, so the caller has to choose
// it before the call.
template <TileRule Faces>
std::optional<MeldWire> parse_meld(const platform::ByteReader& bytes, bool kong, const MessageLimits& limits,
                                   std::string& refusal)
{
    // The longer length is tested before any field is read. A 40-byte kong would pass the common
    // minimum of 32, and the second read would then go past the end of the payload.
    if (kong && !need_bytes(bytes, MeldNotice::kMinKongBytes, refusal))
        return std::nullopt;
    auto wire = parse_fields(bytes, kMeldFields<Faces>, MeldNotice::kMinMeldBytes, limits, refusal);
    if (wire && kong && !read_fields(bytes, kKongAddedFields<Faces>, limits, *wire, refusal))
        return std::nullopt;
    return wire;
}

} // namespace

std::optional<PlayerStartNotice> PlayerStartNotice::Parse(platform::ByteReader bytes,
                                                          const MessageLimits& limits, std::string& refusal)
{
    return parse_fields(bytes, kPlayerStartFields, kMinBytes, limits, refusal);
}

std::vector<std::uint8_t> PlayerStartNotice::Encode() const
{
    return encode_fields(*this, kPlayerStartFields, kMinBytes);
}

std::optional<NewRoundNotice> NewRoundNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                    std::string& refusal)
{
    // The required part stops where the record's zero member begins, so a payload that ends there
    // is accepted.
    static_assert(kMinBytes == offsetof(BriefInfoRecord, zero));
    if (!need_bytes(bytes, kMinBytes, refusal) || !check_summary(bytes, limits, refusal))
        return std::nullopt;
    for (std::size_t chair = 0; chair < 4; ++chair)
        if (!check_range(bytes.i32_at(offsetof(BriefInfoRecord, hand_counts) + 4 * chair), 0, kTileListSize,
                         "手牌数", refusal) ||
            !check_range(bytes.i32_at(offsetof(BriefInfoRecord, flower_counts) + 4 * chair), 0, kMaxFlowers,
                         "花牌数", refusal))
            return std::nullopt;
    // There is a single hand list here, against four in the result record, but flowers for all
    // four chairs. Each slot is checked whatever the counts say, so an unused slot must still hold
    // a value its rule allows.
    if (!check_tiles(bytes, offsetof(BriefInfoRecord, hand_ids), kTileListSize, TileRule::FaceUnknownOrNone,
                     refusal) ||
        !check_tiles(bytes, offsetof(BriefInfoRecord, flowers), 4 * kFlowerRecords, TileRule::FaceOrNone,
                     refusal))
        return std::nullopt;
    // Hands on the whole payload, including any bytes beyond the required part, which were not
    // checked.
    return NewRoundNotice { bytes.all() };
}

std::optional<ResultNotice> ResultNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                std::string& refusal)
{
    static_assert(kMinBytes == sizeof(QuliResultRecord));
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    // Filled before the range checks below; on a refusal this local is simply dropped, so the
    // caller never sees unchecked winners, chair or tile.
    ResultNotice notice;
    notice.record = bytes.all();
    notice.winners = bytes.i32_at(offsetof(QuliResultRecord, mj.winners));
    for (std::size_t k = 0; k < notice.won.size(); ++k)
        notice.won[k] = bytes.i32_at(offsetof(QuliResultRecord, mj.winner_flags) + 4 * k);
    notice.tile = bytes.i32_at(offsetof(QuliResultRecord, mj.tile));
    notice.winner_chair = bytes.i32_at(offsetof(QuliResultRecord, mj.first_winner));
    // A round without a winner passes: 0 winners, a winner chair and a source of -1, and no tile.
    if (!check_range(notice.winners, 0, limits.chair_count, "和牌人数", refusal) ||
        !check_chair_or_none(notice.winner_chair, limits, refusal) ||
        !check_chair_or_none(bytes.i32_at(offsetof(QuliResultRecord, mj.source)), limits, refusal) ||
        !check_tile(notice.tile, TileRule::FaceOrNone, refusal))
        return std::nullopt;
    for (std::size_t chair = 0; chair < 4; ++chair)
        if (!check_range(bytes.i32_at(offsetof(QuliResultRecord, hand_counts) + 4 * chair), 0, kTileListSize,
                         "手牌数", refusal))
            return std::nullopt;
    // The four chairs' hands lie one after another, so one run of 4 * kTileListSize ids covers
    // them all. The 16 concealed-kong tiles are likewise read as one run.
    if (!check_tiles(bytes, offsetof(QuliResultRecord, hand_ids), 4 * kTileListSize,
                     TileRule::FaceUnknownOrNone, refusal) ||
        !check_tiles(bytes, offsetof(QuliResultRecord, concealed_kong_tiles), 16, TileRule::FaceUnknownOrNone,
                     refusal))
        return std::nullopt;
    // Treats the melds as 16 consecutive records and reaches a field by adding the record's start
    // to the field's offset within MeldRecord. An empty record passes with tiles of "none" and a
    // source of -1.
    for (std::size_t meld = 0; meld < 16; ++meld) {
        const std::size_t at = offsetof(QuliResultRecord, melds) + meld * sizeof(rules::MeldRecord);
        if (!check_tiles(bytes, at + offsetof(rules::MeldRecord, tiles), 4, TileRule::FaceUnknownOrNone,
                         refusal) ||
            !check_chair_or_none(bytes.i32_at(at + offsetof(rules::MeldRecord, source)), limits, refusal))
            return std::nullopt;
    }
    // The subtraction can't wrap because the length was checked above. The division drops a
    // partial block, so two and a half blocks count as 2, and more than four count as 4.
    const std::size_t present =
        std::min<std::size_t>((bytes.size() - kMinBytes) / sizeof(rules::SeatResultBlock), 4);
    const std::int32_t announced = bytes.i32_at(offsetof(QuliResultRecord, mj.variant_chair_count));
    // Takes the smaller of what arrived and what was announced: 3 announced with 2 present checks
    // 2. Raising a negative count to 0 first matters, since the cast would otherwise turn it into
    // a huge number and every present block would be checked.
    const std::size_t entries = std::min(present, static_cast<std::size_t>(std::max(announced, 0)));
    // The chair is read from the first four bytes of each block.
    for (std::size_t i = 0; i < entries; ++i)
        if (!check_chair(bytes.i32_at(kMinBytes + i * sizeof(rules::SeatResultBlock)), limits, refusal))
            return std::nullopt;
    return notice;
}

std::optional<TableClosedNotice> TableClosedNotice::Parse(platform::ByteReader bytes,
                                                          const MessageLimits& limits, std::string& refusal)
{
    return parse_fields(bytes, kTableClosedFields, kMinBytes, limits, refusal);
}

std::vector<std::uint8_t> TableClosedNotice::Encode() const
{
    return encode_fields(*this, kTableClosedFields, kMinBytes);
}

std::optional<LookAskNotice> LookAskNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                  std::string& refusal)
{
    return parse_fields(bytes, kLookAskFields, kMinBytes, limits, refusal);
}

std::vector<std::uint8_t> LookAskNotice::Encode() const
{
    return encode_fields(*this, kLookAskFields, kMinBytes);
}

std::optional<LookAnswerNotice> LookAnswerNotice::Parse(platform::ByteReader bytes,
                                                        const MessageLimits& limits, std::string& refusal)
{
    return parse_fields(bytes, kLookAnswerFields, kMinBytes, limits, refusal);
}

std::vector<std::uint8_t> LookAnswerNotice::Encode() const
{
    return encode_fields(*this, kLookAnswerFields, kMinBytes);
}

std::optional<DiscardNotice> DiscardNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                  std::string& refusal)
{
    return parse_fields(bytes, kDiscardFields, kMinBytes, limits, refusal);
}

std::vector<std::uint8_t> DiscardNotice::Encode() const
{
    return encode_fields(*this, kDiscardFields, kMinBytes);
}

std::optional<HandTilesNotice> HandTilesNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                      std::string& refusal)
{
    auto notice = parse_fields(bytes, kHandTilesFields, kMinBytes, limits, refusal);
    // A second length check is needed because the ids' number is known only now: a count of 13
    // needs 12 + 52 = 64 bytes. The field table has already held count to 0 through kTileListSize,
    // so the cast can't see a negative value and the loop below stays within tiles.
    if (!notice || !need_bytes(bytes, kMinBytes + 4 * static_cast<std::size_t>(notice->count), refusal))
        return std::nullopt;
    for (std::int32_t i = 0; i < notice->count; ++i) {
        notice->tiles[i] = bytes.i32_at(kMinBytes + 4 * static_cast<std::size_t>(i));
        if (!check_tile(notice->tiles[i], TileRule::FaceOrUnknown, refusal))
            return std::nullopt;
    }
    return notice;
}

std::vector<std::uint8_t> HandTilesNotice::Encode() const
{
    // Works on a copy so that the clamped count, not the member's own, goes into the header. The
    // count sent then always agrees with the number of ids that follow, as Parse requires.
    HandTilesNotice sent = *this;
    // Keeps the loop below inside tiles. A negative count becomes 0 and yields just the 12-byte
    // header.
    sent.count = std::clamp(count, 0, kTileListSize);
    platform::ByteWriter out(kMinBytes + 4 * static_cast<std::size_t>(sent.count));
    write_fields(sent, kHandTilesFields, out);
    for (std::int32_t i = 0; i < sent.count; ++i)
        out.i32_at(kMinBytes + 4 * static_cast<std::size_t>(i), tiles[i]);
    return out.take();
}

std::optional<DrawNotice> DrawNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                            std::string& refusal)
{
    return parse_fields(bytes, kDrawFields, kMinBytes, limits, refusal);
}

std::vector<std::uint8_t> DrawNotice::Encode() const
{
    return encode_fields(*this, kDrawFields, kMinBytes);
}

std::optional<ClaimCalledNotice> ClaimCalledNotice::Parse(platform::ByteReader bytes,
                                                          const MessageLimits& limits, std::string& refusal)
{
    return parse_fields(bytes, kClaimCalledFields, kMinBytes, limits, refusal);
}

std::vector<std::uint8_t> ClaimCalledNotice::Encode() const
{
    return encode_fields(*this, kClaimCalledFields, kMinBytes);
}

std::optional<KongCalledNotice> KongCalledNotice::Parse(platform::ByteReader bytes,
                                                        const MessageLimits& limits, std::string& refusal)
{
    return parse_fields(bytes, kKongCalledFields, kMinBytes, limits, refusal);
}

std::vector<std::uint8_t> KongCalledNotice::Encode() const
{
    return encode_fields(*this, kKongCalledFields, kMinBytes);
}

// Both directions of MeldNotice depend on this: it selects the longer minimum and the second table
// in Parse, and the fourth tile in Encode. A new kind of kong has to be added here as well as in
// MinimumNoticeBytes.
bool IsKongNotice(int message_id)
{
    return message_id == game_notice::kKongOnDiscard || message_id == game_notice::kConcealedKong ||
           message_id == game_notice::kUpgradedKong;
}

std::optional<MeldNotice> MeldNotice::Parse(int message_id, platform::ByteReader bytes,
                                            const MessageLimits& limits, std::string& refusal)
{
    const bool kong = IsKongNotice(message_id);
    // Another chair's concealed kong may come with its faces kept back.
    const auto wire = message_id == game_notice::kConcealedKong
                          ? parse_meld<TileRule::FaceOrUnknown>(bytes, kong, limits, refusal)
                          : parse_meld<TileRule::Face>(bytes, kong, limits, refusal);
    if (!wire)
        return std::nullopt;
    MeldNotice notice;
    notice.meld.chair = wire->chair;
    notice.meld.source_chair = wire->source_chair;
    notice.meld.claimed = wire->claimed;
    // Without a kong the third hand tile is set to kNoTile, the meld record's own marker, instead
    // of passing on the wire default kWireNoTile. Encode makes the opposite substitution.
    notice.meld.hand = { wire->first, wire->second, kong ? wire->fourth : kNoTile };
    // For a pong or a chow these two keep the defaults of MeldNotice.
    if (kong) {
        notice.meld.replacement = wire->replacement;
        notice.wall_position = wire->wall_position;
    }
    return notice;
}

std::vector<std::uint8_t> MeldNotice::Encode(int message_id) const
{
    // The initialisers follow the member order of MeldWire. The fourth tile is sent only for a
    // kong; otherwise its place says "none".
    const MeldWire wire { meld.chair,       meld.source_chair,
                          meld.claimed,     meld.hand[0],
                          meld.hand[1],     IsKongNotice(message_id) ? meld.hand[2] : kWireNoTile,
                          meld.replacement, wall_position };
    platform::ByteWriter out(kMeldBodyBytes);
    // The Face argument merely picks a table. Writing ignores the rules, so a concealed kong with
    // unknown tiles goes out unchanged.
    write_fields(wire, kMeldFields<TileRule::Face>, out);
    // Written for a pong or a chow too, where Parse never reads these bytes.
    write_fields(wire, kKongAddedFields<TileRule::Face>, out);
    return out.take();
}

std::optional<FlowerNotice> FlowerNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                std::string& refusal)
{
    return parse_fields(bytes, kFlowerFields, kMinBytes, limits, refusal);
}

std::vector<std::uint8_t> FlowerNotice::Encode() const
{
    return encode_fields(*this, kFlowerFields, kMinBytes);
}

std::optional<PlayerStatusNotice> PlayerStatusNotice::Parse(platform::ByteReader bytes,
                                                            const MessageLimits& limits, std::string& refusal)
{
    return parse_fields(bytes, kPlayerStatusFields, kMinBytes, limits, refusal);
}

std::vector<std::uint8_t> PlayerStatusNotice::Encode() const
{
    return encode_fields(*this, kPlayerStatusFields, kMinBytes);
}

// Gives the least payload length for a message id, 0 for a known notice that demands none, and -1
// for an unknown id. A caller must test for the negative value before comparing it with an
// unsigned size, where -1 would become the largest number.
int MinimumNoticeBytes(int message_id)
{
    using namespace game_notice;
    switch (message_id) {
    case kPlayerStart:
        return PlayerStartNotice::kMinBytes;
    case kTableClosed:
        return TableClosedNotice::kMinBytes;
    case kNewRound:
        return NewRoundNotice::kMinBytes;
    case kGameResult:
        return ResultNotice::kMinBytes;
    case kLookAtHandAsk:
        return LookAskNotice::kMinBytes;
    case kLookAtHandAnswer:
        return LookAnswerNotice::kMinBytes;
    case kDiscard:
        return DiscardNotice::kMinBytes;
    // Covers only the chair and the count; Parse asks for 4 more bytes per tile once it knows the
    // count.
    case kHandTiles:
        return HandTilesNotice::kMinBytes;
    case kDrawTile:
        return DrawNotice::kMinBytes;
    // The two calls share one layout that holds just the chair. They are separate ids from the
    // melds further down, which carry the tiles.
    case kPongCalled:
    case kChowCalled:
        return ClaimCalledNotice::kMinBytes;
    case kKongCalled:
        return KongCalledNotice::kMinBytes;
    case kPong:
    case kChow:
        return MeldNotice::kMinMeldBytes;
    // These three must be the same ids that IsKongNotice accepts, since Parse demands 48 bytes for
    // exactly those and 32 for other melds.
    case kKongOnDiscard:
    case kConcealedKong:
    case kUpgradedKong:
        return MeldNotice::kMinKongBytes;
    case kFlowerReplaced:
        return FlowerNotice::kMinBytes;
    case kPlayerStatus:
        return PlayerStatusNotice::kMinBytes;
    case kClaimClosed:
    case kNetworkLost:
        return 0;
    default:
        return -1;
    }
}

} // namespace table
