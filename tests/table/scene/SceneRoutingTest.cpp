// The scene's engine events and timers: button codes end auto-play before their operation, the
// events whose data the scene keeps answer 0, the clock's stall report goes round the chairs
// from the dealer, the wind marks start at the dealer's seat, and a restore rebuilds the table in
// its fixed order.

#include "SceneFixture.h"

#include "../core/MessageRecords.h"
#include "engine/EventData.h"

#include <cstring>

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

// The state a reconnect finds: the own 13 tiles in the configuration, out of order.
TEST_F(SceneRoutingTest, ARestoreReportsRebuildsInOrderAndSortsTheOwnHand)
{
    Start();
    rules::BriefInfoRecord record = tabletest::NewRoundRecord(2);
    const TileId own[] = { 40, 3, 120, 12, 0, 77, 30, 108, 5, 61, 9, 90, 33 };
    record.handCounts[1] = 13;
    for (int i = 0; i < 32; ++i)
        record.handIds[i] = i < 13 ? own[i] : -1;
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

    // An onlooker sends no status.
    table_host.look_on = 1;
    scene->calls.clear();
    scene->RestoreTable();
    EXPECT_FALSE(scene->Called("SendPlayerStatus 1"));
    EXPECT_TRUE(scene->Called("StartClock"));
}

} // namespace
} // namespace scenetest
