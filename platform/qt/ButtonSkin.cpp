/*
 * Paints a button from a skin picture by filtering the button's events. A paint event looks the
 * picture up by name, picks the cell for the button's current state and draws it in place of the
 * button's own painting. Enter and leave events maintain the hover flag that this choice uses, and
 * the picture is fetched anew on each paint.
 */
#include "platform/qt/ButtonSkin.h"

#include "platform/qt/SkinLibrary.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <utility>

namespace platform {

namespace {

constexpr int kFocusInset = 3;

void draw_focus_frame(QPainter& painter, const QRect& button)
{
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height, hence the extra 1. A button 20 wide gives a frame of width 13 covering columns 3 to
    // 16, with 3 free on each side.
    const QRect frame = button.adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1);
    if (frame.width() <= 0 || frame.height() <= 0)
        return;
    painter.setPen(QPen(QColor(255, 255, 255, 200), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
}

} // namespace

ButtonState state_of(const QAbstractButton& button, bool hovered)
{
    if (!button.isEnabled())
        return ButtonState::Disabled;
    if (button.isDown() || (button.isCheckable() && button.isChecked()))
        return ButtonState::Pressed;
    if (hovered)
        return ButtonState::Hover;
    return ButtonState::Normal;
}

QRect state_cell(QSize picture, ButtonState state)
{
    const int width = picture.width() / kButtonStateCells;
    if (width <= 0 || picture.height() <= 0)
        return {};
    // The enum's order is the order of the cells: Pressed is 2, so in a picture 80 wide its cell
    // starts at x = 40.
    return QRect(static_cast<int>(state) * width, 0, width, picture.height());
}

ButtonSkin::ButtonSkin(QAbstractButton& button, SkinLibrary& library, std::string name)
    : QObject(&button), m_button(button), m_library(library), m_name(std::move(name))
{
    button.installEventFilter(this);
    button.update();
}

void ButtonSkin::set_name(std::string name)
{
    m_name = std::move(name);
    m_button.update();
}

// Returning true keeps the event from the button, which happens only for a paint that the skin has
// done.
bool ButtonSkin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_button)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        return paint();
    case QEvent::Enter:
    case QEvent::Leave:
        // Hover changes the picture's cell; the button itself would not repaint for it.
        m_hovered = event->type() == QEvent::Enter;
        m_button.update();
        return false;
    default:
        return false;
    }
}

bool ButtonSkin::paint()
{
    const QPixmap picture = m_library.button_picture(m_name);
    if (picture.isNull())
        return false;
    const QRect cell = state_cell(picture.size(), state_of(m_button, m_hovered));
    QPainter painter(&m_button);
    // Smoothing is needed only when the cell is stretched.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, cell.size() != m_button.size());
    painter.drawPixmap(m_button.rect(), picture, cell);
    // Qt sets this attribute on the window once the keyboard has moved the focus, so a mouse click
    // alone does not bring up the frame.
    if (m_button.hasFocus() && m_button.window()->testAttribute(Qt::WA_KeyboardFocusChange))
        draw_focus_frame(painter, m_button.rect());
    return true;
}

} // namespace platform
