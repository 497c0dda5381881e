// The mahjong dispatcher inside the real frame window with a real chat pane: every mahjong id
// reaches the scene after the dispatcher's own steps, in their order; the look-at-hand, forced-
// exit and lost-connection handling; other ids go to the framework; malformed payloads of every
// id change nothing at all.
#include "../../client/FrameFixture.h"
#include "../core/MessageRecords.h"
#include "NetFixtures.h"
#include "rules/LogicRecords.h"
#include "table/core/CQuliSeatPainter.h"
#include "table/net/CQuliGameNotify.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace table;
using namespace nettest_table;
using client_test::le_ints;
using client_test::wait_until;

namespace {

using Calls = std::vector<std::string>;

// Joins the frame's app with the mahjong host, so that the window, the dispatcher and the
// recorders write into one list of calls.
class MJFrameApp : public MJHostApp<client_test::FrameApp>
{
public:
    // Answers Ok at once, so a handler that shows the box runs on to its next step without a user.
    client::BoxAnswer ShowPlainMessageBox(const std::string& text, client::BoxKind) override
    {
        calls.push_back("plain-box " + text);
        return client::BoxAnswer::Ok;
    }
};

// Writes down the call and then does the real work, so tests can check the order of the steps and
// also the stored values.
class RecordingConfig : public CQuliTableConfig
{
public:
    RecordingConfig(ITableHost& host, Calls& calls) : CQuliTableConfig(host), m_calls(calls) {}
    // The entry is made before the record is examined. A call that the base class would refuse
    // still shows up, which lets the test of malformed payloads prove that the dispatcher did not
    // even get this far.
    bool SetTableInfo(std::span<const std::uint8_t> record) override
    {
        m_calls.emplace_back("config-new-round");
        return CQuliTableConfig::SetTableInfo(record);
    }
    bool SetResult(std::span<const std::uint8_t> record) override
    {
        m_calls.emplace_back("config-result");
        return CQuliTableConfig::SetResult(record);
    }

private:
    Calls& m_calls;
};

class RecordingPainter : public CQuliSeatPainter
{
public:
    RecordingPainter(ITableHost& host, Calls& calls) : CQuliSeatPainter(host), m_calls(calls) {}
    // The chair number goes into the entry, while the real painter still sets the mark on the seat
    // that belongs to that chair.
    int SetReady(int chair) override
    {
        m_calls.push_back("painter-ready " + std::to_string(chair));
        return CQuliSeatPainter::SetReady(chair);
    }
    void ResetForNewRound() override
    {
        m_calls.emplace_back("painter-new-round");
        CQuliSeatPainter::ResetForNewRound();
    }

private:
    Calls& m_calls;
};

// Takes the place of the game's scene. Each handler turns its notice into one line with a telling
// value, enough to see that the payload was decoded and reached the right handler.
class RecordingScene final : public IMJTableHandlers
{
public:
    explicit RecordingScene(Calls& calls) : m_calls(calls) {}
    // The bounds for checking payloads. The malformed cases below use chair 4 and wall position
    // 136, the first values outside them.
    MessageLimits GetMessageLimits() const override { return { 4, 136 }; }
    // While set, the hand's notifications wait in the dispatcher (a deal runs).
    bool holds { false };
    bool deals_at_new_round { false }; // a new round starts holding, as the scene's deal does
    // Each handler call's age, as BeginNotice told it.
    std::vector<std::uint32_t> ages;
    int ended { 0 };
    // The dispatcher asks this to decide between delivering and keeping a notification, so a test
    // opens and closes a deal simply by setting `holds`.
    bool HoldsNotices() const override { return holds; }
    void BeginNotice(std::uint32_t age_ms) override { ages.push_back(age_ms); }
    void EndNotice() override { ++ended; }
    // The hold begins inside the handler, as in a real deal. The dispatcher must therefore ask
    // again after each notification it replays, or the rest would run into the new deal.
    int OnNewRound() override
    {
        holds = holds || deals_at_new_round;
        return add("scene-new-round");
    }
    int OnGameResult(const ResultNotice& n) override
    {
        return add("scene-result " + std::to_string(n.winner_chair));
    }
    int OnFlowerReplaced(const FlowerNotice& n) override
    {
        return add("scene-flower " + std::to_string(n.flower));
    }
    int OnDiscard(const DiscardNotice& n) override { return add("scene-discard " + std::to_string(n.tile)); }
    int OnDrawTile(const DrawNotice& n) override { return add("scene-draw " + std::to_string(n.tile)); }
    int OnClaimClosed() override { return add("scene-claim-closed"); }
    int OnPong(const MeldNotice& n) override { return add("scene-pong " + std::to_string(n.meld.chair)); }
    int OnPongCalled(const ClaimCalledNotice& n) override
    {
        return add("scene-pong-called " + std::to_string(n.chair));
    }
    int OnChow(const MeldNotice& n) override { return add("scene-chow " + std::to_string(n.meld.chair)); }
    int OnChowCalled(const ClaimCalledNotice& n) override
    {
        return add("scene-chow-called " + std::to_string(n.chair));
    }
    int OnKongCalled(const KongCalledNotice& n) override
    {
        return add("scene-kong-called " + std::to_string(n.kind));
    }
    // The three kinds of kong share this handler, so the id is recorded as well; without it a
    // mix-up between 229195, 229197 and 229199 would go unnoticed.
    int OnKong(int id, const MeldNotice& n) override
    {
        return add("scene-kong " + std::to_string(id) + " " + std::to_string(n.meld.chair));
    }
    int OnHandTiles(const HandTilesNotice& n) override
    {
        return add("scene-hand " + std::to_string(n.count));
    }
    int OnLookAtHandAnswer(const LookAnswerNotice& n) override
    {
        return add("scene-look-answer " + std::to_string(n.allowed));
    }
    int OnPlayerStatus(const PlayerStatusNotice& n) override
    {
        return add("scene-status " + std::to_string(n.status));
    }

private:
    int add(std::string call)
    {
        m_calls.push_back(std::move(call));
        return 0;
    }
    Calls& m_calls;
};

// The table view's end of game is the turn clock stopping.
class ClockView : public client_test::RecordingTableView
{
public:
    explicit ClockView(Calls& calls) : m_calls(calls) {}
    // The entry comes first and the base class still ends its game, so the view's own state stays
    // true to what the test has done.
    void EndGame() override
    {
        m_calls.emplace_back("stop-clock");
        RecordingTableView::EndGame();
    }

private:
    Calls& m_calls;
};

class ChatFrame : public client_test::TestFrame
{
public:
    ChatFrame(client::CGameApp& app, Calls& calls) : TestFrame(app), m_calls(calls) {}
    // Records the line and passes it on, so a chat message is visible in the order of calls and
    // also goes its normal way through the frame.
    bool show_chat_text(const std::string& text) override
    {
        m_calls.push_back("chat " + text);
        return TestFrame::show_chat_text(text);
    }

private:
    Calls& m_calls;
};

// Wraps a result record with the given winner's chair in the form the dispatcher receives. The
// tests also pass -1, which is accepted as valid.
std::vector<std::uint8_t> result_payload(int winner)
{
    return tabletest::ResultPayload(tabletest::ResultRecord(winner));
}

// The dispatcher's type is a parameter, so CMJGameNotify and the CQuliGameNotify used by most
// tests run with the same frame, recorders and clock.
template <typename Notify> class DispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client_test::app();
        m_app.program = m_folders.program();
        m_app.data = m_folders.data();
        m_app.connection = &m_connect;
        m_app.notify = &m_notify;
        ASSERT_TRUE(client_test::seat_app(m_app, client_test::four_seats()));
        m_app.SetStandalone(1); // no lobby: the watchdog must not end the event loops
        // Must equal the connection id that deliver() puts into its block.
        m_connect.SetConnId(42);
        m_frame = std::make_unique<ChatFrame>(m_app, m_app.calls);
        ASSERT_TRUE(m_frame->OnCreate());
        m_app.SetMainFrame(m_frame.get());
        m_chat = std::make_unique<client::CGameChatView>(147);
        m_chat->OnInitialUpdate();
        m_frame->chat_view = m_chat.get();
        m_view = std::make_unique<ClockView>(m_app.calls);
        m_frame->table_view = m_view.get();
        // The player sits on chair 1. This is why the dealt tiles and the held draw below are
        // addressed to that chair.
        m_host.chair = 1;
        m_host.config = &m_config;
        // Host and app share one configuration, so the painter, which works through the host, and
        // the dispatcher see the same record.
        m_app.config = &m_config;
        m_app.painter = &m_painter;
        m_app.handlers = &m_scene;
    }
    void TearDown() override
    {
        // The frame holds plain pointers to the chat pane and the table view. Both are declared
        // after it and would be destroyed before it, so the frame has to go first.
        m_frame.reset();
        m_app.StopCommThread();
    }

    // The message through the frame, as the socket thread hands it over.
    void deliver(std::int32_t id, const std::vector<std::uint8_t>& payload)
    {
        auto block = std::make_unique<net::NkbConnBlock>();
        block->connection_id = 42;
        auto record = std::make_unique<net::NkbMsgRecord>();
        record->SetMessageId(id);
        record->SetPayload(payload.data(), payload.size());
        const std::size_t before = m_app.calls.size() + m_app.boxes.size();
        // The notice takes ownership of block and record, so neither may be used here after the
        // post.
        platform::post(m_frame->message_handle(), net::kNkbSocketMessage, 0, 0,
                       std::make_unique<net::NkbSocketNotice>(std::move(block), std::move(record)));
        wait_until([&] { return m_app.calls.size() + m_app.boxes.size() > before; }, 500);
    }
    std::string chat_text() const { return gbk::from_qstring(m_chat->ChatText().toPlainText()); }
    // Returns the calls made since the last time and empties the list in place. The recorders keep
    // their reference to the same vector, so they go on writing into it.
    Calls take_calls() { return std::exchange(m_app.calls, {}); }

    client_test::TestFolders m_folders;
    platform::GuiQueue m_queue;
    tabletest::RecordingLog m_log;
    MJFrameApp m_app;
    client_test::ScriptedConnect m_connect;
    // Stands still until a test sets it, which makes the ages of waiting notifications exact
    // numbers.
    platform::FakeClock m_clock { 50000 };
    Notify m_notify { m_app, m_app, m_clock };
    tabletest::FakeHost m_host;
    // The recorders below all write to m_app.calls, which gives one common order across
    // configuration, painter and scene. They hold references to it and must therefore be declared
    // after m_app.
    RecordingConfig m_config { m_host, m_app.calls };
    RecordingPainter m_painter { m_host, m_app.calls };
    RecordingScene m_scene { m_app.calls };
    std::unique_ptr<ChatFrame> m_frame;
    std::unique_ptr<client::CGameChatView> m_chat;
    std::unique_ptr<ClockView> m_view;
};

