/*
 * Paints single menu items onto small images and checks them pixel by pixel, together with the
 * code that measures them. A typical test builds an item record, points a paint request at it, and
 * passes the request to a helper that runs one painter on a magenta canvas and returns the canvas
 * for inspection. The system colour table is shared global state that decides the painter as well
 * as the colours, so the fixture resets it around its tests. The last two tests go through a
 * loaded menu instead, first by direct calls and then by rendering its Qt widget.
 */
#include "client/IconMenuPainter.h"
#include "TestApp.h"
#include "client/CIconMenu.h"
#include "client/COffscreenDC.h"
#include "client/Drawing.h"
#include "client/MenuResources.h"
#include "client/SystemColors.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <array>

using namespace client;

namespace {

// The literal coordinates in the tests follow from this 16 x 15 cell: the text starts at W + 9 =
// 25, and the box around an icon is W + 4 by H + 4, that is 20 x 19. Another size here means
// working them out again.
constexpr int W = 16;
constexpr int H = 15;
// A pixel still magenta was not painted. Its grey value is 127, above the limit of 96 in
// Canvas::ink, so bare background does not count as text.
constexpr std::uint32_t kMagenta = 0xFF00FF;

QColor c(std::uint32_t colorref)
{
    return to_qcolor(colorref);
}
QColor sys(SysColor which)
{
    return c(sys_color(which));
}

IconMenuItem item(const char16_t* text, std::uint32_t flags = mf::kOwnerDraw, std::uintptr_t command = 5)
{
    IconMenuItem record;
    record.text = text;
    record.flags = flags;
    record.command_id = command;
    return record;
}

IconMenuItem separator()
{
    // 0x900 is also the flag word CIconMenu gives a separator it appends itself, as IconMenuTest
    // checks, so the painters see the same record here as in a real menu.
    return item(u"", 0x900, 0);
}

IconMenuItem with_icon(const char16_t* text)
{
    IconMenuItem record = item(text);
    QImage icon(W, W, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the cell is cleared before the opaque 4 x 4 square is
    // set. The square sits away from the edges, which lets a test tell where the cell was placed
    // and whether it moved by one pixel.
    icon.fill(Qt::transparent);
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            icon.setPixel(x, y, qRgb(200, 0, 0));
    record.images.push_back(QPixmap::fromImage(icon));
    record.image_index = 0;
    record.icon_resource = 0;
    return record;
}

// RGB32 has no transparency, so a colour painted opaquely reads back unchanged and can be compared
// for equality.
struct Canvas
{
    QImage image;
    explicit Canvas(int width, int height) : image(width, height, QImage::Format_RGB32)
    {
        image.fill(c(kMagenta));
    }
    QColor at(int x, int y) const { return image.pixelColor(x, y); }
    // Pixels darker than mid grey in a rectangle: the ink of black text.
    int ink(int left, int top, int right, int bottom) const
    {
        // Right and bottom are exclusive, as in WinRect. The limit of 96 lies below the grey 0x80
        // (128) of disabled text, so a greyed item gives a count of 0 where a normal one gives its
        // letters.
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (qGray(image.pixel(x, y)) < 96)
                    ++count;
        return count;
    }
    int ink_of(QColor colour, int left, int top, int right, int bottom) const
    {
        // Counts exact matches, so the blended edge pixels of smoothed letters are left out. That
        // is why the text checks ask for more than 5 pixels and not for a fixed number.
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (image.pixelColor(x, y) == colour)
                    ++count;
        return count;
    }
};

MenuPaintRequest request(const IconMenuItem& record, WinRect rect)
{
    MenuPaintRequest rq;
    rq.rect = rect;
    // The request keeps the address of the record, so the record must outlive it. Pass a named
    // variable if the request is used beyond the same expression.
    rq.record = &record;
    rq.icon_width = W;
    rq.icon_height = H;
    return rq;
}

// The painter is a template parameter so that flat, classic and the library's paint_flat_item can
// be passed as they are. A test whose item is wider than 120 pixels must pass the width too, or
// the canvas cuts the item off.
template <typename Paint>
Canvas paint(const MenuPaintRequest& rq, Paint painter_function, int width = 120, int height = 40)
{
    Canvas canvas(width, height);
    QPainter p(&canvas.image);
    painter_function(p, rq);
    return canvas;
}

void flat(QPainter& p, const MenuPaintRequest& rq)
{
    // Goes through the function that chooses the painter. With false here the choice rests on the
    // colours: the default table gives the flat look, the classic table gives the classic one. To
    // get the flat painter under classic colours, call paint_flat_item directly.
    draw_menu_item(p, rq, false);
}
void classic(QPainter& p, const MenuPaintRequest& rq)
{
    // Skips the choice, so the classic painter runs whatever the colour table holds.
    paint_classic_item(p, rq);
}

// Within this namespace the fixture's name hides the type client::MenuPainter, which is why the
// test of the choice writes that one with its namespace.
class MenuPainter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before pixmaps and fonts are used, so this comes first.
        client_test::app();
        set_system_colors(kDefaultSystemColors);
    }
    // Several tests end with the classic table still set; without this reset it would leak into
    // tests outside the fixture.
    void TearDown() override { set_system_colors(kDefaultSystemColors); }
};

