/*
 * Tests a message loop that delivers posted and sent messages, timer ticks and socket
 * notifications to targets known by handle. Most tests create targets and watches on the fixture's
 * loop, start it on a second thread, act from the test thread, and then compare what the handlers
 * recorded. Plain data written by a handler is read after an Event, a join or stop() has ordered
 * the two threads; the rest is atomic or locked. Targets and what they capture are declared before
 * the running guard, so that the thread ends first. Short sleeps after an expected event give an
 * unwanted second one time to appear.
 */
#include "platform/MessageLoop.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using platform::Event;
using platform::Message;

namespace {

// A loop on its own thread, and targets made on it. The guard that start() returns stops the
// thread; declared after the targets, it goes first, so no target dies while the loop runs.
class LoopThread : public ::testing::Test
{
protected:
    // Stops the loop on every way out of a test, including an early return from a failed ASSERT.
    struct Running
    {
        LoopThread* owner;
        ~Running() { owner->stop(); }
    };
    // The result has to be kept in a variable: a discarded guard would be destroyed at once and
    // stop the loop right after it started.
    [[nodiscard]] Running start()
    {
        m_thread = std::thread([this] { m_loop.run(); });
        return Running { this };
    }
    void TearDown() override { stop(); }
    // May be called repeatedly: by a test that wants to read results, by the guard and by
    // TearDown. After the first join the thread is no longer joinable and later calls do nothing.
    // The join also makes the handlers' plain writes visible to the caller.
    void stop()
    {
        if (m_thread.joinable()) {
            // Without the quit first, the join would wait for a loop that has no reason to end.
            m_loop.quit();
            m_thread.join();
        }
    }

    platform::MessageLoop m_loop;
    std::thread m_thread;
};

// Counts the living blocks, so a test can see a leak or an early free. The counter is held by
// reference and must outlive each block.
struct Counted final : platform::MessageData
{
    explicit Counted(std::atomic<int>& alive) : alive(alive) { ++alive; }
    ~Counted() override { --alive; }
    std::atomic<int>& alive;
};

// Waits until `done` holds, in small steps, for up to two seconds.
template <typename Done> bool eventually(Done done)
{
    // 400 steps of 5 ms make the two seconds. The condition is evaluated again for the result, so
    // it must be harmless to call repeatedly.
    for (int i = 0; i < 400 && !done(); ++i)
        std::this_thread::sleep_for(5ms);
    return done();
}

} // namespace

TEST_F(LoopThread, PostsFromFourThreadsArriveInSenderOrder)
{
    constexpr int senders = 4;
    constexpr int per_sender = 5000;
    // Sized before the loop starts and then written on the loop thread alone, so it needs no lock
    // until all_in is set.
    std::vector<std::vector<long>> received(senders);
    Event all_in(Event::Reset::Manual);
    platform::CallbackTarget target(m_loop, [&](Message& m) {
        // Id 1 carries the sender in wparam and its running number in lparam; the other id used
        // here marks the end.
        if (m.id == 1)
            received[m.wparam].push_back(m.lparam);
        else
            all_in.set();
        return platform::LResult(0);
    });
    auto running = start();
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s)
        threads.emplace_back([&, s] {
            for (long i = 0; i < per_sender; ++i)
                EXPECT_TRUE(platform::post(target.handle(), 1, static_cast<platform::WParam>(s), i));
        });
    for (auto& t : threads)
        t.join();
    // Posted after the senders have been joined, so it is queued behind their 20000 messages. Once
    // it is handled, the others have been too.
    platform::post(target.handle(), 2);
    ASSERT_TRUE(all_in.wait(10s));
    for (int s = 0; s < senders; ++s) {
        ASSERT_EQ(received[s].size(), static_cast<std::size_t>(per_sender)) << "sender " << s;
        for (long i = 0; i < per_sender; ++i)
            ASSERT_EQ(received[s][i], i) << "sender " << s;
    }
}

TEST_F(LoopThread, BlocksChangeOwnerOrAreFreed)
{
    std::atomic<int> alive { 0 };
    // Declared after the counter and before the target: a block still held at the end can count
    // itself down, and the handler that fills this pointer is gone before it.
    std::unique_ptr<Counted> kept;
    Event taken(Event::Reset::Manual);
    platform::CallbackTarget keeper(m_loop, [&](Message& m) {
        // Takes the block out of the message. One that is left inside is freed with the message.
        kept = m.take_data<Counted>();
        taken.set();
        return platform::LResult(0);
    });
    auto doomed = std::make_unique<platform::CallbackTarget>(m_loop, [](Message&) {
        ADD_FAILURE() << "delivered to a destroyed target";
        return platform::LResult(0);
    });

    // No such target: freed at once.
    EXPECT_FALSE(platform::post(0xFFFFFFF0u, 1, 0, 0, std::make_unique<Counted>(alive)));
    // The block is gone although the post failed, so a caller has nothing to clean up after a
    // false result.
    EXPECT_EQ(alive, 0);
    // Queued, then the target goes before the loop runs: freed, not delivered.
    EXPECT_TRUE(platform::post(doomed->handle(), 1, 0, 0, std::make_unique<Counted>(alive)));
    platform::Handle gone = doomed->handle();
    doomed.reset();
    EXPECT_FALSE(platform::target_exists(gone));
    // Taken by the handler: it lives on with the handler's owner.
    EXPECT_TRUE(platform::post(keeper.handle(), 1, 0, 0, std::make_unique<Counted>(alive)));
    auto running = start();
    ASSERT_TRUE(taken.wait(5s));
    stop();
    // Two blocks were queued, and the one for the destroyed target has been freed by now. Just the
    // one in `kept` is left.
    EXPECT_EQ(alive, 1);
    kept.reset();
    EXPECT_EQ(alive, 0);
}

TEST_F(LoopThread, HandlesAreNeverReused)
{
    std::vector<platform::Handle> seen;
    for (int i = 0; i < 100; ++i) {
        // The target dies at the end of each round, which would give a scheme that recycles
        // handles its chance to repeat one.
        platform::CallbackTarget t(m_loop, [](Message&) { return platform::LResult(0); });
        seen.push_back(t.handle());
    }
    // Strictly rising values cannot repeat, and with the first one not 0 the others are not 0
    // either.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_NE(seen.front(), 0u);
}

