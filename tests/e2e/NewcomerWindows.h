#pragma once
// The newcomer's tests drive several windows of the table at once under a window manager: the
// one a player acts in is brought to the front first, and a message box's buttons are clicked
// where the box's test hook notes them ("state box-button TEXT L T R B", in the box's pixels).
// A button's look is read from a screenshot as the mean brightness of its place.

#include "GameTable.h"
#include "SceneHook.h"

#include <QColor>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace e2e {

// Whether the window is the topmost of the window manager's stacking order (the last of
// _NET_CLIENT_LIST_STACKING), so that a click at its place lands on it.
inline bool on_top(const std::string& id)
{
    const auto stacking = run_program({ "xprop", "-root", "_NET_CLIENT_LIST_STACKING" });
    if (!stacking)
        return false;
    const std::size_t last = stacking->find_last_of("x");
    if (last == std::string::npos || last == 0)
        return false;
    return std::strtol(stacking->c_str() + last - 1, nullptr, 16) == std::atol(id.c_str());
}

// The window made the active one, in front of the others, as a player's click on it in the task
// bar would: asked of the window manager until it is active and on top. Another window that the
// window manager maps or maximises meanwhile can come over it, so both are asked for.
inline bool bring_to_front(const std::string& id)
{
    const auto deadline = std::chrono::steady_clock::now() + kSettle;
    while (std::chrono::steady_clock::now() < deadline) {
        run_program({ "wmctrl", "-i", "-a", id });
        const auto active = run_program({ "xdotool", "getactivewindow" });
        if (active && std::atol(active->c_str()) == std::atol(id.c_str()) && on_top(id))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The mean brightness of a box of a picture.
inline double brightness(const QImage& image, const Box& box)
{
    double sum = 0;
    int n = 0;
    for (int y = std::max(0, box.top); y < std::min(image.height(), box.bottom); ++y)
        for (int x = std::max(0, box.left); x < std::min(image.width(), box.right); ++x, ++n) {
            const QColor c = image.pixelColor(x, y);
            sum += (c.red() + c.green() + c.blue()) / 3.0;
        }
    return n ? sum / n : 0;
}

// The button `text` of the message box that the process `pid` shows, clicked once the hook has
// noted it since the dump's mark and the window manager has placed the box (its only visible
// window before). While the box stays open its place is read again and the click repeated, since a
// loaded window manager may still move it. What went wrong; empty once the box has closed.
inline std::string click_box_button(pid_t pid, SceneDump& dump, const std::string& text)
{
    const auto line = dump.wait_for("state box-button " + text + " ");
    if (!line)
        return "no box with a button " + text;
    std::istringstream words(line->substr(std::string("state box-button ").size() + text.size()));
    Box button;
    words >> button.left >> button.top >> button.right >> button.bottom;
    const auto deadline = std::chrono::steady_clock::now() + 3 * kSettle;
    std::string clicked; // the box's window, once a click went to it
    std::optional<Box> placed;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> windows = TableWindow::visible_windows(pid);
        if (!clicked.empty() && std::find(windows.begin(), windows.end(), clicked) == windows.end())
            return {}; // the click closed it (another box may have come in its place)
        const std::string id =
            clicked.empty() ? (windows.size() == 1 ? windows.front() : std::string()) : clicked;
        const std::optional<Box> box = TableWindow::absolute_box(id);
        const bool still = box && placed && box->left == placed->left && box->top == placed->top;
        placed = box;
        if (still) {
            if (!run_program({ "xdotool", "mousemove", "--sync",
                               std::to_string(box->left + button.centre_x()),
                               std::to_string(box->top + button.centre_y()), "sleep", "0.2", "click", "1" }))
                return "clicking " + text + " failed";
            clicked = id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(still ? 500 : 200));
    }
    return "the box stayed open after clicks on " + text;
}

} // namespace e2e
