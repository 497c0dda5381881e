// Claims on a discard made by a player's clicks on the real client's window, against a test server
// that carries a held claim out only when its claimant repeats it. The server deals a fixed wall;
// chair 0 (the client, the banker) throws its lone 發 first.
//  - A win two chairs wait on: chair 3 draws 北 and throws it, and chair 0 and chair 2 (a bot)
//    both win on it. With several winners the server holds chair 0's 胡 (210050) until chair 2 has
//    answered; the client must send it again when the server says the window closed (229165), and
//    both chairs win.
//  - A pong in the claim window's last second: chair 1, the chair before the client, throws 北 as
//    the last of the first round; the client holds a pair and presses 碰 while its clock shows 1,
//    the pointer coming to it in each of the ways a hand does. A press that reaches the client
//    only after its clock ended (a loaded machine) is tried again on a later round's offer.
//  - Two quick clicks on one button: both are taken.
#include "ClickedHand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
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

// Chair 0 holds pairs of 南, 北, 东 and 西 and is not one tile from a win. In each round chair 3
// throws one of those kinds (an offer of 碰 that lapses) and chair 1, the chair before chair 0,
// throws another (the offer a try presses in its last second); chair 2 throws an honour nobody
// holds. Where chair 0 lets the second offer lapse too, it draws 發 and throws it, and the next
// round offers 碰 twice again: four rounds, 南 北, 东 西, 南 北, 东 西.
constexpr int kPongTries = 4;
constexpr int kClaimSeconds = 4;

dealt::PlacedWall late_pong_wall()
{
    return dealt::place_wall({ { 0, "N N S S E E W W m1 m2 m3 p7 s9 F" },
                               { 3, dealt::kHands.at(3) },
                               { 2, dealt::kHands.at(2) },
                               { 1, dealt::kHands.at(1) } },
                             "S C N  F E C W  F S P N  F E P W");
}

// The draws of round `round` (from 0) of that wall: chair 3's, chair 2's and chair 1's discard.
struct PongRound
{
    int first_offer { -1 };
    int second_offer { -1 };
    int own_draw { -1 }; // chair 0's draw after the round, where the second offer lapses
};
PongRound pong_round(const dealt::PlacedWall& deal, int round)
{
    const auto at = [&](int index) {
        return index < static_cast<int>(deal.draws.size()) ? deal.draws[static_cast<std::size_t>(index)] : -1;
    };
    return { at(4 * round), at(4 * round + 2), at(4 * round + 3) };
}

// "state press|release X Y SS LIT": whether the clock showed its last second (SS) and whether
// 碰 was among the lit buttons (LIT) as it reached the scene.
struct PointerNote
{
    std::string seconds;
    bool pong_lit { false };
};
std::optional<PointerNote> pointer_note(const std::optional<std::string>& line)
{
    if (!line)
        return std::nullopt;
    std::istringstream words(*line);
    std::string tag, what, lit;
    int x = 0, y = 0;
    PointerNote note;
    if (!(words >> tag >> what >> x >> y >> note.seconds >> lit))
        return std::nullopt;
    std::istringstream names(lit);
    for (std::string name; std::getline(names, name, '+');)
        note.pong_lit = note.pong_lit || name == "pong";
    return note;
}

