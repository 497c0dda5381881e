#include "platform/qt/GuiQueue.h"

#include "platform/TargetRegistry.h"
#include "platform/qt/BlockingWait.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <atomic>

namespace platform {
namespace {

std::atomic<GuiQueue*> g_current { nullptr };

// The period a timer ticks at once its first tick (which may come sooner) has come.
constexpr const char* kPeriodProperty = "platform_period_ms";

// The one event type that carries platform messages through Qt's queue, plus the queue's own
// wake-ups and the flush of held messages.
class PlatformEvent final : public QEvent
{
public:
    enum class Kind
    {
        Message,
        Wake,
        Flush,
        Input // the held input's delivery, behind the flush
    };

    static QEvent::Type event_type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    explicit PlatformEvent(Kind kind) : QEvent(event_type()), kind(kind) {}
    PlatformEvent(Handle target, Message message)
        : QEvent(event_type()), kind(Kind::Message), target(target), message(std::move(message))
    {
    }

    Kind kind;
    Handle target { 0 };
    Message message; // freed with the event when it is never delivered
};

// Installed on the application while a wait runs and until its held input has gone: holds input
// for later and, during the wait, swallows the timer events of objects that are not allowed (a
// swallowed Qt timer simply fires again later).
class HoldFilter final : public QObject
{
public:
    explicit HoldFilter(GuiQueue& queue) : m_queue(queue) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_queue.take_input(*watched, *event))
            return true;
        if (m_queue.holding() && event->type() == QEvent::Timer)
            return !m_queue.allowed_during_waits(watched);
        return false;
    }

private:
    GuiQueue& m_queue;
};

// Posts one event of `kind` to the queue unless one is on its way (`posted`, cleared when it comes).
void post_once(QObject& queue, bool& posted, PlatformEvent::Kind kind)
{
    if (posted)
        return;
    posted = true;
    QCoreApplication::postEvent(&queue, new PlatformEvent(kind));
}

} // namespace

GuiQueue::GuiQueue() : m_filter(std::make_unique<HoldFilter>(*this))
{
    g_current = this;
    set_wait_hook_for_this_thread(&BlockingWait::wait_any);
}

GuiQueue::~GuiQueue()
{
    TargetRegistry::instance().detach_queue(*this);
    set_wait_hook_for_this_thread(nullptr);
    if (m_filter_installed)
        QCoreApplication::instance()->removeEventFilter(m_filter.get());
    g_current = nullptr;
}

GuiQueue* GuiQueue::current()
{
    return g_current.load();
}

bool GuiQueue::is_own_thread() const
{
    return QThread::currentThread() == thread();
}

void GuiQueue::enqueue(Handle target, Message message)
{
    QCoreApplication::postEvent(this, new PlatformEvent(target, std::move(message)));
}

void GuiQueue::wake_up()
{
    QCoreApplication::postEvent(this, new PlatformEvent(PlatformEvent::Kind::Wake));
}

void GuiQueue::set_timer(Handle target, TimerId id, std::chrono::milliseconds period,
                         std::chrono::milliseconds first)
{
    if (!is_own_thread()) {
        QMetaObject::invokeMethod(this, [this, target, id, period, first] { set_timer(target, id, period, first); });
        return;
    }
    period = std::max(period, std::chrono::milliseconds(1));
    first = std::max(first, std::chrono::milliseconds(0));
    TimerKey key { target, id };
    QTimer*& timer = m_timers[key];
    if (!timer) {
        timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, key] { on_timer(key); });
    }
    timer->setProperty(kPeriodProperty, QVariant::fromValue(static_cast<qint64>(period.count())));
    timer->start(first); // restarts a running timer; its first tick turns it to the period
}

void GuiQueue::kill_timer(Handle target, TimerId id)
{
    if (!is_own_thread()) {
        QMetaObject::invokeMethod(this, [this, target, id] { kill_timer(target, id); });
        return;
    }
    auto it = m_timers.find(TimerKey { target, id });
    if (it == m_timers.end())
        return;
    delete it->second;
    m_timers.erase(it);
    std::erase(m_held_ticks, TimerKey { target, id });
}

void GuiQueue::drop_target(Handle target)
{
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->first.first == target) {
            delete it->second;
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(m_held_ticks, [target](const TimerKey& key) { return key.first == target; });
    m_allowed_targets.erase(target);
}

void GuiQueue::allow_during_waits(Handle target)
{
    m_allowed_targets.insert(target);
}

void GuiQueue::allow_during_waits(QObject* object)
{
    std::erase_if(m_allowed_objects, [](const QPointer<QObject>& p) { return p.isNull(); });
    m_allowed_objects.emplace_back(object);
}

void GuiQueue::disallow_during_waits(Handle target)
{
    m_allowed_targets.erase(target);
}

bool GuiQueue::allowed_during_waits(Handle target) const
{
    return m_allowed_targets.count(target) > 0;
}

bool GuiQueue::allowed_during_waits(const QObject* object) const
{
    // The queue's own timers pass: it holds the ticks of targets that are not allowed itself.
    for (const QObject* o = object; o; o = o->parent()) {
        if (o == this)
            return true;
        for (const QPointer<QObject>& allowed : m_allowed_objects)
            if (allowed.data() == o)
                return true;
    }
    return false;
}

void GuiQueue::begin_hold()
{
    if (m_hold_depth++ > 0)
        return;
    // Nothing is redrawn while the wait runs: a click during it is made on what the table showed
    // when it began.
    m_seen_at_hold = m_input.seen_now();
    watch_events();
}

void GuiQueue::end_hold()
{
    if (m_hold_depth <= 0 || --m_hold_depth > 0)
        return;
    if (!m_held.empty() || !m_held_ticks.empty())
        post_flush();
    // The held input goes behind the flush, in the order it came.
    if (!m_input.empty())
        post_input();
    unwatch_events_when_done();
}

