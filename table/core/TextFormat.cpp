/*
 * Formats in two passes, one to measure and one to write, and fits a number by measuring the whole
 * text again after each dropped digit.
 */
#include "table/core/TextFormat.h"

#include <cstdarg>
#include <cstdio>

namespace table {

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        // The extra byte takes the terminating zero that vsnprintf writes; the second resize drops
        // it.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

std::string FitNumberText(std::string_view before, std::string_view number, std::string_view after, int room,
                          const std::function<int(std::string_view)>& width)
{
    auto whole = [&](std::string_view shown, std::string_view mark) {
        std::string text(before);
        text.append(shown).append(mark).append(after);
        return text;
    };
    std::string text = whole(number, "");
    if (width(text) <= room)
        return text;
    // The digits are ASCII: any cut between two bytes is a cut between two characters.
    for (std::size_t keep = number.size(); keep-- > 0;) {
        text = whole(number.substr(0, keep), "…");
        // At keep 0 only the ellipsis is left, and it is returned even if it is too wide.
        if (width(text) <= room || keep == 0)
            return text;
    }
    return text;
}

} // namespace table
