#pragma once
// The engine's log and error-box functions. Every engine failure message goes through
// WriteDailyLog; its text is cut at 1023 bytes (on a GBK character boundary).

#include <string_view>

namespace engine {

// Appends one time-stamped line to the day's engine log (printf format).
void WriteDailyLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a text taken as it stands (never as a format).
void WriteLogText(std::string_view text);

// A modal error box "%s 由于以下错误而失败: %s" with the text of the calling thread's last system
// error (errno), caption "错误"; the box text is cut to 399 bytes.
void ShowLastError(const char* what);

} // namespace engine
