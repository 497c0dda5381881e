// The scene following the game server's mahjong messages: payload bytes encoded as the server
// sends them, checked by the notification router and handed to the scene's handlers (with the
// configuration steps of the dispatcher), on a whole engine with the generated skins. The
// recording scene shows the calls into the later layers in order.

#include "SceneFixture.h"

#include "../core/MessageRecords.h"
#include "table/core/GameMessages.h"
#include "table/core/MJNotifyRouter.h"

#include <cstring>

namespace scenetest {
namespace {

using table::DiscardNotice;
using table::DrawNotice;
using table::FlowerNotice;
using table::HandTilesNotice;
using table::MeldNotice;
namespace notice = table::game_notice;
namespace option = table::claim_option;

// The dispatcher's steps that touch the table (the new-round and result records go into the
// configuration first), then the scene's handler.
class SceneDispatcher final : public table::IMJNotifyHandlers
{
public:
    SceneDispatcher(table::CMJTableConfig& config, table::IMJTableHandlers& scene)
        : m_config(config), m_scene(scene)
    {
    }
    int OnPlayerStart(const table::PlayerStartNotice&) override { return 0; }
    int OnNewRound(const table::NewRoundNotice& n) override
    {
        m_config.SetTableInfo(n.record);
        return m_scene.OnNewRound();
    }
    int OnGameResult(const table::ResultNotice& n) override
    {
        m_config.SetResult(n.record);
        return m_scene.OnGameResult(n);
    }
    int OnLookAtHandAsk(const table::LookAskNotice&) override { return 0; }
    int OnLookAtHandAnswer(const table::LookAnswerNotice& n) override
    {
        return m_scene.OnLookAtHandAnswer(n);
    }
    int OnDiscard(const DiscardNotice& n) override { return m_scene.OnDiscard(n); }
    int OnHandTiles(const HandTilesNotice& n) override { return m_scene.OnHandTiles(n); }
    int OnDrawTile(const DrawNotice& n) override { return m_scene.OnDrawTile(n); }
    int OnClaimClosed() override { return m_scene.OnClaimClosed(); }
    int OnPongCalled(const table::ClaimCalledNotice& n) override { return m_scene.OnPongCalled(n); }
    int OnChowCalled(const table::ClaimCalledNotice& n) override { return m_scene.OnChowCalled(n); }
    int OnKongCalled(const table::KongCalledNotice& n) override { return m_scene.OnKongCalled(n); }
    int OnPong(const MeldNotice& n) override { return m_scene.OnPong(n); }
    int OnChow(const MeldNotice& n) override { return m_scene.OnChow(n); }
    int OnKong(int id, const MeldNotice& n) override { return m_scene.OnKong(id, n); }
    int OnFlowerReplaced(const FlowerNotice& n) override { return m_scene.OnFlowerReplaced(n); }
    int OnNetworkLost() override { return 0; }
    int OnPlayerStatus(const table::PlayerStatusNotice& n) override { return m_scene.OnPlayerStatus(n); }

private:
    table::CMJTableConfig& m_config;
    table::IMJTableHandlers& m_scene;
};

// Everything of the hand state the messages change, as bytes (the records are plain integers).
struct TableState
{
    std::vector<std::uint8_t> bytes;
    bool operator==(const TableState&) const = default;
};

// Own chair 1 is seat 3; chair 2 sits left (seat 0), chair 3 on top (seat 1), chair 0 right
// (seat 2).
class SceneMessagesTest : public SceneFixture
{
protected:
    table::RouteResult Send(int id, const std::vector<std::uint8_t>& payload)
    {
        return table::RouteMahjongNotice(id, payload, scene->GetMessageLimits(), dispatcher);
    }
    void SendOk(int id, const std::vector<std::uint8_t>& payload)
    {
        ASSERT_EQ(Send(id, payload), table::RouteResult::Handled) << id;
    }
    // A new round dealt by chair 0: the own 13 tiles are the given ids.
    void NewRound(const std::vector<TileId>& own)
    {
        rules::BriefInfoRecord record = tabletest::NewRoundRecord(0);
        for (int c = 0; c < 4; ++c)
            record.hand_counts[c] = c == 0 ? 14 : 13;
        for (int i = 0; i < 32; ++i)
            record.hand_ids[i] = i < static_cast<int>(own.size()) ? own[static_cast<std::size_t>(i)] : -1;
        std::vector<std::uint8_t> bytes(932);
        std::memcpy(bytes.data(), &record, bytes.size());
        SendOk(notice::kNewRound, bytes);
    }
    void HandTiles(int chair, const std::vector<TileId>& ids)
    {
        HandTilesNotice n;
        n.chair = chair;
        n.count = static_cast<int>(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i)
            n.tiles[i] = ids[i];
        SendOk(notice::kHandTiles, n.Encode());
    }
    void Draw(int chair, TileId tile, int wall_position)
    {
        DrawNotice n;
        n.chair = chair;
        n.tile = tile;
        n.wall_position = wall_position;
        SendOk(notice::kDrawTile, n.Encode());
    }
    void Discard(int chair, TileId tile, std::array<std::uint32_t, 4> options = {})
    {
        DiscardNotice n;
        n.chair = chair;
        n.tile = tile;
        n.options = options;
        SendOk(notice::kDiscard, n.Encode());
    }
    static MeldNotice Meld(int chair, int source, TileId claimed, std::array<TileId, 3> hand,
                           TileId replacement = table::kNoTile, int wall_position = -1)
    {
        MeldNotice n;
        n.meld.chair = chair;
        n.meld.source_chair = source;
        n.meld.claimed = claimed;
        n.meld.hand = hand;
        n.meld.replacement = replacement;
        n.wall_position = wall_position;
        return n;
    }
    TableState State()
    {
        TableState st;
        auto add = [&](const auto& rows) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&rows);
            st.bytes.insert(st.bytes.end(), p, p + sizeof rows);
        };
        add(scene->m_wall);
        add(scene->m_hands);
        add(scene->m_rivers);
        add(scene->m_flowers);
        add(scene->m_pending);
        return st;
    }
    int RiverCount(int seat)
    {
        int n = 0;
        for (const table::MJTile& r : scene->m_rivers[static_cast<std::size_t>(seat)])
            n += r.bUsed ? 1 : 0;
        return n;
    }
    int MeldTiles(int seat)
    {
        int n = 0;
        for (const table::MJTile& r : scene->Hand(seat))
            n += r.bUsed && !r.bInHand ? 1 : 0;
        return n;
    }

