#pragma once
// A test scene (a GameBase that records its hooks and the game events it receives) on the
// windowless engine of the shared harness, with box glyphs in the shared text renderer and
// pictures written as PNG files into a temporary resource folder (loaded through the real
// decoders).
//
// `Run(ms)` plays the host's 1 ms render timer for that many milliseconds of the fake clock;
// `Hover()` delivers one hover tick.

#include "BoxGlyphs.h"
#include "RecordingLog.h"
#include "SceneFixtures.h"

#include "tests/harness/EngineHostHarness.h"

#include "engine/game/GameBase.h"
#include "engine/mouse/MouseControl.h"
#include "engine/pictures/PpsWriter.h"
#include "engine/resources/ResourceManager.h"
#include "engine/text/RichTextRenderer.h"
#include "platform/image/ImageDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace enginetest {

using harness::FakeHostPort;
using harness::FakeMainWindow;

struct SeenGameEvent
{
    std::int32_t code;
    std::int32_t target;
    void* data;
};

class TestScene : public engine::GameBase
{
public:
    int CanAttach() override { return can_attach; }
    void AfterDefaults() override
    {
        hooks.push_back("AfterDefaults");
        if (logical_width > 0) {
            m_fixed_logical_size = 1;
            m_logical_width = logical_width;
            m_logical_height = logical_height;
        }
    }
    void OnScreenReady() override { hooks.push_back("OnScreenReady"); }
    void LoadResources() override
    {
        hooks.push_back("LoadResources");
        if (on_load)
            on_load(*this);
    }
    void InitGameData() override { hooks.push_back("InitGameData"); }
    void OnGameStart() override { hooks.push_back("OnGameStart"); }
    void OnLayout() override { hooks.push_back("OnLayout"); }
    void OnShutdown() override { hooks.push_back("OnShutdown"); }
    void OnMouseEnter() override
    {
        hooks.push_back("OnMouseEnter");
        GameBase::OnMouseEnter();
    }
    void OnMouseLeave() override
    {
        hooks.push_back("OnMouseLeave");
        GameBase::OnMouseLeave();
    }
    void OnHoverTick(std::uintptr_t id) override
    {
        hover_ticks.push_back(id);
        GameBase::OnHoverTick(id);
    }
    void OnTimer(std::uintptr_t id) override { timers.push_back(id); }
    int OnGameEvent(std::int32_t code, const engine::EventData& data, std::int32_t target) override
    {
        events.push_back(SeenGameEvent { code, target, data.get() });
        if (on_event)
            on_event(code, data);
        return game_event_result;
    }
    void OnMouseMove(int flags, int x, int y) override
    {
        moves.push_back(engine::Point { x, y });
        GameBase::OnMouseMove(flags, x, y);
    }
    void BuildMessageBox(engine::MessageBoxRequest* request) override
    {
        if (request) {
            box_texts.push_back(request->text);
            box_entities.push_back(request->text_entity);
        }
        GameBase::BuildMessageBox(request);
    }

    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const SeenGameEvent& e : events)
            codes.push_back(e.code);
        return codes;
    }

    int can_attach { 1 };
    int logical_width { 0 };
    int logical_height { 0 };
    int game_event_result { 1 };
    std::vector<std::string> hooks;
    std::vector<std::uintptr_t> hover_ticks;
    std::vector<std::uintptr_t> timers;
    std::vector<SeenGameEvent> events;
    std::vector<engine::Point> moves;
    std::vector<std::string> box_texts;
    std::vector<std::int32_t> box_entities;
    std::function<void(TestScene&)> on_load;
    std::function<void(std::int32_t, const engine::EventData&)> on_event;
};

