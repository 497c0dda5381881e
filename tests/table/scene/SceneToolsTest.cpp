// The onlooker's and the player's table tools through the game's scene: the look-at-hand request
// with its answers and the hand that follows (received through the real mahjong dispatcher, so a
// bad payload meets the same checks as on the wire), the music switch against a recording sound
// device with the setting it leaves, and the skin change cycling the configured styles.

#include "../../engine/FakeAudio.h"
#include "../net/NetFixtures.h"
#include "SceneFixture.h"

#include "engine/mouse/MouseControl.h"
#include "table/core/GameMessageNotices.h"
#include "table/core/GameSettings.h"
#include "table/net/CMJGameNotify.h"

#include <fstream>
#include <stdexcept>

namespace scenetest {
namespace {

using nettest_table::ScriptedMJConnect;

constexpr int kLookAsk = 221050;
constexpr int kLookAnswer = 221160;
constexpr int kHandTiles = 221200;
constexpr std::uintptr_t kLookTimer = 7;

class ToolScene : public table::CQuliTableScene
{
public:
    using table::CMJTableScene::m_hands;
    using table::CQuliTableScene::CQuliTableScene;

    std::vector<std::string> calls;

    table::HandRow& Hand(int seat) { return m_hands[static_cast<std::size_t>(seat)]; }
    // The own row's concealed ids from record 1 on.
    std::vector<TileId> Concealed()
    {
        std::vector<TileId> ids;
        for (std::size_t i = 1; i < Hand(3).size(); ++i)
            if (Hand(3)[i].bUsed && Hand(3)[i].bInHand)
                ids.push_back(Hand(3)[i].nTile);
        return ids;
    }
    void SetHand(const std::vector<TileId>& ids)
    {
        for (auto& r : Hand(3))
            r = table::MJTile {};
        for (std::size_t i = 0; i < ids.size(); ++i) {
            table::MJTile& r = Hand(3)[i + 1];
            r.nTile = ids[i];
            r.bUsed = 1;
            r.bInHand = 1;
        }
    }
};

class SceneToolsTest : public SceneFixtureOf<ToolScene>
{
protected:
    SceneToolsTest()
    {
        client_test::app();
        app.connection = &connect;
        EXPECT_TRUE(client_test::seat_app(app, client_test::four_seats()));
        services.app = &app;
        services.connect = &connect;
    }
    void StartWatching()
    {
        Start();
        app.handlers = scene.get();
        table_host.look_on = 1;
        config.Block().summary.status = static_cast<std::int32_t>(table::CMJTableConfig::kStateHandRunning);
        scene->ClearTable();
        scene->ShowLookButton(1);
        scene->EnableLookButton();
    }
    int Sent(int id) const
    {
        return static_cast<int>(std::count_if(connect.sent.begin(), connect.sent.end(),
                                              [&](const auto& s) { return s.id == id; }));
    }
    bool LookButtonLit() { return HandlerCode(scene->LookButton(), engine::mouse_event::kClick) != 0; }
    std::string WatchedName() const { return table_host.names.at(1); }
    void WriteStyles(const std::string& styles, int index, int music = 0)
    {
        std::ofstream ini(services.ini);
        ini << "[SKIN]\n" << styles << "Default=" << index << "\n[GAMESET]\nMusic=" << music << "\n";
    }
    std::string TableFolder() const
    {
        const engine::ResEntry* entry = engine::ResourceManager::Instance().GetById(scene->Pictures().large);
        if (!entry)
            return {};
        const std::size_t cut = entry->path.rfind('/');
        return entry->path.substr(0, cut);
    }