TEST(BlendToWhite, Cases)
{
    struct Case
    {
        std::uint32_t colour;
        double f;
        std::uint32_t expected;
    };
    // A channel moves towards 255 by the fraction f and is cut, not rounded: 0x80 at 0.55 gives
    // 128 + 127 * 0.55 = 197.85, hence 197 = 0xC5. In the last case 197 + 58 * 0.7 = 237.6 becomes
    // 237. A fraction outside 0 to 1 returns the colour as it came, while exactly 1.0 is still
    // valid and gives white.
    const std::array<Case, 6> cases { {
        { 0x808080, 0.55, 0xC5C5C5 },
        { 0x123456, 0.0, 0x123456 },
        { 0x123456, 1.5, 0x123456 },
        { 0x123456, -0.2, 0x123456 },
        { 0x000000, 1.0, 0xFFFFFF },
        { make_colorref(49, 106, 197), 0.7, make_colorref(193, 210, 237) },
    } };
    for (const Case& k : cases)
        EXPECT_EQ(BlendToWhite(k.colour, k.f), k.expected) << std::hex << k.colour << " " << k.f;
}

TEST_F(MenuPainter, ChoiceFollowsPaletteAndColours)
{
    // A true first argument forces the classic painter; otherwise the second decides, so one of
    // the four combinations is flat.
    EXPECT_EQ(choose_menu_painter(true, true), client::MenuPainter::Classic);
    EXPECT_EQ(choose_menu_painter(true, false), client::MenuPainter::Classic);
    EXPECT_EQ(choose_menu_painter(false, true), client::MenuPainter::Flat);
    EXPECT_EQ(choose_menu_painter(false, false), client::MenuPainter::Classic);
    EXPECT_TRUE(menu_colours_differ(true));
    // With this table the compared colours are equal. This is what turns the later flat() calls
    // into classic painting.
    set_system_colors(kClassicSystemColors);
    EXPECT_FALSE(menu_colours_differ(true));
}

TEST_F(MenuPainter, CellGeometryCentresTallItemsOnly)
{
    // The box is 19 high, so in a row of 30 it moves down by (30 - 19) / 2 = 5, rounded down. The
    // frame lies one pixel inside the box on each side.
    const MenuCell tall = menu_cell({ 0, 0, 100, 30 }, W, H);
    EXPECT_EQ(tall.dy, 5);
    EXPECT_EQ(tall.frame, (WinRect { 1, 6, 19, 23 }));
    EXPECT_EQ(tall.box, (WinRect { 0, 5, 20, 24 }));
    EXPECT_EQ(tall.text_left, 25);
    // A row of 16 is lower than the box. The shift stays at 0 instead of turning negative, which
    // would put the cell above the item.
    EXPECT_EQ(menu_cell({ 0, 0, 100, 16 }, W, H).dy, 0);
    EXPECT_EQ(menu_cell({ 0, 0, 100, 19 }, W, H).dy, 0);
}

