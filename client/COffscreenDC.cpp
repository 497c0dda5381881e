/*
 * The constructor shifts the image's painter so that target coordinates fit; the destructor ends
 * it before drawing the image on the target, which must still be active then.
 */
#include "client/COffscreenDC.h"

namespace client {

COffscreenDC::COffscreenDC(QPainter& target, const QRect& rect) : m_target(target), m_rect(rect)
{
    if (m_rect.isEmpty())
        return;
    m_bitmap = QImage(m_rect.size(), QImage::Format_ARGB32_Premultiplied);
    m_bitmap.fill(Qt::transparent);
    m_painter.begin(&m_bitmap);
    m_painter.translate(-m_rect.topLeft());
}

COffscreenDC::~COffscreenDC()
{
    if (!m_painter.isActive())
        return;
    m_painter.end();
    m_target.drawImage(m_rect.topLeft(), m_bitmap);
}

} // namespace client
