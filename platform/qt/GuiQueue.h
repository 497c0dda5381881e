#pragma once
// The GUI thread's message queue: targets made with it receive their messages on the GUI thread,
// carried through Qt's event queue as one custom event type, and their timers run as QTimers
// (setting an id again replaces the timer). Make exactly one, on the GUI thread, after the
// QApplication and before any target that uses it; destroy it after those targets.
//
// While a BlockingWait runs, the queue holds back every posted message and timer tick, except for
// the targets allowed during waits (the status dialog, which must keep showing and animating).
// Held messages are delivered afterwards in the order they came, then the held timer ticks (one
// per timer, as a busy queue would have coalesced them), then the held input (HeldInput: input
// events, the pointer's crossings and the window manager's close, each delivered again in order,
// except a click on the guarded table made before the table changed). Until the held input has
// gone, new input from the window system queues behind it. A send from another thread is held like
// a post, so its sender may time out. Qt's own queued calls are not held: program code talks to
// GUI targets through platform posts. The queue also makes the blocking wait this thread's way
// of waiting (see platform/Event.h), so a wait_any on the GUI thread keeps painting instead of
// freezing the window.

#include "platform/MessageQueue.h"
#include "platform/qt/HeldInput.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>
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
    // Takes `event` for `receiver` into the held input when a wait runs, or when held input is
    // still to be delivered and `event` is new from the window system; true when taken.
    bool take_input(QObject& receiver, QEvent& event);
    // Whether input is held or still to be delivered again (a box's count waits for it: a click
    // made while the box counted is the box's answer).
    bool input_pending() const { return !m_input.empty(); }

    // The widget whose clicks must act on what the player saw (see HeldInput), the number that
    // changes with what it shows and the keys of its steady controls; clear_input_guard drops it if
    // it is still `widget`'s.
    void set_input_guard(QWidget* widget, HeldInput::SeenState seen, HeldInput::SteadyAt steady_at = {});
    void clear_input_guard(const QWidget* widget);
    // Where the queue notes a dropped click and a close held by a wait (the program's log).
    void set_log(std::function<void(std::string_view)> log) { m_log = std::move(log); }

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
    void post_input();
    void deliver_held_input();
    void watch_events();
    void unwatch_events_when_done();
    void note(std::string_view text) const;

    std::unique_ptr<QObject> m_filter;
    int m_hold_depth { 0 };
    bool m_filter_installed { false };
    bool m_flush_posted { false };
    bool m_input_posted { false };
    int m_delivering_input { 0 }; // held input being delivered again (nested by a handler's loop)
    std::deque<Held> m_held;
    std::vector<TimerKey> m_held_ticks;
    HeldInput m_input;
    std::uint64_t m_seen_at_hold { 0 }; // the guarded widget's number when the wait began
    std::function<void(std::string_view)> m_log;
    std::map<TimerKey, QTimer*> m_timers; // children of this object
    std::set<Handle> m_allowed_targets;
    std::vector<QPointer<QObject>> m_allowed_objects;
};

} // namespace platform
