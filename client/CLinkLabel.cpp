/*
 * Mouse moves switch the hover state, the hover and visited states choose the colour at each
 * paint, and a left release inside emits the click. Underline, tip text and fitting are only
 * stored by their setters and take effect when PreSubclassWindow runs.
 */
#include "client/CLinkLabel.h"

#include "client/SystemColors.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace client {

namespace {

constexpr int kFontPixels = 12;

} // namespace

CLinkLabel::CLinkLabel(int control_id, QWidget* parent)
    : QLabel(parent), m_id(control_id), m_hover(sys_color(SysColor::Highlight))
{
    // Without tracking, Qt sends moves only while a button is held, so pointing alone would not
    // start hovering.
    setMouseTracking(true);
    // A plain static text: left and top unless the owner aligns it otherwise.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

CLinkLabel::~CLinkLabel() = default;

void CLinkLabel::PreSubclassWindow()
{
    if (m_tip_text.isEmpty())
        m_tip_text = text();
    // A draft-quality 12-pixel face: drawn without smoothing, as the small bitmap face is.
    QFont font = windows_font("宋体", kFontPixels);
    font.setUnderline(m_underline);
    font.setStyleStrategy(QFont::NoAntialias);
    setFont(font);
    // Fitting measures with font(), so it must follow setFont.
    if (m_fit_to_text)
        fit_to_text();
    // The flag tells a cursor never chosen, which becomes the hand, from one set to nullopt, which
    // stays absent.
    if (!m_cursor_set)
        m_cursor = QCursor(Qt::PointingHandCursor);
    if (m_cursor)
        setCursor(*m_cursor);
    else
        unsetCursor();
    setToolTip(m_tip_text);
    update();
}

// Resizes the label to its text, keeping the side or centre the alignment names. With height 20
// and text height 12, vertical centring moves top and bottom inwards by 4 each.
void CLinkLabel::fit_to_text()
{
    const QSize text_size = QFontMetrics(font()).size(Qt::TextSingleLine, text());
    QRect area = geometry();
    const Qt::Alignment align = alignment();
    if (align & Qt::AlignVCenter) {
        const int shrink = (area.height() - text_size.height()) / 2;
        area.setTop(area.top() + shrink);
        area.setBottom(area.bottom() - shrink);
    } else {
        area.setHeight(text_size.height());
    }
    if (align & Qt::AlignHCenter) {
        const int shrink = (area.width() - text_size.width()) / 2;
        area.setLeft(area.left() + shrink);
        area.setRight(area.right() - shrink);
    } else if (align & Qt::AlignRight) {
        // Only the left edge moves, so the right one stays: left 10, width 100 and text width 30
        // give left 80.
        area.setLeft(area.left() + area.width() - text_size.width());
    } else {
        area.setWidth(text_size.width());
    }
    setGeometry(area);
}

void CLinkLabel::SetColours(std::uint32_t link, std::uint32_t visited, std::uint32_t hover)
{
    m_link = link;
    m_visited_colour = visited;
    m_hover = hover == kSystemHover ? sys_color(SysColor::Highlight) : hover;
    update();
}

void CLinkLabel::SetLinkCursor(std::optional<QCursor> cursor)
{
    m_cursor = std::move(cursor);
    m_cursor_set = true;
    if (m_cursor)
        setCursor(*m_cursor);
    else
        unsetCursor();
}

void CLinkLabel::set_visited(bool visited)
{
    m_visited = visited;
    update();
}

std::uint32_t CLinkLabel::text_colour() const
{
    if (m_hovering)
        return m_hover;
    return m_visited ? m_visited_colour : m_link;
}

void CLinkLabel::set_hovering(bool hovering)
{
    // A move outside and the leave event may both end hovering; the early return keeps one release
    // for each grab.
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    // Capture while hovering, so that the move that leaves the label still arrives here.
    if (hovering)
        grabMouse();
    else
        releaseMouse();
    repaint();
}

void CLinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    if (!m_hovering)
        set_hovering(true);
    else if (!rect().contains(event->position().toPoint()))
        set_hovering(false);
}

void CLinkLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    set_hovering(false);
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The grab also brings releases from outside the label here, hence the bounds test.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(m_id);
}

void CLinkLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    // QLabel's own painting is not called, so the palette's text colour plays no part and a face
    // painted first by a subclass stays.
    painter.setPen(to_qcolor(text_colour()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

} // namespace client
