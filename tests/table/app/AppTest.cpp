// The game's application object: its members and settings, the sounds it plays, what it shares
// with the seat painter, scene and configuration, the resynchronisation after a failed game
// request, and the glue of the player-details popup and the settings dialog.
#include "../../engine/FakeAudio.h"
#include "AppFixture.h"
#include "client/ResourceSound.h"
#include "client/panes/CGameTableView.h"
#include "platform/IniFile.h"
#include "table/frame/CMainFrame.h"
#include "table/net/CMJGameConnect.h"

#include <QWidget>
#include <cstdlib>
#include <fstream>

namespace {

using namespace tabletest;

TEST_F(AppTest, GivesTheFrameworkTheGamesNameVersionAndOwnMembers)
{
    EXPECT_EQ(m_app.GetGameName(), "Quli");
    EXPECT_EQ(m_app.GetVersionMajor(), 2);
    EXPECT_EQ(m_app.GetVersionMinor(), 0);
    EXPECT_NE(m_app.CQuliApp::GetConnect(), nullptr);
    EXPECT_NE(m_app.GetNotify(), nullptr);
    EXPECT_NE(m_app.GetSkinManager(), nullptr);
    ASSERT_NE(m_app.GetTableConfig(), nullptr);
    EXPECT_NE(m_app.GetSeatPainter(), nullptr);
    // The game data of the server land in the configuration's block.
    const std::span<std::uint8_t> block = m_app.GetTableConfigData();
    ASSERT_EQ(block.size(), table::CMJTableConfig::kGameDataBytes);
    ASSERT_EQ(block.size(), 7932u);
    EXPECT_EQ(static_cast<const void*>(block.data()),
              static_cast<const void*>(m_app.GetTableConfig()->GetTableInfo()));
    // Before the settings are read the three values are 0.
    EXPECT_EQ(m_app.IsQuickCatch(), 0);
    EXPECT_EQ(m_app.IsSilent(), 0);
    EXPECT_EQ(m_app.IsRejectKanPaiAsk(), 0);
}

TEST_F(AppTest, ReadsTheThreeSettingsWithTheirDefaultsAndWritesThemAtExit)
{
    m_app.ReadSettings();
    EXPECT_EQ(m_app.IsQuickCatch(), 1);
    EXPECT_EQ(m_app.IsSilent(), 0);
    EXPECT_EQ(m_app.IsRejectKanPaiAsk(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_app.GetIniPath())); // reading creates nothing

    const std::string ini = m_app.GetIniPath();
    platform::write_profile_string(ini, "GAMESET", "QuickCatch", "7");
    platform::write_profile_string(ini, "GAMESET", "Silence", "2");
    platform::write_profile_string(ini, "GAMESET", "RejectKanPaiAsk", "1");
    m_app.ReadSettings();
    EXPECT_EQ(m_app.IsQuickCatch(), 1); // any non-zero value is 1
    EXPECT_EQ(m_app.IsSilent(), 2);
    EXPECT_EQ(m_app.IsRejectKanPaiAsk(), 1);

    platform::write_profile_string(ini, "GAMESET", "Silence", "0");
    m_app.ExitInstance();
    EXPECT_EQ(platform::profile_string(ini, "GAMESET", "QuickCatch", "", 16), "7");
    EXPECT_EQ(platform::profile_string(ini, "GAMESET", "Silence", "", 16), "2");
    EXPECT_EQ(platform::profile_string(ini, "GAMESET", "RejectKanPaiAsk", "", 16), "1");
}

TEST_F(AppTest, PlaysTheProgramsSoundsUnlessSilenced)
{
    enginetest::FakeAudio device;
    client::SetResourceSoundDevice(&device);
    const auto sounds = m_folders.root() / "sounds";
    std::filesystem::create_directories(sounds);
    std::ofstream(sounds / "29003.wav") << "RIFF0000WAVE";
    client::SetResourceSoundFolder(sounds);

    struct Case
    {
        const char* silence;
        std::uint32_t flags;
        bool played;
        bool no_stop;
    };
    for (const Case& c : { Case { "0", 0x1, true, false }, Case { "0", 0x11, true, true },
                           Case { "1", 0x1, false, false }, Case { "5", 0x11, false, false } }) {
        platform::write_profile_string(m_app.GetIniPath(), "GAMESET", "Silence", c.silence);
        m_app.ReadSettings();
        device.system_sounds.clear();
        // Silenced, the setting's value is the answer; played, 0.
        EXPECT_EQ(m_app.PlayGameSound(29003, c.flags), c.played ? 0 : std::atoi(c.silence));
        m_app.PlaySound(29003, c.flags); // the framework's call is the same one
        ASSERT_EQ(device.system_sounds.size(), c.played ? 2u : 0u) << c.silence << " " << c.flags;
        for (const auto& sound : device.system_sounds)
            EXPECT_EQ(sound.no_stop, c.no_stop);
    }
    // Not silenced but no device: nothing played, and the answer says so.
    platform::write_profile_string(m_app.GetIniPath(), "GAMESET", "Silence", "0");
    m_app.ReadSettings();
    client::SetResourceSoundDevice(nullptr);
    EXPECT_EQ(m_app.PlayGameSound(29003, 0x1), table::ITableHost::kSoundNotPlayed);
    client::SetResourceSoundFolder({});
}

TEST_F(AppTest, SharesTheChairCountAndViewKindWithPainterSceneAndConfiguration)
{
    RecordingScene scene(m_app, table::TableScene::kViewKindEngine);
    m_app.scene = &scene;
    m_app.SetChairCount(3);
    m_app.SetSeatParam2(3);
    m_app.SetSeatParam3(2);
    for (table::CMJSeatMap* map :
         { static_cast<table::CMJSeatMap*>(m_app.GetSeatPainter()), &scene.GetSeatMap(),
           static_cast<table::CMJSeatMap*>(m_app.GetTableConfig()) }) {
        EXPECT_EQ(map->GetChairCount(), 3);
        EXPECT_EQ(map->GetWallSideCount(), 3);
        EXPECT_EQ(map->GetSeatParam3(), 2);
    }
    // The scene keeps the view kind it was made with; the others take the application's.
    m_app.SetViewKind(1);
    EXPECT_EQ(m_app.GetViewKind(), 1);
    EXPECT_EQ(m_app.GetSeatPainter()->GetViewKind(), 1);
    EXPECT_EQ(m_app.GetTableConfig()->GetViewKind(), 1);
    EXPECT_EQ(scene.GetSeatMap().GetViewKind(), 2);
}

// Outside view kind 1 the scene draws the names: a player who presses start and a new hand reach
// the scene's seat plates at once, through the port the scene gives the painter.
TEST_F(AppTest, TheSeatPainterRedrawsTheNamesThroughTheEngineDrawnScene)
{
    struct RecordingPort final : table::ISeatPainterPort
    {
        std::vector<int> redrawn;
        engine::Rect SeatArea(int) const override { return {}; }
        void RedrawSeatName(int seat) override { redrawn.push_back(seat); }
        void RepaintSeatBox(int, const engine::Rect&) override { ADD_FAILURE() << "a box repainted"; }
    } port;
    RecordingScene scene(m_app, table::TableScene::kViewKindEngine);
    scene.port = &port;
    m_app.scene = &scene;
    ASSERT_TRUE(client_test::seat_app(m_app, client_test::four_seats()));
    m_app.SetChairCount(4);
    m_app.SetViewKind(table::TableScene::kViewKindEngine);
    table::CMJSeatPainter* painter = m_app.GetSeatPainter();
    const int chair = (m_app.GetChairNO() + 1) % 4;
    const int seat = painter->ChairToSeat(chair);
    ASSERT_GE(seat, 0);
    EXPECT_EQ(painter->SetReady(chair), 0);
    EXPECT_EQ(port.redrawn, std::vector<int> { seat });
    EXPECT_EQ(painter->Seat(seat).ready, 1);
    port.redrawn.clear();
    painter->ResetForNewRound();
    EXPECT_EQ(port.redrawn, (std::vector<int> { 0, 1, 2, 3 }));
    painter->SetPort(nullptr);
}

TEST_F(AppTest, ListsTheVoiceFoldersOfTheSoundFolderWhateverTheCaseOfItsName)
{
    std::vector<std::string> first, second;
    m_app.ListSoundFolders(first, second); // no sound folder: nothing
    EXPECT_TRUE(first.empty() && second.empty());
    // Names on disk are UTF-8; the lists are GBK.
    for (const char8_t* name : { u8"1-女声", u8"0-男声", u8"0-boy", u8"2-other" })
        std::filesystem::create_directories(m_app.program / "sound" / std::filesystem::path(name));
    m_app.ListSoundFolders(first, second);
    EXPECT_EQ(first, std::vector<std::string>({ "0-boy", "0-男声" }));
    EXPECT_EQ(second, std::vector<std::string>({ "1-女声" }));
}

// Resynchronisation: the application at a table with a frame, a scripted connection and a scene.
class ReconnectTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(client_test::seat_app(m_app, client_test::four_seats()));
        m_app.connection = &m_connect;
        m_connect.SetConnId(7);
        m_app.scene = &m_scene;
        m_app.SetViewKind(m_scene.GetSeatMap().GetViewKind());
    }

    // A frame of the game with its panes; its table view's game timer runs.
    void make_frame()
    {
        m_frame = std::make_unique<table::CMainFrame>(m_app);
        ASSERT_TRUE(m_frame->OnCreate());
        m_app.SetMainFrame(m_frame.get());
        ASSERT_NE(m_frame->GetTableView(), nullptr);
        m_frame->GetTableView()->StartGameTimer();
        m_scene.calls.clear(); // the frame's skin reached the scene
    }
    void TearDown() override
    {
        m_app.SetMainFrame(nullptr);
        m_frame.reset();
    }
    client_test::ScriptedReply fails() const { return { .result = 0, .code = 0, .data = {} }; }
    // Game data whose state word (byte 56) says whether a hand runs.
    client_test::ScriptedReply game_data(bool hand_runs = true) const
    {
        std::vector<std::uint8_t> data(64, 0);
        data[3] = 4;
        data[56] = hand_runs ? 0x01 : 0x00;
        data[57] = hand_runs ? 0x01 : 0x00;
        return { .result = 1, .code = 10, .data = data };
    }
    int data_requests() const
    {
        return static_cast<int>(std::count_if(m_connect.sent.begin(), m_connect.sent.end(),
                                              [](const auto& r) { return r.id == 201140; }));
    }

    client_test::ScriptedConnect m_connect;
    RecordingScene m_scene { m_app, table::TableScene::kViewKindEngine };
    std::unique_ptr<table::CMainFrame> m_frame;
};

