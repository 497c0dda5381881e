/*
 * Guards the count and its idle condition with one mutex, so the change to zero cannot slip
 * between a waiter's test and its sleep.
 */
#include "net/NkbCallCount.h"

namespace net {

void NkbCallCount::enter()
{
    std::lock_guard guard(m_lock);
    ++m_count;
}

void NkbCallCount::leave()
{
    std::lock_guard guard(m_lock);
    if (--m_count == 0)
        m_idle.notify_all();
}

int NkbCallCount::count() const
{
    std::lock_guard guard(m_lock);
    return m_count;
}

bool NkbCallCount::wait_idle(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m_lock);
    return m_idle.wait_for(guard, timeout, [this] { return m_count == 0; });
}

} // namespace net
