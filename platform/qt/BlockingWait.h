#pragma once
// The GUI thread's way of blocking: where the program must wait on the GUI thread (a request
// waiting for its reply, the connect sequence, a pause), it waits here. Until an event fires or
// the time runs out, only painting and the messages and timers of the targets and objects allowed
// during waits (GuiQueue::allow_during_waits) run; input (the window manager's close among it),
// every other posted message and every other timer are held, and the held messages are delivered
// in their order after the wait, once control is back in the event loop, then the held input.
// Handlers rely on this: a notification that answers a request is seen only after the request
// returned. This is not a nested event loop that delivers everything.
//
// On the GUI thread, platform::wait_any already waits this way (GuiQueue installs it). Called on
// another thread, or without a GuiQueue, it is the plain wait.

#include "platform/Event.h"

namespace platform {

class BlockingWait
{
public:
    // The index of the event that fired (taken), or nullopt on time-out.
    static std::optional<std::size_t> wait_any(std::span<Event* const> events,
                                               std::chrono::milliseconds timeout);
    // True when `event` fired, false on time-out.
    static bool wait(Event& event, std::chrono::milliseconds timeout);
    // Pauses for `duration`, painting and running the allowed timers meanwhile.
    static void sleep(std::chrono::milliseconds duration);
};

} // namespace platform
