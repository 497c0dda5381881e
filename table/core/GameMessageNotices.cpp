#include "table/core/GameMessageNotices.h"

#include "rules/LogicRecords.h"

#include <algorithm>
#include <cstddef>

namespace table {

namespace {

using rules::BriefInfoRecord;
using rules::QuliResultRecord;
using rules::StateSummary;

constexpr std::int32_t kMaxDie = 6;
constexpr std::int32_t kMaxSeconds = 99;
constexpr std::int32_t kMaxFlowers = kFlowerRecords;

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

// Each check answers true when the value keeps its range, else writes the refusal.
bool need_bytes(const platform::ByteReader& bytes, std::size_t count, std::string& refusal)
{
    if (bytes.has(0, count))
        return true;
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

bool check_range(std::int32_t value, std::int32_t low, std::int32_t high, const char* what,
                 std::string& refusal)
{
    if (value >= low && value <= high)
        return true;
    refusal = std::string(what) + number(value) + "错误";
    return false;
}

bool check_tiles(const platform::ByteReader& bytes, std::size_t offset, std::size_t count, TileRule rule,
                 std::string& refusal)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!check_tile(bytes.i32_at(offset + 4 * i), rule, refusal))
            return false;
    return true;
}

std::array<std::uint32_t, 4> option_words(const platform::ByteReader& bytes, std::size_t offset)
{
    std::array<std::uint32_t, 4> words {};
    for (std::size_t k = 0; k < words.size(); ++k)
        words[k] = static_cast<std::uint32_t>(bytes.i32_at(offset + 4 * k));
    return words;
}

void put_option_words(platform::ByteWriter& out, std::size_t offset,
                      const std::array<std::uint32_t, 4>& words)
{
    for (std::size_t k = 0; k < words.size(); ++k)
        out.i32_at(offset + 4 * k, static_cast<std::int32_t>(words[k]));
}

constexpr std::size_t summary_at(std::size_t field)
{
    return offsetof(BriefInfoRecord, summary) + field;
}

bool check_summary(const platform::ByteReader& bytes, const MessageLimits& limits, std::string& refusal)
{
    const auto value = [&](std::size_t field) { return bytes.i32_at(summary_at(field)); };
    if (!check_chair(value(offsetof(StateSummary, banker)), limits, refusal) ||
        !check_chair(value(offsetof(StateSummary, currentChair)), limits, refusal))
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (!check_range(value(offsetof(StateSummary, dice) + 4 * i), 0, kMaxDie, "骰子", refusal))
            return false;
    if (!check_range(value(offsetof(StateSummary, waitSeconds)), 0, kMaxSeconds, "出牌时间", refusal) ||
        !check_range(value(offsetof(StateSummary, turnSeconds)), 0, kMaxSeconds, "吃碰时间", refusal))
        return false;
    if (!check_wall(value(offsetof(StateSummary, wallStart)), limits, refusal) ||
        !check_wall(value(offsetof(StateSummary, nextDrawPos)), limits, refusal))
        return false;
    const std::int32_t indicator_position = value(offsetof(StateSummary, indicatorPos));
    if (indicator_position != -1 && !check_wall(indicator_position, limits, refusal))
        return false;
    if (!check_tile(value(offsetof(StateSummary, indicatorTile)), TileRule::FaceOrNone, refusal))
        return false;
    return check_range(value(offsetof(StateSummary, tailCounter)), 0,
                       std::min(limits.tile_total, MessageLimits::kWallPlaces), "尾部摸牌数", refusal);
}

} // namespace

std::optional<PlayerStartNotice> PlayerStartNotice::Parse(platform::ByteReader bytes,
                                                          const MessageLimits& limits, std::string& refusal)
{
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    PlayerStartNotice notice { bytes.i32_at(0), bytes.i32_at(12) };
    if (!check_chair(notice.chair, limits, refusal))
        return std::nullopt;
    return notice;
}

std::vector<std::uint8_t> PlayerStartNotice::Encode() const
{
    platform::ByteWriter out(kMinBytes);
    out.i32_at(0, user_id);
    out.i32_at(12, chair);
    return out.take();
}

