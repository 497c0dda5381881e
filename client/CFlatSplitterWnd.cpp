/*
 * Paints a splitter's bars and pane borders according to a style number. createHandle gives Qt a
 * handle whose paint event calls back into the splitter, first for the bar and then for the pane
 * borders. The splitter's own paintEvent draws the same borders on its surface. A pane's frame
 * lies partly on the bars and partly on the outer margin, so it takes both to make it whole.
 */
#include "client/CFlatSplitterWnd.h"

#include "client/Drawing.h"
#include "client/SystemColors.h"

#include <QPainter>

namespace client {

namespace {

// Top and left lines in one colour, bottom and right in the other.
void draw_3d_rect(QPainter& painter, const QRect& r, std::uint32_t top_left, std::uint32_t bottom_right)
{
    const QColor light = to_qcolor(top_left);
    const QColor dark = to_qcolor(bottom_right);
    // The light lines stop one pixel short, leaving the top right and bottom left corners to the
    // dark ones. In a rectangle 10 wide from x = 0, the light top line covers 0 to 8 and the dark
    // right line is at 9.
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), light);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), light);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
}

class FlatSplitterHandle final : public QSplitterHandle
{
public:
    FlatSplitterHandle(Qt::Orientation orientation, CFlatSplitterWnd* parent)
        : QSplitterHandle(orientation, parent), m_owner(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Paint in the splitter's coordinates, so that tiles and borders line up across bars.
        QPainter painter(this);
        // The painter starts at the handle's own corner, but bar and pane rectangles are in
        // splitter coordinates. With the handle at x = 200, a bar drawn at 200 lands on its column
        // 0.
        painter.translate(-pos());
        // The bar goes first, since its fill would cover the border lines.
        m_owner->DrawBar(painter, geometry());
        m_owner->DrawPaneBorders(painter);
    }

private:
    CFlatSplitterWnd* m_owner;
};

} // namespace

CFlatSplitterWnd::CFlatSplitterWnd(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent), m_solid(sys_color(SysColor::BtnShadow))
{
    setHandleWidth(kBarSize);
    // Pane frames are drawn one pixel outside the panes, so the outer edge needs this margin to
    // show them.
    setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    setChildrenCollapsible(true);
}

CFlatSplitterWnd::~CFlatSplitterWnd() = default;

void CFlatSplitterWnd::SetBarBitmaps(const QPixmap& vertical_bars, const QPixmap& horizontal_bars)
{
    m_vertical_bars = vertical_bars;
    m_horizontal_bars = horizontal_bars;
}

QSplitterHandle* CFlatSplitterWnd::createHandle()
{
    // QSplitter calls this itself when a pane is added, and as the parent it deletes the handle.
    return new FlatSplitterHandle(orientation(), this);
}

void CFlatSplitterWnd::DrawBar(QPainter& painter, const QRect& bar) const
{
    // SetDrawStyle stores any number unchecked; one outside 0 to 3 leaves the bar unpainted.
    if (m_style < kThreeD || m_style > kBitmapsWithMark)
        return;
    const QColor face = to_qcolor(sys_color(SysColor::BtnFace));
    painter.fillRect(bar, face);
    switch (m_style) {
    case kSolid:
        painter.fillRect(bar, to_qcolor(m_solid));
        break;
    case kBitmaps:
    case kBitmapsWithMark:
        // The bar's shape chooses the picture, not orientation(): 5 by 300 takes the vertical one,
        // and so does a square.
        TileBitmap(painter, bar, bar.height() >= bar.width() ? m_vertical_bars : m_horizontal_bars, face);
        break;
    default:
        break;
    }
}

void CFlatSplitterWnd::DrawPaneBorders(QPainter& painter) const
{
    std::uint32_t top_left = 0;
    if (m_style == kThreeD)
        top_left = sys_color(SysColor::BtnShadow);
    else if (m_style == kSolid)
        top_left = sys_color(SysColor::GrayText);
    else
        return;
    const std::uint32_t bottom_right = sys_color(SysColor::BtnHighlight);
    for (int i = 0; i < count(); ++i) {
        const QWidget* pane = widget(i);
        // Hidden panes are skipped, as their old geometry would leave a stray frame. A pane at (1,
        // 1) sized 100 by 50 gets a frame at (0, 0) sized 102 by 52.
        if (pane && pane->isVisible())
            draw_3d_rect(painter, pane->geometry().adjusted(-kBorder, -kBorder, kBorder, kBorder), top_left,
                         bottom_right);
    }
}

void CFlatSplitterWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawPaneBorders(painter);
}

} // namespace client
