#include "platform/Event.h"

#include <algorithm>

namespace platform {
namespace {

thread_local WaitHook t_wait_hook = nullptr;

// A waiter that sleeps on its own condition variable until some watched event is set.
class SleepingWaiter final : public EventWaiter
{
public:
    void wake() override
    {
        std::lock_guard guard(m_lock);
        m_woken = true;
        m_cv.notify_one();
    }

    // Sleeps until woken or the deadline; clears the wake-up. False on time-out.
    bool sleep_until(std::optional<std::chrono::steady_clock::time_point> deadline)
    {
        std::unique_lock lock(m_lock);
        if (deadline)
            m_cv.wait_until(lock, *deadline, [this] { return m_woken; });
        else
            m_cv.wait(lock, [this] { return m_woken; });
        bool woken = m_woken;
        m_woken = false;
        return woken;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_woken { false };
};

// Registers a waiter with every event for the life of a wait.
class Registration
{
public:
    Registration(std::span<Event* const> events, EventWaiter& waiter) : m_events(events), m_waiter(waiter)
    {
        for (Event* e : m_events)
            e->add_waiter(m_waiter);
    }
    ~Registration()
    {
        for (Event* e : m_events)
            e->remove_waiter(m_waiter);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    std::span<Event* const> m_events;
    EventWaiter& m_waiter;
};

} // namespace

void Event::set()
{
    std::lock_guard guard(m_lock);
    m_set = true;
    for (EventWaiter* w : m_waiters)
        w->wake();
}

void Event::reset()
{
    std::lock_guard guard(m_lock);
    m_set = false;
}

bool Event::is_set() const
{
    std::lock_guard guard(m_lock);
    return m_set;
}

bool Event::try_take()
{
    std::lock_guard guard(m_lock);
    if (!m_set)
        return false;
    if (m_mode == Reset::Auto)
        m_set = false;
    return true;
}

void Event::add_waiter(EventWaiter& waiter)
{
    std::lock_guard guard(m_lock);
    m_waiters.push_back(&waiter);
}

void Event::remove_waiter(EventWaiter& waiter)
{
    std::lock_guard guard(m_lock);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), &waiter), m_waiters.end());
}

bool Event::wait(std::chrono::milliseconds timeout)
{
    Event* self = this;
    return wait_any(std::span<Event* const>(&self, 1), timeout).has_value();
}

std::optional<std::size_t> try_take_first(std::span<Event* const> events)
{
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i]->try_take())
            return i;
    return std::nullopt;
}

std::optional<std::size_t> wait_any_plain(std::span<Event* const> events, std::chrono::milliseconds timeout)
{
    if (auto first = try_take_first(events))
        return first;
    if (timeout <= std::chrono::milliseconds::zero())
        return std::nullopt;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeout != Event::no_timeout)
        deadline = std::chrono::steady_clock::now() + timeout;
    SleepingWaiter waiter;
    Registration registration(events, waiter);
    for (;;) {
        // Registered before this check, so a set() between the check and the sleep still wakes.
        if (auto first = try_take_first(events))
            return first;
        if (!waiter.sleep_until(deadline))
            return try_take_first(events);
    }
}

std::optional<std::size_t> wait_any(std::span<Event* const> events, std::chrono::milliseconds timeout)
{
    if (t_wait_hook)
        return t_wait_hook(events, timeout);
    return wait_any_plain(events, timeout);
}

void set_wait_hook_for_this_thread(WaitHook hook)
{
    t_wait_hook = hook;
}

} // namespace platform
