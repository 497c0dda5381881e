// Ini bytes from outside (skin.ini, face.ini, the lobby's files): parsing, lookups and a write
// must neither crash nor lose lines.
#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::IniFile ini = platform::IniFile::parse(bytes);
    if (ini.text() != bytes)
        __builtin_trap();
    // Use the first line's bytes as names, so lookups hit what the input holds.
    std::string_view first = bytes.substr(0, bytes.find('\n'));
    std::string_view section = first.substr(0, first.size() / 2);
    std::string_view key = first.substr(first.size() / 2);
    (void)ini.find(section, key);
    (void)ini.get_int("SKIN", "Path", 7);
    if (ini.set(section, key, "value")) {
        auto found = ini.find(section, key);
        if (!found || *found != "value")
            __builtin_trap();
    }
    return 0;
}
