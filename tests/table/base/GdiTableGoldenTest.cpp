// Whole tables of view kind 1 painted into a real back buffer with the generated pictures and
// compared with the stored pictures (a few pixels may differ). QULI_UPDATE_GOLDENS=1 writes the
// stored pictures anew.

#include "GdiTableFixture.h"

#include <cstdlib>
#include <filesystem>

namespace gditest {
namespace {

constexpr int kTolerance = 24;            // per channel
constexpr double kDifferingShare = 0.001; // of all pixels

std::filesystem::path GoldenPath(const std::string& name)
{
    return std::filesystem::path(QULI_SOURCE_DIR) / "tests/table/base/golden" / (name + ".png");
}

class GdiGoldenTest : public GdiTableFixture
{
protected:
    GdiGoldenTest()
    {
        table.AttachView(&buffer, &input);
        table.ClearTable();
        table.SetWallUsed(1);
    }

    // Everything painted as the view paints it: its background, then the table.
    QImage Paint()
    {
        {
            const auto dc = buffer.OpenBuffer();
            buffer.PaintBackground(*dc, { 0, 0, 1024, 768 });
            table.PaintTable(*dc);
        }
        return buffer.buffer.Image().copy();
    }

    void Compare(const QImage& image, const std::string& name)
    {
        const std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / (name + ".png");
        image.save(QString::fromStdString(out.string()));
        const std::filesystem::path golden = GoldenPath(name);
        if (std::getenv("QULI_UPDATE_GOLDENS") != nullptr) {
            ASSERT_TRUE(image.save(QString::fromStdString(golden.string())));
            return;
        }
        const QImage expected =
            QImage(QString::fromStdString(golden.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull()) << golden;
        ASSERT_EQ(expected.size(), image.size());
        long differing = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const bool same = std::abs(qRed(a[x]) - qRed(b[x])) <= kTolerance &&
                                  std::abs(qGreen(a[x]) - qGreen(b[x])) <= kTolerance &&
                                  std::abs(qBlue(a[x]) - qBlue(b[x])) <= kTolerance;
                differing += same ? 0 : 1;
            }
        }
        EXPECT_LE(differing, static_cast<long>(kDifferingShare * image.width() * image.height()))
            << name << " differs from " << golden << "; this run's picture: " << out;
    }

    // The own seat without its drawn tile, the last two of its 13 tiles the two of a pong to come.
    void HoldOwnPair(table::TileId first, table::TileId second)
    {
        table.Hand(3)[0].bUsed = 0;
        table.Hand(3)[0].bInHand = 0;
        table.Hand(3)[12].nTile = first;
        table.Hand(3)[13].nTile = second;
    }

    // Every seat holds 13 tiles; the banker (seat 3) also its drawn tile.
    void Deal()
    {
        for (int seat = 0; seat < 4; ++seat) {
            UseHand(seat, 13, seat == 3);
        }
        for (int i = 0; i < 53; ++i) {
            table.m_wall[static_cast<std::size_t>(table.GetWallStart(0) + i) % 152].bUsed = 0;
        }
    }

    table::MJMeldRecord Meld(int seat, int source_seat, table::TileId claimed,
                             std::array<table::TileId, 3> hand)
    {
        table::MJMeldRecord m;
        m.chair = table.SeatToChair(seat);
        m.source_chair = table.SeatToChair(source_seat);
        m.claimed = claimed;
        m.hand = hand;
        return m;
    }

