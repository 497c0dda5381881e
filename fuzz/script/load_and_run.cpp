// Loads arbitrary bytes as script text, starts every script it compiled and runs a few frames of
// the engine, on a fresh engine core each time. A small statement budget keeps each input short;
// what is looked for are crashes, hangs, leaks and undefined behaviour, not results.

#include "engine/base/EngineClock.h"
#include "engine/base/LogSink.h"
#include "engine/core/GameCore.h"
#include "engine/entities/DisplayList.h"
#include "engine/resources/ResourceManager.h"
#include "platform/Clock.h"
#include "script/ScriptEngine.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class DropLog final : public engine::LogSink
{
public:
    void write(std::string_view) override {}
};

constexpr long kFuzzStatementBudget = 20000;
constexpr int kMaxStarts = 8;
constexpr int kFrames = 4;

// Resources resolve below an empty folder of the fuzzer's own.
void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static DropLog log;
    engine::SetLogSink(&log);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quli-fuzz-script";
    std::filesystem::create_directories(dir);
    engine::ResourceManager::Instance().SetBasePath(dir.string() + "/");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetUpOnce();
    platform::FakeClock ticks { 1000 };
    engine::EngineClock clock { ticks };
    engine::GameCore core { clock };
    core.GetDisplayList().Init(64, 48);
    auto* manager = static_cast<script::ScriptEngine*>(script::MakeScriptManager(core, nullptr));
    manager->SetStatementBudget(kFuzzStatementBudget);

    engine::ScriptValue text;
    text.AssignText(std::string_view(reinterpret_cast<const char*>(data), size));
    manager->LoadScripts(text);

    // Start each compiled script by name, with the text's first line as parameters.
    std::vector<std::string> names;
    std::size_t pos = 0;
    for (engine::ScriptValue block = manager->NextBlock(text, pos); block.type() != engine::ScriptType::None &&
                                                                    names.size() < kMaxStarts;
         block = manager->NextBlock(text, pos)) {
        script::Script probe(nullptr);
        engine::ScriptValue flat = manager->Precompile(block);
        if (flat.type() != engine::ScriptType::None && probe.SetSource(flat))
            names.push_back(probe.Name().text());
    }
    engine::ScriptValue params;
    params.AssignText(text.text().substr(0, std::min<std::size_t>(text.text().find('\n'), 64)));
    for (const std::string& name : names) {
        engine::ScriptValue n;
        n.AssignText(name);
        manager->StartScript(n, params);
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        ticks.advance(250);
        clock.GetTickMs();
        core.RunApplies();
        while (core.PopEvent().type != 0) {
        }
    }
    core.Cleanup();
    return 0;
}
