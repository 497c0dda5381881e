// The mahjong notification router: each of the twenty ids reaches its handler with its fields
// read from their offsets; a short payload, a chair that is no chair, a tile that is no face, a
// wall position off the wall or a count beyond its list is refused before any handler runs and
// logged; other ids are left to the framework.
#include "table/core/MJNotifyRouter.h"
#include "MessageRecords.h"
#include "TableFixtures.h"
#include "rules/LogicRecords.h"
#include "table/core/GameMessageBodies.h"

#include <functional>
#include <gtest/gtest.h>

using namespace table;

namespace {

// Records every handler call as one line: "name field field ...".
class RecordingHandlers final : public IMJNotifyHandlers
{
public:
    // Kept in call order. The table-driven test makes a new recorder for each row, so one entry
    // means one handler ran once.
    std::vector<std::string> calls;

    int OnPlayerStart(const PlayerStartNotice& n) override { return add("start", { n.user_id, n.chair }); }
    // Only the size of the record is written down, since its fields are covered by the refusal
    // rows. The cast is needed because a braced list of int accepts no narrowing from size_t.
    int OnNewRound(const NewRoundNotice& n) override { return add("new-round", { int(n.record.size()) }); }
    int OnGameResult(const ResultNotice& n) override
    {
        return add("result", { n.winners, n.won[0], n.won[1], n.won[2], n.won[3], n.tile, n.winner_chair });
    }
    int OnLookAtHandAsk(const LookAskNotice& n) override { return add("look-ask", { n.asker }); }
    int OnLookAtHandAnswer(const LookAnswerNotice& n) override
    {
        return add("look-answer", { n.user_id, n.chair, n.asker, n.allowed });
    }
    int OnDiscard(const DiscardNotice& n) override
    {
        return add("discard", { n.chair, int(n.options[0]), int(n.options[1]), int(n.options[2]),
                                int(n.options[3]), n.tile });
    }
    int OnHandTiles(const HandTilesNotice& n) override
    {
        // Shows the first tile, the last counted tile and slot 31. For a count of 0 the index
        // falls back to 0 instead of -1, and slot 31 shows whether the unused tail was filled with
        // -1: a count of 3 with 5, 6, 200 gives "5 200 -1".
        return add("hand",
                   { n.chair, n.count, n.tiles[0], n.tiles[n.count > 0 ? n.count - 1 : 0], n.tiles[31] });
    }
    int OnDrawTile(const DrawNotice& n) override { return add("draw", { n.chair, n.tile, n.wall_position }); }
    int OnClaimClosed() override { return add("claim-closed", {}); }
    int OnPongCalled(const ClaimCalledNotice& n) override { return add("pong-called", { n.chair }); }
    int OnChowCalled(const ClaimCalledNotice& n) override { return add("chow-called", { n.chair }); }
    int OnKongCalled(const KongCalledNotice& n) override
    {
        return add("kong-called", { n.chair, n.rob_chair, n.tile, n.kind, int(n.options[3]) });
    }
    int OnPong(const MeldNotice& n) override { return add("pong", meld(n)); }
    int OnChow(const MeldNotice& n) override { return add("chow", meld(n)); }
    // Several kong ids share this handler, so the id goes into the line as well; without it a kong
    // routed under the wrong id would look the same.
    int OnKong(int id, const MeldNotice& n) override { return add("kong " + std::to_string(id), meld(n)); }
    int OnFlowerReplaced(const FlowerNotice& n) override
    {
        return add("flower", { n.chair, n.flower, n.replacement, n.wall_position });
    }
    int OnNetworkLost() override { return add("network-lost", {}); }
    int OnPlayerStatus(const PlayerStatusNotice& n) override
    {
        return add("status", { n.user_id, n.status });
    }

private:
    // Flattens a meld into eight numbers: chair, source, claimed tile, three hand tiles,
    // replacement and wall position. A pong or chow therefore ends in three -1 values: no third
    // hand tile, no replacement, no position.
    static std::vector<int> meld(const MeldNotice& n)
    {
        const MJMeldRecord& m = n.meld;
        return { m.chair,   m.source_chair, m.claimed,     m.hand[0],
                 m.hand[1], m.hand[2],      m.replacement, n.wall_position };
    }
    int add(const std::string& name, std::initializer_list<int> fields)
    {
        std::string line = name;
        for (int f : fields)
            line += " " + std::to_string(f);
        calls.push_back(line);
        return 0;
    }
    // Takes the vector that meld() builds; braced field lists go to the overload above. Both
    // return 0, so the handler's result plays no part in these tests.
    int add(const std::string& name, const std::vector<int>& fields)
    {
        std::string line = name;
        for (int f : fields)
            line += " " + std::to_string(f);
        calls.push_back(line);
        return 0;
    }
};

// Builds a notice from four tiles, the claimed one first and the hand's three after it. A pong
// passes -1 as its last tile and leaves the replacement and its wall position at their -1
// defaults.
MeldNotice meld(int chair, int source, std::array<int, 4> tiles, int replacement = -1, int position = -1)
{
    MeldNotice notice;
    notice.meld.chair = chair;
    notice.meld.source_chair = source;
    notice.meld.claimed = tiles[0];
    notice.meld.hand = { tiles[1], tiles[2], tiles[3] };
    notice.meld.replacement = replacement;
    notice.wall_position = position;
    return notice;
}

// Overwrites the int at `offset`.
std::vector<std::uint8_t> with(std::vector<std::uint8_t> bytes, std::size_t offset, std::int32_t value)
{
    // An offset past the end grows the payload with zeros instead of writing outside it, which
    // also means a wrong offset would lengthen the payload rather than fail here.
    if (bytes.size() < offset + 4)
        bytes.resize(offset + 4, 0);
    // Stores the value low byte first. Going through the unsigned type makes the shifts well
    // defined for negative values: -2 becomes FE FF FF FF.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    return bytes;
}

// Mostly used to drop the last byte a notice needs, so that the length check is tested at its
// exact edge. A size above the current one would pad with zeros instead.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// One row of the routing table. The text in call doubles as the verdict: a filled one must match
// the recorded line, an empty one demands a refusal.
struct Delivery
{
    const char* name;
    int id;
    std::vector<std::uint8_t> payload;
    std::string call; // "" when refused
};

// The fields of StateSummary have offsets relative to that struct, so the rows add this base to
// reach them inside the whole new-round record.
constexpr std::size_t summary = offsetof(rules::BriefInfoRecord, summary);

// Builds the rows from a few valid payloads. A refused row normally changes one int or cuts the
// length and leaves the rest valid, so the refusal can be put down to that one defect. When a
// notice gains a checked field, add both a valid row and a damaged one here.
std::vector<Delivery> deliveries()
{
    using namespace game_notice;
    const auto round = tabletest::NewRoundPayload();
    // The drawn-hand row edits two ints of this payload: offset 700 sets the winners to 0 and
    // offset 684 the tile to -1. No tile is accepted there because nobody won, while the won flags
    // and the winner chair still come through as sent.
    const auto outcome = tabletest::ResultPayload(tabletest::ResultRecord(2));
    // The option 0x29 appears as 41 in the expected line, since the recorder prints decimal.
    const auto discard = DiscardNotice { 3, { 0, 0x29, 0, 0 }, 77 }.Encode();
    // The tiles start at offset 12, so a count of 3 needs 12 + 3 * 4 = 24 bytes and the row cut to
    // 23 is refused. The unknown tile 200 is accepted in a hand, as it is for a draw or a
    // replacement, but refused as a discard or as part of a pong.
    const auto hand = HandTilesNotice { 1, 3, { 5, 6, 200, -1 } }.Encode();
    const auto draw = DrawNotice { 3, 200, 95 }.Encode();
    // The replacement sits at offset 20 and its wall position at 24. With a replacement of -1 the
    // position is not checked but reported as -1, which is why a sent -7 still reaches the
    // handler; with a real replacement, 168 is refused.
    const auto flower = FlowerNotice { 2, 140, 200, 96 }.Encode();
    // The same bytes serve for the chow row, cut to 32, the shortest length accepted for a pong or
    // chow; 31 is refused.
    const auto pong = meld(0, 3, { 77, 78, 79, -1 }).Encode(kPong);
    // A kong needs 48 bytes because the replacement at offset 40 and its position at 44 follow the
    // tiles. Position 135 is the last one on a wall of 136, and a replacement of 12 with position
    // -1 is refused because a drawn tile must come from somewhere.
    const auto kong = meld(0, 0, { 77, 78, 79, 80 }, 12, 135).Encode(kConcealedKong);
    const auto kong_called = KongCalledNotice { 0, 3, 77, 2, { 0, 0, 0, 8 } }.Encode();
    const auto look = LookAnswerNotice { 100, 0, 300, 0 }.Encode();
    // The hand rows probe the count from both sides: 33 is one past the 32 slots, -1 is negative,
    // and 0x7fffffff would overflow if the needed length were worked out in 32-bit int before the
    // range check.
    return {
        // Each id with a valid payload, as its handler sees it.
        { "start", kPlayerStart, PlayerStartNotice { 100, 3 }.Encode(), "start 100 3" },
        { "new round", kNewRound, round, "new-round 932" },
        { "result", kGameResult, outcome, "result 1 0 0 1 0 77 2" },
        { "drawn hand", kGameResult, with(with(outcome, 700, 0), 684, -1), "result 0 0 0 1 0 -1 2" },
        { "look ask", kLookAtHandAsk, LookAskNotice { 300 }.Encode(), "look-ask 300" },
        { "look answer", kLookAtHandAnswer, look, "look-answer 100 0 300 0" },
        { "discard", kDiscard, discard, "discard 3 0 41 0 0 77" },
        { "hand", kHandTiles, hand, "hand 1 3 5 200 -1" },
        { "empty hand", kHandTiles, HandTilesNotice { 1, 0, {} }.Encode(), "hand 1 0 -1 -1 -1" },
        { "draw", kDrawTile, draw, "draw 3 200 95" },
        { "claim closed", kClaimClosed, {}, "claim-closed" },
        { "pong called", kPongCalled, ClaimCalledNotice { 2 }.Encode(), "pong-called 2" },
        { "chow called", kChowCalled, ClaimCalledNotice { 1 }.Encode(), "chow-called 1" },
        { "kong called", kKongCalled, kong_called, "kong-called 0 3 77 2 8" },
        { "pong", kPong, pong, "pong 0 3 77 78 79 -1 -1 -1" },
        { "chow", kChow, cut(pong, 32), "chow 0 3 77 78 79 -1 -1 -1" },
        { "concealed kong", kConcealedKong, kong, "kong 229197 0 0 77 78 79 80 12 135" },
        { "kong, wall empty", kKongOnDiscard, with(with(kong, 40, -1), 44, 999),
          "kong 229195 0 0 77 78 79 80 -1 -1" },
        { "flower", kFlowerReplaced, flower, "flower 2 140 200 96" },
        { "flower, nothing drawn", kFlowerReplaced, with(with(flower, 20, -1), 24, -7),
          "flower 2 140 -1 -1" },
        { "network lost", kNetworkLost, {}, "network-lost" },
        { "status", kPlayerStatus, PlayerStatusNotice { 102, 6 }.Encode(), "status 102 6" },
        // Short payloads.
        { "short start", kPlayerStart, cut(PlayerStartNotice { 100, 3 }.Encode(), 15), "" },
        { "short new round", kNewRound, cut(round, 931), "" },
        { "short result", kGameResult, cut(outcome, 2163), "" },
        { "empty look ask", kLookAtHandAsk, {}, "" },
        { "short look answer", kLookAtHandAnswer, cut(look, 23), "" },
        { "short discard", kDiscard, cut(discard, 87), "" },
        { "hand shorter than its count", kHandTiles, cut(hand, 23), "" },
        { "short draw", kDrawTile, cut(draw, 11), "" },
        { "short pong called", kPongCalled, cut(ClaimCalledNotice { 2 }.Encode(), 15), "" },
        { "short kong called", kKongCalled, cut(kong_called, 31), "" },
        { "short pong", kPong, cut(pong, 31), "" },
        { "kong of a pong's length", kUpgradedKong, cut(kong, 47), "" },
        { "short flower", kFlowerReplaced, cut(flower, 27), "" },
        { "short status", kPlayerStatus, cut(PlayerStatusNotice { 102, 6 }.Encode(), 19), "" },
        // Chairs that are no chairs of the table.
        { "start chair 4", kPlayerStart, PlayerStartNotice { 100, 4 }.Encode(), "" },
        { "dealer -1", kNewRound, with(round, summary + offsetof(rules::StateSummary, banker), -1), "" },
        { "turn chair 7", kNewRound, with(round, summary + offsetof(rules::StateSummary, current_chair), 7),
          "" },
        { "winner chair 4", kGameResult, with(outcome, offsetof(rules::QuliResultRecord, mj.first_winner), 4),
          "" },
        { "result entry chair 9", kGameResult,
          tabletest::ResultPayload(tabletest::ResultRecord(2), { 0, 9, 2, 3 }), "" },
        { "discard chair -2", kDiscard, with(discard, 4, -2), "" },
        { "hand chair 4", kHandTiles, with(hand, 4, 4), "" },
        { "look answer chair 5", kLookAtHandAnswer, with(look, 12, 5), "" },
        { "draw chair 4", kDrawTile, with(draw, 0, 4), "" },
        { "kong robbable chair 4", kKongCalled, with(kong_called, 4, 4), "" },
        { "pong source chair 4", kPong, with(pong, 16, 4), "" },
        { "kong chair -1", kConcealedKong, with(kong, 12, -1), "" },
        { "flower chair 99", kFlowerReplaced, with(flower, 12, 99), "" },
        // Tiles that are no face where a face must be.
        { "discard of no tile", kDiscard, with(discard, 84, -1), "" },
        { "discard of an unknown tile", kDiscard, with(discard, 84, 200), "" },
        { "hand tile 152", kHandTiles, with(hand, 16, 152), "" },
        { "draw of tile -1", kDrawTile, with(draw, 4, -1), "" },
        { "pong of an unknown tile", kPong, with(pong, 24, 200), "" },
        { "kong replacement 201", kKongOnDiscard, with(kong, 40, 201), "" },
        { "flower 999", kFlowerReplaced, with(flower, 16, 999), "" },
        { "kong called on tile 152", kKongCalled, with(kong_called, 8, 152), "" },
        { "result tile 300", kGameResult, with(outcome, offsetof(rules::QuliResultRecord, mj.tile), 300),
          "" },
        { "result hand tile -5", kGameResult,
          with(outcome, offsetof(rules::QuliResultRecord, hand_ids) + 40, -5), "" },
        { "own dealt tile 152", kNewRound, with(round, offsetof(rules::BriefInfoRecord, hand_ids) + 8, 152),
          "" },
        { "indicator tile 160", kNewRound,
          with(round, summary + offsetof(rules::StateSummary, indicator_tile), 160), "" },
        // Wall positions off the wall (136 tiles).
        { "draw at 136", kDrawTile, with(draw, 8, 136), "" },
        { "kong replacement at -1", kKongOnDiscard, with(kong, 44, -1), "" },
        { "flower replacement at 168", kFlowerReplaced, with(flower, 24, 168), "" },
        { "wall head at 500", kNewRound,
          with(round, summary + offsetof(rules::StateSummary, next_draw_pos), 500), "" },
        // Counts and values beyond their ranges.
        { "hand of 33", kHandTiles, with(HandTilesNotice { 1, 32, {} }.Encode(), 8, 33), "" },
        { "hand of -1", kHandTiles, with(hand, 8, -1), "" },
        { "hand of 2^31-1", kHandTiles, with(hand, 8, 0x7fffffff), "" },
        { "hand count 33 in the new round", kNewRound,
          with(round, offsetof(rules::BriefInfoRecord, hand_counts), 33), "" },
        { "flower count 37", kNewRound, with(round, offsetof(rules::BriefInfoRecord, flower_counts) + 4, 37),
          "" },
        { "die of 7", kNewRound, with(round, summary + offsetof(rules::StateSummary, dice) + 4, 7), "" },
        { "100 seconds to discard", kNewRound,
          with(round, summary + offsetof(rules::StateSummary, wait_seconds), 100), "" },
        { "5 winners", kGameResult, with(outcome, offsetof(rules::QuliResultRecord, mj.winners), 5), "" },
        { "kong kind 3", kKongCalled, with(kong_called, 12, 3), "" },
        { "look answer 2", kLookAtHandAnswer, with(look, 20, 2), "" },
    };
}

} // namespace

TEST(MJNotifyRouter, EveryIdReachesItsHandlerOnlyWithAPayloadInRange)
{
    // Captures log output for the whole test, so it has to exist before the first notice is
    // routed.
    tabletest::RecordingLog log;
    const MessageLimits limits { 4, 136 };
    for (const Delivery& d : deliveries()) {
        // A new recorder and an emptied log for each row keep an earlier refusal or call from
        // satisfying the checks of a later row.
        RecordingHandlers handlers;
        log.lines.clear();
        const RouteResult result = RouteMahjongNotice(d.id, d.payload, limits, handlers);
        if (d.call.empty()) {
            EXPECT_EQ(result, RouteResult::Refused) << d.name;
            EXPECT_TRUE(handlers.calls.empty())
                << d.name << ": " << (handlers.calls.empty() ? "" : handlers.calls[0]);
            // The id in the log line is what ties a refusal to the notice that caused it.
            EXPECT_TRUE(log.Mentions(std::to_string(d.id))) << d.name << ": the refusal is logged";
        } else {
            EXPECT_EQ(result, RouteResult::Handled) << d.name;
            // Must be an ASSERT: it leaves the test when nothing was recorded, before calls[0] is
            // read from an empty vector.
            ASSERT_EQ(handlers.calls.size(), 1u) << d.name;
            EXPECT_EQ(handlers.calls[0], d.call) << d.name;
            EXPECT_TRUE(log.lines.empty()) << d.name;
        }
    }
}

