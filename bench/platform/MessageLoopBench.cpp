// Costs of the platform layer's messaging, each beside a bare reference: posting through a
// worker MessageLoop against a plain mutex + condition-variable queue, and a cross-thread send
// against a bare ping-pong of two events.
#include "platform/Event.h"
#include "platform/MessageLoop.h"
#include "platform/MessageTarget.h"
#include "platform/Messages.h"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using platform::Event;
using platform::Message;

// Posts per timed pass. The workers signal at each multiple of it, so both posting benchmarks must
// send exactly this many before they wait.
constexpr int batch = 10000;

void BM_PostThroughMessageLoop(benchmark::State& state)
{
    platform::MessageLoop loop;
    // Auto-reset: a wait uses up the signal, so the next pass starts unsignalled.
    Event done(Event::Reset::Auto);
    long received = 0;
    platform::CallbackTarget target(loop, [&](Message& m) {
        if (++received % batch == 0)
            done.set();
        return static_cast<platform::LResult>(m.lparam);
    });
    std::thread worker([&] { loop.run(); });
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            platform::post(target.handle(), 1, 0, i);
        // Waiting for the whole batch puts delivery into the measured time and keeps batches from
        // piling up.
        done.wait();
    }
    // The callback refers to locals of this function, so the worker has to be joined before they
    // go.
    loop.quit();
    worker.join();
    state.SetItemsProcessed(state.iterations() * batch);
}
// Wall time is used because the posting thread spends part of each pass blocked, which its CPU
// time would not show.
BENCHMARK(BM_PostThroughMessageLoop)->UseRealTime();

void BM_PostReferenceMutexQueue(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable cv;
    std::deque<long> queue;
    bool stop = false;
    Event done(Event::Reset::Auto);
    std::thread worker([&] {
        long received = 0;
        std::unique_lock guard(lock);
        for (;;) {
            cv.wait(guard, [&] { return stop || !queue.empty(); });
            // Empty here means stop was set, so anything still queued is taken out before the
            // worker ends.
            if (queue.empty())
                return;
            queue.pop_front();
            if (++received % batch == 0)
                done.set();
        }
    });
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            {
                // The lock is released before the notify, so the woken worker does not run into a
                // mutex still held here.
                std::lock_guard guard(lock);
                queue.push_back(i);
            }
            cv.notify_one();
        }
        done.wait();
    }
    {
        // Set under the lock so that the change cannot fall between the worker's test and its
        // sleep, where the notify would be lost.
        std::lock_guard guard(lock);
        stop = true;
    }
    cv.notify_one();
    worker.join();
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostReferenceMutexQueue)->UseRealTime();

void BM_SendAcrossThreads(benchmark::State& state)
{
    platform::MessageLoop loop;
    platform::CallbackTarget target(loop,
                                    [](Message& m) { return static_cast<platform::LResult>(m.lparam + 1); });
    std::thread worker([&] { loop.run(); });
    long sum = 0;
    // Each send blocks until the reply of 1 + 1 = 2 is back, so one pass is one round trip.
    for (auto _ : state)
        sum += platform::send(target.handle(), 1, 0, 1).value;
    benchmark::DoNotOptimize(sum);
    loop.quit();
    worker.join();
}
BENCHMARK(BM_SendAcrossThreads)->UseRealTime();

void BM_SendReferenceEventPingPong(benchmark::State& state)
{
    Event ping(Event::Reset::Auto);
    Event pong(Event::Reset::Auto);
    bool stop = false;
    std::thread worker([&] {
        for (;;) {
            ping.wait();
            if (stop)
                return;
            pong.set();
        }
    });
    for (auto _ : state) {
        ping.set();
        pong.wait();
    }
    // A plain bool is enough: it is written before ping.set() and read after ping.wait(), which
    // orders the two.
    stop = true;
    ping.set();
    worker.join();
}
BENCHMARK(BM_SendReferenceEventPingPong)->UseRealTime();

} // namespace