TEST_F(LoopThread, SendReturnsTheResultOrTimesOut)
{
    Event release(Event::Reset::Manual);
    platform::CallbackTarget helper(m_loop, [](Message& m) { return platform::LResult(m.lparam + 1); });
    platform::CallbackTarget target(m_loop, [&](Message& m) -> platform::LResult {
        switch (m.id) {
        case 1: // answers through a same-thread send to a neighbour: a direct call
            // A queued send would deadlock here, since the loop thread would be waiting for
            // itself.
            return platform::send(helper.handle(), 0, 0, static_cast<platform::LParam>(m.wparam) * 10).value;
        case 2: // keeps the thread busy
            release.wait(5s);
            return 0;
        default:
            return -1;
        }
    });
    auto running = start();
    platform::SendResult r = platform::send(target.handle(), 1, 4);
    EXPECT_EQ(r.status, platform::SendStatus::Done);
    // wparam 4 becomes 40 on the way to the helper, which adds 1.
    EXPECT_EQ(r.value, 41);

    // Occupies the loop thread until `release` is set, so the next send cannot be answered within
    // its 50 ms.
    ASSERT_TRUE(platform::post(target.handle(), 2));
    auto before = std::chrono::steady_clock::now();
    r = platform::send(target.handle(), 1, 4, 0, nullptr, 50ms);
    EXPECT_EQ(r.status, platform::SendStatus::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    // Frees the handler now; otherwise stopping the loop would have to sit out the rest of its
    // five-second wait.
    release.set();

    EXPECT_EQ(platform::send(0xFFFFFFF0u, 1).status, platform::SendStatus::NoTarget);
}

TEST_F(LoopThread, SendToATargetThatGoesAnswersNoTarget)
{
    // Not running: the queued send is dropped with the loop's targets when the target goes.
    auto target =
        std::make_unique<platform::CallbackTarget>(m_loop, [](Message&) { return platform::LResult(1); });
    platform::Handle h = target->handle();
    std::thread sender(
        [&] { EXPECT_EQ(platform::send(h, 1, 0, 0, nullptr, 5s).status, platform::SendStatus::NoTarget); });
    // Gives the send time to be queued. Should the target go first after all, the send finds no
    // target and the expected status is the same.
    std::this_thread::sleep_for(20ms);
    target.reset();
    auto running = start(); // delivers the queued send: no target, answered at once
    sender.join();
}

TEST_F(LoopThread, TimersFireRepeatAndAreReplacedById)
{
    std::mutex lock;
    std::map<platform::TimerId, int> ticks;
    platform::CallbackTarget target(m_loop, [&](Message& m) {
        if (m.id == platform::timer_message) {
            // The loop thread counts while the test thread reads through count(), so both sides
            // take the lock.
            std::lock_guard guard(lock);
            ++ticks[m.wparam];
        }
        return platform::LResult(0);
    });
    auto count = [&](platform::TimerId id) {
        std::lock_guard guard(lock);
        // An id that has not ticked yet is inserted with 0.
        return ticks[id];
    };
    auto running = start();
    target.set_timer(0, 10ms); // id 0 is a valid timer id
    target.set_timer(7, 100s); // replaced below before it would ever fire
    target.set_timer(7, 10ms);
    EXPECT_TRUE(eventually([&] { return count(0) >= 3 && count(7) >= 3; }));

    target.kill_timer(0);
    target.set_timer(7, 100s); // replacing also restarts the period
    // Lets ticks that were already queued or under way arrive before the counts are taken as a
    // baseline.
    std::this_thread::sleep_for(30ms);
    int zero = count(0);
    int seven = count(7);
    // Several old periods of 10 ms fit in here, so a timer that was not really stopped or replaced
    // would show.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(count(0), zero);
    EXPECT_EQ(count(7), seven);
    EXPECT_TRUE(platform::set_timer(target.handle(), 9, 5ms));
    EXPECT_TRUE(eventually([&] { return count(9) >= 1; }));
    // A timer for an unknown handle is refused, not stored.
    EXPECT_FALSE(platform::set_timer(0xFFFFFFF0u, 9, 5ms));
}

// A clock resumed part-way through a period: its first tick comes after `first` (here at once),
// the later ones a period apart (here never within the test).
TEST_F(LoopThread, ATimersFirstTickComesAfterItsOwnDelay)
{
    std::atomic<int> ticks { 0 };
    platform::CallbackTarget target(m_loop, [&](Message& m) {
        ticks += m.id == platform::timer_message ? 1 : 0;
        return platform::LResult(0);
    });
    auto running = start();
    target.set_timer(3, 100s, 0ms);
    EXPECT_TRUE(eventually([&] { return ticks.load() == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks.load(), 1);
}

namespace {

// A connected pair of sockets, closed at the end: a Unix-domain pair, or TCP over loopback as
// the game connection uses.
struct SocketPair
{
    enum class Kind
    {
        Unix,
        Tcp
    };

    explicit SocketPair(Kind kind = Kind::Unix)
    {
        if (kind == Kind::Unix) {
            // Both ends are non-blocking. The handlers read until recv fails, and on a blocking
            // socket that last call would hang the loop thread.
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
            return;
        }
        int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        // The port was left at 0, so the system picks a free one. getsockname below puts it into
        // `addr`, which the connect then uses.
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size), 0);
        fds[1] = ::socket(AF_INET, SOCK_STREAM, 0);
        // The system completes the handshake from the listen backlog, so one thread can connect
        // first and accept afterwards.
        EXPECT_EQ(::connect(fds[1], reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // The watched end is made non-blocking here, for the same draining reads as in the Unix
        // pair.
        fds[0] = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
        EXPECT_GE(fds[0], 0);
        ::close(listener);
    }
    ~SocketPair()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    void close_peer()
    {
        ::close(fds[1]);
        // Keeps the destructor from closing the number again, which by then may belong to another
        // descriptor.
        fds[1] = -1;
    }
    // Closes the peer with a reset instead of an orderly close.
    void reset_peer()
    {
        // Lingering switched on with a time of 0 makes the close of a TCP socket send a reset.
        linger hard { 1, 0 };
        ::setsockopt(fds[1], SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close_peer();
    }
    int fds[2] { -1, -1 };
};

// Records a watched socket's notifications, reading all data on each read notification.
struct CloseRecorder
{
    std::atomic<int> closes { 0 };
    // Starts at -1, so that the 0 of an orderly close differs from no close at all.
    std::atomic<int> close_error { -1 };
    std::vector<std::uint32_t> order;
    std::string data;
    platform::WatchId watch { 0 };
    Event closed { Event::Reset::Manual };

    platform::LResult on_message(platform::MessageLoop& loop, Message& m)
    {
        std::uint32_t event = platform::fd_event_of(m.lparam);
        order.push_back(event);
        if (event == platform::fd_event::read) {
            char buf[64];
            ssize_t n;
            while ((n = ::recv(static_cast<int>(m.wparam), buf, sizeof buf, 0)) > 0)
                data.append(buf, static_cast<std::size_t>(n));
            // Done after the socket is empty. Re-arming with bytes still waiting would bring
            // another notification for the same data.
            loop.rearm(watch, platform::fd_event::read);
        } else if (event == platform::fd_event::close) {
            ++closes;
            close_error = platform::fd_error_of(m.lparam);
            loop.unwatch(watch);
            // Set last, so a test that wakes on it finds the count and the error already stored.
            closed.set();
        }
        return 0;
    }
};

} // namespace

TEST_F(LoopThread, ReadableFdNotifiesOnceUntilRearmed)
{
    SocketPair pair;
    std::atomic<int> reads { 0 };
    std::atomic<bool> read_on_notify { false };
    std::string data;
    // Captured by reference and filled in before the loop starts, since the target must exist
    // before its handle can be given to watch().
    platform::WatchId watch = 0;
    platform::CallbackTarget target(m_loop, [&](Message& m) {
        if (m.id == 11025 && platform::fd_event_of(m.lparam) == platform::fd_event::read) {
            ++reads;
            // In the first phase the byte is left unread and the watch is not re-armed, which
            // shows that unread data alone brings no second notification.
            if (read_on_notify) {
                char buf[64];
                ssize_t n;
                while ((n = ::recv(static_cast<int>(m.wparam), buf, sizeof buf, 0)) > 0)
                    data.append(buf, static_cast<std::size_t>(n));
                m_loop.rearm(watch, platform::fd_event::read);
            }
        }
        return platform::LResult(0);
    });
    watch = m_loop.watch(pair.fds[0], target.handle(), 11025, platform::fd_event::read);
    ASSERT_NE(watch, 0u);
    auto running = start();

    ASSERT_EQ(::send(pair.fds[1], "a", 1, 0), 1);
    ASSERT_TRUE(eventually([&] { return reads == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(reads, 1); // unread data, but one notification outstanding

    // Must be set before the re-arm. In the other order the second notification could still find
    // it false, leave the byte unread and not arm again.
    read_on_notify = true;
    m_loop.rearm(watch, platform::fd_event::read); // level-triggered: the unread byte reports again
    ASSERT_TRUE(eventually([&] { return reads == 2; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(reads, 2); // read and re-armed, nothing more to read

    ASSERT_EQ(::send(pair.fds[1], "b", 1, 0), 1);
    ASSERT_TRUE(eventually([&] { return reads == 3; }));
    // `data` is a plain string written on the loop thread, so the thread has to be gone before it
    // is read.
    stop();
    EXPECT_EQ(data, "ab");
}

TEST_F(LoopThread, WritableFdNotifiesOnceUntilRearmed)
{
    SocketPair pair;
    std::atomic<int> writes { 0 };
    platform::CallbackTarget target(m_loop, [&](Message& m) {
        if (platform::fd_event_of(m.lparam) == platform::fd_event::write)
            ++writes;
        return platform::LResult(0);
    });
    // A fresh socket has room to send, so the notification comes without the peer doing anything.
    platform::WatchId watch = m_loop.watch(pair.fds[0], target.handle(), 11025, platform::fd_event::write);
    auto running = start();
    ASSERT_TRUE(eventually([&] { return writes == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(writes, 1);
    m_loop.rearm(watch, platform::fd_event::write); // from another thread
    ASSERT_TRUE(eventually([&] { return writes == 2; }));
}

TEST_F(LoopThread, ClosedPeerGivesExactlyOneClose)
{
    for (auto kind : { SocketPair::Kind::Unix, SocketPair::Kind::Tcp }) {
        SCOPED_TRACE(kind == SocketPair::Kind::Unix ? "unix" : "tcp");
        SocketPair pair(kind);
        CloseRecorder rec;
        platform::CallbackTarget target(m_loop, [&](Message& m) { return rec.on_message(m_loop, m); });
        rec.watch = m_loop.watch(pair.fds[0], target.handle(), 11025, platform::fd_event::read);
        // Data and close are both pending before the loop runs, so the loop sees them together and
        // has to report the data first.
        ASSERT_EQ(::send(pair.fds[1], "bye", 3, 0), 3);
        pair.close_peer();
        // The same loop is run once for each kind of socket, so run() has to work again after an
        // earlier quit().
        auto running = start();
        ASSERT_TRUE(rec.closed.wait(5s));
        std::this_thread::sleep_for(50ms);
        stop();
        EXPECT_EQ(rec.closes, 1);
        EXPECT_EQ(rec.close_error, 0); // an orderly close
        EXPECT_EQ(rec.data, "bye");
        ASSERT_FALSE(rec.order.empty());
        EXPECT_EQ(rec.order.front(), platform::fd_event::read); // the data before the close
        EXPECT_EQ(rec.order.back(), platform::fd_event::close);
    }
}

TEST_F(LoopThread, ResetPeerGivesOneCloseWithTheError)
{
    SocketPair pair(SocketPair::Kind::Tcp);
    CloseRecorder rec;
    platform::CallbackTarget target(m_loop, [&](Message& m) { return rec.on_message(m_loop, m); });
    rec.watch = m_loop.watch(pair.fds[0], target.handle(), 11025, platform::fd_event::read);
    auto running = start();
    // Nothing was sent before the reset, so the close with its error is what the test waits for.
    pair.reset_peer();
    ASSERT_TRUE(rec.closed.wait(5s));
    std::this_thread::sleep_for(50ms);
    stop();
    EXPECT_EQ(rec.closes, 1);
    EXPECT_EQ(rec.close_error, ECONNRESET);
}

TEST_F(LoopThread, CloseIsReportedOnceEvenIfTheWatchStays)
{
    SocketPair pair;
    std::atomic<int> closes { 0 };
    std::atomic<int> others { 0 };
    platform::CallbackTarget target(m_loop, [&](Message& m) {
        (platform::fd_event_of(m.lparam) == platform::fd_event::close ? closes : others)++;
        return platform::LResult(0);
    });
    // No events are asked for; a close is reported all the same.
    platform::WatchId watch = m_loop.watch(pair.fds[0], target.handle(), 11025, 0);
    auto running = start();
    pair.close_peer();
    ASSERT_TRUE(eventually([&] { return closes == 1; }));
    m_loop.rearm(watch, platform::fd_event::read | platform::fd_event::write); // a closed watch stays quiet
    std::this_thread::sleep_for(50ms);
    // The handler leaves the watch in place, so a second close would be counted here if the loop
    // reported the hang-up each time it saw it.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(others, 0);
}

TEST(MessageLoop, QuitBeforeRunEndsItAtOnce)
{
    platform::MessageLoop loop;
    // The request has to be remembered until run() is called, or the join below would not return.
    loop.quit();
    std::thread t([&] { loop.run(); });
    t.join();
    // 0 is the answer for a watch that was not made, here because of the invalid descriptor.
    EXPECT_EQ(loop.watch(-1, 1, 1, 0), 0u);
    platform::MessageLoop other;
    platform::CallbackTarget elsewhere(other, [](Message&) { return platform::LResult(0); });
    // The handle is valid, but its messages belong to another loop, so this one refuses the watch.
    EXPECT_EQ(loop.watch(0, elsewhere.handle(), 1, 0), 0u); // a target of another loop
}

// With no descriptor to spare the loop cannot be woken: it says so and its run() returns.
TEST(MessageLoop, ALoopWithoutAWakeUpDescriptorReportsItAndDoesNotRun)
{
    // Made first: the sanitizer's type checks need descriptors the first time they see a type.
    platform::MessageLoop fine;
    EXPECT_TRUE(fine.ready());
    EXPECT_EQ(fine.wake_error(), 0);

    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    // Lowers just the soft limit, which can be raised again without extra rights. Descriptors that
    // are open stay usable, while a new one fails with EMFILE.
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    auto loop = std::make_unique<platform::MessageLoop>();
    // Restored before anything else is done, because the checks and the thread below may need
    // descriptors of their own.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(loop->ready());
    // The error is kept from construction, so it can still be read after the limit is back to
    // normal.
    EXPECT_EQ(loop->wake_error(), EMFILE);
    std::thread t([&] { loop->run(); }); // returns instead of sleeping for good
    t.join();
}
