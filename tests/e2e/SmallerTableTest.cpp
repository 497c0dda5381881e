// The table at the smaller sizes the window allows, under a window manager (openbox), by real
// input: the window at 1100 x 700 and at its least size, onlookers joining the player list, and a
// hand that the right seat (chair 3) wins on its first draw after the player's opening discard.
// At each size nothing the table or the panes draw leaves its area: the big 胡 of the win stays in
// the table view, the operate row's four buttons (离开 the last) stay in the pane column, the
// player list's first four columns (级别 the fourth) and the player's own row stay in its view.
// An onlooker's own row, which comes after the four seats, stays in view as the player shrinks
// the list and as more onlookers come.
// The boxes come from the test hook (SceneHook.h, table/app/PaneTestHook.h); the screenshots go
// to build/<config>/e2e-screens.
#include "ClickedHand.h"
#include "MaximisedLayout.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using e2e::Box;
using e2e::SceneDump;

namespace smaller_table {

namespace ch = e2e::clicked_hand;

constexpr int kOwnUser = 101;
constexpr std::array<int, 3> kOnlookers { 5001, 5002, 5003 };

// Chair 0 throws its lone F first; chair 3, waiting on p4 or p7 with three runs, p5 p6 and a pair,
// draws p4 and wins. Chairs 1 and 2 have nothing to claim on the F.
const std::map<int, std::string> kHands {
    { 0, "E E m1 m2 m3 m4 m5 m6 p7 p8 p9 s9 C F" },
    { 3, "m7 m8 m9 p1 p2 p3 s1 s2 s3 p5 p6 s5 s5" },
    { 2, "m2 m3 m4 p2 p3 p4 s4 s5 s6 m7 m8 p7 p8" },
    { 1, "m5 m6 m7 p5 p6 p7 s6 s7 s8 s1 s2 m8 m9" },
};
constexpr const char* kDraws = "p4";
constexpr int kWinner = 3;
constexpr int kRightSeat = 2;

struct WindowSize
{
    const char* label;
    int width { 0 }, height { 0 }; // 0: the least size the window allows
};

bool inside(const Box& inner, const Box& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string text_of(const Box& b)
{
    return std::to_string(b.left) + "," + std::to_string(b.top) + " - " + std::to_string(b.right) + "," +
           std::to_string(b.bottom);
}

// "state column-places players L R|L R|...": the columns' spans across the frame.
std::vector<std::pair<int, int>> column_spans(const std::string& line, const std::string& prefix)
{
    std::vector<std::pair<int, int>> spans;
    std::istringstream parts(line.substr(prefix.size()));
    for (std::string part; std::getline(parts, part, '|');) {
        int left = 0, right = 0;
        if (std::sscanf(part.c_str(), "%d %d", &left, &right) == 2)
            spans.emplace_back(left, right);
    }
    return spans;
}

// "state row players USER L T R B ...": the row's box.
Box row_box(const std::string& line)
{
    std::istringstream words(line);
    std::string state, row, list, user;
    Box box;
    words >> state >> row >> list >> user >> box.left >> box.top >> box.right >> box.bottom;
    return box;
}

class SmallerTable : public e2e::ClickedHandFixture, public ::testing::WithParamInterface<WindowSize>
{
protected:
    void SetUp() override
    {
        if (!e2e::have_display())
            GTEST_SKIP() << "the window's sizes need an X server";
        ASSERT_TRUE(m_manager.start()) << "no window manager (scripts/install-deps installs openbox)";
    }

    std::filesystem::path shot(const std::string& name)
    {
        const auto file = m_folders.screens() / (name + ".png");
        std::this_thread::sleep_for(300ms); // a frame or two to show the change
        EXPECT_TRUE(e2e::TableWindow::screenshot(file)) << name;
        keep_screen(file, name);
        return file;
    }

    // The window at the size asked for; the view's size once its layout has settled.
    std::pair<int, int> resize_window(SceneDump& dump)
    {
        int width = GetParam().width, height = GetParam().height;
        if (width == 0) {
            const auto least = m_window.minimum_size();
            EXPECT_TRUE(least) << "the window names no least size";
            if (!least)
                return {};
            std::tie(width, height) = *least;
        }
        dump.mark();
        EXPECT_TRUE(m_window.resize(width, height));
        // The client area takes the size (the window manager may refuse less than the least size).
        const auto deadline = std::chrono::steady_clock::now() + e2e::kSettle;
        std::optional<Box> client;
        for (;;) {
            client = e2e::TableWindow::absolute_box(m_window.id());
            if ((client && client->right - client->left == width && client->bottom - client->top == height) ||
                std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(client && client->right - client->left == width && client->bottom - client->top == height)
            << "the window did not take " << width << "x" << height;
        m_client_area = client.value_or(Box {});
        // The view's widget at its final size (it fills the window's height, a pane reaching a
        // pixel past each of its sides), and the table laid out for that size.
        const auto widget = dump.wait_for("place table-view ", [&](const std::string& line) {
            const Box box = e2e::place_box(line);
            return box.bottom - box.top >= height && box.bottom - box.top <= height + 2;
        });
        EXPECT_TRUE(widget) << "the table view did not take the window's height " << height;
        if (!widget)
            return {};
        const Box view = e2e::place_box(*widget);
        const std::string laid_out = "state view " + std::to_string(view.right - view.left) + " " +
                                     std::to_string(view.bottom - view.top);
        EXPECT_TRUE(dump.wait_for(laid_out, [&](const std::string& line) { return line == laid_out; }))
            << "the table was not laid out for its view's size";
        return { view.right - view.left, view.bottom - view.top };
    }

    // A place the panes' hook noted last (main-window pixels).
    std::optional<Box> pane_place(SceneDump& dump, const std::string& name)
    {
        const auto line = dump.wait_for("place " + name + " ", [](const std::string& l) {
            return e2e::place_box(l).usable();
        });
        if (!line)
            return std::nullopt;
        return e2e::place_box(*line);
    }

    // The operate row's buttons lie in the pane column and in the window.
    void expect_operate_row(SceneDump& dump, const Box& window)
    {
        const auto column = pane_place(dump, "operate");
        ASSERT_TRUE(column) << "no operate pane";
        for (const char* name : { "rules", "settings", "spare", "leave" }) {
            const auto button = pane_place(dump, name);
            ASSERT_TRUE(button) << "no place of " << name;
            EXPECT_TRUE(inside(*button, *column) && inside(*button, window))
                << name << " at " << text_of(*button) << " leaves the operate pane " << text_of(*column)
                << " or the window " << text_of(window);
        }
    }

    // The player list's first four columns (用户名 昵称 银子 级别) and the own row lie in its view.
    void expect_player_list(SceneDump& dump)
    {
        const auto list = pane_place(dump, "players-view");
        ASSERT_TRUE(list) << "no player list";
        const std::string prefix = "state column-places players ";
        const auto columns = dump.wait_for(prefix);
        ASSERT_TRUE(columns) << "no column places";
        const auto spans = column_spans(*columns, prefix);
        ASSERT_GE(spans.size(), 4u) << *columns;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(spans[i].first >= list->left && spans[i].second <= list->right && spans[i].second > spans[i].first)
                << "column " << i << " spans " << spans[i].first << "-" << spans[i].second << ", the list's view "
                << text_of(*list);
        const auto own = dump.wait_for("state row players " + std::to_string(kOwnUser) + " ");
        ASSERT_TRUE(own) << "no own row";
        const Box row = row_box(*own);
        EXPECT_TRUE(row.top >= list->top && row.bottom <= list->bottom)
            << "the own row " << *own << " is out of the list's view " << text_of(*list);
    }

    e2e::WindowManager m_manager;
    Box m_client_area;
};

TEST_P(SmallerTable, TheWinTheOperateRowAndThePlayerListStayInTheirAreas)
{
    const ch::PlacedWall placed = ch::place_wall(kHands, kDraws);
    ASSERT_FALSE(HasFailure());
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_dealt_hands(placed.wall, 2, dump));
    const std::string layout = e2e::wait_for_maximised_layout(m_window, dump);
    ASSERT_TRUE(layout.empty()) << layout;
    const std::string size = GetParam().label;

    // The hand, in the window as it opened: start, the opening discard, and chair 3's self-drawn
    // win on p4 with its big 胡 at the right seat.
    ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
    ASSERT_NO_FATAL_FAILURE(expect_line("hand 1 ", "hand 1 banker 0 dice 3 4 1 2"));
    ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, placed.hands.at(0).back()));
    ASSERT_NO_FATAL_FAILURE(expect_line(
        "win ", "win " + std::to_string(kWinner) + " " + std::to_string(placed.draws.front()) + " kind 2"));
    const std::string stamp_prefix = "place win-" + std::to_string(kRightSeat) + " ";
    ASSERT_TRUE(dump.wait_for(stamp_prefix)) << "no win stamp at the right seat";
    ASSERT_TRUE(dump.wait_for("place ok ")) << "no result panel";

    // The window made smaller with the result up: the stamp, where it was placed last, follows
    // the right seat.
    const auto [w, h] = resize_window(dump);
    ASSERT_FALSE(HasFailure());
    const auto stamp = SceneDump(dump.file()).wait_for(stamp_prefix);
    ASSERT_TRUE(stamp);
    EXPECT_TRUE(inside(e2e::place_box(*stamp), Box { 0, 0, w, h }))
        << "the win stamp " << *stamp << " leaves the " << w << "x" << h << " view";
    shot(size + "-win");
    const Box window { 0, 0, m_client_area.right - m_client_area.left, m_client_area.bottom - m_client_area.top };
    ASSERT_NO_FATAL_FAILURE(expect_operate_row(dump, window));
    ASSERT_NO_FATAL_FAILURE(expect_player_list(dump));

    // Onlookers come one after another: the own row and the first four columns stay in view.
    for (int onlooker : kOnlookers) {
        ASSERT_TRUE(m_lobby->command("onlooker " + std::to_string(onlooker)));
        ASSERT_TRUE(dump.wait_for("state row players " + std::to_string(onlooker) + " "))
            << "no row of " << onlooker;
    }
    ASSERT_NO_FATAL_FAILURE(expect_player_list(dump));
    shot(size + "-onlookers");
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

// An onlooker's own row comes after the four seats. The player shrinks the list by dragging the
// bar under it until fewer rows show, and more onlookers come: the own row stays in view.
class OnlookerList : public e2e::GameFixture
{
};

TEST_F(OnlookerList, TheOwnRowStaysInViewAsTheListShrinksAndOthersJoin)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "the list's drag needs an X server";
    e2e::WindowManager manager;
    ASSERT_TRUE(manager.start()) << "no window manager (scripts/install-deps installs openbox)";
    m_folders.write_settings("[AI]\r\nbn_Robot=0\r\n");
    const auto dump_file = m_folders.root() / "scene.txt";
    SceneDump dump(dump_file);
    ::setenv("QULI_TEST_HAND_DUMP", dump_file.c_str(), 1);
    // Bots in every chair play on their own; the client watches chair 0.
    start_server_with({ "--seed", "3", "--bots", "4", "--hands", "3", "--bot-delay", "600" });
    start_client("onlooker ", { "--look-on", "1", "--onlookers", "1" });
    ::unsetenv("QULI_TEST_HAND_DUMP");
    const std::string own_prefix = "state row players " + std::to_string(kOwnUser) + " ";
    ASSERT_TRUE(dump.wait_for(own_prefix)) << "no own row";
    const std::string layout = e2e::wait_for_maximised_layout(m_window, dump);
    ASSERT_TRUE(layout.empty()) << layout;

    // The bar under the list, dragged up until the list shows about two rows.
    const auto pane = dump.wait_for("place players ");
    const auto view = dump.wait_for("place players-view ");
    ASSERT_TRUE(pane && view) << "no player list";
    const Box pane_box = e2e::place_box(*pane), view_box = e2e::place_box(*view);
    const int bar_y = pane_box.bottom + 1; // the pane reaches a pixel past its place
    const int shrink = std::max(0, (view_box.bottom - view_box.top) - 70);
    dump.mark();
    ASSERT_TRUE(m_window.move_to(pane_box.centre_x(), bar_y));
    ASSERT_TRUE(e2e::run_program({ "xdotool", "mousedown", "1" }));
    for (int step = 1; step <= 8; ++step) {
        std::this_thread::sleep_for(60ms);
        ASSERT_TRUE(m_window.move_to(pane_box.centre_x(), bar_y - shrink * step / 8));
    }
    ASSERT_TRUE(e2e::run_program({ "xdotool", "mouseup", "1" }));
    const auto smaller = dump.wait_for("place players-view ", [&](const std::string& line) {
        const Box box = e2e::place_box(line);
        return box.bottom - box.top < view_box.bottom - view_box.top - shrink / 2;
    });
    ASSERT_TRUE(smaller) << "the drag did not shrink the list";
    // The list's last layout and the own row's last place, looked at until the row lies in the
    // view: the drag's last moves and the scroll that follows them may still be on their way.
    auto own_in_view = [&](const std::string& why) {
        std::optional<std::string> list, own;
        const auto deadline = std::chrono::steady_clock::now() + e2e::kSettle;
        do {
            list = dump.wait_for("place players-view ");
            own = dump.wait_for(own_prefix);
            ASSERT_TRUE(list && own);
            const Box list_box = e2e::place_box(*list), row = row_box(*own);
            if (row.top >= list_box.top && row.bottom <= list_box.bottom)
                return;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << why << ": the own row " << *own << " is out of the list's view "
                      << text_of(e2e::place_box(*list));
    };
    own_in_view("the list shrunk");
    for (int onlooker : kOnlookers) {
        ASSERT_TRUE(m_lobby->command("onlooker " + std::to_string(onlooker)));
        ASSERT_TRUE(dump.wait_for("state row players " + std::to_string(onlooker) + " "))
            << "no row of " << onlooker;
        own_in_view("onlooker " + std::to_string(onlooker) + " came");
    }
    const auto shot = m_folders.screens() / "onlooker-list.png";
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(e2e::TableWindow::screenshot(shot));
    keep_screen(shot, "onlooker-list");
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallerTable,
                         ::testing::Values(WindowSize { "1100x700", 1100, 700 }, WindowSize { "least", 0, 0 }),
                         [](const auto& info) { return std::string(info.param.label == std::string("least") ? "Least" : "W1100x700"); });

} // namespace smaller_table
