// The script manager's life: the factory and the engine seams, starting and parameters, the call
// order, events by instance id, failed chains, the caps on runaway scripts and the resource feed.

#include "ScriptRunner.h"

#include "engine/game/GameBase.h"
#include "engine/game/ScriptManagerPort.h"
#include "engine/resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace scripttest;

namespace {

const std::string kBroken = "<color=255>调用脚本<rgb=0,0,255;>A<rgb=255,255,255>失败,串行调用被打断!";

} // namespace

TEST(ScriptManager, TheEngineCreatesItThroughTheInstalledFactory)
{
    platform::FakeClock ticks { 5 };
    engine::EngineClock clock { ticks };
    engine::GameCore core { clock };
    engine::SetScriptManagerFactory(nullptr);
    EXPECT_EQ(engine::CreateScriptManager(core, nullptr), nullptr);

    script::InstallScriptManager();
    const int objects = core.GetControlObjectCount();
    engine::ScriptManagerPort* port = engine::CreateScriptManager(core, nullptr);
    ASSERT_NE(port, nullptr);
    auto* manager = dynamic_cast<script::ScriptEngine*>(port);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(core.GetControlObjectCount(), objects + 1);
    EXPECT_NE(manager->GetControlId(), 0);
    EXPECT_EQ(manager->EnabledGroups(), 7u);
    // The manager never attaches itself to the resource manager: the engine object does.
    EXPECT_EQ(engine::ResourceManager::Instance().GetTextObject(), nullptr);

    EXPECT_EQ(port->LoadScripts(ScriptRunner::Text(Block("a", "", "等待(10);") + Block("b", "", ""))), 2);
    EXPECT_EQ(port->LoadedScriptCount(), 2);
    EXPECT_EQ(port->StartScript(ScriptRunner::Text("a"), ScriptRunner::Text("")), 11000);
    EXPECT_EQ(port->RunningScriptCount(), 1);
    EXPECT_EQ(manager->LastInstanceId(), 1);

    core.Cleanup(); // the core owns the manager
    EXPECT_EQ(core.GetControlObjectCount(), objects);
    engine::SetScriptManagerFactory(nullptr);
}

TEST(ScriptManager, TheEngineObjectAttachesItsFeedAndTakesItAwayBeforeTheManagerEnds)
{
    engine::ResourceManager& resources = engine::ResourceManager::Instance();
    script::InstallScriptManager();
    {
        engine::GameBase shut_down;
        shut_down.SystemInit();
        ASSERT_NE(shut_down.GetScriptManager(), nullptr);
        EXPECT_EQ(resources.GetTextObject(), &shut_down.GetScriptManager()->ResourceFeed());
        EXPECT_EQ(shut_down.GetTextObject(), resources.GetTextObject());
        shut_down.Shutdown();
        EXPECT_EQ(resources.GetTextObject(), nullptr);
        EXPECT_EQ(shut_down.GetScriptManager(), nullptr);
    }
    {
        engine::GameBase destroyed; // ends without a shutdown: its core frees the manager
        destroyed.SystemInit();
        EXPECT_NE(resources.GetTextObject(), nullptr);
    }
    EXPECT_EQ(resources.GetTextObject(), nullptr);
    engine::SetScriptManagerFactory(nullptr);
}

TEST(ScriptManager, StartParametersAndCallOrder)
{
    ScriptRunner r;
    ASSERT_EQ(r.Load(Block("p", "", "函数 记录;") + Block("等待", "", "记录(script);") +
                     Block("B", "x, y", "记录(x, y);") +
                     Block("C", "", "传出 1, 2; B(); 传出 3; 函数 等待;")),
              4);
    r.Start("p");        // the compiled list: empty
    r.Start("p", "   "); // blanks: cleared, nothing added
    r.Start("p", "a, \"b, c\"");
    EXPECT_EQ(r.Records(), " /  / a|\"b, c\"");
    r.hook.records.clear();
    // A zero-argument call passes the caller's list; a built-in comes before a script of its name.
    EXPECT_EQ(r.Start("C"), 11000);
    EXPECT_EQ(r.Records(), "1|2");

    // The game hook sees the call and its arguments before the scripts, and may fail it.
    struct FailingHook final : engine::ScriptGameHook
    {
        int GameFunction(const ScriptValue& name, std::vector<ScriptValue>& params) override
        {
            seen = name.text() + ":" + std::to_string(params.size());
            params.assign(1, ScriptRunner::Text("changed"));
            return name.text() == "坏" ? 13000 : 10500;
        }
        std::string seen;
    } hook;
    platform::FakeClock ticks { 0 };
    engine::EngineClock clock { ticks };
    engine::GameCore core { clock };
    auto* manager = static_cast<script::ScriptEngine*>(script::MakeScriptManager(core, &hook));
    manager->LoadScripts(ScriptRunner::Text(Block("g", "", "好(1, 2);") + Block("h", "", "坏();")));
    EXPECT_EQ(manager->StartScript(ScriptRunner::Text("g"), ScriptRunner::Text("")), 10000);
    EXPECT_EQ(hook.seen, "好:2");
    EXPECT_EQ(manager->StartScript(ScriptRunner::Text("h"), ScriptRunner::Text("")), 13000);
    EXPECT_EQ(manager->RunningScriptCount(), 0);
    core.Cleanup();
}

