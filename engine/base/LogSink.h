#pragma once
// The engine log. Every engine failure message ends up as one line of the day's log file, the
// same file the transport writes: "Game%d%02d%02d.log", each line
// "%02d/%02d/%02d     %02d:%02d:%02d      %s\r\n" (date, five blanks, time, six blanks, text).
// The line is formatted here and appended through the program's one log sink
// (platform::DailyLog), which also serialises the writers of both formats.
//
// The engine writes through a LogSink so that tests can record what it logs.

#include "platform/Clock.h"

#include <string>
#include <string_view>

namespace engine {

class LogSink
{
public:
    virtual ~LogSink() = default;
    // One entry of text (GBK, no line end).
    virtual void write(std::string_view text) = 0;
};

// The daily file through platform::DailyLog, stamped with the clock's local time.
class DailyLogSink final : public LogSink
{
public:
    explicit DailyLogSink(const platform::Clock& clock) : m_clock(clock) {}
    void write(std::string_view text) override;

    static std::string FileName(const platform::LocalTime& t);
    static std::string FormatLine(const platform::LocalTime& t, std::string_view text);

private:
    const platform::Clock& m_clock;
};

// The process-wide sink (the daily file on the system clock until set); `SetLogSink(nullptr)`
// goes back to it.
LogSink& CurrentLogSink();
void SetLogSink(LogSink* sink);

} // namespace engine
