#pragma once
// The rules' two needs of the transport utilities, kept behind one seam: the log line written when
// a settlement does not balance, and the random id that keys each game.

#include <cstddef>

namespace rules {

// printf-style entry in the transport log (the program's daily log file).
void RulesLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes 30 random lower-case hex digits and a terminator into `text` when it is empty (first
// byte 0); returns 1, or 0 and no change when the text is not empty. `size` must be at least 31.
int RulesMakeRandomId(char* text, std::size_t size);

} // namespace rules