TEST_F(MenuPainter, MeasureUsesTheNormalFontAndTheMenuLine)
{
    const IconMenuItem open = item(u"Open");
    const QSize size = measure_menu_item(open, W, H);
    // The width is the text plus 33 pixels for W = 16. The measuring function gets no default
    // flag, so a bold default item is measured in the normal font as well.
    EXPECT_EQ(size.width(), QFontMetrics(menu_font()).horizontalAdvance("Open") + 2 * W + 1);
    EXPECT_EQ(size.height(), kMenuLineHeight);
    // A tall icon raises the row to its own height plus 4, here 30 + 4 = 34; a low one leaves it
    // at the menu line.
    EXPECT_EQ(measure_menu_item(open, W, 30).height(), 34);
    // A separator reports width 0 and so cannot widen a menu.
    EXPECT_EQ(measure_menu_item(separator(), W, H), QSize(0, 9));
}

TEST_F(MenuPainter, SeparatorsFlatWithStripClassicOnlyTheLine)
{
    const IconMenuItem sep = separator();
    // In a row of 9 the shadow line falls on y = 4 and the highlight line on y = 5, with plain
    // background above and below. The strip covers columns 0 to 20, the gap 21 to 24, and the line
    // runs from column 25 to the right edge.
    const Canvas f = paint(request(sep, { 0, 0, 120, 9 }), flat);
    EXPECT_EQ(f.at(10, 4), sys(SysColor::BtnFace)); // the strip
    EXPECT_EQ(f.at(20, 4), sys(SysColor::BtnFace));
    EXPECT_EQ(f.at(22, 4), sys(SysColor::Menu)); // gap of 4 right of the strip
    EXPECT_EQ(f.at(24, 4), sys(SysColor::Menu));
    EXPECT_EQ(f.at(25, 4), sys(SysColor::BtnShadow));
    EXPECT_EQ(f.at(119, 4), sys(SysColor::BtnShadow));
    EXPECT_EQ(f.at(60, 5), sys(SysColor::BtnHighlight));
    EXPECT_EQ(f.at(60, 3), sys(SysColor::Menu));
    EXPECT_EQ(f.at(60, 6), sys(SysColor::Menu));

    set_system_colors(kClassicSystemColors);
    const Canvas k = paint(request(sep, { 0, 0, 120, 9 }), flat); // equal colours: classic
    // The classic line starts at column 0, since there is no strip to keep clear of.
    EXPECT_EQ(k.at(0, 4), sys(SysColor::BtnShadow));
    EXPECT_EQ(k.at(119, 5), sys(SysColor::BtnHighlight));
    EXPECT_EQ(k.at(10, 3), sys(SysColor::BtnFace));
    EXPECT_EQ(k.at(10, 8), sys(SysColor::BtnFace));
}

TEST_F(MenuPainter, FlatSelectionIsALightFramedBar)
{
    const IconMenuItem open = item(u"Open");
    MenuPaintRequest rq = request(open, { 0, 0, 120, 19 });
    const Canvas plain = paint(rq, flat);
    EXPECT_EQ(plain.at(10, 10), sys(SysColor::BtnFace));
    EXPECT_EQ(plain.at(100, 10), sys(SysColor::Menu));
    EXPECT_GT(plain.ink(25, 1, 120, 18), 10);
    // The record has no icon, so the strip must hold no dark pixel.
    EXPECT_EQ(plain.ink(0, 0, 24, 19), 0);

    rq.selected = true;
    const Canvas selected = paint(rq, flat);
    const QColor bar = c(BlendToWhite(sys_color(SysColor::Highlight), 0.7));
    EXPECT_EQ(selected.at(0, 0), sys(SysColor::Highlight));
    // The rectangle's right and bottom are exclusive, so (119, 18) is the last pixel of a 120 x 19
    // item: the frame reaches the very corner.
    EXPECT_EQ(selected.at(119, 18), sys(SysColor::Highlight));
    EXPECT_EQ(selected.at(10, 10), bar);
    // The bar has the same colour over the strip and the text area, so the strip disappears under
    // a selection.
    EXPECT_EQ(selected.at(100, 10), bar);
    EXPECT_GT(selected.ink(25, 1, 120, 18), 10); // text stays in the menu text colour
}

