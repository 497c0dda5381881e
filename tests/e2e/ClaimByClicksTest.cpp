// Claims on a discard made by a player's clicks on the real client's window, against a test server
// that carries a held claim out only when its claimant repeats it. The server deals a fixed wall;
// chair 0 (the client, the banker) throws its lone 發 first.
//  - A win two chairs wait on: chair 3 draws 北 and throws it, and chair 0 and chair 2 (a bot)
//    both win on it. With several winners the server holds chair 0's 胡 (210050) until chair 2 has
//    answered; the client must send it again when the server says the window closed (229165), and
//    both chairs win.
//  - A pong in the claim window's last second: chair 1, the chair before the client, throws 北 as
//    the last of the first round; the client holds a pair and presses 碰 while its clock shows 1,
//    the pointer coming to it in each of the ways a hand does.
//  - Two quick clicks on one button: both are taken.
#include "ClickedHand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using e2e::HandResult;
using e2e::SceneDump;
using e2e::TableWindow;

namespace {

namespace dealt = e2e::clicked_hand;

// Chair 0 and chair 2 each wait on 北 alone; chair 3 draws the third 北 and has no use for it.
dealt::PlacedWall two_wins_wall()
{
    return dealt::place_wall({ { 0, "m1 m2 m3 m4 m5 m6 p7 p8 p9 s1 s2 s3 N F" },
                               { 3, dealt::kHands.at(3) },
                               { 2, "m2 m3 m4 p2 p3 p4 s4 s5 s6 m7 m8 m9 N" },
                               { 1, dealt::kHands.at(1) } },
                             "N");
}

// Chair 0 holds pairs of 南 and 北 and is not one tile from a win; chairs 3, 2 and 1 draw 南, 西 and
// 北 and throw them: chair 0 is offered 碰 twice, the second time on the discard of the chair
// before it.
dealt::PlacedWall late_pong_wall()
{
    return dealt::place_wall({ { 0, "N N S S m1 m2 m3 m4 m5 m6 p7 p8 s9 F" },
                               { 3, dealt::kHands.at(3) },
                               { 2, dealt::kHands.at(2) },
                               { 1, dealt::kHands.at(1) } },
                             "S W N");
}

// How the pointer comes to 碰 for the click in the claim window's last second.
enum class PointerPath
{
    RestsFromBeforeTheOffer, // on 碰 since the offer before, not moved since
    MovesAndClicksAtOnce,    // moved there and pressed without a pause
    MovesRestsAndClicks,     // moved there, resting a moment as a hand does
};

class ClaimByClicks : public e2e::ClickedHandFixture
{
protected:
    // The first index of a server line that starts with `prefix`; the line count when none does.
    std::size_t line_index(const std::string& prefix)
    {
        const std::vector<std::string> lines = m_server->lines();
        const auto it = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        return static_cast<std::size_t>(it - lines.begin());
    }

