// The lobby's table snapshot and its other records, from raw deciphered bytes.
#include "client/core/LobbyData.h"
#include "client/core/TableSnapshot.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> bytes(data, size);
    auto parsed = client::ParseTableSnapshot(bytes);
    if (parsed.snapshot) {
        const auto& s = *parsed.snapshot;
        // Summing the sizes runs the text accessors on whatever the parser accepted, and a total
        // above the bound below traps.
        std::size_t total = s.info.location_name1().size() + s.info.notify_host().size();
        for (const auto& seat : s.seats)
            total += seat.user_name().size() + seat.nick_name().size() + seat.looking_on_text().size();
        for (const auto& looker : s.lookers)
            total += looker.level_text().size();
        if (total > 72 * 320 + 444)
            __builtin_trap();
    }
    // These parsers get the same bytes even when no snapshot came out; their results are dropped,
    // so only a crash or sanitizer report counts.
    client::ParsePlayerLeftNotice(bytes);
    client::ParsePlayerRecord(bytes);
    return 0;
}
