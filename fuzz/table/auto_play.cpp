// Auto-play's decision over any table: the own hand, the other seats' melds and every river
// filled from the bytes (ids -1, 200, flowers and out-of-range values included, wildcards from the
// bytes too). The chosen place must be a candidate whenever one exists: never a wildcard, an
// empty place or a meld tile while a concealed ordinary tile is there to play.

#include "FuzzTable.h"
#include "table/core/AutoPlayDecision.h"
#include "table/core/CQuliTableConfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class Bytes
{
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Mostly real faces, sometimes the ids a bad message could carry.
    std::int32_t tile()
    {
        const std::uint8_t b = next();
        switch (b % 16) {
        case 0:
            return -1;
        case 1:
            return 200;
        case 2:
            return 136 + next() % 16;
        case 3:
            return static_cast<std::int8_t>(next()) * 1000;
        default:
            return next() % 136;
        }
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at { 0 };
};

void fill(table::MJTile& r, Bytes& in)
{
    const std::uint8_t f = in.next();
    r = {};
    r.nTile = in.tile();
    r.bUsed = f & 1;
    r.bInHand = (f >> 1) & 1;
    r.nMeld = (f >> 2) & 3;
    r.bDisabled = (f >> 4) & 1;
    r.nFace = (f >> 5) % 3;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzztable::QuietSink quiet;
    engine::SetLogSink(&quiet);
    Bytes in(data, size);
    fuzztable::Host host;
    host.chair = in.next() % 4;
    table::CQuliTableConfig config(host);
    host.config = &config;
    auto& block = *reinterpret_cast<rules::SeatInfoRecord*>(config.GameDataBytes().data());
    block.summary.wild_card = in.tile();
    block.summary.second_wild_card = in.tile();
    fuzztable::Table t(host);
    t.rule_flags = (in.next() & 1) ? 0x1 : 0x90082100;
    t.SetChairCount(3 + (in.next() & 1));

    for (int seat = 0; seat < 4; ++seat) {
        for (int i = 0; i < 18; ++i) {
            fill(*t.GetTileRecord(2, seat, i), in);
        }
        for (int i = 0; i < 36; ++i) {
            fill(*t.GetTileRecord(5, seat, i), in);
        }
    }
    table::AIWeights weights;
    if (in.next() & 1) {
        weights.shape = static_cast<std::int8_t>(in.next());
        weights.shun = static_cast<std::int8_t>(in.next());
        weights.jiang = static_cast<std::int8_t>(in.next());
        weights.pnpn = static_cast<std::int8_t>(in.next());
        weights.use = static_cast<std::int8_t>(in.next());
    }

    const table::AutoPlayDecision decision(t, weights);
    const int chosen = decision.ChooseDiscard();
    bool any_candidate = false;
    for (int i = 0; i < 14; ++i) {
        const table::MJTile& r = *t.GetTileRecord(2, 3, i);
        any_candidate =
            any_candidate || (r.bUsed && r.bInHand && r.nTile != table::kNoTile && !t.IsWildTile(r.nTile));
    }
    if (any_candidate) {
        if (chosen < 0 || chosen >= 14) {
            std::abort();
        }
        const table::MJTile& r = *t.GetTileRecord(2, 3, chosen);
        if (!r.bUsed || !r.bInHand || r.nTile == table::kNoTile || t.IsWildTile(r.nTile)) {
            std::abort();
        }
    } else if (chosen >= 0) {
        const table::MJTile& r = *t.GetTileRecord(2, 3, chosen);
        if (!r.bUsed || !r.bInHand) {
            std::abort();
        }
    }
    (void)decision.ChooseOwnKong();
    return 0;
}