TEST_F(ReconnectTest, AGameRequestOnAConnectionThatIsGoneFetchesNothingAndOpensNoBox)
{
    // The game's own connection, not connected (lost): the discard fails, and no game data is
    // asked for on a connection that cannot give it; the lost connection's own box ends the client.
    make_frame();
    m_app.connection = nullptr;
    std::string text;
    EXPECT_EQ(m_app.GetConnect()->GetRequestTimeout(221080), 10);
    auto* connection = dynamic_cast<table::CMJGameConnect*>(m_app.GetConnect());
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->SendDiscard(text, table::DiscardBody()), 0);
    EXPECT_TRUE(m_app.waits.empty());
    EXPECT_TRUE(m_app.boxes.empty());
    EXPECT_TRUE(m_scene.calls.empty());
}

TEST_F(ReconnectTest, NothingIsFetchedWhileTheClientIsEnding)
{
    // A table-end or lost-connection box is up: a failed game request behind it starts nothing.
    make_frame();
    ASSERT_TRUE(m_frame->BeginEnding("test"));
    m_connect.replies = { fails() };
    m_app.Reconnect();
    EXPECT_EQ(data_requests(), 0);
    EXPECT_TRUE(m_app.boxes.empty());
}

TEST_F(ReconnectTest, StandaloneReturnsAtOnce)
{
    m_app.SetStandalone(1);
    m_app.Reconnect();
    EXPECT_TRUE(m_connect.sent.empty());
    EXPECT_TRUE(m_app.boxes.empty());
    EXPECT_TRUE(m_app.waits.empty());
    EXPECT_TRUE(m_scene.calls.empty());
}

