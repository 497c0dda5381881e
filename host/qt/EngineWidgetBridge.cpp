/*
 * Translates between Qt and the engine host in both directions. Widget events enter through
 * handle_event and reach m_host as flags, key codes and widget coordinates; the host calls back
 * through the port methods for timers, repaints and the cursor. An application-wide event filter
 * runs ahead of the widgets: it notes the pointer's place for cursor_screen_pos and forwards keys
 * bound for child widgets, leaving a record that keeps the same event from being forwarded again
 * when it climbs to the parent. destroy ends the engine once, whether the owner or the destructor
 * gets there first.
 */
#include "host/qt/EngineWidgetBridge.h"

#include "engine/game/GameBase.h"
#include "engine/pixels/PixelBuffer.h"
#include "platform/MessageTarget.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>

#include <chrono>

namespace host {

namespace {

struct KeyPair
{
    int qt;
    int vk;
};

// Searched by VirtualKeyOf for keys outside the digit, letter and F1 to F24 ranges. Several Qt
// keys may share a code: Return and Enter both give 0x0D. A key that is not listed gives 0, which
// forward_key drops.
constexpr KeyPair kKeys[] = {
    { Qt::Key_Backspace, 0x08 },    { Qt::Key_Tab, 0x09 },         { Qt::Key_Backtab, 0x09 },
    { Qt::Key_Return, 0x0D },       { Qt::Key_Enter, 0x0D },       { Qt::Key_Shift, 0x10 },
    { Qt::Key_Control, 0x11 },      { Qt::Key_Alt, 0x12 },         { Qt::Key_Pause, 0x13 },
    { Qt::Key_CapsLock, 0x14 },     { Qt::Key_Escape, 0x1B },      { Qt::Key_Space, 0x20 },
    { Qt::Key_PageUp, 0x21 },       { Qt::Key_PageDown, 0x22 },    { Qt::Key_End, 0x23 },
    { Qt::Key_Home, 0x24 },         { Qt::Key_Left, 0x25 },        { Qt::Key_Up, 0x26 },
    { Qt::Key_Right, 0x27 },        { Qt::Key_Down, 0x28 },        { Qt::Key_Print, 0x2C },
    { Qt::Key_Insert, 0x2D },       { Qt::Key_Delete, 0x2E },      { Qt::Key_Meta, 0x5B },
    { Qt::Key_Menu, 0x5D },         { Qt::Key_NumLock, 0x90 },     { Qt::Key_ScrollLock, 0x91 },
    { Qt::Key_Semicolon, 0xBA },    { Qt::Key_Equal, 0xBB },       { Qt::Key_Comma, 0xBC },
    { Qt::Key_Minus, 0xBD },        { Qt::Key_Period, 0xBE },      { Qt::Key_Slash, 0xBF },
    { Qt::Key_QuoteLeft, 0xC0 },    { Qt::Key_BracketLeft, 0xDB }, { Qt::Key_Backslash, 0xDC },
    { Qt::Key_BracketRight, 0xDD }, { Qt::Key_Apostrophe, 0xDE },
};

constexpr int kVkNumpad0 = 0x60;
constexpr int kVkF1 = 0x70;

std::uint64_t KeyTime(const QKeyEvent& event)
{
    return event.timestamp();
}

} // namespace

int VirtualKeyOf(int qt_key, bool keypad)
{
    // Qt numbers the digits by their ASCII codes, which are also the virtual-key codes of the main
    // row: 5 is 0x35 there, but 0x60 + 5 = 0x65 on the keypad.
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
        return keypad ? kVkNumpad0 + (qt_key - Qt::Key_0) : qt_key;
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z)
        return qt_key; // 'A' … 'Z'
    // Both sides number the function keys in sequence: F5 gives 0x70 + 4 = 0x74.
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
        return kVkF1 + (qt_key - Qt::Key_F1);
    for (const KeyPair& pair : kKeys)
        if (pair.qt == qt_key)
            return pair.vk;
    return 0;
}

int MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // Each held button or modifier adds its own bit: left button with Shift gives 0x0001 | 0x0004
    // = 0x0005.
    int flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= mouse_key::kLeftButton;
    if (buttons & Qt::RightButton)
        flags |= mouse_key::kRightButton;
    if (buttons & Qt::MiddleButton)
        flags |= mouse_key::kMiddleButton;
    if (modifiers & Qt::ShiftModifier)
        flags |= mouse_key::kShift;
    if (modifiers & Qt::ControlModifier)
        flags |= mouse_key::kControl;
    return flags;
}

