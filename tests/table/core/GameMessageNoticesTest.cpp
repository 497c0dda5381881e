// The notices' layouts as the server sends them: every notice with Encode is pinned by the
// integers it writes at their offsets (every other byte zero), parses back to the same bytes, and
// is refused, saying so, one byte short of its minimum length.

#include "table/core/GameMessageNotices.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace table;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Reparse = std::function<std::optional<Bytes>(platform::ByteReader, std::string&)>;

// One row of the table that the three tests below walk. The notice's type is hidden behind
// reparse, so notices of different types fit into one list and go through the same checks.
struct Layout
{
    const char* name;
    Bytes bytes;
    // Parse must refuse anything shorter than this. It can lie below bytes.size(): the pong row
    // has 32 here, yet lists integers up to offset 44.
    std::size_t min_bytes;
    // Pairs of byte offset and value. A field whose expected value is zero may be left out, as the
    // first three options of the "kong called" row are.
    std::vector<std::pair<std::size_t, std::int32_t>> ints;
    Reparse reparse;
};

// Builds the parse-and-encode-again step for a notice whose Parse needs no message id. Comparing
// bytes afterwards spares the notices a comparison of their own.
template <class Notice> Reparse reparse_of()
{
    return [](platform::ByteReader bytes, std::string& refusal) -> std::optional<Bytes> {
        const auto notice = Notice::Parse(bytes, MessageLimits {}, refusal);
        // A refused parse becomes an empty optional, and the reason stays in the caller's refusal
        // string.
        return notice ? std::optional(notice->Encode()) : std::nullopt;
    };
}

// The same step for melds. One MeldNotice type serves several messages, so the id has to go into
// both Parse and Encode to pick the layout.
Reparse reparse_meld(int id)
{
    // The id is captured by value because the returned function runs after this call's parameter
    // is gone.
    return [id](platform::ByteReader bytes, std::string& refusal) -> std::optional<Bytes> {
        const auto notice = MeldNotice::Parse(id, bytes, MessageLimits {}, refusal);
        return notice ? std::optional(notice->Encode(id)) : std::nullopt;
    };
}

// Builds a meld notice. The defaults describe a meld without a replacement tile, which reaches the
// bytes as -1 at offsets 40 and 44.
MeldNotice meld(std::int32_t chair, std::int32_t source, TileId claimed, std::array<TileId, 3> hand,
                TileId replacement = kNoTile, std::int32_t wall = -1)
{
    MeldNotice notice;
    notice.meld = { chair, source, claimed, hand, replacement };
    notice.wall_position = wall;
    return notice;
}

