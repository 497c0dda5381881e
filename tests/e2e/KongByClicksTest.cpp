// Two hands in which the player makes a concealed kong by clicks on the real client's window. The
// server deals one fixed wall every hand: chair 0 (the client, the banker) holds three 一萬 and
// throws its lone 發; the bots draw 南, 西 and 北 and throw them; chair 0 draws the fourth 一萬,
// presses 杠, which opens the choice of the kong's tile, clicks an 一萬, and the replacement from the
// tail pairs its 中 for a self-drawn win. The banker keeps the deal, so the second hand repeats the
// first: 杠 must come up at its offered width and open its choice there as it did in the first.
// In a hand of its own the player clicks the lone 中 just after the 一萬 that makes the kong, as a
// quick hand does while the replacement is still on its way: that click plays a tile of the hand
// the replacement has joined, and the hand goes on to a self-drawn win with the client's tiles
// those of the server.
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
// How soon after the click that makes the kong the quick hand clicks again.
constexpr int kQuickClickMs = 30;

dealt::PlacedWall kong_wall()
{
    return dealt::place_wall({ { 0, "m1 m1 m1 m4 m5 m6 p7 p8 p9 s7 s8 s9 C F" },
                               { 3, dealt::kHands.at(3) },
                               { 2, dealt::kHands.at(2) },
                               { 1, dealt::kHands.at(1) } },
                             "S W N m1", { { kReplacementCard, "C" } });
}

// The kong wall, but the bots' next draws are honours nobody holds (东, 白, 發) and chair 0's next
// draw is a third 中.
dealt::PlacedWall quick_click_wall()
{
    return dealt::place_wall({ { 0, "m1 m1 m1 m4 m5 m6 p7 p8 p9 s7 s8 s9 C F" },
                               { 3, dealt::kHands.at(3) },
                               { 2, dealt::kHands.at(2) },
                               { 1, dealt::kHands.at(1) } },
                             "S W N m1 E P F C", { { kReplacementCard, "C" } });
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
        // The choice shows the hand again (its own row: a click there chooses, it plays nothing); a
        // click on an 一萬 makes the kong.
        const auto row = dump.wait_for(
            "own-tiles 0 ", [&](const std::string& line) { return e2e::own_tiles(line).count(fourth) != 0; });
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

// The 一萬 that makes the kong clicked, then the lone 中 30 ms later: the second click plays a tile
// once the replacement 中 has joined the hand, or, made while the kong's request waited, it is
// dropped, since the replacement changed the hand it was made on, and 中 is clicked again; the
// bots throw their honours, chair 0 draws the third 中 and wins on it, and the client's hand at the
// result is the server's.
TEST_F(KongByClicks, ATileClickedJustAfterTheKongPlaysOnceTheReplacementIsIn)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "real input needs an X server";
    const dealt::PlacedWall deal = quick_click_wall();
    ASSERT_FALSE(HasFailure());
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_dealt_hands(deal.wall, 1, dump));
    ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
    ASSERT_NO_FATAL_FAILURE(expect_line("hand 1 ", "hand 1 banker 0 dice 3 4 1 2"));

    const std::vector<int>& own = deal.hands.at(0);
    const int lone_red = own[own.size() - 2];
    const int fourth = deal.draws[3];
    const int replacement = deal.placed.front();
    const int last_draw = deal.draws.back();
    ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, own.back()));
    ASSERT_NO_FATAL_FAILURE(expect_line("draw 0 ", "draw 0 " + std::to_string(fourth)));
    ASSERT_TRUE(dump.wait_for("place kong ")) << "杠 was not offered\n" << server_log();
    ASSERT_NO_FATAL_FAILURE(press(dump, "kong", "杠"));
    const auto row = dump.wait_for("own-tiles 0 ", [&](const std::string& line) {
        const auto tiles = e2e::own_tiles(line);
        return tiles.count(fourth) != 0 && tiles.count(lone_red) != 0;
    });
    ASSERT_TRUE(row) << "the kong choice showed no hand";
    const auto tiles = e2e::own_tiles(*row);
    ASSERT_TRUE(m_window.click_then_click(tiles.at(fourth), tiles.at(lone_red), kQuickClickMs));
    ASSERT_NO_FATAL_FAILURE(expect_line("concealed-kong ", "concealed-kong 0 " + std::to_string(fourth)));
    ASSERT_NO_FATAL_FAILURE(expect_line("replacement 0 ", "replacement 0 " + std::to_string(replacement)));
    std::string played;
    bool dropped = false;
    for (const auto until =
             std::chrono::steady_clock::now() + std::chrono::milliseconds(dealt::kStepTimeoutMs);
         played.empty() && !dropped && std::chrono::steady_clock::now() < until;) {
        played = m_server->wait_for("discard 0 ", 100);
        dropped = !client_log("a click held by a blocking wait was dropped").empty();
    }
    if (played.empty() && dropped) {
        const auto now_row = dump.wait_for("own-tiles ", [&](const std::string& line) {
            const auto tiles = e2e::own_tiles(line);
            return tiles.count(replacement) != 0 && tiles.count(lone_red) != 0;
        });
        ASSERT_TRUE(now_row) << "the replacement never showed";
        const Box red = e2e::own_tiles(*now_row).at(lone_red);
        ASSERT_TRUE(m_window.move_to(red.centre_x(), red.top - 2 * (red.bottom - red.top))); // off it first
        ASSERT_TRUE(m_window.click_box(red));
    }
    if (played.empty()) {
        ASSERT_NO_FATAL_FAILURE(expect_line("discard 0 ", "", &played));
    }
    EXPECT_TRUE(played == "discard 0 " + std::to_string(lone_red) ||
                played == "discard 0 " + std::to_string(replacement))
        << "the quick click played " << played;

    ASSERT_NO_FATAL_FAILURE(expect_line("draw 0 ", "draw 0 " + std::to_string(last_draw)));
    ASSERT_NO_FATAL_FAILURE(press(dump, "hu", "胡"));
    ASSERT_NO_FATAL_FAILURE(expect_line("win ", "win 0 " + std::to_string(last_draw) + " kind 2"));
    ASSERT_NO_FATAL_FAILURE(expect_line("result 1 "));
    expect_own_hand_is_servers(dump, "the scene");

    ASSERT_TRUE(dump.wait_for("place ok ")) << "no result panel";
    std::this_thread::sleep_for(300ms);
    const auto shot = m_folders.screens() / "result.png";
    EXPECT_TRUE(TableWindow::screenshot(shot));
    keep_screen(shot, "result");
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace
