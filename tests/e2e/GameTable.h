#pragma once
// A whole table in real processes, for the end-to-end games: the test game server with bots, the
// test lobby, and the real client (bin/quli) at chair 0. The client runs from a program folder of
// its own (a hard link to the built program, links to the generated assets, its own Quli.ini with
// [AI] bn_Robot=1, so that it presses start and turns auto-play on when the table opens), and
// from a system folder whose Kelf.ini names a lobby folder of the test's (its ViruZida.ini holds
// the proxy settings when a test sets them).
//
// Under an X server the window is driven as a player would, with xdotool moving the pointer and
// clicking in the X server, at table-view places (the view fills the frame's left column from the
// window's top-left corner): the places come from the scene's test hook (SceneHook.h).

#include "../net/TestServerProcess.h"
#include "ClientFolders.h"
#include "Display.h"
#include "LobbyProcess.h"
#include "SceneHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace e2e {

// How long a tool the tests run (xdotool, xprop, import, convert) may take on a loaded machine.
constexpr std::chrono::milliseconds kToolTimeout { 60000 };

// Runs a program found on PATH and returns its standard output; nullopt when it failed or was
// still running after `timeout` (it is ended then).
inline std::optional<std::string> run_program(const std::vector<std::string>& args,
                                              std::chrono::milliseconds timeout = kToolTimeout)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    harness::ChildProcess program;
    const bool started = program.start(args, { .out = out[1] });
    ::close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string output;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry { out[0], POLLIN, 0 };
        if (!started || left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            break;
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const std::optional<int> status = program.wait(std::max(left, std::chrono::milliseconds(0)));
    if (!started || !status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return std::nullopt; // one still running is ended with `program`
    return output;
}

// One hand's settlement as the server prints it: "result N won CHAIR scores S0 S1 S2 S3" or
// "result N drawn scores S0 S1 S2 S3".
struct HandResult
{
    int hand { 0 };
    int winner { -1 }; // -1 for a drawn hand
    std::array<int, 4> scores {};

    static std::optional<HandResult> parse(const std::string& line)
    {
        std::istringstream words(line);
        std::string tag, kind, scores_tag;
        HandResult r;
        if (!(words >> tag >> r.hand >> kind) || tag != "result")
            return std::nullopt;
        if (kind == "won" && !(words >> r.winner))
            return std::nullopt;
        if (kind != "won" && kind != "drawn")
            return std::nullopt;
        if (!(words >> scores_tag) || scores_tag != "scores")
            return std::nullopt;
        for (int& s : r.scores)
            if (!(words >> s))
                return std::nullopt;
        return r;
    }
    int sum() const { return scores[0] + scores[1] + scores[2] + scores[3]; }
};

// The GBK bytes of a UTF-8 text, as the lobby writes paths into Kelf.ini; empty when a character
// has no GBK form.
inline std::string gbk_bytes(const std::string& utf8)
{
    iconv_t cd = ::iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* to = out.data();
    std::size_t in_left = utf8.size(), out_left = out.size();
    const bool ok = ::iconv(cd, &in, &in_left, &to, &out_left) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    out.resize(out.size() - out_left);
    return ok ? out : std::string();
}

// The client's program, system and lobby folders for one test, inside the build tree (a hard
// link needs the program's file system). The program and lobby folders are named "program" and
// "lobby" unless a test names them otherwise (name_folders).
class ClientFolders
{
public:
    explicit ClientFolders(const std::string& name)
    {
        static int serial = 0;
        m_root = std::filesystem::path(QULI_BINARY_DIR) / "e2e-games" /
                 (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        m_program_dir = m_root / "program";
        m_lobby_dir = m_root / "lobby";
        std::filesystem::remove_all(m_root);
        for (const char* sub : { "program", "system", "lobby", "data", "run", "screens" })
            std::filesystem::create_directories(m_root / sub);
        std::filesystem::permissions(m_root / "run", std::filesystem::perms::owner_all);
        const auto built = std::filesystem::path(QULI_BINARY_DIR) / "bin";
        std::error_code error;
        std::filesystem::create_hard_link(built / "quli", program(), error);
        if (error)
            std::filesystem::copy_file(built / "quli", program());
        for (const char* asset : { "skins", "res", "sound" })
            std::filesystem::create_directory_symlink(
                std::filesystem::path(QULI_BINARY_DIR) / "share" / asset, m_root / "program" / asset);
        std::ofstream(m_root / "program" / "Quli.ini") << "[AI]\r\nbn_Robot=1\r\n";
        write_kelf_ini();
    }

    // Renames the program and lobby folders (UTF-8 names, as on disk) and points Kelf.ini at the
    // lobby's new place, its path written in GBK as the lobby writes it.
    void name_folders(const std::string& program_name, const std::string& lobby_name)
    {
        std::filesystem::rename(m_program_dir, m_root / program_name);
        std::filesystem::rename(m_lobby_dir, m_root / lobby_name);
        m_program_dir = m_root / program_name;
        m_lobby_dir = m_root / lobby_name;
        write_kelf_ini();
    }
    ~ClientFolders()
    {
        std::error_code ignored;
        if (!::testing::Test::HasFailure())
            std::filesystem::remove_all(m_root, ignored);
    }

    std::string program() const { return (m_program_dir / "quli").string(); }
    std::filesystem::path root() const { return m_root; }
    std::filesystem::path program_dir() const { return m_program_dir; }
    std::filesystem::path lobby_dir() const { return m_lobby_dir; }
    std::filesystem::path screens() const { return m_root / "screens"; }

    // The program's Quli.ini in place of the one that only turns auto-play on.
    void write_settings(const std::string& ini) const { std::ofstream(m_program_dir / "Quli.ini") << ini; }

    // The lobby's folder as an installed lobby has it: the build's faces, portraits and the user's
    // data file (share/lobby).
    void install_lobby_tree() const
    {
        const auto built = std::filesystem::path(QULI_BINARY_DIR) / "share" / "lobby";
        for (const char* part : { "Share", "temp" })
            std::filesystem::create_directory_symlink(built / part, m_lobby_dir / part);
    }

    // [PROXY] of the lobby's ini: kind 3 SOCKS5, 4 HTTP CONNECT.
    void set_proxy(int kind, int port, const std::string& user = "", const std::string& password = "")
    {
        std::ofstream(m_lobby_dir / "ViruZida.ini")
            << "[PROXY]\r\nNeed=1\r\nHost=127.0.0.1\r\nPort=" << port << "\r\nSock=" << kind
            << "\r\nUser=" << user << "\r\npwd=" << password << "\r\n";
    }

    // The environment of the client and its lobby.
    void export_environment(const std::string& keys) const
    {
        ::setenv("QULI_KEYS", keys.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_root / "run").c_str(), 1);
        ::setenv("QULI_SYSTEM_DIR", (m_root / "system").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        keep_off_session_bus(m_root / "run");
        ::setenv("QULI_TEST_BOX_SECONDS", "1", 1);
        ::setenv("QT_QPA_PLATFORM", have_display() ? "xcb" : "offscreen", 1);
        // The client's sound on SDL's silent driver unless a test names another: what the machine's
        // own sound system does is no part of a test.
        ::setenv("SDL_AUDIODRIVER", m_sound_driver.c_str(), 1);
    }
    // The SDL sound driver of the client (SDL_AUDIODRIVER).
    void use_sound_driver(const std::string& driver) { m_sound_driver = driver; }

private:
    void write_kelf_ini() const
    {
        std::ofstream(m_root / "system" / "Kelf.ini")
            << "[SYSTEM]\r\nExePath=" << gbk_bytes((m_lobby_dir / "lobby").string()) << "\r\n";
    }

    std::filesystem::path m_root;
    std::filesystem::path m_program_dir;
    std::filesystem::path m_lobby_dir;
    std::string m_sound_driver { "dummy" };
};

// The client's main window in the X server, driven through xdotool.
class TableWindow
{
public:
    // The largest visible window of the process (the frame; the status dialog is smaller).
    bool find(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto ids = run_program({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid) });
            long best_area = 0;
            std::istringstream list(ids.value_or(""));
            for (std::string id; list >> id;) {
                auto g = geometry(id);
                if (g && static_cast<long>(g->w) * g->h > best_area) {
                    best_area = static_cast<long>(g->w) * g->h;
                    m_id = id;
                }
            }
            if (best_area > 250000)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return false;
    }

    const std::string& id() const { return m_id; }

    // A left click at table-view coordinates, the pointer moved there first.
    bool click_view(int x, int y)
    {
        if (!move_to(x, y))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // hover, as a hand rests
        return run_program({ "xdotool", "click", "1" }).has_value();
    }

    // A left click in the middle of a box of the table view.
    bool click_box(const Box& box) { return click_view(box.centre_x(), box.centre_y()); }

    // A click in the middle of `first`, then `gap_ms` later one in the middle of `second`, as a
    // quick hand clicks twice: one xdotool run, so that nothing of the test lies between them.
    bool click_then_click(const Box& first, const Box& second, int gap_ms)
    {
        if (!move_to(first.centre_x(), first.centre_y()))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // hover, as a hand rests
        char gap[16];
        std::snprintf(gap, sizeof gap, "%d.%03d", gap_ms / 1000, gap_ms % 1000);
        return run_program({ "xdotool", "click", "1", "sleep", gap, "mousemove", "--window", m_id,
                             std::to_string(second.centre_x()), std::to_string(second.centre_y()), "click",
                             "1" })
            .has_value();
    }

    // The pointer to table-view coordinates: relative to the window itself, whose origin a window
    // manager's frame moves.
    bool move_to(int x, int y)
    {
        return !m_id.empty() && run_program({ "xdotool", "mousemove", "--window", m_id, "--sync",
                                              std::to_string(x), std::to_string(y) })
                                    .has_value();
    }

    // A drag with the right button from one box's middle to another's, in small steps.
    bool right_drag(const Box& from, const Box& to)
    {
        if (!move_to(from.centre_x(), from.centre_y()) || !run_program({ "xdotool", "mousedown", "3" }))
            return false;
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            move_to(from.centre_x() + (to.centre_x() - from.centre_x()) * i / kSteps,
                    from.centre_y() + (to.centre_y() - from.centre_y()) * i / kSteps);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return run_program({ "xdotool", "mouseup", "3" }).has_value();
    }

    // Takes the window out of its maximised state (the window manager's, wmctrl) and asks for a new
    // size; maximise() gives it the whole screen again.
    bool resize(int width, int height)
    {
        return !m_id.empty() &&
               run_program({ "wmctrl", "-i", "-r", m_id, "-b", "remove,maximized_vert,maximized_horz" }) &&
               run_program({ "xdotool", "windowsize", m_id, std::to_string(width), std::to_string(height) })
                   .has_value();
    }
    bool maximise()
    {
        return !m_id.empty() &&
               run_program({ "wmctrl", "-i", "-r", m_id, "-b", "add,maximized_vert,maximized_horz" })
                   .has_value();
    }

    // The whole frame on the screen: the window's client area where the X server has it, grown
    // by the window manager's decorations (_NET_FRAME_EXTENTS; none without a manager).
    std::optional<Box> frame_box() const
    {
        const auto client = absolute_box(m_id);
        if (!client)
            return std::nullopt;
        Box frame = *client;
        const auto extents = run_program({ "xprop", "-id", m_id, "_NET_FRAME_EXTENTS" });
        const std::string key = " = ";
        const std::size_t at = extents ? extents->find(key) : std::string::npos;
        int left = 0, right = 0, top = 0, bottom = 0;
        if (at != std::string::npos && std::sscanf(extents->c_str() + at + key.size(), "%d, %d, %d, %d",
                                                   &left, &right, &top, &bottom) == 4) {
            frame.left -= left;
            frame.right += right;
            frame.top -= top;
            frame.bottom += bottom;
        }
        return frame;
    }
    // The screen (the root window).
    static std::optional<Box> screen_box() { return absolute_box("root"); }
    // Whether the window manager has the window maximised both ways.
    bool maximised() const
    {
        const auto state =
            m_id.empty() ? std::nullopt : run_program({ "xprop", "-id", m_id, "_NET_WM_STATE" });
        return state && state->find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
               state->find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
    }
    // A double click on the middle of the title bar, as a player maximises or restores a window.
    bool double_click_title()
    {
        const auto client = absolute_box(m_id);
        const auto frame = frame_box();
        if (!client || !frame || frame->top >= client->top)
            return false;
        const int x = client->centre_x();
        const int y = frame->top + (client->top - frame->top) / 2;
        return run_program({ "xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y) }) &&
               run_program({ "xdotool", "click", "--repeat", "2", "--delay", "120", "1" }).has_value();
    }

    // The least size the window tells the window manager it allows (its size hints).
    std::optional<std::pair<int, int>> minimum_size() const
    {
        const auto hints =
            m_id.empty() ? std::nullopt : run_program({ "xprop", "-id", m_id, "WM_NORMAL_HINTS" });
        const std::string key = "minimum size: ";
        const std::size_t at = hints ? hints->find(key) : std::string::npos;
        int w = 0, h = 0;
        if (at == std::string::npos || std::sscanf(hints->c_str() + at + key.size(), "%d by %d", &w, &h) != 2)
            return std::nullopt;
        return std::pair { w, h };
    }

    // The window's own picture (its client area: the table view from its top-left corner).
    bool shot(const std::filesystem::path& file) const
    {
        return !m_id.empty() && run_program({ "import", "-window", m_id, file.string() }).has_value();
    }

    // Clicks the middle of the button `name` once the scene has shown it since the dump's mark (its
    // latest place), and moves the mark past it. What went wrong; empty when the click was made.
    std::string press(SceneDump& dump, const std::string& name, const std::string& what)
    {
        const auto place = dump.wait_for("place " + name + " ");
        if (!place)
            return what + " never came up (no \"place " + name + "\" line in " + dump.file().string() + ")";
        dump.mark();
        const Box box = place_box(*place);
        if (!box.usable())
            return what + " has no place on the screen: " + *place;
        if (!click_box(box))
            return "clicking " + what + " failed";
        return {};
    }

    // 确定 under the result panel, the start button, then 托管 once the new hand shows the tool
    // row. What went wrong; empty when all three were clicked.
    std::string next_hand(SceneDump& dump)
    {
        std::string error = press(dump, "ok", "确定 under the result");
        if (error.empty())
            error = press(dump, "start", "the start button");
        if (error.empty())
            error = press(dump, "autoplay", "托管");
        return error;
    }

    // The ids of the visible windows of a process (the frame, its boxes, the status dialog).
    static std::vector<std::string> visible_windows(pid_t pid)
    {
        std::vector<std::string> ids;
        std::istringstream list(
            run_program({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid) }).value_or(""));
        for (std::string id; list >> id;)
            ids.push_back(id);
        return ids;
    }
    // The visible windows of a process other than the frame.
    std::vector<std::string> other_windows(pid_t pid) const
    {
        std::vector<std::string> ids = visible_windows(pid);
        std::erase(ids, m_id);
        return ids;
    }
    // A key pressed in a window given the focus (xdotool's key names: Return, Escape).
    static bool press_key(const std::string& id, const std::string& key)
    {
        return run_program({ "xdotool", "windowfocus", "--sync", id }) &&
               run_program({ "xdotool", "key", key }).has_value();
    }

    static bool screenshot(const std::filesystem::path& file)
    {
        return run_program({ "import", "-window", "root", file.string() }).has_value();
    }

    // A window's client area in screen coordinates (xwininfo; "root" for the screen).
    static std::optional<Box> absolute_box(const std::string& id)
    {
        if (id.empty())
            return std::nullopt;
        const auto info =
            id == "root" ? run_program({ "xwininfo", "-root" }) : run_program({ "xwininfo", "-id", id });
        if (!info)
            return std::nullopt;
        auto value = [&](const std::string& key) -> std::optional<int> {
            const std::size_t at = info->find(key);
            if (at == std::string::npos)
                return std::nullopt;
            return std::atoi(info->c_str() + at + key.size());
        };
        const auto x = value("Absolute upper-left X:"), y = value("Absolute upper-left Y:");
        const auto w = value("Width:"), h = value("Height:");
        if (!x || !y || !w || !h)
            return std::nullopt;
        return Box { *x, *y, *x + *w, *y + *h };
    }

private:
    struct Geometry
    {
        int x { 0 }, y { 0 }, w { 0 }, h { 0 };
    };
    static std::optional<Geometry> geometry(const std::string& id)
    {
        if (id.empty())
            return std::nullopt;
        auto text = run_program({ "xdotool", "getwindowgeometry", "--shell", id });
        if (!text)
            return std::nullopt;
        Geometry g;
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X")
                g.x = value;
            else if (key == "Y")
                g.y = value;
            else if (key == "WIDTH")
                g.w = value;
            else if (key == "HEIGHT")
                g.h = value;
        }
        return g;
    }

    std::string m_id;
};

} // namespace e2e
