// Resource names as scripts and files give them: registration below the base folder, look-up by
// name and the three-hash rotations. A look-up that loads a missing file takes the fatal path,
// whose exit is replaced by an exception here.

#include "engine/base/LogSink.h"
#include "engine/base/MessageSink.h"
#include "engine/resources/ResourceManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

struct Stopped
{
};

// The log and the message boxes go nowhere: the fuzzer writes no files.
struct Quiet final : engine::LogSink, engine::MessageSink
{
    void write(std::string_view) override {}
    void show_message(std::string_view, std::string_view, engine::MessageIcon) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static engine::ResourceManager* res = [] {
        static Quiet quiet;
        engine::SetLogSink(&quiet);
        engine::SetMessageSink(&quiet);
        auto* r = new engine::ResourceManager();
        r->SetBasePath("/nonexistent-quli-fuzz/");
        r->SetExitFunction([](int) { throw Stopped {}; });
        return r;
    }();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('|');
    std::string_view file = input.substr(0, cut);
    std::string_view kind = cut == std::string_view::npos ? std::string_view(".imge") : input.substr(cut + 1);
    try {
        const bool safe = engine::ResourceManager::IsSafeRelativeName(file);
        const std::int32_t id = res->Register(file, nullptr, kind, 0, 1);
        if (!safe && id != 0)
            __builtin_trap(); // an unsafe name must never be registered
        if (id != 0) {
            if (res->IsIdUsed(id) != 1)
                __builtin_trap();
            res->GetById(id); // loading a file that does not exist ends in the fatal path
        }
    } catch (const Stopped&) {
    }
    if (res->GetResCount() > 1000)
        res->Release();
    return 0;
}
