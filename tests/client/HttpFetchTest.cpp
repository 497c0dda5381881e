// The bounded download against a loopback HTTP server.
#include "client/HttpFetch.h"
#include "LoopbackHttp.h"

#include <gtest/gtest.h>

using namespace client;

TEST(HttpFetch, GetsAPageWithinItsLimits)
{
    client_test::LoopbackHttp server;
    // Without a port the server did not start, and every request below would fail for the wrong
    // reason.
    ASSERT_GT(server.port(), 0);
    server.serve("//notify/game/7.txt", { 200, "<NOTIFY>hello" });
    server.serve("/big", { 200, std::string(2000, 'x') });
    server.serve("/gone", { 500, "oops" });

    FetchResult page = http_get("http://" + server.host() + "//notify/game/7.txt");
    EXPECT_TRUE(page.ok) << page.error;
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<NOTIFY>hello");
    // The double slash must reach the server as written; a client that tidied the path would ask
    // for another page.
    EXPECT_EQ(server.requests().at(0), "GET //notify/game/7.txt HTTP/1.1");

    FetchLimits small;
    small.max_bytes = 1000;
    FetchResult big = http_get("http://" + server.host() + "/big", small);
    EXPECT_FALSE(big.ok);
    // The body is twice the limit. What was received may be kept, but not beyond 1000 bytes, and
    // the error names the limit.
    EXPECT_LE(big.body.size(), 1000u);
    EXPECT_NE(big.error.find("1000"), std::string::npos) << big.error;

    FetchResult error = http_get("http://" + server.host() + "/gone");
    EXPECT_FALSE(error.ok);
    // An answer other than success is not ok, yet its status is kept, unlike a request that got no
    // answer.
    EXPECT_EQ(error.status, 500);
    FetchResult missing = http_get("http://" + server.host() + "/missing");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.status, 404);
}

TEST(HttpFetch, RefusesOtherSchemesAndUnreachableHosts)
{
    for (const char* url : { "file:///etc/passwd", "ftp://127.0.0.1/x", "javascript:alert(1)", "" }) {
        FetchResult result = http_get(url);
        EXPECT_FALSE(result.ok) << url;
        // Status 0 shows that no HTTP answer was involved.
        EXPECT_EQ(result.status, 0) << url;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind lets the system pick a free one, and getsockname then tells which.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Must hold the size of the address before the call, which reads it as the room available.
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    const int port = ntohs(a.sin_port);
    ::close(fd); // nothing listens there
    FetchLimits quick;
    // Bounds the wait should the connection hang instead of being refused at once.
    quick.timeout = std::chrono::seconds(2);
    FetchResult result = http_get("http://127.0.0.1:" + std::to_string(port) + "/x", quick);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
}
