#pragma once
// The GUI thread's message queue: targets made with it receive their messages on the GUI thread,
// carried through Qt's event queue as one custom event type, and their timers run as QTimers
// (setting an id again replaces the timer). Make exactly one, on the GUI thread, after the
// QApplication and before any target that uses it; destroy it after those targets.
//
// While a BlockingWait runs, the queue holds back every posted message and timer tick, except for
// the targets allowed during waits (the status dialog, which must keep showing and animating).
// Held messages are delivered afterwards in the order they came, then the held timer ticks (one
// per timer, as a busy queue would have coalesced them). A send from another thread is held like
// a post, so its sender may time out. Qt's own queued calls are not held: program code talks to
// GUI targets through platform posts. The queue also makes the blocking wait this thread's way
// of waiting (see platform/Event.h), so a wait_any on the GUI thread keeps painting instead of
// freezing the window.

#include "platform/MessageQueue.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QTimer;

namespace platform {

class GuiQueue final : public QObject, public MessageQueue
{
    Q_OBJECT
public:
    GuiQueue();
    ~GuiQueue() override;

    // The queue of this process, or null when none exists.
    static GuiQueue* current();

    bool is_own_thread() const override;
    void enqueue(Handle target, Message message) override;
    // From any thread; from another one the change takes effect when the GUI thread gets to it.
    void set_timer(Handle target, TimerId id, std::chrono::milliseconds period,
                   std::chrono::milliseconds first) override;
    void kill_timer(Handle target, TimerId id) override;
    void drop_target(Handle target) override;

    // Targets whose messages and timers, and objects whose Qt timers (their children's too), keep
    // running during a blocking wait. An object is forgotten when it is destroyed.
    void allow_during_waits(Handle target);
    void allow_during_waits(QObject* object);
    void disallow_during_waits(Handle target);
    bool allowed_during_waits(Handle target) const;
    bool allowed_during_waits(const QObject* object) const;

    // For BlockingWait: holding starts with the first begin_hold and ends with the last end_hold.
    void begin_hold();
    void end_hold();
    bool holding() const { return m_hold_depth > 0; }
    // Any thread: makes the GUI thread's event processing return soon.
    void wake_up();
    // Input that arrived during a wait, delivered again when the wait ends.
    void hold_input(QObject* receiver, std::unique_ptr<QEvent> event);

protected:
    bool event(QEvent* event) override;

private:
    struct Held
    {
        Handle target { 0 };
        Message message;
    };
    using TimerKey = std::pair<Handle, TimerId>;

    void on_message(Handle target, Message message);
    void on_timer(TimerKey key);
    void deliver_tick(TimerKey key);
    void post_flush();
    void flush_held();

    std::unique_ptr<QObject> m_filter;
    int m_hold_depth { 0 };
    bool m_flush_posted { false };
    std::deque<Held> m_held;
    std::vector<TimerKey> m_held_ticks;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held_input;
    std::map<TimerKey, QTimer*> m_timers; // children of this object
    std::set<Handle> m_allowed_targets;
    std::vector<QPointer<QObject>> m_allowed_objects;
};

} // namespace platform