TEST(MJNotifyRouter, TheLimitsAreTheTablesChairCountAndTileTotal)
{
    tabletest::RecordingLog log;
    RecordingHandlers handlers;
    // With three chairs the valid numbers are 0 to 2, so chair 3, accepted in the table above, is
    // now refused and chair 2 passes.
    const MessageLimits three_chairs { 3, 136 };
    EXPECT_EQ(RouteMahjongNotice(229160, DrawNotice { 3, 5, 10 }.Encode(), three_chairs, handlers),
              RouteResult::Refused);
    EXPECT_EQ(RouteMahjongNotice(229160, DrawNotice { 2, 5, 10 }.Encode(), three_chairs, handlers),
              RouteResult::Handled);
    // Position 151 is the last on a wall of 152. The same payload against 136 tiles is refused
    // below, so the bound comes from the limits passed in and is no constant of the router.
    const MessageLimits full_wall { 4, 152 };
    EXPECT_EQ(RouteMahjongNotice(229160, DrawNotice { 2, 5, 151 }.Encode(), full_wall, handlers),
              RouteResult::Handled);
    EXPECT_EQ(RouteMahjongNotice(229160, DrawNotice { 2, 5, 151 }.Encode(), three_chairs, handlers),
              RouteResult::Refused);
    // Four notices were routed and two handled; the refused ones left no call behind.
    EXPECT_EQ(handlers.calls.size(), 2u);
}

