// The table view of view kind 1 around a recording base table: form 140's places, the commands
// of its buttons, the right button that reaches the table only while it waits for nothing, and
// the back buffer painted with the table colour. In the game's frame with the application's own
// services: the look-at-hand request of button 1801 and the view's reset after a hand.
#include "../../engine/FakeAudio.h"
#include "../app/AppFixture.h"
#include "../net/NetFixtures.h"
#include "../scene/SceneFixture.h"

#include "client/ResourceSound.h"
#include "platform/IniFile.h"
#include "platform/qt/GbkQt.h"
#include "rules/LogicRecords.h"
#include "table/base/CMJTableBase.h"
#include "table/core/CMJSeatPainter.h"
#include "table/frame/CMJGameTableView.h"
#include "table/frame/CMainFrame.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QTimer>
#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class RecordingBaseTable final : public table::CMJTableBase
{
public:
    using CMJTableBase::CMJTableBase;
    std::vector<std::string> calls;
    void OnStartButton() override { calls.push_back("start"); }
    int OnPongButton() override
    {
        calls.push_back("pong");
        return 0;
    }
    int OnKongButton() override
    {
        calls.push_back("kong");
        return 0;
    }
    void OnChowButton() override { calls.push_back("chow"); }
    void OnPassButton() override { calls.push_back("pass"); }
    int OnHuButton() override
    {
        calls.push_back("hu");
        return 0;
    }
    int RunExtraOperation(int index) override
    {
        calls.push_back("extra " + std::to_string(index));
        return 0;
    }
    int BeginTileDrag(int, int, int) override
    {
        calls.push_back("drag");
        return 0;
    }
    int EndTileDrag(int, int, int) override
    {
        calls.push_back("drop");
        return 0;
    }
    void PaintTable(gdi::Dc&) override { calls.push_back("paint"); }
};

class PaintedTableView : public tabletest::AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_app.scene = &m_table;
    }
    scenetest::FakeSceneHost m_services;
    RecordingBaseTable m_table { m_app, m_services };
};