TEST_F(MenuPainter, GreySelectedItemsFlatUnselectedClassicKeepsTheBar)
{
    const IconMenuItem call = item(u"Call");
    MenuPaintRequest rq = request(call, { 0, 0, 120, 19 });
    rq.selected = true;
    rq.grayed = true;
    const Canvas f = paint(rq, flat);
    // Strip and background look as in an unselected item: the flat painter lets the grey state win
    // over the selection.
    EXPECT_EQ(f.at(10, 10), sys(SysColor::BtnFace));
    EXPECT_EQ(f.at(100, 10), sys(SysColor::Menu));
    EXPECT_GT(f.ink_of(QColor(0x80, 0x80, 0x80), 25, 1, 120, 18), 5);
    EXPECT_EQ(f.ink(25, 1, 120, 18), 0);

    set_system_colors(kClassicSystemColors);
    const Canvas k = paint(rq, classic);
    EXPECT_EQ(k.at(10, 10), sys(SysColor::Highlight));
    EXPECT_EQ(k.at(100, 17), sys(SysColor::Highlight));
    // The text is written in the back colour on the bar.
    EXPECT_GT(k.ink_of(sys(SysColor::BtnFace), 25, 1, 120, 18), 5);

    rq.selected = false;
    const Canvas embossed = paint(rq, classic);
    EXPECT_GT(embossed.ink_of(QColor(0x80, 0x80, 0x80), 25, 1, 120, 18), 5);
    // The light copy of the text lies one pixel right of and below the grey one, so the searched
    // rectangle is moved by (1, 1).
    EXPECT_GT(embossed.ink_of(sys(SysColor::BtnHighlight), 26, 2, 120, 19), 5);
}

TEST_F(MenuPainter, CheckMarksAreSevenColumnsOfThree)
{
    const IconMenuItem checked = item(u"Sound");
    MenuPaintRequest rq = request(checked, { 0, 0, 120, 19 });
    rq.checked = true;
    const Canvas f = paint(rq, flat);
    // Flat box (2, 2, 18, 18): the check at (left + 5, top + 4).
    const QColor box_fill = c(BlendToWhite(sys_color(SysColor::Highlight), 0.85));
    EXPECT_EQ(f.at(2, 2), sys(SysColor::Highlight));
    EXPECT_EQ(f.at(17, 17), sys(SysColor::Highlight));
    // First row of the three-pixel stroke in each column, counted from the top of the mark. The
    // mark starts at (7, 6), so column 0 fills y = 8 to 10, column 2, the lowest, y = 10 to 12,
    // and column 6 y = 6 to 8. The loop also visits rows outside the strokes, so a stray pixel
    // fails too.
    constexpr std::array<int, 7> kStart { 2, 3, 4, 3, 2, 1, 0 };
    for (int i = 0; i < 7; ++i)
        for (int y = 5; y < 16; ++y) {
            const bool on =
                y >= 6 + kStart[static_cast<std::size_t>(i)] && y < 9 + kStart[static_cast<std::size_t>(i)];
            EXPECT_EQ(f.at(7 + i, y), on ? sys(SysColor::MenuText) : box_fill) << i << "," << y;
        }
    // Column 14 is the first one right of the mark, which shows that it is seven columns wide and
    // no more.
    EXPECT_EQ(f.at(14, 8), box_fill);

    set_system_colors(kClassicSystemColors);
    const Canvas k = paint(rq, classic);
    // Classic box (1, 2, 17, 17) sunken, the check at (left + 4, top + 4).
    EXPECT_EQ(k.at(1, 2), sys(SysColor::BtnShadow));
    // A sunken edge is dark at the top left and light at the bottom right. Here the mark starts at
    // (5, 6), so its first column begins at y = 8 and its last, x = 11, at y = 6.
    EXPECT_EQ(k.at(16, 16), sys(SysColor::BtnHighlight));
    EXPECT_EQ(k.at(5, 8), sys(SysColor::MenuText));
    EXPECT_EQ(k.at(5, 7), sys(SysColor::Light3D));
    EXPECT_EQ(k.at(11, 6), sys(SysColor::MenuText));

    // With this flag set beside checked, a round dot replaces the check in the same box.
    rq.checked_bitmap = true;
    const Canvas dot = paint(rq, classic);
    EXPECT_EQ(dot.at(9, 9), sys(SysColor::MenuText)); // dot (6, 6)-(12, 12)
    EXPECT_EQ(dot.at(13, 9), sys(SysColor::Light3D));
}

