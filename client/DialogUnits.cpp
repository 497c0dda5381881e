/*
 * Derives the pixel cell behind dialog units from a font's metrics.
 */
#include "client/DialogUnits.h"

#include <QFontMetrics>

namespace client {

DialogUnits::DialogUnits(const QFont& font)
{
    QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // An advance of 364 over 52 letters gives (14 + 1) / 2 = 7.
    m_base_width = std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
    m_base_height = std::max(1, metrics.height());
}

} // namespace client
