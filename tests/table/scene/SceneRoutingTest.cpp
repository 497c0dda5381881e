// The scene's engine events and timers: button codes end auto-play before their operation, the
// events whose data the scene keeps answer 0, the clock's stall report goes round the chairs
// from the dealer, the wind marks start at the dealer's seat, and a restore rebuilds the table in
// its fixed order; claim buttons light and dim, the note board follows the cursor, the dealer's
// mark reaches its plate.

#include "SceneFixture.h"

#include "../core/MessageRecords.h"
#include "engine/core/EventData.h"
#include "engine/entities/TextEntity.h"
#include "engine/mouse/MouseState.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace scenetest {
namespace {

class SceneRoutingTest : public SceneFixture
{
protected:
    int Post(std::int32_t code)
    {
        engine::EventData none;
        return scene->OnEngineEvent(code, none, 0);
    }
};

TEST_F(SceneRoutingTest, ButtonCodesEndAutoPlayBeforeTheirOperation)
{
    Start();
    const struct
    {
        std::int32_t code;
        const char* call;
    } cases[] = {
        { 210021, "OnStartButton" },  { 210022, "RequestLookAtHand" }, { 210028, "ToggleMusic" },
        { 210029, "NextSkin" },       { 210030, "OnSortButton" },      { 210031, "ToggleAutoPlay" },
        { 210032, "ToggleAutoPlay" }, { 210033, "ToggleAutoPlay" },    { 210035, "SaveScreenshot" },
    };
    for (const auto& c : cases) {
        scene->calls.clear();
        scene->SetAutoPlayState(3);
        EXPECT_EQ(Post(c.code), 1) << c.code;
        EXPECT_EQ(scene->GetAutoPlayState(), 0) << c.code;
        EXPECT_EQ(scene->calls, std::vector<std::string> { c.call }) << c.code;
    }
    // The spare code and the hover sound leave auto-play on.
    scene->SetAutoPlayState(3);
    EXPECT_EQ(Post(210036), 1);
    EXPECT_EQ(Post(210034), 1);
    EXPECT_EQ(scene->GetAutoPlayState(), 3);
}

TEST_F(SceneRoutingTest, EventsWhoseDataTheSceneKeepsAnswerZero)
{
    Start();
    for (std::int32_t code : { 210038, 210051, 210052, 210058 })
        EXPECT_EQ(Post(code), 0) << code;
    for (std::int32_t code : { 210021, 210003, 210100 })
        EXPECT_EQ(Post(code), 1) << code;
}

// Dealer chair 2 at a table of four, own chair 1: with the clock standing at 0 the stall is
// reported by chair 2 at 30 s, 3 at 40, 0 at 50, the own chair at 60 and chair 2 again at 70.
TEST_F(SceneRoutingTest, TheStallReportGoesRoundTheChairsFromTheDealer)
{
    Start();
    scene->SetSeconds(0);
    std::vector<int> reported_at;
    for (int second = 1; second <= 80; ++second) {
        scene->calls.clear();
        scene->OnTimer(services.clock_timer);
        if (scene->Called("SendTableStalled"))
            reported_at.push_back(second);
    }
    EXPECT_EQ(reported_at, std::vector<int> { 60 });
    // Another timer id is no clock tick.
    scene->calls.clear();
    scene->OnTimer(services.clock_timer + 1);
    EXPECT_TRUE(scene->calls.empty());
}

TEST_F(SceneRoutingTest, WindMarksStartAtTheDealersSeatAndFollowThePlay)
{
    Start();
    scene->PlaceWindMarks();
    // Dealer chair 2 sits at seat 0; play goes 0, 3, 2, 1.
    const int seats[] = { 0, 3, 2, 1 };
    for (int k = 0; k < 4; ++k) {
        engine::Entity* mark = Entity(scene->WindMark(k));
        ASSERT_NE(mark, nullptr);
        const engine::Point at = scene->GetSeatMarkPoint(seats[k]);
        EXPECT_EQ(mark->GetState().x, at.x) << k;
        EXPECT_EQ(mark->GetState().y, at.y) << k;
        EXPECT_TRUE(mark->GetShown()) << k;
    }
}

TEST_F(SceneRoutingTest, ClaimButtonsLightAndDim)
{
    Start();
    using namespace engine::mouse_event;
    engine::ControlRecord* pong = scene->ClaimButton(static_cast<int>(table::ClaimKind::Pong));
    ASSERT_NE(pong, nullptr);
    engine::Entity* sprite = Entity(pong->GetEntityId());
    ASSERT_NE(sprite, nullptr);
    scene->EnableClaimButton(static_cast<int>(table::ClaimKind::Pong), 1);
    EXPECT_DOUBLE_EQ(sprite->GetAlpha(), 0.8);
    EXPECT_EQ(HandlerCode(pong, kEnter), 210034);
    EXPECT_NE(HandlerCode(pong, kClick), 0);
    EXPECT_TRUE(scene->IsClaimButtonLit(table::ClaimKind::Pong));
    scene->ClaimChoice(table::ClaimKind::Pong).offered = 1;
    scene->EnableClaimButton(static_cast<int>(table::ClaimKind::Pong), 0);
    EXPECT_DOUBLE_EQ(sprite->GetAlpha(), 0.3);
    for (int kind : { kEnter, kLeave, kLeftPress, kLeftRelease, kClick })
        EXPECT_EQ(HandlerCode(pong, kind), 0) << kind;
    EXPECT_FALSE(scene->IsClaimButtonLit(table::ClaimKind::Pong));
    // Dimming is not withdrawing: the record keeps the offer, which a queued claim is sent from.
    EXPECT_EQ(scene->ClaimChoice(table::ClaimKind::Pong).offered, 1);
    // Lighting it again brings the hover sound and the click back.
    scene->EnableClaimButton(static_cast<int>(table::ClaimKind::Pong), 1);
    EXPECT_EQ(HandlerCode(pong, kEnter), 210034);
    EXPECT_NE(HandlerCode(pong, kClick), 0);
}

TEST_F(SceneRoutingTest, TheNoteBoardShowsTheLabelAtTheCursorAndHides)
{
    Start();
    MoveTo(300, 400);
    engine::EventData label = engine::EventData::Owned(std::make_unique<std::string>("排序"));
    EXPECT_EQ(scene->OnEngineEvent(210051, label, 0), 0);
    engine::Entity* board = Entity(scene->NoteBoard());
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->GetShown());
    const engine::FrameRect note = scene->GetFrameRect(scene->Common().note, 0);
    ASSERT_GT(note.height, 0);
    EXPECT_EQ(board->GetState().x, 300);
    EXPECT_EQ(board->GetState().y, 400 - note.height / 2);
    engine::EventData none;
    EXPECT_EQ(scene->OnEngineEvent(210052, none, 0), 0);
    EXPECT_FALSE(board->GetShown());
}

