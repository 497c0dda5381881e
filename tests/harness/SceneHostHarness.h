#pragma once
// The game's table scene on a whole engine without a window, shared by the scene tests and the
// table benchmarks: a fake scene host with the knobs the scene reads, and the wiring of a scene
// over it (the table host and its configuration, the seat painter, FreeType glyphs in the shared
// text renderer) on the windowless engine.
//
// The recording scene host keeps the chat texts, the view timers started and killed and the
// blocking pauses, and starts a view timer under the id asked for; the quiet one keeps nothing and
// starts none. Neither sleeps: a pause returns at once, after the recording host has run its
// `during_wait` (what a test lets happen while the pause holds the GUI thread).

#include "tests/harness/EngineHostHarness.h"
#include "tests/table/core/TableFixtures.h"

#include "engine/resources/ResourceManager.h"
#include "engine/text/RichTextRenderer.h"
#include "host/media/FreeTypeGlyphSource.h"
#include "table/base/SceneHost.h"
#include "table/core/CQuliSeatPainter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace harness {

template <bool Recording> struct BasicSceneHost final : table::ISceneHost
{
    int running { 1 };
    int standalone { 0 };
    int table_data { 0 };
    int main_window { 1 };
    std::filesystem::path ini;
    std::int32_t own_user { 101 };
    std::map<std::int32_t, std::string> names;
    table::CMJSeatPainter* painter { nullptr };
    table::CMJGameConnect* connect { nullptr };
    client::CGameApp* app { nullptr };
    std::uintptr_t clock_timer { 10000 };
    bool own_draw_held { false }; // what IsOwnDrawHeld answers
    std::vector<std::pair<std::uintptr_t, int>> started_timers;
    std::vector<std::string> chat;
    std::vector<std::uintptr_t> killed;
    std::vector<int> waits;
    std::function<void(int)> during_wait;
    std::vector<int> clock_phases; // PhaseClockTimer's first ticks
    int replays { 0 };             // ReplayHeldNotices calls
    int drops { 0 };               // DropHeldNotices calls
    std::function<void()> on_replay; // what the dispatcher would replay

    int IsGameRunning() const override { return running; }
    int IsStandalone() const override { return standalone; }
    int HasTableData() const override { return table_data; }
    int HasMainWindow() const override { return main_window; }
    void ShowChatText(const std::string& text) override
    {
        if constexpr (Recording)
            chat.push_back(text);
    }
    std::string GetIniPath() const override { return ini; }
    std::int32_t GetOwnUserId() const override { return own_user; }
    std::string GetUserDisplayName(std::int32_t user) const override
    {
        const auto it = names.find(user);
        return it == names.end() ? std::string {} : it->second;
    }
    table::CMJSeatPainter* GetSeatPainter() override { return painter; }
    table::CMJGameConnect* GetGameConnect() override { return connect; }
    client::CGameApp* GetGameApp() override { return app; }
    std::uintptr_t StartViewTimer(std::uintptr_t id, int ms) override
    {
        if constexpr (Recording) {
            started_timers.emplace_back(id, ms);
            return id;
        } else {
            return table::ISceneHost::StartViewTimer(id, ms);
        }
    }
    void KillViewTimer(std::uintptr_t id) override
    {
        if constexpr (Recording)
            killed.push_back(id);
    }
    std::uintptr_t GetClockTimerId() const override { return clock_timer; }
    void PhaseClockTimer(int first_tick_ms) override
    {
        if constexpr (Recording)
            clock_phases.push_back(first_tick_ms);
    }
    void ReplayHeldNotices() override
    {
        if constexpr (Recording) {
            ++replays;
            if (on_replay)
                on_replay();
        }
    }
    void DropHeldNotices() override
    {
        if constexpr (Recording)
            ++drops;
    }
    bool IsOwnDrawHeld() const override { return own_draw_held; }
    void WaitBlocking(int ms) override
    {
        if constexpr (Recording) {
            waits.push_back(ms);
            if (during_wait)
                during_wait(ms);
        }
    }
};
using FakeSceneHost = BasicSceneHost<true>;
using QuietSceneHost = BasicSceneHost<false>;

// A scene of class `Scene` (the game's scene or a subclass taking the table host and the scene
// host) for chair 1 of a 1024 × 768 view, its skins and sounds read from `program`. Set the
// configuration and the scene host's knobs, then CreateScene() and StartScene().
template <typename Scene, bool Recording> struct BasicTableSceneRig : BasicWindowlessEngine<Recording>
{
    static constexpr int kViewWidth = 1024;
    static constexpr int kViewHeight = 768;

    explicit BasicTableSceneRig(const std::filesystem::path& program)
    {
        media::InstallFreeTypeGlyphs();
        engine::ResourceManager::Instance().GetRichText()->Create();
        table_host.program = program;
        table_host.config = &config;
        table_host.chair = 1;
        table_host.screen_width = table_host.view_width = kViewWidth;
        table_host.screen_height = table_host.view_height = kViewHeight;
        services.painter = &painter;
        this->SetView(kViewWidth, kViewHeight);
    }
    ~BasicTableSceneRig() { StopScene(); }
    BasicTableSceneRig(const BasicTableSceneRig&) = delete;
    BasicTableSceneRig& operator=(const BasicTableSceneRig&) = delete;

    // The scene, and the seat painter wired to it as the application wires them (SetViewKind).
    void CreateScene()
    {
        scene = std::make_unique<Scene>(table_host, services);
        painter.SetViewKind(scene->GetSeatMap().GetViewKind());
        painter.SetPort(scene->GetSeatPainterPort());
    }
    // The scene on the engine: screened at the first update, then started; false where the
    // engine refused it.
    bool StartScene()
    {
        started = this->StartGame(*scene);
        return started;
    }
    // The engine shut down (when the scene started) and the scene gone.
    void StopScene()
    {
        if (started)
            this->host.OnDestroy();
        started = false;
        painter.SetPort(nullptr);
        scene.reset();
    }

    tabletest::FakeHost table_host;
    tabletest::TestConfig config { table_host };
    table::CQuliSeatPainter painter { table_host };
    BasicSceneHost<Recording> services;
    std::unique_ptr<Scene> scene;
    bool started { false };
};

} // namespace harness