    // A screenshot once the scene has written `ready` (a line's start) since the dump's mark.
    void photograph(SceneDump& dump, const std::string& name, const std::string& ready)
    {
        ASSERT_TRUE(dump.wait_for(ready)) << "no \"" << ready << "\"";
        std::this_thread::sleep_for(300ms); // a frame has shown it
        const auto shot = m_folders.screens() / (name + ".png");
        EXPECT_TRUE(TableWindow::screenshot(shot));
        keep_screen(shot, name);
    }
};

TEST_F(ClaimByClicks, AWinHeldForAnotherWinnerIsSentAgainWhenTheWindowClosesAndBothWin)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "real input needs an X server";
    const dealt::PlacedWall deal = two_wins_wall();
    ASSERT_FALSE(HasFailure());
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_dealt_hands(deal.wall, 1, dump, 20, { "--several-winners", "100" }));
    ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
    ASSERT_NO_FATAL_FAILURE(expect_line("hand 1 ", "hand 1 banker 0 dice 3 4 1 2"));
    ASSERT_NO_FATAL_FAILURE(expect_line("several-winners ", "several-winners 1"));

    const int north = deal.draws.front();
    ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, deal.hands.at(0).back()));
    ASSERT_NO_FATAL_FAILURE(expect_line("discard 3 ", "discard 3 " + std::to_string(north)));
    ASSERT_NO_FATAL_FAILURE(expect_line("wins-offered ", "wins-offered 0 2"));
    ASSERT_NO_FATAL_FAILURE(press(dump, "hu", "胡"));
    // Held while chair 2 may still win; chair 2 passes on its own win since chair 0's takes it in;
    // the client's repeat after the window closed is carried out, for both winners.
    ASSERT_NO_FATAL_FAILURE(expect_line("held ", "held 0 229080"));
    ASSERT_NO_FATAL_FAILURE(expect_line("repeated ", "repeated 0 229080"));
    ASSERT_NO_FATAL_FAILURE(expect_line("win ", "win 0 " + std::to_string(north) + " kind 1"));
    ASSERT_NO_FATAL_FAILURE(expect_line("win ", "win 2 " + std::to_string(north) + " kind 1"));
    std::string result_line;
    ASSERT_NO_FATAL_FAILURE(expect_line("result 1 ", "", &result_line));
    const auto result = HandResult::parse(result_line);
    ASSERT_TRUE(result) << result_line;
    EXPECT_EQ(result->winner, 0);
    EXPECT_EQ(result->sum(), 0);
    ASSERT_NO_FATAL_FAILURE(photograph(dump, "two-winners", "place ok "));

    // The client's hand at the result is the server's (less the tile it won on, where the server
    // counts it in).
    const auto finals = server_finals(1);
    ASSERT_EQ(finals.count(0), 1u) << server_log();
    std::vector<int> expected = e2e::sorted_tiles(finals.at(0), 3);
    std::erase(expected, north);
    const auto own_hand = dump.wait_for("own-hand 0");
    ASSERT_TRUE(own_hand) << "the scene kept no record of its hand";
    EXPECT_EQ(e2e::sorted_tiles(*own_hand, 2), expected);
    for (const std::string& line : m_server->lines()) {
        EXPECT_NE(line.rfind("held-lapsed", 0), 0u) << line;
        EXPECT_NE(line.rfind("refused ", 0), 0u) << line;
        EXPECT_NE(line.rfind("timeout 0", 0), 0u) << line;
    }
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

const char* path_name(PointerPath path)
{
    switch (path) {
    case PointerPath::RestsFromBeforeTheOffer:
        return "RestsFromBeforeTheOffer";
    case PointerPath::MovesAndClicksAtOnce:
        return "MovesAndClicksAtOnce";
    case PointerPath::MovesRestsAndClicks:
        return "MovesRestsAndClicks";
    }
    return "unknown";
}
void PrintTo(PointerPath path, std::ostream* out)
{
    *out << path_name(path);
}

class LatePong : public ClaimByClicks, public ::testing::WithParamInterface<PointerPath>
{
};