using QuliDispatcher = DispatcherTest<CQuliGameNotify>;
using MahjongDispatcher = DispatcherTest<CMJGameNotify>;

} // namespace

TEST_F(QuliDispatcher, AHandReachesTheSceneAfterTheDispatchersOwnStepsInTheirOrder)
{
    deliver(201160, PlayerStartNotice { 100, 0 }.Encode());
    EXPECT_EQ(take_calls(), (Calls { "chat-player-started 100", "painter-ready 0" }));
    // The mark is found on the painter's seat, not under the chair number, so the chair has to be
    // converted first.
    EXPECT_EQ(m_painter.Seat(m_painter.ChairToSeat(0)).ready, 1);

    deliver(211040, tabletest::NewRoundPayload(2));
    EXPECT_EQ(take_calls(),
              (Calls { "config-new-round", "chat-new-round", "painter-new-round", "scene-new-round" }));
    EXPECT_EQ(m_config.GetDealerChair(), 2) << "the record is in the configuration before the scene runs";

    deliver(221170, DiscardNotice { 2, { 0, 0x29, 0, 0 }, 77 }.Encode());
    // The clock restarts before the scene hears of the discard, so a handler that sets up the next
    // turn is not undone by a restart that follows it.
    EXPECT_EQ(take_calls(), (Calls { "restart-clock", "scene-discard 77" }));

    MeldNotice kong;
    kong.meld = { 0, 0, 5, { 14, 23, 32 }, 200 };
    kong.wall_position = 100;
    deliver(229197, kong.Encode(229197));
    // In contrast to a discard, a kong arrives without a restart of the clock.
    EXPECT_EQ(take_calls(), (Calls { "scene-kong 229197 0" }));

    deliver(211080, result_payload(2));
    EXPECT_EQ(take_calls(), (Calls { "config-result", "player-list-result 2852", "chat-record-line",
                                     "stop-clock", "scene-result 2" }))
        << "the running client leaves the after-hand reset to the scene";
    EXPECT_EQ(m_config.GetWinnerChair(), 2);
    EXPECT_EQ(m_config.GetResultEntryCount(), 4);
}

