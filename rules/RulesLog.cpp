#include "rules/RulesLog.h"

#include "platform/Clock.h"
#include "platform/DailyLog.h"
#include "rules/RandomSource.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace rules {

void RulesLog(const char* format, ...)
{
    char message[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    const platform::LocalTime t = platform::SystemClock::instance().local_time();
    char head[64];
    std::snprintf(head, sizeof head, "%04d/%02d/%02d  %02d:%02d:%02d  ", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    char file[64];
    std::snprintf(file, sizeof file, "Game%04d%02d%02d.log", t.year, t.month, t.day);
    std::string line = head;
    line += message;
    line += "\r\n";
    platform::DailyLog::instance().append(file, line);
}

int RulesMakeRandomId(char* text, std::size_t size)
{
    if (size < 31 || text[0] != '\0') {
        return 0;
    }
    unsigned char bytes[32] = {};
    if (!FillFromEntropy(bytes, sizeof bytes)) {
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(UT_RandomSource().below(256));
        }
    }
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 15; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0xf];
    }
    text[30] = '\0';
    return 1;
}

} // namespace rules