bool GuiQueue::take_input(QObject& receiver, QEvent& event)
{
    if (holding()) {
        if (!HeldInput::is_held_kind(receiver, event))
            return false;
        if (HeldInput::is_window_close(receiver, event))
            note("a window close waits for the end of a blocking wait");
        m_input.hold(receiver, event, m_seen_at_hold);
        return true;
    }
    if (m_input.takes_stray_release(event)) {
        unwatch_events_when_done();
        return true;
    }
    // What Qt makes of a held event delivered again passes, and so does the input of an event loop
    // that such an event's handler runs (a box it opens).
    if (m_delivering_input > 0 || m_input.empty() || !HeldInput::is_held_kind(receiver, event))
        return false;
    // New input comes after the held input: behind it while held messages still go first, else
    // once the held input has been delivered now.
    if (!m_held.empty() || !m_held_ticks.empty()) {
        m_input.hold(receiver, event, m_input.seen_now());
        return true;
    }
    const QPointer<QObject> still_there(&receiver);
    deliver_held_input();
    if (still_there.isNull())
        return true;
    const bool stray = m_input.takes_stray_release(event); // of a press dropped just now
    unwatch_events_when_done();
    return stray;
}

void GuiQueue::set_input_guard(QWidget* widget, HeldInput::SeenState seen, HeldInput::SteadyAt steady_at)
{
    m_input.set_guard(widget, std::move(seen), std::move(steady_at));
}

void GuiQueue::clear_input_guard(const QWidget* widget)
{
    m_input.clear_guard(widget);
}

void GuiQueue::watch_events()
{
    if (m_filter_installed)
        return;
    QCoreApplication::instance()->installEventFilter(m_filter.get());
    m_filter_installed = true;
}

void GuiQueue::unwatch_events_when_done()
{
    if (!m_filter_installed || holding() || !m_input.empty() || m_input.awaits_release())
        return;
    QCoreApplication::instance()->removeEventFilter(m_filter.get());
    m_filter_installed = false;
}

void GuiQueue::note(std::string_view text) const
{
    if (m_log)
        m_log(text);
}

bool GuiQueue::event(QEvent* event)
{
    if (event->type() != PlatformEvent::event_type())
        return QObject::event(event);
    auto* platform_event = static_cast<PlatformEvent*>(event);
    switch (platform_event->kind) {
    case PlatformEvent::Kind::Wake:
        break;
    case PlatformEvent::Kind::Flush:
        m_flush_posted = false;
        flush_held();
        break;
    case PlatformEvent::Kind::Input:
        m_input_posted = false;
        deliver_held_input();
        break;
    case PlatformEvent::Kind::Message:
        on_message(platform_event->target, std::move(platform_event->message));
        break;
    }
    return true;
}

void GuiQueue::on_message(Handle target, Message message)
{
    // Behind held messages even after the wait, until the flush has delivered them.
    if (!allowed_during_waits(target) && (holding() || !m_held.empty())) {
        m_held.push_back(Held { target, std::move(message) });
        if (!holding())
            post_flush();
        return;
    }
    TargetRegistry::instance().deliver(target, message);
}

void GuiQueue::on_timer(TimerKey key)
{
    if (auto it = m_timers.find(key); it != m_timers.end()) {
        const auto period = std::chrono::milliseconds(it->second->property(kPeriodProperty).toLongLong());
        if (it->second->intervalAsDuration() != period)
            it->second->setInterval(period);
    }
    if (!allowed_during_waits(key.first) && (holding() || !m_held.empty() || !m_held_ticks.empty())) {
        if (std::find(m_held_ticks.begin(), m_held_ticks.end(), key) == m_held_ticks.end())
            m_held_ticks.push_back(key);
        if (!holding())
            post_flush();
        return;
    }
    deliver_tick(key);
}

void GuiQueue::deliver_tick(TimerKey key)
{
    if (!m_timers.count(key))
        return; // killed meanwhile
    Message tick { timer_message, key.second, 0, nullptr, {} };
    TargetRegistry::instance().deliver(key.first, tick);
}

void GuiQueue::post_flush()
{
    post_once(*this, m_flush_posted, PlatformEvent::Kind::Flush);
}

void GuiQueue::flush_held()
{
    // A handler may start another wait: what is left then stays held until that wait ends.
    while (!holding() && !m_held.empty()) {
        Held next = std::move(m_held.front());
        m_held.pop_front();
        TargetRegistry::instance().deliver(next.target, next.message);
    }
    while (!holding() && m_held.empty() && !m_held_ticks.empty()) {
        TimerKey key = m_held_ticks.front();
        m_held_ticks.erase(m_held_ticks.begin());
        deliver_tick(key);
    }
    if (!holding() && m_held.empty() && m_held_ticks.empty() && !m_input.empty())
        post_input();
}

void GuiQueue::post_input()
{
    post_once(*this, m_input_posted, PlatformEvent::Kind::Input);
}

void GuiQueue::deliver_held_input()
{
    // Held messages and ticks go first; the flush posts this again when it is done.
    if (!m_held.empty() || !m_held_ticks.empty())
        return;
    // A handler may start another wait: what is left then stays held until that wait ends. One
    // that runs an event loop (a box it opens) goes on with the rest inside it.
    while (!holding() && !m_input.empty()) {
        post_input();
        ++m_delivering_input;
        const HeldInput::Delivery delivery = m_input.deliver_next();
        --m_delivering_input;
        if (delivery == HeldInput::Delivery::Dropped)
            note("a click held by a blocking wait was dropped: the table changed meanwhile");
    }
    unwatch_events_when_done();
}

} // namespace platform
