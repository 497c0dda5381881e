/*
 * Ties a target's lifetime to its entry in the process-wide registry, whose handle its timer calls
 * use.
 */
#include "platform/MessageTarget.h"

#include "platform/TargetRegistry.h"

namespace platform {

MessageTarget::MessageTarget(MessageQueue& queue) : m_queue(queue)
{
    m_handle = TargetRegistry::instance().add(*this, queue);
}

MessageTarget::~MessageTarget()
{
    // Derived members are already destroyed here while the handle stays registered until this
    // call, so no delivery may run meanwhile.
    TargetRegistry::instance().remove(m_handle);
}

void MessageTarget::set_timer(TimerId id, std::chrono::milliseconds period)
{
    TargetRegistry::instance().set_timer(m_handle, id, period, period);
}

void MessageTarget::set_timer(TimerId id, std::chrono::milliseconds period, std::chrono::milliseconds first)
{
    TargetRegistry::instance().set_timer(m_handle, id, period, first);
}

void MessageTarget::kill_timer(TimerId id)
{
    TargetRegistry::instance().kill_timer(m_handle, id);
}

} // namespace platform
