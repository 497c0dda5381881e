#pragma once
// The test server's table in this process, on a fake clock: a port that keeps what the table
// sends per session, links for scripted players, and a loop that delivers notifications and
// moves time on to the table's next due work whenever nobody has anything left to read.

#include "platform/Clock.h"
#include "tests/tools/ScriptedPlayer.h"
#include "tools/testserver/GameTable.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace servertest {

class RecordingPort final : public testserver::TablePort
{
public:
    struct Answered
    {
        int session { 0 };
        std::int32_t serial { 0 };
        std::int32_t code { 0 };
        Bytes data;
    };

    void Send(int session, std::int32_t id, const Bytes& payload) override
    {
        notices[session].push_back({ id, payload });
        sent.push_back({ session, { id, payload } });
    }
    void Answer(int session, std::int32_t serial, std::int32_t code, const Bytes& payload) override
    {
        answers.push_back({ session, serial, code, payload });
    }
    void Event(const std::string& line) override { events.push_back(line); }
    void Entered(int session) override { entered.push_back(session); }
    void Finished() override { finished = true; }

    std::optional<Answered> take_answer(int session, std::int32_t serial)
    {
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            if (it->session == session && it->serial == serial) {
                Answered a = *it;
                answers.erase(it);
                return a;
            }
        }
        return std::nullopt;
    }
    std::vector<std::string> events_starting(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& e : events)
            if (e.rfind(prefix, 0) == 0)
                found.push_back(e);
        return found;
    }

    std::map<int, std::deque<Notice>> notices;
    std::vector<std::pair<int, Notice>> sent;
    std::vector<Answered> answers;
    std::vector<std::string> events;
    std::vector<int> entered;
    bool finished { false };
};

class InProcessTable
{
public:
    explicit InProcessTable(testserver::TableOptions options) : table(port, std::move(options), clock) {}

    class Link final : public PlayerLink
    {
    public:
        Link(InProcessTable& owner, int session) : m_owner(owner), m_session(session) {}
        int session() const { return m_session; }
        LinkReply Request(std::int32_t id, const Bytes& body, bool wait) override
        {
            const std::int32_t serial = ++m_serial;
            m_owner.table.OnRequest(m_session, testserver::ClientRequest { serial, wait, id, body });
            if (!wait)
                return {};
            // A client waits up to its request time-out while the table's time goes on.
            const std::uint32_t start = m_owner.clock.now_ms();
            for (;;) {
                if (auto a = m_owner.port.take_answer(m_session, serial))
                    return { true, a->code, a->data };
                const std::uint32_t next = m_owner.table.MsToNextDue();
                if (next == UINT32_MAX || m_owner.clock.now_ms() - start + next > 10000)
                    return {};
                m_owner.clock.advance(std::max(next, 1u));
                m_owner.table.RunDue();
            }
        }

    private:
        InProcessTable& m_owner;
        int m_session;
        std::int32_t m_serial { 0 };
    };

    // A player on a new session.
    ScriptedPlayer& add_player(ScriptedPlayer::Identity id, PlayerPolicy policy = {})
    {
        const int session = m_next_session++;
        m_links.push_back(std::make_unique<Link>(*this, session));
        m_players.push_back(std::make_unique<ScriptedPlayer>(*m_links.back(), id, policy));
        m_sessions.push_back(session);
        return *m_players.back();
    }
    int session_of(const ScriptedPlayer& player) const
    {
        for (std::size_t i = 0; i < m_players.size(); ++i)
            if (m_players[i].get() == &player)
                return m_sessions[i];
        return -1;
    }
    Link& link_of(const ScriptedPlayer& player)
    {
        for (std::size_t i = 0; i < m_players.size(); ++i)
            if (m_players[i].get() == &player)
                return *m_links[i];
        return *m_links.front();
    }
    // The player's connection goes away; its notifications stop.
    void drop(const ScriptedPlayer& player)
    {
        const int session = session_of(player);
        for (std::size_t i = 0; i < m_players.size(); ++i) {
            if (m_sessions[i] == session)
                m_sessions[i] = -1;
        }
        port.notices.erase(session);
        table.OnSessionClosed(session);
    }

    // Delivers notifications and moves time on until `done`, or until nothing is due (false), or
    // until `limit_ms` of table time passed (false).
    bool run_until(const std::function<bool()>& done, std::uint32_t limit_ms = 3600 * 1000)
    {
        const std::uint32_t start = clock.now_ms();
        while (!done()) {
            if (deliver())
                continue;
            const std::uint32_t next = table.MsToNextDue();
            if (next == UINT32_MAX || clock.now_ms() - start > limit_ms)
                return done();
            clock.advance(std::max(next, 1u));
            table.RunDue();
        }
        return true;
    }
    // Hands every waiting notification to its player; true when there was one.
    bool deliver()
    {
        bool any = false;
        for (std::size_t i = 0; i < m_players.size(); ++i) {
            auto it = port.notices.find(m_sessions[i]);
            while (m_sessions[i] >= 0 && it != port.notices.end() && !it->second.empty()) {
                Notice notice = it->second.front();
                it->second.pop_front();
                on_notice(*m_players[i], notice);
                m_players[i]->Handle(notice);
                any = true;
                it = port.notices.find(m_sessions[i]);
            }
        }
        return any;
    }

    // Seen by the test before the player reacts.
    std::function<void(ScriptedPlayer&, const Notice&)> on_notice = [](ScriptedPlayer&, const Notice&) {};

    platform::FakeClock clock { 5000 };
    RecordingPort port;
    testserver::GameTable table;

private:
    std::vector<std::unique_ptr<Link>> m_links;
    std::vector<std::unique_ptr<ScriptedPlayer>> m_players;
    std::vector<int> m_sessions;
    int m_next_session { 1 };
};

// The four score changes of a result line "result N won W scores a b c d" (or "drawn").
inline std::vector<int> scores_of(const std::string& line)
{
    std::vector<int> scores;
    const std::size_t at = line.find(" scores ");
    if (at == std::string::npos)
        return scores;
    std::size_t pos = at + 8;
    while (pos < line.size()) {
        std::size_t end = line.find(' ', pos);
        scores.push_back(std::stoi(line.substr(pos, end - pos)));
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return scores;
}

} // namespace servertest
