/*
 * Turns a style name into its fixed set of colours and its seed, built anew and returned by value
 * on each call.
 */
#include "tools/skingen/StyleLook.h"

#include <stdexcept>
#include <string>

namespace skingen {

// Names must match exactly, case included. Values are listed by position in the order of the
// struct's fields, so moving a field means reordering both lists.
StyleLook LookOf(std::string_view style)
{
    if (style == "Classic")
        return StyleLook { QColor(28, 96, 52),   QColor(44, 122, 70),
                           QColor(40, 132, 84),  QColor(18, 84, 50),
                           QColor(120, 74, 36),  QColor(72, 40, 18),
                           QColor(44, 30, 18),   QColor(20, 12, 6),
                           QColor(214, 172, 82), 11 };
    if (style == "Ocean")
        return StyleLook { QColor(22, 58, 104),   QColor(38, 82, 134),
                           QColor(214, 120, 36),  QColor(150, 70, 18),
                           QColor(40, 70, 120),   QColor(18, 34, 70),
                           QColor(16, 34, 66),    QColor(6, 14, 34),
                           QColor(150, 200, 232), 23 };
    throw std::runtime_error("no look for style " + std::string(style));
}

} // namespace skingen