std::optional<NewRoundNotice> NewRoundNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                    std::string& refusal)
{
    static_assert(kMinBytes == offsetof(BriefInfoRecord, zero));
    if (!need_bytes(bytes, kMinBytes, refusal) || !check_summary(bytes, limits, refusal))
        return std::nullopt;
    for (std::size_t chair = 0; chair < 4; ++chair)
        if (!check_range(bytes.i32_at(offsetof(BriefInfoRecord, handCounts) + 4 * chair), 0, kTileListSize,
                         "手牌数", refusal) ||
            !check_range(bytes.i32_at(offsetof(BriefInfoRecord, flowerCounts) + 4 * chair), 0, kMaxFlowers,
                         "花牌数", refusal))
            return std::nullopt;
    if (!check_tiles(bytes, offsetof(BriefInfoRecord, handIds), kTileListSize, TileRule::FaceUnknownOrNone,
                     refusal) ||
        !check_tiles(bytes, offsetof(BriefInfoRecord, flowers), 4 * kFlowerRecords, TileRule::FaceOrNone,
                     refusal))
        return std::nullopt;
    return NewRoundNotice { bytes.all() };
}

std::optional<ResultNotice> ResultNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                std::string& refusal)
{
    static_assert(kMinBytes == sizeof(QuliResultRecord));
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    ResultNotice notice;
    notice.record = bytes.all();
    notice.winners = bytes.i32_at(offsetof(QuliResultRecord, mj.winners));
    for (std::size_t k = 0; k < notice.won.size(); ++k)
        notice.won[k] = bytes.i32_at(offsetof(QuliResultRecord, mj.winnerFlags) + 4 * k);
    notice.tile = bytes.i32_at(offsetof(QuliResultRecord, mj.tile));
    notice.winner_chair = bytes.i32_at(offsetof(QuliResultRecord, mj.firstWinner));
    if (!check_range(notice.winners, 0, limits.chair_count, "和牌人数", refusal) ||
        !check_chair_or_none(notice.winner_chair, limits, refusal) ||
        !check_chair_or_none(bytes.i32_at(offsetof(QuliResultRecord, mj.source)), limits, refusal) ||
        !check_tile(notice.tile, TileRule::FaceOrNone, refusal))
        return std::nullopt;
    for (std::size_t chair = 0; chair < 4; ++chair)
        if (!check_range(bytes.i32_at(offsetof(QuliResultRecord, handCounts) + 4 * chair), 0, kTileListSize,
                         "手牌数", refusal))
            return std::nullopt;
    if (!check_tiles(bytes, offsetof(QuliResultRecord, handIds), 4 * kTileListSize,
                     TileRule::FaceUnknownOrNone, refusal) ||
        !check_tiles(bytes, offsetof(QuliResultRecord, concealedKongTiles), 16, TileRule::FaceUnknownOrNone,
                     refusal))
        return std::nullopt;
    for (std::size_t meld = 0; meld < 16; ++meld) {
        const std::size_t at = offsetof(QuliResultRecord, melds) + meld * sizeof(rules::MeldRecord);
        if (!check_tiles(bytes, at + offsetof(rules::MeldRecord, tiles), 4, TileRule::FaceUnknownOrNone,
                         refusal) ||
            !check_chair_or_none(bytes.i32_at(at + offsetof(rules::MeldRecord, source)), limits, refusal))
            return std::nullopt;
    }
    const std::size_t present =
        std::min<std::size_t>((bytes.size() - kMinBytes) / sizeof(rules::SeatResultBlock), 4);
    const std::int32_t announced = bytes.i32_at(offsetof(QuliResultRecord, mj.variantChairCount));
    const std::size_t entries = std::min(present, static_cast<std::size_t>(std::max(announced, 0)));
    for (std::size_t i = 0; i < entries; ++i)
        if (!check_chair(bytes.i32_at(kMinBytes + i * sizeof(rules::SeatResultBlock)), limits, refusal))
            return std::nullopt;
    return notice;
}

std::optional<TableClosedNotice> TableClosedNotice::Parse(platform::ByteReader bytes,
                                                          const MessageLimits& limits, std::string& refusal)
{
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    TableClosedNotice notice { bytes.i32_at(4), bytes.i32_at(8), bytes.i32_at(20), bytes.i32_at(24) };
    if (!check_chair(notice.chair, limits, refusal))
        return std::nullopt;
    return notice;
}

std::vector<std::uint8_t> TableClosedNotice::Encode() const
{
    platform::ByteWriter out(kMinBytes);
    out.i32_at(4, chair);
    out.i32_at(8, forced);
    out.i32_at(20, score_change);
    out.i32_at(24, silver_change);
    return out.take();
}

std::optional<LookAskNotice> LookAskNotice::Parse(platform::ByteReader bytes, const MessageLimits&,
                                                  std::string& refusal)
{
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    return LookAskNotice { bytes.i32_at(0) };
}

std::vector<std::uint8_t> LookAskNotice::Encode() const
{
    platform::ByteWriter out(kMinBytes);
    out.i32_at(0, asker);
    return out.take();
}

