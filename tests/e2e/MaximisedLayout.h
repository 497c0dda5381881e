#pragma once
// The frame opens maximised; under a window manager it is mapped at its own size first and
// maximised a moment later, so the scene lays the table out twice. A click at a place noted for
// the first layout misses once the second has moved it: a test waits for the maximised layout
// before its first click.

#include "GameTable.h"
#include "SceneHook.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace e2e {

// Waits until the window's client area has stopped changing between two looks (the window
// manager's answer to a maximise or a resize has come), the table view fills its height and the
// table is laid out for the view's size. What went wrong; empty once it is.
inline std::string wait_for_settled_layout(const TableWindow& window, SceneDump& dump)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + kSettle;
    std::optional<Box> client = TableWindow::absolute_box(window.id());
    for (;;) {
        std::this_thread::sleep_for(100ms);
        const std::optional<Box> again = TableWindow::absolute_box(window.id());
        const bool same = client && again && client->left == again->left && client->top == again->top &&
                          client->right == again->right && client->bottom == again->bottom;
        client = again;
        if (same || std::chrono::steady_clock::now() >= deadline)
            break;
    }
    if (!client)
        return "the window has no geometry";
    const int height = client->bottom - client->top;
    // The view fills the window's height (its pane reaching a pixel past each side).
    const auto widget = dump.wait_for("place table-view ", [&](const std::string& line) {
        const Box box = place_box(line);
        return box.bottom - box.top >= height && box.bottom - box.top <= height + 2;
    });
    if (!widget)
        return "the table view did not take the window's height " + std::to_string(height);
    const Box view = place_box(*widget);
    const std::string laid_out =
        "state view " + std::to_string(view.right - view.left) + " " + std::to_string(view.bottom - view.top);
    if (!dump.wait_for(laid_out, [&](const std::string& line) { return line == laid_out; }))
        return "the table was not laid out for the view's " + laid_out.substr(11);
    return {};
}

// Waits until the window manager has the window maximised and the table is laid out for it (as
// above). What went wrong; empty once it is.
inline std::string wait_for_maximised_layout(const TableWindow& window, SceneDump& dump)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + kSettle;
    while (!window.maximised() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    if (!window.maximised())
        return "the window manager did not maximise the window";
    return wait_for_settled_layout(window, dump);
}

} // namespace e2e
