#pragma once
// The report the client sends to the lobby when it ends (or fails to start): a data record of
// kind 2, or 5 when a game was running when the connection was lost, holding 47 int32 values.

#include <array>
#include <cstdint>

namespace client {

struct HallReportFields
{
    std::int32_t frame_wnd { 0 }; // 0 when start-up failed
    std::int32_t user_id { 0 };
    std::int32_t table_no { 0 };
    std::int32_t chair_no { 0 };
    std::int32_t required_major { 0 };
    std::int32_t look_on { 0 };
    std::int32_t game_ran_at_disconnect { 0 };
    std::int32_t game_id { 0 };
    std::int32_t required_minor { 0 };
};

constexpr std::size_t kHallReportBytes = 47 * 4;
constexpr std::uint32_t kHallReportKind = 2;
constexpr std::uint32_t kHallReportKindAfterGame = 5;

std::array<std::uint8_t, kHallReportBytes> BuildHallReport(const HallReportFields& fields);
std::uint32_t HallReportKind(const HallReportFields& fields);

} // namespace client
