// A window and the GUI queue, nothing more, for tests of what a blocking wait does with the
// window system's input. Its standard input takes "wait MS": a blocking wait of MS milliseconds
// inside a posted event's handler, as a game notification's sound waits. Its standard output says
// "window ID" once the window is shown (the X window id, in decimal), "wait-begins",
// "wait-ends" and "press X Y" for each mouse press the window gets. It ends when its input ends.
#include "platform/qt/BlockingWait.h"
#include "platform/qt/GuiQueue.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class ProbeWindow final : public QWidget
{
protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        say("press " + std::to_string(at.x()) + " " + std::to_string(at.y()));
    }
    void showEvent(QShowEvent*) override { say("window " + std::to_string(winId())); }
};

// Runs the wait when its posted event comes.
class Waiter final : public QObject
{
public:
    static QEvent::Type wait_event()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    int milliseconds { 0 };

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != wait_event())
            return QObject::event(event);
        say("wait-begins");
        platform::BlockingWait::sleep(std::chrono::milliseconds(milliseconds));
        say("wait-ends");
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::GuiQueue queue;
    ProbeWindow window;
    window.setWindowTitle("held-input-probe");
    window.resize(300, 200);
    window.show();

    Waiter waiter;
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind("wait ", 0) == 0) {
                waiter.milliseconds = std::clamp(std::atoi(line.c_str() + 5), 0, 60000);
                QCoreApplication::postEvent(&waiter, new QEvent(Waiter::wait_event()));
            }
        }
    });
    return app.exec();
}