Qt::CursorShape CursorShapeOf(const engine::Cursor& cursor)
{
    switch (cursor.id) {
    case engine::system_cursor::kIBeam:
        return Qt::IBeamCursor;
    case engine::system_cursor::kWait:
        return Qt::WaitCursor;
    case engine::system_cursor::kHand:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

EngineWidgetBridge::EngineWidgetBridge(QWidget& widget, platform::MessageTarget& target,
                                       engine::HostInputOptions options)
    : m_widget(widget), m_target(target), m_host(*this, options),
      m_pointer_from_events(QGuiApplication::platformName() == QLatin1String("xcb"))
{
    // Every pixel is painted from the engine's frame: no background erase first.
    m_widget.setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is held, and the engine would not see
    // the pointer hover.
    m_widget.setMouseTracking(true);
    m_widget.setFocusPolicy(Qt::StrongFocus);
    engine::SetCursorPort(this);
    // On the application, the filter sees events of other objects too, so eventFilter returns
    // false on every path and takes none away from them.
    QCoreApplication::instance()->installEventFilter(this);
    // Whatever the loop delivered (a server message, a dialog's answer) may have given a quiet
    // engine work: before the loop waits again the host looks.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { m_host.OnLoopIdle(); });
}

EngineWidgetBridge::~EngineWidgetBridge()
{
    // The application object may be gone already, and its filters with it.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    // Comes before the cursor port is cleared, so the engine can still reach the port while it
    // shuts down.
    destroy();
    // Another bridge may have become the port since; clearing it then would cut that one off.
    if (engine::GetCursorPort() == this)
        engine::SetCursorPort(nullptr);
}

// ---- host port ----

void EngineWidgetBridge::set_timer(engine::HostTimerId id, int period_ms)
{
    m_target.set_timer(id, std::chrono::milliseconds(period_ms));
}

void EngineWidgetBridge::kill_timer(engine::HostTimerId id)
{
    m_target.kill_timer(id);
}

void EngineWidgetBridge::invalidate(const engine::Rect& area)
{
    // This only marks the area, and Qt may merge several requests; the drawing follows in a later
    // Paint event.
    m_widget.update(QRect(area.left, area.top, area.width(), area.height()));
}

engine::HostSize EngineWidgetBridge::client_size() const
{
    return engine::HostSize { m_widget.width(), m_widget.height() };
}

engine::Rect EngineWidgetBridge::window_screen_rect() const
{
    const QPoint origin = m_widget.mapToGlobal(QPoint(0, 0));
    // Right and bottom lie one past the last pixel: a 640 by 480 widget at (100, 50) gives 100,
    // 50, 740, 530.
    return engine::Rect { origin.x(), origin.y(), origin.x() + m_widget.width(),
                          origin.y() + m_widget.height() };
}

engine::Point EngineWidgetBridge::cursor_screen_pos() const
{
    // The noted place serves only if events are relied on and one has arrived since the last
    // leave, hide, close or set_cursor_screen_pos.
    const QPoint p = m_pointer_from_events && m_pointer_known ? m_pointer : QCursor::pos();
    return engine::Point { p.x(), p.y() };
}

void EngineWidgetBridge::set_cursor_screen_pos(engine::Point position)
{
    QCursor::setPos(position.x, position.y);
    m_pointer_known = false; // until the move's own event tells where it went
}

void EngineWidgetBridge::set_cursor(const engine::Cursor& cursor)
{
    const Qt::CursorShape shape = CursorShapeOf(cursor);
    // The attribute is checked too because m_shape starts as the arrow before any cursor has been
    // set: without it the first request for an arrow would be skipped and the widget would go on
    // showing its parent's cursor.
    if (shape == m_shape && m_widget.testAttribute(Qt::WA_SetCursor))
        return;
    m_shape = shape;
    m_widget.setCursor(QCursor(shape));
}

// ---- events ----

void EngineWidgetBridge::paint()
{
    engine::GameBase* engine = m_host.Engine();
    if (!engine)
        return;
    // The frame is fetched only after this call, so a change it makes to the output is painted as
    // well.
    m_host.DrawStill();
    const engine::PixelSurface& frame = engine->CurrentOutput();
    if (frame.width() <= 0 || frame.height() <= 0)
        return;
    // The engine's own pixels, wrapped: RGB32 ignores their alpha bytes.
    const QImage image(reinterpret_cast<const uchar*>(frame.data()), frame.width(), frame.height(),
                       static_cast<qsizetype>(frame.width()) * 4, QImage::Format_RGB32);
    // The image borrows the frame's memory, which must stay in place until drawImage returns. Rows
    // are read without padding: 640 pixels take 2560 bytes.
    QPainter painter(&m_widget);
    painter.drawImage(QPoint(0, 0), image);
}

void EngineWidgetBridge::mouse_button(const QMouseEvent& event, bool down)
{
    // Qt's buttons() includes a button just pressed and leaves out one just released, so a lone
    // left press carries 0x0001 and its release 0.
    const int flags = MouseKeyFlags(event.buttons(), event.modifiers());
    const QPoint p = event.position().toPoint();
    switch (event.button()) {
    case Qt::LeftButton:
        down ? m_host.OnLButtonDown(flags, p.x(), p.y()) : m_host.OnLButtonUp(flags, p.x(), p.y());
        break;
    case Qt::RightButton:
        down ? m_host.OnRButtonDown(flags, p.x(), p.y()) : m_host.OnRButtonUp(flags, p.x(), p.y());
        break;
    case Qt::MiddleButton:
        down ? m_host.OnMButtonDown(flags, p.x(), p.y()) : m_host.OnMButtonUp(flags, p.x(), p.y());
        break;
    // Other buttons reach no handler, though handle_event still reports their events as taken.
    default:
        break;
    }
}

void EngineWidgetBridge::forward_key(const QKeyEvent& event)
{
    const int key = VirtualKeyOf(event.key(), (event.modifiers() & Qt::KeypadModifier) != 0);
    if (key == 0)
        return;
    const int repeat = std::max(event.count(), 1);
    // A first press carries no flag, the repeats of a held key 0x4000, and a release 0x4000 |
    // 0x8000 = 0xC000.
    if (event.type() == QEvent::KeyPress)
        m_host.OnKeyDown(key, repeat, event.isAutoRepeat() ? key_flag::kWasDown : 0);
    else
        m_host.OnKeyUp(key, repeat, key_flag::kWasDown | key_flag::kTransition);
}

bool EngineWidgetBridge::already_forwarded(const QKeyEvent& event) const
{
    // The address alone does not identify an event, since a later one may be built in the same
    // memory; type, key and time must match too. The stored pointer is only compared, not
    // followed, as its event may be gone.
    return m_forwarded == &event && m_forwarded_type == event.type() && m_forwarded_key == event.key() &&
           m_forwarded_time == KeyTime(event);
}

void EngineWidgetBridge::note_pointer(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // Kept in screen coordinates, so the place holds whichever window reported it.
        m_pointer = static_cast<const QMouseEvent&>(event).globalPosition().toPoint();
        m_pointer_known = true;
        break;
    case QEvent::Wheel:
        m_pointer = static_cast<const QWheelEvent&>(event).globalPosition().toPoint();
        m_pointer_known = true;
        break;
    case QEvent::Enter:
        m_pointer = static_cast<const QEnterEvent&>(event).globalPosition().toPoint();
        m_pointer_known = true;
        break;
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::Close:
        m_pointer_known = false;
        break;
    default:
        break;
    }
}

bool EngineWidgetBridge::eventFilter(QObject* watched, QEvent* event)
{
    // The windows themselves get every pointer event of theirs, before any widget does.
    if (watched->isWindowType())
        note_pointer(*event);
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* child = qobject_cast<QWidget*>(watched);
    // Keys for m_widget itself come through handle_event instead. isAncestorOf is also false for a
    // dialog with a window of its own, even if m_widget is its parent, so typing there does not
    // reach the engine.
    if (!child || child == &m_widget || !m_widget.isAncestorOf(child))
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (already_forwarded(key))
        return false; // the same event on its way up from a deeper child
    forward_key(key);
    // A key the child ignores is offered to its parent next, passing this filter again at each
    // step and ending in handle_event once it reaches m_widget; both places check this record.
    m_forwarded = event;
    m_forwarded_type = event->type();
    m_forwarded_key = key.key();
    m_forwarded_time = KeyTime(key);
    return false; // the child gets it as well
}

bool EngineWidgetBridge::handle_event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The cursor is settled before the move is reported, in the order Windows sends
        // WM_SETCURSOR and WM_MOUSEMOVE.
        m_host.OnSetCursor();
        const QPoint p = mouse->position().toPoint();
        m_host.OnMouseMove(MouseKeyFlags(mouse->buttons(), mouse->modifiers()), p.x(), p.y());
        return true;
    }
    case QEvent::MouseButtonPress:
        mouse_button(*static_cast<QMouseEvent*>(event), true);
        return true;
    case QEvent::MouseButtonRelease:
        mouse_button(*static_cast<QMouseEvent*>(event), false);
        return true;
    case QEvent::MouseButtonDblClick: {
        // Only the left button has a double-click message; the second press of another button
        // is not seen, as on the original window.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint p = mouse->position().toPoint();
            m_host.OnLButtonDblClk(MouseKeyFlags(mouse->buttons(), mouse->modifiers()), p.x(), p.y());
        }
        return true;
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint p = wheel->position().toPoint();
        const int delta = wheel->angleDelta().y();
        // A purely sideways scroll has no vertical angle and is not passed on. Steps smaller than
        // a notch of 120 go through as they are.
        if (delta != 0)
            m_host.OnMouseWheel(MouseKeyFlags(wheel->buttons(), wheel->modifiers()), delta, p.x(), p.y());
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (!already_forwarded(key))
            forward_key(key);
        return false; // the widget's own handling goes on
    }
    case QEvent::Enter:
        // The shape is asked for at once, since the pointer may come to rest here without a
        // further move.
        m_host.OnSetCursor();
        return false;
    case QEvent::Resize: {
        const auto* resize = static_cast<QResizeEvent*>(event);
        m_host.OnSize(resize->size().width(), resize->size().height());
        return false;
    }
    case QEvent::Paint:
        paint();
        return true;
    default:
        return false;
    }
}

void EngineWidgetBridge::destroy()
{
    if (m_destroyed)
        return;
    // Set before the call, so that a destroy reached from within OnDestroy returns at once.
    m_destroyed = true;
    m_host.OnDestroy();
}

bool EngineWidgetBridge::handle_message(platform::Message& message)
{
    // False leaves any other message to the caller.
    if (message.id != platform::timer_message)
        return false;
    m_host.OnTimer(message.wparam);
    return true;
}

} // namespace host
