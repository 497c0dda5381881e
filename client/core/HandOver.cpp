/*
 * Turns the lobby's start line into values and writes such a line again for a relaunch. Parsing
 * strips the quotes, splits a private copy at the bars, checks the field count and then converts
 * field by field. The port is settled last, so a relaunch line built from parsed values names the
 * port actually chosen, not 0.
 */
#include "client/core/HandOver.h"

#include "client/core/TextHelpers.h"
#include "platform/Gbk.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace client {

std::optional<HandOverValues> ParseHandOverLine(std::string_view text, std::int32_t default_port,
                                                std::string* fault)
{
    auto refuse = [&](const std::string& why) -> std::optional<HandOverValues> {
        if (fault)
            *fault = why;
        return std::nullopt;
    };
    // A lone quote has no second character to drop and becomes an empty text; otherwise the first
    // and last go, so five characters leave three.
    if (!text.empty() && text.front() == '"')
        text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view {};
    // SplitBars takes a writable char pointer, which a string_view cannot give, so it works on a
    // terminated copy.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    std::array<char*, HandOverValues::kMaxFields> fields {};
    char* rest = nullptr;
    const int count = SplitBars(buffer.data(), fields.data(), HandOverValues::kMaxFields, &rest);
    // This check is what allows fields 0 to 8 to be read below without further tests.
    if (count < HandOverValues::kMinFields)
        return refuse("the hand-over line has " + std::to_string(count) + " fields, the lobby gives at least " +
                      std::to_string(HandOverValues::kMinFields));

    auto number = [&](int i) { return ParseLeadingInt(fields[static_cast<std::size_t>(i)]); };
    HandOverValues values;
    values.game_id = number(0);
    values.server_host = gbk::cut(fields[1], HandOverValues::kHostRoom - 1);
    values.room_id = number(2);
    values.hall_wnd = number(3);
    values.lobby_value = number(4);
    values.user_id = number(5);
    values.table_no = number(6);
    values.chair_no = number(7);
    values.look_on = number(8);
    values.has_table_data = 0;
    if (count > 10)
        values.window_title = gbk::cut(fields[10], HandOverValues::kTitleRoom - 1);
    values.server_port = count > 11 ? number(11) : 0;
    if (values.server_port < 0 || values.server_port > HandOverValues::kMaxPort)
        return refuse("the hand-over line's server port " + std::to_string(values.server_port) +
                      " is not a port from 1 to " + std::to_string(HandOverValues::kMaxPort));
    // Runs after the range check, so 0 passes as "not given" and default_port is taken as it is.
    if (values.server_port == 0)
        values.server_port = default_port;
    return values;
}

std::string BuildRelaunchLine(const HandOverValues& v)
{
    // Texts of at most 31 and 127 bytes and ten numbers of at most 11 characters fit.
    char line[512];
    // The longest line is 31 + 127 + 110 characters of values, 11 bars and 2 quotes, 281 in all.
    // The parser never reads field 9, so its 1 has no effect there.
    std::snprintf(line, sizeof(line), "\"%d|%s|%d|%d|%d|%d|%d|%d|%d|%d|%s|%d\"", v.game_id,
                  gbk::cut(v.server_host, HandOverValues::kHostRoom - 1).c_str(), v.room_id, v.hall_wnd,
                  v.lobby_value, v.user_id, v.table_no, v.chair_no, 0, 1,
                  gbk::cut(v.window_title, HandOverValues::kTitleRoom - 1).c_str(), v.server_port);
    return line;
}

} // namespace client
