// One hand on the table of view kind 1 (the painted table view, whose table object is the base
// mahjong table) played by a player's clicks against the test server: the fixed wall of the
// pointer hand (chair 0 banker, a pong on chair 3's discard, a self-drawn win), started, discarded
// by raising a tile with the pointer and clicking it, the pong and the win by the view's dialog
// buttons, at the places the view's test hook reports; the client's hand at the result is the
// server's. And a tile of that hand dragged with the right button and dropped by a left click.
#include "ClickedHand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using e2e::HandResult;
using e2e::SceneDump;
using e2e::TableWindow;

namespace {

class PaintedTableHand : public e2e::ClickedHandFixture
{
protected:
    // The painted table's client in place of the program.
    void use_painted_client()
    {
        const std::filesystem::path program = m_folders.program();
        std::filesystem::remove(program);
        const auto built = std::filesystem::path(QULI_BINARY_DIR) / "bin" / "quli-painted-table";
        std::error_code error;
        std::filesystem::create_hard_link(built, program, error);
        if (error)
            std::filesystem::copy_file(built, program);
    }
    // The painted table's client at the fixed hand, started by its button: the hand is dealt.
    void start_painted_hand(e2e::clicked_hand::FixedDeal& deal, SceneDump& dump)
    {
        use_painted_client();
        ASSERT_NO_FATAL_FAILURE(start_fixed_hand(deal, dump));
        ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
        ASSERT_NO_FATAL_FAILURE(expect_line("ready 0", "ready 0"));
        ASSERT_NO_FATAL_FAILURE(expect_line("hand 1 ", "hand 1 banker 0 dice 3 4 1 2"));
    }
};

TEST_F(PaintedTableHand, DealtDiscardedByClicksAPongByItsButtonAndTheResult)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "real input needs an X server";
    e2e::clicked_hand::FixedDeal deal;
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_painted_hand(deal, dump));
    // Dice and deal: photographed once the dealt hand can be played.
    EXPECT_TRUE(dump.wait_for("own-tiles 1 ")) << "the dealt hand never became playable";
    const auto dealt = m_folders.screens() / "dealt.png";
    EXPECT_TRUE(TableWindow::screenshot(dealt));
    keep_screen(dealt, "dealt");

    // The pointer resting on a tile raises it; the click on the raised tile plays it.
    std::string result_line;
    ASSERT_NO_FATAL_FAILURE(play_pong_and_self_drawn_win(dump, deal, result_line));
    const auto result = HandResult::parse(result_line);
    ASSERT_TRUE(result) << server_log();
    EXPECT_EQ(result->winner, 0);

    std::this_thread::sleep_for(800ms);
    const auto shot = m_folders.screens() / "result.png";
    EXPECT_TRUE(TableWindow::screenshot(shot));
    keep_screen(shot, "result");

    ASSERT_NO_FATAL_FAILURE(expect_own_hand_is_servers(dump, "the table"));
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

// The own tiles of a dump line from left to right.
std::vector<int> left_to_right(const std::map<int, e2e::Box>& tiles)
{
    std::vector<std::pair<int, int>> by_x;
    for (const auto& [tile, box] : tiles)
        by_x.emplace_back(box.left, tile);
    std::sort(by_x.begin(), by_x.end());
    std::vector<int> ids;
    for (const auto& [x, tile] : by_x)
        ids.push_back(tile);
    return ids;
}

// While the right button drags the leftmost tile along the row, the left button comes down over
// the sixth tile: the dragged tile is dropped there, at once, on the place the pointer shows (its
// left edge over the fifth tile: between the fifth and the sixth), and the hand plays on.
TEST_F(PaintedTableHand, ALeftClickDuringARightDragDropsTheTileWhereThePointerIs)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "real input needs an X server";
    e2e::clicked_hand::FixedDeal deal;
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_painted_hand(deal, dump));

    const auto row =
        dump.wait_for("own-tiles 1 ", [](const std::string& l) { return e2e::own_tiles(l).size() == 14; });
    ASSERT_TRUE(row) << "the banker's turn never came";
    const auto tiles = e2e::own_tiles(*row);
    const std::vector<int> before = left_to_right(tiles);
    const int dragged = before.front();
    const int under = before[5];
    const e2e::Box from = tiles.at(dragged);
    const e2e::Box to = tiles.at(under);

    // The pointer resting on the tile raises it (the row is painted anew); the right button then
    // takes it along the row.
    dump.mark();
    ASSERT_TRUE(m_window.move_to(from.centre_x(), from.centre_y()));
    ASSERT_TRUE(dump.wait_for("own-tiles ")) << "the tile under the pointer was not raised";
    ASSERT_TRUE(e2e::run_program({ "xdotool", "mousedown", "3" }));
    dump.mark();
    constexpr int kSteps = 6;
    for (int i = 1; i <= kSteps; ++i)
        ASSERT_TRUE(m_window.move_to(from.centre_x() + (to.centre_x() - from.centre_x()) * i / kSteps,
                                     from.centre_y()));
    ASSERT_TRUE(dump.wait_for("own-tiles ", [&](const std::string& l) {
        const auto now = e2e::own_tiles(l);
        return now.count(dragged) && now.at(dragged).left > from.left + (to.left - from.left) / 2;
    })) << "the tile did not follow the pointer";

    std::vector<int> expected(before.begin() + 1, before.begin() + 5);
    expected.push_back(dragged);
    expected.insert(expected.end(), before.begin() + 5, before.end());
    dump.mark();
    ASSERT_TRUE(e2e::run_program({ "xdotool", "click", "1" }));
    const auto dropped = dump.wait_for(
        "own-tiles ", [&](const std::string& l) { return left_to_right(e2e::own_tiles(l)) == expected; });
    ASSERT_TRUE(e2e::run_program({ "xdotool", "mouseup", "3" }));
    const auto shot = m_folders.screens() / "dropped.png";
    EXPECT_TRUE(TableWindow::screenshot(shot));
    keep_screen(shot, "dropped");
    ASSERT_TRUE(dropped) << "the tile did not land where the left click was: "
                         << dump.wait_for("own-tiles ").value_or("no row");

    // The first move after a drop only ends it; then a tile is played as ever. The click's move
    // comes once the table has taken the first one: a busy program would get both as one move,
    // which would only end the drop, and the click would then find its tile not raised.
    SceneDump moves(dump.file());
    moves.mark();
    const int x = to.centre_x() + 3, y = to.centre_y();
    ASSERT_TRUE(m_window.move_to(x, y));
    const std::string moved = "state move " + std::to_string(x) + " " + std::to_string(y);
    ASSERT_TRUE(moves.wait_for(moved, [&](const std::string& l) { return l == moved; }))
        << "the move that ends the drop never reached the table";
    ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, deal.first_discard));
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace
