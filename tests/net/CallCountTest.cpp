#include "net/NkbCallCount.h"

#include "platform/Event.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

// The waiter is released by the leaving call itself: the held call leaves only when told, so a
// wait that returned before that would have seen a call in progress.
TEST(NkbCallCount, AWaitEndsWhenTheLastCallLeavesAndNotBefore)
{
    net::NkbCallCount calls;
    EXPECT_TRUE(calls.wait_idle(0ms));
    platform::Event entered { platform::Event::Reset::Manual };
    platform::Event release { platform::Event::Reset::Manual };
    std::thread caller([&] {
        net::NkbCallCount::Scope inside(calls);
        entered.set();
        release.wait();
    });
    ASSERT_TRUE(entered.wait(2000ms));
    EXPECT_EQ(calls.count(), 1);
    EXPECT_FALSE(calls.wait_idle(20ms)); // still inside
    std::thread releaser([&] { release.set(); });
    EXPECT_TRUE(calls.wait_idle(10000ms));
    EXPECT_EQ(calls.count(), 0);
    caller.join();
    releaser.join();
}