class HostFixture : public ::testing::Test, protected harness::WindowlessEngine
{
protected:
    HostFixture()
    {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("quli-host-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::ResourceManager& resources = engine::ResourceManager::Instance();
        resources.SetBasePath(dir.string() + "/");
        resources.GetRichText()->Create(std::make_unique<BoxGlyphs>());
        scene = std::make_unique<TestScene>();
    }
    ~HostFixture() override
    {
        if (scene && !destroyed)
            host.OnDestroy();
        scene.reset();
        std::filesystem::remove_all(dir);
    }

    // Attach, screen at the first update, start.
    void Start() { ASSERT_TRUE(StartGame(*scene)); }
    using harness::WindowlessEngine::Hover;
    using harness::WindowlessEngine::Run; // not the test's own Run
    void Destroy()
    {
        host.OnDestroy();
        destroyed = true;
    }
    // A PNG picture in the resource folder, registered as an image; its id.
    template <typename Fn> std::int32_t Picture(const std::string& name, int width, int height, Fn fn)
    {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<std::size_t>(y) * width + x] = fn(x, y);
        EXPECT_TRUE(scene_fixtures::WritePng((dir / (name + ".png")).string(), pixels.data(), width, height));
        return engine::ResourceManager::Instance().Register(name + ".png", name.c_str(), ".imge", 0, 1);
    }
    // A picture strip of `frames` frames of width × height (frames one below the other), written
    // as a .pps file with its alpha; fn(x, y) over the whole strip.
    template <typename Fn>
    std::int32_t Strip(const std::string& name, int width, int height, int frames, Fn fn)
    {
        engine::ImageRes image = scene_fixtures::MakeImage(0, width, height, frames, fn);
        image.flags = engine::image_flag::kAlpha; // transparency by alpha, as the skin's strips have it
        const std::vector<std::uint8_t> bytes = engine::WritePps(image);
        EXPECT_FALSE(bytes.empty());
        std::ofstream(dir / (name + ".pps"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return engine::ResourceManager::Instance().Register(name + ".pps", name.c_str(), ".imge", 0, 1);
    }
    // A pointer move through the host in client coordinates.
    void MoveTo(int x, int y) { host.OnMouseMove(0, x, y); }
    void Click(int x, int y)
    {
        MoveTo(x, y);
        host.OnLButtonDown(1, x, y);
        host.OnLButtonUp(0, x, y);
    }
    engine::MouseControl& Mouse() { return *scene->GetMouse(); }
    const engine::PixelSurface& Output() { return scene->CurrentOutput(); }

    RecordingLog log;
    std::unique_ptr<TestScene> scene;
    std::filesystem::path dir;
    bool destroyed { false };
};

// Compares the picture with tests/engine/goldens/<name>.png, colour for colour (the golden is
// opaque RGB). The picture is also written to the test's temporary folder for a look; with
// QULI_UPDATE_GOLDENS=1 in the environment the golden itself is rewritten.
inline void ExpectMatchesGolden(const std::string& name, const engine::PixelSurface& picture)
{
    const std::filesystem::path golden =
        std::filesystem::path(QULI_SOURCE_DIR) / "tests" / "engine" / "goldens" / (name + ".png");
    const std::filesystem::path actual = std::filesystem::path(::testing::TempDir()) / (name + "-actual.png");
    scene_fixtures::WritePng(actual.string(), picture.data(), picture.width(), picture.height());
    if (const char* update = std::getenv("QULI_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        ASSERT_TRUE(
            scene_fixtures::WritePng(golden.string(), picture.data(), picture.width(), picture.height()));
        return;
    }
    std::ifstream file(golden, std::ios::binary);
    ASSERT_TRUE(file) << "no golden " << golden;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    const platform::image::DecodeResult decoded =
        platform::image::decode(bytes, platform::image::Format::Png);
    ASSERT_TRUE(decoded) << decoded.reason;
    const platform::image::DecodedImage& image = *decoded.image;
    ASSERT_EQ(static_cast<int>(image.width), picture.width());
    ASSERT_EQ(static_cast<int>(image.height), picture.height());
    ASSERT_EQ(image.kind, platform::image::PixelKind::Bgra32);
    const std::vector<std::uint8_t>& px = image.frames.at(0).pixels;
    int differences = 0;
    std::string first;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * picture.width() + x) * 4;
            const std::uint32_t want = engine::MakePixel(px[at], px[at + 1], px[at + 2], 0) & 0xFFFFFFu;
            const std::uint32_t got = picture.at(x, y) & 0xFFFFFFu;
            if (want != got && differences++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    EXPECT_EQ(differences, 0) << "first at " << first << "; the picture is " << actual;
}

} // namespace enginetest
