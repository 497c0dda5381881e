#pragma once
// GBK text, the encoding of every program text, file content and wire string. Conversions happen
// only at the edges (Qt, FreeType, file names); everything in between stays GBK bytes. Byte scans
// for ASCII delimiters skip the trail byte of a double-byte character, since trail bytes include
// '\', '|', '{', '}', '[', ']' and '@'.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gbk {

// A lead byte opens a double-byte character; the byte after it is its trail, whatever its value.
constexpr bool is_lead_byte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// GBK → UTF-8. A byte sequence that is not GBK becomes U+FFFD; a lone lead byte at the end too.
std::string to_utf8(std::string_view gbk_text);
// UTF-8 → GBK. A character with no GBK form becomes '?'; malformed UTF-8 too.
std::string from_utf8(std::string_view utf8_text);
// GBK → Unicode code points (for the glyph rasteriser), with U+FFFD for what is not GBK.
std::u32string to_code_points(std::string_view gbk_text);

// Position of the first `delim` (an ASCII byte) at or after `from` that is not a trail byte, or npos.
std::size_t find_byte(std::string_view text, char delim, std::size_t from = 0);
// Splits at every `delim` that is not a trail byte; n delimiters give n + 1 fields.
std::vector<std::string> split(std::string_view text, char delim);
// Length of the longest prefix of at most `max_bytes` bytes that does not split a character.
std::size_t cut_length(std::string_view text, std::size_t max_bytes);
// That prefix, as a string.
std::string cut(std::string_view text, std::size_t max_bytes);
// Copies `text` cut to fit `size` bytes including a terminating zero into `dest`; size 0 writes
// nothing. Returns the number of bytes copied before the zero.
std::size_t copy_to(char* dest, std::size_t size, std::string_view text);
// ASCII letters to lower case, leaving both bytes of every double-byte character untouched.
std::string to_lower(std::string_view text);

} // namespace gbk
