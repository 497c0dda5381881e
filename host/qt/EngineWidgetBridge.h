#pragma once
// What ties an engine host to a Qt widget that is also a platform message target: the host port
// (timers of the target, repaints of the widget, its place on the screen, the cursor), the
// translation of the widget's Qt events into the host's Windows-style input (MK_ button flags,
// VK_ key codes, the wheel's angle in steps of 120 a notch), the paint of the engine's frame wrapped as a
// QImage without a copy, the engine's cursor shapes, and the keys typed into the widget's children, which
// reach the engine as well (once each) before they go on to the child.
//
// Before the GUI thread's event loop waits, the bridge lets the host look whether a quiet engine
// has work again (EngineHost::OnLoopIdle).
//
// On X11 the cursor's place for the hover tick comes from the pointer events of the program's
// own windows while the pointer is over one of them (each of its moves there reaches the program
// anyway); only while it is elsewhere does the tick ask the display server, a round trip that a
// table with the pointer resting on it would otherwise make ten times a second.
//
// A widget that hosts an engine owns one bridge and hands it its events and messages; EngineView
// is such a widget. The bridge is the process's cursor port while it lives. GUI thread only.

#include "engine/game/EngineHost.h"
#include "engine/game/HostPort.h"
#include "engine/mouse/CursorPort.h"
#include "platform/Message.h"

#include <QCursor>
#include <QObject>
#include <QPointer>

#include <cstdint>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace platform {
class MessageTarget;
}

namespace host {

namespace mouse_key {
inline constexpr int kLeftButton = 0x0001;  // MK_LBUTTON
inline constexpr int kRightButton = 0x0002; // MK_RBUTTON
inline constexpr int kShift = 0x0004;       // MK_SHIFT
inline constexpr int kControl = 0x0008;     // MK_CONTROL
inline constexpr int kMiddleButton = 0x0010;
} // namespace mouse_key

// Key-message flags (the high word of the key message's lparam).
namespace key_flag {
inline constexpr int kWasDown = 0x4000;    // the key was down before: an auto-repeat
inline constexpr int kTransition = 0x8000; // set when the key is released
} // namespace key_flag

// The Windows virtual-key code of a Qt key, 0 when it has none.
int VirtualKeyOf(int qt_key, bool keypad);
// The MK_ flags of buttons and modifiers.
int MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// The Qt cursor of an engine cursor (system shapes by their Windows ids; anything else is the arrow).
Qt::CursorShape CursorShapeOf(const engine::Cursor& cursor);

class EngineWidgetBridge final : public QObject, public engine::HostPort, public engine::CursorPort
{
public:
    EngineWidgetBridge(QWidget& widget, platform::MessageTarget& target,
                       engine::HostInputOptions options = {});
    ~EngineWidgetBridge() override;

    engine::EngineHost& host() { return m_host; }

    // The widget's events: input, size, paint and cursor requests; true when the bridge took it.
    bool handle_event(QEvent* event);
    // The target's messages: timer ticks go to the host; true when taken.
    bool handle_message(platform::Message& message);
    // Draws the engine's current frame at (0, 0) (inside a paint event of the widget).
    void paint();
    // The window's end: the engine shuts down (once; the bridge's end does it otherwise).
    void destroy();

    void set_timer(engine::HostTimerId id, int period_ms) override;
    void kill_timer(engine::HostTimerId id) override;
    void invalidate(const engine::Rect& area) override;
    engine::HostSize client_size() const override;
    engine::Rect window_screen_rect() const override;
    engine::Point cursor_screen_pos() const override;
    void set_cursor_screen_pos(engine::Point position) override;
    void set_cursor(const engine::Cursor& cursor) override;
    // Whether the pointer events may stand for the display's answer while the pointer is over the
    // program's windows: on by default on X11, whose server reports every crossing of a window's
    // border; elsewhere the display is asked each time.
    void set_pointer_from_events(bool on) { m_pointer_from_events = on; }

protected:
    // Keys of the widget's children, seen on their way to them, and the pointer's place from the
    // pointer events of the program's windows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void note_pointer(const QEvent& event);
    void mouse_button(const QMouseEvent& event, bool down);
    void forward_key(const QKeyEvent& event);
    // Whether this very key event was forwarded already (on its way to a child).
    bool already_forwarded(const QKeyEvent& event) const;

    QWidget& m_widget;
    platform::MessageTarget& m_target;
    engine::EngineHost m_host;
    bool m_destroyed { false };
    Qt::CursorShape m_shape { Qt::ArrowCursor };
    // Where the last pointer event on one of the program's windows had the pointer; unknown while
    // the pointer is outside them, where it moves unseen.
    QPoint m_pointer;
    bool m_pointer_known { false };
    bool m_pointer_from_events { false };

    // The key event last forwarded from a child, to hand it over once only.
    const QEvent* m_forwarded { nullptr };
    int m_forwarded_type { 0 };
    int m_forwarded_key { 0 };
    std::uint64_t m_forwarded_time { 0 };
};

} // namespace host
