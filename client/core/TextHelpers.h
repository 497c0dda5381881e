#pragma once
// Text helpers of the client: blanks, '|'-separated fields, numbers and "r g b" colour texts.
// They keep no state; byte scans skip the trail byte of a GBK double-byte character.

#include <cstdint>
#include <string>
#include <string_view>

namespace client {

// Removes trailing, then leading ' ' of a NUL-terminated text in place; returns the text. A text
// of blanks only becomes empty; null stays null.
char* TrimBlanks(char* text);
std::string TrimBlanks(std::string_view text);

// Cuts `text` in place at '|' into at most `count` fields (see the header of each field in
// `fields`, each '|' replaced by NUL). When the count is reached, the last field is also ended at
// its '|' and `*rest` points after it; otherwise `*rest` is null. An empty text gives one empty
// field; a null text or a count below 1 gives 0. `rest` may be null.
int SplitBars(char* text, char** fields, int count, char** rest);

std::string IntToString(int value);

// atoi: leading blanks, an optional sign, decimal digits; stops at the first other character and
// saturates at the int range instead of overflowing.
int ParseLeadingInt(std::string_view text);

// "r g b" → COLORREF (red | green << 8 | blue << 16, each cut to its low 8 bits). Each number
// after the first is read from the part after the next blank; when there is none the last part
// is read again ("128 64" gives blue 64). An empty text gives `fallback`.
std::uint32_t ParseRgbString(std::string_view text, std::uint32_t fallback);

} // namespace client
