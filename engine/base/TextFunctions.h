#pragma once
// Small text helpers of the engine. Texts are GBK: scans for ASCII delimiters skip the trail
// byte of every double-byte character.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A–Z to a–z in place; a lead byte (0x80 and above) and the byte after it are left alone, and a
// lead byte directly before the terminator ends the scan.
void AsciiLower(char* text);
void AsciiLower(std::string& text);

// The decimal integer at the start of the text: leading blanks, an optional sign, digits. Out of
// range values saturate at INT32_MIN / INT32_MAX, as the original run time's atoi did; no digits
// give 0.
std::int32_t ParseInt(std::string_view text);

// The text strictly between the first and the last double quote; the text itself when it has
// fewer than two.
std::string StripQuotes(std::string_view text);

// Appends to `parts` each piece between commas: empty pieces between commas or before the first
// comma are kept, the piece after the last comma only when it is not empty. Returns parts.size()
// afterwards; an empty text returns 0 and leaves parts alone.
int SplitComma(std::string_view text, std::vector<std::string>& parts);

} // namespace engine
