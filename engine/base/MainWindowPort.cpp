/*
 * Forwards the engine's requests to a borrowed window port, testing for null on each call so that
 * callers need no check of their own.
 */
#include "engine/base/MainWindowPort.h"

namespace engine {

namespace {
const MainWindowPort* g_port = nullptr;
} // namespace

void SetMainWindowPort(const MainWindowPort* port)
{
    g_port = port;
}
int IsMainWindowVisible()
{
    return g_port && g_port->is_main_window_visible() ? 1 : 0;
}

void ShowMainWindowChatText(std::string_view text)
{
    if (g_port)
        g_port->show_chat_text(text);
}

void PostQuitToMainWindow()
{
    if (g_port)
        g_port->post_quit();
}

} // namespace engine
