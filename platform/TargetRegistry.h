#pragma once
// The process's table of targets: handle → target and the queue that delivers to it. Handles
// count up from 1 and are never reused. Thread-safe. Queues deliver through deliver(), which
// drops a message whose target is gone; posting and sending go through platform/Messages.h.

#include "platform/MessageQueue.h"

#include <shared_mutex>
#include <unordered_map>

namespace platform {

class MessageTarget;

class TargetRegistry
{
public:
    static TargetRegistry& instance();

    Handle add(MessageTarget& target, MessageQueue& queue);
    void remove(Handle handle);
    bool exists(Handle handle) const;
    bool is_on_queue(Handle handle, const MessageQueue& queue) const;

    // Any thread. False (and the message with its block freed) when there is no such target.
    bool post(Handle handle, Message message);
    // On the target's own thread a direct call; else queued, and the caller waits up to `timeout`.
    SendResult send(Handle handle, Message message, std::chrono::milliseconds timeout);
    bool set_timer(Handle handle, TimerId id, std::chrono::milliseconds period, std::chrono::milliseconds first);
    bool kill_timer(Handle handle, TimerId id);

    // For queues, on their own thread: hands `message` to its target. False when the target is
    // gone (the caller then drops the message, which frees its block and answers a send).
    bool deliver(Handle handle, Message& message);
    // A queue that is going away: its targets can no longer be reached.
    void detach_queue(MessageQueue& queue);

private:
    struct Entry
    {
        MessageTarget* target { nullptr };
        MessageQueue* queue { nullptr };
    };

    TargetRegistry() = default;
    mutable std::shared_mutex m_lock; // shared for look-ups, exclusive for changes
    std::unordered_map<Handle, Entry> m_entries;
    Handle m_next { 1 };
};

} // namespace platform
