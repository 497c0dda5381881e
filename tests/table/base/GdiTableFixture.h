#pragma once
// The table of view kind 1 on its own: a CMJTableBase over fake hosts, attached to a recording
// surface (or a real back buffer), with generated tile pictures: every strip of 47 cells whose
// cells differ in colour and marks, pure blue around the tile's face so that the transparent
// copies show.

#include "../../client/TestApp.h"
#include "../core/TableFixtures.h"
#include "RecordingDc.h"
#include "tests/harness/SceneHostHarness.h"

#include "host/qt/gdi/ImageDc.h"
#include "table/base/CMJTableBase.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace gditest {

using gdi_test::Call;
using gdi_test::CallLog;
using gdi_test::Op;
using table::MJTile;
using table::SkinBitmap;

// The table's services: the shared recording scene host (standalone mode settable, timers noted).
using GdiSceneHost = harness::FakeSceneHost;

class GdiTable : public table::CMJTableBase
{
public:
    using table::CMJTableBase::CMJTableBase;
    using table::CMJTableBase::m_flowers;
    using table::CMJTableBase::m_hands;
    using table::CMJTableBase::m_pending;
    using table::CMJTableBase::m_rivers;
    using table::CMJTableBase::m_wall;

    int flower_slots_answer { 0 };
    int GetFlowerSlots() const override { return flower_slots_answer; }
    std::uint32_t rule_flags { 0 };
    std::uint32_t GetRuleFlags() const override { return rule_flags; }
    table::HandRow& Hand(int seat) { return m_hands[static_cast<std::size_t>(seat)]; }
};

constexpr int kStripCells = 47;

// A strip of `cells` tile pictures of cell size w x h: a face (ivory, or green for a back) with a
// dark edge, one band whose colour tells the suit and as many bars as the value; blue around it.
inline QImage MakeStrip(int w, int h, int cells, bool back, int shade = 0)
{
    QImage image(w * cells, h, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QPainter p(&image);
    for (int c = 0; c < cells; ++c) {
        const QRect face(c * w + 1, 1, w - 2, h - 2);
        const QColor base = back ? QColor(40, 120, 60) : QColor(240 - shade, 232 - shade, 205 - shade);
        p.fillRect(face, QColor(60, 60, 60));
        p.fillRect(face.adjusted(1, 1, -1, -1), base);
        if (back) {
            continue;
        }
        static const QColor kSuits[] { QColor(200, 30, 30),  QColor(30, 120, 30), QColor(30, 60, 190),
                                       QColor(120, 40, 150), QColor(200, 140, 0), QColor(0, 150, 160) };
        const QColor suit = kSuits[(c / 9) % 6];
        p.fillRect(QRect(face.left() + 3, face.top() + 3, face.width() - 6, 3), suit);
        const int bars = c % 9 + 1;
        const int bw = std::max(1, (face.width() - 6) / 9);
        for (int b = 0; b < bars; ++b) {
            p.fillRect(
                QRect(face.left() + 3 + b * bw, face.top() + 8, std::max(1, bw - 1), face.height() / 2),
                suit);
        }
    }
    return image;
}

inline table::TableBitmaps MakeTablePictures()
{
    table::TableBitmaps b;
    auto set = [&](SkinBitmap which, const QImage& image) { b[which] = gdi::Bitmap(image); };
    set(SkinBitmap::kLarge1, MakeStrip(42, 60, kStripCells, false));
    set(SkinBitmap::kLarge2, MakeStrip(42, 60, kStripCells, false, 70));
    set(SkinBitmap::kJoker, MakeStrip(42, 60, 1, false, 120));
    set(SkinBitmap::kHu, MakeStrip(42, 60, 1, false, 160));
    set(SkinBitmap::kMiddle0, MakeStrip(33, 32, kStripCells, false));
    set(SkinBitmap::kMiddle1, MakeStrip(26, 36, kStripCells, false));
    set(SkinBitmap::kMiddle2, MakeStrip(33, 32, kStripCells, false));
    set(SkinBitmap::kMiddle3, MakeStrip(26, 36, kStripCells, false));
    set(SkinBitmap::kBack0, MakeStrip(33, 32, 1, true));
    set(SkinBitmap::kBack1, MakeStrip(26, 36, 1, true));
    set(SkinBitmap::kSide0, MakeStrip(19, 49, 1, true));
    set(SkinBitmap::kSide1, MakeStrip(26, 37, 1, true));
    set(SkinBitmap::kSide2, MakeStrip(19, 49, 1, true));
    set(SkinBitmap::kSmall0, MakeStrip(22, 23, kStripCells, false));
    set(SkinBitmap::kSmall1, MakeStrip(17, 26, kStripCells, false));
    set(SkinBitmap::kSmallBack0, MakeStrip(22, 23, 1, true));
    set(SkinBitmap::kSmallBack1, MakeStrip(17, 26, 1, true));
    return b;
}

// A real surface: the back buffer of a view without a window, its background one colour.
class BufferSurface : public gdi::PaintSurface
{
public:
    BufferSurface(int w, int h) { buffer.Resize(w, h); }
    std::unique_ptr<gdi::Dc> OpenBuffer() override { return buffer.Open(); }
    void PaintBackground(gdi::Dc& dc, const engine::Rect& r) override { dc.FillRect(r, gdi::Rgb(0, 96, 64)); }
    void Present(const engine::Rect& r, bool /*now*/) override { presented.push_back(r); }

    gdi::BackBuffer buffer;
    std::vector<engine::Rect> presented;
};

class GdiTableFixture : public ::testing::Test
{
protected:
    GdiTableFixture()
    {
        client_test::app();
        host.config = &config;
        host.chair = 1;
        host.view_width = 1024;
        host.view_height = 768;
        table.AttachView(&surface, &input);
        table.Bitmaps() = MakeTablePictures();
        table.ClearTable();
    }
    ~GdiTableFixture() override { table.AttachView(nullptr, nullptr); }

    // The copies of the log, each as (bitmap, destination rectangle, cell x).
    std::vector<Call> Copies() const { return gdi_test::CallsOf(log, Op::kTransparentCopy); }
    const gdi::Bitmap& Picture(SkinBitmap which) const { return table.Bitmaps()[which]; }
    bool Is(const Call& c, SkinBitmap which) const { return c.bitmap.SharesWith(Picture(which)); }
    // Puts tile ids into the seat's river records 0..n-1.
    void FillRiver(int seat, int n, table::TileId first = 0)
    {
        for (int i = 0; i < n; ++i) {
            table.AddDiscard(seat, first + i);
        }
    }
    // Shows the seat's first `n` concealed records (the drawn slot too when `drawn`).
    void UseHand(int seat, int n, bool drawn)
    {
        for (int i = drawn ? 0 : 1; i <= n; ++i) {
            MJTile& r = table.Hand(seat)[static_cast<std::size_t>(i)];
            r.bUsed = 1;
            r.bInHand = 1;
            if (seat == table::kOwnSeat) {
                r.nTile = i * 4; // ascending kinds
            }
        }
    }

    tabletest::RecordingLog quiet;
    tabletest::FakeHost host;
    tabletest::TestConfig config { host };
    GdiSceneHost services;
    GdiTable table { host, services };
    CallLog log;
    gdi_test::RecordingSurface surface { log };
    gdi_test::RecordingInput input { log };
};

} // namespace gditest
