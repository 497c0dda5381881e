// The colour bar, the link label and the flat splitter, checked by their pixels.
#include "GuiWait.h"
#include "TestApp.h"
#include "client/CColorBar.h"
#include "client/CFlatSplitterWnd.h"
#include "client/CLinkLabel.h"
#include "client/SystemColors.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace client;

namespace {

// Returns the pixel in the form that band_colour() and sys_color() use, red in the lowest byte, so
// the two sides compare as plain integers.
std::uint32_t pixel_colorref(const QImage& image, int x, int y)
{
    return to_colorref(image.pixelColor(x, y));
}

// Paints the widget into an image of its own size, without needing it on screen. Pixel (0, 0) of
// the image is the widget's own top left, so tests can use widget coordinates directly.
QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // Magenta is none of the colours the bands are expected to have, so a pixel the widget leaves
    // unpainted shows up as a mismatch.
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// A colorref of three channels, red first.
constexpr std::uint32_t rgb(int r, int g, int b)
{
    return make_colorref(r, g, b);
}

} // namespace

// The first argument of SetColors is the colour of band 3, the peak; the second is approached in
// whole steps on both sides. Each band's distance from band 3 gives its number of steps: three for
// band 0, two for bands 1 and 5, one for bands 2 and 4.
TEST(ColorBar, BandsFadeFromThePeakToTheEndColour)
{
    // Qt needs its application object before the first widget is constructed, so this call comes
    // first in each test.
    client_test::app();
    CColorBar bar;
    bar.SetColors(0x1A462E, 0x429473);
    // The arguments are 0xBBGGRR, so the peak is (46, 70, 26) and the end (115, 148, 66). A step
    // is a third of the difference, cut to a whole number: 23, 26 and 13. Band 0 is three steps
    // out, which gives blue 26 + 39 = 65, one short of the end's 66.
    const std::uint32_t expected[] = { rgb(115, 148, 65), rgb(92, 122, 52), rgb(69, 96, 39),
                                       rgb(46, 70, 26),   rgb(69, 96, 39),  rgb(92, 122, 52) };
    for (int band = 0; band < CColorBar::kBands; ++band)
        EXPECT_EQ(bar.band_colour(band), expected[band]) << band;
    // A forward rotation moves each colour to the next band: band 1 takes what band 0 had, band 4
    // takes the peak, and band 0 receives the colour of band 5.
    bar.Rotate();
    EXPECT_EQ(bar.band_colour(0), rgb(92, 122, 52));
    EXPECT_EQ(bar.band_colour(1), rgb(115, 148, 65));
    EXPECT_EQ(bar.band_colour(4), rgb(46, 70, 26));
    // One rotation backwards undoes the one forwards, so the whole starting pattern must return.
    bar.set_forward(false);
    bar.Rotate();
    for (int band = 0; band < CColorBar::kBands; ++band)
        EXPECT_EQ(bar.band_colour(band), expected[band]) << band;

    // A peak brighter than the end: steps are positive and the bands stop at the end colour.
    bar.SetColors(rgb(255, 0, 200), rgb(10, 0, 250));
    // Red falls by 245 / 3, cut to 81, and blue rises by 50 / 3, cut to 16. One step gives 174 and
    // 216, two give 93 and 232, three give 12 and 248. The cut goes towards zero in both
    // directions, so band 0 stays just short of the end colour (10, 0, 250).
    EXPECT_EQ(bar.band_colour(3), rgb(255, 0, 200));
    EXPECT_EQ(bar.band_colour(2), rgb(174, 0, 216));
    EXPECT_EQ(bar.band_colour(0), rgb(12, 0, 248));
    EXPECT_EQ(bar.band_colour(5), rgb(93, 0, 232));
}

