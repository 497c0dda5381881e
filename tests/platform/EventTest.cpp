/*
 * Checks how events wake waiters: a manual one stays set until reset, an auto one is used up by
 * the wait it releases. wait_any returns the index of the event that ended the wait, or nullopt on
 * time-out, and a hook can replace it for a single thread.
 */
#include "platform/Event.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::Event;

TEST(Event, ManualResetReleasesEveryWaiterUntilReset)
{
    Event e(Event::Reset::Manual);
    std::atomic<int> released { 0 };
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] { released += e.wait(5s) ? 1 : 0; });
    // Waiters may start before or after this call; the event stays set, so late ones pass too.
    e.set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released, 3);
    EXPECT_TRUE(e.is_set());
    e.reset();
    EXPECT_FALSE(e.wait(10ms));
}

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    Event e(Event::Reset::Auto);
    std::atomic<int> released { 0 };
    std::vector<std::thread> waiters;
    // Either thread may win the single set; the other gives up after 300 ms, so the sum is 1 in
    // both cases.
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] { released += e.wait(300ms) ? 1 : 0; });
    e.set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(e.is_set());
}

TEST(Event, WaitAnyOnTwoEvents)
{
    Event stop(Event::Reset::Manual);
    Event reply(Event::Reset::Auto);
    Event* both[] = { &stop, &reply };

    EXPECT_EQ(platform::wait_any(both, 20ms), std::nullopt); // time-out

    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        reply.set();
    });
    EXPECT_EQ(platform::wait_any(both, 5s), 1u); // woken from another thread
    setter.join();
    EXPECT_FALSE(reply.is_set()); // and taken

    // Both set: the lowest index wins and only it is taken.
    Event a(Event::Reset::Auto);
    Event b(Event::Reset::Auto);
    Event* ab[] = { &a, &b };
    a.set();
    b.set();
    EXPECT_EQ(platform::wait_any(ab, 0ms), 0u);
    EXPECT_TRUE(b.is_set());
    EXPECT_EQ(platform::wait_any(ab, 0ms), 1u);
    EXPECT_EQ(platform::wait_any(ab, 0ms), std::nullopt);
}

TEST(Event, ThreadWaitHookReplacesThePlainWait)
{
    // Static, so that the lambda can count without a capture; set to zero here because the value
    // would outlast a repeated run.
    static int calls;
    calls = 0;
    platform::set_wait_hook_for_this_thread([](std::span<Event* const>, std::chrono::milliseconds) {
        ++calls;
        // Index 7 lies outside the one-element array, so this answer can only have come from the
        // hook.
        return std::optional<std::size_t>(7);
    });
    Event e(Event::Reset::Manual);
    Event* one[] = { &e };
    EXPECT_EQ(platform::wait_any(one, 1ms), 7u);
    std::optional<std::size_t> other_thread;
    std::thread([&] { other_thread = platform::wait_any(one, 1ms); }).join();
    EXPECT_EQ(other_thread, std::nullopt); // the hook is this thread's only
    // Null brings the plain wait back. Without this, later waits on this thread would still be
    // answered by the hook.
    platform::set_wait_hook_for_this_thread(nullptr);
    EXPECT_EQ(platform::wait_any(one, 1ms), std::nullopt);
    EXPECT_EQ(calls, 1);
}