void click(QWidget& view, Qt::MouseButton button, QEvent::Type type)
{
    QMouseEvent event(type, QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), button,
                      type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

TEST_F(PaintedTableView, FormButtonsLayOutAndCarryTheirCommands)
{
    table::CMJGameTableView view(m_app);
    view.resize(800, 600);
    view.OnSize(0, 800, 600);
    const QRect look = view.Control(table::gdi_control::kLookAtHand)->geometry();
    EXPECT_EQ(look, QRect(0, 600 - 24, 70, 24));
    EXPECT_EQ(view.Control(table::gdi_control::kStart)->geometry(), QRect(360, 440, 80, 30));
    EXPECT_EQ(view.ControlText(table::gdi_control::kLookAtHand), "请求看牌");
    for (int id : { 1800, 1813, 1812, 1814, 1811, 1810, 1815, 1816, 1817, 1818, 1819 })
        view.OnCommand(id);
    EXPECT_EQ(m_table.calls,
              (std::vector<std::string> { "start", "pong", "kong", "chow", "hu", "pass", "extra 0", "extra 1",
                                          "extra 2", "extra 3", "extra 4" }));
    for (int id : { 1800, 1801, 1810, 1811, 1812, 1813, 1814 })
        EXPECT_FALSE(view.IsControlVisible(id)) << id << " is hidden at creation";
}

TEST_F(PaintedTableView, TheRightButtonReachesTheTableOnlyWhileItWaitsForNothing)
{
    table::CMJGameTableView view(m_app);
    view.resize(800, 600);
    click(view, Qt::RightButton, QEvent::MouseButtonPress);
    click(view, Qt::RightButton, QEvent::MouseButtonRelease);
    EXPECT_EQ(m_table.calls, (std::vector<std::string> { "drag", "drop" }));
    m_table.calls.clear();
    m_table.SetWaitKind(table::wait_kind::kKong);
    click(view, Qt::RightButton, QEvent::MouseButtonRelease);
    EXPECT_TRUE(m_table.calls.empty());
}

TEST_F(PaintedTableView, AWholePaintFillsTheBufferWithTheTableColourThenPaintsTheTable)
{
    table::CMJGameTableView view(m_app);
    view.resize(320, 240);
    view.RedrawTable();
    view.grab();
    ASSERT_TRUE(view.Painted());
    EXPECT_EQ(m_table.calls, (std::vector<std::string> { "paint" }));
    // COLORREF 0x4000 is RGB(0, 64, 0).
    EXPECT_EQ(view.Buffer().pixelColor(5, 5), QColor(0, 64, 0));
}

// The game's frame around a base table of view kind 1 that uses the application's services (its
// view timers, its table view, its chat pane), with a scripted game connection and a recording
// sound device whose folder holds sound 29010 alone.
class PaintedTableInFrame : public tabletest::AppTest
{
protected:
    void Enter(const client_test::TableDescription& table)
    {
        ASSERT_TRUE(client_test::seat_app(m_app, table));
        m_app.SetChairCount(4);
        m_app.connection = &m_connect;
        m_app.scene = &m_table;
        m_app.SetViewKind(m_table.GetViewKind());
        client::SetResourceSoundDevice(&m_audio);
        const auto sounds = m_folders.root() / "sounds";
        std::filesystem::create_directories(sounds);
        std::ofstream(sounds / "29010.wav") << "RIFF0000WAVE";
        client::SetResourceSoundFolder(sounds);
        m_frame = std::make_unique<table::CMainFrame>(m_app);
        ASSERT_TRUE(m_frame->OnCreate());
        m_app.SetMainFrame(m_frame.get());
        m_view = dynamic_cast<table::CMJGameTableView*>(m_frame->GetTableView());
        ASSERT_NE(m_view, nullptr);
        m_view->resize(1024, 768);
        m_view->OnSize(0, 1024, 768);
    }
    void TearDown() override
    {
        m_app.SetMainFrame(nullptr);
        m_frame.reset();
        client::SetResourceSoundDevice(nullptr);
        client::SetResourceSoundFolder({});
    }
    int Requests(int id) const
    {
        return static_cast<int>(std::count_if(m_connect.sent.begin(), m_connect.sent.end(),
                                              [&](const auto& r) { return r.id == id; }));
    }
    std::string Chat() const { return gbk::from_qstring(m_frame->GetChatView()->ChatText().toPlainText()); }
    // The view's window timer that runs every `ms`, or null.
    QTimer* TimerOf(int ms) const
    {
        for (QTimer* t : m_queue.findChildren<QTimer*>())
            if (t->isActive() && t->interval() == ms)
                return t;
        return nullptr;
    }
    QAbstractButton* LookButton() const { return m_view->Control(table::gdi_control::kLookAtHand); }
    table::CMJTableConfig& Config() { return *m_app.GetTableConfig(); }

    enginetest::FakeAudio m_audio;
    nettest_table::ScriptedMJConnect m_connect { m_app };
    table::CMJTableBase m_table { m_app, m_app.SceneHost() };
    std::unique_ptr<table::CMainFrame> m_frame;
    table::CMJGameTableView* m_view { nullptr };
};

constexpr int kLookAtHandAsk = 221050;

TEST_F(PaintedTableInFrame, ALookerOnAsksToSeeTheHandAndTimerSevenFreesTheButton)
{
    ASSERT_NO_FATAL_FAILURE(Enter(client_test::four_seats_as_onlooker()));
    m_table.ClearTable();
    // No hand running: the button asks nothing.
    m_view->OnCommand(table::gdi_control::kLookAtHand);
    EXPECT_EQ(Requests(kLookAtHandAsk), 0);

    Config().SetStateWord(1);
    m_view->OnCommand(table::gdi_control::kLookAtHand);
    EXPECT_EQ(Requests(kLookAtHandAsk), 1);
    EXPECT_EQ(m_audio.system_sounds.size(), 1u) << "sound 29010, the only one the folder holds";
    EXPECT_FALSE(LookButton()->isEnabled());
    const std::string line = "请求" + m_app.GetSeatDisplayName(m_app.GetChairNO()) + "给我看牌";
    EXPECT_NE(Chat().find(line), std::string::npos) << Chat();
    QTimer* wait = TimerOf(15000);
    ASSERT_NE(wait, nullptr) << "timer 7 waits 15 seconds";

    // Timer 7: the table kills it and frees the button again.
    platform::Message tick;
    tick.id = platform::timer_message;
    tick.wparam = 7;
    m_view->on_message(tick);
    EXPECT_TRUE(LookButton()->isEnabled());
    EXPECT_EQ(TimerOf(15000), nullptr);

    // A looker-on who sees the watched hand already asks nothing.
    m_table.GetTileRecord(static_cast<int>(table::PoolKind::Hand), table::kOwnSeat, 1)->nTile = 5;
    ASSERT_TRUE(m_table.IsHandKnown(table::kOwnSeat));
    m_view->OnCommand(table::gdi_control::kLookAtHand);
    EXPECT_EQ(Requests(kLookAtHandAsk), 1);
    EXPECT_EQ(m_audio.system_sounds.size(), 1u);
}

TEST_F(PaintedTableInFrame, ASeatedPlayerAsksNothingAndAfterTheHandSeesTheStartButtonAgain)
{
    ASSERT_NO_FATAL_FAILURE(Enter(client_test::four_seats()));
    Config().SetStateWord(1);
    m_view->OnCommand(table::gdi_control::kLookAtHand);
    EXPECT_EQ(Requests(kLookAtHandAsk), 0);

    // A hand on the table: dealt tiles, the dealer and ready marks, the claim buttons shown.
    m_table.ClearTable();
    for (int i = 1; i <= 13; ++i)
        m_table.GetTileRecord(static_cast<int>(table::PoolKind::Hand), table::kOwnSeat, i)->bUsed = 1;
    table::CMJSeatPainter& painter = *m_app.GetSeatPainter();
    painter.SetDealer(0, 1);
    painter.SetReady(1);
    m_table.ShowBars(1);
    ASSERT_TRUE(m_view->IsControlVisible(table::gdi_control::kPong));

    // While the game timer runs the hand is not over: nothing changes.
    m_view->StartGameTimer();
    m_view->ResetAfterHand();
    EXPECT_EQ(Config().GetStateWord(), 1u);
    EXPECT_TRUE(m_view->IsControlVisible(table::gdi_control::kPong));

    // The result ends the readiness; a start that comes while it is shown is marked again.
    m_view->StopGameTimer();
    m_table.OnGameResult(table::ResultNotice {});
    EXPECT_EQ(painter.Seat(painter.ChairToSeat(1)).ready, 0);
    painter.SetReady(1);
    m_view->ResetAfterHand();
    EXPECT_EQ(Config().GetStateWord(), 0u);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(m_table.GetTileRecord(static_cast<int>(table::PoolKind::Hand), table::kOwnSeat, i)->bUsed,
                  0)
            << i;
    // The dealer mark goes; the ready mark that came after the result stands.
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(painter.Seat(seat).dealer, 0) << seat;
        EXPECT_EQ(painter.Seat(seat).ready, seat == painter.ChairToSeat(1) ? 1 : 0) << seat;
    }
    EXPECT_TRUE(m_view->IsControlVisible(table::gdi_control::kStart));
    for (const int claim : { table::gdi_control::kPong, table::gdi_control::kKong, table::gdi_control::kHu,
                             table::gdi_control::kPass, table::gdi_control::kChow })
        EXPECT_FALSE(m_view->IsControlVisible(claim)) << claim;
}