// The base dispatcher ends a result with the view's reset, after the scene has run. The list of
// the Quli dispatcher in the test above stops at the scene's call.
TEST_F(MahjongDispatcher, TheMahjongResultAlsoResetsTheTableViewAfterTheHand)
{
    m_notify.Dispatch(211080, result_payload(-1));
    const Calls calls = take_calls();
    // front(), back() and the index size() - 2 need entries, so an empty list must end the test
    // here.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "config-result");
    EXPECT_EQ(calls[calls.size() - 2], "scene-result -1");
    EXPECT_EQ(calls.back(), "reset-after-hand");
    // The reset goes through the main window. Without one the result must still be handled, with
    // that last step left out.
    m_app.SetMainFrame(nullptr);
    m_notify.Dispatch(211080, result_payload(-1));
    EXPECT_NE(take_calls().back(), "reset-after-hand") << "not without a main window";
}

TEST_F(QuliDispatcher, TheOtherMahjongIdsGoStraightToTheScene)
{
    MeldNotice pong;
    pong.meld = { 3, 2, 77, { 78, 79, -1 }, -1 };
    MeldNotice kong;
    kong.meld = { 1, 2, 77, { 78, 79, 80 }, 60 };
    kong.wall_position = 120;
    // One entry is expected for each id, so an extra step such as a restarted clock would fail the
    // comparison. A draw may carry tile 200, as the first draw here does, while a discard with
    // that number is refused further down.
    const struct
    {
        int id;
        std::vector<std::uint8_t> payload;
        std::string call;
    } cases[] = {
        { 221200, HandTilesNotice { 1, 2, { 4, 8 } }.Encode(), "scene-hand 2" },
        { 229160, DrawNotice { 0, 200, 95 }.Encode(), "scene-draw 200" },
        { 229165, {}, "scene-claim-closed" },
        { 229170, ClaimCalledNotice { 3 }.Encode(), "scene-pong-called 3" },
        { 229175, ClaimCalledNotice { 1 }.Encode(), "scene-chow-called 1" },
        { 229180, KongCalledNotice { 0, 2, 77, 2, {} }.Encode(), "scene-kong-called 2" },
        { 229185, pong.Encode(229185), "scene-pong 3" },
        { 229190, pong.Encode(229190), "scene-chow 3" },
        { 229195, kong.Encode(229195), "scene-kong 229195 1" },
        { 229199, kong.Encode(229199), "scene-kong 229199 1" },
        { 229210, FlowerNotice { 1, 136, 12, 96 }.Encode(), "scene-flower 136" },
        { 229500, PlayerStatusNotice { 102, 6 }.Encode(), "scene-status 6" },
    };
    for (const auto& c : cases) {
        // The return value 1 means the id was handled; ids that nobody knows give 0.
        EXPECT_EQ(m_notify.Dispatch(c.id, c.payload), 1) << c.id;
        EXPECT_EQ(take_calls(), (Calls { c.call })) << c.id;
    }
}

// While the table deals, the hand's notifications wait with the time each came; chat, look
// requests and the own dealt tiles do not. At the replay they reach the scene in the order they
// came, each told its age, and the dispatcher's own steps (the restarted clock, the result's
// configuration and stopped clock) come with them, not before.
TEST_F(QuliDispatcher, TheHandsNotificationsWaitForTheDealAndComeInOrderWithTheirAges)
{
    m_scene.holds = true;
    const struct
    {
        int id;
        std::vector<std::uint8_t> payload;
        std::uint32_t arrived;
    } during_deal[] = {
        { 221200, HandTilesNotice { 1, 2, { 4, 8 } }.Encode(), 50000 },
        { 221170, DiscardNotice { 2, { 0, 0x21, 0, 0 }, 77 }.Encode(), 51000 },
        { 229165, {}, 51500 },
        { 229160, DrawNotice { 1, 30, 95 }.Encode(), 52000 },
        { 221050, LookAskNotice { 201 }.Encode(), 52500 },
        { 211080, result_payload(2), 53000 },
        { 201160, PlayerStartNotice { 100, 0 }.Encode(), 53100 },
    };
    // The time of arrival is passed in, separately from the clock, because the age at the replay
    // is counted from it.
    for (const auto& n : during_deal)
        EXPECT_EQ(m_notify.DispatchArrived(n.id, n.payload, n.arrived), 1) << n.id;
    EXPECT_EQ(take_calls(), (Calls { "scene-hand 2", "look-popup 201" }))
        << "only the dealt tiles and the look request pass";
    // Seven came in and two went through. The player's start waits as well, although it is not a
    // move of the hand.
    EXPECT_EQ(m_notify.Held().Size(), 5u);
    // The server's draw for chair 1 waits among them; none for chair 2, and a cut one names none.
    EXPECT_TRUE(m_notify.Held().HoldsDrawFor(1));
    EXPECT_FALSE(m_notify.Held().HoldsDrawFor(2));
    EXPECT_TRUE(m_notify.Held().HoldsClaimClosed());
    // A separate list shows what happens to a draw cut to 6 bytes: it is still kept, since its
    // content is checked on delivery, but no chair can be read from it.
    HeldNotices cut;
    std::vector<std::uint8_t> short_draw = DrawNotice { 2, 30, 95 }.Encode();
    short_draw.resize(6);
    ASSERT_TRUE(cut.Hold(229160, short_draw, 0));
    EXPECT_FALSE(cut.HoldsDrawFor(2));
    EXPECT_FALSE(cut.HoldsClaimClosed());

    m_clock.set(59000);
    m_scene.holds = false;
    // Removes what the dealt tiles left while the deal ran, so the list below holds the ages of
    // the replay alone.
    m_scene.ages.clear();
    m_notify.ReplayHeld();
    EXPECT_EQ(take_calls(),
              (Calls { "restart-clock", "scene-discard 77", "scene-claim-closed", "scene-draw 30", "config-result",
                       "player-list-result 2852", "chat-record-line", "stop-clock", "scene-result 2",
                       "chat-player-started 100", "painter-ready 0" }));
    // Clock minus arrival: 59000 - 51000 = 8000 for the discard, then 7500, 7000 and 6000 for the
    // result. Five notifications were replayed but four ages appear, because the player's start
    // calls no scene handler.
    EXPECT_EQ(m_scene.ages, (std::vector<std::uint32_t> { 8000, 7500, 7000, 6000 }));
    EXPECT_TRUE(m_notify.Held().Empty());
    // Nothing waits once the deal has ended.
    m_notify.Dispatch(229165, {});
    EXPECT_EQ(take_calls(), (Calls { "scene-claim-closed" }));
}

// A replayed notification that starts another deal (a new round) holds the rest again, and a
// notification that comes while some wait goes behind them, even the own dealt tiles.
TEST_F(QuliDispatcher, AReplayedNewRoundHoldsTheRestUntilItsOwnDealEnds)
{
    m_scene.holds = true;
    m_notify.Dispatch(211080, result_payload(2));
    m_notify.Dispatch(211040, tabletest::NewRoundPayload(2));
    m_notify.Dispatch(221200, HandTilesNotice { 1, 2, { 4, 8 } }.Encode());
    m_notify.Dispatch(221170, DiscardNotice { 2, { 0, 0, 0, 0 }, 77 }.Encode());
    // The dealt tiles pass freely during a deal when nothing else waits. Here the result and the
    // new round are ahead of them, and overtaking would give the tiles to the old hand.
    EXPECT_TRUE(take_calls().empty());

    m_scene.holds = false;
    m_scene.deals_at_new_round = true;
    // Delivers the result and the new round. The scene's handler then sets `holds` again, and the
    // loop must stop there with the last two still in the list.
    m_notify.ReplayHeld();
    const Calls first = take_calls();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), "scene-new-round");
    EXPECT_EQ(m_notify.Held().Size(), 2u) << "the dealt tiles and the discard wait for the new deal";

    // The second deal is over. No further new round is waiting, so this replay runs to the end.
    m_scene.holds = false;
    m_notify.ReplayHeld();
    EXPECT_EQ(take_calls(), (Calls { "scene-hand 2", "restart-clock", "scene-discard 77" }));
}

