// One hand played by a player's clicks on the real client's window: the test server deals a fixed
// wall in which chair 0 (the client, the banker) discards first, can pong chair 3's discard, must
// then discard again, and draws its winning tile on its next turn; the bots at chairs 1 to 3 have
// nothing to claim and cannot win before that. Bots act only after the client's first discard, so
// nothing races the client's dealing animation. The test presses start, a tile of the hand, 碰,
// another tile and 胡 with the pointer in the X server (xdotool), at the places the scene's hook
// reports (QULI_TEST_HAND_DUMP), and reads what happened from the server's event lines and the
// scene's own record of its hand.
#include "ClickedHand.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace std::chrono_literals;
using e2e::HandResult;
using e2e::SceneDump;
using e2e::TableWindow;

namespace {

using RealInputHand = e2e::ClickedHandFixture;

TEST_F(RealInputHand, APongADiscardAndASelfDrawnWinByClicks)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "real input needs an X server";
    // The player presses start and plays; no auto-play.
    e2e::clicked_hand::FixedDeal deal;
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_fixed_hand(deal, dump));

    // Start: the button where the scene laid it out last.
    ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
    ASSERT_NO_FATAL_FAILURE(expect_line("ready 0", "ready 0"));
    ASSERT_NO_FATAL_FAILURE(expect_line("hand 1 ", "hand 1 banker 0 dice 3 4 1 2"));

    // The opening discard once the dealt hand can be played, 碰 on chair 3's discard and the
    // discard it asks for, then 胡 on the drawn winning tile.
    std::string result_line;
    ASSERT_NO_FATAL_FAILURE(play_pong_and_self_drawn_win(dump, deal, result_line));
    const auto result = HandResult::parse(result_line);
    ASSERT_TRUE(result) << server_log();
    EXPECT_EQ(result->winner, 0);
    EXPECT_EQ(result->sum(), 0);

    // The result panel: photographed once its 确定 is up and a frame has shown it.
    ASSERT_TRUE(dump.wait_for("place ok ")) << "no result panel";
    std::this_thread::sleep_for(300ms);
    const auto shot = m_folders.screens() / "result.png";
    EXPECT_TRUE(TableWindow::screenshot(shot));
    keep_screen(shot, "result");

    // The client's own hand at the result is the server's; the server never had to act for
    // chair 0 and refused nothing it sent.
    ASSERT_NO_FATAL_FAILURE(expect_own_hand_is_servers(dump, "the scene"));
    for (const std::string& line : m_server->lines())
        EXPECT_EQ(line.find("by-server"), std::string::npos) << line;
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace
