/*
 * Keeps a numbered record of seven kinds of game message. Log drops any other id, then counts the
 * message, stores its leading bytes and notes whether the sender was the own chair. Clear resets
 * both counters with the list, so sequence numbers start again at 1.
 */
#include "table/core/GameMessageLog.h"

#include <algorithm>

namespace table {

namespace {

constexpr std::int32_t kLoggedIds[] = {
    221170, // discard
    229080, // win
    229185, // pong meld
    229190, // chow meld
    229195, // kong on a discard
    229197, // concealed kong
    229199, // kong from a pong
};

std::int32_t read_i32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    const std::uint8_t* p = bytes.data() + offset;
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                     std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

} // namespace

bool GameMessageLog::IsLogged(std::int32_t message_id)
{
    return std::find(std::begin(kLoggedIds), std::end(kLoggedIds), message_id) != std::end(kLoggedIds);
}

void GameMessageLog::Log(std::int32_t message_id, std::span<const std::uint8_t> body, int own_chair)
{
    if (!IsLogged(message_id)) {
        return;
    }
    ++m_count;
    Record record;
    // A body under 16 bytes has no complete chair field; its chair becomes -1, which the own-chair
    // test below can't match.
    record.chair = body.size() >= kChairOffset + 4 ? read_i32(body, kChairOffset) : -1;
    record.sequence = m_count;
    record.message_id = message_id;
    // Copies at most 64 bytes, so a shorter body keeps the record's zeros behind it.
    std::copy_n(body.begin(), std::min(body.size(), kBodyBytes), record.body.begin());
    if (own_chair >= 0 && record.chair == own_chair) {
        ++m_own_count;
    }
    m_records.push_back(record);
}

void GameMessageLog::Clear()
{
    m_records.clear();
    m_count = 0;
    m_own_count = 0;
}

} // namespace table
