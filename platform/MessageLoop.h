#pragma once
// The message loop of a worker thread (a socket thread, the status relay): it delivers the posted
// messages of its targets in order, their timer ticks, and the readiness of watched file
// descriptors, all on the thread that calls run(). Other threads post, send, set timers and
// re-arm watches; an eventfd wakes the loop's poll().
//
// File-descriptor watches report like the original asynchronous sockets: message `message` to the
// watch's target with wparam = the fd and lparam = one event in the low 16 bits and an error code
// (errno, 0 for none) in the high 16 bits. Each kind is level-triggered with one notification
// outstanding: after a read (or write) notification the watch stays quiet for that kind until
// rearm() says the handler has read (or wants to write again). A hang-up or an error is reported
// once, as a close; the watch is then quiet for good and its owner should unwatch it. The loop
// never closes a watched fd: unwatch before closing it.
//
// Order within one round: posted messages first, then due timers, then fd notifications (a read
// before the close of the same round).

#include "platform/MessageQueue.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace platform {

// Events of a watch (the original's values).
namespace fd_event {
constexpr std::uint32_t read = 0x01;
constexpr std::uint32_t write = 0x02;
constexpr std::uint32_t close = 0x20;
} // namespace fd_event

constexpr std::uint32_t fd_event_of(LParam lparam)
{
    return static_cast<std::uint32_t>(lparam) & 0xFFFFu;
}
constexpr int fd_error_of(LParam lparam)
{
    return static_cast<int>((static_cast<std::uint32_t>(lparam) >> 16) & 0xFFFFu);
}

using WatchId = std::uint64_t;

class MessageLoop final : public MessageQueue
{
public:
    // Makes the loop's wake-up descriptor; when the system refuses one, ready() is false and
    // wake_error() holds the errno: such a loop could never be woken, so run() returns at once.
    MessageLoop();
    ~MessageLoop() override; // targets of this loop become unreachable; queued messages are freed
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    bool ready() const { return m_wake_fd >= 0; }
    int wake_error() const { return m_wake_error; }

    // Delivers until quit(); the calling thread becomes the loop's thread. A quit() that came
    // before run() ends it at once. May run again after it returned.
    void run();
    // Any thread: run() returns after the message being delivered.
    void quit();

    // Watches `fd` for `target` (a target of this loop). `events` arms read and/or write at once;
    // the close is always watched. Returns 0 when the target is not on this loop or fd < 0.
    WatchId watch(int fd, Handle target, MessageId message, std::uint32_t events);
    // Any thread: arms read and/or write notifications again.
    void rearm(WatchId watch, std::uint32_t events);
    // Any thread: no notification of this watch is delivered after the current one.
    void unwatch(WatchId watch);

    bool is_own_thread() const override;
    void enqueue(Handle target, Message message) override;
    void set_timer(Handle target, TimerId id, std::chrono::milliseconds period,
                   std::chrono::milliseconds first) override;
    void kill_timer(Handle target, TimerId id) override;
    void drop_target(Handle target) override;

private:
    using Clock = std::chrono::steady_clock;
    using TimerKey = std::pair<Handle, TimerId>;

    struct Posted
    {
        Handle target { 0 };
        Message message;
    };
    struct Timer
    {
        std::chrono::milliseconds period;
        Clock::time_point due;
        std::uint64_t generation;
    };
    struct TimerDue
    {
        Clock::time_point due;
        TimerKey key;
        std::uint64_t generation;
        bool operator>(const TimerDue& other) const { return due > other.due; }
    };
    struct Watch
    {
        int fd;
        Handle target;
        MessageId message;
        std::uint32_t armed;
        bool closed;
    };
    struct Notification
    {
        WatchId watch;
        Handle target;
        MessageId message;
        int fd;
        LParam lparam;
    };

    void wake();
    void deliver_posted();
    void deliver_due_timers();
    void poll_once(int timeout_ms);
    int poll_timeout_ms();
    void collect(WatchId id, Watch& watch, short revents, std::vector<Notification>& out);

    int m_wake_fd { -1 };
    int m_wake_error { 0 };
    std::atomic<bool> m_quit { false };
    std::atomic<std::thread::id> m_owner {};

    mutable std::mutex m_lock;
    std::deque<Posted> m_posted;
    std::map<TimerKey, Timer> m_timers;
    std::priority_queue<TimerDue, std::vector<TimerDue>, std::greater<>> m_due;
    std::uint64_t m_timer_generation { 0 };
    std::map<WatchId, Watch> m_watches;
    WatchId m_next_watch { 1 };
};

} // namespace platform
