#pragma once
// The table configuration: the client's copies of the server's table data and typed questions
// about them. It keeps the 7932-byte game-data block (the enter-game and game-data replies are
// copied to its start; every new-round record is scattered into it), the last hand's result
// record and its per-chair entries, and answers the pane sizes of the frame and the variant's
// words and chat texts. One object, owned by the application, lives for the whole process.
//
// CMJTableConfig reads every field through three storage operations that answer null here, so
// every accessor answers 0 (or -1 for the chair and tile fields), and its setters refuse; the
// variant CQuliTableConfig holds the storage. Text operations return a new string (GBK chat
// markup) that the caller owns. Bytes from the server are refused when short and copied only
// within their records.

#include "rules/LogicRecords.h"
#include "table/core/CMJSeatMap.h"
#include "table/core/TableRecords.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace table {

class CMJTableConfig : public CMJSeatMap
{
public:
    static constexpr std::size_t kGameDataBytes = sizeof(rules::SeatInfoRecord);
    static constexpr std::size_t kNewRoundBytes = 932;
    static constexpr std::size_t kResultBytes = sizeof(rules::QuliResultRecord);
    static constexpr std::size_t kResultEntryBytes = sizeof(rules::SeatResultBlock);
    static constexpr int kMaxResultEntries = 4;
    // Bits of the state word and of the result's flag word.
    static constexpr std::uint32_t kStateHandRunning = 0x1;
    static constexpr std::uint32_t kStateDiscardDue = 0x100;
    static constexpr std::uint32_t kResultDrawnHand = 0x2;
    static constexpr std::uint32_t kResultBit24 = 0x1000000;
    static constexpr std::uint32_t kResultTileShown = 0x2000000;
    static constexpr std::uint32_t kResultBit26 = 0x4000000;

    explicit CMJTableConfig(ITableHost& host) : CMJSeatMap(host) {}

    // Storage.
    // Copies a new-round record (at least 932 bytes) into the block; false when refused.
    virtual bool SetTableInfo(std::span<const std::uint8_t> record);
    // Copies a result record (at least 2164 bytes) and the entries that follow it (the count at
    // record offset 724, at most 4 and at most what the bytes hold); false when refused.
    virtual bool SetResult(std::span<const std::uint8_t> record);
    // Copies reply data to the block's start, at most the block's size; returns the bytes copied.
    virtual std::size_t StoreGameData(std::span<const std::uint8_t> data);
    virtual const rules::SeatInfoRecord* GetTableInfo() const { return nullptr; }
    virtual const rules::MeldBlock* GetGameState() const { return nullptr; }
    virtual const rules::QuliResultRecord* GetResult() const { return nullptr; }
    // The stored result entries (0 to 4, one per chair in chair order).
    virtual int GetResultEntryCount() const { return 0; }
    virtual const rules::SeatResultBlock* GetResultEntry(int /*index*/) const { return nullptr; }

    // Flags of the table information (1 or 0).
    virtual bool GetInfoWord112() const;   // word 112: the 吃 button exists
    virtual bool HasIndicatorTile() const; // an indicator tile other than -1
    virtual bool IsStateBit8() const;      // state bit 8: the turn player has to discard
    virtual bool IsHandRunning() const;    // state bit 0
    virtual int GetInfoWord108() const;    // word 108, read when a discard arrives
    virtual bool GetInfoWord116() const;   // word 116: a concealed kong shows its fourth tile
    virtual bool IsMoneyGame() const;      // word 84: silver, else score
    virtual bool GetInfoWord120() const;   // word 120: wildcards sort like other tiles
    virtual bool GetInfoWord124() const;   // word 124: the substitute keeps its own kind
    virtual int GetInfoWord88() const;

    // Result reads.
    virtual bool IsDrawnHand() const;   // flag bit 1 (流局)
    virtual bool IsResultBit25() const; // flag bit 25: the result shows the tile at 684
    virtual bool IsResultBit24() const;
    virtual bool IsResultBit26() const;
    virtual int GetWinnerChair() const;

    virtual std::uint32_t GetStateWord() const;
    virtual void SetStateWord(std::uint32_t value);

    virtual int GetDealerChair() const;
    virtual int GetInfoWord48() const; // word 48: the dealer's streak (no reader here)
    virtual int GetTurnChair() const;
    virtual int GetWallHead() const;
    virtual int GetDealStartPosition() const;
    virtual int GetTailDrawCount() const;
    virtual std::array<int, 4> GetInfoQuad() const; // word 92: the four dice
    virtual int GetScoreStake() const;
    virtual int GetSilverStake() const;
    virtual int GetRoundNumber() const;
    virtual int GetIndicatorTile() const;
    virtual int GetIndicatorPosition() const;
    virtual int GetWildValue1() const;
    virtual int GetWildValue2() const;
    virtual std::uint32_t GetInfoWord60() const; // word 60: the rule word of the win test

    // The own dealt tiles into `out` (-1 after them); the count before the first -1.
    virtual int GetOwnTiles(TileList& out) const;
    // A chair's final tiles of the last result into `out`; the count before the first -1.
    virtual int GetResultTiles(int chair, TileList& out) const;
    virtual int GetChairTileCount(int chair) const;

    virtual int GetInfoWord76() const;
    virtual int GetDiscardSeconds() const;
    virtual int GetClaimSeconds() const;
    virtual int GetAutoActionSeconds() const;

    // Texts.
    virtual std::string GetStakeLabel() const { return {}; }
    virtual std::string GetKongWord() const;
    virtual std::string GetWelcomeText() const { return {}; }
    virtual std::string GetRoundBanner() const;
    virtual std::string GetRecordLine() const { return {}; }

    // Sizes of the name boxes and the frame's panes.
    virtual int GetNameBoxLength() const { return 250; }
    virtual int GetNameBoxThickness() const { return 24; }
    virtual int GetTableViewWidth() const;
    virtual int GetAdvertHeight() const;
    virtual int GetOperateHeight() const;
    virtual int GetPlayerListHeight() const;

protected:
    // Writable storage for the table's own writes (the state word); null here.
    virtual rules::StateSummary* MutableSummary() { return nullptr; }
    const rules::StateSummary* Summary() const;
    // A field of the table information, 0 without storage.
    std::int32_t SummaryValue(std::int32_t rules::StateSummary::*field) const;
    // The player's name of a chair, made safe for chat markup.
    std::string ChairName(int chair) const;
};

} // namespace table