// A restored table drops what waits; a flood beyond the bounds is refused, not held.
TEST_F(QuliDispatcher, WaitingNotificationsAreDroppedAtARestoreAndBounded)
{
    m_scene.holds = true;
    // Offers three more than the limit. The payloads are empty, so it is the number of
    // notifications that is tested and not their size.
    for (std::size_t i = 0; i < HeldNotices::kMaxNotices + 3; ++i)
        m_notify.Dispatch(229165, {});
    EXPECT_EQ(m_notify.Held().Size(), HeldNotices::kMaxNotices);
    m_notify.DropHeld();
    EXPECT_TRUE(m_notify.Held().Empty());
    m_scene.holds = false;
    // A replay after the drop finds nothing and must leave the scene alone, even though it no
    // longer holds.
    m_notify.ReplayHeld();
    EXPECT_TRUE(take_calls().empty());
}

TEST_F(QuliDispatcher, ALookRequestShowsThePopupUnlessRefusedBySettingOrFromAnUnwelcomeUser)
{
    const auto ask = LookAskNotice { 300 }.Encode();
    m_notify.Dispatch(221050, ask);
    EXPECT_EQ(take_calls(), (Calls { "look-popup 300" }));
    m_app.reject_look = 1;
    m_notify.Dispatch(221050, ask);
    EXPECT_TRUE(take_calls().empty());
    m_app.reject_look = 0;
    // The setting was switched back just before, so the refusal that follows can come from this
    // user's flag alone.
    m_app.FindPlayer(300)->set_colour_flags(0, 1, 0);
    m_notify.Dispatch(221050, ask);
    EXPECT_TRUE(take_calls().empty()) << "no answer is sent either";
    EXPECT_TRUE(m_connect.sent.empty());
}

TEST_F(QuliDispatcher, ALookAnswerReachesTheSceneThenTheChat)
{
    // Both answers take the same path, the scene first and the chat second; the last value, 1 or
    // 0, is passed on and does not decide whether they are told.
    m_notify.Dispatch(221160, LookAnswerNotice { 100, 0, 300, 1 }.Encode());
    m_notify.Dispatch(221160, LookAnswerNotice { 100, 0, 300, 0 }.Encode());
    EXPECT_EQ(take_calls(), (Calls { "scene-look-answer 1", "chat-look 100 0 300 1", "scene-look-answer 0",
                                     "chat-look 100 0 300 0" }));
}

TEST_F(QuliDispatcher, APlayerForcedOutShowsTheDeductionsAndClosesTheWindow)
{
    deliver(211000, TableClosedNotice { 2, 1, -2, -40 }.Encode());
    ASSERT_EQ(m_app.boxes.size(), 1u);
    // Built from { 2, 1, -2, -40 }: chair 2 gives the seat's name and 1 selects the wording for a
    // forced exit. The two losses appear without their sign and in reverse order, 40 before 2.
    EXPECT_EQ(m_app.boxes[0].text, "西家 已经强行退出，游戏结束。(扣除40两,2分)");
    EXPECT_EQ(m_app.boxes[0].seconds, 10);
    EXPECT_EQ(m_app.boxes[0].type, 0x41);
    EXPECT_EQ(take_calls(), (Calls { "stop-clock", "front" })) << "the framework's closing first";
    EXPECT_FALSE(m_frame->table_open());
    // The closing is a message posted to the frame, so the event loop has to run before it can be
    // counted.
    ASSERT_TRUE(wait_until([&] { return m_frame->count(client::CGameFrameWnd::kWmClose) == 1; }));
}

