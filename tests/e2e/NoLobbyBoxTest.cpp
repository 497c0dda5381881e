// The client started without a usable hand-over, as from a shell, under a window manager: it
// writes one line to standard error that says what was wrong, and asks in its own box whether to
// start the lobby, with the buttons 是 and 否 (never the desktop's English). The buttons are
// pressed by real input at the places the box's test hook notes (table/app/PaneTestHook.h): 是
// starts the lobby program that Kelf.ini names (a stand-in that notes its start), 否 does not;
// either way the client ends without a table. Screenshots of the box go to
// build/<config>/e2e-screens.
#include "GameFixture.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using e2e::Box;
using e2e::SceneDump;

namespace no_lobby_box {

struct BadStart
{
    const char* label;
    std::vector<std::string> arguments; // after the program
    const char* answer;                 // the button pressed (GBK)
    bool lobby_started;
    const char* said; // in the line on standard error
};

void PrintTo(const BadStart& start, std::ostream* out)
{
    *out << start.label;
}

std::string read_text(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "state box-button TEXT L T R B": the button's text and its box in the message box's pixels.
std::optional<std::pair<std::string, Box>> box_button(const std::string& line)
{
    std::istringstream words(line);
    std::string state, tag, text;
    Box box;
    if (!(words >> state >> tag >> text >> box.left >> box.top >> box.right >> box.bottom))
        return std::nullopt;
    return std::pair { text, box };
}

class NoLobbyBox : public e2e::GameFixture, public ::testing::WithParamInterface<BadStart>
{
protected:
    void SetUp() override
    {
        if (!e2e::have_display())
            GTEST_SKIP() << "the box needs an X server";
        ASSERT_TRUE(m_manager.start()) << "no window manager (scripts/install-deps installs openbox)";
        // The lobby program Kelf.ini names: a stand-in that notes that it was started.
        m_lobby_started = m_folders.root() / "lobby-started";
        const auto lobby = m_folders.lobby_dir() / "lobby";
        std::ofstream(lobby) << "#!/bin/sh\necho started >>'" << m_lobby_started.string() << "'\n";
        std::filesystem::permissions(lobby, std::filesystem::perms::owner_all);
    }

    e2e::WindowManager m_manager;
    std::filesystem::path m_lobby_started;
};

TEST_P(NoLobbyBox, SaysWhatWasWrongAndAsksInChinese)
{
    const BadStart& start = GetParam();
    m_folders.export_environment(m_keys.path());
    const auto dump_file = m_folders.root() / "scene.txt";
    SceneDump dump(dump_file);
    const auto errors = m_folders.root() / "stderr.txt";
    const int error_fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(error_fd, 0);
    ::setenv("QULI_TEST_HAND_DUMP", dump_file.c_str(), 1);
    std::vector<std::string> command { m_folders.program() };
    command.insert(command.end(), start.arguments.begin(), start.arguments.end());
    harness::ChildProcess client;
    const bool started = client.start(command, { .err = error_fd });
    ::unsetenv("QULI_TEST_HAND_DUMP");
    ::close(error_fd);
    ASSERT_TRUE(started);

    // The box, with its text and its two buttons.
    ASSERT_TRUE(dump.wait_for("state box-text ")) << "no box";
    EXPECT_EQ(*dump.wait_for("state box-text "), "state box-text 该程序必须从游戏大厅中启动,是否启动游戏大厅？");
    // The hook writes the box's lines one after the other: read until both buttons are there.
    std::map<std::string, Box> buttons;
    for (const auto until = std::chrono::steady_clock::now() + e2e::kSettle;
         buttons.size() < 2 && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms)) {
        for (const std::string& line : dump.read())
            if (const auto button = box_button(line); button && line.rfind("state box-button ", 0) == 0)
                buttons[button->first] = button->second;
    }
    EXPECT_EQ(buttons.size(), 2u);
    ASSERT_EQ(buttons.count("是"), 1u) << "no 是 button";
    ASSERT_EQ(buttons.count("否"), 1u) << "no 否 button";

    // The box's window where the window manager put it, photographed.
    std::vector<std::string> windows;
    const auto deadline = std::chrono::steady_clock::now() + e2e::kSettle;
    while ((windows = e2e::TableWindow::visible_windows(client.pid())).empty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(windows.size(), 1u) << "the box's window did not show";
    std::optional<Box> window;
    for (std::optional<Box> last; std::chrono::steady_clock::now() < deadline;) {
        window = e2e::TableWindow::absolute_box(windows.front());
        if (window && last && window->left == last->left && window->top == last->top)
            break; // placed
        last = window;
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(window);
    const auto shot = m_folders.screens() / "box.png";
    EXPECT_TRUE(e2e::TableWindow::screenshot(shot));
    keep_screen(shot, std::string("box-") + start.label);

    // The answer by a click on its button. A loaded window manager may still move the box after
    // it looked placed: while the box stays open, its place is read again and the click repeated
    // (a click that did land ends the client, so none is taken twice).
    const Box button = buttons.at(start.answer);
    std::optional<int> status;
    bool box_closed = false;
    for (int attempt = 0; attempt < 3 && !status && !box_closed; ++attempt) {
        const std::string x = std::to_string(window->left + button.centre_x());
        const std::string y = std::to_string(window->top + button.centre_y());
        // One run: the move, a rest as a hand makes, the click.
        ASSERT_TRUE(e2e::run_program({ "xdotool", "mousemove", "--sync", x, y, "sleep", "0.2", "click", "1" }));
        const auto click_deadline = std::chrono::steady_clock::now() + e2e::kSettle;
        while (!(status = client.wait(200ms)) && std::chrono::steady_clock::now() < click_deadline) {
            windows = e2e::TableWindow::visible_windows(client.pid());
            if ((box_closed = windows.empty()))
                break;
            window = e2e::TableWindow::absolute_box(windows.front());
            if (!window)
                break;
        }
    }
    // The box answered: a sanitizer build's end (its leak check) takes a loaded machine a while.
    if (!status && box_closed)
        status = client.wait(60s);
    ASSERT_TRUE(status) << "the client did not end after " << start.answer
                        << (box_closed ? " (its box closed)" : " (its box stayed open)");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << "status " << *status;
    if (start.lobby_started) {
        for (int i = 0; i < 100 && !std::filesystem::exists(m_lobby_started); ++i)
            std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(std::filesystem::exists(m_lobby_started)) << "是 did not start the lobby";
    } else {
        EXPECT_FALSE(std::filesystem::exists(m_lobby_started)) << "否 started the lobby";
    }

    // One line on standard error, saying what was wrong.
    const std::string said = read_text(errors);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("quli: ", 0), 0u) << said;
    EXPECT_NE(said.find(start.said), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    BadStarts, NoLobbyBox,
    ::testing::Values(BadStart { "no-hand-over", {}, "是", true, "no hand-over line: the game lobby starts" },
                      BadStart { "port-99999", { "7|127.0.0.1|1|123|0|101|1|0|0|1|title|99999" }, "否", false,
                                 "server port 99999" }),
    [](const auto& info) { return std::string(info.param.label == std::string("no-hand-over") ? "NoHandOver" : "Port99999"); });

} // namespace no_lobby_box
