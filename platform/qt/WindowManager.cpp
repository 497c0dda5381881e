/*
 * Asks the X server, over the connection Qt already holds, whether a window manager is running.
 * The walk covers the screens of that connection and stops at the first one whose selection has an
 * owner; without an X11 connection the answer is true at once and nothing is sent. Each question
 * waits for its reply, so a screen costs up to two round trips.
 */
#include "platform/qt/WindowManager.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace platform {

namespace {

// xcb hands out replies from malloc, so they must go back through free and not delete.
struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Whether a client owns WM_S<screen>: the window manager of that screen.
bool screen_has_manager(xcb_connection_t* connection, int screen)
{
    const std::string name = "WM_S" + std::to_string(screen);
    // The 1 is only_if_exists: asking must not create the atom, and a missing one already settles
    // the question without the second request.
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false; // nobody ever named the selection
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

bool desktop_manages_windows()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    int screen = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem > 0;
         xcb_screen_next(&it), ++screen)
        if (screen_has_manager(connection, screen))
            return true;
    return false;
}

} // namespace platform
