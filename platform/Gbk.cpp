/*
 * Converts between GBK and UTF-8 through iconv, and searches, splits, cuts and lower-cases GBK
 * bytes without taking a trail byte for ASCII. Both directions run through Converter::convert and
 * differ only in the mark they add for bad input and in how far they skip it; to_code_points
 * decodes what to_utf8 returns. The byte scans share one rule: start at the first byte and step
 * over a lead byte together with its trail. A start in the middle of a character would misread
 * everything after it.
 */
#include "platform/Gbk.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace gbk {
namespace {

// One conversion descriptor per direction and thread: iconv_t is not thread-safe.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as possible; on a bad sequence calls `on_bad`, skips `skip(in)` bytes and
    // goes on.
    template <typename OnBad, typename Skip>
    std::string convert(std::string_view input, OnBad on_bad, Skip skip)
    {
        std::string out;
        if (!valid())
            return out;
        // The descriptor outlives the call, so null arguments put it back in its initial state; no
        // state from an earlier text carries over.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data());
        std::size_t in_left = input.size();
        char buffer[1024];
        while (in_left > 0) {
            char* dst = buffer;
            std::size_t dst_left = sizeof buffer;
            std::size_t rc = iconv(m_cd, &in, &in_left, &dst, &dst_left);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc != static_cast<std::size_t>(-1))
                continue;
            // E2BIG only means the 1024-byte buffer is full: iconv has moved `in` and `in_left`
            // past what it converted, and the next round goes on with the buffer emptied. The
            // other errors leave `in` at the sequence that could not be converted.
            if (errno == E2BIG)
                continue;
            on_bad(out);
            // The skip must lie between 1 and `in_left`: 0 would loop forever, and more would wrap
            // `in_left` round.
            std::size_t n = skip(std::string_view(in, in_left));
            in += n;
            in_left -= n;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t m_cd;
};

Converter& gbk_to_utf8()
{
    thread_local Converter c("UTF-8", "GBK");
    return c;
}

Converter& utf8_to_gbk()
{
    thread_local Converter c("GBK", "UTF-8");
    return c;
}

std::size_t skip_gbk_character(std::string_view rest)
{
    // The byte after a lead byte goes with it whatever its value, in step with is_lead_byte, so a
    // bad pair yields one replacement, not two.
    if (rest.size() >= 2 && is_lead_byte(static_cast<unsigned char>(rest[0])))
        return 2;
    return 1;
}

std::size_t skip_utf8_character(std::string_view rest)
{
    auto c = static_cast<unsigned char>(rest[0]);
    // The first byte gives the expected length, but only real continuation bytes are skipped: E4
    // B8 41 skips two bytes and keeps the 'A'.
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::size_t i = 1;
    while (i < n && i < rest.size() && (static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

} // namespace

std::string to_utf8(std::string_view gbk_text)
{
    return gbk_to_utf8().convert(
        gbk_text, [](std::string& out) { out += "\xEF\xBF\xBD"; }, skip_gbk_character);
}

std::string from_utf8(std::string_view utf8_text)
{
    return utf8_to_gbk().convert(
        utf8_text, [](std::string& out) { out += '?'; }, skip_utf8_character);
}

std::u32string to_code_points(std::string_view gbk_text)
{
    std::string utf8 = to_utf8(gbk_text);
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (i + n > utf8.size())
            break;
        // The first byte gives its payload bits and each continuation byte adds six: E4 BD A0
        // gives 4, then 0x13D, then 0x4F60.
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::size_t find_byte(std::string_view text, char delim, std::size_t from)
{
    // Walk from the start: whether a byte is a trail depends on everything before it.
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        // When `from` falls on a trail byte, the walk steps over it and the search begins with the
        // next character.
        if (i >= from && text[i] == delim && !is_lead_byte(c))
            return i;
        i += (is_lead_byte(c) && i + 1 < text.size()) ? 2 : 1;
    }
    return std::string_view::npos;
}

std::vector<std::string> split(std::string_view text, char delim)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (is_lead_byte(c) && i + 1 < text.size()) {
            i += 2;
            continue;
        }
        if (text[i] == delim) {
            fields.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    // The rest after the last delimiter is always a field, so an empty text gives one empty field.
    fields.emplace_back(text.substr(start));
    return fields;
}

std::size_t cut_length(std::string_view text, std::size_t max_bytes)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        // A double-byte character that would cross the limit is left out whole: 'a' plus one such
        // character cut to 2 bytes gives 1.
        if (i + n > max_bytes)
            break;
        i += n;
    }
    return i;
}

std::string cut(std::string_view text, std::size_t max_bytes)
{
    return std::string(text.substr(0, cut_length(text, max_bytes)));
}

std::size_t copy_to(char* dest, std::size_t size, std::string_view text)
{
    if (size == 0)
        return 0;
    std::size_t n = cut_length(text, size - 1);
    if (n > 0) // an empty view may hold no pointer at all
        std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
    return n;
}

std::string to_lower(std::string_view text)
{
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (is_lead_byte(c)) {
            // Trail bytes include the values of 'A' to 'Z'; changing one would turn the character
            // into another.
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace gbk
