/*
 * Stamps each entry with the clock's local time and appends it to that day's file. Callers reach
 * the sink through CurrentLogSink, which prefers an installed one; that sink is borrowed and must
 * stay alive until it is replaced.
 */
#include "engine/base/LogSink.h"

#include "platform/DailyLog.h"

#include <cstdio>

namespace engine {

std::string DailyLogSink::FileName(const platform::LocalTime& t)
{
    char name[64];
    std::snprintf(name, sizeof name, "Game%d%02d%02d.log", t.year, t.month, t.day);
    return name;
}

std::string DailyLogSink::FormatLine(const platform::LocalTime& t, std::string_view text)
{
    char stamp[64];
    int n = std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d     %02d:%02d:%02d      ", t.year, t.month,
                          t.day, t.hour, t.minute, t.second);
    // A failed snprintf returns a negative count; the line then carries the text without a stamp.
    std::string line(stamp, static_cast<std::size_t>(n > 0 ? n : 0));
    line.append(text);
    line.append("\r\n");
    return line;
}

void DailyLogSink::write(std::string_view text)
{
    // The time is read once for both name and stamp, so an entry written around midnight cannot be
    // filed under a different day than it shows.
    platform::LocalTime now = m_clock.local_time();
    platform::DailyLog::instance().append(FileName(now), FormatLine(now, text));
}

namespace {

LogSink& SystemLogSink()
{
    static DailyLogSink sink(platform::SystemClock::instance());
    return sink;
}

LogSink* g_installed_sink = nullptr;

} // namespace

LogSink& CurrentLogSink()
{
    return g_installed_sink ? *g_installed_sink : SystemLogSink();
}
void SetLogSink(LogSink* sink)
{
    g_installed_sink = sink;
}

} // namespace engine
