#pragma once
// COffscreenDC: a drawing surface over a rectangle of a target painter. What is drawn through
// painter(), in the target's coordinates, lands in an off-screen image of the rectangle's size,
// which goes to the target in one piece when the surface is destroyed; pixels left undrawn leave
// the target as it was. The menu painters use it for the items they must not show half drawn.
// GUI thread only.

#include <QImage>
#include <QPainter>
#include <QRect>

namespace client {

class COffscreenDC
{
public:
    // `rect` in the target's coordinates; an empty rectangle gives a surface that draws nothing.
    COffscreenDC(QPainter& target, const QRect& rect);
    ~COffscreenDC();
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

    // Active only for a non-empty rectangle.
    QPainter& painter() { return m_painter; }

private:
    QPainter& m_target;
    QRect m_rect;
    QImage m_bitmap;
    QPainter m_painter;
};

} // namespace client
