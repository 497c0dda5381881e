/*
 * Measures and draws one item of an icon menu in a classic or a flat look. draw_menu_item picks
 * the look from the device and the system colours. Both painters lay the background first, take
 * the geometry from menu_cell, then draw the icon cell, the check mark and the text over it, so
 * each step relies on what the earlier ones covered. Rectangles have their right and bottom edges
 * outside, and colours keep red in the lowest byte. Nothing is stored between calls: the request,
 * its record and the system colours decide the look.
 */
#include "client/IconMenuPainter.h"

#include "client/COffscreenDC.h"
#include "client/Drawing.h"
#include "client/MenuFlags.h"
#include "client/SystemColors.h"

#include <QFontMetrics>
#include <QImage>
#include <algorithm>
#include <array>
#include <vector>

namespace client {

namespace {

// The painters' fixed switches: the flat painter draws when the colours differ and never when
// they are equal.
constexpr bool kFlatWhenColoursDiffer = true;
constexpr bool kFlatWhenColoursEqual = false;

// The blend factors are the share of the way to white that BlendToWhite moves a colour: 0 would
// keep it, 1 gives white.
constexpr double kStripBlend = 0.35;
constexpr double kSelectionBlendDiffer = 0.7;
constexpr double kSelectionBlendEqual = 0.85;
constexpr double kCheckBlend = 0.85;
constexpr double kDisabledTextBlend = 0.55;

constexpr int kHeavyWeight = 700;

// Since right and bottom lie outside, the plain differences are the size: { 10, 20, 110, 42 }
// becomes 100 by 22 pixels.
QRect qrect(const WinRect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// An empty or inverted rectangle draws nothing, so callers can pass computed edges unchecked.
void fill(QPainter& p, const WinRect& r, std::uint32_t colour)
{
    if (r.right > r.left && r.bottom > r.top)
        p.fillRect(qrect(r), to_qcolor(colour));
}

void fill_run(QPainter& p, int x, int y, int width, int height, std::uint32_t colour)
{
    if (width > 0 && height > 0)
        p.fillRect(QRect(x, y, width, height), to_qcolor(colour));
}

// A one-pixel frame: top and left in one colour, right and bottom in the other.
void frame_3d(QPainter& p, const WinRect& r, std::uint32_t top_left, std::uint32_t bottom_right)
{
    const int cx = r.right - r.left;
    const int cy = r.bottom - r.top;
    fill_run(p, r.left, r.top, cx - 1, 1, top_left);
    fill_run(p, r.left, r.top, 1, cy - 1, top_left);
    // The right and bottom runs have full length and the other two stop one pixel short, so the
    // top right and bottom left corners take the second colour. In a 10 by 10 frame the top run
    // covers columns 0 to 8 and the right run column 9.
    fill_run(p, r.right - 1, r.top, 1, cy, bottom_right);
    fill_run(p, r.left, r.bottom - 1, cx, 1, bottom_right);
}

void frame(QPainter& p, const WinRect& r, std::uint32_t colour)
{
    frame_3d(p, r, colour, colour);
}

// An etched line along the top of the rectangle: shadow above highlight.
void etched_top(QPainter& p, const WinRect& r)
{
    fill_run(p, r.left, r.top, r.right - r.left, 1, sys_color(SysColor::BtnShadow));
    fill_run(p, r.left, r.top + 1, r.right - r.left, 1, sys_color(SysColor::BtnHighlight));
}

QFont item_font(bool bold)
{
    QFont font = menu_font();
    if (bold)
        font.setWeight(static_cast<QFont::Weight>(kHeavyWeight));
    return font;
}

struct TextParts
{
    QString left;
    QString right;
    // Kept apart from `right`, which may be empty after a tab: the text rectangle is narrowed for
    // the tab itself.
    bool has_tab { false };
};

// Cuts at the first and the last tab, so text between two tabs is not drawn: "Open", tab, "x",
// tab, "Ctrl+O" gives "Open" and "Ctrl+O". Without a tab the whole text is the left part.
TextParts split_text(const std::u16string& text)
{
    const QString whole = QString::fromStdU16String(text);
    const qsizetype first = whole.indexOf(u'\t');
    if (first < 0)
        return { whole, {}, false };
    const qsizetype last = whole.lastIndexOf(u'\t');
    return { whole.left(first), whole.mid(last + 1), true };
}

constexpr int kLeftTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
constexpr int kRightTextFlags = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;

// Both parts are drawn into the same rectangle, one to each edge, so they stay apart only if the
// item is wide enough for both.
void draw_parts(QPainter& p, const WinRect& r, const TextParts& parts, std::uint32_t colour)
{
    p.setPen(to_qcolor(colour));
    p.drawText(qrect(r), kLeftTextFlags, parts.left);
    if (parts.has_tab)
        p.drawText(qrect(r), kRightTextFlags, parts.right);
}

WinRect text_rect(const MenuPaintRequest& rq, const MenuCell& cell, const TextParts& parts)
{
    WinRect r { cell.text_left, rq.rect.top + 1, rq.rect.right, rq.rect.bottom - 1 };
    // A right-aligned part ends one icon width before the item's edge: in an item from 0 to 200
    // with icons of 16 it ends at 184.
    if (parts.has_tab)
        r.right -= rq.icon_width;
    return r;
}

void draw_icon(QPainter& p, const IconMenuItem& record, int x, int y)
{
    if (const QPixmap* icon = record.icon())
        p.drawPixmap(x, y, *icon);
}

// What the item shows in its icon cell.
struct ItemFlags
{
    bool has_icon { false };
    bool selected_icon { false };
    bool disabled_icon { false };
    bool any() const { return has_icon || selected_icon || disabled_icon; }
};

// Goes by the icon source, not by whether a pixmap is there: 0, an icon copied from an image list,
// counts as an icon. Selected and disabled exclude each other, as a grey item does not get the
// selected look.
ItemFlags item_flags(const MenuPaintRequest& rq)
{
    ItemFlags flags;
    if (rq.record->icon_resource != -1) {
        flags.has_icon = true;
        flags.selected_icon = rq.selected && !rq.grayed;
        flags.disabled_icon = rq.grayed;
    }
    return flags;
}

// An item with an icon shows its check through the look of the icon cell instead, so the separate
// mark is left to items without one.
bool wants_check_mark(const MenuPaintRequest& rq)
{
    return rq.record->icon_resource < 0 && rq.checked;
}

bool is_separator(const IconMenuItem& record)
{
    return (record.flags & mf::kSeparator) != 0;
}

// Draws the cell in one of three looks: embossed for a grey item, raised for a selected one, flat
// for the rest. A checked item is sunken instead, by swapping the two edge colours. The edges
// appear only with the new shell.
void classic_icon_cell(QPainter& p, const MenuPaintRequest& rq, const MenuCell& cell, std::uint32_t back)
{
    const ItemFlags flags = item_flags(rq);
    if (!flags.any())
        return;
    const IconMenuItem& record = *rq.record;
    const int x = rq.rect.left + 2;
    const int y = rq.rect.top + cell.dy + 2;
    const std::uint32_t shadow = sys_color(SysColor::BtnShadow);
    const std::uint32_t light = sys_color(SysColor::BtnHighlight);
    frame(p, cell.frame, back);
    if (flags.disabled_icon) {
        frame(p, cell.box, back);
        if (const QPixmap* icon = record.icon())
            draw_disabled_icon(p, *icon, x, y, rq.icon_width, rq.icon_height, back);
    } else if (flags.selected_icon) {
        // The cell keeps the menu's back colour even when selected; paint_classic_item starts the
        // highlight to the right of it.
        fill(p, cell.frame, back);
        if (rq.new_shell) {
            if (rq.checked)
                frame_3d(p, cell.box, shadow, light);
            else
                frame_3d(p, cell.box, light, shadow);
        }
        draw_icon(p, record, x, y);
    } else {
        if (rq.checked) {
            fill(p, cell.frame, sys_color(SysColor::Light3D));
            if (rq.new_shell)
                frame_3d(p, cell.box, shadow, light);
        } else {
            fill(p, cell.frame, back);
            frame(p, cell.box, back);
        }
        draw_icon(p, record, x, y);
    }
}

void classic_check_box(QPainter& p, const MenuPaintRequest& rq, const MenuCell& cell)
{
    const WinRect box { rq.rect.left + 1, rq.rect.top + cell.dy + 2, rq.rect.left + rq.icon_width + 1,
                        rq.rect.top + cell.dy + rq.icon_height + 2 };
    // The lighter face is used only for an unselected item under the new shell; otherwise the box
    // takes the menu colour.
    const bool plain = rq.selected || !rq.new_shell;
    fill(p, box, plain ? sys_color(SysColor::Menu) : sys_color(SysColor::Light3D));
    if (rq.new_shell)
        frame_3d(p, box, sys_color(SysColor::BtnShadow), sys_color(SysColor::BtnHighlight));
    if (rq.checked_bitmap)
        draw_check_dot(p, box.left + 5, box.top + 4, sys_color(SysColor::MenuText));
    else
        draw_check_mark(p, box.left + 4, box.top + 4, sys_color(SysColor::MenuText));
}

// Flat counterpart of classic_icon_cell: states show as tinted fills with a one-pixel highlight
// frame instead of raised and sunken edges. `strip` is the colour of the column behind the icons,
// `selection` that of the selected row.
void flat_icon_cell(QPainter& p, const MenuPaintRequest& rq, const MenuCell& cell, std::uint32_t strip,
                    std::uint32_t selection, bool differ)
{
    const ItemFlags flags = item_flags(rq);
    if (!flags.any())
        return;
    const IconMenuItem& record = *rq.record;
    const WinRect& r = rq.rect;
    const int y = r.top + cell.dy + 2;
    const std::uint32_t highlight = sys_color(SysColor::Highlight);
    frame(p, cell.frame, strip);
    if (flags.disabled_icon) {
        frame(p, cell.box, strip);
        if (const QPixmap* icon = record.icon())
            draw_disabled_icon(p, *icon, r.left + 2, y, rq.icon_width, rq.icon_height, strip);
    } else if (flags.selected_icon) {
        // Also covers the strip-coloured frame drawn above, which would otherwise stand out inside
        // the selected row.
        fill(p, cell.frame, selection);
        if (rq.new_shell && rq.checked)
            frame(p, { r.left, r.top, r.left + rq.icon_width + 4, r.bottom }, highlight);
        draw_icon(p, record, r.left + 3, y);
    } else {
        if (rq.checked) {
            // When the colours differ the pressed area ends one row early and leaves the item's
            // last row as the background painted it.
            const WinRect pressed { r.left + 1, r.top, r.left + rq.icon_width + 4,
                                    differ ? r.bottom - 1 : r.bottom };
            fill(p, pressed, BlendToWhite(highlight, kCheckBlend));
            frame(p, pressed, highlight);
        } else {
            fill(p, cell.frame, strip);
            frame(p, cell.box, strip);
        }
        draw_icon(p, record, r.left + 3, y);
    }
}

void flat_check_box(QPainter& p, const MenuPaintRequest& rq, const MenuCell& cell, bool differ)
{
    const std::uint32_t highlight = sys_color(SysColor::Highlight);
    // With icons of 16 by 16 the box is 16 wide and 16 high, or 17 high when the colours differ.
    const WinRect box { rq.rect.left + 2, rq.rect.top + cell.dy + 2, rq.rect.left + rq.icon_width + 2,
                        rq.rect.top + cell.dy + rq.icon_height + 2 + (differ ? 1 : 0) };
    fill(p, box, BlendToWhite(highlight, kCheckBlend));
    frame(p, box, highlight);
    if (rq.checked_bitmap)
        draw_check_dot(p, box.left + 5, box.top + 4, sys_color(SysColor::MenuText));
    else
        draw_check_mark(p, box.left + 5, box.top + 4, sys_color(SysColor::MenuText));
}

void classic_text(QPainter& p, const MenuPaintRequest& rq, const MenuCell& cell, std::uint32_t text_colour,
                  std::uint32_t back)
{
    if (rq.record->text.empty())
        return;
    const TextParts parts = split_text(rq.record->text);
    const WinRect text = text_rect(rq, cell, parts);
    p.setFont(item_font(rq.is_default));
    if (!rq.grayed) {
        draw_parts(p, text, parts, text_colour);
    } else if (!rq.selected) {
        // The light copy goes down first, one pixel right and below, and the grey text over it,
        // which makes the text look engraved. In the other order the light copy would cut into the
        // letters.
        draw_parts(p, { text.left + 1, text.top + 1, text.right + 1, text.bottom + 1 }, parts,
                   sys_color(SysColor::BtnHighlight));
        draw_parts(p, text, parts, rq.disabled_text);
    } else {
        // On the highlight a grey item gets no light copy, just the text in the menu's back
        // colour.
        draw_parts(p, text, parts, back);
    }
}

// The row of trailing images right of the whole text (measured in the item's font), each of the
// first image's size: embossed on the back colour when the item is grey.
void classic_trailing_images(QPainter& p, const MenuPaintRequest& rq, const MenuCell& cell,
                             std::uint32_t back)
{
    const TrailingImageRow& row = rq.record->trailing;
    if (row.empty())
        return;
    const QSize size = row.images->front().size();
    QSize text;
    GetTextExtentInFont(text, item_font(rq.is_default), rq.record->text);
    // With the text at 25, 60 pixels wide, and a gap of 4, the first image stands at 89; images 16
    // wide with a spacing of 4 put the second at 109.
    int x = cell.text_left + text.width() + row.row_gap;
    const int y = rq.rect.top + cell.dy + row.row_offset + 2;
    for (const QPixmap& image : *row.images) {
        if (rq.grayed)
            draw_disabled_icon(p, image, x, y, size.width(), size.height(), back);
        else
            p.drawPixmap(x, y, image);
        x += size.width() + row.row_spacing;
    }
}

// Paints the item in layers: row background, icon strip, icon cell or check box, then text. A
// separator ends after the strip and its line.
void paint_flat_onto(QPainter& p, MenuPaintRequest rq)
{
    const bool differ = menu_colours_differ(rq.new_shell);
    const std::uint32_t back = menu_back_colour(rq.new_shell);
    // With differing colours the strip has the back colour and the row the menu colour; with equal
    // ones the strip is lightened and the row white, so the two can still be told apart.
    const std::uint32_t strip = differ ? back : BlendToWhite(back, kStripBlend);
    const std::uint32_t item_back = differ ? sys_color(SysColor::Menu) : 0xFFFFFF;
    const std::uint32_t selection =
        BlendToWhite(sys_color(SysColor::Highlight), differ ? kSelectionBlendDiffer : kSelectionBlendEqual);
    const std::uint32_t highlight = sys_color(SysColor::Highlight);
    const WinRect& r = rq.rect;
    const WinRect strip_rect { r.left, r.top, r.left + rq.icon_width + 5, r.bottom };
    if (is_separator(*rq.record)) {
        fill(p, r, item_back);
        // The line begins at left + icon width + 9, the same column where menu_cell puts the text.
        etched_top(p, { strip_rect.right + 4, r.top + (r.bottom - r.top) / 2, r.right, r.bottom });
        fill(p, strip_rect, strip);
        frame(p, strip_rect, strip);
        return;
    }
    if (!rq.selected) {
        fill(p, r, item_back);
        fill(p, strip_rect, strip);
        frame(p, r, item_back);
        // Has to come after the row's frame, which has just painted the row colour over the
        // strip's outer edges.
        frame(p, strip_rect, strip);
    } else {
        // A selected row is filled over its full width, strip included, so the icon cell has to
        // bring its own background.
        fill(p, r, selection);
        frame(p, r, highlight);
    }
    const MenuCell cell = menu_cell(r, rq.icon_width, rq.icon_height);
    flat_icon_cell(p, rq, cell, strip, selection, differ);
    if (wants_check_mark(rq))
        flat_check_box(p, rq, cell, differ);
    if (rq.record->text.empty())
        return;
    const TextParts parts = split_text(rq.record->text);
    std::uint32_t colour = sys_color(SysColor::MenuText);
    if (rq.grayed)
        colour = differ ? rq.disabled_text : BlendToWhite(rq.disabled_text, kDisabledTextBlend);
    p.setFont(item_font(rq.is_default));
    draw_parts(p, text_rect(rq, cell, parts), parts, colour);
}

} // namespace

std::uint32_t BlendToWhite(std::uint32_t colour, double f)
{
    if (!(f > 0.0 && f <= 1.0))
        return colour;
    auto blend = [f](std::uint32_t c) { return static_cast<std::uint32_t>(c + f * (255 - c)) & 0xFF; };
    const std::uint32_t red = blend(colour & 0xFF);
    const std::uint32_t green = blend(colour >> 8 & 0xFF);
    const std::uint32_t blue = blend(colour >> 16 & 0xFF);
    return red | green << 8 | blue << 16;
}

std::uint32_t menu_back_colour(bool new_shell)
{
    return new_shell ? sys_color(SysColor::BtnFace) : sys_color(SysColor::Menu);
}

// Without the new shell the back colour is the menu colour itself, so the answer is then false.
bool menu_colours_differ(bool new_shell)
{
    return menu_back_colour(new_shell) != sys_color(SysColor::Menu);
}

// A palette device gets the classic look whatever the colours are. Otherwise the two switches
// decide, so as they stand the flat look needs differing colours.
MenuPainter choose_menu_painter(bool palette_device, bool colours_differ)
{
    if (palette_device)
        return MenuPainter::Classic;
    const bool flat = colours_differ ? kFlatWhenColoursDiffer : kFlatWhenColoursEqual;
    return flat ? MenuPainter::Flat : MenuPainter::Classic;
}

// Centres the icon cell vertically. An item { 0, 0, 200, 22 } with icons of 16 gives dy = (22 - 16
// - 4) / 2 = 1, the frame { 1, 2, 19, 20 }, the box { 0, 1, 20, 21 } around it and the text at 25.
// For an item too low for its icon, dy stays 0 and the cell starts at the item's top.
MenuCell menu_cell(const WinRect& item, int icon_width, int icon_height)
{
    MenuCell cell;
    cell.dy = std::max(0, (item.bottom - item.top - icon_height - 4) / 2);
    const int top = item.top + cell.dy;
    cell.frame = { item.left + 1, top + 1, item.left + icon_width + 3, top + icon_height + 3 };
    cell.box = { item.left, top, item.left + icon_width + 4, top + icon_height + 4 };
    cell.text_left = item.left + icon_width + 9;
    return cell;
}

// A text of 60 pixels with icons of 16 needs 60 + 32 + 1 = 93. A separator asks for no width and
// half a line's height. The height of other items leaves room for the icon and the 4 pixels
// menu_cell puts around it.
QSize measure_menu_item(const IconMenuItem& record, int icon_width, int icon_height)
{
    if (is_separator(record))
        return QSize(0, kMenuLineHeight >> 1);
    // Measured in the normal menu font, also for the bold default item.
    const QFontMetrics metrics(menu_font());
    const int text_width = metrics.horizontalAdvance(QString::fromStdU16String(record.text));
    int width = text_width + 2 * icon_width + 1;
    const TrailingImageRow& row = record.trailing;
    if (!row.empty()) {
        const int n = static_cast<int>(row.images->size());
        // Three images 16 wide with spacing and gap of 4 add 48 + 8 + 4 = 60; the first image's
        // width stands for each of them, as in the drawing.
        width += row.images->front().width() * n + (n - 1) * row.row_spacing + row.row_gap;
    }
    return QSize(width, std::max(kMenuLineHeight, icon_height + 4));
}

void paint_classic_item(QPainter& p, const MenuPaintRequest& rq)
{
    const std::uint32_t back = menu_back_colour(rq.new_shell);
    const WinRect& r = rq.rect;
    if (is_separator(*rq.record)) {
        fill(p, r, back);
        etched_top(p, { r.left, r.top + ((r.bottom - r.top) >> 1), r.right, r.bottom });
        return;
    }
    std::uint32_t text_colour = sys_color(SysColor::MenuText);
    const ItemFlags flags = item_flags(rq);
    // The item as it stood before it was selected: a selected item is always drawn over its
    // plain look, which the highlight leaves visible left of the icon cell.
    fill(p, r, back);
    frame(p, r, back);
    if (rq.selected) {
        WinRect area = r;
        // With an icon or a check the highlight begins one pixel right of the icon box, at 21 for
        // icons of 16; otherwise it covers the whole row.
        if (flags.any() || rq.checked)
            area.left = r.left + rq.icon_width + 5;
        fill(p, area, sys_color(SysColor::Highlight));
        text_colour = sys_color(SysColor::HighlightText);
    }
    const MenuCell cell = menu_cell(r, rq.icon_width, rq.icon_height);
    classic_icon_cell(p, rq, cell, back);
    if (wants_check_mark(rq))
        classic_check_box(p, rq, cell);
    classic_text(p, rq, cell, text_colour, back);
    classic_trailing_images(p, rq, cell, back);
}

// Separators and items that are not grey are painted directly, as paint_flat_onto handles their
// selection itself.
void paint_flat_item(QPainter& painter, const MenuPaintRequest& request)
{
    if (!request.grayed || is_separator(*request.record)) {
        paint_flat_onto(painter, request);
        return;
    }
    // A grey item is drawn unselected, off screen, and copied over in one piece.
    MenuPaintRequest unselected = request;
    // Keeps a grey item from showing the selection fill and frame under the pointer.
    unselected.selected = false;
    const QRect area = qrect(request.rect);
    if (area.isEmpty())
        return;
    // The request keeps its rectangle, so the item is painted here in the same coordinates as on
    // the target.
    COffscreenDC offscreen(painter, area);
    paint_flat_onto(offscreen.painter(), unselected);
}

void draw_menu_item(QPainter& painter, const MenuPaintRequest& request, bool palette_device)
{
    // The painters below read the record without a check, so whoever calls them directly has to
    // supply one.
    if (!request.record)
        return;
    const MenuPainter which = choose_menu_painter(palette_device, menu_colours_differ(request.new_shell));
    if (which == MenuPainter::Flat)
        paint_flat_item(painter, request);
    else
        paint_classic_item(painter, request);
}

void draw_check_dot(QPainter& painter, int x, int y, std::uint32_t colour)
{
    // Pen, brush and render hint are put back afterwards, so the caller's text drawing is not
    // affected.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(to_qcolor(colour), 0));
    painter.setBrush(to_qcolor(colour));
    painter.drawEllipse(QRect(x, y, 5, 5));
    painter.restore();
}

void draw_check_mark(QPainter& painter, int x, int y, std::uint32_t colour)
{
    // Seven columns, each three pixels high: the starts go down to 4 in the third column and climb
    // to 0 in the last, which gives a tick within 7 by 7 pixels.
    constexpr std::array<int, 7> kRunStart { 2, 3, 4, 3, 2, 1, 0 };
    for (std::size_t i = 0; i < kRunStart.size(); ++i)
        fill_run(painter, x + static_cast<int>(i), y + kRunStart[i], 1, 3, colour);
}

// Reduces the icon to a shape and draws it engraved: in shadow colour at its place and in
// highlight colour one pixel right and below. The result is one pixel larger each way, 17 by 17
// for an icon of 16, and its rest is filled with `background`. An empty size draws nothing.
void draw_disabled_icon(QPainter& painter, const QPixmap& icon, int x, int y, int width, int height,
                        std::uint32_t background)
{
    if (width <= 0 || height <= 0)
        return;
    QImage cell(width, height, QImage::Format_RGB32);
    cell.fill(to_qcolor(sys_color(SysColor::Menu)));
    {
        QPainter draw(&cell);
        draw.drawPixmap(0, 0, icon);
    }
    const QRgb face = to_qcolor(sys_color(SysColor::BtnFace)).rgb();
    const QRgb light = to_qcolor(sys_color(SysColor::BtnHighlight)).rgb();
    std::vector<bool> shape(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const QRgb pixel = cell.pixel(column, row) | 0xFF000000u;
            // Pixels in the button face or highlight colour count as background, so light parts of
            // an icon leave gaps in the engraving.
            shape[static_cast<std::size_t>(row * width + column)] = pixel != face && pixel != light;
        }
    // The bounds test is needed because the highlight lookup asks for column - 1 and row - 1,
    // which are -1 along the top and left edges.
    auto in_shape = [&](int column, int row) {
        return column >= 0 && row >= 0 && column < width && row < height &&
               shape[static_cast<std::size_t>(row * width + column)];
    };
    // The highlight copy covers the cell moved by one pixel, the shadow copy the cell itself.
    QImage result(width + 1, height + 1, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    const QRgb shadow_rgb = to_qcolor(sys_color(SysColor::BtnShadow)).rgb();
    const QRgb back_rgb = to_qcolor(background).rgb();
    for (int row = 0; row <= height; ++row)
        for (int column = 0; column <= width; ++column) {
            const bool in_shadow_copy = column < width && row < height;
            const bool in_light_copy = column >= 1 && row >= 1;
            // Skips just the top right and bottom left corners, which belong to neither copy and
            // stay transparent.
            if (!in_shadow_copy && !in_light_copy)
                continue;
            QRgb pixel = back_rgb;
            // The shadow wins where both copies meet: a lone shape pixel at (5, 5) gives shadow
            // there and highlight at (6, 6), but a shape pixel at (6, 6) would take that place in
            // shadow.
            if (in_shadow_copy && in_shape(column, row))
                pixel = shadow_rgb;
            else if (in_shape(column - 1, row - 1))
                pixel = light;
            result.setPixel(column, row, pixel);
        }
    painter.drawImage(x, y, result);
}

} // namespace client
