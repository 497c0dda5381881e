#pragma once
// What the engine asks of the program's main window: whether it is visible (the engine skips
// work for a hidden window), a line for its chat pane, and the end of its message loop. The GUI
// installs the real port; without one the window counts as hidden and nothing else happens.

#include <string_view>

namespace engine {

class MainWindowPort
{
public:
    virtual ~MainWindowPort() = default;
    virtual bool is_main_window_visible() const = 0;
    // Appends GBK rich text to the chat pane.
    virtual void show_chat_text(std::string_view) const {}
    // Posts the quit message to the main window's loop.
    virtual void post_quit() const {}
};

// The process-wide port; `SetMainWindowPort(nullptr)` removes it.
void SetMainWindowPort(const MainWindowPort* port);
// 1 when a main window exists and is visible, else 0.
int IsMainWindowVisible();
void ShowMainWindowChatText(std::string_view text);
void PostQuitToMainWindow();

} // namespace engine
