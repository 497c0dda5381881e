// The server's game-data, new-round and result blocks as any bytes: stored into the table
// configuration, read back through every accessor and text, and used by the table restores that
// rebuild wall, rivers, flowers, melds and the own hand from them.

#include "engine/LogSink.h"
#include "table/core/CQuliTableConfig.h"
#include "table/core/MJTableCore.h"
#include "table/core/TableHost.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

// Refusals are logged; the fuzzer keeps none of them.
class QuietSink final : public engine::LogSink
{
public:
    void write(std::string_view) override {}
};

class Host final : public table::ITableHost
{
public:
    int chair { 0 };
    int look_on { 0 };
    table::CMJTableConfig* config { nullptr };

    int GetChairNO() const override { return chair; }
    int IsLookOn() const override { return look_on; }
    int IsLowResolution() const override { return chair & 1; }
    int GetMainViewWidth() const override { return 796; }
    int GetMainViewHeight() const override { return 600; }
    int GetScreenWidth() const override { return 1024; }
    int GetScreenHeight() const override { return 768; }
    void PlayGameSound(int, std::uint32_t) override {}
    std::string GetSeatName(int chair_no) const override { return chair_no == 1 ? "a<b" : "名"; }
    const client::PlayerInfo* GetSeatPlayer(int) const override { return nullptr; }
    void ListSoundFolders(std::vector<std::string>&, std::vector<std::string>&) const override {}
    std::filesystem::path GetProgramFolder() const override { return "/nonexistent"; }
    table::CMJTableConfig* GetTableConfig() override { return config; }
};

class Table final : public table::MJTableCore
{
public:
    using MJTableCore::MJTableCore;
    int GetTileTotal() const override { return 136; }
    int GetFlowerSlots() const override { return 8; }
    void SortOwnHand() { SortHand(m_hands[3], 0, 17); }

protected:
    int view_width() const override { return 1024; }
    int view_height() const override { return 768; }
    int system_bar_height() const override { return 40; }
    void schedule_event(int, int, int) override {}
    void move_tile_sprite(int, int, int) override {}
    void release_mouse_capture() override {}
    table::ViewPoint cursor_in_table_view() const override { return {}; }
    void refresh_operation_bar() override {}
};

long read_everything(const table::CMJTableConfig& c)
{
    long sink = 0;
    sink +=
        c.IsChowAllowed() + c.HasIndicatorTile() + c.IsDiscardDue() + c.IsHandRunning() + c.GetDiscardFlag();
    sink += c.IsKongFourthFaceUp() + c.IsMoneyGame() + c.IsWildSorted() + c.IsSubstituteOwnKind() +
            c.GetInfoWord88();
    sink +=
        c.IsDrawnHand() + c.IsResultTileShown() + c.IsResultBit24() + c.IsResultBit26() + c.GetWinnerChair();
    sink +=
        c.GetDealerChair() + c.GetTurnChair() + c.GetWallHead() + c.GetTailDrawCount() + c.GetRoundNumber();
    table::TileList list;
    sink += c.GetOwnTiles(list);
    for (int chair = -1; chair <= 4; ++chair) {
        sink += c.GetResultTiles(chair, list) + c.GetChairTileCount(chair);
    }
    for (int i = -1; i <= 4; ++i) {
        sink += c.GetResultEntry(i) != nullptr;
    }
    sink += static_cast<long>(c.GetRoundBanner().size() + c.GetRecordLine().size());
    return sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QuietSink quiet;
    engine::SetLogSink(&quiet);
    if (size < 2) {
        return 0;
    }
    Host host;
    host.chair = data[0] % 6 - 1; // -1 .. 4: bad own chairs too
    host.look_on = data[1] & 1;
    table::CQuliTableConfig config(host);
    host.config = &config;
    config.SetChairCount(3 + ((data[1] >> 1) & 1));
    const std::span<const std::uint8_t> bytes(data + 2, size - 2);

    config.StoreGameData(bytes);
    config.SetTableInfo(bytes);
    config.SetResult(bytes);
    if (bytes.size() > table::CMJTableConfig::kGameDataBytes) {
        config.SetResult(bytes.subspan(table::CMJTableConfig::kGameDataBytes));
    }
    (void)read_everything(config);

    Table table(host);
    table.SetChairCount(config.GetChairCount());
    table.SetSeatParam2(3 + ((data[1] >> 2) & 1));
    table.ClearTable();
    table.RestoreWall();
    table.RestoreRivers();
    table.RestorePendingTile();
    table.RestoreFlowers();
    table.RestoreMelds();
    table.DealOwnHand();
    table.DealAnimation();
    table::TileList list;
    for (int chair = 0; chair < 4; ++chair) {
        config.GetResultTiles(chair, list);
        table.ShowHandFaceUp(table.ChairToSeat(chair), list);
        table.LayoutHandSeat0(list);
    }
    table.InsertDrawnTile(3);
    table.SortOwnHand();
    (void)table.GetIndicatorTileRect();
    (void)table.GetFlowerRect(0);
    return 0;
}
