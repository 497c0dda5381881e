#pragma once
// What the program gives the engine of the GUI around it: whether the main window is visible
// (the engine skips work for a hidden one), lines for the chat pane, the end of the message loop
// (the engine's quit request ends the program as the player's leaving would, once the current
// message is handled), and a modal box for the engine's system messages (a failed system call, a
// resource that is missing before the program ends). The program installs both for its whole
// run; GUI thread only.

#include "engine/base/MainWindowPort.h"
#include "engine/base/MessageSink.h"

namespace table {

class CMJGameApp;

class AppMainWindowPort final : public engine::MainWindowPort
{
public:
    explicit AppMainWindowPort(const CMJGameApp& app) : m_app(app) {}
    bool is_main_window_visible() const override;
    // Nothing when there is no frame or it has no chat pane.
    void show_chat_text(std::string_view text) const override;
    void post_quit() const override;

private:
    const CMJGameApp& m_app;
};

class BoxMessageSink final : public engine::MessageSink
{
public:
    void show_message(std::string_view text, std::string_view caption, engine::MessageIcon icon) override;
};

} // namespace table
