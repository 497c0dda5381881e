#pragma once
// A small script runner for the interpreter's tests: a real engine core (entities, display list,
// Apply queue) on a fake clock, the script manager made by its factory, a game hook that records
// the calls of the function 记录 with their arguments, and the engine log. Load a text, start a
// script, pump frames, then read the records, the messages (engine event 88) and the log.
//
// Texts are GBK, as the compiler turns the tests' literals into.

#include "../engine/RecordingLog.h"
#include "../engine/SceneFixtures.h"
#include "engine/base/EngineClock.h"
#include "engine/core/GameCore.h"
#include "engine/entities/DisplayList.h"
#include "engine/game/ScriptManagerPort.h"
#include "engine/pictures/PpsWriter.h"
#include "engine/resources/ResourceManager.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "script/ScriptEngine.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace scripttest {

using engine::ScriptValue;

// Records 记录(...) calls; every other name is not a game function.
class RecordingHook final : public engine::ScriptGameHook
{
public:
    int GameFunction(const ScriptValue& name, std::vector<ScriptValue>& params) override
    {
        if (name.text() != "记录")
            return 15000;
        std::string line;
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (i > 0)
                line += '|';
            line += params[i].text();
        }
        records.push_back(line);
        return 10500;
    }
    std::vector<std::string> records;
};

class ScriptRunner
{
public:
    static constexpr int kScreenWidth = 800;
    static constexpr int kScreenHeight = 600;

    ScriptRunner()
    {
        engine::SetEngineClock(&clock);
        core.GetDisplayList().Init(kScreenWidth, kScreenHeight);
        core.SetFrameInterval(30);
        manager = static_cast<script::ScriptEngine*>(script::MakeScriptManager(core, &hook));
    }
    ~ScriptRunner()
    {
        core.Cleanup();
        engine::SetEngineClock(nullptr);
    }
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    int Load(const std::string& text) { return manager->LoadScripts(Text(text)); }
    int Start(const std::string& name, const std::string& params = "")
    {
        const int r = manager->StartScript(Text(name), Text(params));
        DrainEvents();
        return r;
    }
    // One frame pass of the timed effects after `ms`, then the event queue.
    void Pump(std::uint32_t ms = 30)
    {
        ticks.advance(ms);
        clock.GetTickMs();
        core.RunApplies();
        DrainEvents();
    }
    void DrainEvents()
    {
        for (engine::GameEvent e = core.PopEvent(); e.type != 0; e = core.PopEvent()) {
            if (e.type == engine::kScriptMessageEvent && e.data)
                messages.push_back(*e.data.as<std::string>());
            else
                other_events.push_back(e.type);
        }
    }
    // Messages joined with " / " (empty ones included), for one-line comparisons.
    std::string Messages() const
    {
        std::string all;
        for (std::size_t i = 0; i < messages.size(); ++i)
            all += (i ? " / " : "") + messages[i];
        return all;
    }
    std::string Records() const
    {
        std::string all;
        for (std::size_t i = 0; i < hook.records.size(); ++i)
            all += (i ? " / " : "") + hook.records[i];
        return all;
    }
    // The running instances, in start order: "name(parameters){variable=value ...}" each,
    // separated by " / ".
    std::string Instances() const
    {
        std::string all;
        for (std::int32_t id = 1; id <= manager->LastInstanceId(); ++id) {
            const script::Script* s = manager->FindInstance(id);
            if (!s)
                continue;
            all += (all.empty() ? "" : " / ") + s->Name().text() + "(";
            for (std::size_t i = 0; i < s->Params().size(); ++i)
                all += (i ? "," : "") + s->Params()[i].text();
            all += "){";
            bool first = true;
            for (const auto& [name, value] : s->Locals()) {
                all += (first ? "" : " ") + name + "=" + value.text();
                first = false;
            }
            all += "}";
        }
        return all;
    }
    std::string Global(const std::string& name) const
    {
        auto it = manager->Globals().find(name);
        return it == manager->Globals().end() ? std::string("<none>") : it->second.text();
    }

    static ScriptValue Text(const std::string& s)
    {
        ScriptValue v;
        v.AssignText(s);
        return v;
    }

    platform::FakeClock ticks { 1000 };
    engine::EngineClock clock { ticks };
    enginetest::RecordingLog log;
    engine::GameCore core { clock };
    RecordingHook hook;
    script::ScriptEngine* manager { nullptr };
    std::vector<std::string> messages;
    std::vector<int> other_events;
};

// Pictures in a folder of their own: "strip.pps" (four 32 × 32 frames stacked, 100 ms each,
// registered with the process-wide resource manager as the picture "strip") and "plain.png"
// (48 × 16, not registered). The folder is the resource manager's base path while it lives.
class PictureFiles
{
public:
    static constexpr int kFrameSize = 32;
    static constexpr int kFrames = 4;

    PictureFiles()
    {
        m_dir = std::filesystem::temp_directory_path() / ("quli-script-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        engine::ImageRes strip =
            scene_fixtures::MakeImage(1, kFrameSize, kFrameSize, kFrames, [](int, int y) {
                return 0xff000000u | static_cast<std::uint32_t>(0x40 * (y / kFrameSize + 1));
            });
        strip.flags |= engine::image_flag::kFrames;
        strip.durations.assign(kFrames, 100);
        const std::vector<std::uint8_t> pps = engine::WritePps(strip);
        std::ofstream(m_dir / "strip.pps", std::ios::binary)
            .write(reinterpret_cast<const char*>(pps.data()), static_cast<std::streamsize>(pps.size()));
        std::vector<std::uint32_t> pixels(48 * 16, 0xff00ff00u);
        scene_fixtures::WritePng((m_dir / "plain.png").string(), pixels.data(), 48, 16);
        engine::ResourceManager& res = engine::ResourceManager::Instance();
        m_old_base = res.GetBasePath();
        res.SetBasePath(m_dir.string() + "/");
        strip_id = res.Register((m_dir / "strip.pps").string(), "strip", ".imge", 1, 0);
    }
    ~PictureFiles()
    {
        engine::ResourceManager& res = engine::ResourceManager::Instance();
        res.Unregister(strip_id);
        if (std::int32_t plain = res.IsImageRegistered("plain"))
            res.Unregister(plain);
        res.SetBasePath(m_old_base);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    PictureFiles(const PictureFiles&) = delete;
    PictureFiles& operator=(const PictureFiles&) = delete;

    std::int32_t strip_id { 0 };

private:
    std::filesystem::path m_dir;
    std::string m_old_base;
};

// A script block around a body: 脚本开始 name(params); body 脚本结束;
inline std::string Block(const std::string& name, const std::string& params, const std::string& body)
{
    return "脚本开始 " + name + "(" + params + ");\r\n" + body + "\r\n脚本结束;\r\n";
}

} // namespace scripttest
