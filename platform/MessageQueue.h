#pragma once
// Where a target's messages are delivered: one thread's queue. A worker thread's MessageLoop and
// the GUI thread's queue (platform/qt) implement it. The target registry calls these; code
// outside the platform layer posts and sends through platform/Messages.h instead.

#include "platform/Message.h"

namespace platform {

class MessageQueue
{
public:
    virtual ~MessageQueue() = default;

    // Whether the calling thread is the one that delivers this queue's messages.
    virtual bool is_own_thread() const = 0;

    // Any thread: queue `message` for `target`, delivered in the order queued.
    virtual void enqueue(Handle target, Message message) = 0;
    // Per-target timers by id: setting an id again replaces the timer; period at least 1 ms. The
    // first tick comes after `first` (0 or more: a clock that resumes part-way through a period),
    // the later ones every `period`.
    virtual void set_timer(Handle target, TimerId id, std::chrono::milliseconds period,
                           std::chrono::milliseconds first) = 0;
    virtual void kill_timer(Handle target, TimerId id) = 0;
    // The target is gone: forget its timers (and whatever else the queue keeps for it). Called
    // on the queue's own thread.
    virtual void drop_target(Handle target) = 0;
};

} // namespace platform
