// The table of view kind 1 painted at 1024 x 768 with the generated pictures, in the middle of a
// hand (a wall half drawn, melds, four rivers, a pending tile): a full repaint into the back
// buffer (background and table) and the repaint of one pending tile through the buffer; against
// QPainter drawing the same pictures (the same cells, already keyed) straight onto the image.

#include "../../tests/table/base/GdiTableFixture.h"

#include <benchmark/benchmark.h>

namespace {

constexpr engine::Rect kWhole { 0, 0, 1024, 768 };

struct Kind1Table
{
    // Runs after all members exist, so host can be given the address of config and the table that
    // of surface, although both are declared further down.
    Kind1Table()
    {
        client_test::app();
        host.config = &config;
        host.chair = 1;
        host.view_width = 1024;
        host.view_height = 768;
        table.AttachView(&surface, nullptr);
        table.Bitmaps() = gditest::MakeTablePictures();
        table.ClearTable();
        table.SetWallUsed(1);
        for (int seat = 0; seat < 4; ++seat) {
            // Seat 3 fills slots 0 to 13 with ids 0, 4, 8 up to 52; the other seats fill slots 1
            // to 13, all with id 200.
            for (int i = seat == 3 ? 0 : 1; i <= 13; ++i) {
                table::MJTile& r = table.Hand(seat)[static_cast<std::size_t>(i)];
                r.bUsed = 1;
                r.bInHand = 1;
                r.nTile = seat == 3 ? i * 4 : 200;
            }
            for (int i = 0; i < 12; ++i) {
                // Ids start 30 apart for each seat, 0 to 11, 30 to 41 and so on, so no two rivers
                // share a tile.
                table.AddDiscard(seat, static_cast<table::TileId>(seat * 30 + i));
            }
        }
        for (int i = 0; i < 80; ++i) {
            // Clears 80 slots from the wall's start and wraps at 152: from a start of 100 it would
            // clear 100 to 151 and then 0 to 27.
            table.m_wall[static_cast<std::size_t>(table.GetWallStart(0) + i) % 152].bUsed = 0;
        }
        table::MJMeldRecord pong;
        pong.chair = table.SeatToChair(3);
        pong.source_chair = table.SeatToChair(0);
        pong.claimed = 40;
        pong.hand = { 41, 42, table::kNoTile };
        table.PlacePongMeld(3, pong);
        table.m_pending[2].bUsed = 1;
        // Slot 2 and tile 77 are used again by the two single-tile benchmarks, so a change here
        // must be made there too.
        table.m_pending[2].nTile = 77;
    }
    // surface is declared after table and so is destroyed first; detaching it here keeps the table
    // from holding a pointer to a dead surface.
    ~Kind1Table() { table.AttachView(nullptr, nullptr); }

    tabletest::RecordingLog quiet;
    tabletest::FakeHost host;
    tabletest::TestConfig config { host };
    gditest::GdiSceneHost services;
    gditest::GdiTable table { host, services };
    gditest::BufferSurface surface { 1024, 768 };
};

// The copies one full paint makes, to replay them with QPainter alone.
struct Replay
{
    QImage picture;
    QRect cell;
    QPoint at;
};

// Paints once into a recording device context and keeps only the transparent copies, in drawing
// order, so overlapping pictures come out the same in the replay. The colour key is applied here,
// outside the timed replay.
std::vector<Replay> RecordPaint(Kind1Table& t)
{
    gdi_test::CallLog log;
    gdi_test::RecordingDc dc(log);
    t.table.PaintTable(dc);
    std::vector<Replay> out;
    for (const gdi_test::Call& c : gdi_test::CallsOf(log, gdi_test::Op::kTransparentCopy)) {
        out.push_back({ c.bitmap.Keyed(c.colour), QRect(c.src_x, c.src_y, c.rect.width(), c.rect.height()),
                        QPoint(c.rect.left, c.rect.top) });
    }
    return out;
}

void BM_Kind1FullRepaint(benchmark::State& state)
{
    Kind1Table t;
    for (auto _ : state) {
        // Opening and releasing the buffer belong to each pass. The background has to come before
        // the table, which is drawn over it.
        const auto dc = t.surface.OpenBuffer();
        t.surface.PaintBackground(*dc, kWhole);
        t.table.PaintTable(*dc);
    }
    // Recorded after the loop, so it costs no measured time; it should be read beside the count in
    // the QPainter benchmark.
    state.counters["copies"] = static_cast<double>(RecordPaint(t).size());
}
BENCHMARK(BM_Kind1FullRepaint)->Unit(benchmark::kMicrosecond);

void BM_QPainterFullDirect(benchmark::State& state)
{
    Kind1Table t;
    const std::vector<Replay> copies = RecordPaint(t);
    QImage image(1024, 768, QImage::Format_RGB32);
    for (auto _ : state) {
        // Painter and fill are made anew in each pass, while the image is kept, so its allocation
        // is not measured.
        QPainter p(&image);
        p.fillRect(QRect(0, 0, 1024, 768), QColor(0, 96, 64));
        for (const Replay& r : copies) {
            p.drawImage(r.at, r.picture, r.cell);
        }
    }
    state.counters["copies"] = static_cast<double>(copies.size());
}
BENCHMARK(BM_QPainterFullDirect)->Unit(benchmark::kMicrosecond);

void BM_Kind1PendingTileRepaint(benchmark::State& state)
{
    Kind1Table t;
    for (auto _ : state) {
        t.table.RedrawPendingTile(2);
        // The surface outlives the passes, so its list of presented areas is emptied to stop it
        // growing with the number of iterations.
        t.surface.presented.clear();
    }
}
BENCHMARK(BM_Kind1PendingTileRepaint)->Unit(benchmark::kMicrosecond);

void BM_QPainterOneTileDirect(benchmark::State& state)
{
    Kind1Table t;
    const engine::Rect area = t.table.GetPendingTileRect(2);
    const QImage& picture = t.table.Bitmaps()[table::SkinBitmap::kLarge1].Keyed(gdi::kKeyBlue);
    // Cells are 42 pixels wide and stand in one row, so picture number 5 would begin at x = 210.
    const QRect cell(t.table.GetTilePicture(77) * 42, 0, 42, 60);
    QImage image(1024, 768, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        // Clip, fill and picture cover the same 42 by 60 area, so one pass draws one tile and its
        // ground.
        p.setClipRect(QRect(area.left, area.top, 42, 60));
        p.fillRect(QRect(area.left, area.top, 42, 60), QColor(0, 96, 64));
        p.drawImage(QPoint(area.left, area.top), picture, cell);
    }
}
BENCHMARK(BM_QPainterOneTileDirect)->Unit(benchmark::kMicrosecond);

} // namespace