    enginetest::FakeAudio audio;
    nettest_table::MJTestApp app;
    ScriptedMJConnect connect { app };
    table::CMJGameNotify notify { app, app };
};

// ---- Look at the hand ----

TEST_F(SceneToolsTest, TheLookRequestSendsTheOwnHeadAndWaitsFifteenSeconds)
{
    StartWatching();
    services.names[painter.Seat(3).user_id] = WatchedName();
    scene->SetHand({ table::kUnknownTile, table::kUnknownTile });
    ASSERT_TRUE(LookButtonLit());
    engine::EventData none;
    EXPECT_EQ(scene->OnEngineEvent(table::scene_event::kLookAtHand, none, 0), 1);

    ASSERT_EQ(Sent(kLookAsk), 1);
    const auto& sent = connect.sent.back();
    EXPECT_EQ(sent.wait, 0);
    ASSERT_EQ(sent.body.size(), 32u);
    auto at = [&](std::size_t offset) {
        std::int32_t v = 0;
        std::memcpy(&v, sent.body.data() + offset, 4);
        return v;
    };
    EXPECT_EQ(at(0), app.GetUserID());
    EXPECT_EQ(at(4), app.GetRoomID());
    EXPECT_EQ(at(8), app.GetTableNO());
    EXPECT_EQ(at(12), app.GetChairNO());
    EXPECT_TRUE(std::all_of(sent.body.begin() + 16, sent.body.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(services.started_timers.back(), std::make_pair(kLookTimer, 15000));
    EXPECT_FALSE(LookButtonLit());
    ASSERT_FALSE(services.chat.empty());
    EXPECT_EQ(services.chat.back(), " <c=2906200>请求" + WatchedName() + "给我看牌\r\n");

    // The wait's end lights the button again and stops its timer.
    scene->OnTimer(kLookTimer);
    EXPECT_TRUE(LookButtonLit());
    EXPECT_EQ(services.killed.back(), kLookTimer);
}

TEST_F(SceneToolsTest, NoLookRequestForAPlayerAKnownHandOrNoRunningHand)
{
    const struct
    {
        const char* name;
        int look_on;
        std::uint32_t state;
        TileId first;
    } cases[] = {
        { "a seated player", 0, table::CMJTableConfig::kStateHandRunning, table::kUnknownTile },
        { "faces already shown", 1, table::CMJTableConfig::kStateHandRunning, 40 },
        { "no hand running", 1, 0, table::kUnknownTile },
    };
    StartWatching();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table_host.look_on = c.look_on;
        config.Block().summary.status = static_cast<std::int32_t>(c.state);
        scene->SetHand({ c.first, table::kUnknownTile });
        const std::size_t chat = services.chat.size();
        scene->RequestLookAtHand();
        EXPECT_EQ(Sent(kLookAsk), 0);
        EXPECT_TRUE(services.started_timers.empty());
        EXPECT_EQ(services.chat.size(), chat);
        EXPECT_TRUE(LookButtonLit());
    }
}

// The watched player's answer (221160) and the faces (221200), each through the dispatcher.
TEST_F(SceneToolsTest, AnAllowedLookShowsTheFacesThatFollowAndARefusalHidesThem)
{
    StartWatching();
    scene->SetHand({ table::kUnknownTile, table::kUnknownTile, table::kUnknownTile });
    const std::int32_t own_user = services.GetOwnUserId();
    auto answer = [&](int allowed, std::int32_t asker, int chair) {
        table::LookAnswerNotice n;
        n.user_id = 102;
        n.chair = chair;
        n.asker = asker;
        n.allowed = allowed;
        return notify.Dispatch(kLookAnswer, n.Encode());
    };

    EXPECT_EQ(answer(1, own_user, 1), 1);
    EXPECT_EQ(scene->Hand(3)[1].nTile, table::kUnknownTile);
    table::HandTilesNotice faces;
    faces.chair = 1;
    faces.count = 3;
    faces.tiles[0] = 40;
    faces.tiles[1] = 8;
    faces.tiles[2] = 77;
    EXPECT_EQ(notify.Dispatch(kHandTiles, faces.Encode()), 1);
    std::vector<TileId> shown = scene->Concealed();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<TileId> { 8, 40, 77 }));
    EXPECT_TRUE(scene->IsHandKnown(3));

    // Another chair's faces, a refusal to someone else or for another chair leave them shown.
    faces.chair = 2;
    EXPECT_EQ(notify.Dispatch(kHandTiles, faces.Encode()), 1);
    EXPECT_EQ(answer(0, own_user + 1, 1), 1);
    EXPECT_EQ(answer(0, own_user, 2), 1);
    EXPECT_TRUE(scene->IsHandKnown(3));

