// Whole tables drawn through the scene's real objects with the generated skins, written as PNG
// pictures (looked at by hand; the checks here are the bindings behind them).

#include "SceneFixture.h"

namespace scenetest {
namespace {

using table::MJMeldRecord;

MJMeldRecord Meld(int chair, int source, TileId claimed, TileId a, TileId b, TileId c = table::kNoTile)
{
    MJMeldRecord m;
    m.chair = chair;
    m.source_chair = source;
    m.claimed = claimed;
    m.hand = { a, b, c };
    return m;
}

class SceneShotTest : public SceneFixture
{
};

// Own chair 1 (seat 3); chair 2 sits left (seat 0), chair 3 on top (seat 1), chair 0 right (seat 2).
TEST_F(SceneShotTest, AFullTableShowsHandsMeldsRiversWallAndFlowers)
{
    Start();
    RecordingScene& s = *scene;
    s.ClearTable();
    // Own hand: a pong from the left, a pong from the top, a kong from the right, then 4 tiles.
    s.SetHand(3, { 0, 1, 4, 5, 8, 9, 10, 40, 44, 48, 52 });
    s.PlacePongMeld(3, Meld(1, 2, 2, 0, 1));
    s.PlacePongMeld(3, Meld(1, 3, 6, 4, 5));
    table::MJMeldRecord kong = Meld(1, 0, 11, 8, 9, 10);
    kong.replacement = 120;
    s.PlaceKongMeld(3, kong);
    // The others' hands are unknown; each lays melds from its three sources or a concealed kong.
    for (int seat : { 0, 1, 2 }) {
        s.SetHand(seat, std::vector<TileId>(13, table::kUnknownTile));
    }
    s.PlacePongMeld(0, Meld(2, 1, 60, 61, 62));
    s.PlaceChowMeld(0, Meld(2, 3, 64, 68, 72));
    s.PlaceConcealedKong(1, Meld(3, 3, 76, 77, 78, 79));
    s.PlacePongMeld(1, Meld(3, 0, 80, 81, 82));
    s.PlaceKongMeld(2, Meld(0, 2, 84, 85, 86, 87));
    s.PlacePongMeld(2, Meld(0, 1, 88, 89, 90));
    for (int seat = 0; seat < 4; ++seat)
        for (int i = 0; i < 9 + seat; ++i)
            s.AddDiscard(seat, (seat * 31 + i * 7) % 136);
    for (int i = 0; i < 26; ++i)
        s.m_wall[static_cast<std::size_t>(i)].bUsed = 0;
    for (int seat = 0; seat < 4; ++seat)
        for (int f = 0; f <= seat; ++f)
            s.AddFlower(seat, 136 + seat * 2 + f / 2);
    s.m_pending[1].bUsed = 1;
    s.m_pending[1].nTile = 33;
    s.m_pending[1].nFace = table::kFaceUp;
    painter.ReadSeatPlayers();
    s.RefreshItems(table::refresh_kind::kAll);
    Run(40);
    Shot("full-table");
    EXPECT_FALSE(log.Mentions("错误"));
    EXPECT_GT(s.BoundEntries(), 150);
}

} // namespace
} // namespace scenetest