TEST_F(QuliDispatcher, APlayerWhoLeftIsNamedAndTheWindowStillCloses)
{
    deliver(211000, TableClosedNotice { 0, 0, -2, -40 }.Encode());
    ASSERT_EQ(m_app.boxes.size(), 1u);
    // The second field is 0 here, so the deductions are left out of the text although the notice
    // carries -2 and -40.
    EXPECT_EQ(m_app.boxes[0].text, "东家 已经离开，游戏结束。");
    ASSERT_TRUE(wait_until([&] { return m_frame->count(client::CGameFrameWnd::kWmClose) == 1; }));
    // INT32_MIN has no positive counterpart in 32 bits, so the sign must be removed in a wider
    // type to give 2147483648.
    EXPECT_EQ(m_notify.ForcedExitText({ 3, 1, INT32_MIN, INT32_MIN }),
              "北家 已经强行退出，游戏结束。(扣除2147483648两,2147483648分)");
}

TEST_F(QuliDispatcher, ALostNetworkIsToldAndTheWindowDestroyed)
{
    m_notify.Dispatch(229405, {});
    // The window goes after the box is answered; in the other order the user could lose the
    // message together with its window.
    EXPECT_EQ(take_calls(), (Calls { "plain-box 网络连接中断，请重新登录大厅", "destroy" }));
}

// The lobby learns of the loss with the report kind of a running game (5) or of a table between
// hands (2): the report takes the flag set here.
// (The frame ends once, so each case takes a fixture of its own.)
TEST_F(QuliDispatcher, ALostNetworkBetweenHandsReportsNoRunningGame)
{
    m_notify.Dispatch(229405, {});
    EXPECT_EQ(m_app.GameRanAtDisconnect(), 0);
}

TEST_F(QuliDispatcher, ALostNetworkDuringAHandReportsARunningGame)
{
    // The game timer is what makes IsGameRunning() true. It must be started before the loss is
    // dispatched, because the flag is set at that moment.
    m_view->StartGameTimer();
    ASSERT_NE(m_app.IsGameRunning(), 0);
    m_notify.Dispatch(229405, {});
    EXPECT_EQ(m_app.GameRanAtDisconnect(), 1);
}

TEST_F(QuliDispatcher, OtherIdsReachTheFrameworksDispatcher)
{
    std::vector<std::uint8_t> update = le_ints({ 1, 0, 0, 0, 0, 102, 0, 900, 4500, 7 }, 4 + 52);
    EXPECT_EQ(m_notify.Dispatch(211030, update), 1);
    // The score proves that the framework's dispatcher did its work: user 102 now has the 900 from
    // the payload.
    EXPECT_EQ(m_app.FindPlayer(102)->score(), 900);
    // 229166 lies right next to the handled 229165, and 221080 is the id under which the client
    // sends its own discard. Neither may be taken for a mahjong notification.
    for (int id : { 229166, 0, 221080 })
        EXPECT_EQ(m_notify.Dispatch(id, le_ints({ 1, 2, 3, 4, 5, 6, 7, 8 })), 0) << id;
    EXPECT_TRUE(take_calls().empty());
}