std::vector<Layout> layouts()
{
    using namespace game_notice;
    // Values within a row differ where possible, so that two swapped fields show up. The pong row
    // is given 80 as its third own tile but expects -1 at offset 32, because a pong takes two
    // tiles from the hand; the kong on a discard writes the same 80 there. The hand tiles row
    // counts 3, so its fourth id is not written and the length is 12 + 3 * 4 = 24.
    return {
        { "start",
          PlayerStartNotice { 100, 3 }.Encode(),
          16,
          { { 0, 100 }, { 12, 3 } },
          reparse_of<PlayerStartNotice>() },
        { "table closed",
          TableClosedNotice { 2, 1, -2, -40 }.Encode(),
          28,
          { { 4, 2 }, { 8, 1 }, { 20, -2 }, { 24, -40 } },
          reparse_of<TableClosedNotice>() },
        { "look ask", LookAskNotice { 300 }.Encode(), 4, { { 0, 300 } }, reparse_of<LookAskNotice>() },
        { "look answer",
          LookAnswerNotice { 100, 2, 300, 1 }.Encode(),
          24,
          { { 0, 100 }, { 12, 2 }, { 16, 300 }, { 20, 1 } },
          reparse_of<LookAnswerNotice>() },
        { "discard",
          DiscardNotice { 3, { 1, 0x29, 4, 8 }, 77 }.Encode(),
          88,
          { { 4, 3 }, { 24, 1 }, { 28, 0x29 }, { 32, 4 }, { 36, 8 }, { 84, 77 } },
          reparse_of<DiscardNotice>() },
        { "hand tiles",
          HandTilesNotice { 1, 3, { 5, 6, 200, -1 } }.Encode(),
          24,
          { { 4, 1 }, { 8, 3 }, { 12, 5 }, { 16, 6 }, { 20, 200 } },
          reparse_of<HandTilesNotice>() },
        { "draw",
          DrawNotice { 3, 200, 95 }.Encode(),
          12,
          { { 0, 3 }, { 4, 200 }, { 8, 95 } },
          reparse_of<DrawNotice>() },
        { "claim called",
          ClaimCalledNotice { 2 }.Encode(),
          16,
          { { 12, 2 } },
          reparse_of<ClaimCalledNotice>() },
        { "kong called",
          KongCalledNotice { 1, 3, 77, 2, { 0, 0, 0, 8 } }.Encode(),
          32,
          { { 0, 1 }, { 4, 3 }, { 8, 77 }, { 12, 2 }, { 28, 8 } },
          reparse_of<KongCalledNotice>() },
        { "pong",
          meld(1, 3, 77, { 78, 79, 80 }).Encode(kPong),
          32,
          { { 12, 1 }, { 16, 3 }, { 20, 77 }, { 24, 78 }, { 28, 79 }, { 32, -1 }, { 40, -1 }, { 44, -1 } },
          reparse_meld(kPong) },
        { "kong on a discard",
          meld(2, 1, 77, { 78, 79, 80 }, 12, 135).Encode(kKongOnDiscard),
          48,
          { { 12, 2 }, { 16, 1 }, { 20, 77 }, { 24, 78 }, { 28, 79 }, { 32, 80 }, { 40, 12 }, { 44, 135 } },
          reparse_meld(kKongOnDiscard) },
        { "another's concealed kong",
          meld(2, 2, 200, { 200, 200, 200 }, 200, 100).Encode(kConcealedKong),
          48,
          { { 12, 2 },
            { 16, 2 },
            { 20, 200 },
            { 24, 200 },
            { 28, 200 },
            { 32, 200 },
            { 40, 200 },
            { 44, 100 } },
          reparse_meld(kConcealedKong) },
        { "kong without a replacement",
          meld(0, 0, 4, { 5, 6, 7 }).Encode(kUpgradedKong),
          48,
          { { 20, 4 }, { 24, 5 }, { 28, 6 }, { 32, 7 }, { 40, -1 }, { 44, -1 } },
          reparse_meld(kUpgradedKong) },
        { "flower",
          FlowerNotice { 2, 140, 200, 96 }.Encode(),
          28,
          { { 12, 2 }, { 16, 140 }, { 20, 200 }, { 24, 96 } },
          reparse_of<FlowerNotice>() },
        { "flower without a replacement",
          FlowerNotice { 2, 140, -1, -1 }.Encode(),
          28,
          { { 12, 2 }, { 16, 140 }, { 20, -1 }, { 24, -1 } },
          reparse_of<FlowerNotice>() },
        { "status",
          PlayerStatusNotice { 102, 6 }.Encode(),
          20,
          { { 12, 102 }, { 16, 6 } },
          reparse_of<PlayerStatusNotice>() },
    };
}

} // namespace

TEST(GameMessageNotices, EachLayoutWritesItsIntegersAtTheirOffsets)
{
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        // Taking the larger length makes an encoding below the minimum fail the comparison, while
        // a longer one has to be zero wherever no pair is listed.
        Bytes expected(std::max(layout.min_bytes, layout.bytes.size()), 0);
        // Integers are laid down lowest byte first: 300 (0x12C) becomes 2C 01 00 00 and -2 becomes
        // FE FF FF FF. The cast to unsigned keeps the shift of a negative value well defined.
        for (const auto& [offset, value] : layout.ints)
            for (std::size_t i = 0; i < 4; ++i)
                expected[offset + i] =
                    static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
        EXPECT_EQ(layout.bytes, expected);
    }
}

TEST(GameMessageNotices, EachNoticeParsesBackToTheBytesItWasEncodedFrom)
{
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        std::string refusal;
        const auto again = layout.reparse(platform::ByteReader(layout.bytes), refusal);
        // An assertion, since the next line dereferences the optional. The refusal text is printed
        // as the cause.
        ASSERT_TRUE(again) << refusal;
        EXPECT_EQ(*again, layout.bytes);
    }
}

TEST(GameMessageNotices, EachNoticeOneByteShortOfItsMinimumIsRefusedWithItsLength)
{
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        // The reader gets the first cut bytes of a well-formed notice, so the length is the one
        // thing wrong with it.
        const std::size_t cut = layout.min_bytes - 1;
        std::string refusal;
        EXPECT_FALSE(layout.reparse(platform::ByteReader(layout.bytes.data(), cut), refusal));
        // The text names the length received and the length needed: a pong cut to 31 bytes must
        // give 长度31不足32.
        EXPECT_EQ(refusal, "长度" + std::to_string(cut) + "不足" + std::to_string(layout.min_bytes));
    }
}