    SceneDispatcher dispatcher { config, *scene };
    // The own 13 tiles: two 一萬 (0, 9), 二萬 三萬, a run of bamboos, 東 西 南 北.
    const std::vector<TileId> own_tiles { 0, 9, 1, 2, 36, 37, 38, 39, 40, 108, 117, 109, 111 };
};

// A hand from the deal to a pong, a chow, a concealed kong and a flower, message by message.
// Play passes from the left (chair 2) to the own chair, then to the right (chair 0) and the top.
TEST_F(SceneMessagesTest, AHandFollowsTheMessagesAndCallsTheLaterLayersInOrder)
{
    Start();
    scene->record_clock = 0;
    NewRound(own_tiles);
    EXPECT_TRUE(scene->Called("ThrowDice"));
    EXPECT_EQ(scene->Concealed(3).size(), 13u);
    EXPECT_EQ(scene->IsHandRunningFlag(), 1);
    // The deal that follows the dice (the dice are the later layers'): every seat's hand is laid,
    // one seat each half second, and the deal's end asks for the flowers.
    scene->DealAnimation();
    for (int step = 0; step < 8; ++step) {
        ticks.advance(table::kDealStepMs);
        host.OnTimer(engine::EngineHost::kRenderTimerId);
    }
    for (int seat = 0; seat < 3; ++seat)
        EXPECT_EQ(scene->Concealed(seat).size(), seat == 2 ? 14u : 13u) << seat;
    EXPECT_TRUE(scene->Called("RevealFlowers"));

    // The server's own list replaces the dealt tiles (the sort is the tool bar's).
    scene->calls.clear();
    std::vector<TileId> listed = own_tiles;
    std::reverse(listed.begin(), listed.end());
    HandTiles(1, listed);
    EXPECT_EQ(scene->Concealed(3), listed);
    EXPECT_EQ(scene->CallsOf("OnSortButton").size(), 1u);

    // The left draws from wall place 93 and lets 一萬 (18) go; the own chair may pong or win or
    // pass (0b101001): exactly those buttons light, and the clock turns to the own seat.
    scene->calls.clear();
    Draw(2, 200, 93);
    EXPECT_EQ(scene->m_wall[93].bUsed, 0);
    EXPECT_EQ(scene->Hand(0)[0].bUsed, 1);
    ASSERT_EQ(scene->CallsOf("PW_MoveClockHand").size(), 1u);
    EXPECT_EQ(scene->CallsOf("PW_MoveClockHand")[0].substr(scene->CallsOf("PW_MoveClockHand")[0].size() - 2),
              " 0");
    scene->calls.clear();
    Discard(2, 18, { 0, option::kPong | option::kWin | option::kPass, 0, 0 });
    EXPECT_EQ(scene->m_pending[0].bUsed, 1);
    EXPECT_EQ(scene->m_pending[0].nTile, 18);
    EXPECT_EQ(scene->Hand(0)[0].bUsed, 0);
    const std::vector<std::string> discard_calls {
        "KillAutoTimers",        "PlayTileVoice 0 18",    "PW_MoveClockHand 0 6",  "EnableClaimButton 1 1",
        "EnableClaimButton 2 0", "EnableClaimButton 3 0", "EnableClaimButton 4 1", "EnableClaimButton 5 1",
    };
    EXPECT_EQ(scene->calls, discard_calls);
    EXPECT_EQ(scene->ClaimChoice(table::ClaimKind::Pong).count, 2);

    // The own pong: two 一萬 leave the hand for a meld, the pending tile is gone, the clock stays
    // on the own seat and every claim button goes dark.
    scene->calls.clear();
    SendOk(notice::kPong, Meld(1, 2, 18, { 0, 9, table::kNoTile }).Encode(notice::kPong));
    EXPECT_EQ(MeldTiles(3), 3);
    EXPECT_EQ(scene->m_pending[0].bUsed, 0);
    EXPECT_EQ(RiverCount(0), 0);
    const std::vector<TileId> after_pong = scene->Concealed(3);
    EXPECT_EQ(after_pong.size(), 11u);
    EXPECT_EQ(std::count(after_pong.begin(), after_pong.end(), 0) +
                  std::count(after_pong.begin(), after_pong.end(), 9),
              0);
    EXPECT_EQ(scene->CallsOf("PW_MoveClockHand"), std::vector<std::string> { "PW_MoveClockHand 6 6" });
    const std::vector<std::string> dark { "EnableClaimButton 1 0", "EnableClaimButton 2 0",
                                          "EnableClaimButton 3 0", "EnableClaimButton 4 0",
                                          "EnableClaimButton 5 0" };
    EXPECT_EQ(scene->CallsOf("EnableClaimButton"), dark);

    // The own discard of 北 (111) comes back as the server's echo; the right draws and the tile
    // goes into the own river.
    Discard(1, 111);
    EXPECT_EQ(scene->m_pending[3].nTile, 111);
    EXPECT_EQ(scene->Concealed(3).size(), 10u);
    Draw(0, 200, 94);
    EXPECT_EQ(RiverCount(3), 1);
    EXPECT_EQ(scene->m_rivers[3][0].nTile, 111);

    // The right lets 四筒 (75) go and the top chows it: the right's river stays empty.
    Discard(0, 75);
    SendOk(notice::kChow, Meld(3, 0, 75, { 76, 77, table::kNoTile }).Encode(notice::kChow));
    EXPECT_EQ(MeldTiles(1), 3);
    EXPECT_EQ(scene->m_pending[2].bUsed, 0);
    EXPECT_EQ(RiverCount(2), 0);

    // The top discards 中 (112); the left draws: the pending tile moves into the top's river.
    Discard(3, 112);
    Draw(2, 200, 95);
    EXPECT_EQ(RiverCount(1), 1);
    EXPECT_EQ(scene->m_rivers[1][0].nTile, 112);

    // The left lays a concealed kong of 發 with a replacement from wall place 135.
    scene->calls.clear();
    SendOk(notice::kConcealedKong,
           Meld(2, 2, 113, { 120, 127, 134 }, 200, 135).Encode(notice::kConcealedKong));
    EXPECT_EQ(MeldTiles(0), 4);
    EXPECT_EQ(scene->m_wall[135].bUsed, 0);
    EXPECT_EQ(scene->CallsOf("PlayVoice").size(), 1u);
    EXPECT_EQ(scene->CallsOf("PlayVoice 0").size(), 1u);

    // A flower of the left seat, replaced from wall place 134.
    FlowerNotice flower;
    flower.chair = 2;
    flower.flower = 137;
    flower.replacement = 200;
    flower.wall_position = 134;
    SendOk(notice::kFlowerReplaced, flower.Encode());
    EXPECT_EQ(scene->m_flowers[0][0].bUsed, 1);
    EXPECT_EQ(scene->m_flowers[0][0].nTile, 137);
    EXPECT_EQ(scene->m_wall[134].bUsed, 0);

    // The left discards and nobody claims; the own chair draws and the left's river grows.
    Discard(2, 30);
    Draw(1, 45, 96);
    EXPECT_EQ(scene->Hand(3)[0].nTile, 45);
    EXPECT_EQ(RiverCount(0), 1);

    // The table in mid-hand, as drawn through the scene's objects.
    scene->RefreshItems(table::refresh_kind::kAll);
    Run(40);
    Shot("after-messages");

    // The result: the own chair wins on its draw; the hands are laid open and the hand ends.
    scene->calls.clear();
    rules::QuliResultRecord result = tabletest::ResultRecord(1);
    result.mj.tile = 45;
    SendOk(notice::kGameResult, tabletest::ResultPayload(result));
    EXPECT_EQ(scene->IsHandRunningFlag(), 0);
    EXPECT_FALSE(log.Mentions("错误"));
}

