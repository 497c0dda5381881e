// The drawing layer on real QImages: exact-key transparency and its cached pictures, cells at
// the picture's edge, frames, clipping, turned text and its extent, the back buffer, the cursor
// and the mouse capture on a real widget.

#include "../../../platform/qt/QtTestApp.h"

#include "host/qt/gdi/ImageDc.h"
#include "host/qt/gdi/WindowInput.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

using gdi::Bitmap;
using gdi::ImageDc;

// A new QImage has undefined pixels, so it is filled at once. The tests never draw with the
// default colour, which makes untouched pixels easy to recognise.
QImage Canvas(int w, int h, QColor c = QColor(10, 20, 30))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// The smallest rectangle holding every pixel that is not `background`.
QRect Inked(const QImage& image, QRgb background)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                // Uniting with the empty starting rectangle gives just the pixel, so no
                // first-pixel case is needed; an image without ink returns an empty rectangle.
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box;
}

class ImageDcTest : public ::testing::Test
{
protected:
    // Fonts and widgets need a running QApplication, so it is fetched before each test body.
    ImageDcTest() { platform_test::application(); }
};

TEST_F(ImageDcTest, TransparentCopyKeysOutExactlyTheKeyColour)
{
    struct Case
    {
        gdi::ColorRef key;
        QColor key_colour;
        // One step away from the key in a single channel, so a comparison with any tolerance would
        // wrongly remove it.
        QColor near_key;
    };
    for (const Case c : { Case { gdi::kKeyBlue, QColor(0, 0, 255), QColor(0, 0, 254) },
                          Case { gdi::kKeyGreen, QColor(0, 255, 0), QColor(1, 255, 0) },
                          Case { gdi::kKeyMagenta, QColor(255, 0, 255), QColor(255, 0, 254) } }) {
        // The three pixels are the key, its near neighbour and an unrelated colour. Only the first
        // may let the canvas show through.
        QImage picture = Canvas(3, 1, c.key_colour);
        picture.setPixelColor(1, 0, c.near_key);
        picture.setPixelColor(2, 0, QColor(200, 100, 50));
        const Bitmap bitmap(picture);
        QImage target = Canvas(3, 1);
        {
            ImageDc dc(target);
            dc.TransparentCopy(0, 0, 3, 1, bitmap, 0, 0, c.key);
        }
        EXPECT_EQ(target.pixelColor(0, 0), QColor(10, 20, 30)) << c.key;
        EXPECT_EQ(target.pixelColor(1, 0), c.near_key);
        EXPECT_EQ(target.pixelColor(2, 0), QColor(200, 100, 50));
    }
}

