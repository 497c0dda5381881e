/*
 * Performs one blocking GET and reports how it ended in a FetchResult. The address is checked
 * first, then libcurl is set up with the limits and calls on_data and on_progress back while the
 * transfer runs. Both work on objects of the caller's stack or limits, which therefore have to
 * live until curl_easy_perform returns.
 */
#include "client/HttpFetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace client {

namespace {

struct Transfer
{
    std::string* body;
    std::size_t max_bytes;
    bool too_large { false };
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // A block that would pass the limit is dropped whole: with a limit of 65536 and 60000 bytes
    // held, a block of 16384 leaves the body at 60000. Reaching the limit exactly is allowed.
    if (transfer->body->size() + bytes > transfer->max_bytes) {
        transfer->too_large = true;
        return 0; // ends the transfer with a write error
    }
    transfer->body->append(data, bytes);
    return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel->load() ? 1 : 0; // non-zero aborts the transfer
}

bool is_web_address(const std::string& url)
{
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

} // namespace

FetchResult http_get(const std::string& url, const FetchLimits& limits)
{
    FetchResult result;
    if (!is_web_address(url)) {
        result.error = "not an http or https address";
        return result;
    }
    static std::once_flag initialised;
    // curl_global_init runs once however many threads make their first fetch together.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) {
        result.error = "no transfer handle";
        return result;
    }
    Transfer transfer { &result.body, limits.max_bytes };
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    // Keeps libcurl from using signals for time-outs, which would not suit worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl takes 0 as no time limit, so a timeout of 0 seconds switches the limit off.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(limits.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    if (limits.cancel) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(limits.cancel));
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    const char* content_type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type)
        result.content_type = content_type;
    // Tested before the code, since the refusal in on_data also makes libcurl report a write
    // error, which would hide the real reason.
    if (transfer.too_large)
        result.error = "more than " + std::to_string(limits.max_bytes) + " bytes";
    else if (code != CURLE_OK)
        result.error = curl_easy_strerror(code);
    else if (result.status < 200 || result.status >= 300)
        result.error = "HTTP status " + std::to_string(result.status);
    else
        result.ok = true;
    return result;
}

} // namespace client
