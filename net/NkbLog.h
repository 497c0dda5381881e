#pragma once
// The transport log: one process-wide, printf-style log, also used by the rules library. Each
// entry is "yyyy/mm/dd  hh:mm:ss  message" (plus CR LF with flag 0x8), appended to
// <prefix>yyyymmdd.log through the program's one shared sink (platform::DailyLog), so the
// engine's writer and this one fill the same daily file. Safe from any thread.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class Clock;
}

namespace net {

constexpr std::uint32_t kLogCrLf = 0x8;
constexpr std::uint32_t kLogToFile = 0x80000;
constexpr std::uint32_t kLogDefaultFlags = 0x80008;
constexpr const char* kLogDefaultPrefix = "NKBLog";
// Longest message kept; a longer one is cut there.
constexpr std::size_t kLogMaxMessage = 64 * 1024;

// A non-null prefix replaces the prefix (at most 259 characters); non-zero flags replace the flags.
void Nkb_LogInit(const char* prefix, std::uint32_t flags);
// Formats one entry. Pass outside text as an argument ("%s"), never as the format.
void Nkb_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Nkb_LogV(const char* format, va_list args);
// Builds the entry for a formatted message and, with flag 0x80000, appends it to the day's file.
void Nkb_LogWrite(std::string_view message);
// Ends the log: later entries are dropped until the next Nkb_LogInit.
void Nkb_LogClose();

// The clock whose local time stamps the entries (the system clock unless a test sets one);
// null restores the system clock.
void Nkb_LogSetClock(const platform::Clock* clock);
// The entry text and file name for a message at the current local time (for tests and for the
// writer itself).
std::string Nkb_LogFormatEntry(std::string_view message);
std::string Nkb_LogFileName();

} // namespace net
