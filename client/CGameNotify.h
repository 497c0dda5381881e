#pragma once
// CGameNotify: turns the server's framework notifications into effects on the client. The frame
// hands it every message of the own connection that is not a transport event; Dispatch picks the
// handler by message id and any other id does nothing here (the game layer's dispatcher handles
// its own ids and passes the rest on). Every payload is checked against the length its handler
// reads before it is read: a short one is logged and dropped.
//
// It keeps only when the notification being handled came off the connection, so that a handler
// can count the time since (one that waited behind a blocking pause comes late). GUI thread only,
// inside the frame's handler of the socket notification. The table-end boxes run a modal loop in
// which further notifications may arrive: the frame's ending state lets only the first end of the
// table open its box.

#include "platform/Clock.h"

#include <cstdint>
#include <optional>
#include <span>

namespace client {

class CGameNotify
{
public:
    // Framework notifications.
    static constexpr int kScoreUpdate = 211030;
    static constexpr int kTableClosed = 211000;
    static constexpr int kChatMessage = 201210;
    static constexpr int kCallPlayer = 201200;
    static constexpr int kLobbyUserEvent = 211025;
    static constexpr int kLookerLeft = 211020;
    static constexpr int kSilverShort = 211110;
    static constexpr int kScoreShort = 211130;
    static constexpr int kScoreOverLimit = 211132;
    static constexpr int kCallSound = 29012;
    static constexpr int kTableEndBoxSeconds = 5;
    // The 211030 score update: a count, then entries of 13 ints, the user id at entry byte 16.
    static constexpr std::size_t kScoreEntryBytes = 52;
    static constexpr std::size_t kScoreEntryUserAt = 16;

    explicit CGameNotify(const platform::Clock& clock = platform::SystemClock::instance());
    virtual ~CGameNotify();

    // Calls the handler of `message_id` with the message's payload; the result carries no meaning.
    virtual int Dispatch(int message_id, std::span<const std::uint8_t> data);
    // Dispatch of a notification that came off the connection at `arrived_ms` (the clock's
    // milliseconds); during the call NoticeAgeMs counts from then.
    int DispatchArrived(int message_id, std::span<const std::uint8_t> data, std::uint32_t arrived_ms);
    // Whether the notification changes only the panes beside the table (a chat line, a call, the
    // lobby's user events, a looker leaving, the score list), never what the table shows.
    static bool ReachesOnlyPanes(int message_id);

    virtual void OnScoreUpdate(std::span<const std::uint8_t> data);
    virtual void OnTableClosed(std::span<const std::uint8_t> data);
    virtual void OnChatMessage(std::span<const std::uint8_t> data);
    virtual void OnCallPlayer(std::span<const std::uint8_t> data);
    virtual void OnLobbyUserEvent(std::span<const std::uint8_t> data);
    virtual void OnLookerLeft(std::span<const std::uint8_t> data);
    virtual void OnSilverShort(std::span<const std::uint8_t> data);
    virtual void OnScoreShort(std::span<const std::uint8_t> data);
    virtual void OnScoreOverLimit(std::span<const std::uint8_t> data);

protected:
    // The table-end box with the user's name, then the close.
    void EndTable(int id, const char* format, std::span<const std::uint8_t> data);
    // When the notification being handled came off the connection: now for one dispatched
    // without its time.
    std::uint32_t ArrivedAt() const;
    // Milliseconds since then.
    std::uint32_t NoticeAgeMs() const;
    const platform::Clock& NoticeClock() const { return m_clock; }

private:
    const platform::Clock& m_clock;
    std::optional<std::uint32_t> m_arrived;
};

} // namespace client
