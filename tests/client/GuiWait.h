#pragma once
// Waiting in GUI tests: the event loop runs until a condition holds or the time runs out.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace client_test {

// How long to wait for what only the window system and the event loop have to deliver (a layout,
// a posted message, a close): long enough for a loaded machine running many tests at once, and
// free when the condition holds, since the wait ends as soon as it does.
constexpr int kSettleMs = 10000;

// The loop turns a few times whatever the clock says: a busy machine may let the whole time-out
// pass before the first turn, and what was posted before the wait (and what that posts in turn)
// is delivered all the same.
template <typename Condition> bool wait_until(Condition condition, int timeout_ms = kSettleMs)
{
    constexpr int kLeastTurns = 3;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (int turns = 0; !condition(); ++turns) {
        if (turns >= kLeastTurns && std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Acts on a window that a call about to be made opens and runs its own event loop for (a modal
// dialog, a menu): from that loop, `step` is tried every few milliseconds until it reports that it
// has acted (it looks for the window and acts once it is there). A window that never comes fails
// the test after `timeout_ms`; the tries end with the object, so a call that opened nothing leaves
// no step behind to act later.
class ActWhenShown
{
public:
    explicit ActWhenShown(std::function<bool()> step, std::string what, int timeout_ms = kSettleMs)
        : m_step(std::move(step)), m_what(std::move(what)),
          m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { try_step(); });
        m_timer.start(5);
    }
    ActWhenShown(const ActWhenShown&) = delete;
    ActWhenShown& operator=(const ActWhenShown&) = delete;

    bool acted() const { return m_acted; }

private:
    void try_step()
    {
        if (m_step()) {
            m_acted = true;
            m_timer.stop();
        } else if (std::chrono::steady_clock::now() >= m_deadline) {
            m_timer.stop();
            ADD_FAILURE() << m_what << " did not open";
        }
    }

    std::function<bool()> m_step;
    std::string m_what;
    std::chrono::steady_clock::time_point m_deadline;
    QTimer m_timer;
    bool m_acted { false };
};

// The open popup (a menu), or null.
inline QWidget* open_popup()
{
    QWidget* popup = QApplication::activePopupWidget();
    return popup && popup->isVisible() ? popup : nullptr;
}

// A step for ActWhenShown: closes the open popup; whether there was one.
inline bool close_open_popup()
{
    QWidget* popup = open_popup();
    if (popup)
        popup->close();
    return popup != nullptr;
}

// The active modal window if it is a visible `Window`, or null.
template <typename Window> Window* open_modal()
{
    auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
    return window && window->isVisible() ? window : nullptr;
}

inline void move_mouse(QWidget& widget, QPoint at)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

inline void click_mouse(QWidget& widget, QPoint at)
{
    for (auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    }
}

} // namespace client_test
