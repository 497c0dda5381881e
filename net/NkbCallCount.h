#pragma once
// Counts the calls in progress on an object, so that its shutdown can wait until the last one has
// left: the waiter sleeps on a condition that the leaving call signals, never polls. Safe from any
// thread.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace net {

class NkbCallCount
{
public:
    // One call for the life of the scope.
    class Scope
    {
    public:
        explicit Scope(NkbCallCount& count) : m_count(count) { m_count.enter(); }
        ~Scope() { m_count.leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        NkbCallCount& m_count;
    };

    void enter();
    void leave();
    int count() const;
    // Waits until no call is in progress or `timeout` has passed; true when none is left.
    bool wait_idle(std::chrono::milliseconds timeout);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_idle;
    int m_count { 0 };
};

} // namespace net