TEST(ColorBar, PaintsSixBandsAcrossTheWidthOrDownTheHeight)
{
    client_test::app();
    CColorBar bar;
    bar.resize(100, 8);
    bar.SetColors(rgb(255, 0, 0), rgb(0, 0, 255));
    QImage image = render(bar);
    // A band is 100 / 6 = 16 pixels wide, so band n starts at x = 16 * n. The last one also takes
    // the 4 pixels left over and covers 80 to 99; without that, x = 99 would fall into a seventh
    // band. The pairs sit on both sides of the band edges.
    const struct
    {
        int x;
        int band;
    } columns[] = { { 0, 0 }, { 15, 0 }, { 16, 1 }, { 63, 3 }, { 79, 4 }, { 80, 5 }, { 99, 5 } };
    for (const auto& c : columns) {
        EXPECT_EQ(pixel_colorref(image, c.x, 0), bar.band_colour(c.band)) << c.x;
        EXPECT_EQ(pixel_colorref(image, c.x, 7), bar.band_colour(c.band)) << c.x;
    }
    EXPECT_EQ(bar.band_rect(5), QRect(80, 0, 20, 8));

    // Now the bands are stacked, each 60 / 6 = 10 pixels high with nothing left over, so y = 9 is
    // the last row of band 0 and y = 10 the first of band 1.
    bar.set_horizontal(false);
    bar.resize(8, 60);
    image = render(bar);
    EXPECT_EQ(pixel_colorref(image, 4, 9), bar.band_colour(0));
    EXPECT_EQ(pixel_colorref(image, 4, 10), bar.band_colour(1));
    EXPECT_EQ(pixel_colorref(image, 4, 59), bar.band_colour(5));
}

TEST(ColorBar, TheTimerRotatesUntilStopped)
{
    client_test::app();
    CColorBar bar;
    bar.SetColors(0x1A462E, 0x429473);
    const std::uint32_t peak = bar.band_colour(3);
    bar.Start(5);
    // The wait may end after more than two ticks, so the checks below work from the actual count
    // and not from 2.
    ASSERT_TRUE(client_test::wait_until([&] { return bar.ticks() >= 2; }));
    bar.Stop();
    EXPECT_FALSE(bar.running());
    // Read after Stop(), so that the count and the colours belong to the same moment. Each tick is
    // one forward rotation: after 2 ticks the peak is in band 5, after 3 it has wrapped round to
    // band 0.
    const int ticks = bar.ticks();
    EXPECT_EQ(bar.band_colour((3 + ticks) % CColorBar::kBands), peak);
    // The condition is never met, so this simply keeps waiting for the full limit, in which a
    // timer still running would tick again.
    client_test::wait_until([] { return false; }, 50);
    EXPECT_EQ(bar.ticks(), ticks);
}