TEST_F(SceneRoutingTest, TheDealersMarkTakesTheFirstFreeIconOfItsPlate)
{
    Start();
    scene->SetSeatPlateBuff(0, table::CMJTableScene::kDealerBuff);
    const table::SeatPlate& plate = scene->Plate(0);
    EXPECT_EQ(plate.buffs[0], table::CMJTableScene::kDealerBuff);
    EXPECT_TRUE(Entity(plate.icons[0])->GetShown());
    for (int i = 1; i < table::SeatPlate::kSlots; ++i)
        EXPECT_FALSE(Entity(plate.icons[static_cast<std::size_t>(i)])->GetShown()) << i;
    EXPECT_EQ(scene->Buff(1).name, "庄家");
    scene->ResetTurnState();
    EXPECT_FALSE(Entity(plate.icons[0])->GetShown());
}

// The name on a seat's plate as drawn: how many of its pixels are yellow and how many white.
struct NameInk
{
    int yellow { 0 };
    int white { 0 };
};

NameInk PlateInk(engine::Entity* plate)
{
    NameInk ink;
    const engine::TextCanvas* canvas = plate ? engine::TextEntity(*plate).Canvas() : nullptr;
    if (!canvas)
        return ink;
    for (std::uint32_t pixel : canvas->pixels) {
        const int b = static_cast<int>(pixel & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF);
        const int r = static_cast<int>((pixel >> 16) & 0xFF), a = static_cast<int>(pixel >> 24);
        if (a == 0 || r < 200 || g < 200)
            continue;
        if (b < 80)
            ++ink.yellow;
        else if (b > 200)
            ++ink.white;
    }
    return ink;
}