// The seconds of a "place clock-SS ..." line.
int clock_seconds(const std::string& line)
{
    const std::string tag = "place clock-";
    return line.rfind(tag, 0) == 0 ? std::atoi(line.c_str() + tag.size()) : -1;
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
    expect_client_acted_in_time();
    for (const std::string& line : m_server->lines()) {
        EXPECT_NE(line.rfind("held-lapsed", 0), 0u) << line;
        EXPECT_NE(line.rfind("refused ", 0), 0u) << line;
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
protected:
    // The click on 碰 in the way of the test's pointer path, each as one xdotool run, so that no
    // start of a further process lies between the pointer's move and the click.
    bool click_pong(const e2e::Box& pong)
    {
        const std::string x = std::to_string(pong.centre_x()), y = std::to_string(pong.centre_y());
        switch (GetParam()) {
        case PointerPath::RestsFromBeforeTheOffer:
            return e2e::run_program({ "xdotool", "click", "1" }).has_value();
        case PointerPath::MovesAndClicksAtOnce:
            return e2e::run_program(
                       { "xdotool", "mousemove", "--window", m_window.id(), "--sync", x, y, "click", "1" })
                .has_value();
        case PointerPath::MovesRestsAndClicks:
            return e2e::run_program({ "xdotool", "mousemove", "--window", m_window.id(), "--sync", x, y,
                                      "sleep", "0.2", "click", "1" })
                .has_value();
        }
        return false;
    }
};

// Each try: 碰 offered on chair 3's discard (it lapses; the pointer may rest on 碰 meanwhile), then
// on chair 1's, pressed once the clock shows its last second. A press that reached the scene in
// that second with 碰 lit must make the pong; one that the machine delivered only after the clock
// had ended, or a window that the server closed before the loaded client's clock came to its last
// second, says nothing of the client, and the next round tries again.
TEST_P(LatePong, APongPressedInTheClaimWindowsLastSecondIsMade)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "real input needs an X server";
    const dealt::PlacedWall deal = late_pong_wall();
    ASSERT_FALSE(HasFailure());
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_dealt_hands(deal.wall, 1, dump, kClaimSeconds));
    ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
    ASSERT_NO_FATAL_FAILURE(expect_line("hand 1 ", "hand 1 banker 0 dice 3 4 1 2"));
    const std::vector<int>& own = deal.hands.at(0);
    ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, own.back()));

    std::string late_tries;
    for (int round = 0; round < kPongTries; ++round) {
        const PongRound offers = pong_round(deal, round);
        ASSERT_NO_FATAL_FAILURE(expect_line("discard 3 ", "discard 3 " + std::to_string(offers.first_offer)));
        const auto first = dump.wait_for("place pong ");
        ASSERT_TRUE(first) << "碰 was not offered on chair 3's discard in round " << round << "\n"
                           << server_log();
        dump.mark();
        const e2e::Box pong = e2e::place_box(*first);
        if (GetParam() == PointerPath::RestsFromBeforeTheOffer) {
            ASSERT_TRUE(m_window.move_to(pong.centre_x(), pong.centre_y()));
        }
        const std::string offered = "discard 1 " + std::to_string(offers.second_offer);
        ASSERT_NO_FATAL_FAILURE(expect_line("discard 1 ", offered));

        // 碰 lit at the same place, then the clock's last second: the click comes while it shows 1.
        const auto second = dump.wait_for("place pong ");
        ASSERT_TRUE(second) << "碰 was not offered on chair 1's discard in round " << round << "\n"
                            << server_log();
        ASSERT_EQ(e2e::place_box(*second).left, pong.left) << *second;
        dump.mark();
        // The clock's last second, or a clock past the claim's (the server ended the window while
        // the loaded client still counted down, and the turn came on).
        const auto clock = dump.wait_for("place clock-", [](const std::string& line) {
            const int seconds = clock_seconds(line);
            return seconds == 1 || seconds > kClaimSeconds;
        });
        ASSERT_TRUE(clock) << "the claim clock neither showed its last second nor gave way to a turn";
        if (clock_seconds(*clock) == 1) {
            ASSERT_TRUE(click_pong(pong));
            const auto pressed = pointer_note(dump.wait_for("state press "));
            const auto released = pointer_note(dump.wait_for("state release "));
            ASSERT_TRUE(pressed && released) << "the scene noted no press and release of the click";

            // 碰 takes the click at its release: both within the window, or the try came too late.
            if (pressed->seconds == "01" && pressed->pong_lit && released->pong_lit) {
                ASSERT_NO_FATAL_FAILURE(
                    expect_line("pong ", "pong 0 " + std::to_string(offers.second_offer) + " 1"));
                // The client asked for no draw: the pong took the turn.
                const std::vector<std::string> lines = m_server->lines();
                const auto from = std::find(lines.begin(), lines.end(), offered);
                EXPECT_TRUE(std::none_of(from, lines.end(), [](const std::string& line) {
                    return line.rfind("draw 0 ", 0) == 0;
                })) << server_log();
                // The pong laid out and the hand ready for the discard it asks for.
                ASSERT_NO_FATAL_FAILURE(photograph(dump, "late-pong", "own-tiles 1 "));
                ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, own[own.size() - 2]));
                EXPECT_FALSE(client_exited()) << m_lobby->log();
                return;
            }
            late_tries += "\n  round " + std::to_string(round) + ": pressed at " + pressed->seconds +
                          (pressed->pong_lit ? " with" : " without") + " 碰 lit, released" +
                          (released->pong_lit ? " with" : " without") + " it lit";
        } else {
            late_tries += "\n  round " + std::to_string(round) +
                          ": the window ended before the clock showed its last second";
        }
        ASSERT_LT(round + 1, kPongTries) << "no press reached the client in the claim window's last "
                                            "second: the machine delivered each too late"
                                         << late_tries;
        // The offer lapsed: chair 0 draws and throws its draw, and the next round offers again.
        ASSERT_NO_FATAL_FAILURE(expect_line("draw 0 ", "draw 0 " + std::to_string(offers.own_draw)));
        ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, offers.own_draw));
    }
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