TEST(LinkLabel, HoverColourWhileThePointerIsOverIt)
{
    client_test::app();
    QWidget parent;
    parent.resize(300, 100);
    CLinkLabel label(1234, &parent);
    label.setText(QStringLiteral("查看详细信息"));
    label.setGeometry(10, 10, 200, 30);
    // Called by hand once the text is set, because the tool tip checked next is the label's text.
    label.PreSubclassWindow();
    EXPECT_EQ(label.toolTip(), QStringLiteral("查看详细信息"));
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(label.text_colour(), CLinkLabel::kLinkColour);

    // Looks for one exact match anywhere in the label. Smoothed glyph edges blend with the
    // background, so testing a fixed pixel would depend on the font.
    auto has_colour = [&](std::uint32_t colour) {
        QImage image = render(label);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (pixel_colorref(image, x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(has_colour(CLinkLabel::kLinkColour));

    client_test::move_mouse(label, QPoint(5, 5));
    EXPECT_TRUE(label.hovering());
    EXPECT_EQ(label.text_colour(), sys_color(SysColor::Highlight));
    EXPECT_TRUE(has_colour(sys_color(SysColor::Highlight)));
    client_test::move_mouse(label, QPoint(250, 5)); // outside: the held mouse reports it
    EXPECT_FALSE(label.hovering());
    EXPECT_EQ(label.text_colour(), CLinkLabel::kLinkColour);

    // The arguments are the link, visited and hover colours. With the pointer away the visited
    // colour replaces the link colour; once it is back, the hover colour wins even over a visited
    // link.
    label.SetColours(0x00FF00, 0x0000FF, CLinkLabel::kSystemHover);
    label.set_visited(true);
    EXPECT_EQ(label.text_colour(), 0x0000FFu);
    label.SetColours(0x00FF00, 0x0000FF, 0x123456);
    client_test::move_mouse(label, QPoint(5, 5));
    EXPECT_EQ(label.text_colour(), 0x123456u);

    // A list and not a flag, so that a second signal from the same click would fail the comparison
    // too. The id is the one given to the constructor.
    std::vector<int> clicks;
    QObject::connect(&label, &CLinkLabel::clicked, [&](int id) { clicks.push_back(id); });
    client_test::click_mouse(label, QPoint(5, 5));
    EXPECT_EQ(clicks, std::vector<int> { 1234 });
}

// The label starts as 200 x 41 at (100, 50) and shrinks to its text, with the alignment deciding
// which edge stays where it was: the left one, the right one or, when centred, the middle.
TEST(LinkLabel, FitsItselfToItsText)
{
    client_test::app();
    QWidget parent;
    parent.resize(400, 200);
    const QString text = QStringLiteral("链接");
    struct Case
    {
        Qt::Alignment align;
        const char* name;
    };
    for (const Case& c :
         { Case { Qt::AlignLeft | Qt::AlignTop, "left" }, Case { Qt::AlignRight | Qt::AlignTop, "right" },
           Case { Qt::AlignHCenter | Qt::AlignVCenter, "centre" } }) {
        SCOPED_TRACE(c.name);
        CLinkLabel label(1, &parent);
        label.setText(text);
        label.setAlignment(c.align);
        label.setGeometry(100, 50, 200, 41);
        label.set_fit_to_text(true);
        label.set_underline(true);
        label.PreSubclassWindow();
        EXPECT_TRUE(label.font().underline());
        // Measured with the label's font after PreSubclassWindow() has applied the underline, so
        // the expected size comes from the font actually in use.
        const QSize size = QFontMetrics(label.font()).size(Qt::TextSingleLine, text);
        const QRect area = label.geometry();
        if (c.align & Qt::AlignRight) {
            // The right edge stays at 100 + 200 = 300. It is computed as left + width because
            // QRect::right() is one less than that.
            EXPECT_EQ(area.left() + area.width(), 300);
            EXPECT_EQ(area.width(), size.width());
        } else if (c.align & Qt::AlignHCenter) {
            // The same whole number is taken off both sides, so an odd difference leaves the label
            // one pixel wider than its text: for a text 27 wide, 173 / 2 = 86 and the width
            // becomes 28. The height below follows the same rule.
            const int shrink = (200 - size.width()) / 2;
            EXPECT_EQ(area.left(), 100 + shrink);
            EXPECT_EQ(area.width(), 200 - 2 * shrink);
        } else {
            EXPECT_EQ(area.left(), 100);
            EXPECT_EQ(area.width(), size.width());
        }
        if (c.align & Qt::AlignVCenter) {
            const int shrink = (41 - size.height()) / 2;
            EXPECT_EQ(area.top(), 50 + shrink);
            EXPECT_EQ(area.height(), 41 - 2 * shrink);
        } else {
            EXPECT_EQ(area.top(), 50);
            EXPECT_EQ(area.height(), size.height());
        }
    }
}

namespace {

// A bitmap whose every pixel differs, so that the tiling origin shows.
QPixmap numbered_bitmap(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(10 + 40 * x, 20 + 50 * y, 200));
    return QPixmap::fromImage(image);
}

// A shown splitter with two white panes, which it owns once they are added. Qt::Horizontal puts
// the panes side by side, so the bar between them is vertical.
struct SplitterFixture
{
    explicit SplitterFixture(Qt::Orientation orientation) : splitter(orientation)
    {
        splitter.addWidget(first = new QWidget);
        splitter.addWidget(second = new QWidget);
        for (QWidget* pane : { first, second }) {
            pane->setAutoFillBackground(true);
            QPalette palette = pane->palette();
            palette.setColor(QPalette::Window, Qt::white);
            pane->setPalette(palette);
        }
        splitter.resize(120, 90);
        splitter.show();
        // The handle gets its size from the layout, so tests must not read its geometry before
        // this. Index 1 is the handle between the two panes; Qt keeps handle 0 hidden.
        EXPECT_TRUE(
            client_test::wait_until([&] { return splitter.handle(1)->width() > 0; }, client_test::kSettleMs));
    }
    // Relative to the splitter, and so usable as it is on an image from render(splitter).
    QRect handle_rect() const { return splitter.handle(1)->geometry(); }

    CFlatSplitterWnd splitter;
    QWidget* first { nullptr };
    QWidget* second { nullptr };
};

} // namespace

TEST(FlatSplitter, BitmapBarsAreTiledFromTheSplittersOrigin)
{
    client_test::app();
    const QPixmap vertical = numbered_bitmap(4, 3);
    const QPixmap horizontal = numbered_bitmap(3, 4);
    const QImage vertical_image = vertical.toImage();
    const QImage horizontal_image = horizontal.toImage();
    for (auto orientation : { Qt::Horizontal, Qt::Vertical }) {
        SCOPED_TRACE(orientation == Qt::Horizontal ? "vertical bars" : "horizontal bars");
        SplitterFixture f(orientation);
        f.splitter.SetDrawStyle(CFlatSplitterWnd::kBitmaps);
        f.splitter.SetBarBitmaps(vertical, horizontal);
        const QImage image = render(f.splitter);
        const QRect bar = f.handle_rect();
        // Checked before the loops, which would compare nothing if the bar were empty.
        ASSERT_EQ(orientation == Qt::Horizontal ? bar.width() : bar.height(), CFlatSplitterWnd::kBarSize);
        const QImage& tile = orientation == Qt::Horizontal ? vertical_image : horizontal_image;
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            for (int x = bar.left(); x <= bar.right(); ++x)
                ASSERT_EQ(image.pixelColor(x, y), tile.pixelColor(x % tile.width(), y % tile.height()))
                    << x << "," << y;
        // No pane borders in this style: the outer border shows the splitter's own background.
        EXPECT_NE(pixel_colorref(image, 0, 40), sys_color(SysColor::BtnShadow));
    }

    // A 3-pixel bar at x = 250 over a 4-pixel bitmap starts from bitmap column 2.
    SplitterFixture f(Qt::Horizontal);
    f.splitter.SetDrawStyle(CFlatSplitterWnd::kBitmaps);
    f.splitter.SetBarBitmaps(vertical, horizontal);
    QImage canvas(260, 10, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    f.splitter.DrawBar(painter, QRect(250, 0, 3, 10));
    painter.end();
    EXPECT_EQ(canvas.pixelColor(250, 0), vertical_image.pixelColor(2, 0));
    EXPECT_EQ(canvas.pixelColor(251, 0), vertical_image.pixelColor(3, 0));
    // 252 % 4 = 0, so the tiling has wrapped to column 0 within the bar, while the row is 1 % 3 =
    // 1.
    EXPECT_EQ(canvas.pixelColor(252, 1), vertical_image.pixelColor(0, 1));
}

TEST(FlatSplitter, ThreeDimensionalAndSolidStylesFrameThePanes)
{
    client_test::app();
    // The expected colours for one style: the middle of the bar, and the dark top and left edges
    // of the sunken borders. The light edges are BtnHighlight in both styles.
    struct Case
    {
        int style;
        std::uint32_t bar;
        std::uint32_t top_left;
    };
    const Case cases[] = {
        { CFlatSplitterWnd::kThreeD, sys_color(SysColor::BtnFace), sys_color(SysColor::BtnShadow) },
        { CFlatSplitterWnd::kSolid, sys_color(SysColor::BtnShadow), sys_color(SysColor::GrayText) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        SplitterFixture f(Qt::Horizontal);
        f.splitter.SetDrawStyle(c.style);
        f.splitter.update();
        const QImage image = render(f.splitter);
        const QRect bar = f.handle_rect();
        const int y = bar.center().y();
        // The left pane's right border, the bar, the right pane's left border.
        EXPECT_EQ(pixel_colorref(image, bar.left(), y), sys_color(SysColor::BtnHighlight));
        // The handle's first and last columns belong to the pane borders, and QRect::right() is
        // itself the last column, so the loop covers just what lies between them.
        for (int x = bar.left() + 1; x < bar.right(); ++x)
            EXPECT_EQ(pixel_colorref(image, x, y), c.bar) << x;
        EXPECT_EQ(pixel_colorref(image, bar.right(), y), c.top_left);
        // The outer border: sunken, top-left dark, bottom-right light.
        EXPECT_EQ(pixel_colorref(image, 0, y), c.top_left);
        EXPECT_EQ(pixel_colorref(image, 10, 0), c.top_left);
        EXPECT_EQ(pixel_colorref(image, 10, image.height() - 1), sys_color(SysColor::BtnHighlight));
        EXPECT_EQ(pixel_colorref(image, image.width() - 1, y), sys_color(SysColor::BtnHighlight));
        // Inside the panes: the panes' own colour.
        EXPECT_EQ(pixel_colorref(image, 10, 10), rgb(255, 255, 255));
    }
    // An unknown style draws no bar at all.
    SplitterFixture f(Qt::Horizontal);
    f.splitter.SetDrawStyle(7);
    QImage canvas(10, 10, QImage::Format_ARGB32);
    canvas.fill(Qt::magenta);
    QPainter painter(&canvas);
    f.splitter.DrawBar(painter, QRect(0, 0, 5, 10));
    painter.end();
    // The point lies inside the rectangle given to DrawBar, so the fill colour surviving there
    // shows that nothing was painted.
    EXPECT_EQ(canvas.pixelColor(2, 2), QColor(Qt::magenta));
}