TEST(ScriptManager, WakeEventsNameInstancesByIdAndAreCheckedAgainstTheirState)
{
    ScriptRunner r;
    r.Load(Block("w", "", "等待(50); 记录(woke);"));
    ASSERT_EQ(r.Start("w"), 11000);
    const std::int32_t id = r.manager->LastInstanceId();
    auto event = [&](std::int32_t type, std::int32_t instance) {
        engine::GameEvent e { type, engine::EventData::Owned(std::make_unique<std::int32_t>(instance)),
                              r.manager->GetControlId() };
        return r.manager->OnEvent(&e);
    };
    const std::size_t logged = r.log.lines.size();
    EXPECT_EQ(event(132, id), 0); // waiting for time, not queued: ignored
    EXPECT_EQ(event(131, id + 7), 0);
    EXPECT_EQ(event(99, id), 1);
    EXPECT_EQ(r.Records(), "");
    EXPECT_EQ(r.log.lines.size(), logged + 2);
    EXPECT_EQ(event(131, id), 0);
    EXPECT_EQ(r.Records(), "woke");
    // The timer's own event later finds no instance and changes nothing.
    r.Pump(60);
    EXPECT_EQ(r.Records(), "woke");
    EXPECT_EQ(r.manager->RunningScriptCount(), 0);
}

TEST(ScriptManager, AFailedCalleeTakesItsWaitingCallersWithIt)
{
    ScriptRunner r;
    r.Load(Block("A", "", "B(); 记录(never);") + Block("B", "", "C();") +
           Block("C", "", "等待(10); 运算 +;"));
    EXPECT_EQ(r.Start("A"), 11000);
    EXPECT_EQ(r.manager->RunningScriptCount(), 3);
    r.Pump(30);
    EXPECT_EQ(r.Records(), "");
    EXPECT_EQ(r.manager->RunningScriptCount(), 0);
    ASSERT_EQ(r.messages.size(), 3u);
    EXPECT_EQ(r.messages[0], "运算传入参数不能小于2,+;\r\n脚本结束;\r\n");
    EXPECT_EQ(r.messages[1], "<color=255>调用脚本<rgb=0,0,255;>B<rgb=255,255,255>失败,串行调用被打断!");
    EXPECT_EQ(r.messages[2], kBroken);
}

