#pragma once
// One bounded HTTP GET through libcurl, for the notice file and other small downloads. Only http
// and https addresses are fetched (also on redirects); the body is capped and the whole transfer
// has a time limit. Blocking: call it on a worker thread, never on the GUI thread. Thread-safe.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace client {

struct FetchLimits
{
    std::size_t max_bytes { 64 * 1024 };
    std::chrono::seconds timeout { 20 };
    // When set, a transfer in progress ends (as failed) soon after the flag turns true.
    const std::atomic<bool>* cancel { nullptr };
};

struct FetchResult
{
    bool ok { false };        // a complete 2xx answer within the limits
    long status { 0 };        // the HTTP status, 0 when none came
    std::string body;         // what arrived (cut at the size limit)
    std::string content_type; // the Content-Type of the answer, empty when none came
    std::string error;        // why it failed, for the log
};

FetchResult http_get(const std::string& url, const FetchLimits& limits = {});

} // namespace client
