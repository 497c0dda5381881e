#pragma once
// Dialog units to pixels, once, for every dialog built in code: a horizontal unit is a quarter
// of the dialog font's average character width, a vertical unit an eighth of its height.

#include <QFont>
#include <QRect>
#include <algorithm>

namespace client {

class DialogUnits
{
public:
    explicit DialogUnits(const QFont& font);
    // Units of a known font cell: a window of a fixed pixel size lays out its template in the
    // units of the font the template was made for, whatever face stands in for it here.
    DialogUnits(int base_width, int base_height)
        : m_base_width(std::max(1, base_width)), m_base_height(std::max(1, base_height))
    {
    }

    int x(int units) const { return (units * m_base_width + 2) / 4; }
    int y(int units) const { return (units * m_base_height + 4) / 8; }
    QRect rect(int left, int top, int width, int height) const
    {
        return QRect(x(left), y(top), x(width), y(height));
    }

private:
    int m_base_width { 6 };
    int m_base_height { 12 };
};

} // namespace client
