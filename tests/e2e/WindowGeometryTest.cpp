// The table's window under a window manager, as a newcomer meets it: the connecting box drawn on
// its own while the connection is made, then the frame with its table and panes drawn from the
// moment it appears (before the game is even entered); the frame maximised and restored by
// double clicks on its title bar, lying wholly on the screen once restored and at its least size,
// and the chat showing its last line throughout. Screenshots of each step go to the test's folder and to
// build/<config>/e2e-screens.
#include "GameFixture.h"
#include "MaximisedLayout.h"
#include "ServerCommands.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using namespace std::chrono_literals;
using e2e::Box;
using e2e::SceneDump;

namespace window_geometry {

struct Rgb
{
    double r { 0 }, g { 0 }, b { 0 };
    double light() const { return (r + g + b) / 3; }
};

// The mean colour of a box of a picture (ImageMagick).
std::optional<Rgb> mean_colour(const std::filesystem::path& picture, const Box& box)
{
    const auto text = e2e::run_program(
        { "convert", picture.string(), "-crop",
          std::to_string(box.right - box.left) + "x" + std::to_string(box.bottom - box.top) + "+" +
              std::to_string(box.left) + "+" + std::to_string(box.top),
          "+repage", "-resize", "1x1!", "-format", "%[fx:255*r] %[fx:255*g] %[fx:255*b]", "info:" });
    Rgb c;
    if (!text || std::sscanf(text->c_str(), "%lf %lf %lf", &c.r, &c.g, &c.b) != 3)
        return std::nullopt;
    return c;
}

bool inside(const Box& inner, const Box& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string box_text(const Box& b)
{
    return std::to_string(b.left) + "," + std::to_string(b.top) + " - " + std::to_string(b.right) + "," +
           std::to_string(b.bottom);
}

class WindowGeometry : public e2e::GameFixture
{
protected:
    void SetUp() override
    {
        if (!e2e::have_display())
            GTEST_SKIP() << "the window's geometry needs an X server";
        ASSERT_TRUE(m_manager.start()) << "no window manager (scripts/install-deps installs openbox)";
        // The player has not pressed start: nothing plays, the table waits.
        m_folders.write_settings("[AI]\r\nbn_Robot=0\r\n");
    }

    std::filesystem::path screen_shot(const std::string& name)
    {
        const auto file = m_folders.screens() / (name + ".png");
        EXPECT_TRUE(e2e::TableWindow::screenshot(file)) << name;
        keep_screen(file, name);
        return file;
    }

    // The latest "state chat-end" of the chat pane, whatever the mark: 1 with its last line in view.
    static int chat_end(const SceneDump& dump)
    {
        SceneDump all(dump.file());
        const auto line = all.wait_for("state chat-end ", {}, 5s);
        return line ? std::atoi(line->c_str() + std::string("state chat-end ").size()) : -1;
    }

    // A double click on the title bar, then the window manager's new state and the table's
    // layout for the window's new size waited for.
    void toggle_by_title(SceneDump& dump, bool maximised_after)
    {
        dump.mark();
        ASSERT_TRUE(m_window.double_click_title()) << "no title bar to click";
        ASSERT_TRUE(maximised_within(e2e::kSettle, maximised_after))
            << "the double click did not change the window";
        const std::string layout = e2e::wait_for_settled_layout(m_window, dump);
        ASSERT_TRUE(layout.empty()) << layout;
    }

    // Whether the window manager has the frame maximised (or not) within `timeout`.
    bool maximised_within(std::chrono::milliseconds timeout, bool maximised)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_window.maximised() != maximised && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        return m_window.maximised() == maximised;
    }

    void expect_frame_on_screen(const std::string& when)
    {
        const auto frame = m_window.frame_box();
        const auto screen = e2e::TableWindow::screen_box();
        ASSERT_TRUE(frame && screen);
        EXPECT_TRUE(inside(*frame, *screen))
            << when << ": the frame " << box_text(*frame) << " leaves the screen " << box_text(*screen);
    }

    // Whether the server holds its reply to a request `id` of the client.
    // The client's own steps up to its chair: a loaded machine may take as long as it takes a
    // client to start.
    bool held_reply(int id)
    {
        const std::string line = m_server->wait_for("reply-held ", kClientStartMs);
        return !line.empty() && line.ends_with(" " + std::to_string(id));
    }

    static constexpr int kVersionRequest = 201001;
    static constexpr int kEnterRequest = 200110;
    e2e::WindowManager m_manager;
};

TEST_F(WindowGeometry, MaximisedAndRestoredByTheTitleBarTheFrameStaysOnTheScreenAndTheChatShowsItsEnd)
{
    const auto dump_file = m_folders.root() / "scene.txt";
    ::setenv("QULI_TEST_HAND_DUMP", dump_file.c_str(), 1);
    SceneDump dump(dump_file);
    start_server_with({ "--seed", "3", "--bots", "3" });
    start_client();
    ::unsetenv("QULI_TEST_HAND_DUMP");
    ASSERT_TRUE(dump.wait_for("state view ")) << "the table never laid itself out";
    // More chat than the pane holds, from a player at the table.
    for (int i = 1; i <= 60; ++i)
        ASSERT_TRUE(
            m_server->command("push 201210 " + e2e::chat_hex(90002, "chat line " + std::to_string(i))));
    ASSERT_TRUE(dump.wait_for("state chat-end ", {}, 10s));
    std::this_thread::sleep_for(500ms); // the last lines laid out
    ASSERT_TRUE(maximised_within(e2e::kSettle, true)) << "the frame did not start maximised";
    EXPECT_EQ(chat_end(dump), 1) << "the chat does not show its last line";
    screen_shot("maximised");

    ASSERT_NO_FATAL_FAILURE(toggle_by_title(dump, false));
    expect_frame_on_screen("restored");
    EXPECT_EQ(chat_end(dump), 1) << "restored, the chat's last line left the view";
    screen_shot("restored");

    ASSERT_NO_FATAL_FAILURE(toggle_by_title(dump, true));
    EXPECT_EQ(chat_end(dump), 1) << "maximised again, the chat's last line left the view";
    screen_shot("maximised-again");

    ASSERT_NO_FATAL_FAILURE(toggle_by_title(dump, false));
    expect_frame_on_screen("restored again");
    EXPECT_EQ(chat_end(dump), 1) << "restored again, the chat's last line left the view";
    screen_shot("restored-again");

    // Down to the least size the frame allows: still on the screen, the chat's end in view.
    const auto least = m_window.minimum_size();
    ASSERT_TRUE(least) << "the window names no least size";
    dump.mark();
    ASSERT_TRUE(m_window.resize(least->first, least->second));
    const std::string layout = e2e::wait_for_settled_layout(m_window, dump);
    ASSERT_TRUE(layout.empty()) << layout;
    expect_frame_on_screen("at the least size");
    EXPECT_EQ(chat_end(dump), 1) << "at the least size, the chat's last line left the view";
    screen_shot("least");
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

TEST_F(WindowGeometry, TheConnectingBoxIsDrawnAloneThenTheFrameShowsItsTableBeforeTheGameIsEntered)
{
    const auto dump_file = m_folders.root() / "scene.txt";
    ::setenv("QULI_TEST_HAND_DUMP", dump_file.c_str(), 1);
    SceneDump dump(dump_file);
    start_server_with({ "--seed", "3", "--bots", "3" });
    // The version check is answered once the connecting box has been photographed on its own, and
    // the entering once the frame has been, so the frame shows before the game is entered. (The
    // client's own time-outs for the two, 15 s and 30 s, are what bounds the test's looks.)
    ASSERT_TRUE(m_server->command("hold " + std::to_string(kVersionRequest)));
    ASSERT_TRUE(m_server->command("hold " + std::to_string(kEnterRequest)));
    ASSERT_NO_FATAL_FAILURE(launch_client());
    ::unsetenv("QULI_TEST_HAND_DUMP");
    ASSERT_TRUE(held_reply(kVersionRequest)) << server_log();
    std::vector<std::string> windows;
    const auto deadline = std::chrono::steady_clock::now() + e2e::kSettle;
    while ((windows = e2e::TableWindow::visible_windows(m_client_pid)).empty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(windows.size(), 1u) << "the connecting box alone, no frame yet";
    const auto box_place = e2e::TableWindow::absolute_box(windows.front());
    ASSERT_TRUE(box_place);
    // Drawn while it stands alone (a busy machine may take its time to paint it; once the frame
    // has come, a box drawn only then fails).
    const auto connecting = m_folders.screens() / "connecting.png";
    std::optional<Rgb> box_colour;
    const auto drawn_deadline = std::chrono::steady_clock::now() + e2e::kSettle;
    for (;;) {
        windows = e2e::TableWindow::visible_windows(m_client_pid);
        ASSERT_TRUE(e2e::TableWindow::screenshot(connecting));
        box_colour = mean_colour(connecting, *box_place);
        if ((box_colour && box_colour->light() > 80) || windows.size() != 1 ||
            std::chrono::steady_clock::now() >= drawn_deadline)
            break;
        std::this_thread::sleep_for(100ms);
    }
    keep_screen(connecting, "connecting");
    ASSERT_TRUE(box_colour);
    EXPECT_EQ(windows.size(), 1u) << "the frame came before the connecting box was drawn";
    EXPECT_GT(box_colour->light(), 80) << "the connecting box is not drawn";
    ASSERT_TRUE(m_server->command("release " + std::to_string(kVersionRequest)));

    ASSERT_TRUE(m_window.find(m_client_pid)) << "no frame";
    ASSERT_TRUE(held_reply(kEnterRequest)) << server_log();
    // Drawn before the late entering: the table's green cloth and the light panes (a busy machine
    // may take its time; a picture drawn only once the game was entered fails the check below).
    std::optional<Rgb> table, panes;
    std::filesystem::path shown;
    const auto frame_deadline = std::chrono::steady_clock::now() + e2e::kSettle;
    do {
        shown = m_folders.screens() / "frame.png";
        ASSERT_TRUE(m_window.shot(shown));
        table = mean_colour(shown, Box { 40, 40, 700, 600 });
        const auto client = e2e::TableWindow::absolute_box(m_window.id());
        panes = client ? mean_colour(shown, Box { client->right - client->left - 150, 300,
                                                  client->right - client->left - 20, 900 })
                       : std::nullopt;
        if (table && panes && table->g > table->r + 30 && panes->light() > 150)
            break;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < frame_deadline);
    keep_screen(shown, "frame-before-entering");
    ASSERT_TRUE(table && panes);
    EXPECT_GT(table->g, table->r + 30)
        << "the table is not drawn: " << table->r << " " << table->g << " " << table->b;
    EXPECT_GT(panes->light(), 150) << "the panes are not drawn";
    // The table lays itself out once the game is entered: not yet.
    const auto lines = dump.read();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("state view ", 0) == 0;
    })) << "the game was entered already";
    EXPECT_TRUE(m_window.other_windows(m_client_pid).empty()) << "the connecting box is still up";
    screen_shot("frame-before-entering-screen");
    ASSERT_TRUE(m_server->command("release " + std::to_string(kEnterRequest)));
    EXPECT_TRUE(dump.wait_for("state view ")) << "the game was never entered\n" << server_log();
}

} // namespace window_geometry