TEST_F(MenuPainter, DefaultCommandIsBoldAndTabPartIsRightAligned)
{
    const IconMenuItem details = item(u"Details");
    MenuPaintRequest rq = request(details, { 0, 0, 140, 19 });
    const int normal = paint(rq, flat, 140).ink(25, 1, 140, 18);
    rq.is_default = true;
    const int bold = paint(rq, flat, 140).ink(25, 1, 140, 18);
    // Asks for over an eighth more ink, so that a chance difference of a few pixels does not pass
    // for bold.
    EXPECT_GT(bold, normal + normal / 8);

    const IconMenuItem open = item(u"Open\tCtrl+O");
    const Canvas t = paint(request(open, { 0, 0, 140, 19 }), flat, 140);
    int rightmost = -1;
    for (int x = 0; x < 140; ++x)
        if (t.ink(x, 1, x + 1, 18) > 0)
            rightmost = x;
    // The part after the tab ends W pixels before the right edge, so its last possible column is
    // 140 - 16 - 1 = 123. The lower bound of 120 leaves room for the blank margin of the last
    // letter.
    EXPECT_LE(rightmost, 140 - W - 1);
    EXPECT_GE(rightmost, 140 - W - 4);
    EXPECT_GT(t.ink(25, 1, 60, 18), 10); // "Open" at the text start
    EXPECT_EQ(t.ink(70, 1, 80, 18), 0);  // nothing in between
}

TEST_F(MenuPainter, IconsSitInTheCentredCellAndGreyIconsAreEmbossed)
{
    const IconMenuItem icon = with_icon(u"Me");
    MenuPaintRequest rq = request(icon, { 0, 0, 120, 30 });
    const Canvas f = paint(rq, flat);
    // Flat icons at (L + 3, T + dy + 2) with dy 5: the square (4..7) lands at (7..10, 11..14).
    EXPECT_EQ(f.at(7, 11), QColor(200, 0, 0));
    EXPECT_EQ(f.at(10, 14), QColor(200, 0, 0));
    EXPECT_NE(f.at(7, 10), QColor(200, 0, 0));
    // Above the shifted cell the strip goes on: only the icon is centred, the background fills the
    // full height.
    EXPECT_EQ(f.at(3, 3), sys(SysColor::BtnFace));

    rq.grayed = true;
    const Canvas g = paint(rq, flat);
    // Grey icons at (L + 2, T + dy + 2): shape in shadow, highlight one to the right and below.
    for (int y = 11; y < 15; ++y)
        for (int x = 6; x < 10; ++x)
            EXPECT_EQ(g.at(x, y), sys(SysColor::BtnShadow)) << x << "," << y;
    // The light copy covers (7..10, 12..15). The loop found shadow in the overlap as well, so the
    // shadow copy must be drawn last.
    EXPECT_EQ(g.at(10, 12), sys(SysColor::BtnHighlight));
    EXPECT_EQ(g.at(7, 15), sys(SysColor::BtnHighlight));
    EXPECT_EQ(g.at(5, 11), sys(SysColor::BtnFace));
    EXPECT_EQ(g.at(10, 10), sys(SysColor::BtnFace));
}