    BufferSurface buffer { 1024, 768 };
};

TEST_F(GdiGoldenTest, DealtTable)
{
    Deal();
    Compare(Paint(), "kind1_dealt");
}

TEST_F(GdiGoldenTest, MidHandWithMeldsRiversAndAPendingTile)
{
    Deal();
    // The own 13 tiles hold the two of its pong: 10 concealed tiles and the drawn one stay.
    HoldOwnPair(41, 42);
    for (int i = 53; i < 90; ++i) {
        table.m_wall[static_cast<std::size_t>(table.GetWallStart(0) + i) % 152].bUsed = 0;
    }
    table.PlacePongMeld(3, Meld(3, 0, 40, { 41, 42, table::kNoTile }));
    table.PlaceChowMeld(0, Meld(0, 2, 0, { 4, 8, table::kNoTile }));
    table.PlaceConcealedKong(1, Meld(1, 1, 100, { 101, 102, 103 }));
    table.PlaceKongMeld(2, Meld(2, 1, 120, { 121, 122, 123 }));
    const int discards[4] { 11, 14, 9, 12 };
    for (int seat = 0; seat < 4; ++seat) {
        FillRiver(seat, discards[seat], static_cast<table::TileId>(seat * 30 + 2));
    }
    table.m_pending[2].bUsed = 1;
    table.m_pending[2].nTile = 77;
    table.Hand(3)[6].bRaised = 1;
    table.Hand(3)[9].bDisabled = 1;
    Compare(Paint(), "kind1_midhand");
}

TEST_F(GdiGoldenTest, ResultWithEveryHandFaceUpAndTheWinningTile)
{
    Deal();
    table.LayoutHands();
    for (int seat = 0; seat < 4; ++seat) {
        FillRiver(seat, 10 + seat, static_cast<table::TileId>(seat * 20 + 1));
        table::TileList list = table::EmptyTileList();
        // The winner (seat 0) shows its 14 tiles with the winning one apart, the others 13.
        for (int i = 0; i < (seat == 0 ? 14 : 13); ++i) {
            list[static_cast<std::size_t>(i)] = static_cast<table::TileId>((seat * 27 + i * 7) % 136);
        }
        table.LayoutHandTiles(seat, list);
    }
    table.m_pending[0].bUsed = 1;
    table.m_pending[0].bWin = 1;
    Compare(Paint(), "kind1_result");
}

// Upgraded pongs at every seat beside a kong laid on a discard: at the top and right seats, as at
// the others, the fourth tile lies on the middle row tile, drawn over the row.
TEST_F(GdiGoldenTest, UpgradedKongsLieOverTheirRowsAtEverySeat)
{
    Deal();
    HoldOwnPair(49, 58);
    const std::array<table::TileId, 3> none { table::kNoTile, table::kNoTile, table::kNoTile };
    auto upgrade = [&](int seat, table::TileId fourth) {
        table::MJMeldRecord m = Meld(seat, seat, fourth, none);
        m.replacement = 44;
        table.PlaceUpgradedKong(seat, m);
    };
    // Four ids of one kind each: t, t + 9, t + 18, t + 27 in a suit, t + 7 ... among the honours.
    table.PlacePongMeld(1, Meld(1, 3, 73, { 82, 91, table::kNoTile })); // nothing turned
    upgrade(1, 100);
    table.PlaceKongMeld(1, Meld(1, 3, 60, { 42, 51, 69 }));
    table.PlacePongMeld(2, Meld(2, 1, 110, { 117, 124, table::kNoTile })); // its last tile turned
    upgrade(2, 131);
    table.PlaceKongMeld(2, Meld(2, 3, 24, { 6, 15, 33 }));
    table.PlacePongMeld(0, Meld(0, 2, 8, { 17, 26, table::kNoTile }));
    upgrade(0, 35);
    table.PlacePongMeld(3, Meld(3, 1, 40, { 49, 58, table::kNoTile }));
    upgrade(3, 67);
    Compare(Paint(), "kind1_upgraded_kongs");
}

// The wildcard indicator peeked at: enlarged over the wall and the centre until timer 3, after
// which the table under it is painted again, as a whole repaint would show it.
TEST_F(GdiGoldenTest, TheEnlargedIndicatorGoesWhenItsTimeIsUp)
{
    Deal();
    const int position = (table.GetWallStart(0) + 60) % 152; // a place still in the wall
    config.Block().summary.indicator_pos = position;
    config.Block().summary.indicator_tile = 77;
    table.m_wall[static_cast<std::size_t>(position)].nFace = table::kFaceUp;
    table.m_wall[static_cast<std::size_t>(position)].nTile = 77;
    const engine::Rect r = table.GetIndicatorRect();
    ASSERT_FALSE(r.empty());
    const QImage plain = Paint();

    table.OnLButtonDown(0, r.left + 1, r.top + 1);
    const QImage peek = buffer.buffer.Image().copy();
    ASSERT_NE(peek, plain) << "the enlarged tile shows";
    Compare(peek, "kind1_indicator_peek");

    table.OnTimer(table::table_timer::kIndicator);
    const QImage after = buffer.buffer.Image().copy();
    EXPECT_EQ(after, plain) << "nothing of the enlarged tile stays";
    EXPECT_EQ(buffer.presented.back(), table.GetIndicatorTileRect());
    Compare(after, "kind1_indicator_after");
}

// A flower laid during the hand shows at once: the back buffer after the flowers' repaints is the
// whole table painted anew.
TEST_F(GdiGoldenTest, NewFlowersShowWhenTheyArrive)
{
    table.flower_slots_answer = 8;
    table.ClearTable();
    table.SetWallUsed(1);
    Deal();
    Paint();
    for (int seat = 0; seat < 4; ++seat) {
        for (int k = 0; k <= seat; ++k) {
            table.AddFlower(seat, static_cast<table::TileId>(136 + 4 * seat + k));
            table.LayoutFlowerRow(seat);
        }
    }
    const QImage laid = buffer.buffer.Image().copy();
    EXPECT_EQ(laid, Paint());
}

} // namespace
} // namespace gditest
