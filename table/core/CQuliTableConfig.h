#pragma once
// This game's table configuration: the storage behind CMJTableConfig's accessors (the game-data
// block, the last result record and its four entries, all zero at construction) and the game's
// texts: the stake label "番", the welcome banner and the one-line record of a hand's result.

#include "table/core/CMJTableConfig.h"

namespace table {

class CQuliTableConfig : public CMJTableConfig
{
public:
    explicit CQuliTableConfig(ITableHost& host);

    bool SetTableInfo(std::span<const std::uint8_t> record) override;
    bool SetResult(std::span<const std::uint8_t> record) override;
    std::size_t StoreGameData(std::span<const std::uint8_t> data) override;
    const rules::SeatInfoRecord* GetTableInfo() const override { return &m_block; }
    const rules::MeldBlock* GetGameState() const override { return &m_block.melds; }
    const rules::QuliResultRecord* GetResult() const override { return &m_result; }
    int GetResultEntryCount() const override { return m_entry_count; }
    const rules::SeatResultBlock* GetResultEntry(int index) const override;

    std::string GetStakeLabel() const override;
    std::string GetWelcomeText() const override;
    std::string GetRecordLine() const override;

    // The block's bytes, where the framework's replies land (the application's game-data address).
    std::span<std::uint8_t, kGameDataBytes> GameDataBytes();
    const rules::SeatInfoRecord& GameData() const { return m_block; }

protected:
    rules::StateSummary* MutableSummary() override { return &m_block.summary; }

private:
    rules::SeatInfoRecord m_block;
    rules::QuliResultRecord m_result;
    std::array<rules::SeatResultBlock, kMaxResultEntries> m_entries;
    int m_entry_count { 0 };
};

} // namespace table
