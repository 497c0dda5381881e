#pragma once
// One message to a target: an id (the original message numbers are kept), two integers like the
// window-message parameters, and optionally a heap block that the message owns. Whoever holds the
// Message owns the block; a handler that keeps it takes it out with take_data, otherwise it is
// freed with the message, also when the target is gone before delivery.

#include <cstdint>
#include <memory>

#include "platform/Event.h"

namespace platform {

using Handle = std::uint32_t; // a target's handle; 0 is none
using MessageId = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using TimerId = std::uintptr_t;

// The id of timer ticks; wparam holds the timer id.
constexpr MessageId timer_message = 0x0113;

// Base of the heap blocks that messages carry.
class MessageData
{
public:
    virtual ~MessageData() = default;
};

// How a send ended.
enum class SendStatus
{
    Done,
    TimedOut,
    NoTarget
};

struct SendResult
{
    SendStatus status { SendStatus::NoTarget };
    LResult value { 0 };

    bool done() const { return status == SendStatus::Done; }
};

// The shared state of a send to another thread: the sender waits on `answered`.
struct SendReply
{
    Event answered { Event::Reset::Manual };
    SendResult result;
};

// Answers a send exactly once: with the handler's result, or with NoTarget when the message is
// dropped undelivered.
class SendTicket
{
public:
    SendTicket() = default;
    explicit SendTicket(std::shared_ptr<SendReply> reply) : m_reply(std::move(reply)) {}
    SendTicket(SendTicket&&) noexcept = default;
    SendTicket& operator=(SendTicket&& other) noexcept
    {
        if (this != &other) {
            answer({ SendStatus::NoTarget, 0 });
            m_reply = std::move(other.m_reply);
        }
        return *this;
    }
    ~SendTicket() { answer({ SendStatus::NoTarget, 0 }); }

    void answer(SendResult result)
    {
        if (!m_reply)
            return;
        m_reply->result = result;
        m_reply->answered.set();
        m_reply.reset();
    }

private:
    std::shared_ptr<SendReply> m_reply;
};

struct Message
{
    MessageId id { 0 };
    WParam wparam { 0 };
    LParam lparam { 0 };
    std::unique_ptr<MessageData> data;
    SendTicket ticket; // set for a send from another thread

    // The block as a T, taken out of the message; null (and the block left here) when it is not one.
    template <typename T> std::unique_ptr<T> take_data()
    {
        T* typed = dynamic_cast<T*>(data.get());
        if (!typed)
            return nullptr;
        data.release();
        return std::unique_ptr<T>(typed);
    }
};

} // namespace platform