TEST_F(MenuPainter, FlatWithEqualColoursUsesItsBlends)
{
    set_system_colors(kClassicSystemColors);
    const IconMenuItem call = item(u"Call");
    MenuPaintRequest rq = request(call, { 0, 0, 120, 19 });
    // Calls the flat painter directly, because with these colours flat() would choose the classic
    // one. Strip, background and bar then come from blends; the bar uses 0.85, not the 0.7 it has
    // with the default colours.
    const Canvas plain = paint(rq, paint_flat_item);
    EXPECT_EQ(plain.at(10, 10), c(BlendToWhite(sys_color(SysColor::BtnFace), 0.35)));
    EXPECT_EQ(plain.at(100, 10), QColor(255, 255, 255));
    rq.selected = true;
    EXPECT_EQ(paint(rq, paint_flat_item).at(60, 10), c(BlendToWhite(sys_color(SysColor::Highlight), 0.85)));
    rq.grayed = true;
    // The item is still selected here, yet the text is grey: 0x808080 at 0.55 gives 0xC5C5C5.
    EXPECT_GT(paint(rq, paint_flat_item).ink_of(c(BlendToWhite(0x808080, 0.55)), 25, 1, 120, 18), 5);
}

// What is drawn on the off-screen surface reaches the target in one piece when the surface goes,
// only within its rectangle; undrawn pixels leave the target as it was.
TEST_F(MenuPainter, OffscreenSurfaceCopiesItsRectangleWhenItGoes)
{
    Canvas target(20, 10);
    {
        QPainter p(&target.image);
        {
            COffscreenDC surface(p, QRect(5, 2, 10, 6));
            // In the target's coordinates, beyond the rectangle too; its left four columns stay undrawn.
            surface.painter().fillRect(QRect(9, 0, 20, 10), Qt::green);
            // The surface still lives, so the target must be untouched. The inner braces end its
            // life while the painter p is still active, which the copy needs.
            EXPECT_EQ(target.at(10, 4), c(kMagenta));
        }
        // An empty rectangle gives a surface whose painter is not active, and its destructor must
        // cope with having nothing to copy.
        COffscreenDC empty(p, QRect(0, 0, 0, 5));
        EXPECT_FALSE(empty.painter().isActive());
    }
    // The surface covers x 5 to 14 and y 2 to 7; the fill starts at x = 9, which leaves 6 columns
    // by 6 rows.
    EXPECT_EQ(target.ink_of(QColor(Qt::green), 0, 0, 20, 10), 6 * 6);
    EXPECT_EQ(target.at(10, 4), QColor(Qt::green));
    EXPECT_EQ(target.at(14, 7), QColor(Qt::green));
    EXPECT_EQ(target.at(6, 4), c(kMagenta)); // left undrawn
    EXPECT_EQ(target.at(4, 4), c(kMagenta));
    EXPECT_EQ(target.at(10, 8), c(kMagenta));
}

