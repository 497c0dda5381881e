#pragma once
// The hand-over text with which the lobby starts the client: twelve fields separated by '|',
// optionally enclosed in double quotes — game id, server host, room id, lobby window handle,
// lobby value, user id, table number, chair number, look-on flag, an unread field, window title
// (optional) and server port (optional; 0 or missing: the application's default).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace client {

struct HandOverValues
{
    static constexpr std::size_t kHostRoom = 32;   // at most 31 characters kept
    static constexpr std::size_t kTitleRoom = 128; // at most 127 characters kept
    static constexpr int kMinFields = 9;
    static constexpr int kMaxFields = 30;
    static constexpr std::int32_t kMaxPort = 65535;

    std::int32_t game_id { 0 };
    std::string server_host;
    std::int32_t room_id { 0 };
    std::int32_t hall_wnd { 0 };
    std::int32_t lobby_value { 0 };
    std::int32_t user_id { 0 };
    std::int32_t table_no { -1 };
    std::int32_t chair_no { -1 };
    std::int32_t look_on { 0 };
    std::int32_t has_table_data { 0 };
    std::int32_t server_port { 0 };
    std::string window_title;

    bool operator==(const HandOverValues&) const = default;
};

// Reads the text; nullopt when it has fewer than 9 fields or names a server port outside 1 to
// 65535 (a socket would take such a number modulo 65536 and reach another port), with what was
// wrong in `fault` when given. The has-table-data flag is cleared.
std::optional<HandOverValues> ParseHandOverLine(std::string_view text, std::int32_t default_port,
                                                std::string* fault = nullptr);

// The relaunch line: "\"%d|%s|%d|%d|%d|%d|%d|%d|%d|%d|%s|%d\"" with look-on 0 and field 9 = 1.
std::string BuildRelaunchLine(const HandOverValues& values);

} // namespace client
