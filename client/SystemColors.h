#pragma once
// The desktop's colour scheme and menu metrics, in place of the system colours, the menu height
// metric and the non-client menu font that the framework's owned-drawn controls read at every
// paint. One fixed scheme stands for the user's: light menus on warm grey button faces, as the
// client was drawn for. Tests may put another scheme in place (set_system_colors) to reach the
// paths that a grey classic scheme takes. GUI thread only.
//
// Colours are COLORREF values (0x00BBGGRR), as the skin files and the painters compute them.

#include <QColor>
#include <QFont>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace client {

enum class SysColor
{
    Menu,
    MenuText,
    Highlight,
    HighlightText,
    BtnFace,
    BtnShadow,
    BtnHighlight,
    BtnText,
    Light3D,
    DkShadow3D,
    GrayText,
    Window,
    WindowText,
    InfoBk,
    InfoText,
    HotLight,
    WindowFrame,
    Count,
};

using SystemColorTable = std::array<std::uint32_t, static_cast<std::size_t>(SysColor::Count)>;

// The scheme in use when nothing is set: white menus, button face 0xD8E9EC.
extern const SystemColorTable kDefaultSystemColors;
// The grey classic scheme, whose menus share the button face colour.
extern const SystemColorTable kClassicSystemColors;

std::uint32_t sys_color(SysColor which);
const SystemColorTable& system_colors();
// Replaces the scheme (the table is copied).
void set_system_colors(const SystemColorTable& table);

constexpr std::uint32_t make_colorref(int red, int green, int blue)
{
    return static_cast<std::uint32_t>(red & 0xFF) | static_cast<std::uint32_t>(green & 0xFF) << 8 |
           static_cast<std::uint32_t>(blue & 0xFF) << 16;
}
inline QColor to_qcolor(std::uint32_t colorref)
{
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>(colorref >> 8 & 0xFF),
                  static_cast<int>(colorref >> 16 & 0xFF));
}
inline std::uint32_t to_colorref(const QColor& colour)
{
    return make_colorref(colour.red(), colour.green(), colour.blue());
}

// The height of a menu bar line in pixels.
constexpr int kMenuLineHeight = 19;

// The Linux font family that stands for a Windows face name (GBK): 宋体, 黑体 and System are
// drawn with WenQuanYi Zen Hei, 楷体_GB2312 with AR PL UKai, anything else with WenQuanYi Zen Hei.
QString font_family_for(std::string_view gbk_face);
// A font of that face, `pixel_height` pixels high (a negative height of a Windows font record).
QFont windows_font(std::string_view gbk_face, int pixel_height, bool bold = false);
// The menu font: 宋体 of 12 pixels, normal weight, drawn without smoothing.
QFont menu_font();

} // namespace client
