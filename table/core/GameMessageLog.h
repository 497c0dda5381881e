#pragma once
// The table's log of game-message echoes: after a discard, win, pong, chow or kong request went
// out, the table records which chair sent it, the running sequence number and the first bytes of
// the body. The new-round handling empties it. Nothing reads the records back; they keep the
// order of the requests as the client saw them.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace table {

class GameMessageLog
{
public:
    static constexpr std::size_t kBodyBytes = 64;
    // The chair is the request header's chair, the int at this byte offset of the body.
    static constexpr std::size_t kChairOffset = 12;

    struct Record
    {
        std::int32_t chair { -1 };
        std::int32_t sequence { 0 };
        std::int32_t message_id { 0 };
        std::array<std::uint8_t, kBodyBytes> body {}; // the first bytes, zero-filled
    };

    // Whether a message id is one of the seven the log keeps.
    static bool IsLogged(std::int32_t message_id);

    // Logs a kept message; any other id changes nothing. `own_chair` counts the own requests.
    void Log(std::int32_t message_id, std::span<const std::uint8_t> body, int own_chair);
    void Clear();

    std::int32_t count() const { return m_count; }
    std::int32_t own_count() const { return m_own_count; }
    const std::vector<Record>& records() const { return m_records; }

private:
    std::vector<Record> m_records;
    std::int32_t m_count { 0 };
    std::int32_t m_own_count { 0 };
};

} // namespace table
