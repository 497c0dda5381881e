#include "platform/qt/BlockingWait.h"

#include "platform/qt/GuiQueue.h"

#include <QEventLoop>
#include <QTimer>
#include <climits>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Wakes the GUI thread when a watched event is set.
class GuiWaker final : public EventWaiter
{
public:
    explicit GuiWaker(GuiQueue& queue) : m_queue(queue) {}
    void wake() override { m_queue.wake_up(); }

private:
    GuiQueue& m_queue;
};

class HoldScope
{
public:
    explicit HoldScope(GuiQueue& queue) : m_queue(queue) { m_queue.begin_hold(); }
    ~HoldScope() { m_queue.end_hold(); }
    HoldScope(const HoldScope&) = delete;
    HoldScope& operator=(const HoldScope&) = delete;

private:
    GuiQueue& m_queue;
};

class WaiterScope
{
public:
    WaiterScope(std::span<Event* const> events, EventWaiter& waiter) : m_events(events), m_waiter(waiter)
    {
        for (Event* e : m_events)
            e->add_waiter(m_waiter);
    }
    ~WaiterScope()
    {
        for (Event* e : m_events)
            e->remove_waiter(m_waiter);
    }
    WaiterScope(const WaiterScope&) = delete;
    WaiterScope& operator=(const WaiterScope&) = delete;

private:
    std::span<Event* const> m_events;
    EventWaiter& m_waiter;
};

void arm_deadline(QTimer& timer, Clock::time_point deadline)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    timer.start(std::chrono::milliseconds(std::clamp<std::int64_t>(left.count(), 1, INT_MAX)));
}

} // namespace

std::optional<std::size_t> BlockingWait::wait_any(std::span<Event* const> events,
                                                  std::chrono::milliseconds timeout)
{
    GuiQueue* queue = GuiQueue::current();
    if (!queue || !queue->is_own_thread())
        return wait_any_plain(events, timeout);
    if (auto first = try_take_first(events))
        return first;
    if (timeout <= std::chrono::milliseconds::zero())
        return std::nullopt;

    const bool endless = timeout == Event::no_timeout;
    const Clock::time_point deadline = endless ? Clock::time_point::max() : Clock::now() + timeout;
    HoldScope hold(*queue);
    GuiWaker waker(*queue);
    WaiterScope registration(events, waker);
    // A child of the queue, so its ticks pass the hold; it only ends the sleep of the loop below.
    QTimer deadline_timer(queue);
    deadline_timer.setSingleShot(true);
    deadline_timer.setTimerType(Qt::PreciseTimer);
    if (!endless)
        arm_deadline(deadline_timer, deadline);

    QEventLoop loop;
    for (;;) {
        if (auto first = try_take_first(events))
            return first;
        if (!endless && Clock::now() >= deadline)
            return std::nullopt;
        if (!endless && !deadline_timer.isActive())
            arm_deadline(deadline_timer, deadline); // fired a little early
        // The queue's filter takes the input in as it comes (so that it knows what the table showed
        // then) and holds it; Qt's own exclusion would keep it from the filter until after the wait.
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

bool BlockingWait::wait(Event& event, std::chrono::milliseconds timeout)
{
    Event* one[] = { &event };
    return wait_any(one, timeout).has_value();
}

void BlockingWait::sleep(std::chrono::milliseconds duration)
{
    Event never(Event::Reset::Manual);
    wait(never, duration);
}

} // namespace platform
