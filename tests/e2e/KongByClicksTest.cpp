// Two hands in which the player makes a concealed kong by clicks on the real client's window. The
// server deals one fixed wall every hand: chair 0 (the client, the banker) holds three 一萬 and
// throws its lone 發; the bots draw 南, 西 and 北 and throw them; chair 0 draws the fourth 一萬,
// presses 杠, which opens the choice of the kong's tile, clicks an 一萬, and the replacement from the
// tail pairs its 中 for a self-drawn win. The banker keeps the deal, so the second hand repeats the
// first: 杠 must come up at its offered width and open its choice there as it did in the first.
#include "ClickedHand.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using e2e::Box;
using e2e::HandResult;
using e2e::SceneDump;
using e2e::TableWindow;

namespace {

namespace dealt = e2e::clicked_hand;

constexpr int kHandsPlayed = 2;
// The card the first replacement after a kong is taken from, with these dice and this banker.
constexpr int kReplacementCard = 52;

dealt::PlacedWall kong_wall()
{
    return dealt::place_wall({ { 0, "m1 m1 m1 m4 m5 m6 p7 p8 p9 s7 s8 s9 C F" },
                               { 3, dealt::kHands.at(3) },
                               { 2, dealt::kHands.at(2) },
                               { 1, dealt::kHands.at(1) } },
                             "S W N m1", { { kReplacementCard, "C" } });
}

class KongByClicks : public e2e::ClickedHandFixture
{
protected:
    // One hand from the opening discard to its result; the place 杠 was offered at into `kong`.
    void play_kong_hand(SceneDump& dump, const dealt::PlacedWall& deal, int hand, Box& kong)
    {
        const std::vector<int>& own = deal.hands.at(0);
        const int fourth = deal.draws.back();
        const int replacement = deal.placed.front();
        ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, own.back()));
        ASSERT_NO_FATAL_FAILURE(expect_line("draw 0 ", "draw 0 " + std::to_string(fourth)));

        const auto offered = dump.wait_for("place kong ");
        ASSERT_TRUE(offered) << "杠 was not offered in hand " << hand << "\n" << server_log();
        kong = e2e::place_box(*offered);
        ASSERT_NO_FATAL_FAILURE(press(dump, "kong", "杠"));
        // The choice shows the hand again; a click on an 一萬 makes the kong.
        const auto row = dump.wait_for(
            "own-tiles ", [&](const std::string& line) { return e2e::own_tiles(line).count(fourth) != 0; });
        ASSERT_TRUE(row) << "the kong choice showed no hand";
        ASSERT_TRUE(m_window.click_box(e2e::own_tiles(*row).at(fourth)));
        ASSERT_NO_FATAL_FAILURE(expect_line("concealed-kong ", "concealed-kong 0 " + std::to_string(fourth)));
        ASSERT_NO_FATAL_FAILURE(
            expect_line("replacement 0 ", "replacement 0 " + std::to_string(replacement)));

        ASSERT_NO_FATAL_FAILURE(press(dump, "hu", "胡"));
        ASSERT_NO_FATAL_FAILURE(expect_line("win ", "win 0 " + std::to_string(replacement) + " kind 2"));
        std::string result_line;
        ASSERT_NO_FATAL_FAILURE(expect_line("result " + std::to_string(hand) + " ", "", &result_line));
        const auto result = HandResult::parse(result_line);
        ASSERT_TRUE(result) << result_line;
        EXPECT_EQ(result->winner, 0);
        EXPECT_EQ(result->sum(), 0);

        ASSERT_TRUE(dump.wait_for("place ok ")) << "no result panel";
        std::this_thread::sleep_for(300ms);
        const auto shot = m_folders.screens() / ("hand-" + std::to_string(hand) + ".png");
        EXPECT_TRUE(TableWindow::screenshot(shot));
        keep_screen(shot, "hand-" + std::to_string(hand));
    }
};

TEST_F(KongByClicks, TheKongButtonOpensItsChoiceInEveryHand)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "real input needs an X server";
    const dealt::PlacedWall deal = kong_wall();
    ASSERT_FALSE(HasFailure());
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_dealt_hands(deal.wall, kHandsPlayed, dump));

    std::vector<Box> offered;
    for (int hand = 1; hand <= kHandsPlayed; ++hand) {
        SCOPED_TRACE("hand " + std::to_string(hand));
        if (hand > 1) {
            ASSERT_NO_FATAL_FAILURE(press(dump, "ok", "确定 under the result"));
        }
        ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
        ASSERT_NO_FATAL_FAILURE(expect_line("hand " + std::to_string(hand) + " ",
                                            "hand " + std::to_string(hand) + " banker 0 dice 3 4 1 2"));
        Box kong;
        ASSERT_NO_FATAL_FAILURE(play_kong_hand(dump, deal, hand, kong));
        offered.push_back(kong);
    }
    // 杠 is one claim cell wide whenever it is offered: the first hand's choice left no wider one.
    for (const Box& kong : offered) {
        EXPECT_EQ(kong.right - kong.left, offered.front().bottom - offered.front().top);
        EXPECT_EQ(kong.left, offered.front().left);
    }
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace
