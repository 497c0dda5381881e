#pragma once
// CFlatSplitterWnd: divides the frame into panes with thin bars drawn in one of four styles:
// 0 three-dimensional (panes get a thin sunken border), 1 a solid colour, 2 bitmaps from the
// current skin tiled into the bars (no pane borders), 3 as 2 with a corner mark (never set, so
// drawn as 2). Bitmap tiles are anchored at the splitter's origin, so that bars next to each
// other line up. Layout sizes: bars and the gap between panes 5 pixels, a 1-pixel border around
// each pane. The bitmaps belong to the skin: the splitter only keeps copies of the handles.
// GUI thread only.

#include <QPixmap>
#include <QSplitter>
#include <cstdint>

namespace client {

class CFlatSplitterWnd : public QSplitter
{
    Q_OBJECT
public:
    static constexpr int kBarSize = 5;
    static constexpr int kBorder = 1;

    enum DrawStyle
    {
        kThreeD = 0,
        kSolid = 1,
        kBitmaps = 2,
        kBitmapsWithMark = 3,
    };

    explicit CFlatSplitterWnd(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~CFlatSplitterWnd() override;

    // Stores the style (no repaint).
    void SetDrawStyle(int style) { m_style = style; }
    // Stores both bitmaps (no repaint): vertical bars get the first, horizontal bars the second.
    void SetBarBitmaps(const QPixmap& vertical_bars, const QPixmap& horizontal_bars);
    int draw_style() const { return m_style; }
    std::uint32_t solid_colour() const { return m_solid; }

    // Draws a bar (in this splitter's coordinates) as the style asks.
    void DrawBar(QPainter& painter, const QRect& bar) const;
    // Draws the borders of every pane, where the style has them.
    void DrawPaneBorders(QPainter& painter) const;

protected:
    QSplitterHandle* createHandle() override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_style { kThreeD };
    std::uint32_t m_solid;
    QPixmap m_vertical_bars;
    QPixmap m_horizontal_bars;
};

} // namespace client
