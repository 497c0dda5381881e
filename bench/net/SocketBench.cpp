// The message socket on loopback: request/reply round trips, against the test game server and
// against a peer that only answers, beside a raw TCP ping-pong of the same sizes, and notification
// throughput from the test game server to a client.

#include "bench/net/AnsweringPeer.h"
#include "bench/net/RawPingPong.h"
#include "net/CNkbSocket.h"
#include "tests/net/NoticeOwner.h"
#include "tests/net/TestServerProcess.h"

#include <benchmark/benchmark.h>

using namespace net;

namespace {

const char kGreeting[] = "Hello! Game Channel.";

std::string hex_of(std::size_t n)
{
    return n ? std::string(n * 2, '5') : "-";
}

struct Connected
{
    nettest::KeyFileFixture keys;
    nettest::TestServerProcess server { keys.path() };
    nettest::NoticeOwner owner;
    CNkbSocket socket { nullptr, 0, 0, 0, 1, 4000 };

    bool start()
    {
        socket.SetFilterParams(keys.game.data(), 128, 0x100, 0);
        return server.port() > 0 && socket.Create("127.0.0.1", server.port(), 5, 0, owner.handle(), 0,
                                                  kGreeting, sizeof kGreeting, 10000, 0) == 1;
    }
};

// Requests of n bytes (id 201130), each waiting for its reply of n bytes, one per iteration.
void run_requests(benchmark::State& state, CNkbSocket& socket, std::size_t n)
{
    NkbConnBlock options;
    options.reply_wanted = 1;
    NkbMsgRecord message;
    message.SetMessageId(201130);
    std::vector<std::uint8_t> payload(n, 0x55);
    message.SetPayload(payload.data(), payload.size());
    for (auto _ : state) {
        NkbMsgRecord reply;
        int timed_out = 0;
        if (!socket.Request(options, message, &reply, &timed_out, 5000, 0, 0, 1, nullptr, 0) ||
            reply.length != n) {
            state.SkipWithError("request failed");
            break;
        }
    }
    socket.Stop();
}

// A request carrying n bytes whose reply carries n bytes, AES and CRC as on the game connection.
void BM_RequestRoundTrip(benchmark::State& state)
{
    auto n = static_cast<std::size_t>(state.range(0));
    Connected c;
    if (!c.start() || !c.server.command("reply 201130 10 " + hex_of(n))) {
        state.SkipWithError("test server not reachable");
        return;
    }
    run_requests(state, c.socket, n);
}

// The same requests against a peer that only answers, with the transport's own receiver and
// writer: what the transport adds on both ends, without the test server's loop and event lines.
void BM_RequestRoundTripAnsweringPeer(benchmark::State& state)
{
    std::array<std::uint8_t, 16> key {};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(0x5A ^ (i * 7));
    benchnet::AnsweringPeer peer(key);
    nettest::NoticeOwner owner;
    CNkbSocket socket { nullptr, 0, 0, 0, 1, 4000 };
    socket.SetFilterParams(key.data(), 128, 0x100, 0);
    if (peer.port() <= 0 || socket.Create("127.0.0.1", peer.port(), 5, 0, owner.handle(), 0, kGreeting,
                                          sizeof kGreeting, 10000, 0) != 1) {
        state.SkipWithError("answering peer not reachable");
        return;
    }
    run_requests(state, socket, static_cast<std::size_t>(state.range(0)));
}

// The same sizes as a plain TCP ping-pong against an echo server.
void BM_RawTcpPingPong(benchmark::State& state)
{
    benchnet::run_raw_tcp_ping_pong(state, static_cast<std::size_t>(state.range(0)));
}

// COUNT notifications of range(0) bytes pushed by the server, until the owner has them all.
void BM_NotificationThroughput(benchmark::State& state)
{
    constexpr int kBatch = 2000;
    Connected c;
    if (!c.start()) {
        state.SkipWithError("test server not reachable");
        return;
    }
    std::size_t expected = 0;
    for (auto _ : state) {
        expected += kBatch;
        c.server.command("flood 211000 " + std::to_string(state.range(0)) + " " + std::to_string(kBatch));
        if (c.owner.wait(expected, 30000).size() < expected) {
            state.SkipWithError("notifications lost");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
    c.socket.Stop();
}

} // namespace

BENCHMARK(BM_RequestRoundTrip)->Arg(0)->Arg(100)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RequestRoundTripAnsweringPeer)->Arg(0)->Arg(100)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawTcpPingPong)->Arg(0)->Arg(100)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotificationThroughput)->Arg(100)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
