// Reading settings from a skin.ini-sized file: parse once and look keys up, against a plain scan
// of the bytes for the same keys as the floor.
#include "platform/IniFile.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

std::string sample_ini()
{
    std::string text = "; generated\r\n";
    for (int s = 0; s < 10; ++s) {
        text += "[Section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 30; ++k)
            text += "Key" + std::to_string(k) + " = value \xB5\x5C" + std::to_string(s * 100 + k) + "\r\n";
    }
    return text;
}

void BM_IniParseAndLookUp(benchmark::State& state)
{
    const std::string text = sample_ini();
    for (auto _ : state) {
        platform::IniFile ini = platform::IniFile::parse(text);
        benchmark::DoNotOptimize(ini.get_string("section9", "KEY29", ""));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_IniParseAndLookUp);

void BM_IniReferenceByteScan(benchmark::State& state)
{
    const std::string text = sample_ini();
    for (auto _ : state) {
        std::size_t section = text.find("[Section9]");
        benchmark::DoNotOptimize(text.find("Key29", section));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_IniReferenceByteScan);

} // namespace