TEST_P(LatePong, APongPressedInTheClaimWindowsLastSecondIsMade)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "real input needs an X server";
    const dealt::PlacedWall deal = late_pong_wall();
    ASSERT_FALSE(HasFailure());
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_dealt_hands(deal.wall, 1, dump, 4));
    ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
    ASSERT_NO_FATAL_FAILURE(expect_line("hand 1 ", "hand 1 banker 0 dice 3 4 1 2"));
    const std::vector<int>& own = deal.hands.at(0);
    const int south = deal.draws.front();
    const int north = deal.draws.back();
    ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, own.back()));

    // The first offer, on chair 3's 南, lapses unanswered; the pointer may wait on 碰 meanwhile.
    ASSERT_NO_FATAL_FAILURE(expect_line("discard 3 ", "discard 3 " + std::to_string(south)));
    const auto first = dump.wait_for("place pong ");
    ASSERT_TRUE(first) << "碰 was not offered on 南\n" << server_log();
    dump.mark();
    const e2e::Box pong = e2e::place_box(*first);
    if (GetParam() == PointerPath::RestsFromBeforeTheOffer) {
        ASSERT_TRUE(m_window.move_to(pong.centre_x(), pong.centre_y()));
    }
    ASSERT_NO_FATAL_FAILURE(expect_line("discard 1 ", "discard 1 " + std::to_string(north)));

    // 碰 lit at the same place, then the clock's last second: the click comes while it shows 1.
    const auto second = dump.wait_for("place pong ");
    ASSERT_TRUE(second) << "碰 was not offered on 北\n" << server_log();
    ASSERT_EQ(e2e::place_box(*second).left, pong.left) << *second;
    dump.mark();
    ASSERT_TRUE(dump.wait_for("place clock-01 ")) << "the clock never showed its last second";
    switch (GetParam()) {
    case PointerPath::RestsFromBeforeTheOffer:
        ASSERT_TRUE(e2e::run_program({ "xdotool", "click", "1" }));
        break;
    case PointerPath::MovesAndClicksAtOnce:
        ASSERT_TRUE(m_window.move_to(pong.centre_x(), pong.centre_y()));
        ASSERT_TRUE(e2e::run_program({ "xdotool", "click", "1" }));
        break;
    case PointerPath::MovesRestsAndClicks:
        ASSERT_TRUE(m_window.click_box(pong));
        break;
    }
    ASSERT_NO_FATAL_FAILURE(expect_line("pong ", "pong 0 " + std::to_string(north) + " 1"));
    // The client asked for no draw: the pong took the turn.
    EXPECT_EQ(line_index("draw 0 "), m_server->lines().size()) << server_log();
    // The pong laid out and the hand ready for the discard it asks for.
    ASSERT_NO_FATAL_FAILURE(photograph(dump, "late-pong", "own-tiles 1 "));
    ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, own[own.size() - 2]));
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

INSTANTIATE_TEST_SUITE_P(Pointer, LatePong,
                         ::testing::Values(PointerPath::RestsFromBeforeTheOffer,
                                           PointerPath::MovesAndClicksAtOnce,
                                           PointerPath::MovesRestsAndClicks),
                         [](const ::testing::TestParamInfo<PointerPath>& info) {
                             return path_name(info.param);
                         });

// Two quick clicks on one button are two clicks: the second press, which the windowing system
// reports as a double click, reaches the table as a press (托管 on, then off again).
TEST_F(ClaimByClicks, TwoQuickClicksOnAButtonAreBothTaken)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "real input needs an X server";
    const dealt::PlacedWall deal = late_pong_wall();
    ASSERT_FALSE(HasFailure());
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_dealt_hands(deal.wall, 1, dump, 4));
    ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
    ASSERT_NO_FATAL_FAILURE(expect_line("hand 1 ", "hand 1 banker 0 dice 3 4 1 2"));
    const auto autoplay = dump.wait_for("place autoplay ");
    ASSERT_TRUE(autoplay) << "no 托管";
    const e2e::Box box = e2e::place_box(*autoplay);
    ASSERT_TRUE(m_window.move_to(box.centre_x(), box.centre_y()));
    dump.mark();
    ASSERT_TRUE(e2e::run_program({ "xdotool", "click", "--repeat", "2", "--delay", "150", "1" }));
    ASSERT_TRUE(dump.wait_for("state autoplay 0")) << "the second click was lost";
    std::vector<std::string> states;
    for (const std::string& line : dump.read())
        if (line.rfind("state autoplay ", 0) == 0)
            states.push_back(line);
    EXPECT_EQ(states, (std::vector<std::string> { "state autoplay 1", "state autoplay 0" }));
}

} // namespace