// A row of trailing images: measured after the text, drawn by the classic painter only, right of
// the whole text in the item's font, each the first image's size apart by the row spacing.
TEST_F(MenuPainter, TrailingImagesFollowTheTextInTheClassicPainter)
{
    QImage cell(6, 5, QImage::Format_ARGB32);
    cell.fill(qRgb(0, 0, 200));
    const QList<QPixmap> row_images { QPixmap::fromImage(cell), QPixmap::fromImage(cell),
                                      QPixmap::fromImage(cell) };
    IconMenuItem open = item(u"Open");
    const int plain_width = measure_menu_item(open, W, H).width();
    // The 3 is the space before the first image and the last 2 the gap between two images. Three
    // images of 6 with two gaps add 18 + 4 + 3 = 25 to the width.
    open.trailing = { &row_images, 3, 1, 2 };
    EXPECT_EQ(measure_menu_item(open, W, H).width(), plain_width + 6 * 3 + 2 * 2 + 3);
    open.trailing.images = nullptr;
    // Without a list, or with an empty one, the leading space is dropped too. The record holds a
    // pointer to the list, so the list must stay alive as long as the record is measured or
    // painted.
    EXPECT_EQ(measure_menu_item(open, W, H).width(), plain_width);
    const QList<QPixmap> none;
    open.trailing.images = &none;
    EXPECT_EQ(measure_menu_item(open, W, H).width(), plain_width);

    open.trailing = { &row_images, 3, 1, 2 };
    set_system_colors(kClassicSystemColors);
    MenuPaintRequest rq = request(open, { 0, 0, 140, 30 }); // dy 5
    const Canvas k = paint(rq, classic, 140);
    QSize text;
    GetTextExtentInFont(text, menu_font(), std::u16string_view(u"Open"));
    // Start of the text, width of the text, then the leading space; the images start there on the
    // row shifted by dy = 5.
    const int x0 = W + 9 + text.width() + 3;
    const int y0 = 5 + 1 + 2;
    const QColor blue(0, 0, 200);
    for (int i = 0; i < 3; ++i) {
        const int x = x0 + i * (6 + 2);
        EXPECT_EQ(k.at(x, y0), blue) << i;
        EXPECT_EQ(k.at(x + 5, y0 + 4), blue) << i;
        EXPECT_NE(k.at(x + 6, y0), blue) << i;
        EXPECT_NE(k.at(x, y0 - 1), blue) << i;
    }
    // The exact total shows that no blue lies anywhere else and that no image is cut or scaled.
    EXPECT_EQ(k.ink_of(blue, 0, 0, 140, 30), 3 * 6 * 5);

    // A grey item embosses them: shadow where the image is, highlight one pixel right and below.
    rq.grayed = true;
    const Canvas g = paint(rq, classic, 140);
    EXPECT_EQ(g.ink_of(blue, 0, 0, 140, 30), 0);
    EXPECT_EQ(g.at(x0, y0), sys(SysColor::BtnShadow));
    // Last pixel of the first image's light copy. It is outside the shadow copy and, thanks to the
    // gap of 2, still left of the second image.
    EXPECT_EQ(g.at(x0 + 6, y0 + 5), sys(SysColor::BtnHighlight));

    // The flat painter draws none.
    set_system_colors(kDefaultSystemColors);
    rq.grayed = false;
    EXPECT_EQ(paint(rq, flat, 140).ink_of(blue, 0, 0, 140, 30), 0);
}