// A player who presses start, and everybody at a new hand, has a yellow name on the plate at
// once; the result turns the names white again.
TEST_F(SceneRoutingTest, ReadyNamesTurnYellowOnTheirPlatesAtOnce)
{
    Start();
    auto expect_names = [&](const std::array<bool, 4>& yellow, const char* when) {
        for (int seat = 0; seat < 4; ++seat) {
            const NameInk ink = PlateInk(Entity(scene->Plate(seat).plane));
            if (yellow[static_cast<std::size_t>(seat)]) {
                EXPECT_GT(ink.yellow, 20) << when << ", seat " << seat;
                EXPECT_EQ(ink.white, 0) << when << ", seat " << seat;
            } else {
                EXPECT_GT(ink.white, 20) << when << ", seat " << seat;
                EXPECT_EQ(ink.yellow, 0) << when << ", seat " << seat;
            }
        }
    };
    expect_names({ false, false, false, false }, "at the start");

    const int chair = 3;
    const int seat = painter.ChairToSeat(chair);
    ASSERT_GE(seat, 0);
    EXPECT_EQ(painter.SetReady(chair), 0); // the start notice of chair 3
    std::array<bool, 4> ready {};
    ready[static_cast<std::size_t>(seat)] = true;
    expect_names(ready, "after chair 3 pressed start");

    painter.ResetForNewRound(); // a new hand
    expect_names({ true, true, true, true }, "at a new hand");

    // The result ends everyone's readiness: the names turn white again and stay so after 确定.
    rules::QuliResultRecord record = tabletest::ResultRecord(-1);
    const std::vector<std::uint8_t> bytes = tabletest::ResultPayload(record);
    ASSERT_TRUE(config.SetResult(bytes));
    table::ResultNotice result;
    result.record = bytes;
    scene->OnGameResult(result);
    expect_names({ false, false, false, false }, "at the result");
    services.running = 0;
    scene->ResetAfterHand();
    expect_names({ false, false, false, false }, "after the hand");
}

// The centre panel's texts after the deal and after a restore (the scene's DrawCentreTexts): the
// wind marks, the banker mark on the dealer's plate only, once however often they are drawn, and
// the info panel shown.
TEST_F(SceneRoutingTest, TheCentreTextsMarkTheDealersSeatOnce)
{
    Start();
    for (int round = 0; round < 2; ++round)
        scene->RedrawBankerInfo();
    // Dealer chair 2 sits at seat 0.
    for (int seat = 0; seat < 4; ++seat) {
        const table::SeatPlate& plate = scene->Plate(seat);
        const auto marks =
            std::count(plate.buffs.begin(), plate.buffs.end(), table::CMJTableScene::kDealerBuff);
        EXPECT_EQ(marks, seat == 0 ? 1 : 0) << "seat " << seat;
        EXPECT_EQ(static_cast<bool>(Entity(plate.icons[0])->GetShown()), seat == 0) << "seat " << seat;
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(Entity(scene->WindMark(k))->GetShown()) << k;
    engine::Entity* info = Entity(scene->InfoPanel());
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->GetShown());
}

