// The server's game-data, new-round and result blocks as any bytes: stored into the table
// configuration, read back through every accessor and text, and used by the table restores that
// rebuild wall, rivers, flowers, melds and the own hand from them.

#include "FuzzTable.h"
#include "table/core/CQuliTableConfig.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using fuzztable::Host;
using fuzztable::QuietSink;
using fuzztable::Table;

// Adds the answers as longs: the fields are the server's, any int at all.
template <typename... Values> long total(Values... values)
{
    return (0L + ... + static_cast<long>(values));
}

long read_everything(const table::CMJTableConfig& c)
{
    long sink = 0;
    sink += total(c.GetInfoWord112(), c.HasIndicatorTile(), c.IsStateBit8(), c.IsHandRunning(),
                  c.GetInfoWord108());
    sink +=
        total(c.GetInfoWord116(), c.IsMoneyGame(), c.GetInfoWord120(), c.GetInfoWord124(), c.GetInfoWord88());
    sink +=
        total(c.IsDrawnHand(), c.IsResultBit25(), c.IsResultBit24(), c.IsResultBit26(), c.GetWinnerChair());
    sink += total(c.GetDealerChair(), c.GetTurnChair(), c.GetWallHead(), c.GetTailDrawCount(),
                  c.GetRoundNumber());
    table::TileList list;
    sink += c.GetOwnTiles(list);
    for (int chair = -1; chair <= 4; ++chair) {
        sink += total(c.GetResultTiles(chair, list), c.GetChairTileCount(chair));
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
