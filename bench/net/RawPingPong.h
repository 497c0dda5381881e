#pragma once
// The reference of the request benchmarks: a plain TCP ping-pong of n bytes against a loopback
// echo server, Nagle off, as the message socket sends.

#include "tests/net/LoopbackPeers.h"

#include <benchmark/benchmark.h>

#include <netinet/tcp.h>

namespace benchnet {

inline void run_raw_tcp_ping_pong(benchmark::State& state, std::size_t n)
{
    nettest::EchoServer echo;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(echo.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        state.SkipWithError("echo server not reachable");
        if (fd >= 0)
            ::close(fd);
        return;
    }
    nettest::Bytes ping(n ? n : 1, 0x55);
    for (auto _ : state) {
        nettest::write_all(fd, ping);
        if (nettest::read_exactly(fd, ping.size()).size() != ping.size()) {
            state.SkipWithError("echo lost");
            break;
        }
    }
    ::close(fd);
}

} // namespace benchnet