std::optional<LookAnswerNotice> LookAnswerNotice::Parse(platform::ByteReader bytes,
                                                        const MessageLimits& limits, std::string& refusal)
{
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    LookAnswerNotice notice { bytes.i32_at(0), bytes.i32_at(12), bytes.i32_at(16), bytes.i32_at(20) };
    if (!check_chair(notice.chair, limits, refusal) ||
        !check_range(notice.allowed, 0, 1, "看牌回答", refusal))
        return std::nullopt;
    return notice;
}

std::vector<std::uint8_t> LookAnswerNotice::Encode() const
{
    platform::ByteWriter out(kMinBytes);
    out.i32_at(0, user_id);
    out.i32_at(12, chair);
    out.i32_at(16, asker);
    out.i32_at(20, allowed);
    return out.take();
}

std::optional<DiscardNotice> DiscardNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                  std::string& refusal)
{
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    DiscardNotice notice { bytes.i32_at(4), option_words(bytes, 24), bytes.i32_at(84) };
    if (!check_chair(notice.chair, limits, refusal) || !check_tile(notice.tile, TileRule::Face, refusal))
        return std::nullopt;
    return notice;
}

std::vector<std::uint8_t> DiscardNotice::Encode() const
{
    platform::ByteWriter out(kMinBytes);
    out.i32_at(4, chair);
    put_option_words(out, 24, options);
    out.i32_at(84, tile);
    return out.take();
}

std::optional<HandTilesNotice> HandTilesNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                      std::string& refusal)
{
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    HandTilesNotice notice;
    notice.chair = bytes.i32_at(4);
    notice.count = bytes.i32_at(8);
    if (!check_chair(notice.chair, limits, refusal) ||
        !check_range(notice.count, 0, kTileListSize, "牌数", refusal) ||
        !need_bytes(bytes, kMinBytes + 4 * static_cast<std::size_t>(notice.count), refusal))
        return std::nullopt;
    for (std::int32_t i = 0; i < notice.count; ++i) {
        notice.tiles[i] = bytes.i32_at(kMinBytes + 4 * static_cast<std::size_t>(i));
        if (!check_tile(notice.tiles[i], TileRule::FaceOrUnknown, refusal))
            return std::nullopt;
    }
    return notice;
}

std::vector<std::uint8_t> HandTilesNotice::Encode() const
{
    const std::int32_t n = std::clamp(count, 0, kTileListSize);
    platform::ByteWriter out(kMinBytes + 4 * static_cast<std::size_t>(n));
    out.i32_at(4, chair);
    out.i32_at(8, n);
    for (std::int32_t i = 0; i < n; ++i)
        out.i32_at(kMinBytes + 4 * static_cast<std::size_t>(i), tiles[i]);
    return out.take();
}

std::optional<DrawNotice> DrawNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                            std::string& refusal)
{
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    DrawNotice notice { bytes.i32_at(0), bytes.i32_at(4), bytes.i32_at(8) };
    if (!check_chair(notice.chair, limits, refusal) ||
        !check_tile(notice.tile, TileRule::FaceOrUnknown, refusal) ||
        !check_wall(notice.wall_position, limits, refusal))
        return std::nullopt;
    return notice;
}

std::vector<std::uint8_t> DrawNotice::Encode() const
{
    platform::ByteWriter out(kMinBytes);
    out.i32_at(0, chair);
    out.i32_at(4, tile);
    out.i32_at(8, wall_position);
    return out.take();
}

std::optional<ClaimCalledNotice> ClaimCalledNotice::Parse(platform::ByteReader bytes,
                                                          const MessageLimits& limits, std::string& refusal)
{
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    ClaimCalledNotice notice { bytes.i32_at(12) };
    if (!check_chair(notice.chair, limits, refusal))
        return std::nullopt;
    return notice;
}

std::vector<std::uint8_t> ClaimCalledNotice::Encode() const
{
    platform::ByteWriter out(kMinBytes);
    out.i32_at(12, chair);
    return out.take();
}

std::optional<KongCalledNotice> KongCalledNotice::Parse(platform::ByteReader bytes,
                                                        const MessageLimits& limits, std::string& refusal)
{
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    KongCalledNotice notice { bytes.i32_at(0), bytes.i32_at(4), bytes.i32_at(8), bytes.i32_at(12),
                              option_words(bytes, 16) };
    if (!check_chair(notice.chair, limits, refusal) || !check_chair(notice.rob_chair, limits, refusal) ||
        !check_tile(notice.tile, TileRule::Face, refusal) ||
        !check_range(notice.kind, kOnDiscard, kFromPong, "杠牌类型", refusal))
        return std::nullopt;
    return notice;
}

