#pragma once
// Waiting in GUI tests: the event loop runs until a condition holds or the time runs out.

#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>
#include <thread>

namespace client_test {

// How long to wait for what only the window system and the event loop have to deliver (a layout,
// a posted message, a close): long enough for a loaded machine running many tests at once, and
// free when the condition holds, since the wait ends as soon as it does.
constexpr int kSettleMs = 10000;

template <typename Condition> bool wait_until(Condition condition, int timeout_ms = 3000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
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
