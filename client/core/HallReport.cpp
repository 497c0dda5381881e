/*
 * Serialises the end-of-run report and picks its record kind, both from the same fields, so the
 * flag for a game running at disconnect affects both.
 */
#include "client/core/HallReport.h"

namespace client {

std::array<std::uint8_t, kHallReportBytes> BuildHallReport(const HallReportFields& f)
{
    // The order here is the wire order. Nine values fill 36 bytes; the other 152 stay zero.
    const std::int32_t head[] = { f.frame_wnd,
                                  f.user_id,
                                  f.table_no,
                                  f.chair_no,
                                  f.required_major,
                                  f.look_on,
                                  f.game_ran_at_disconnect,
                                  f.game_id,
                                  f.required_minor };
    std::array<std::uint8_t, kHallReportBytes> bytes {};
    std::size_t at = 0;
    for (std::int32_t value : head) {
        auto v = static_cast<std::uint32_t>(value);
        // Lowest byte first on any host: 258 becomes 2, 1, 0, 0.
        for (int shift = 0; shift < 32; shift += 8)
            bytes[at++] = static_cast<std::uint8_t>(v >> shift);
    }
    return bytes;
}

std::uint32_t HallReportKind(const HallReportFields& fields)
{
    return fields.game_ran_at_disconnect ? kHallReportKindAfterGame : kHallReportKind;
}

} // namespace client