// Every id with a short payload, a chair off the table, a tile that is no face, a wall place off
// the wall or a count beyond its list: the router drops it, the scene's state stays as it was
// and no later layer is called.
TEST_F(SceneMessagesTest, MalformedPayloadsLeaveTheSceneUnchanged)
{
    Start();
    NewRound(own_tiles);
    Draw(2, 200, 93);
    Discard(2, 18, { 0, option::kPong | option::kPass, 0, 0 });
    scene->calls.clear();
    const TableState before = State();

    auto with = [](std::vector<std::uint8_t> bytes, std::size_t at, std::int32_t value) {
        if (bytes.size() < at + 4)
            bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    auto shorter = [](std::vector<std::uint8_t> bytes) {
        bytes.pop_back();
        return bytes;
    };
    DrawNotice draw;
    draw.chair = 2;
    draw.tile = 200;
    draw.wall_position = 94;
    DiscardNotice discard;
    discard.chair = 2;
    discard.tile = 20;
    HandTilesNotice tiles;
    tiles.chair = 1;
    tiles.count = 2;
    tiles.tiles[0] = 3;
    tiles.tiles[1] = 4;
    const MeldNotice pong = Meld(1, 0, 18, { 0, 9, table::kNoTile });
    const MeldNotice kong = Meld(3, 3, 108, { 115, 122, 129 }, 200, 136);
    FlowerNotice flower;
    flower.chair = 3;
    flower.flower = 140;
    flower.replacement = 200;
    flower.wall_position = 130;
    std::vector<std::uint8_t> round = tabletest::NewRoundPayload(0);

    struct Case
    {
        const char* what;
        int id;
        std::vector<std::uint8_t> payload;
    };
    const std::vector<Case> cases {
        { "short draw", notice::kDrawTile, shorter(draw.Encode()) },
        { "draw by chair 4", notice::kDrawTile, with(draw.Encode(), 0, 4) },
        { "draw by chair -1", notice::kDrawTile, with(draw.Encode(), 0, -1) },
        { "draw of tile 152", notice::kDrawTile, with(draw.Encode(), 4, 152) },
        { "draw off the wall", notice::kDrawTile, with(draw.Encode(), 8, 136) },
        { "short discard", notice::kDiscard, shorter(discard.Encode()) },
        { "discard by chair 7", notice::kDiscard, with(discard.Encode(), 4, 7) },
        { "discard of tile -1", notice::kDiscard, with(discard.Encode(), 84, -1) },
        { "discard of tile 200", notice::kDiscard, with(discard.Encode(), 84, 200) },
        { "hand tiles counting 33", notice::kHandTiles, with(tiles.Encode(), 8, 33) },
        { "hand tiles counting -1", notice::kHandTiles, with(tiles.Encode(), 8, -1) },
        { "hand tiles beyond the payload", notice::kHandTiles, with(tiles.Encode(), 8, 20) },
        { "hand tiles with tile 999", notice::kHandTiles, with(tiles.Encode(), 16, 999) },
        { "short pong", notice::kPong, std::vector<std::uint8_t>(31) },
        { "pong by chair 9", notice::kPong, with(pong.Encode(notice::kPong), 12, 9) },
        { "pong from chair -2", notice::kPong, with(pong.Encode(notice::kPong), 16, -2) },
        { "pong of tile 300", notice::kPong, with(pong.Encode(notice::kPong), 20, 300) },
        { "short kong", notice::kConcealedKong, std::vector<std::uint8_t>(47) },
        { "kong replaced off the wall", notice::kConcealedKong, kong.Encode(notice::kConcealedKong) },
        { "short flower", notice::kFlowerReplaced, shorter(flower.Encode()) },
        { "flower by chair 5", notice::kFlowerReplaced, with(flower.Encode(), 12, 5) },
        { "flower replaced off the wall", notice::kFlowerReplaced, with(flower.Encode(), 24, 4000) },
        { "short new round", notice::kNewRound, std::vector<std::uint8_t>(931) },
        { "new round dealt by chair 4", notice::kNewRound, with(round, 44, 4) },
        { "new round with die 7", notice::kNewRound, with(round, 92, 7) },
        { "new round with 100 seconds", notice::kNewRound, with(round, 72, 100) },
        { "new round counting 33 tiles", notice::kNewRound, with(round, 196, 33) },
        { "short result", notice::kGameResult, std::vector<std::uint8_t>(2163) },
        { "short claim closed", notice::kPongCalled, std::vector<std::uint8_t>(15) },
        { "kong called by chair 4", notice::kKongCalled, with(std::vector<std::uint8_t>(32), 0, 4) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Send(c.id, c.payload), table::RouteResult::Refused) << c.what;
        EXPECT_TRUE(State() == before) << c.what;
        EXPECT_TRUE(scene->calls.empty()) << c.what << ": " << (scene->calls.empty() ? "" : scene->calls[0]);
    }
    // Play goes on: the next good message is followed.
    Draw(1, 46, 94);
    EXPECT_EQ(scene->Hand(3)[0].nTile, 46);
}

// More tiles than the own hand has places (a hand of 32 ids): the copy stops at the last free
// concealed place, the meld records keep their tiles.
TEST_F(SceneMessagesTest, AHandListLongerThanTheFreePlacesIsClamped)
{
    Start();
    NewRound(own_tiles);
    Discard(2, 18);
    SendOk(notice::kPong, Meld(1, 2, 18, { 0, 9, table::kNoTile }).Encode(notice::kPong));
    std::vector<TileId> many;
    for (int i = 0; i < 32; ++i)
        many.push_back(40 + i);
    HandTiles(1, many);
    const std::vector<TileId> concealed = scene->Concealed(3);
    EXPECT_EQ(concealed.size(), 14u);
    EXPECT_EQ(MeldTiles(3), 3);
    EXPECT_TRUE(log.Mentions("手牌超过"));
    EXPECT_TRUE(std::equal(concealed.begin(), concealed.end(), many.begin()));
}

} // namespace
} // namespace scenetest

