/*
 * Keeps copies of input events in a queue and sends them again one at a time, leaving out clicks
 * that have gone stale. hold() works out, while the picture is still the one clicked on, whether a
 * button event is aimed at the guarded widget, and stores that with the event. deliver_next()
 * takes the oldest entry and compares what was stored with the guard's present answers. A dropped
 * press leaves its button in m_dropped_buttons, which later swallows the matching release, whether
 * that one was held or arrives live through takes_stray_release().
 */
#include "platform/qt/HeldInput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

namespace platform {
namespace {

bool is_press(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

// The cast is valid only for mouse events, so callers check the type first. Each button is its own
// bit: left is 1 and right is 2, so both dropped gives 3.
unsigned button_bit(const QEvent& event)
{
    return static_cast<unsigned>(static_cast<const QMouseEvent&>(event).button());
}

// The widget whose pixels a mouse event's position is in: the receiver itself, or for an event of
// a window its top-level widget.
QWidget* widget_of(const QObject& receiver)
{
    if (receiver.isWidgetType())
        return static_cast<QWidget*>(const_cast<QObject*>(&receiver));
    const auto* window = qobject_cast<const QWindow*>(&receiver);
    if (!window)
        return nullptr;
    // A QWindow doesn't know its widget, so the top-level widgets are searched for the one that
    // owns it. A window without a widget gives null and so never counts as guarded.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return top;
    return nullptr;
}

QPoint position_of(const QEvent& event)
{
    return static_cast<const QMouseEvent&>(event).position().toPoint();
}

// The widget a mouse event reaches: the receiver itself, or for an event of a window the child of
// its widget under the pointer.
QWidget* widget_under(const QObject& receiver, const QEvent& event)
{
    QWidget* widget = widget_of(receiver);
    if (!widget || receiver.isWidgetType())
        return widget;
    QWidget* child = widget->childAt(position_of(event));
    return child ? child : widget;
}

} // namespace

void HeldInput::set_guard(QWidget* widget, SeenState seen, SteadyAt steady_at)
{
    m_guard = widget;
    m_seen = std::move(seen);
    m_steady_at = std::move(steady_at);
}

void HeldInput::clear_guard(const QWidget* widget)
{
    // A guard whose widget was destroyed is cleared whoever asks, so its callbacks go too; a guard
    // on another live widget stays.
    if (m_guard.data() != widget && !m_guard.isNull())
        return;
    m_guard = nullptr;
    m_seen = nullptr;
    m_steady_at = nullptr;
}

std::uint64_t HeldInput::seen_now() const
{
    return m_guard && m_seen ? m_seen() : 0;
}

bool HeldInput::is_held_kind(const QObject& receiver, const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::Enter:
    case QEvent::Leave:
        return true;
    default:
        return is_window_close(receiver, event);
    }
}

bool HeldInput::is_window_close(const QObject& receiver, const QEvent& event)
{
    // The window system closes a window; the program's own close() goes to the widget.
    return event.type() == QEvent::Close && receiver.isWindowType();
}

void HeldInput::hold(QObject& receiver, const QEvent& event, std::uint64_t seen)
{
    // Only button events are tested against the guard, since the helpers below cast to
    // QMouseEvent.
    const bool mouse_button = event.type() == QEvent::MouseButtonPress ||
                              event.type() == QEvent::MouseButtonRelease ||
                              event.type() == QEvent::MouseButtonDblClick;
    const bool guarded = mouse_button && aimed_at_guard(receiver, event);
    // Steady only while the table is still what the wait began with, unless the press means the
    // same whatever the table showed.
    std::uint64_t steady = guarded ? steady_under(receiver, event) : 0;
    // Example: the wait began at number 7 and a press lands on key 5. If the table still shows 7,
    // key 5 is kept and alone decides later. If it already shows 8, the key is cleared and the
    // press is judged by 7 against the number at delivery, unless the key carries kAnyPicture.
    if (seen != seen_now() && (steady & kAnyPicture) == 0)
        steady = 0;
    // The event belongs to Qt and ends with its dispatch, so a clone is stored; the receiver is
    // held weakly because it may be destroyed before delivery.
    m_held.push_back(Held { &receiver, std::unique_ptr<QEvent>(event.clone()), guarded, seen, steady });
}

bool HeldInput::aimed_at_guard(const QObject& receiver, const QEvent& event) const
{
    const QWidget* guard = m_guard.data();
    const QWidget* target = widget_under(receiver, event);
    return guard && target && (target == guard || guard->isAncestorOf(target));
}

std::uint64_t HeldInput::steady_under(const QObject& receiver, const QEvent& event) const
{
    const QWidget* widget = widget_of(receiver);
    if (!m_guard || !m_steady_at || !widget)
        return 0;
    const QPoint at = position_of(event);
    // The point goes through global coordinates because the event may have reached the window.
    // With the window at (100,100) and the guard at (10,40) in it, a click at (30,50) becomes
    // (130,150), then (20,10) in the guard.
    return m_steady_at(widget == m_guard ? at : m_guard->mapFromGlobal(widget->mapToGlobal(at)));
}

bool HeldInput::is_stale(const Held& held) const
{
    // A key is looked up again at the same point, so a control that moved or vanished makes the
    // press stale, as does a receiver that is gone.
    if (held.steady != 0)
        return !held.receiver || steady_under(*held.receiver, *held.event) != held.steady;
    return held.seen != seen_now();
}

HeldInput::Delivery HeldInput::drop_if_stale(const Held& held)
{
    const QEvent::Type type = held.event->type();
    if (is_press(type) && held.guarded && is_stale(held)) {
        m_dropped_buttons |= button_bit(*held.event);
        return Delivery::Dropped;
    }
    return takes_stray_release(*held.event) ? Delivery::Swallowed : Delivery::None;
}

bool HeldInput::takes_stray_release(const QEvent& event)
{
    if (event.type() != QEvent::MouseButtonRelease || (m_dropped_buttons & button_bit(event)) == 0)
        return false;
    // The bit is cleared with the first release, so one dropped press swallows one release and
    // later clicks of that button pass.
    m_dropped_buttons &= ~button_bit(event);
    return true;
}

HeldInput::Delivery HeldInput::deliver_next()
{
    if (m_held.empty())
        return Delivery::None;
    // The entry leaves the queue before it is sent: the handler may run a nested wait that holds
    // or delivers more events, and must not meet this one again.
    Held next = std::move(m_held.front());
    m_held.pop_front();
    if (const Delivery dropped = drop_if_stale(next); dropped != Delivery::None)
        return dropped;
    if (!next.receiver)
        return Delivery::Delivered; // its window went meanwhile
    QCoreApplication::sendEvent(next.receiver.data(), next.event.get());
    return Delivery::Delivered;
}

} // namespace platform
