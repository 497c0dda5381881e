#pragma once
// HeldNotices: the game server's notifications of a hand that came while the table could not show
// them yet (the dice and the deal run), kept in the order they came with the time each came off the
// connection, until the table takes them. A server does not wait for this client's deal, and a
// quick player acts within a second: what it sent meanwhile is then shown as if it had come after
// the deal, its clock counted from when it came.
//
// Which notifications wait: those that change the hand or follow its order (discards, draws,
// claims, melds, flowers, the result, the new round, ready marks, score updates, statuses, look
// answers). The own hand's tiles (221200) come with the new round and are the deal's own, so they
// wait only behind others; chat, the look requests, the table's end and the lost network never
// wait.
//
// Bounded: a server that floods a deal beyond kMaxNotices or kMaxBytes has the excess refused
// (logged) rather than held. Headless; GUI thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace table {

class HeldNotices
{
public:
    static constexpr std::size_t kMaxNotices = 512;
    static constexpr std::size_t kMaxBytes = 4u << 20;

    struct Notice
    {
        int id { 0 };
        std::vector<std::uint8_t> payload;
        std::uint32_t arrived_ms { 0 };
    };

    // Whether a notification of `id` waits: while the table holds (`table_holds`), or behind
    // notifications already waiting, so that the order they came in is kept.
    bool ShouldHold(int id, bool table_holds) const;
    // Keeps a copy; false (and nothing kept) when the bounds are reached.
    bool Hold(int id, std::span<const std::uint8_t> payload, std::uint32_t arrived_ms);
    // The oldest notification, taken out; nullopt when none waits.
    std::optional<Notice> TakeOldest();
    void Clear();
    bool Empty() const { return m_notices.empty(); }
    // Whether a draw notification (229160) for `chair` waits: the server has drawn that chair's
    // tile already, and the chair must not ask for one.
    bool HoldsDrawFor(int chair) const;
    // Whether a claim window's end (229165) waits.
    bool HoldsClaimClosed() const;
    std::size_t Size() const { return m_notices.size(); }

    // The notifications of a hand that wait while the table deals (see above).
    static bool IsHandNotice(int id);

private:
    std::deque<Notice> m_notices;
    std::size_t m_bytes { 0 };
};

} // namespace table
