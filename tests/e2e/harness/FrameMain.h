#pragma once
// The start-up of a test client with a frame window: the application from the hand-over line,
// the frame on the lobby link, the message loop, then the exit. Lines for the test go to `say`.

#include "platform/qt/GuiQueue.h"

#include <QApplication>
#include <functional>
#include <memory>
#include <string>

namespace e2e {

template <typename App, typename Frame>
int run_frame_client(int argc, char** argv, const std::function<void(const std::string&)>& say)
{
    QApplication qt(argc, argv);
    platform::GuiQueue queue;
    App app;
    app.SetCommandLine(argc > 1 ? argv[1] : "");
    if (!app.InitInstance()) {
        say("start-up failed");
        app.ExitInstance();
        return 1;
    }
    auto frame = std::make_unique<Frame>(app);
    if (!frame->OnCreate()) {
        say("start-up failed");
        app.ExitInstance();
        return 1;
    }
    app.SetMainFrame(frame.get());
    app.RegisterMainWnd(frame->window_handle());
    frame->ActivateFrame();
    say("frame shown");
    const int result = qt.exec();
    say("quit " + std::to_string(result));
    frame.reset();
    app.ExitInstance();
    return result;
}

} // namespace e2e
