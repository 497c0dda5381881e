/*
 * Formats a message, stamps it with local time and passes the entry to the shared daily log.
 * Prefix, flags, clock and closed mark sit in one LogState, and its mutex is held while they are
 * read or changed. Nkb_Log goes through Nkb_LogV, which formats before it takes the lock, and both
 * it and Nkb_LogWrite end in write_locked. Logging works without Nkb_LogInit, since the state
 * starts open with default values.
 */
#include "net/NkbLog.h"

#include "platform/Clock.h"
#include "platform/DailyLog.h"

#include <cstdio>
#include <mutex>

namespace net {

namespace {

constexpr std::size_t kMaxPrefix = 259;

struct LogState
{
    std::mutex lock;
    std::string prefix { kLogDefaultPrefix };
    std::uint32_t flags { kLogDefaultFlags };
    bool closed { false };
    const platform::Clock* clock { nullptr };
};

LogState& state()
{
    // Built on first use, so code running during static initialisation can already log.
    static LogState s;
    return s;
}

const platform::Clock& clock_of(const LogState& s)
{
    return s.clock ? *s.clock : platform::SystemClock::instance();
}

std::string format_entry(const platform::LocalTime& t, std::uint32_t flags, std::string_view message)
{
    char stamp[48];
    int n = std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d  %02d:%02d:%02d  ", t.year, t.month, t.day,
                          t.hour, t.minute, t.second);
    std::string entry(stamp, n > 0 ? static_cast<std::size_t>(n) : 0);
    entry += message;
    if (flags & kLogCrLf)
        entry += "\r\n";
    return entry;
}

std::string file_name(const std::string& prefix, const platform::LocalTime& t)
{
    char date[32];
    std::snprintf(date, sizeof date, "%04d%02d%02d", t.year, t.month, t.day);
    return prefix + date + ".log";
}

// Called with the lock held.
void write_locked(LogState& s, std::string_view message)
{
    if (s.closed)
        return;
    // One clock reading serves both stamp and file name; two could put an entry around midnight
    // into the wrong day's file.
    platform::LocalTime now = clock_of(s).local_time();
    std::string entry = format_entry(now, s.flags, message);
    if (s.flags & kLogToFile)
        platform::DailyLog::instance().append(file_name(s.prefix, now), entry);
}

std::string format_message(const char* format, va_list args)
{
    if (!format)
        return {};
    va_list measure;
    // Measuring uses up an argument list, so it works on a copy and leaves args for the second
    // pass.
    va_copy(measure, args);
    int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A format error and an empty text both give an empty message, which is still logged as a bare
    // time stamp.
    if (needed <= 0)
        return {};
    std::size_t length = static_cast<std::size_t>(needed) < kLogMaxMessage ? needed : kLogMaxMessage;
    // The extra byte holds vsnprintf's terminator and is cut off again below: 70000 characters
    // needed give length 65536 and a buffer of 65537.
    std::string message(length + 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, args);
    message.resize(length);
    return message;
}

} // namespace

void Nkb_LogInit(const char* prefix, std::uint32_t flags)
{
    LogState& s = state();
    std::lock_guard guard(s.lock);
    if (prefix)
        s.prefix = std::string(prefix).substr(0, kMaxPrefix);
    if (flags)
        s.flags = flags;
    s.closed = false;
}

void Nkb_LogV(const char* format, va_list args)
{
    std::string message = format_message(format, args);
    LogState& s = state();
    std::lock_guard guard(s.lock);
    write_locked(s, message);
}

void Nkb_Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Nkb_LogV(format, args);
    va_end(args);
}

void Nkb_LogWrite(std::string_view message)
{
    LogState& s = state();
    std::lock_guard guard(s.lock);
    write_locked(s, message);
}

void Nkb_LogClose()
{
    LogState& s = state();
    std::lock_guard guard(s.lock);
    s.closed = true;
}

void Nkb_LogSetClock(const platform::Clock* clock)
{
    LogState& s = state();
    std::lock_guard guard(s.lock);
    // The pointer is kept, not the clock, so the clock must outlive its use here.
    s.clock = clock;
}

std::string Nkb_LogFormatEntry(std::string_view message)
{
    LogState& s = state();
    std::lock_guard guard(s.lock);
    return format_entry(clock_of(s).local_time(), s.flags, message);
}

std::string Nkb_LogFileName()
{
    LogState& s = state();
    std::lock_guard guard(s.lock);
    return file_name(s.prefix, clock_of(s).local_time());
}

} // namespace net
