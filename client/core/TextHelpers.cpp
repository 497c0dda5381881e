/*
 * Stateless text routines used for ini values, system files and lobby texts. Two of them work in
 * place on the caller's buffer, the others return new values.
 */
#include "client/core/TextHelpers.h"

#include "platform/Gbk.h"

#include <climits>
#include <cstring>

namespace client {

char* TrimBlanks(char* text)
{
    if (!text)
        return text;
    std::size_t end = std::strlen(text);
    while (end > 0 && text[end - 1] == ' ')
        --end;
    text[end] = '\0';
    std::size_t start = 0;
    while (text[start] == ' ')
        ++start;
    // The extra byte moves the terminator too: for "  ab " end is 4 and start is 2, so 3 bytes
    // move.
    if (start > 0)
        std::memmove(text, text + start, end - start + 1);
    return text;
}

std::string TrimBlanks(std::string_view text)
{
    auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

int SplitBars(char* text, char** fields, int count, char** rest)
{
    if (rest)
        *rest = nullptr;
    if (!text || !fields || count < 1)
        return 0;
    std::size_t length = std::strlen(text);
    std::string_view view(text, length);
    std::size_t start = 0;
    int found = 0;
    for (;;) {
        fields[found++] = text + start;
        // The byte value of '|' can also be the second half of a GBK character, so a plain search
        // could cut a character in two.
        std::size_t bar = gbk::find_byte(view, '|', start);
        if (bar == std::string_view::npos)
            return found;
        text[bar] = '\0';
        start = bar + 1;
        // "a|b|c" with a count of 2 gives "a" and "b", and rest points to "c".
        if (found == count) {
            if (rest)
                *rest = text + start;
            return found;
        }
    }
}

std::string IntToString(int value)
{
    return std::to_string(value);
}

int ParseLeadingInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping at every digit keeps the long long from overflowing. The limit is INT_MAX + 1
        // so that -2147483648 can still be reached; the positive case is cut afterwards. A text
        // without digits gives 0.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    value = negative ? -value : value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

namespace {

// The part after the first blank, blanks trimmed; the text itself when it holds no blank.
std::string after_first_blank(const std::string& text)
{
    // Trimming what follows lets several blanks in a row count as one separator.
    auto blank = text.find(' ');
    if (blank == std::string::npos)
        return text;
    return TrimBlanks(std::string_view(text).substr(blank + 1));
}

} // namespace

std::uint32_t ParseRgbString(std::string_view text, std::uint32_t fallback)
{
    if (text.empty())
        return fallback;
    std::string part(text);
    auto red = static_cast<std::uint32_t>(ParseLeadingInt(part)) & 0xFF;
    part = after_first_blank(part);
    auto green = static_cast<std::uint32_t>(ParseLeadingInt(part)) & 0xFF;
    part = after_first_blank(part);
    auto blue = static_cast<std::uint32_t>(ParseLeadingInt(part)) & 0xFF;
    // "255 128 0" gives 255 + 128 × 256 = 33023. The masks wrap rather than clamp: 256 becomes 0.
    return red | green << 8 | blue << 16;
}

} // namespace client