    // The own refusal turns them face down again.
    EXPECT_EQ(answer(0, own_user, 1), 1);
    EXPECT_FALSE(scene->IsHandKnown(3));
    for (TileId t : scene->Concealed())
        EXPECT_EQ(t, table::kUnknownTile);
    EXPECT_FALSE(log.Mentions("被丢弃"));
}

TEST_F(SceneToolsTest, BadAnswersAndHandsAreRefusedWithALogLineAndShowNothing)
{
    StartWatching();
    auto le = [](std::vector<std::int32_t> words) {
        std::vector<std::uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    };
    const struct
    {
        const char* name;
        int id;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        // A known hand must not be turned down by a broken refusal.
        { "short answer", kLookAnswer, std::vector<std::uint8_t>(20, 0) },
        { "answer chair 7", kLookAnswer, le({ 102, 0, 0, 7, 101, 0 }) },
        { "answer neither yes nor no", kLookAnswer, le({ 102, 0, 0, 1, 101, 2 }) },
        // A hand past the list, shorter than its count, or with a tile past the set.
        { "33 tiles", kHandTiles, le({ 0, 1, 33 }) },
        { "fewer ids than said", kHandTiles, le({ 0, 1, 3, 40, 8 }) },
        { "tile 999", kHandTiles, le({ 0, 1, 2, 40, 999 }) },
        { "short hand", kHandTiles, le({ 0, 1 }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene->SetHand({ 12, 13, 14 });
        log.lines.clear();
        EXPECT_EQ(notify.Dispatch(c.id, c.bytes), 0);
        EXPECT_TRUE(log.Mentions(std::to_string(c.id)));
        EXPECT_EQ(scene->Concealed(), (std::vector<TileId> { 12, 13, 14 }));
    }
}

// ---- Music ----

TEST_F(SceneToolsTest, TheMusicButtonStartsAndStopsTheStylesMusicAndTheSettingFollows)
{
    Start();
    const std::string folder = scene->SoundFolder();
    engine::EventData none;
    const bool on_cases[] = { true, false, true };
    for (bool on : on_cases) {
        SCOPED_TRACE(on);
        audio.music_calls.clear();
        EXPECT_EQ(scene->OnEngineEvent(table::scene_event::kMusic, none, 0), 1);
        if (on)
            EXPECT_EQ(audio.music_calls,
                      (std::vector<std::string> { "open:" + folder + "default.mp3", "play" }));
        else
            EXPECT_EQ(audio.music_calls, std::vector<std::string> { "close" });
        EXPECT_EQ(scene->Core().GetAudio().IsPlaying(), on);
        EXPECT_EQ(scene->GetMusicFlag(), on ? 1 : 0);
        scene->SaveSettings();
        EXPECT_EQ(table::GameSettings(services.ini).ReadSceneSettings().music, on ? 1 : 0);
    }
}

// ---- Skins ----

TEST_F(SceneToolsTest, TheSkinButtonCyclesTheStylesAndWraps)
{
    // An empty style and one named like the current are passed over.
    WriteStyles("Style0=Classic\nStyle1=Ocean\nStyle2=\n", 0, 1);
    Start();
    const std::string program = std::string(QULI_SHARE_DIR) + "/";
    // The saved music setting started the music with the game.
    ASSERT_TRUE(scene->Core().GetAudio().IsPlaying());
    engine::EventData none;
    const struct
    {
        const char* style;
        int index;
    } steps[] = { { "Ocean", 1 }, { "Classic", 0 }, { "Ocean", 1 } };
    // A corner of the cloth that nothing covers, as drawn.
    auto cloth = [&] {
        Run(60);
        return scene->CurrentOutput().at(4, 4) & 0xFFFFFFu;
    };
    std::uint32_t previous = cloth();
    ASSERT_NE(previous, 0u) << "the first style's cloth is drawn";
    for (const auto& s : steps) {
        SCOPED_TRACE(s.style);
        audio.music_calls.clear();
        EXPECT_EQ(scene->OnEngineEvent(table::scene_event::kSkin, none, 0), 1);
        const std::uint32_t now = cloth();
        EXPECT_NE(now, 0u) << "the new cloth is drawn, not a black table";
        EXPECT_NE(now, previous) << "the new style's cloth replaces the old one";
        previous = now;
        EXPECT_EQ(scene->SkinName(), s.style);
        EXPECT_EQ(scene->GetStyleIndex(), s.index);
        EXPECT_EQ(TableFolder(), program + "skins/" + s.style);
        // The music restarts from the new style's sound folder.
        EXPECT_EQ(audio.music_calls,
                  (std::vector<std::string> {
                      "close", "open:" + program + "sound/" + s.style + "/default.mp3", "play" }));
        EXPECT_EQ(scene->GetMusicFlag(), 1);
    }
    scene->SaveSettings();
    EXPECT_EQ(table::GameSettings(services.ini).ReadSceneSettings().style_index, 1);
}

// A new install has no settings file: its default styles are the installed ones, so the button
// changes the look there too, and back.
TEST_F(SceneToolsTest, WithoutASettingsFileTheSkinButtonChangesTheLook)
{
    Start();
    ASSERT_EQ(scene->SkinName(), "Classic");
    Run(60);
    const std::uint32_t classic = scene->CurrentOutput().at(4, 4) & 0xFFFFFFu;
    scene->OnEngineEvent(table::scene_event::kSkin, engine::EventData {}, 0);
    EXPECT_EQ(scene->SkinName(), "Ocean");
    Run(60);
    const std::uint32_t ocean = scene->CurrentOutput().at(4, 4) & 0xFFFFFFu;
    EXPECT_NE(ocean, classic);
    EXPECT_NE(ocean, 0u);
    scene->OnEngineEvent(table::scene_event::kSkin, engine::EventData {}, 0);
    EXPECT_EQ(scene->SkinName(), "Classic");
    Run(60);
    EXPECT_EQ(scene->CurrentOutput().at(4, 4) & 0xFFFFFFu, classic) << "the first cloth comes back";
}

// The change rebuilds both bars with the new style's frame parts and shows the operation bar; the
// system bar, whose tools this game shows as picture buttons, stays hidden.
TEST_F(SceneToolsTest, TheSkinChangeShowsTheOperationBarAndNotTheSystemBar)
{
    WriteStyles("Style0=Classic\nStyle1=Ocean\nStyle2=\n", 0);
    Start();
    auto shown = [&](engine::BUTTONFRAME* bar) { return Entity(bar->GetFrameEntity())->GetShown() != 0; };
    ASSERT_NE(scene->OperationBar(), nullptr);
    ASSERT_NE(scene->SystemBar(), nullptr);
    scene->OperationBar()->Hide();
    ASSERT_FALSE(shown(scene->OperationBar()));
    ASSERT_FALSE(shown(scene->SystemBar()));
    scene->NextSkin();
    ASSERT_EQ(scene->SkinName(), "Ocean");
    EXPECT_TRUE(shown(scene->OperationBar()));
    EXPECT_FALSE(shown(scene->SystemBar()));
}

// The change ends by hiding the note board that the button's long hover opened.
TEST_F(SceneToolsTest, TheSkinChangeHidesTheButtonsNote)
{
    WriteStyles("Style0=Classic\nStyle1=Ocean\nStyle2=\n", 0);
    Start();
    engine::EventData label = engine::EventData::Owned(std::make_unique<std::string>("换肤"));
    scene->OnEngineEvent(table::scene_event::kShowNote, label, 0);
    ASSERT_TRUE(Entity(scene->NoteBoard())->GetShown());
    scene->NextSkin();
    Run(1);
    EXPECT_FALSE(Entity(scene->NoteBoard())->GetShown());
}

TEST_F(SceneToolsTest, AMissingStyleFolderIsLoggedAndPassedOver)
{
    WriteStyles("Style0=Classic\nStyle1=Nowhere\nStyle2=Ocean\n", 0);
    Start();
    engine::ResourceManager& resources = engine::ResourceManager::Instance();
    resources.SetExitFunction([](int) { throw std::runtime_error("ended"); });
    const std::string program = std::string(QULI_SHARE_DIR) + "/";

    EXPECT_NO_THROW(scene->NextSkin());
    EXPECT_EQ(scene->SkinName(), "Ocean");
    EXPECT_EQ(scene->GetStyleIndex(), 2);
    EXPECT_EQ(TableFolder(), program + "skins/Ocean");
    EXPECT_EQ(scene->SoundFolder(), program + "sound/Ocean/");
    EXPECT_TRUE(log.Mentions("Nowhere"));
    // From Ocean the cycle wraps to Classic, again past the missing folder only when it is next.
    EXPECT_NO_THROW(scene->NextSkin());
    EXPECT_EQ(scene->SkinName(), "Classic");
    EXPECT_EQ(TableFolder(), program + "skins/Classic");

    resources.SetExitFunction(nullptr);
}

TEST_F(SceneToolsTest, WithNoOtherStyleOnDiskTheTableStaysAsItIs)
{
    // One style missing, the other named like the current one.
    WriteStyles("Style0=Classic\nStyle1=Nowhere\nStyle2=Classic\n", 0);
    Start();
    engine::ResourceManager& resources = engine::ResourceManager::Instance();
    resources.SetExitFunction([](int) { throw std::runtime_error("ended"); });
    const std::string program = std::string(QULI_SHARE_DIR) + "/";
    const std::int32_t large = scene->Pictures().large;
    EXPECT_NO_THROW(scene->NextSkin());
    resources.SetExitFunction(nullptr);
    EXPECT_EQ(scene->SkinName(), "Classic");
    EXPECT_EQ(scene->GetStyleIndex(), 0);
    EXPECT_EQ(scene->Pictures().large, large);
    EXPECT_EQ(TableFolder(), program + "skins/Classic");
    EXPECT_EQ(scene->SoundFolder(), program + "sound/Classic/");
    EXPECT_TRUE(log.Mentions("Nowhere"));
}

} // namespace
} // namespace scenetest