TEST_F(ReconnectTest, ASecondTryThatSucceedsRebuildsTheTableAfterOnePause)
{
    make_frame();
    m_connect.replies = { fails(), game_data() };
    m_app.Reconnect();
    EXPECT_EQ(data_requests(), 2);
    EXPECT_EQ(m_app.waits, std::vector<int>({ 3000 }));
    EXPECT_TRUE(m_app.boxes.empty());
    EXPECT_EQ(m_scene.calls, std::vector<std::string>({ "ClearTable", "RestoreTable", "RefreshItems 100" }));
    EXPECT_EQ(m_frame->GetTableView()->GameTimer(), 0u);
    // The fresh data are in the configuration's block.
    EXPECT_EQ(m_app.GetTableConfigData()[3], 4);
}

// Right after a result the data name no running hand: nothing is restored (no hand marked
// running, no clock started); the table is made ready for the next hand, which the scene does only
// once no result panel is up.
TEST_F(ReconnectTest, DataThatNameNoRunningHandRestoreNothing)
{
    make_frame();
    m_connect.replies = { game_data(false) };
    m_app.Reconnect();
    EXPECT_EQ(m_scene.calls, std::vector<std::string>({ "ResetAfterHand" }));
    EXPECT_EQ(m_frame->GetTableView()->GameTimer(), 0u);
}

