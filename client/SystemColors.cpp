/*
 * Holds the colour table that controls read while painting, and maps Windows face names to fonts.
 * make_table fills both ready schemes; g_colors starts as a copy of the default one,
 * set_system_colors overwrites it, and sys_color and system_colors read it. Nothing here triggers
 * a repaint, so a new scheme shows when a widget next paints or fetches its colours.
 */
#include "client/SystemColors.h"

namespace client {

namespace {

// The colours that differ between the two schemes; the others are the same in both.
struct SchemeColors
{
    std::uint32_t menu { 0 };
    std::uint32_t highlight { 0 };
    std::uint32_t face { 0 };
    std::uint32_t shadow { 0 };
    std::uint32_t light { 0 };
    std::uint32_t dark { 0 };
    std::uint32_t gray { 0 };
};

constexpr SystemColorTable make_table(const SchemeColors& scheme)
{
    // Zeroed first, so a colour added to SysColor reads as black until it is assigned below.
    SystemColorTable t {};
    auto at = [&t](SysColor c) -> std::uint32_t& { return t[static_cast<std::size_t>(c)]; };
    at(SysColor::Menu) = scheme.menu;
    at(SysColor::MenuText) = 0;
    at(SysColor::Highlight) = scheme.highlight;
    at(SysColor::HighlightText) = 0xFFFFFF;
    at(SysColor::BtnFace) = scheme.face;
    at(SysColor::BtnShadow) = scheme.shadow;
    at(SysColor::BtnHighlight) = 0xFFFFFF;
    at(SysColor::BtnText) = 0;
    at(SysColor::Light3D) = scheme.light;
    at(SysColor::DkShadow3D) = scheme.dark;
    at(SysColor::GrayText) = scheme.gray;
    at(SysColor::Window) = 0xFFFFFF;
    at(SysColor::WindowText) = 0;
    at(SysColor::InfoBk) = make_colorref(255, 255, 225);
    at(SysColor::InfoText) = 0;
    at(SysColor::HotLight) = make_colorref(0, 0, 128);
    at(SysColor::WindowFrame) = 0;
    return t;
}

} // namespace

// make_colorref puts red in the low byte: the highlight 49, 106, 197 is stored as 0xC56A31.
const SystemColorTable kDefaultSystemColors = make_table({ .menu = 0xFFFFFF,
                                                           .highlight = make_colorref(49, 106, 197),
                                                           .face = make_colorref(236, 233, 216),
                                                           .shadow = make_colorref(172, 168, 153),
                                                           .light = make_colorref(241, 239, 226),
                                                           .dark = make_colorref(113, 111, 100),
                                                           .gray = make_colorref(172, 168, 153) });

// Menu, face and light share 0xC8D0D4 here, so code that compares the menu colour with the face
// colour finds them equal.
const SystemColorTable kClassicSystemColors = make_table({ .menu = make_colorref(212, 208, 200),
                                                           .highlight = make_colorref(10, 36, 106),
                                                           .face = make_colorref(212, 208, 200),
                                                           .shadow = make_colorref(128, 128, 128),
                                                           .light = make_colorref(212, 208, 200),
                                                           .dark = make_colorref(64, 64, 64),
                                                           .gray = make_colorref(128, 128, 128) });

namespace {
// Defined after kDefaultSystemColors, because objects in one source file are initialised in order
// and this one copies that table.
SystemColorTable g_colors = kDefaultSystemColors;
} // namespace

std::uint32_t sys_color(SysColor which)
{
    const auto index = static_cast<std::size_t>(which);
    // SysColor::Count and values beyond it give 0, which is black, instead of reading past the
    // table.
    return index < g_colors.size() ? g_colors[index] : 0;
}

const SystemColorTable& system_colors()
{
    // This refers to the live table, whose contents change with set_system_colors; a caller that
    // wants to restore the scheme later must take a copy.
    return g_colors;
}

void set_system_colors(const SystemColorTable& table)
{
    g_colors = table;
}

QString font_family_for(std::string_view gbk_face)
{
    if (gbk_face == "楷体_GB2312")
        return QStringLiteral("AR PL UKai CN");
    return QStringLiteral("WenQuanYi Zen Hei");
}

QFont windows_font(std::string_view gbk_face, int pixel_height, bool bold)
{
    QFont font(font_family_for(gbk_face));
    // QFont accepts only positive pixel sizes, so zero and negative heights fall back to 12.
    font.setPixelSize(pixel_height > 0 ? pixel_height : 12);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Keeps smoothing in shades of grey, without the coloured fringes of subpixel rendering.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

QFont menu_font()
{
    // Menu text is drawn in whole pixels of its colour, like the small bitmap face it stands for.
    QFont font = windows_font("宋体", 12);
    // Has to follow windows_font, whose own style strategy it replaces.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace client
