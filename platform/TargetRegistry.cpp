/*
 * Routes messages, timers and direct calls from a handle to its target through one locked table.
 * Posts and queued sends enqueue while the shared lock is held; delivery looks the handle up
 * again, because the target may have been removed meanwhile. Adding or removing an entry and
 * detaching a queue take the lock exclusively. A detached entry stays in the table with a null
 * queue until it is removed, so a handle can be present and yet unreachable.
 */
#include "platform/TargetRegistry.h"

#include "platform/MessageTarget.h"

namespace platform {

TargetRegistry& TargetRegistry::instance()
{
    static TargetRegistry registry;
    return registry;
}

Handle TargetRegistry::add(MessageTarget& target, MessageQueue& queue)
{
    std::lock_guard guard(m_lock);
    Handle handle = m_next++;
    m_entries[handle] = Entry { &target, &queue };
    return handle;
}

void TargetRegistry::remove(Handle handle)
{
    MessageQueue* queue = nullptr;
    {
        std::lock_guard guard(m_lock);
        auto it = m_entries.find(handle);
        if (it == m_entries.end())
            return;
        queue = it->second.queue;
        m_entries.erase(it);
    }
    // The entry is already erased, so a post or send that takes the lock from now on finds no
    // handle and queues nothing more for it. The queue is null here after detach_queue.
    if (queue)
        queue->drop_target(handle);
}

bool TargetRegistry::exists(Handle handle) const
{
    std::shared_lock guard(m_lock);
    auto it = m_entries.find(handle);
    return it != m_entries.end() && it->second.queue;
}

bool TargetRegistry::is_on_queue(Handle handle, const MessageQueue& queue) const
{
    std::shared_lock guard(m_lock);
    auto it = m_entries.find(handle);
    return it != m_entries.end() && it->second.queue == &queue;
}

bool TargetRegistry::post(Handle handle, Message message)
{
    // Queued under the lock, so neither the target's removal nor the queue's end can overtake it.
    std::shared_lock guard(m_lock);
    auto it = m_entries.find(handle);
    if (it == m_entries.end() || !it->second.queue)
        return false;
    it->second.queue->enqueue(handle, std::move(message));
    return true;
}

SendResult TargetRegistry::send(Handle handle, Message message, std::chrono::milliseconds timeout)
{
    std::shared_ptr<SendReply> reply;
    {
        std::shared_lock lock(m_lock);
        auto it = m_entries.find(handle);
        if (it == m_entries.end() || !it->second.queue)
            return { SendStatus::NoTarget, 0 };
        if (it->second.queue->is_own_thread()) {
            // The target lives on this thread, so it cannot go away while we call it.
            MessageTarget* target = it->second.target;
            // Released before the call because the handler may add or remove targets, which needs
            // the exclusive lock; still holding the shared one on this thread would deadlock. The
            // timeout plays no part on this path.
            lock.unlock();
            return { SendStatus::Done, target->on_message(message) };
        }
        // On the heap behind a shared_ptr, since a timeout can return from here while the queued
        // message still carries the ticket.
        reply = std::make_shared<SendReply>();
        message.ticket = SendTicket(reply);
        it->second.queue->enqueue(handle, std::move(message));
    }
    // The wait is outside the lock, so the handler can add or remove targets before the answer
    // comes.
    Event* answered[] = { &reply->answered };
    if (!wait_any(answered, timeout))
        return { SendStatus::TimedOut, 0 };
    return reply->result;
}

bool TargetRegistry::set_timer(Handle handle, TimerId id, std::chrono::milliseconds period,
                               std::chrono::milliseconds first)
{
    std::shared_lock guard(m_lock);
    auto it = m_entries.find(handle);
    if (it == m_entries.end() || !it->second.queue)
        return false;
    it->second.queue->set_timer(handle, id, period, first);
    return true;
}

bool TargetRegistry::kill_timer(Handle handle, TimerId id)
{
    std::shared_lock guard(m_lock);
    auto it = m_entries.find(handle);
    if (it == m_entries.end() || !it->second.queue)
        return false;
    it->second.queue->kill_timer(handle, id);
    return true;
}

bool TargetRegistry::deliver(Handle handle, Message& message)
{
    MessageTarget* target = nullptr;
    {
        std::shared_lock guard(m_lock);
        auto it = m_entries.find(handle);
        if (it == m_entries.end())
            return false;
        target = it->second.target;
    }
    // Outside the lock: the handler may post, send, or destroy targets (itself included).
    SendTicket ticket = std::move(message.ticket);
    // The handler runs first, as part of the argument, and its result becomes the answer; it sees
    // a message whose ticket has been moved out.
    ticket.answer({ SendStatus::Done, target->on_message(message) });
    return true;
}

void TargetRegistry::detach_queue(MessageQueue& queue)
{
    std::lock_guard guard(m_lock);
    for (auto& [handle, entry] : m_entries)
        if (entry.queue == &queue)
            entry.queue = nullptr;
}

} // namespace platform