TEST(ScriptManager, RunawayScriptsAreCapped)
{
    // The statement budget holds per run: a long loop that waits every 100,000 statements lives on.
    {
        ScriptRunner r;
        r.Load(Block(
            "long", "",
            "从 (k = 0; k < 12; k = k + 1) { 从 (i = 0; i < 12000; i = i + 1) { } 等待(0); } 记录(done);"));
        EXPECT_EQ(r.Start("long"), 11000);
        for (int i = 0; i < 12; ++i)
            r.Pump(30);
        EXPECT_EQ(r.Records(), "done");
        EXPECT_TRUE(r.messages.empty());
    }
    // Parallel starts stop at the instance cap.
    {
        ScriptRunner r;
        r.Load(Block("A", "", "从 (i = 0; i < 2000; i = i + 1) { 并行; B(); }") +
               Block("B", "", "等待(1000);"));
        EXPECT_EQ(r.Start("A"), 13000);
        EXPECT_EQ(r.manager->RunningScriptCount(), static_cast<int>(script::ScriptEngine::kMaxInstances) - 1);
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages[0], "脚本A无法调用B,运行的脚本已达上限!");
    }
    // 触发脚本 into itself ends at the nesting limit, and every instance is gone afterwards.
    {
        ScriptRunner r;
        r.Load(Block("A", "", "触发脚本(A); 记录(x);"));
        EXPECT_EQ(r.Start("A"), 10000);
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages[0], "脚本A调用层次过深,已中止!");
        EXPECT_EQ(r.hook.records.size(), static_cast<std::size_t>(script::ScriptEngine::kMaxCallDepth));
        EXPECT_EQ(r.manager->RunningScriptCount(), 0);
    }
    // A serial chain built one wait at a time is refused at the depth limit too.
    {
        ScriptRunner r;
        r.Load(Block("A", "n", "等待(0); 如果 (n < 100) { A(n + 1); } 记录(n);"));
        EXPECT_EQ(r.Start("A", "1"), 11000);
        for (int i = 0; i < 70; ++i)
            r.Pump(30);
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages[0], "脚本A调用层次过深,已中止!");
        EXPECT_EQ(r.manager->RunningScriptCount(), 0);
    }
}

TEST(ScriptManager, ResourceFeedCompilesOnceAndNeverEndsTheProgram)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quli-script-feed-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "good.script", std::ios::binary) << Block("好", "", "记录(1);");
    std::ofstream(dir / "bad.script", std::ios::binary) << Block("坏", "", std::string(300, 'x') + " = 1;");

    ScriptRunner r;
    engine::ResourceManager res;
    res.SetExitFunction([](int) { throw std::runtime_error("fatal resource path"); });
    res.SetTextObject(&r.manager->ResourceFeed());
    const std::int32_t good = res.Register((dir / "good.script").string(), nullptr, ".script", 0, 0);
    const std::int32_t bad = res.Register((dir / "bad.script").string(), nullptr, ".script", 0, 0);
    EXPECT_NO_THROW(res.GetById(good));
    EXPECT_NO_THROW(res.GetById(good));
    EXPECT_NO_THROW(res.GetById(bad));
    EXPECT_NO_THROW(res.GetById(bad));
    r.DrainEvents();
    EXPECT_EQ(r.manager->LoadedScriptCount(), 1);
    ASSERT_EQ(r.messages.size(), 1u); // shown once, however often the resource is looked up
    EXPECT_EQ(r.messages[0].rfind("前缀超长:", 0), 0u);
    EXPECT_EQ(r.Start("好"), 10000);
    EXPECT_EQ(r.Records(), "1");
    res.SetTextObject(nullptr);
    std::filesystem::remove_all(dir);
}

TEST(ScriptManager, LoadingStopsAtABadHeaderAndKeepsWhatCameBefore)
{
    ScriptRunner r;
    EXPECT_EQ(r.Load(Block("前", "", "") + "脚本开始 " + std::string(33, 'n') + "();\r\n脚本结束;\r\n" +
                     Block("后", "", "")),
              -1);
    EXPECT_EQ(r.manager->LoadedScriptCount(), 1);
    EXPECT_NE(r.manager->FindScript("前"), nullptr);
    EXPECT_EQ(r.Load("脚本开始 无括号;\r\n脚本结束;\r\n"), -1); // its error text is empty and shown so
    EXPECT_EQ(r.Load("脚本开始 (a);\r\n记录(a);\r\n脚本结束;\r\n"), 1); // the empty name is a name
    r.DrainEvents();
    EXPECT_EQ(r.messages, (std::vector<std::string> { "脚本名为空!", "" }));
    EXPECT_EQ(r.Start("", "x"), 10000);
    EXPECT_EQ(r.Records(), "x");
}

TEST(ScriptManager, ParallelIsUsedUpOnlyByScriptCalls)
{
    ScriptRunner r;
    r.Load(Block("A", "", "全局变量 g = B; 并行; 记录(a); WAIT(10); 函数 @g; 记录(c);") +
           Block("B", "", "记录(b);"));
    EXPECT_EQ(r.Start("A"), 11000);
    EXPECT_EQ(r.Records(), "a");
    r.Pump(30); // A wakes and calls B through the global, still in parallel
    EXPECT_EQ(r.Records(), "a / c");
    r.Pump(30);
    EXPECT_EQ(r.Records(), "a / c / b");
}