TEST_F(QuliDispatcher, MalformedPayloadsOfEveryIdChangeNothing)
{
    // Takes the bytes by value and overwrites four of them at offset `at`, so `round` and `result`
    // stay intact for the next case.
    auto with = [](std::vector<std::uint8_t> bytes, std::size_t at, std::int32_t value) {
        const auto v = le_ints({ value });
        std::copy(v.begin(), v.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    auto cut = [](std::vector<std::uint8_t> bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    MeldNotice meld;
    meld.meld = { 0, 2, 77, { 78, 79, 80 }, 60 };
    meld.wall_position = 120;
    const auto round = tabletest::NewRoundPayload(2);
    const auto result = result_payload(2);
    // Each payload is valid but for one fault, so a refusal can be traced to it. In a meld, offset
    // 12 holds the chair and 20 the tile. The hand that claims 1000 tiles carries two, so trusting
    // the count would read past its end.
    const struct
    {
        const char* name;
        int id;
        std::vector<std::uint8_t> payload;
    } cases[] = {
        { "start, short", 201160, cut(PlayerStartNotice { 100, 0 }.Encode(), 12) },
        { "start, chair 4", 201160, PlayerStartNotice { 100, 4 }.Encode() },
        { "new round, short", 211040, cut(round, 900) },
        { "new round, dealer 9", 211040, with(round, 44, 9) },
        { "new round, own tile 999", 211040, with(round, 212, 999) },
        { "result, short", 211080, cut(result, 2000) },
        { "result, winner chair 6", 211080, with(result, 680, 6) },
        { "result, 9 winners", 211080, with(result, 700, 9) },
        { "look ask, empty", 221050, {} },
        { "look answer, chair -1", 221160, LookAnswerNotice { 100, -1, 300, 1 }.Encode() },
        { "discard, short", 221170, cut(DiscardNotice { 2, {}, 77 }.Encode(), 84) },
        { "discard, tile 200", 221170, DiscardNotice { 2, {}, 200 }.Encode() },
        { "hand, 1000 tiles", 221200, with(HandTilesNotice { 1, 2, { 4, 8 } }.Encode(), 8, 1000) },
        { "hand, chair 7", 221200, HandTilesNotice { 7, 2, { 4, 8 } }.Encode() },
        { "draw, off the wall", 229160, DrawNotice { 0, 5, 136 }.Encode() },
        { "pong called, short", 229170, cut(ClaimCalledNotice { 3 }.Encode(), 12) },
        { "chow called, chair 5", 229175, ClaimCalledNotice { 5 }.Encode() },
        { "kong called, kind 0", 229180, KongCalledNotice { 0, 2, 77, 0, {} }.Encode() },
        { "pong, tile -1", 229185, with(meld.Encode(229185), 20, -1) },
        { "chow, short", 229190, cut(meld.Encode(229190), 28) },
        { "kong, short", 229195, cut(meld.Encode(229195), 44) },
        { "concealed kong, chair 4", 229197, with(meld.Encode(229197), 12, 4) },
        { "upgraded kong, wall -3", 229199, with(meld.Encode(229199), 44, -3) },
        { "flower, tile 152", 229210, FlowerNotice { 1, 152, 12, 96 }.Encode() },
        { "status, short", 229500, cut(PlayerStatusNotice { 102, 1 }.Encode(), 16) },
        { "table closed, short", 211000, cut(TableClosedNotice { 2, 1, 0, 0 }.Encode(), 24) },
        { "table closed, chair 4", 211000, TableClosedNotice { 4, 1, 0, 0 }.Encode() },
    };
    // A copy is needed: it has to keep the old bytes for comparison after all cases have run.
    const std::vector<std::uint8_t> data_before(m_config.GameDataBytes().begin(),
                                                m_config.GameDataBytes().end());
    const std::string chat_before = chat_text();
    for (const auto& c : cases) {
        // Emptied for every case, because many share an id and an earlier line would otherwise
        // satisfy the check below.
        m_log.lines.clear();
        m_notify.Dispatch(c.id, c.payload);
        EXPECT_TRUE(take_calls().empty()) << c.name;
        EXPECT_TRUE(m_log.Mentions(std::to_string(c.id))) << c.name << ": refused with a log line";
    }
    // The condition cannot become true, so this runs the event loop for the full 50 ms. A box or a
    // closing posted by a wrongly accepted notice would arrive now, before the checks that follow.
    wait_until([] { return false; }, 50);
    EXPECT_TRUE(m_app.boxes.empty());
    EXPECT_EQ(m_frame->count(client::CGameFrameWnd::kWmClose), 0);
    EXPECT_TRUE(m_frame->table_open());
    EXPECT_EQ(std::vector<std::uint8_t>(m_config.GameDataBytes().begin(), m_config.GameDataBytes().end()),
              data_before);
    EXPECT_EQ(m_config.GetResultEntryCount(), 0);
    EXPECT_EQ(chat_text(), chat_before);
    // The two faulty start notices must leave no seat marked, the one that is cut short and the
    // one with chair 4.
    for (int seat = 0; seat < 4; ++seat)
        EXPECT_EQ(m_painter.Seat(seat).ready, 0);
}