// The state a reconnect finds: the own 13 tiles in the configuration, out of order.
TEST_F(SceneRoutingTest, ARestoreReportsRebuildsInOrderAndSortsTheOwnHand)
{
    Start();
    rules::BriefInfoRecord record = tabletest::NewRoundRecord(2);
    const TileId own[] = { 40, 3, 120, 12, 0, 77, 30, 108, 5, 61, 9, 90, 33 };
    record.hand_counts[1] = 13;
    for (int i = 0; i < 32; ++i)
        record.hand_ids[i] = i < 13 ? own[i] : -1;
    std::vector<std::uint8_t> bytes(932);
    std::memcpy(bytes.data(), &record, bytes.size());
    ASSERT_TRUE(config.SetTableInfo(bytes));
    scene->calls.clear();
    scene->RestoreTable();

    std::vector<std::string> order;
    for (const std::string& c : scene->calls)
        if (c == "SendPlayerStatus 1" || c == "KillAutoTimers" || c == "BeginTurn" ||
            c == "DrawCentreTexts" || c == "StartClock")
            order.push_back(c);
    EXPECT_EQ(order, (std::vector<std::string> { "SendPlayerStatus 1", "KillAutoTimers", "BeginTurn",
                                                 "DrawCentreTexts", "StartClock" }));
    // Records run from the right end of the row: kinds fall along the records, rise on screen.
    std::vector<TileId> concealed = scene->Concealed(3);
    std::vector<int> kinds;
    for (TileId t : concealed)
        kinds.push_back(scene->GetTileKind(t));
    EXPECT_TRUE(std::is_sorted(kinds.rbegin(), kinds.rend())) << ::testing::PrintToString(concealed);
    std::sort(concealed.begin(), concealed.end());
    std::vector<TileId> dealt(std::begin(own), std::end(own));
    std::sort(dealt.begin(), dealt.end());
    EXPECT_EQ(concealed, dealt);
    EXPECT_EQ(scene->IsHandRunningFlag(), 1);

    // The own chair still has to discard: its first tile is the drawn one and stays apart.
    record.summary.status = static_cast<std::int32_t>(table::CMJTableConfig::kStateDiscardDue);
    record.summary.current_chair = 1;
    record.hand_counts[1] = 14;
    record.hand_ids[13] = 134;
    std::memcpy(bytes.data(), &record, bytes.size());
    ASSERT_TRUE(config.SetTableInfo(bytes));
    scene->RestoreTable();
    EXPECT_EQ(scene->Hand(3)[0].nTile, own[0]);
    EXPECT_EQ(scene->Hand(3)[0].bUsed, 1);
    std::vector<int> rest;
    for (int i = 1; i < 14; ++i)
        rest.push_back(scene->GetTileKind(scene->Hand(3)[static_cast<std::size_t>(i)].nTile));
    EXPECT_TRUE(std::is_sorted(rest.rbegin(), rest.rend()));

    // An onlooker sends no status.
    table_host.look_on = 1;
    scene->calls.clear();
    scene->RestoreTable();
    EXPECT_FALSE(scene->Called("SendPlayerStatus 1"));
    EXPECT_TRUE(scene->Called("StartClock"));
}

} // namespace
} // namespace scenetest

