/*
 * Threads wait here by registering a waiter with each event and sleeping on a futex word that
 * set() raises. A wait first tries to take an event without sleeping, then registers, then
 * alternates between checking and sleeping. The word only says that something changed; the truth
 * is each event's flag under its own lock, so a woken thread asks the events again and may find
 * that another thread took an auto-reset event first.
 */
#include "platform/Event.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// One hook per thread, so installing it on one leaves the waits of the others plain.
thread_local WaitHook t_wait_hook = nullptr;

// A waiter that sleeps on a futex word of its own until some watched event is set.
class SleepingWaiter final : public EventWaiter
{
public:
    // The release store pairs with the acquire load in sleep_until.
    void wake() override { std::atomic_ref(m_word).store(1, std::memory_order_release); }
    std::uint32_t* futex_word() override { return &m_word; }

    // Sleeps until woken or the deadline; clears the wake-up. False on time-out.
    bool sleep_until(std::optional<std::chrono::steady_clock::time_point> deadline)
    {
        std::atomic_ref word(m_word);
        // The wait can also return because of a signal or a changed word, so the word decides
        // whether a wake-up came, not the return value.
        while (word.load(std::memory_order_acquire) == 0) {
            timespec until {};
            if (deadline) {
                // steady_clock is CLOCK_MONOTONIC, the clock of an absolute futex wait.
                auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline->time_since_epoch());
                // An absolute time split in two: 2500000000 ns become 2 s and 500000000 ns.
                until.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
                until.tv_nsec = static_cast<long>(ns.count() % 1000000000);
            }
            // The kernel sleeps only if the word is still 0, so a wake() after the load above is
            // not lost. The deadline is absolute, so going round the loop does not lengthen the
            // wait.
            long r = ::syscall(SYS_futex, &m_word, FUTEX_WAIT_BITSET_PRIVATE, 0u, deadline ? &until : nullptr,
                               nullptr, FUTEX_BITSET_MATCH_ANY);
            if (r != 0 && errno == ETIMEDOUT)
                break;
        }
        // Also catches a wake-up that came together with the time-out, and clears the word so that
        // the next sleep really sleeps.
        return word.exchange(0, std::memory_order_acq_rel) != 0;
    }

private:
    alignas(4) std::uint32_t m_word { 0 };
};

void futex_wake(std::uint32_t* word)
{
    ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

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
        // remove_waiter needs the event's lock, so it waits until a set() that is calling this
        // waiter has finished.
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
    // Futex words are woken once the lock is free; a crowd beyond the room here is woken inside.
    constexpr std::size_t kWordsAfterUnlock = 8;
    // Ten sleeping waiters mean eight words woken after the unlock and two under the lock.
    std::uint32_t* words[kWordsAfterUnlock];
    std::size_t count = 0;
    {
        std::lock_guard guard(m_lock);
        m_set = true;
        // Every waiter is woken even for an auto-reset event; try_take then lets one of them have
        // it.
        for (EventWaiter* w : m_waiters) {
            w->wake();
            if (std::uint32_t* word = w->futex_word()) {
                if (count < kWordsAfterUnlock)
                    words[count++] = word;
                else
                    futex_wake(word);
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        futex_wake(words[i]);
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
    // Test and reset happen under one lock, so a single set() cannot release two takers of an
    // auto-reset event.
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
    // Removes every entry of this waiter, so an event listed twice in one wait is cleared by the
    // first call and the second finds nothing.
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), &waiter), m_waiters.end());
}

bool Event::wait(std::chrono::milliseconds timeout)
{
    // Goes through wait_any so that the thread's hook applies to a single event too.
    Event* self = this;
    return wait_any(std::span<Event* const>(&self, 1), timeout).has_value();
}

std::optional<std::size_t> try_take_first(std::span<Event* const> events)
{
    // Stops at the first event taken; later ones that are also set stay set.
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i]->try_take())
            return i;
    return std::nullopt;
}

std::optional<std::size_t> wait_any_plain(std::span<Event* const> events, std::chrono::milliseconds timeout)
{
    // Tried before the time-out is looked at, so a zero time-out works as a poll.
    if (auto first = try_take_first(events))
        return first;
    if (timeout <= std::chrono::milliseconds::zero())
        return std::nullopt;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Adding no_timeout to the current time would overflow, so it is kept as "no deadline".
    if (timeout != Event::no_timeout)
        deadline = std::chrono::steady_clock::now() + timeout;
    SleepingWaiter waiter;
    // Declared after the waiter and so destroyed before it: no event is left with a pointer to a
    // dead waiter.
    Registration registration(events, waiter);
    for (;;) {
        // Registered before this check, so a set() between the check and the sleep still wakes.
        if (auto first = try_take_first(events))
            return first;
        // After a time-out the events get one last look, since one may have been set at the last
        // moment.
        if (!waiter.sleep_until(deadline))
            return try_take_first(events);
    }
}

std::optional<std::size_t> wait_any(std::span<Event* const> events, std::chrono::milliseconds timeout)
{
    // A hook may call wait_any_plain itself, as that never comes back here.
    if (t_wait_hook)
        return t_wait_hook(events, timeout);
    return wait_any_plain(events, timeout);
}

void set_wait_hook_for_this_thread(WaitHook hook)
{
    t_wait_hook = hook;
}

} // namespace platform