TEST_F(ImageDcTest, KeyedPicturesAreMadeOncePerKeyAndSharedByCopies)
{
    const Bitmap bitmap(Canvas(4, 4, QColor(0, 0, 255)));
    const Bitmap copy = bitmap;
    EXPECT_TRUE(copy.SharesWith(bitmap));
    // Addresses are compared, not pixels: the copy must return the very same stored picture, not
    // an equal one made again.
    const QImage* blue = &bitmap.Keyed(gdi::kKeyBlue);
    EXPECT_EQ(&copy.Keyed(gdi::kKeyBlue), blue);
    EXPECT_NE(&bitmap.Keyed(gdi::kKeyGreen), blue);
    // `blue` is read after the green picture was made, so adding a key must leave earlier pictures
    // in place. The bitmap is pure blue: see-through under the blue key, opaque under the green
    // one.
    EXPECT_EQ(qAlpha(blue->pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(bitmap.Keyed(gdi::kKeyGreen).pixel(0, 0)), 255);
}

TEST_F(ImageDcTest, NullBitmapsEmptySizesAndCellsOutsideDrawNothing)
{
    const Bitmap none;
    EXPECT_TRUE(none.IsNull());
    const Bitmap strip(Canvas(10, 4, QColor(255, 255, 255)));
    QImage target = Canvas(20, 10);
    {
        // All the calls share one target, so a stray mark from any of them would widen the inked
        // rectangle checked at the end.
        ImageDc dc(target);
        dc.TransparentCopy(0, 0, 5, 5, none, 0, 0, gdi::kKeyBlue);
        dc.Copy(0, 0, 5, 5, none, 0, 0);
        dc.Copy(0, 0, 0, 4, strip, 0, 0);
        dc.TransparentCopy(0, 0, 5, 4, strip, 40, 0, gdi::kKeyBlue); // a cell beyond the strip
        dc.FillRect({ 5, 5, 5, 9 }, gdi::Rgb(255, 0, 0));            // empty
        // A cell hanging over the strip's end: only its part inside is drawn, in its place.
        dc.Copy(12, 2, 5, 4, strip, 8, 0);
    }
    // The copy asks for strip columns 8 to 12, but the strip is 10 wide. Columns 8 and 9 land at x
    // 12 and 13, which gives a width of 2 at the full height of 4.
    EXPECT_EQ(Inked(target, qRgb(10, 20, 30)), QRect(12, 2, 2, 4));
}

TEST_F(ImageDcTest, FrameIsOnePixelInsideTheRectangleAndClipLimitsDrawing)
{
    QImage target = Canvas(20, 20);
    {
        ImageDc dc(target);
        // Right and bottom are exclusive: the frame's last pixel is (7, 5), while (8, 6) stays
        // untouched, and so does the inside at (4, 4).
        dc.FrameRect({ 2, 2, 8, 6 }, gdi::Rgb(255, 0, 0));
        dc.SetClipRect({ 10, 10, 15, 15 });
        // The fill covers the whole image, but the clip lets through only 10 to 14 on both axes,
        // so (9, 9) and (15, 15) keep the canvas colour.
        dc.FillRect({ 0, 0, 20, 20 }, gdi::Rgb(0, 255, 0));
        dc.ClearClip();
        // Lies outside the former clip, so it shows only if the clip was really removed.
        dc.FillRect({ 18, 18, 20, 20 }, gdi::Rgb(0, 255, 0));
    }
    EXPECT_EQ(target.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(target.pixelColor(7, 5), QColor(255, 0, 0));
    EXPECT_EQ(target.pixelColor(4, 4), QColor(10, 20, 30));
    EXPECT_EQ(target.pixelColor(8, 6), QColor(10, 20, 30));
    EXPECT_EQ(target.pixelColor(10, 10), QColor(0, 255, 0));
    EXPECT_EQ(target.pixelColor(15, 15), QColor(10, 20, 30));
    EXPECT_EQ(target.pixelColor(9, 9), QColor(10, 20, 30));
    EXPECT_EQ(target.pixelColor(19, 19), QColor(0, 255, 0));
}

TEST_F(ImageDcTest, TextRunsRightUpOrDownFromItsPointByEscapement)
{
    const std::string text = "庄:AB";
    const int x0 = 100;
    const int y0 = 100;
    // Escapement counts tenths of a degree counter-clockwise: 900 turns the text upwards and 2700
    // downwards.
    for (const int escapement : { 0, 900, 2700 }) {
        SCOPED_TRACE(escapement);
        QImage target = Canvas(200, 200, QColor(0, 0, 0));
        gdi::Size extent;
        {
            ImageDc dc(target);
            dc.SetTextColor(gdi::Rgb(255, 255, 0));
            const gdi::Font previous = dc.SelectFont({ "宋体", -16, gdi::kWeightNormal, escapement });
            // SelectFont hands back the font it replaces; a new context starts with an unturned
            // one.
            EXPECT_EQ(previous.escapement, 0);
            extent = dc.GetTextExtent(text);
            dc.TextOut(x0, y0, text);
        }
        const QRect ink = Inked(target, qRgb(0, 0, 0));
        ASSERT_FALSE(ink.isEmpty());
        // Each case checks on which side of the start point the ink lies and which way it is
        // longer. The turned cases allow one pixel over the line.
        switch (escapement) {
        case 0:
            EXPECT_GE(ink.left(), x0);
            EXPECT_GE(ink.top(), y0);
            EXPECT_GT(ink.width(), ink.height());
            EXPECT_LE(ink.right(), x0 + extent.cx);
            break;
        case 900: // upwards, glyph tops to the left
            EXPECT_LE(ink.bottom(), y0 + 1);
            EXPECT_GE(ink.left(), x0 - 1);
            EXPECT_GT(ink.height(), ink.width());
            break;
        default: // downwards, glyph tops to the right
            EXPECT_GE(ink.top(), y0 - 1);
            EXPECT_LE(ink.right(), x0 + 1);
            EXPECT_GT(ink.height(), ink.width());
            break;
        }
    }
}

TEST_F(ImageDcTest, ExtentGrowsWithTextAndHeightAndOpaqueModeFillsTheBox)
{
    QImage target = Canvas(200, 60, QColor(0, 0, 0));
    ImageDc dc(target);
    dc.SelectFont({ "宋体", -12, gdi::kWeightNormal, 0 });
    const gdi::Size small = dc.GetTextExtent("AB");
    EXPECT_GT(dc.GetTextExtent("ABCD").cx, small.cx);
    dc.SelectFont({ "宋体", -24, gdi::kWeightBold, 0 });
    EXPECT_GT(dc.GetTextExtent("AB").cy, small.cy);
    // The setter returns the mode before the change, which also shows that a new context starts
    // transparent.
    EXPECT_EQ(dc.SetBkMode(gdi::BkMode::kOpaque), gdi::BkMode::kTransparent);
    dc.SetBkColor(gdi::Rgb(0, 0, 200));
    dc.SetTextColor(gdi::Rgb(255, 255, 255));
    dc.TextOut(0, 0, "A");
    // The corner belongs to the text's box but not to the letter, so it takes the background
    // colour only in opaque mode.
    EXPECT_EQ(target.pixelColor(0, 0), QColor(0, 0, 200));
}

TEST_F(ImageDcTest, AFontWidthStretchesTheFaceToThatAverageWidth)
{
    const QFont natural = ImageDc::ToQFont({ "System", 40, gdi::kWeightBold, 0 });
    // The fifth value is the wanted average width; without it the face keeps its natural one. The
    // pixel size must not change, as only the width is stretched.
    const QFont wide = ImageDc::ToQFont({ "System", 40, gdi::kWeightBold, 0, 24 });
    EXPECT_EQ(wide.pixelSize(), natural.pixelSize());
    EXPECT_NEAR(QFontMetrics(wide).averageCharWidth(), 24, 2);
    const QString text = QStringLiteral("MMMMMMMM");
    // The advance must grow by the same factor as the average width. With a natural average of 12,
    // for example, the expected ratio is 2.0 and 1.85 to 2.15 passes. The cast avoids an integer
    // division.
    const double ratio = static_cast<double>(QFontMetrics(wide).horizontalAdvance(text)) /
                         QFontMetrics(natural).horizontalAdvance(text);
    EXPECT_NEAR(ratio, 24.0 / QFontMetrics(natural).averageCharWidth(), 0.15);
}

TEST_F(ImageDcTest, BackBufferKeepsItsPixelsWhenItGrows)
{
    gdi::BackBuffer buffer;
    buffer.Resize(10, 10);
    {
        const auto dc = buffer.Open();
        dc->FillRect({ 0, 0, 10, 10 }, gdi::Rgb(1, 2, 3));
    }
    buffer.Resize(20, 15);
    EXPECT_EQ(buffer.Width(), 20);
    // (9, 9) is the last pixel of the old area and keeps its colour; (15, 12) lies in the added
    // area, which starts black.
    EXPECT_EQ(buffer.Image().pixelColor(9, 9), QColor(1, 2, 3));
    EXPECT_EQ(buffer.Image().pixelColor(15, 12), QColor(0, 0, 0));
    // One buffer copied into another context.
    QImage target = Canvas(5, 5);
    {
        ImageDc dc(target);
        const auto source = buffer.Open();
        // The 2 by 2 block straddles the old corner: source (9, 9) lands on (1, 1) with the old
        // colour and (10, 10) on (2, 2) as black, which differs from the canvas and so proves the
        // copy.
        dc.CopyFrom(1, 1, 2, 2, *source, 9, 9);
    }
    EXPECT_EQ(target.pixelColor(1, 1), QColor(1, 2, 3));
    EXPECT_EQ(target.pixelColor(2, 2), QColor(0, 0, 0));
}

TEST_F(ImageDcTest, WidgetInputSetsTheCursorAndHoldsTheMouse)
{
    QWidget widget;
    widget.resize(50, 50);
    // Qt lets only visible widgets grab the mouse, so the capture below depends on this.
    widget.show();
    gdi::WidgetInput input(widget);
    input.SetCursorMode(gdi::CursorMode::kDrag);
    EXPECT_EQ(widget.cursor().shape(), Qt::ClosedHandCursor);
    EXPECT_EQ(input.GetCursorMode(), gdi::CursorMode::kDrag);
    input.CaptureMouse();
    EXPECT_TRUE(input.HasMouseCapture());
    // Asks Qt itself who holds the mouse, so the input object's own answer is not taken on its
    // word.
    EXPECT_EQ(QWidget::mouseGrabber(), &widget);
    input.ReleaseMouse();
    EXPECT_FALSE(input.HasMouseCapture());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    input.SetCursorMode(gdi::CursorMode::kArrow);
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

} // namespace
