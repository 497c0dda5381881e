#pragma once
// The mahjong chat pane's own lines, as chat markup (GBK): a player pressing start, a player
// allowing or forbidding another to look at the hand (with the permission's record), and the
// player rates of the details popup. Names are made safe for the markup here; callers pass them
// as the framework has them.

#include <cstdint>
#include <string>
#include <string_view>

namespace table {

// A look-at-hand permission as the chat shows it: the granting user's request head, the user the
// permission is about and 1 allow / 0 forbid.
struct LookPermissionRecord
{
    std::int32_t user_id { 0 };
    std::int32_t room_id { 0 };
    std::int32_t table_no { 0 };
    std::int32_t chair_no { 0 };
    std::int32_t target { 0 };
    std::int32_t allow { 0 };
};

constexpr std::uint32_t kStartLineColour = 8421504;      // 0x808080
constexpr std::uint32_t kLookPermissionColour = 2906200; // 0x2C5858

// "<c=%d> %s 已经开始\r\n" with the player's display name.
std::string PlayerStartedLine(std::string_view display_name);
// " <c=%d>%s%s%s看牌 \r\n": granter, 允许 or 禁止, the user the permission is about.
std::string LookPermissionLine(std::string_view granter, bool allowed, std::string_view target);

// Disconnections × 100 / games as "%.2f%%"; "0.00%" when no game was played.
std::string DisconnectRateText(std::int32_t disconnections, std::int32_t won, std::int32_t lost,
                               std::int32_t drawn);
// Wins × 100 / games as "%.2f%%"; "100%" when no game was played.
std::string WinRateText(std::int32_t won, std::int32_t lost, std::int32_t drawn);

} // namespace table
