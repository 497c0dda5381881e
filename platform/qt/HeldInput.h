#pragma once
// The input a blocking wait holds back, and its delivery once the wait is over. While a wait runs
// the queue takes in every input event the window system sends (the pointer, the keys, the
// pointer's crossings of window borders, the window manager's close) and keeps a copy here; the
// copies are delivered again in the order they came, after the held messages and timer ticks.
//
// One widget may be guarded (the table): with it comes a number that changes whenever what the
// player sees of it changes. Each held event notes whether it is aimed at the guarded widget (the
// widget under the pointer is it or one of its children) and the number the wait began with, since
// the screen is not redrawn during a wait. A held press or double click on the guarded widget whose
// number is no longer the widget's when it comes to be delivered is dropped, and so is the release
// of that button that follows it, held or not: the click was made on a table that has changed
// since, and must not act on the new one. A release whose press was delivered is delivered.
//
// A press on a steady control of the guarded widget (a tool button, whose press does not depend on
// what the table shows) is judged by that control alone: the guard names it by a key, and the press
// is dropped only when the key under the press is another one when it comes to be delivered (the
// control went, or the layout changed). A press is taken as steady only when nothing of the table
// had changed yet when it came.
//
// The window system's events are held as they reach a window, before Qt hands them on to its
// widgets; delivered again to the window, they reach the widgets as Qt's own (the focus a click
// gives included). GUI thread only.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class QEvent;

namespace platform {

class HeldInput
{
public:
    // What the guarded widget shows, as a number that changes when it changes.
    using SeenState = std::function<std::uint64_t()>;
    // The key of the steady control under a point of the guarded widget (in its own pixels), 0 where
    // there is none.
    using SteadyAt = std::function<std::uint64_t(QPoint)>;
    // A steady key with this bit is kept even when the widget changed before the press came: what
    // a press there does does not depend on what the widget showed.
    static constexpr std::uint64_t kAnyPicture = std::uint64_t { 1 } << 63;

    enum class Delivery
    {
        None, // nothing was held
        Delivered,
        Dropped,   // the press of a click made on a table that has changed since
        Swallowed, // the release of such a click
    };

    // Guards `widget` (one at a time: a later guard replaces an earlier one).
    void set_guard(QWidget* widget, SeenState seen, SteadyAt steady_at = {});
    // Drops the guard if it is `widget`'s.
    void clear_guard(const QWidget* widget);
    // The guarded widget's number now; 0 without a guard.
    std::uint64_t seen_now() const;

    // Whether a wait holds this event: input, the pointer's crossings and a window-system close.
    static bool is_held_kind(const QObject& receiver, const QEvent& event);
    // Whether this is a window-system close of a window.
    static bool is_window_close(const QObject& receiver, const QEvent& event);

    // Keeps a copy of `event` for `receiver`; `seen` is the guarded widget's number it was made
    // on.
    void hold(QObject& receiver, const QEvent& event, std::uint64_t seen);
    bool empty() const { return m_held.empty(); }
    // Whether a release of a button whose press was dropped may still come.
    bool awaits_release() const { return m_dropped_buttons != 0; }
    // A release of a button whose held press was dropped: true when it must be swallowed.
    bool takes_stray_release(const QEvent& event);
    // Delivers (or drops) the oldest held event. A handler may start another wait meanwhile.
    Delivery deliver_next();

private:
    struct Held
    {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        bool guarded { false };
        std::uint64_t seen { 0 };
        std::uint64_t steady { 0 }; // the steady control's key when the press was on one
    };

    bool aimed_at_guard(const QObject& receiver, const QEvent& event) const;
    // The key of the steady control under a mouse event of the guarded widget; 0 for none.
    std::uint64_t steady_under(const QObject& receiver, const QEvent& event) const;
    bool is_stale(const Held& held) const;
    // Dropped or Swallowed when `held` goes with a stale click, else None.
    Delivery drop_if_stale(const Held& held);

    QPointer<QWidget> m_guard;
    SeenState m_seen;
    SteadyAt m_steady_at;
    std::deque<Held> m_held;
    unsigned m_dropped_buttons { 0 }; // Qt::MouseButton bits whose press was dropped
};

} // namespace platform
