// Every picture the client's resource tables name is there, decodes through the engine's
// resource manager and the real decoders, has the size, cells and frames the program relies on,
// and carries its transparency the way its colour key says.

#include "tests/engine/RecordingLog.h"
#include "tests/tools/skingen/AssetTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstdlib>
#include <map>
#include <set>

using namespace assettest;
using assets::PictureSpec;
using assets::Transparency;

namespace {

int channel_distance(QRgb p, assets::ColourRef key)
{
    const int kr = key & 0xff, kg = (key >> 8) & 0xff, kb = (key >> 16) & 0xff;
    return std::max({ std::abs(qRed(p) - kr), std::abs(qGreen(p) - kg), std::abs(qBlue(p) - kb) });
}

struct PixelCensus
{
    int clear { 0 };
    int opaque { 0 };
    int key { 0 };             // pixels of exactly the key colour, see-through or not
    int near_key { 0 };        // drawn pixels close to the key colour (never allowed)
    int visible_magenta { 0 }; // drawn pixels close to magenta
};

PixelCensus census(const QImage& image, assets::ColourRef key)
{
    PixelCensus c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int d = channel_distance(p, key);
            if (d == 0) {
                ++c.key;
                continue;
            }
            if (qAlpha(p) == 0)
                ++c.clear;
            else if (qAlpha(p) == 255)
                ++c.opaque;
            if (d < 64 && qAlpha(p) != 0)
                ++c.near_key;
            if (qAlpha(p) >= 32 && channel_distance(p, assets::kKeyAsDecoded) < 64)
                ++c.visible_magenta;
        }
    return c;
}

// A keyed picture as the client draws it: the key colour see-through.
QImage keyed_clear(QImage image, assets::ColourRef key)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (channel_distance(image.pixel(x, y), key) == 0)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

class PictureAssets : public ::testing::Test
{
protected:
    enginetest::RecordingLog m_log;
    engine::ResourceManager m_manager;
};

TEST_F(PictureAssets, EveryCataloguedPictureLoadsWithItsSizeAndTransparency)
{
    const char* sheet_path = std::getenv("QULI_CONTACT_SHEET");
    std::vector<QImage> decoded;
    for (const PictureSpec& spec : assets::AllPictures()) {
        SCOPED_TRACE(gbk::to_utf8(spec.path()));
        const engine::ImageRes* image = load_picture(m_manager, spec);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(engine::BytesPerPixel(image->flags), 4) << "pictures are truecolour";
        // Multi-frame .pps pictures stack their frames; other files are one frame of the whole.
        const int frames = spec.file.ends_with(".pps") ? spec.frames : 1;
        EXPECT_EQ(image->frame_count, frames);
        const int whole_height = image->height * image->frame_count;
        if (spec.size_rule == assets::SizeRule::Exact) {
            EXPECT_EQ(image->width, spec.width);
            EXPECT_EQ(whole_height, spec.height);
        } else {
            EXPECT_GE(image->width, spec.width);
            EXPECT_GE(whole_height, spec.height);
        }
        EXPECT_EQ(image->width % spec.cells, 0);
        const QImage pixels = to_qimage(*image);
        const PixelCensus c = census(pixels, spec.key);
        switch (spec.transparency) {
        case Transparency::Opaque:
            EXPECT_EQ(c.clear, 0);
            EXPECT_EQ(c.opaque, pixels.width() * pixels.height());
            break;
        case Transparency::KeyOnly:
            EXPECT_EQ(c.opaque + c.key, pixels.width() * pixels.height())
                << "a keyed picture has no alpha of its own";
            EXPECT_GT(c.key, 0);
            EXPECT_EQ(c.near_key, 0) << "pixels close to the key would show as a fringe";
            break;
        case Transparency::Alpha:
            EXPECT_LT(c.opaque, pixels.width() * pixels.height())
                << "a shaped picture needs see-through pixels";
            EXPECT_GT(c.opaque, 0);
            EXPECT_EQ(c.visible_magenta, 0) << "magenta would show on screen";
            break;
        }
        decoded.push_back(spec.transparency == Transparency::KeyOnly ? keyed_clear(pixels, spec.key)
                                                                     : pixels);
    }
    if (sheet_path) {
        // The contact sheet: every picture as the client draws it, on the table's green, in catalog
        // order.
        constexpr int kWidth = 2600;
        int x = 0, y = 0, row = 0;
        std::vector<QPoint> at;
        for (const QImage& image : decoded) {
            if (x + image.width() > kWidth)
                x = 0, y += row + 6, row = 0;
            at.emplace_back(x, y);
            x += image.width() + 6;
            row = std::max(row, image.height());
        }
        QImage sheet(kWidth, y + row, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(40, 110, 60));
        QPainter p(&sheet);
        for (std::size_t i = 0; i < decoded.size(); ++i)
            p.drawImage(at[i], decoded[i]);
        p.end();
        EXPECT_TRUE(sheet.save(sheet_path));
    }
}

