// A framework request round trip: CGameConnect's waiting request with a 100-byte body and a
// 100-byte reply through the test game server (AES and CRC as on the game connection), once with
// the plain wait of a worker thread and once on the GUI thread, where it waits through the
// blocking wait of the GUI queue; beside a raw TCP ping-pong of the same size in the same run.

#include "bench/net/RawPingPong.h"
#include "client/CGameConnect.h"
#include "platform/qt/GuiQueue.h"
#include "tests/client/TestApp.h"
#include "tests/net/NoticeOwner.h"
#include "tests/net/TestServerProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

constexpr std::size_t kBodyBytes = 100;
constexpr int kRequestId = 201140;

struct ConnectedServer
{
    nettest::KeyFileFixture keys;
    nettest::TestServerProcess server { keys.path() };
    nettest::NoticeOwner owner;
    client::CGameConnect connection { nullptr, 0, 0, 0 };

    bool start()
    {
        connection.SetFilterParams(keys.game.data(), 128, 0x100, 0);
        connection.SetNotifyThread(owner.handle());
        int proxy_failed = 0;
        return server.port() > 0 && connection.Connect("", "127.0.0.1", server.port(), proxy_failed) == 1 &&
               server.command("reply " + std::to_string(kRequestId) + " 10 " +
                              std::string(kBodyBytes * 2, '5'));
    }
};

void run_requests(benchmark::State& state, ConnectedServer& c)
{
    std::vector<std::uint8_t> body(kBodyBytes, 0x55);
    for (auto _ : state) {
        std::string text;
        std::uint32_t size = static_cast<std::uint32_t>(body.size());
        int code = 0;
        std::unique_ptr<std::uint8_t[]> data;
        if (!c.connection.SendRequest(text, kRequestId, size, body.data(), code, data, 1) ||
            size != kBodyBytes) {
            state.SkipWithError("request failed");
            break;
        }
    }
    c.connection.Disconnect();
}

void BM_GameConnectRequest(benchmark::State& state)
{
    ConnectedServer c;
    if (!c.start()) {
        state.SkipWithError("test server not reachable");
        return;
    }
    run_requests(state, c);
}

void BM_GameConnectRequestOnGuiThread(benchmark::State& state)
{
    client_test::app();
    platform::GuiQueue queue;
    ConnectedServer c;
    if (!c.start()) {
        state.SkipWithError("test server not reachable");
        return;
    }
    run_requests(state, c);
}

void BM_RawTcpPingPong(benchmark::State& state)
{
    benchnet::run_raw_tcp_ping_pong(state, kBodyBytes);
}

} // namespace

BENCHMARK(BM_GameConnectRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameConnectRequestOnGuiThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawTcpPingPong)->Unit(benchmark::kMicrosecond);
