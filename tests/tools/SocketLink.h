#pragma once
// A scripted player's link to the test server as a real process: the transport's own socket
// object (CNkbSocket) with the game key, the greeting, requests that wait up to the client's
// 10-second time-out, and the notifications collected on an owner thread. While a request
// waits, notifications queue up and are read after it, as the table client reads them.

#include "net/CNkbSocket.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/NoticeOwner.h"
#include "tests/tools/ScriptedPlayer.h"

#include <functional>
#include <vector>

namespace servertest {

class SocketLink final : public PlayerLink
{
public:
    static constexpr int kRequestTimeoutMs = 10000;

    SocketLink(int port, const std::uint8_t* key)
    {
        static const char kGreeting[] = "Hello! Game Channel.";
        m_socket.SetFilterParams(key, 128, 0x100, 0);
        m_connected = m_socket.Create("127.0.0.1", port, 5, 0, m_owner.handle(), 0, kGreeting,
                                      sizeof kGreeting, 10000, 0) == 1;
    }
    bool connected() const { return m_connected; }

    LinkReply Request(std::int32_t id, const Bytes& body, bool wait) override
    {
        net::NkbConnBlock options;
        options.reply_wanted = wait ? 1 : 0;
        net::NkbMsgRecord message = nettest::make_record(id, body);
        net::NkbMsgRecord reply;
        int timed_out = 0;
        const int ok = m_socket.Request(options, message, wait ? &reply : nullptr, &timed_out,
                                        kRequestTimeoutMs, 0, 0, 1, nullptr, 0);
        if (!wait || !ok)
            return {};
        return { true, reply.MessageId(), nettest::payload_of(reply) };
    }

    // The notifications that came since the last call, waiting up to `wait_ms` for the first.
    std::vector<Notice> Take(int wait_ms)
    {
        std::vector<nettest::Notice> all = m_owner.wait(m_seen + 1, wait_ms);
        std::vector<Notice> fresh;
        for (; m_seen < all.size(); ++m_seen)
            fresh.push_back({ all[m_seen].id, all[m_seen].payload });
        return fresh;
    }

    void Close() { m_socket.Stop(); }

private:
    nettest::NoticeOwner m_owner;
    net::CNkbSocket m_socket { nullptr, 0, 0, 0, 1, 4000 };
    bool m_connected { false };
    std::size_t m_seen { 0 };
};

// Hands each link's notifications to its player until `done` or the time-out; false then.
inline bool PlayUntil(const std::vector<std::pair<SocketLink*, ScriptedPlayer*>>& seats,
                      const std::function<bool()>& done, int timeout_ms)
{
    for (int waited = 0; !done();) {
        bool any = false;
        for (const auto& [link, player] : seats) {
            for (const Notice& notice : link->Take(0)) {
                player->Handle(notice);
                any = true;
            }
        }
        if (any)
            continue;
        if (waited >= timeout_ms)
            return false;
        // Block on the first link a little; the others are read on the next round.
        for (const Notice& notice : seats.front().first->Take(20))
            seats.front().second->Handle(notice);
        waited += 20;
    }
    return true;
}

} // namespace servertest