namespace scenetest {
namespace {

class MessageEdgeTest : public SceneMessagesTest
{
protected:
    const std::vector<TileId> own { 0, 9, 1, 2, 36, 37, 38, 39, 40, 108, 117, 109, 111 };
};

// With word 108 set, a discard no one may claim closes the claim window at once; when the local
// player is next (chair 2, on the left, plays before the own chair) its clock is set to 1 second.
TEST_F(MessageEdgeTest, WordOneHundredEightClosesAnUnclaimableDiscard)
{
    Start();
    NewRound(own);
    const struct
    {
        int word108, chair;
        std::array<std::uint32_t, 4> options;
        int window, seconds;
    } cases[] = {
        { 1, 2, {}, 0, 1 },                 // the own turn next: one second
        { 1, 3, {}, 0, -1 },                // another next: the claim seconds
        { 1, 2, { 0, 0x21, 0, 0 }, 1, -1 }, // the own chair may claim: the window stays
        { 0, 2, {}, 1, -1 },                // without the word: the window stays
    };
    const int claim_seconds = config.GetClaimSeconds();
    ASSERT_GT(claim_seconds, 1);
    for (const auto& c : cases) {
        config.Block().summary.any_chair_mark1 = c.word108;
        Discard(c.chair, 20, c.options);
        EXPECT_EQ(scene->IsClaimWindowOpen(), c.window) << c.word108 << " " << c.chair;
        EXPECT_EQ(scene->GetSeconds(), c.seconds < 0 ? claim_seconds : c.seconds)
            << c.word108 << " " << c.chair;
    }
}

// The own draw shown by the local client's own drawing: the server's 229160 for it changes
// nothing; 229197 adds 3 seconds to the clock instead of setting them.
TEST_F(MessageEdgeTest, TheOwnEchoedDrawChangesNothingAndAConcealedKongAddsThreeSeconds)
{
    Start();
    NewRound(own);
    scene->Hand(3)[0].nTile = 50;
    scene->Hand(3)[0].bUsed = 1;
    scene->Hand(3)[0].bInHand = 1;
    const TableState before = State();
    Draw(1, 50, 60);
    EXPECT_EQ(State(), before);

    scene->SetSeconds(5);
    SendOk(notice::kConcealedKong,
           Meld(3, 3, 113, { 120, 127, 134 }, 200, 70).Encode(notice::kConcealedKong));
    EXPECT_EQ(scene->GetSeconds(), 8);
}

// The result's sounds: 29106 when no one won; a winner's picture plays 29107 and the running
// client adds the winner's voice hu1.
TEST_F(MessageEdgeTest, TheResultPlaysTheNoWinnerSoundOrTheWinnersSoundAndVoice)
{
    Start();
    for (int winner : { -1, 3 }) {
        NewRound(own);
        table_host.sounds.clear();
        scene->calls.clear();
        rules::QuliResultRecord record = tabletest::ResultRecord(winner);
        SendOk(notice::kGameResult, tabletest::ResultPayload(record));
        auto played = [&](int id) {
            return std::count_if(table_host.sounds.begin(), table_host.sounds.end(),
                                 [&](const auto& s) { return s.first == id; });
        };
        EXPECT_EQ(played(29106), winner < 0 ? 1 : 0) << winner;
        EXPECT_EQ(played(29107), winner < 0 ? 0 : 1) << winner;
        const std::string voice = "PlayVoice " + std::to_string(scene->ChairToSeat(3)) + " hu1";
        EXPECT_EQ(scene->Called(voice), winner == 3) << winner;
    }
}

} // namespace
} // namespace scenetest