// The menu measures and paints its items with its own icon size, default command and grey text
// colour, whatever the request brings.
TEST_F(MenuPainter, TheMenuMeasuresAndDrawsItsItems)
{
    CIconMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMenuPlayer));
    // The loaded menu is an outer level whose item 0 is the popup; the actual entries are one
    // level down.
    CIconMenu* items = menu.GetSubMenu(0);
    items->SetDefaultItem(kCmdPlayerDetails);
    const IconMenuItem& details = *items->items()[2];
    ASSERT_EQ(details.command_id, kCmdPlayerDetails);
    EXPECT_EQ(items->MeasureItem(details),
              measure_menu_item(details, items->icon_width(), items->icon_height()));

    MenuPaintRequest rq;
    rq.rect = { 0, 0, 140, 19 };
    rq.record = &details;
    rq.icon_width = 40; // replaced by the menu's
    Canvas drawn(140, 19);
    {
        QPainter p(&drawn.image);
        items->DrawItem(p, rq);
    }
    // These are the values the menu must have put in by itself for the two images to be equal.
    rq.icon_width = W;
    rq.icon_height = H;
    rq.is_default = true;
    const Canvas bold = paint(rq, flat, 140, 19);
    EXPECT_EQ(drawn.image, bold.image);
    rq.is_default = false;
    // Counter-check: without the default flag the images differ, so the comparison above does
    // notice a missing bold font.
    EXPECT_NE(paint(rq, flat, 140, 19).image, bold.image);

    // Trailing images set through the menu widen its item.
    QImage cell(6, 5, QImage::Format_ARGB32);
    cell.fill(qRgb(0, 0, 200));
    const QList<QPixmap> row_images { QPixmap::fromImage(cell), QPixmap::fromImage(cell) };
    QMenu* widget = items->menu();
    // The style takes part in the size hint, so the widget is polished before the first reading;
    // otherwise the two readings might not be comparable.
    widget->ensurePolished();
    const int before = widget->sizeHint().width();
    const int plain_width = items->MeasureItem(details).width();
    EXPECT_FALSE(items->SetItemTrailingImages(4711, { &row_images }, mf::kByCommand));
    ASSERT_TRUE(items->SetItemTrailingImages(kCmdPlayerDetails, { &row_images }, mf::kByCommand));
    // The reference taken earlier still shows the change, so the record is updated in place. Two
    // images add 12, and the default spacings 8 more.
    EXPECT_EQ(items->MeasureItem(details).width(), plain_width + 2 * 6 + 4 + 4);
    // Qt must have dropped its earlier size hint, or the popup would keep the old width.
    EXPECT_GT(widget->sizeHint().width(), before);
}

// The whole player menu through its QMenu and style: sizes, strip, separators and the bold default.
TEST_F(MenuPainter, PlayerMenuRendersThroughTheStyle)
{
    CIconMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMenuPlayer));
    CIconMenu* items = menu.GetSubMenu(0);
    items->SetDefaultItem(kCmdPlayerDetails);
    items->EnableMenuItem(kCmdCallPlayer, mf::kGrayed);
    QMenu* widget = items->menu();
    widget->ensurePolished();
    // The menu is not shown, so it gets its size here; the item rectangles and the image below
    // depend on it.
    widget->adjustSize();
    const QList<QAction*> actions = widget->actions();
    EXPECT_EQ(widget->actionGeometry(actions[0]).height(), kMenuLineHeight);
    EXPECT_EQ(widget->actionGeometry(actions[1]).height(), kMenuLineHeight >> 1);
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    widget->render(&image);

    const QRect name = widget->actionGeometry(actions[0]);
    const QRect sep = widget->actionGeometry(actions[1]);
    const QRect details = widget->actionGeometry(actions[2]);
    const QRect call = widget->actionGeometry(actions[10]);
    EXPECT_EQ(image.pixelColor(0, 0), sys(SysColor::BtnShadow)); // the menu frame
    EXPECT_EQ(image.pixelColor(name.left() + 5, name.center().y()), sys(SysColor::BtnFace));
    EXPECT_EQ(image.pixelColor(name.right() - 2, name.center().y()), sys(SysColor::Menu));
    // W + 9 = 25 is the first column of the separator line, as in the direct painter test.
    EXPECT_EQ(image.pixelColor(sep.left() + W + 9, sep.top() + 4), sys(SysColor::BtnShadow));
    EXPECT_EQ(image.pixelColor(sep.left() + W + 9, sep.top() + 5), sys(SysColor::BtnHighlight));
    // Serves just to lend its counting methods to the rendered image; the size given here is
    // replaced with it.
    Canvas rendered(1, 1);
    rendered.image = image;
    const int bold = rendered.ink(details.left() + 25, details.top(), details.right(), details.bottom());
    EXPECT_GT(bold, 0);
    // Counting starts at the text, and grey letters are lighter than the ink limit, so a disabled
    // item gives 0.
    EXPECT_EQ(rendered.ink(call.left() + 25, call.top(), call.right(), call.bottom()), 0);
    EXPECT_GT(
        rendered.ink_of(QColor(0x80, 0x80, 0x80), call.left() + 25, call.top(), call.right(), call.bottom()),
        5);
}

} // namespace
