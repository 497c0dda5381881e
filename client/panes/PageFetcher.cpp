/*
 * Callers queue requests under the lock and a single worker thread takes them out one at a time,
 * downloading with the lock released so queuing never waits for a transfer.
 */
#include "client/panes/PageFetcher.h"

#include "platform/Messages.h"

namespace client {

PageFetcher::PageFetcher(platform::Handle owner) : m_owner(owner)
{
    m_thread = std::thread([this] { run(); });
}

PageFetcher::~PageFetcher()
{
    {
        std::lock_guard lock(m_lock);
        // Set under the lock, so the worker cannot miss the wake-up between testing its condition
        // and going to sleep.
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void PageFetcher::Fetch(FetchRequest request)
{
    // Replaces any cancel flag the caller set.
    request.limits.cancel = &m_stop;
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back(std::move(request));
    }
    m_wake.notify_one();
}

void PageFetcher::DropQueued()
{
    std::lock_guard lock(m_lock);
    // A request already taken by the worker still posts its result.
    m_queue.clear();
}

void PageFetcher::run()
{
    for (;;) {
        FetchRequest request;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
        }
        auto fetched = std::make_unique<FetchedPage>();
        fetched->result = http_get(request.url, request.limits);
        fetched->request = std::move(request);
        fetched->request.limits.cancel = nullptr; // the flag is this worker's own
        // A transfer that ends after the stop posts nothing.
        if (m_stop)
            return;
        platform::post(m_owner, kPageFetched, 0, 0, std::move(fetched));
    }
}

} // namespace client
