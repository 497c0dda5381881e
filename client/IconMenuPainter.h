#pragma once
// How an icon menu item is measured and painted. Two painters lay out the same cell: a classic one
// with raised and sunken frames around the icon, and a flat one with a coloured icon strip on the
// left and a light selection bar. Both draw their own check marks and embossed grey icons, split
// the text at a tab into a left and a right-aligned part, and draw the default command in bold.
// Every request reads the desktop's colours afresh (SystemColors.h) and makes its own pens and
// fonts.
//
// Rectangles here are in the classic form: left and top inside, right and bottom just outside.

#include "client/IconMenuItem.h"

#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <cstdint>

namespace client {

struct WinRect
{
    int left { 0 };
    int top { 0 };
    int right { 0 };
    int bottom { 0 };
    bool operator==(const WinRect&) const = default;
};

// The desktop this client runs on counts as the NT family with a major version above 3, the kind
// with the new shell look (raised and sunken icon frames, light check boxes).
constexpr int kPlatformKind = 3;
constexpr bool is_new_shell(int kind)
{
    return kind == 1 || kind == 3;
}

// BlendToWhite(c, f): each channel c + f x (255 - c), truncated, for 0 < f <= 1; c otherwise.
std::uint32_t BlendToWhite(std::uint32_t colour, double f);

// The back colour of the items: the button face with the new shell, else the menu colour.
std::uint32_t menu_back_colour(bool new_shell);
// The back colour differs from the menu colour (the flat painter's case).
bool menu_colours_differ(bool new_shell);

enum class MenuPainter
{
    Classic,
    Flat,
};
// The classic painter on a palette device, otherwise the flat one exactly when the colours differ.
MenuPainter choose_menu_painter(bool palette_device, bool colours_differ);

// The cell of an item: the icon frame F1, the icon box F2 and where the text starts.
struct MenuCell
{
    int dy { 0 };
    WinRect frame;
    WinRect box;
    int text_left { 0 };
};
MenuCell menu_cell(const WinRect& item, int icon_width, int icon_height);

struct MenuPaintRequest
{
    WinRect rect;
    const IconMenuItem* record { nullptr };
    bool selected { false };
    bool grayed { false };
    bool checked { false };
    // The system item has a bitmap of its own for the checked state (a dot is drawn then).
    bool checked_bitmap { false };
    bool is_default { false };
    int icon_width { 16 };
    int icon_height { 15 };
    std::uint32_t disabled_text { 0x808080 };
    bool new_shell { is_new_shell(kPlatformKind) };
};

// Width and height the item asks for, its trailing images included (CIconMenu::MeasureItem
// measures with the menu's icon size).
QSize measure_menu_item(const IconMenuItem& record, int icon_width, int icon_height);

void paint_classic_item(QPainter& painter, const MenuPaintRequest& request);
void paint_flat_item(QPainter& painter, const MenuPaintRequest& request);
// Chooses the painter as the menus do and paints (CIconMenu::DrawItem fills the request's menu
// fields first).
void draw_menu_item(QPainter& painter, const MenuPaintRequest& request, bool palette_device);

// Check-mark shapes in a colour: a 6 x 6 dot at (x, y), and seven columns of three pixels.
void draw_check_dot(QPainter& painter, int x, int y, std::uint32_t colour);
void draw_check_mark(QPainter& painter, int x, int y, std::uint32_t colour);
// The icon embossed on `background` at (x, y) in a cell of width x height: its shape in the
// shadow colour with a highlight one pixel to the right and below.
void draw_disabled_icon(QPainter& painter, const QPixmap& icon, int x, int y, int width, int height,
                        std::uint32_t background);

} // namespace client
