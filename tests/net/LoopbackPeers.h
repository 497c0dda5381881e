/*
 * Each peer listens from its constructor on and does its work on a thread of its own, so a test
 * only needs port() to connect. The threads wait with short polls and look at a stop flag in
 * between, which lets the destructors end them even when no client ever came or a connection is
 * still open. Sockets are blocking, and reading and writing go through two shared helpers that
 * deal with partial transfers. What the proxy saw is kept under a lock for the test to read.
 */
#pragma once
// Loopback peers for the proxy tests: an echo server (the destination behind a tunnel) and a
// scripted fake proxy that checks each request it receives, answers with scripted bytes (at once
// or one byte at a time), and then relays to the echo server or just echoes.

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nettest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A listening socket on a fresh loopback port; -1 (and port 0) when any step fails.
inline int listen_loopback(int& port)
{
    port = 0;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    // The port stays 0 in the zeroed address, so the system picks a free one, and getsockname
    // reads it back.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// Reads exactly n bytes within timeout_ms; fewer on close or time-out.
inline Bytes read_exactly(int fd, std::size_t n, int timeout_ms = 3000)
{
    Bytes out;
    while (out.size() < n) {
        // timeout_ms applies to each wait, so it starts again whenever some bytes have arrived.
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, timeout_ms) <= 0)
            break;
        std::uint8_t buffer[4096];
        // Never asks for more than is still missing. Bytes beyond n stay in the socket for the
        // next read, which keeps one script step from swallowing the next one's request.
        std::size_t want = n - out.size() < sizeof buffer ? n - out.size() : sizeof buffer;
        ssize_t got = ::recv(fd, buffer, want, 0);
        if (got <= 0)
            break;
        out.insert(out.end(), buffer, buffer + got);
    }
    return out;
}

// Goes on after partial sends and returns false on the first error. MSG_NOSIGNAL turns a closed
// peer into such an error instead of a SIGPIPE that would end the test program.
inline bool write_all(int fd, const Bytes& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// Serves several clients at once, with one thread accepting and one more for each connection. If
// listening failed, port() is 0 and the thread idles until the destructor, since poll ignores a
// negative descriptor.
class EchoServer
{
public:
    EchoServer()
    {
        m_fd = listen_loopback(m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~EchoServer()
    {
        // The flag is set before the shutdown so that the woken thread sees it. The descriptor is
        // closed after the join, because its number could otherwise be reused while run() still
        // polls it.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    void run()
    {
        std::vector<std::thread> workers;
        while (!m_stop) {
            pollfd p { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 100) <= 0)
                continue;
            int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                continue;
            // c is captured by value, as the loop goes on to the next client. this stays valid
            // because run() joins its workers before it ends and the destructor waits for run().
            workers.emplace_back([this, c] {
                std::uint8_t buffer[4096];
                while (!m_stop) {
                    pollfd q { c, POLLIN, 0 };
                    if (::poll(&q, 1, 100) <= 0)
                        continue;
                    ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                    if (n <= 0 || !write_all(c, Bytes(buffer, buffer + n)))
                        break;
                }
                ::close(c);
            });
        }
        for (auto& w : workers)
            w.join();
    }
    int m_fd { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

struct ProxyStep
{
    // Compared byte for byte. When empty, the step matches at once and the proxy speaks first.
    Bytes expect;
    Bytes reply;
    bool byte_by_byte { false };
    // Used with byte_by_byte; 0 means 2 ms between bytes.
    int byte_delay_ms { 0 };
    // The proxy hangs up after this step's reply.
    bool hang_up { false };
};

// Accepts one connection and plays the script; afterwards echoes until closed.
class FakeProxy
{
public:
    explicit FakeProxy(std::vector<ProxyStep> script) : m_script(std::move(script))
    {
        m_fd = listen_loopback(m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~FakeProxy()
    {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }
    // Every byte the proxy received, in order.
    Bytes received()
    {
        std::lock_guard guard(m_lock);
        return m_received;
    }
    // False until the script has been played to its end, so ask after the client has seen the last
    // reply take effect, for example an echo or the hang-up.
    bool script_matched() const { return m_matched; }

private:
    void run()
    {
        int c = -1;
        while (!m_stop && c < 0) {
            pollfd p { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 50) > 0)
                c = ::accept(m_fd, nullptr, nullptr);
        }
        if (c < 0)
            return;
        bool ok = true;
        for (const auto& step : m_script) {
            Bytes got = read_exactly(c, step.expect.size());
            // Recorded before the comparison, so received() also shows a request that didn't
            // match.
            record(got);
            // A request that is cut short by a close or a time-out counts as a mismatch too. The
            // remaining steps are skipped, but the connection then echoes like after a full
            // script.
            if (got != step.expect) {
                ok = false;
                break;
            }
            if (step.byte_by_byte) {
                for (std::uint8_t b : step.reply) {
                    if (m_stop || !write_all(c, Bytes { b }))
                        break;
                    ::usleep(static_cast<useconds_t>((step.byte_delay_ms ? step.byte_delay_ms : 2) * 1000));
                }
            } else if (!step.reply.empty()) {
                write_all(c, step.reply);
            }
            if (step.hang_up) {
                // Stored before the close, so a client that notices the hang-up can already read
                // the result.
                m_matched = ok;
                ::close(c);
                return;
            }
        }
        m_matched = ok;
        std::uint8_t buffer[4096];
        while (!m_stop) {
            pollfd q { c, POLLIN, 0 };
            if (::poll(&q, 1, 50) <= 0)
                continue;
            ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            // Recorded before it is sent back, so a client holding its echo finds the same bytes
            // in received().
            record(Bytes(buffer, buffer + n));
            write_all(c, Bytes(buffer, buffer + n));
        }
        ::close(c);
    }
    void record(const Bytes& b)
    {
        std::lock_guard guard(m_lock);
        m_received.insert(m_received.end(), b.begin(), b.end());
    }

    std::vector<ProxyStep> m_script;
    int m_fd { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_matched { false };
    std::mutex m_lock;
    Bytes m_received;
    std::thread m_thread;
};

} // namespace nettest
