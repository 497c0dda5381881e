/*
 * Lets code that holds only a handle reach its target, by packing the arguments into a Message and
 * passing them to the process-wide registry.
 */
#include "platform/Messages.h"

#include "platform/TargetRegistry.h"

namespace platform {

bool post(Handle target, MessageId id, WParam wparam, LParam lparam, std::unique_ptr<MessageData> data)
{
    // The empty last field is the ticket: nobody waits for a post's answer.
    return TargetRegistry::instance().post(target, Message { id, wparam, lparam, std::move(data), {} });
}

SendResult send(Handle target, MessageId id, WParam wparam, LParam lparam, std::unique_ptr<MessageData> data,
                std::chrono::milliseconds timeout)
{
    return TargetRegistry::instance().send(target, Message { id, wparam, lparam, std::move(data), {} },
                                           timeout);
}

bool target_exists(Handle target)
{
    return TargetRegistry::instance().exists(target);
}

bool set_timer(Handle target, TimerId id, std::chrono::milliseconds period)
{
    // The period is also the first delay: 500 ms means a first tick after 500 ms.
    return TargetRegistry::instance().set_timer(target, id, period, period);
}

bool kill_timer(Handle target, TimerId id)
{
    return TargetRegistry::instance().kill_timer(target, id);
}

} // namespace platform
