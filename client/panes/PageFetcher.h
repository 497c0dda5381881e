#pragma once
// PageFetcher: the download worker of a page view. One thread fetches the requests in the order
// they came, through the bounded HTTP download (client/HttpFetch.h), and posts each result to the
// owner target as kPageFetched carrying a FetchedPage; a result for an owner that is gone is
// freed undelivered. Destruction ends a transfer in progress, drops what is queued and joins.

#include "client/HttpFetch.h"
#include "platform/Message.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace client {

enum class FetchKind
{
    Page,
    Picture,
};

struct FetchRequest
{
    FetchKind kind { FetchKind::Page };
    int generation { 0 }; // the owner's page the request belongs to
    std::string url;
    std::string name; // how the page named a picture
    FetchLimits limits;
};

struct FetchedPage final : platform::MessageData
{
    FetchRequest request;
    FetchResult result;
};

class PageFetcher
{
public:
    // The message of each result, to the owner alone.
    static constexpr platform::MessageId kPageFetched = 0x9058;

    explicit PageFetcher(platform::Handle owner);
    ~PageFetcher();
    PageFetcher(const PageFetcher&) = delete;
    PageFetcher& operator=(const PageFetcher&) = delete;

    void Fetch(FetchRequest request);
    // Forgets the requests not yet started.
    void DropQueued();

private:
    void run();

    platform::Handle m_owner;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<FetchRequest> m_queue;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

} // namespace client
