#include "engine/base/EngineLog.h"

#include "engine/base/LogSink.h"
#include "engine/base/MessageSink.h"
#include "platform/Gbk.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace engine {

namespace {

constexpr std::size_t kLogTextBytes = 1024; // including the terminator
constexpr std::size_t kErrorBoxBytes = 400;

// The text of an errno value, through the thread-safe call.
std::string SystemErrorText(int error)
{
    char buffer[256] = {};
    // GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? text : "";
}

} // namespace

void WriteDailyLog(const char* format, ...)
{
    // Formatted whole first, so that the cut below can keep a double-byte character whole.
    char text[kLogTextBytes + 1];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return;
    std::size_t length = std::min(static_cast<std::size_t>(n), sizeof text - 1);
    WriteLogText(std::string_view(text, length));
}

void WriteLogText(std::string_view text)
{
    CurrentLogSink().write(text.substr(0, gbk::cut_length(text, kLogTextBytes - 1)));
}

void ShowLastError(const char* what)
{
    int error = errno;
    std::string text(what ? what : "");
    text.append(" 由于以下错误而失败: ");
    text.append(SystemErrorText(error));
    CurrentMessageSink().show_message(gbk::cut(text, kErrorBoxBytes - 1), "错误", MessageIcon::Error);
}

} // namespace engine
