#pragma once
// A MessageTarget stands where a window stood: something with a handle that messages are posted
// or sent to. The handle is an integer (it can travel in messages and records) and is never
// reused while the process lives. A target lives on one thread, the thread of the queue it was
// made with: its messages and timer ticks are delivered there, and it must be destroyed there (or
// while that queue delivers nothing). Messages still queued for a destroyed target are dropped,
// freeing what they carry.

#include "platform/MessageQueue.h"

#include <functional>

namespace platform {

class MessageTarget
{
public:
    explicit MessageTarget(MessageQueue& queue);
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    Handle handle() const { return m_handle; }
    MessageQueue& queue() const { return m_queue; }

    // Called on the target's thread for each message and timer tick (timer_message, wparam = id).
    // The result answers a send; a post ignores it.
    virtual LResult on_message(Message& message) = 0;

    // Timer ticks every `period` until killed; setting an id again replaces that timer. With
    // `first`, the first tick comes after that instead (0 ticks as soon as the queue runs).
    void set_timer(TimerId id, std::chrono::milliseconds period);
    void set_timer(TimerId id, std::chrono::milliseconds period, std::chrono::milliseconds first);
    void kill_timer(TimerId id);

private:
    MessageQueue& m_queue;
    Handle m_handle { 0 };
};

// A target whose handler is a function, for relays and tests.
class CallbackTarget final : public MessageTarget
{
public:
    using Handler = std::function<LResult(Message&)>;
    CallbackTarget(MessageQueue& queue, Handler handler) : MessageTarget(queue), m_handler(std::move(handler))
    {
    }
    LResult on_message(Message& message) override { return m_handler(message); }

private:
    Handler m_handler;
};

} // namespace platform
