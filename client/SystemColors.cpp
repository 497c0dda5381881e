#include "client/SystemColors.h"

namespace client {

namespace {

constexpr SystemColorTable make_table(std::uint32_t menu, std::uint32_t highlight, std::uint32_t face,
                                      std::uint32_t shadow, std::uint32_t light, std::uint32_t dark,
                                      std::uint32_t gray)
{
    SystemColorTable t {};
    auto at = [&t](SysColor c) -> std::uint32_t& { return t[static_cast<std::size_t>(c)]; };
    at(SysColor::Menu) = menu;
    at(SysColor::MenuText) = 0;
    at(SysColor::Highlight) = highlight;
    at(SysColor::HighlightText) = 0xFFFFFF;
    at(SysColor::BtnFace) = face;
    at(SysColor::BtnShadow) = shadow;
    at(SysColor::BtnHighlight) = 0xFFFFFF;
    at(SysColor::BtnText) = 0;
    at(SysColor::Light3D) = light;
    at(SysColor::DkShadow3D) = dark;
    at(SysColor::GrayText) = gray;
    at(SysColor::Window) = 0xFFFFFF;
    at(SysColor::WindowText) = 0;
    at(SysColor::InfoBk) = make_colorref(255, 255, 225);
    at(SysColor::InfoText) = 0;
    at(SysColor::HotLight) = make_colorref(0, 0, 128);
    return t;
}

} // namespace

const SystemColorTable kDefaultSystemColors = make_table(
    0xFFFFFF, make_colorref(49, 106, 197), make_colorref(236, 233, 216), make_colorref(172, 168, 153),
    make_colorref(241, 239, 226), make_colorref(113, 111, 100), make_colorref(172, 168, 153));

const SystemColorTable kClassicSystemColors =
    make_table(make_colorref(212, 208, 200), make_colorref(10, 36, 106), make_colorref(212, 208, 200),
               make_colorref(128, 128, 128), make_colorref(212, 208, 200), make_colorref(64, 64, 64),
               make_colorref(128, 128, 128));

namespace {
SystemColorTable g_colors = kDefaultSystemColors;
} // namespace

std::uint32_t sys_color(SysColor which)
{
    const auto index = static_cast<std::size_t>(which);
    return index < g_colors.size() ? g_colors[index] : 0;
}

const SystemColorTable& system_colors()
{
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
    font.setPixelSize(pixel_height > 0 ? pixel_height : 12);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

QFont menu_font()
{
    // Menu text is drawn in whole pixels of its colour, like the small bitmap face it stands for.
    QFont font = windows_font("宋体", 12);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace client
