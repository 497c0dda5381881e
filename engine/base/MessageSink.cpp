/*
 * Hands message boxes to the installed sink or, without one, to a fallback that logs caption and
 * text as one entry and drops the icon.
 */
#include "engine/base/MessageSink.h"

#include "engine/base/LogSink.h"

#include <string>

namespace engine {

namespace {

// Without a GUI the box goes to the log.
class LoggingMessageSink final : public MessageSink
{
public:
    void show_message(std::string_view text, std::string_view caption, MessageIcon) override
    {
        std::string line(caption);
        line.append(": ");
        line.append(text);
        // Looked up per message, so a log sink installed later also receives these entries.
        CurrentLogSink().write(line);
    }
};

MessageSink* g_installed_sink = nullptr;

} // namespace

MessageSink& CurrentMessageSink()
{
    static LoggingMessageSink fallback;
    return g_installed_sink ? *g_installed_sink : fallback;
}

void SetMessageSink(MessageSink* sink)
{
    g_installed_sink = sink;
}

} // namespace engine
