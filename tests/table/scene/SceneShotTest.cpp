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
    // Own hand: a pong of 一萬 from the left, of 五萬 from the top, a kong of 九萬 from the right,
    // then four bamboos and the kong's replacement.
    s.SetHand(3, { 0, 9, 4, 13, 8, 17, 26, 40, 44, 48, 52 });
    s.PlacePongMeld(3, Meld(1, 2, 18, 0, 9));
    s.PlacePongMeld(3, Meld(1, 3, 22, 4, 13));
    table::MJMeldRecord kong = Meld(1, 0, 35, 8, 17, 26);
    kong.replacement = 120;
    s.PlaceKongMeld(3, kong);
    // The others' hands are unknown: the left lays a pong from the own seat and a chow, the top a
    // concealed kong and a pong from the right, the right a kong from the left and a pong from
    // the own seat.
    for (int seat : { 0, 1, 2 }) {
        s.SetHand(seat, std::vector<TileId>(13, table::kUnknownTile));
    }
    s.PlacePongMeld(0, Meld(2, 1, 60, 51, 42));
    s.PlaceChowMeld(0, Meld(2, 1, 72, 73, 74));
    s.PlaceConcealedKong(1, Meld(3, 3, 108, 115, 122, 129));
    s.PlacePongMeld(1, Meld(3, 0, 80, 89, 98));
    s.PlaceKongMeld(2, Meld(0, 2, 112, 119, 126, 133));
    s.PlacePongMeld(2, Meld(0, 1, 84, 75, 93));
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