namespace scenetest {
namespace {

// ---- The scene core's behaviours, one case each ----

class SceneCoreTest : public SceneFixture
{
protected:
    int Post(std::int32_t code, engine::EventData data = {}) { return scene->OnEngineEvent(code, data, 0); }
};

// Events 210040 to 210047 write "111" (the first four) or "222" (the last four) to the chat pane.
TEST_F(SceneCoreTest, SpareAnimationCodesWriteTheirChatLines)
{
    Start();
    for (std::int32_t code = 210040; code <= 210047; ++code) {
        services.chat.clear();
        EXPECT_EQ(Post(code), 1) << code;
        EXPECT_EQ(services.chat, std::vector<std::string> { code < 210044 ? "111\r\n" : "222\r\n" }) << code;
    }
}

// RefreshItems of a kind updates the display items of that kind and of kind 100, no others (so
// kind 100 itself updates only the items of kind 100).
TEST_F(SceneCoreTest, RefreshItemsUpdatesOnlyTheItemsOfItsKindAndOfKind100)
{
    Start();
    struct Item
    {
        int kind;
        bool updated_by_3;
        bool updated_by_100;
    } items[] = { { 3, true, false }, { 100, true, true }, { 5, false, false }, { 1, false, false } };
    std::vector<engine::Entity*> entities;
    for (const Item& item : items) {
        engine::Entity* e = scene->CreateSprite(2, 0, 0, 0, 0, 0, 10, 10, "", 0);
        ASSERT_NE(e, nullptr);
        scene->AddDisplayItem(e->GetId(), item.kind);
        entities.push_back(e);
    }
    for (int refresh : { 3, 100 }) {
        for (engine::Entity* e : entities)
            e->MarkDirty();
        scene->RefreshItems(refresh);
        for (std::size_t i = 0; i < entities.size(); ++i) {
            const bool expected = refresh == 3 ? items[i].updated_by_3 : items[i].updated_by_100;
            EXPECT_EQ(!entities[i]->IsDirty(), expected) << "kind " << items[i].kind << " by " << refresh;
        }
    }
}

// The picture cells of the buttons: the claim sheet's 40-pixel cells in the order 碰 杠 吃 胡 过,
// the tool strip's 30-pixel cells 2 to 5 for 音乐 换肤 排序 托管, nothing for any other code.
TEST_F(SceneCoreTest, ButtonPictureCells)
{
    Start();
    const struct
    {
        std::int32_t code;
        int x, size;
        bool claim;
    } cases[] = {
        { 210024, 0, 40, true },   { 210025, 40, 40, true },   { 210023, 80, 40, true },
        { 210026, 120, 40, true }, { 210027, 160, 40, true },  { 210028, 60, 30, false },
        { 210029, 90, 30, false }, { 210030, 120, 30, false }, { 210031, 150, 30, false },
    };
    const std::int32_t claim_sheet = scene->GetButtonImageRect(210024).image;
    const std::int32_t tool_strip = scene->GetButtonImageRect(210028).image;
    EXPECT_NE(claim_sheet, 0);
    EXPECT_NE(tool_strip, 0);
    EXPECT_NE(claim_sheet, tool_strip);
    for (const auto& c : cases) {
        const engine::FrameRect r = scene->GetButtonImageRect(c.code);
        EXPECT_EQ(r.image, c.claim ? claim_sheet : tool_strip) << c.code;
        EXPECT_EQ(r.x, c.x) << c.code;
        EXPECT_EQ(r.y, 0) << c.code;
        EXPECT_EQ(r.width, c.size) << c.code;
        EXPECT_EQ(r.height, c.size) << c.code;
    }
    for (std::int32_t code : { 210035, 210021, 0 }) {
        const engine::FrameRect r = scene->GetButtonImageRect(code);
        EXPECT_EQ(r.image, 0) << code;
        EXPECT_EQ(r.x + r.y + r.width + r.height, 0) << code;
    }
}

// The cursor entering a claim-style button: the hover sound, and the button from its resting
// alpha 0.8 to full opacity.
TEST_F(SceneCoreTest, HoverOverAClaimStyleButtonLightsItFully)
{
    Start();
    engine::ControlRecord* start = scene->StartButton();
    ASSERT_NE(start, nullptr);
    engine::Entity* entity = Entity(start->GetEntityId());
    ASSERT_NE(entity, nullptr);
    EXPECT_DOUBLE_EQ(entity->GetAlpha(), 0.8);
    table_host.sounds.clear();
    engine::MouseState state;
    state.hovered_control = start->GetId();
    EXPECT_EQ(Post(210034, engine::EventData::BorrowedAs(&state)), 1);
    EXPECT_DOUBLE_EQ(entity->GetAlpha(), 1.0);
    EXPECT_EQ(table_host.sounds, (std::vector<std::pair<int, std::uint32_t>> { { 29011, 1 } }));
}

// An onlooker's start state: the look-at-hand button and no start button, and the automatic-play
// setting presses nothing.
TEST_F(SceneCoreTest, AnOnlookerStartsWithTheLookButtonOnly)
{
    {
        std::ofstream ini(services.ini);
        ini << "[AI]\nbn_Robot=1\n";
    }
    table_host.look_on = 1;
    Start();
    scene->calls.clear();
    scene->OnStart2();
    EXPECT_EQ(Entity(scene->LookButton()->GetEntityId())->GetShown(), 1);
    EXPECT_EQ(Entity(scene->StartButton()->GetEntityId())->GetShown(), 0);
    EXPECT_FALSE(scene->Called("OnStartButton"));
    EXPECT_FALSE(scene->Called("ToggleAutoPlay"));
}

} // namespace
} // namespace scenetest
