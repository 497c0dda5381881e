#pragma once
// What the program gives the engine of the GUI around it: whether the main window is visible
// (the engine skips work for a hidden one) and a modal box for the engine's system messages (a
// failed system call, a resource that is missing before the program ends). The program installs
// both for its whole run; GUI thread only.

#include "engine/MainWindowPort.h"
#include "engine/MessageSink.h"

namespace table {

class CMJGameApp;

class AppMainWindowPort final : public engine::MainWindowPort
{
public:
    explicit AppMainWindowPort(const CMJGameApp& app) : m_app(app) {}
    bool is_main_window_visible() const override;

private:
    const CMJGameApp& m_app;
};

class BoxMessageSink final : public engine::MessageSink
{
public:
    void show_message(std::string_view text, std::string_view caption, engine::MessageIcon icon) override;
};

} // namespace table