// A new round in the game's frame, the game silent: the two pairs of dice, the deal and the
// flowers pause the GUI thread through the application's blocking wait, at the times of a sleeping
// deal (60 ms between dice frames, half a second after each seat's hand, 300 ms after each seat's
// flowers); the turn's clock starts only after the last pause, when the dealt hand can be played.
TEST_F(PaintedTableInFrame, ANewRoundPausesForTheDiceAndTheDealBeforeTheTurnClockStarts)
{
    ASSERT_NO_FATAL_FAILURE(Enter(client_test::four_seats()));
    platform::write_profile_string(m_app.GetIniPath(), "GAMESET", "Silence", "1");
    m_app.ReadSettings();
    // The new round's table record: the own chair deals and has the turn, two pairs of dice.
    std::vector<std::uint8_t> record(932, 0);
    const auto own = static_cast<std::uint32_t>(m_app.GetChairNO());
    client_test::put_le32(record, offsetof(rules::StateSummary, banker), own);
    client_test::put_le32(record, offsetof(rules::StateSummary, current_chair), own);
    for (std::size_t i = 0; i < 4; ++i)
        client_test::put_le32(record, offsetof(rules::StateSummary, dice) + 4 * i,
                              static_cast<std::uint32_t>(3 + i));
    client_test::put_le32(record, 144, static_cast<std::uint32_t>(-1));
    ASSERT_TRUE(Config().SetTableInfo(record));

    std::vector<int> counting_in_pauses;
    m_app.during_wait = [&](int) { counting_in_pauses.push_back(m_table.Clock().counting); };
    m_app.waits.clear();
    m_table.OnNewRound();
    std::vector<int> expected(16, 60);
    expected.insert(expected.end(), 4, 500);
    expected.insert(expected.end(), 4, 300);
    EXPECT_EQ(m_app.waits, expected);
    EXPECT_EQ(counting_in_pauses, std::vector<int>(expected.size(), 0));
    EXPECT_EQ(m_table.Clock().counting, 1);
    EXPECT_EQ(m_table.Clock().shown, 1);
    EXPECT_EQ(m_table.Clock().point_to, 2 * table::kOwnSeat);
    EXPECT_EQ(m_table.Clock().shown_direction, 2 * table::kOwnSeat)
        << "the painted hand points at the banker";
}

} // namespace