TEST_F(ReconnectTest, ViewKindOneRefreshesThePainterAndRestoresWithoutClearing)
{
    make_frame();
    m_app.SetViewKind(1);
    m_connect.replies = { game_data() };
    m_app.Reconnect();
    EXPECT_EQ(m_scene.calls, std::vector<std::string>({ "RestoreTable" }));
    EXPECT_EQ(m_frame->GetTableView()->GameTimer(), 0u);
}

TEST_F(ReconnectTest, ThreeFailuresTellThePlayerThenDisconnectAndCloseTheFrame)
{
    make_frame();
    bool closed = false;
    m_frame->installEventFilter(new CloseWatcher(m_frame.get(), closed));
    m_connect.replies = { fails(), fails(), fails() };
    m_app.Reconnect();
    EXPECT_EQ(data_requests(), 3);
    EXPECT_EQ(m_app.waits, std::vector<int>({ 3000, 3000, 3000 }));
    ASSERT_EQ(m_app.boxes.size(), 1u);
    EXPECT_EQ(m_app.boxes[0].text, "您的网络出现了异常，请重新登录大厅。");
    EXPECT_EQ(m_app.boxes[0].ok, "确定");
    EXPECT_EQ(m_app.boxes[0].cancel, "取消");
    EXPECT_EQ(m_app.boxes[0].seconds, 10);
    EXPECT_EQ(m_app.boxes[0].type, 0x41);
    EXPECT_TRUE(m_app.boxes[0].connected) << "the box comes before the disconnect";
    EXPECT_FALSE(m_connect.IsConnected());
    EXPECT_TRUE(m_scene.calls.empty());
    // The close arrives as a posted message.
    EXPECT_TRUE(client_test::wait_until([&] { return closed; }, client_test::kSettleMs));
}

// A connection whose game-data request fails by asking the application to resynchronise again,
// as a game connection that resynchronises on every failed request would.
class ResyncOnFailureConnect : public client_test::ScriptedConnect
{
public:
    table::CMJGameApp* app { nullptr };
    int RequestGameData() override
    {
        const int result = ScriptedConnect::RequestGameData();
        if (!result && app)
            app->Reconnect();
        return result;
    }
};

TEST_F(ReconnectTest, AResynchronisationStartedDuringOneDoesNothing)
{
    ResyncOnFailureConnect connect;
    connect.app = &m_app;
    connect.replies = { fails(), fails(), game_data() };
    connect.SetConnId(8);
    m_app.connection = &connect;
    m_app.Reconnect();
    EXPECT_EQ(connect.sent.size(), 3u); // three tries, no nested ones
    EXPECT_EQ(m_app.waits.size(), 2u);
    EXPECT_TRUE(m_app.boxes.empty());
}

// Dialogs of the game, made by the application's factories.
class DetailsPopup final : public QObject, public table::IPlayerDetailsPopup
{
public:
    QWidget window;
    std::vector<client::PlayerInfo> filled;
    std::vector<QPoint> shown_at; // the window's place each time it is shown

    DetailsPopup() { window.installEventFilter(this); }
    QWidget* Window() override { return &window; }
    void Fill(const client::PlayerInfo& record) override { filled.push_back(record); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window && event->type() == QEvent::Show)
            shown_at.push_back(window.frameGeometry().topLeft());
        return false;
    }
};

class SettingsDialog final : public table::ISettingsDialog
{
public:
    SettingsDialog(bool confirm, table::AppSettings chosen, std::vector<table::AppSettings>& presets)
        : m_confirm(confirm), m_chosen(chosen), m_presets(presets)
    {
    }
    void Preset(const table::AppSettings& values) override { m_presets.push_back(values); }
    bool Run() override { return m_confirm; }
    table::AppSettings Values() const override { return m_chosen; }

private:
    bool m_confirm;
    table::AppSettings m_chosen;
    std::vector<table::AppSettings>& m_presets;
};

