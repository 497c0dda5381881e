#pragma once
// Posting and sending to targets by handle, from any thread, in place of the window-message calls.
//
// post queues the message for the target's thread and returns at once; messages from one thread
// to one target arrive in the order posted. A block handed to post belongs to the target from
// then on; when there is no such target the block is freed and post returns false.
//
// send calls the handler and returns its result. On the target's own thread it is a direct call;
// from another thread the message is queued like a post and the caller waits until the handler
// has run or `timeout` has passed (the handler may still run later). Sends are not served while a
// thread waits for its own send, so two threads that send to each other wait out their time-outs.

#include "platform/Message.h"

namespace platform {

constexpr std::chrono::milliseconds default_send_timeout { 5000 };

bool post(Handle target, MessageId id, WParam wparam = 0, LParam lparam = 0,
          std::unique_ptr<MessageData> data = nullptr);
SendResult send(Handle target, MessageId id, WParam wparam = 0, LParam lparam = 0,
                std::unique_ptr<MessageData> data = nullptr,
                std::chrono::milliseconds timeout = default_send_timeout);
// Whether a target with this handle exists and can receive messages.
bool target_exists(Handle target);
// Timers of a target by its handle (see MessageTarget::set_timer); false without such a target.
bool set_timer(Handle target, TimerId id, std::chrono::milliseconds period);
bool kill_timer(Handle target, TimerId id);

} // namespace platform
