#pragma once
// The game's table scene on the shared harness's windowless engine, loading the generated skins and
// sounds beside the program (the share folder of the build). The scene is
// a recording subclass: every operation of the later layers that it reaches is written to `calls`
// in order ("PW_MoveClockHand 0 6", "PlayVoice 1 peng1", "EnableClaimButton 1 1", ...), and the
// base operation still runs where the scene chain has one.

#include "../../engine/EngineHostFixture.h"
#include "tests/harness/SceneHostHarness.h"

#include "engine/core/ControlRecord.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/resources/ResourceManager.h"
#include "table/scene/CQuliTableScene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace scenetest {

using table::TileId;

using harness::FakeSceneHost;

class RecordingScene : public table::CQuliTableScene
{
public:
    using table::CMJTableScene::m_flowers;
    using table::CMJTableScene::m_hands;
    using table::CMJTableScene::m_pending;
    using table::CMJTableScene::m_rivers;
    using table::CMJTableScene::m_wall;
    using table::CQuliTableScene::CQuliTableScene;

    std::vector<std::string> calls;
    int record_clock { 1 };
    std::uint32_t rule_flags { kRuleFlags };
    std::uint32_t GetRuleFlags() const override { return rule_flags; }

    void Note(const std::string& call) { calls.push_back(call); }
    // A recorded action is never carried out.
    bool NoteAction(const std::string& call)
    {
        Note(call);
        return false;
    }
    bool Called(const std::string& call) const
    {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // The recorded calls that begin with `prefix`, in order.
    std::vector<std::string> CallsOf(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

    void PW_MoveClockHand(int from, int to) override
    {
        Note("PW_MoveClockHand " + std::to_string(from) + " " + std::to_string(to));
    }
    void DrawClock() override
    {
        if (record_clock)
            Note("DrawClock");
    }
    void StartClock() override { Note("StartClock"); }
    void OnTimeOut() override { Note("OnTimeOut"); }
    void EnableClaimButton(int button, int on) override
    {
        Note("EnableClaimButton " + std::to_string(button) + " " + std::to_string(on));
        CQuliTableScene::EnableClaimButton(button, on);
    }
    void PlayVoice(int seat, const std::string& name) override
    {
        Note("PlayVoice " + std::to_string(seat) + " " + name);
    }
    void PlayTileVoice(int seat, TileId tile) override
    {
        Note("PlayTileVoice " + std::to_string(seat) + " " + std::to_string(tile));
    }
    void ThrowDice() override { Note("ThrowDice"); }
    void BeginTurn() override { Note("BeginTurn"); }
    void OnSortButton() override { Note("OnSortButton"); }
    void OnStartButton() override { Note("OnStartButton"); }
    bool DoPong() override { return NoteAction("DoPong"); }
    bool DoChow() override { return NoteAction("DoChow"); }
    bool DoKong() override { return NoteAction("DoKong"); }
    bool DoConcealedKong(TileId t) override { return NoteAction("DoConcealedKong " + std::to_string(t)); }
    bool DoUpgradeKong(TileId t) override { return NoteAction("DoUpgradeKong " + std::to_string(t)); }
    bool DoFlower(int entry) override { return NoteAction("DoFlower " + std::to_string(entry)); }
    bool DoDiscard(int entry) override { return NoteAction("DoDiscard " + std::to_string(entry)); }
    void ToggleAutoPlay() override { Note("ToggleAutoPlay"); }
    void ToggleMusic() override { Note("ToggleMusic"); }
    void NextSkin() override { Note("NextSkin"); }
    void SaveScreenshot() override { Note("SaveScreenshot"); }
    void RequestLookAtHand() override { Note("RequestLookAtHand"); }
    void StartDealing() override { Note("StartDealing"); }
    void RevealFlowers() override { Note("RevealFlowers"); }
    void ShowFlowerRow(int seat) override { Note("ShowFlowerRow " + std::to_string(seat)); }
    void AutoPlayStep() override { Note("AutoPlayStep"); }
    void DrawCentreTexts() override { Note("DrawCentreTexts"); }
    void KillAutoTimers() override
    {
        Note("KillAutoTimers");
        CQuliTableScene::KillAutoTimers();
    }
    int SendTableStalled() override
    {
        Note("SendTableStalled");
        return 1;
    }
    int SendPlayerStatus(int status) override
    {
        Note("SendPlayerStatus " + std::to_string(status));
        return 1;
    }

    table::HandRow& Hand(int seat) { return m_hands[static_cast<std::size_t>(seat)]; }
    // The seat's concealed tile ids in record order.
    std::vector<TileId> Concealed(int seat)
    {
        std::vector<TileId> ids;
        for (int i = 0; i < 18; ++i) {
            const table::MJTile& r = Hand(seat)[static_cast<std::size_t>(i)];
            if (r.bUsed && r.bInHand)
                ids.push_back(r.nTile);
        }
        return ids;
    }
    // Fills the seat's records 1.. with the ids; record 0 holds `drawn` when not -1.
    void SetHand(int seat, const std::vector<TileId>& ids, TileId drawn = table::kNoTile)
    {
        table::HandRow& row = Hand(seat);
        for (int i = 0; i < 14; ++i) {
            row[static_cast<std::size_t>(i)].bUsed = 0;
            row[static_cast<std::size_t>(i)].bInHand = 0;
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            table::MJTile& r = row[i + 1];
            r.nTile = ids[i];
            r.bUsed = 1;
            r.bInHand = 1;
        }
        if (drawn != table::kNoTile) {
            row[0].nTile = drawn;
            row[0].bUsed = 1;
            row[0].bInHand = 1;
        }
    }
    int BoundEntries() const
    {
        int n = 0;
        for (int i = 1; i < table::kSpritePoolEntries; ++i)
            n += PoolEntry(i).kind != 0 ? 1 : 0;
        return n;
    }
};

// The code in a control's handler slot, 0 when the slot is empty.
inline std::int32_t HandlerCode(engine::ControlRecord* control, int slot)
{
    if (!control)
        return -1;
    engine::HandlerSlot* handler = control->GetHandler(slot);
    return handler ? handler->code : 0;
}

// The fixture over any scene class of the chain that keeps a `calls` record.
template <typename Scene>
class SceneFixtureOf : public ::testing::Test, protected harness::BasicTableSceneRig<Scene, true>
{
protected:
    using Rig = harness::BasicTableSceneRig<Scene, true>;
    using Rig::config;
    using Rig::host;
    using Rig::painter;
    using Rig::port;
    using Rig::scene;
    using Rig::services;
    using Rig::started;
    using Rig::table_host;
    using Rig::ticks;
    using Rig::window;

    SceneFixtureOf() : Rig(QULI_SHARE_DIR)
    {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("quli-scene-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (int c = 0; c < 4; ++c) {
            table_host.names[c] = std::string("玩家") + std::to_string(c);
            table_host.players[static_cast<std::size_t>(c)].set_user_name(table_host.names[c]);
        }
        services.ini = dir / "Quli.ini";
        // The clock's seconds: the discard and claim times of the configuration.
        config.Block().summary.wait_seconds = 15;
        config.Block().summary.turn_seconds = 8;
        config.Block().summary.banker = 2;
        this->CreateScene();
    }
    ~SceneFixtureOf() override
    {
        this->StopScene();
        std::filesystem::remove_all(dir);
    }

    // Screen at the first update (the common pictures), then the game start (the objects).
    void Start()
    {
        ASSERT_TRUE(this->StartScene());
        scene->calls.clear();
    }
    using Rig::Hover;
    using Rig::Run;
    // Writes the latest frame as a PNG into the test's temporary folder (and QULI_SCENE_SHOTS when
    // set); the path.
    std::string Shot(const std::string& name)
    {
        const engine::PixelSurface& frame = scene->CurrentOutput();
        std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / (name + ".png");
        if (const char* shots = std::getenv("QULI_SCENE_SHOTS"))
            out = std::filesystem::path(shots) / (name + ".png");
        EXPECT_TRUE(scene_fixtures::WritePng(out.string(), frame.data(), frame.width(), frame.height()));
        return out.string();
    }
    void MoveTo(int x, int y) { host.OnMouseMove(0, x, y); }
    engine::Entity* Entity(std::int32_t id) { return scene->GetEntity(id); }
    engine::Entity* Sprite(const table::MJTile& r) { return scene->EntrySprite(r.nObject); }

    tabletest::RecordingLog log;
    std::filesystem::path dir;
};
using SceneFixture = SceneFixtureOf<RecordingScene>;

} // namespace scenetest