class DialogApp : public TestQuliApp
{
public:
    int popups_made { 0 };
    DetailsPopup* popup { nullptr };
    bool confirm { false };
    table::AppSettings chosen { .quick_catch = 0, .silence = 1, .reject_kan_pai_ask = 1 };
    std::vector<table::AppSettings> presets;

protected:
    std::unique_ptr<table::IPlayerDetailsPopup> CreatePlayerDetailsPopup(QWidget*) override
    {
        ++popups_made;
        auto made = std::make_unique<DetailsPopup>();
        popup = made.get();
        popup->window.resize(200, 150);
        return made;
    }
    std::unique_ptr<table::ISettingsDialog> CreateSettingsDialog(QWidget*) override
    {
        return std::make_unique<SettingsDialog>(confirm, chosen, presets);
    }
};

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app.program = m_folders.program();
        m_app.data = m_folders.data();
        ASSERT_TRUE(client_test::seat_app(m_app, client_test::four_seats()));
        m_app.ReadSettings();
    }

    struct QtFirst
    {
        QtFirst() { client_test::app(); }
    } m_qt;
    client_test::TestFolders m_folders;
    platform::GuiQueue m_queue;
    DialogApp m_app;
};

TEST_F(DialogTest, ThePlayerDetailsPopupIsMadeOnceAndNamesTheWatchedPlayerOfAnOnlooker)
{
    table::CMainFrame frame(m_app);
    ASSERT_TRUE(frame.OnCreate());
    m_app.SetMainFrame(&frame);
    frame.setGeometry(0, 0, 1024, 768);
    frame.show();
    client_test::TablePlayer looker;
    looker.user_id = 505;
    looker.chair = 2;
    looker.look_on = 1;
    client::PlayerInfo onlooker = client_test::player_record(looker);
    onlooker.set_looking_on_text("something else");
    m_app.ShowPlayerDetails(onlooker);
    ASSERT_EQ(m_app.popups_made, 1);
    ASSERT_EQ(m_app.popup->filled.size(), 1u);
    EXPECT_EQ(m_app.popup->filled[0].looking_on_text(), m_app.GetSeatName(2));
    EXPECT_FALSE(m_app.GetSeatName(2).empty());
    EXPECT_TRUE(m_app.popup->window.isVisible());
    // Its right edge 5 pixels left of the player list, its top at the table view's top.
    const QRect placed = m_app.popup->window.frameGeometry();
    EXPECT_EQ(placed.left() + placed.width(), frame.GetPlayerViewWidget()->mapToGlobal(QPoint(0, 0)).x() - 5);
    EXPECT_EQ(placed.top(), frame.GetTableView()->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_EQ(m_app.popup->shown_at, (std::vector<QPoint> { placed.topLeft() })) << "it shows where it goes";

    client_test::TablePlayer player;
    player.user_id = 102;
    client::PlayerInfo seated = client_test::player_record(player);
    m_app.ShowPlayerDetails(seated);
    EXPECT_EQ(m_app.popups_made, 1);
    ASSERT_EQ(m_app.popup->filled.size(), 2u);
    EXPECT_EQ(m_app.popup->filled[1].user_id(), 102);
    EXPECT_EQ(m_app.popup->filled[1].looking_on_text(), ""); // a seated player's record is left alone

    // Closed, and the main window moved meanwhile: shown again, it appears at its new place.
    m_app.popup->window.hide();
    frame.move(frame.pos() + QPoint(40, 30));
    m_app.ShowPlayerDetails(seated);
    const QRect moved = m_app.popup->window.frameGeometry();
    EXPECT_EQ(moved.left() + moved.width(), frame.GetPlayerViewWidget()->mapToGlobal(QPoint(0, 0)).x() - 5);
    ASSERT_EQ(m_app.popup->shown_at.size(), 2u);
    EXPECT_EQ(m_app.popup->shown_at[1], moved.topLeft());
    m_app.SetMainFrame(nullptr);
}

TEST_F(DialogTest, TheSettingsDialogStartsFromTheSettingsAndOnlyOkChangesThem)
{
    m_app.confirm = false;
    m_app.DoSettingsDialog();
    ASSERT_EQ(m_app.presets.size(), 1u);
    EXPECT_EQ(m_app.presets[0].quick_catch, 1);
    EXPECT_EQ(m_app.presets[0].silence, 0);
    EXPECT_EQ(m_app.IsQuickCatch(), 1);
    EXPECT_EQ(m_app.IsSilent(), 0);
    EXPECT_EQ(m_app.IsRejectKanPaiAsk(), 0);

    m_app.confirm = true;
    m_app.DoSettingsDialog();
    EXPECT_EQ(m_app.IsQuickCatch(), 0);
    EXPECT_EQ(m_app.IsSilent(), 1);
    EXPECT_EQ(m_app.IsRejectKanPaiAsk(), 1);
    // Nothing reaches the file before the exit.
    EXPECT_FALSE(std::filesystem::exists(m_app.GetIniPath()));
}

} // namespace
