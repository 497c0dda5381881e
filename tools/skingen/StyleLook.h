#pragma once
// The colours that make one table style: cloth, tile backs, bars and the result panel. The tile
// faces (ivory, ink colours) are the same in every style.

#include <QColor>

#include <string_view>

namespace skingen {

struct StyleLook
{
    QColor cloth;       // table cloth base
    QColor cloth_light; // its lighter fibres
    QColor back;        // tile backs
    QColor back_dark;
    QColor bar; // operation and system bars
    QColor bar_dark;
    QColor panel; // result panel
    QColor panel_dark;
    QColor trim; // gold trim of panels and bars
    unsigned seed { 1 };
};

StyleLook LookOf(std::string_view style);

// Ivory of the faces and the colours of their ink.
namespace ink {
inline const QColor kIvory(251, 247, 234);
inline const QColor kIvoryShade(226, 216, 188);
inline const QColor kNavy(28, 42, 96);
inline const QColor kRed(196, 22, 30);
inline const QColor kGreen(24, 120, 52);
inline const QColor kBlue(32, 78, 160);
inline const QColor kOutline(92, 84, 66);
} // namespace ink

} // namespace skingen