TEST(MJNotifyRouter, OtherIdsAreLeftToTheFrameworkUntouched)
{
    tabletest::RecordingLog log;
    RecordingHandlers handlers;
    // 229166 lies among the mahjong numbers without being one of them, so a plain range test on
    // ids would fail here. The empty payload shows that an id the router does not own is passed
    // over before its length matters, and that this is not logged as a refusal.
    for (int id : { 211000, 211030, 201210, 229166, 0, -1 })
        EXPECT_EQ(RouteMahjongNotice(id, {}, MessageLimits {}, handlers), RouteResult::NotMahjong) << id;
    EXPECT_TRUE(handlers.calls.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST(GameMessageNotices, TableClosedReadsItsChairAndChanges)
{
    std::string refusal;
    const auto bytes = TableClosedNotice { 2, 1, -2, -40 }.Encode();
    // Pins the encoded length, because the cut to 27 below tests the edge only if 28 is the full
    // size.
    ASSERT_EQ(bytes.size(), 28u);
    const auto notice = TableClosedNotice::Parse(platform::ByteReader(bytes), MessageLimits {}, refusal);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->chair, 2);
    EXPECT_EQ(notice->forced, 1);
    EXPECT_EQ(notice->score_change, -2);
    EXPECT_EQ(notice->silver_change, -40);
    EXPECT_FALSE(TableClosedNotice::Parse(platform::ByteReader(std::span(bytes).first(27)), MessageLimits {},
                                          refusal));
    // Chair 4 is the first number past the default limits. The reason text has to contain the
    // offending value, so that a log line built from it says what was wrong.
    const auto bad_chair = TableClosedNotice { 4, 1, 0, 0 }.Encode();
    EXPECT_FALSE(TableClosedNotice::Parse(platform::ByteReader(bad_chair), MessageLimits {}, refusal));
    EXPECT_NE(refusal.find('4'), std::string::npos);
}

TEST(GameMessageBodies, DiscardBodiesParseBackAndRefuseWhatTheirCountBelies)
{
    const std::int32_t tiles[] = { 9, 20, 33 };
    const DiscardBody body({ { 101, 3, 12, 1 }, 0, 1, 101, "abc", 1, tiles });
    // The fixed part takes 104 bytes and each tile 4: 104 + 3 * 4 = 116.
    EXPECT_EQ(body.byte_count(), 116u);
    const auto parsed = DiscardBody::Parse(body.bytes());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->tile_count(), 3u);
    EXPECT_EQ(parsed->tile(2), 33);
    // Reading past the count yields -1 instead of running off the list.
    EXPECT_EQ(parsed->tile(3), -1);
    EXPECT_EQ(parsed->machine_id(), "abc");
    EXPECT_EQ(parsed->head().user_id, 101);
    // 115 bytes cut into the third tile although the count still says 3; 103 bytes do not even
    // hold the fixed part.
    EXPECT_FALSE(DiscardBody::Parse(body.bytes().first(115)));
    EXPECT_FALSE(DiscardBody::Parse(body.bytes().first(103)));
    std::vector<std::uint8_t> huge(body.bytes().begin(), body.bytes().end());
    // Offset 100 holds the low byte of the tile count. The body is then lengthened to 104 + 4 * 65
    // = 364 bytes, as long as 65 tiles need, so it is the limit of 64 and not a short length that
    // refuses it.
    huge[100] = 65;
    huge.resize(104 + 4 * 65, 0);
    EXPECT_FALSE(DiscardBody::Parse(huge)) << "more than 64 tiles";
    // The two directions differ: building a body from 70 tiles cuts the list to 64, while parsing
    // a count above 64 refuses the whole body.
    std::vector<std::int32_t> many(70, 5);
    EXPECT_EQ(DiscardBody({ {}, 0, 0, 0, "", 1, many }).tile_count(), 64u) << "the list keeps room for 64";
}
