/*
 * Turns raw table, result and game-data records into stored state and builds the texts that
 * describe it. StoreGameData overwrites the front of m_block byte for byte, while SetTableInfo
 * replaces just its summary, hand counts, hand ids and flowers. SetResult refreshes m_result,
 * m_entries and m_entry_count together, and GetRecordLine takes its winners from m_result, so a
 * hand's result must be stored before its line is asked for.
 */
#include "table/core/CQuliTableConfig.h"

#include "engine/base/EngineLog.h"
#include "table/core/TextFormat.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace table {

namespace {

// zero and copy_bytes write the raw bytes of these types, which the language defines only for
// trivially copyable ones.
static_assert(std::is_trivially_copyable_v<rules::SeatInfoRecord> &&
              std::is_trivially_copyable_v<rules::QuliResultRecord> &&
              std::is_trivially_copyable_v<rules::SeatResultBlock> &&
              std::is_trivially_copyable_v<rules::BriefInfoRecord>);
// Without this bound copy_bytes would quietly cut the new-round record short instead of failing.
static_assert(CMJTableConfig::kNewRoundBytes <= sizeof(rules::BriefInfoRecord));

// The records are little-endian ints at fixed offsets (checked in rules/LogicRecords.h), so a
// record is filled by copying its bytes; every copy stays inside both the source and the record.
template <typename Record> void zero(Record& record)
{
    std::memset(static_cast<void*>(&record), 0, sizeof(Record));
}
// The shorter of the two lengths wins; when the source is shorter, the rest of the record keeps
// what it held.
template <typename Record> void copy_bytes(Record& record, std::span<const std::uint8_t> bytes)
{
    std::memcpy(static_cast<void*>(&record), bytes.data(), std::min(bytes.size(), sizeof(Record)));
}

constexpr int kWelcomeColour = 10715996;

} // namespace

CQuliTableConfig::CQuliTableConfig(ITableHost& host) : CMJTableConfig(host)
{
    zero(m_block);
    zero(m_result);
    for (rules::SeatResultBlock& entry : m_entries) {
        zero(entry);
    }
}

bool CQuliTableConfig::SetTableInfo(std::span<const std::uint8_t> record)
{
    // Checked before first(), which requires that many bytes to exist. A longer record is accepted
    // and its tail ignored.
    if (record.size() < kNewRoundBytes) {
        engine::WriteDailyLog("新一局数据长度错误:%zu", record.size());
        return false;
    }
    rules::BriefInfoRecord brief;
    zero(brief);
    copy_bytes(brief, record.first(kNewRoundBytes));
    // Field by field, not a copy of the whole block: whatever the brief record does not supply
    // stays as the last StoreGameData left it.
    m_block.summary = brief.summary;
    std::copy(std::begin(brief.hand_counts), std::end(brief.hand_counts), std::begin(m_block.hand_counts));
    std::copy(std::begin(brief.hand_ids), std::end(brief.hand_ids), std::begin(m_block.hand_ids));
    std::memcpy(m_block.melds.flowers, brief.flowers, sizeof(brief.flowers));
    std::copy(std::begin(brief.flower_counts), std::end(brief.flower_counts),
              std::begin(m_block.melds.flower_counts));
    return true;
}

bool CQuliTableConfig::SetResult(std::span<const std::uint8_t> record)
{
    if (record.size() < kResultBytes) {
        engine::WriteDailyLog("结算数据长度错误:%zu", record.size());
        return false;
    }
    copy_bytes(m_result, record.first(kResultBytes));
    const int announced = m_result.mj.variant_chair_count;
    // Counts only entries that arrived whole, at most kMaxResultEntries; a partial one at the end
    // is dropped by the division.
    const auto present = static_cast<int>(
        std::min<std::size_t>((record.size() - kResultBytes) / kResultEntryBytes, kMaxResultEntries));
    // With 4 announced and 2 received the count is 2; a negative announcement gives 0. m_result
    // itself keeps the announced number, so loops over entries must use m_entry_count.
    m_entry_count = std::clamp(announced, 0, present);
    if (m_entry_count != announced) {
        engine::WriteDailyLog("结算数据条数错误:%d,收到%d条", announced, present);
    }
    for (int i = 0; i < kMaxResultEntries; ++i) {
        // Every slot is cleared first, so a result with fewer entries leaves nothing behind from
        // the previous hand.
        zero(m_entries[i]);
        if (i < m_entry_count) {
            copy_bytes(m_entries[i], record.subspan(kResultBytes + i * kResultEntryBytes, kResultEntryBytes));
        }
    }
    return true;
}

std::size_t CQuliTableConfig::StoreGameData(std::span<const std::uint8_t> data)
{
    // Data that is too long is cut, not refused, and the return value tells how much was kept.
    // Shorter data leaves the rest of the block unchanged.
    const std::size_t size = std::min(data.size(), kGameDataBytes);
    if (size < data.size()) {
        engine::WriteDailyLog("游戏数据过长:%zu", data.size());
    }
    std::memcpy(static_cast<void*>(&m_block), data.data(), size);
    return size;
}

const rules::SeatResultBlock* CQuliTableConfig::GetResultEntry(int index) const
{
    // Slots past the received count answer null although their storage exists. The pointer leads
    // into this object, and the next SetResult overwrites what it shows.
    return index >= 0 && index < m_entry_count ? &m_entries[index] : nullptr;
}

std::span<std::uint8_t, CMJTableConfig::kGameDataBytes> CQuliTableConfig::GameDataBytes()
{
    return std::span<std::uint8_t, kGameDataBytes>(reinterpret_cast<std::uint8_t*>(&m_block), kGameDataBytes);
}

std::string CQuliTableConfig::GetStakeLabel() const
{
    return "番";
}

std::string CQuliTableConfig::GetWelcomeText() const
{
    return FormatText("<e=b,c=%d> 亲朋接踏至\r\n 好友四方来\r\n Ferlan游戏\r\n 玩我身边的游戏\r\n",
                      kWelcomeColour);
}

std::string CQuliTableConfig::GetRecordLine() const
{
    if (IsDrawnHand()) {
        return FormatText("【第%d局】流局。<>\r\n", GetRoundNumber());
    }
    std::string names;
    for (int chair = 0; chair < kMaxChairs; ++chair) {
        if (m_result.mj.winner_flags[chair] > 0) {
            names += ChairName(chair);
            names += ',';
        }
    }
    // Each winner added a trailing comma, so the last one is removed: two winners read "A,B".
    // pop_back on an empty string is undefined, hence the test.
    if (!names.empty()) {
        names.pop_back();
    }
    return FormatText("【第%d局】胡：<c=255>%s <>\r\n", GetRoundNumber(), names.c_str());
}

} // namespace table
