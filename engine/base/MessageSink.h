#pragma once
// Where the engine's system message boxes go: failed system calls (`ShowLastError`), a missing
// resource before the program ends, exhausted memory. The GUI installs a sink that shows a modal
// box; without one the box is written to the engine log, so headless runs lose nothing.

#include <string_view>

namespace engine {

enum class MessageIcon
{
    Information,
    Warning,
    Error
};

class MessageSink
{
public:
    virtual ~MessageSink() = default;
    // A modal box with one button; text and caption are GBK. Returns when it is closed.
    virtual void show_message(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
};

// The process-wide sink; `SetMessageSink(nullptr)` goes back to the log-writing one.
MessageSink& CurrentMessageSink();
void SetMessageSink(MessageSink* sink);

} // namespace engine
