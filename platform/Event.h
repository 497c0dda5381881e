#pragma once
// Events that threads wait on, with the two reset modes of the original: a manual-reset event
// stays set until reset and releases every waiter; an auto-reset event releases one waiter and
// resets itself as it does. wait_any waits for the first of several events, like waiting for any
// one of several objects: the lowest index among those set wins, and only that one is taken.
//
// Any thread may set, reset or wait. An Event must outlive every wait on it.
//
// On the GUI thread a plain wait would freeze the window. There platform/qt installs a wait hook
// for that thread, and wait_any runs as a blocking wait that keeps painting (see BlockingWait).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// Something that wants to know when an event it watches becomes set. wake may be called from
// any thread, with the event's own lock held: it must only note the wake-up and return.
class EventWaiter
{
public:
    virtual void wake() = 0;
    // A futex word that the setter wakes after it has let go of the event's lock, so that the
    // woken thread does not find that lock still held; null when wake() does all. The waiter may
    // have left by then: a futex wake of a word nobody sleeps on does nothing.
    virtual std::uint32_t* futex_word() { return nullptr; }

protected:
    ~EventWaiter() = default;
};

class Event
{
public:
    enum class Reset
    {
        Manual,
        Auto
    };

    // Waits that never time out.
    static constexpr std::chrono::milliseconds no_timeout = std::chrono::milliseconds::max();

    explicit Event(Reset mode, bool initially_set = false) : m_mode(mode), m_set(initially_set) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool is_set() const;
    // Waits until set (true) or until the time-out (false). An auto-reset event is taken.
    bool wait(std::chrono::milliseconds timeout = no_timeout);

    // The building blocks of waits: take the set state (an auto-reset event resets), and
    // register a waiter that is woken by every set() until removed.
    bool try_take();
    void add_waiter(EventWaiter& waiter);
    void remove_waiter(EventWaiter& waiter);

private:
    const Reset m_mode;
    mutable std::mutex m_lock;
    bool m_set;
    std::vector<EventWaiter*> m_waiters;
};

// The index of the first set event, taking it; nullopt when none is set.
std::optional<std::size_t> try_take_first(std::span<Event* const> events);

// Waits until one of `events` is set and returns its index (taken), or nullopt on time-out.
// On a thread with a wait hook, the hook does the waiting.
std::optional<std::size_t> wait_any(std::span<Event* const> events,
                                    std::chrono::milliseconds timeout = Event::no_timeout);

// A thread's own way of waiting (the GUI thread's blocking wait); null restores the plain wait.
using WaitHook = std::optional<std::size_t> (*)(std::span<Event* const> events,
                                                std::chrono::milliseconds timeout);
void set_wait_hook_for_this_thread(WaitHook hook);
// The plain wait on a condition variable, whatever the thread's hook.
std::optional<std::size_t> wait_any_plain(std::span<Event* const> events, std::chrono::milliseconds timeout);

} // namespace platform
