/*
 * Runs a message loop on its own thread and turns socket notifications into plain copies that the
 * test thread can inspect. The target's callback fills a list under a mutex and signals a
 * condition variable; the waiting and counting calls take the same mutex.
 */
#pragma once
// A notification owner for socket tests: a target on a worker MessageLoop that collects the
// socket's 2025 notifications.

#include "net/NkbSocketNotice.h"
#include "platform/MessageLoop.h"
#include "platform/MessageTarget.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace nettest {

struct Notice
{
    net::NkbConnBlock block;
    std::int32_t id { 0 };
    std::vector<std::uint8_t> payload;
};

// A thread target that collects socket notifications.
class NoticeOwner
{
public:
    NoticeOwner()
        : m_target(m_loop, [this](platform::Message& message) {
              if (message.id == net::kNkbSocketMessage)
                  if (auto notice = message.take_data<net::NkbSocketNotice>()) {
                      Notice n;
                      n.block = *notice->block;
                      n.id = notice->record->MessageId();
                      if (notice->record->payload)
                          n.payload.assign(notice->record->payload.get(),
                                           notice->record->payload.get() + notice->record->length);
                      // Taken after the copying is done, so a waiting test is held up just for the
                      // push.
                      std::lock_guard lock(m_lock);
                      m_notices.push_back(std::move(n));
                      m_changed.notify_all();
                  }
              return platform::LResult(0);
          })
    {
        // Started in the body, when the lock, condition variable and list the callback uses, all
        // declared after the target, already exist.
        m_thread = std::thread([this] { m_loop.run(); });
    }
    ~NoticeOwner()
    {
        // Must come before the join, which waits for run() to return.
        m_loop.quit();
        m_thread.join();
    }
    platform::Handle handle() const { return m_target.handle(); }

    // Waits until `count` notices have arrived; returns all so far.
    std::vector<Notice> wait(std::size_t count, int timeout_ms)
    {
        std::unique_lock lock(m_lock);
        // The count is a total since construction, so earlier arrivals satisfy it. On a time-out
        // the shorter list is returned, and the caller must check its size.
        m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return m_notices.size() >= count; });
        return m_notices;
    }
    std::size_t count_of(std::int32_t id)
    {
        std::lock_guard lock(m_lock);
        return static_cast<std::size_t>(
            std::count_if(m_notices.begin(), m_notices.end(), [&](const Notice& n) { return n.id == id; }));
    }

private:
    platform::MessageLoop m_loop;
    platform::CallbackTarget m_target;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Notice> m_notices;
};

} // namespace nettest