// Each strip holds 47 different pictures: a face drawn twice or a column left blank would put the
// wrong tile on the table.
TEST_F(PictureAssets, TileStripsHoldFortySevenDifferentCells)
{
    for (const PictureSpec& spec : assets::AllPictures()) {
        if (spec.cells != assets::kTileCells)
            continue;
        SCOPED_TRACE(gbk::to_utf8(spec.path()));
        const engine::ImageRes* image = load_picture(m_manager, spec);
        ASSERT_NE(image, nullptr);
        const QImage pixels = to_qimage(*image);
        const int w = spec.cell_width();
        std::set<QByteArray> cells;
        for (int column = 0; column < assets::kTileCells; ++column) {
            const QImage cell = pixels.copy(column * w, 0, w, pixels.height());
            cells.insert(QByteArray(reinterpret_cast<const char*>(cell.constBits()), cell.sizeInBytes()));
        }
        EXPECT_EQ(cells.size(), static_cast<std::size_t>(assets::kTileCells));
    }
}

// The banner recolours the pixels of its stored colour, which starts as pure red: the text is
// pure red, and nothing else in the picture is red or nearly so.
TEST_F(PictureAssets, AutoplayBannerTextIsThePureRedPixels)
{
    for (const PictureSpec& spec : assets::CommonPictures()) {
        if (spec.file != "Autoplay.bmp")
            continue;
        const engine::ImageRes* image = load_picture(m_manager, spec);
        ASSERT_NE(image, nullptr);
        const QImage pixels = to_qimage(*image);
        int pure = 0, reddish = 0, magenta_clear = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb p = pixels.pixel(x, y);
                if (qAlpha(p) == 0) {
                    magenta_clear += (p & 0xffffff) == 0xff00ff;
                    continue;
                }
                if ((p & 0xffffff) == 0xff0000)
                    ++pure;
                else if (qRed(p) > 160 && qGreen(p) < 100 && qBlue(p) < 100)
                    ++reddish;
            }
        EXPECT_GT(pure, 300);
        EXPECT_EQ(reddish, 0);
        // Its clear pixels hold the magenta key, for the plane it is drawn into.
        EXPECT_GT(magenta_clear, 0);
        return;
    }
    FAIL() << "Autoplay.bmp is not in the catalog";
}

} // namespace

namespace {

// The splitter bars tile their strips from the window's origin; rows (vertical bar) and columns
// (horizontal bar) that all differ show where a tiling starts.
TEST_F(PictureAssets, SplitterStripsHaveNoTwoEqualRowsOrColumns)
{
    for (const PictureSpec& spec : assets::FrameworkSkinPictures()) {
        if (spec.file.rfind("Splitter", 0) != 0)
            continue;
        SCOPED_TRACE(spec.file);
        const engine::ImageRes* image = load_picture(m_manager, spec);
        ASSERT_NE(image, nullptr);
        const QImage pixels = to_qimage(*image);
        std::set<std::vector<QRgb>> rows, columns;
        for (int y = 0; y < pixels.height(); ++y) {
            std::vector<QRgb> row;
            for (int x = 0; x < pixels.width(); ++x)
                row.push_back(pixels.pixel(x, y));
            rows.insert(row);
        }
        for (int x = 0; x < pixels.width(); ++x) {
            std::vector<QRgb> column;
            for (int y = 0; y < pixels.height(); ++y)
                column.push_back(pixels.pixel(x, y));
            columns.insert(column);
        }
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(pixels.height()));
        EXPECT_EQ(columns.size(), static_cast<std::size_t>(pixels.width()));
    }
}

} // namespace
