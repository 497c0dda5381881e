/*
 * Formats chat lines and percentage texts. Both line builders pass names through EscapeMarkupText
 * before FormatText, so the only tags in a line are those of its format string. Both rates divide
 * by the total from games_of, whose zero answer selects a fixed text instead of a division by
 * zero.
 */
#include "table/core/ChatLines.h"

#include "table/core/ChatMarkup.h"
#include "table/core/TextFormat.h"

namespace table {

namespace {

// Games in 64 bits, so that no count from the lobby overflows; negative counts are none.
double games_of(std::int32_t won, std::int32_t lost, std::int32_t drawn)
{
    // Widening the first operand makes both additions 64-bit, since they run left to right.
    const std::int64_t games = static_cast<std::int64_t>(won) + lost + drawn;
    return games > 0 ? static_cast<double>(games) : 0.0;
}

} // namespace

std::string PlayerStartedLine(std::string_view display_name)
{
    return FormatText("<c=%u> %s 已经开始\r\n", kStartLineColour, EscapeMarkupText(display_name).c_str());
}

std::string LookPermissionLine(std::string_view granter, bool allowed, std::string_view target)
{
    return FormatText(" <c=%u>%s%s%s看牌 \r\n", kLookPermissionColour, EscapeMarkupText(granter).c_str(),
                      allowed ? "允许" : "禁止", EscapeMarkupText(target).c_str());
}

std::string DisconnectRateText(std::int32_t disconnections, std::int32_t won, std::int32_t lost,
                               std::int32_t drawn)
{
    const double games = games_of(won, lost, drawn);
    if (games == 0.0)
        return "0.00%";
    // Computed in double throughout: 3 disconnections in 8 games give "37.50%".
    return FormatText("%.2f%%", static_cast<double>(disconnections) * 100.0 / games);
}

std::string WinRateText(std::int32_t won, std::int32_t lost, std::int32_t drawn)
{
    const double games = games_of(won, lost, drawn);
    if (games == 0.0)
        return "100%";
    // Draws count as games but not as wins: 1 won, 1 lost and 2 drawn give "25.00%".
    return FormatText("%.2f%%", static_cast<double>(won) * 100.0 / games);
}

} // namespace table
