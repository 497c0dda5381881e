/*
 * Listens on a loopback port picked by the system and answers from a table of pages on a thread of
 * its own. The test thread fills the table and reads the request log while the server thread looks
 * pages up and appends to the log, so one mutex guards both. Connections are handled one after
 * another, and destruction stops the thread before the socket is closed.
 */
#pragma once
// A small HTTP/1.0 server on loopback for download tests: each path answers with its body (and
// status), anything else with 404; it records the request lines it saw.

#include <arpa/inet.h>
#include <atomic>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace client_test {

class LoopbackHttp
{
public:
    struct Page
    {
        int status { 200 };
        std::string body;
    };

    LoopbackHttp()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // sin_port stays 0, which lets the kernel choose a free port; getsockname then reads back
        // the one it chose. If a step up to listen fails, port() stays 0 and no thread is started.
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_fd, 8) != 0)
            return;
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~LoopbackHttp()
    {
        // The thread must have ended before the descriptor is closed, since run() still polls it.
        // The 50 ms poll limit there bounds how long an idle server takes to notice the flag.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The thread holds `this`, so the object must stay at its address.
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    int port() const { return m_port; }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
    void serve(const std::string& path, Page page)
    {
        std::lock_guard lock(m_lock);
        m_pages[path] = std::move(page);
    }
    std::vector<std::string> requests()
    {
        std::lock_guard lock(m_lock);
        return m_requests;
    }

private:
    void run()
    {
        while (!m_stop) {
            pollfd p { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                answer(client);
                ::close(client);
            }
        }
    }
    void answer(int client)
    {
        std::string request;
        char buffer[2048];
        // The headers may arrive in several pieces, so reading goes on until the blank line or
        // 16384 bytes. A client that closes or stays silent for two seconds gets no reply and
        // leaves no log entry.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            pollfd p { client, POLLIN, 0 };
            if (::poll(&p, 1, 2000) <= 0)
                return;
            ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        const std::string line = request.substr(0, request.find("\r\n"));
        const std::size_t first = line.find(' ');
        // For "GET /a HTTP/1.0" the spaces are at 3 and 6, so two characters from position 4 give
        // "/a".
        const std::string path = line.substr(first + 1, line.rfind(' ') - first - 1);
        Page page { 404, "not found" };
        {
            // The page is copied inside this scope so that a slow client does not hold the lock
            // during sending.
            std::lock_guard lock(m_lock);
            m_requests.push_back(line);
            auto it = m_pages.find(path);
            if (it != m_pages.end())
                page = it->second;
        }
        std::string reply = "HTTP/1.0 " + std::to_string(page.status) +
                            " X\r\nContent-Length: " + std::to_string(page.body.size()) +
                            "\r\nConnection: close\r\n\r\n" + page.body;
        std::size_t sent = 0;
        while (sent < reply.size()) {
            // send may take part of the reply, hence the loop. MSG_NOSIGNAL turns a client that
            // hung up into an error return instead of a SIGPIPE that would end the test program.
            ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    int m_fd { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
    std::mutex m_lock;
    std::map<std::string, Page> m_pages;
    std::vector<std::string> m_requests;
};

} // namespace client_test
