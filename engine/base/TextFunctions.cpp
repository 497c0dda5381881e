/*
 * Scans GBK texts to lower ASCII letters, read integers, strip quotes and split lists. Each
 * function works on its arguments alone and shares no state. Lowering steps over double-byte
 * characters by hand, while quote and comma searches go through gbk::find_byte, because a trail
 * byte can have the value of an ASCII character.
 */
#include "engine/base/TextFunctions.h"

#include "platform/Gbk.h"

#include <limits>

namespace engine {

void AsciiLower(char* text)
{
    if (!text)
        return;
    for (char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // A GBK trail byte can fall in 'A' to 'Z', and lowering it would turn the character into
        // another one. The test of p[1] keeps the scan from stepping over the terminator.
        if (c >= 0x80) {
            if (!p[1])
                break;
            ++p;
        } else if (c >= 'A' && c <= 'Z') {
            *p = static_cast<char>(c - 'A' + 'a');
        }
    }
}

void AsciiLower(std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte at the very end needs no test here; the size check ends the loop.
        if (c >= 0x80)
            ++i;
        else if (c >= 'A' && c <= 'Z')
            text[i] = static_cast<char>(c - 'A' + 'a');
    }
}

std::int32_t ParseInt(std::string_view text)
{
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Accumulate the magnitude, stopping growth once it is beyond any int32.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Growth stops after the first value above 2147483648, so the magnitude stays below
        // 21474836490 and cannot overflow 64 bits however many digits follow.
        if (magnitude <= kLimit)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    // "-2147483648" reaches kLimit exactly and gives INT32_MIN, its true value; a smaller
    // magnitude can be negated and narrowed without loss.
    if (negative)
        return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::min()
                                   : static_cast<std::int32_t>(-magnitude);
    return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::max()
                               : static_cast<std::int32_t>(magnitude);
}

std::string StripQuotes(std::string_view text)
{
    std::size_t first = gbk::find_byte(text, '"');
    if (first == std::string_view::npos)
        return std::string(text);
    std::size_t last = first;
    // Walks on to the last quote, so inner quotes survive: "x" and "y" gives x" and "y.
    for (std::size_t p = gbk::find_byte(text, '"', first + 1); p != std::string_view::npos;
         p = gbk::find_byte(text, '"', p + 1))
        last = p;
    if (last == first)
        return std::string(text);
    return std::string(text.substr(first + 1, last - first - 1));
}

int SplitComma(std::string_view text, std::vector<std::string>& parts)
{
    if (text.empty())
        return 0;
    std::size_t start = 0;
    // ",a,,b," adds "", "a", "" and "b"; start then equals the text's size, so no final piece
    // follows.
    for (std::size_t comma = gbk::find_byte(text, ','); comma != std::string_view::npos;
         comma = gbk::find_byte(text, ',', start)) {
        parts.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (start < text.size())
        parts.emplace_back(text.substr(start));
    return static_cast<int>(parts.size());
}

} // namespace engine