std::vector<std::uint8_t> KongCalledNotice::Encode() const
{
    platform::ByteWriter out(kMinBytes);
    out.i32_at(0, chair);
    out.i32_at(4, rob_chair);
    out.i32_at(8, tile);
    out.i32_at(12, kind);
    put_option_words(out, 16, options);
    return out.take();
}

bool IsKongNotice(int message_id)
{
    return message_id == game_notice::kKongOnDiscard || message_id == game_notice::kConcealedKong ||
           message_id == game_notice::kUpgradedKong;
}

std::optional<MeldNotice> MeldNotice::Parse(int message_id, platform::ByteReader bytes,
                                            const MessageLimits& limits, std::string& refusal)
{
    const bool kong = IsKongNotice(message_id);
    if (!need_bytes(bytes, kong ? kMinKongBytes : kMinMeldBytes, refusal))
        return std::nullopt;
    MeldNotice notice;
    notice.meld.chair = bytes.i32_at(12);
    notice.meld.source_chair = bytes.i32_at(16);
    notice.meld.claimed = bytes.i32_at(20);
    notice.meld.hand = { bytes.i32_at(24), bytes.i32_at(28), kong ? bytes.i32_at(32) : kNoTile };
    // Another chair's concealed kong may come with its faces kept back.
    const TileRule faces =
        message_id == game_notice::kConcealedKong ? TileRule::FaceOrUnknown : TileRule::Face;
    if (!check_chair(notice.meld.chair, limits, refusal) ||
        !check_chair(notice.meld.source_chair, limits, refusal) ||
        !check_tile(notice.meld.claimed, faces, refusal) ||
        !check_tiles(bytes, 24, kong ? 3 : 2, faces, refusal))
        return std::nullopt;
    if (kong) {
        notice.meld.replacement = bytes.i32_at(40);
        if (!check_tile(notice.meld.replacement, TileRule::FaceUnknownOrNone, refusal))
            return std::nullopt;
        if (notice.meld.replacement != kWireNoTile) {
            notice.wall_position = bytes.i32_at(44);
            if (!check_wall(notice.wall_position, limits, refusal))
                return std::nullopt;
        }
    }
    return notice;
}

std::vector<std::uint8_t> MeldNotice::Encode(int message_id) const
{
    platform::ByteWriter out(64);
    out.i32_at(12, meld.chair);
    out.i32_at(16, meld.source_chair);
    out.i32_at(20, meld.claimed);
    out.i32_at(24, meld.hand[0]);
    out.i32_at(28, meld.hand[1]);
    out.i32_at(32, IsKongNotice(message_id) ? meld.hand[2] : kWireNoTile);
    out.i32_at(40, meld.replacement);
    out.i32_at(44, wall_position);
    return out.take();
}

std::optional<FlowerNotice> FlowerNotice::Parse(platform::ByteReader bytes, const MessageLimits& limits,
                                                std::string& refusal)
{
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    FlowerNotice notice { bytes.i32_at(12), bytes.i32_at(16), bytes.i32_at(20), -1 };
    if (!check_chair(notice.chair, limits, refusal) || !check_tile(notice.flower, TileRule::Face, refusal) ||
        !check_tile(notice.replacement, TileRule::FaceUnknownOrNone, refusal))
        return std::nullopt;
    if (notice.replacement != kWireNoTile) {
        notice.wall_position = bytes.i32_at(24);
        if (!check_wall(notice.wall_position, limits, refusal))
            return std::nullopt;
    }
    return notice;
}

std::vector<std::uint8_t> FlowerNotice::Encode() const
{
    platform::ByteWriter out(kMinBytes);
    out.i32_at(12, chair);
    out.i32_at(16, flower);
    out.i32_at(20, replacement);
    out.i32_at(24, wall_position);
    return out.take();
}

std::optional<PlayerStatusNotice> PlayerStatusNotice::Parse(platform::ByteReader bytes, const MessageLimits&,
                                                            std::string& refusal)
{
    if (!need_bytes(bytes, kMinBytes, refusal))
        return std::nullopt;
    return PlayerStatusNotice { bytes.i32_at(12), bytes.i32_at(16) };
}

std::vector<std::uint8_t> PlayerStatusNotice::Encode() const
{
    platform::ByteWriter out(kMinBytes);
    out.i32_at(12, user_id);
    out.i32_at(16, status);
    return out.take();
}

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
    case kHandTiles:
        return HandTilesNotice::kMinBytes;
    case kDrawTile:
        return DrawNotice::kMinBytes;
    case kPongCalled:
    case kChowCalled:
        return ClaimCalledNotice::kMinBytes;
    case kKongCalled:
        return KongCalledNotice::kMinBytes;
    case kPong:
    case kChow:
        return MeldNotice::kMinMeldBytes;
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
