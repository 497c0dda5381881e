// Whole hands with the real client in real processes: the test game server with three bots, the
// test lobby and bin/quli at chair 0, auto-playing from the table's start and driven between
// hands through its window (xdotool in the X server). The server's event lines are the record of
// what was played; screenshots of each hand's result go to the test's folder (kept when a test
// fails) and to build/<config>/e2e-screens.
#include "../net/RealProxyPeers.h"
#include "ClickedHand.h"
#include "GameFixture.h"
#include "ServerCommands.h"
#include "table/core/GameMessages.h"
#include "table/core/TableRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using e2e::ClientFolders;
using e2e::HandResult;
using e2e::LobbyProcess;
using e2e::sorted_tiles;
using e2e::TableWindow;

namespace {

// Quick hands: bots think 0.1 s, the clock gives 6 s to discard and 3 s to claim; the first turn
// waits the 9 s the client takes to show the deal, so that the client plays it (and can claim the
// first discard) rather than the server for it. Half the hands let several chairs win on one
// discard, so that a win too may wait for another (210050) and be sent again. An action more than
// 5 s after its clock ran out is logged late, which a loaded machine does not reach.
const std::vector<std::string> kQuickTable { "--seed",           "7",    "--bot-delay",       "100",
                                             "--deal-wait",      "9000", "--discard-seconds", "6",
                                             "--claim-seconds",  "3",    "--several-winners", "50",
                                             "--late-tolerance", "5000" };
constexpr int kHandTimeoutMs = 180000;

class WholeGame : public e2e::GameFixture
{
protected:
    void start_server(int hands, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = kQuickTable;
        args.push_back("--hands");
        args.push_back(std::to_string(hands));
        args.insert(args.end(), extra.begin(), extra.end());
        start_server_with(args);
    }

    // Waits for hand N's settlement, checks it sums to zero and photographs the result panel.
    HandResult expect_result(int hand)
    {
        const std::string line = m_server->wait_for("result " + std::to_string(hand) + " ", kHandTimeoutMs);
        auto result = HandResult::parse(line);
        EXPECT_TRUE(result) << "hand " << hand << " reached no result\n" << server_log();
        if (!result)
            return {};
        EXPECT_EQ(result->sum(), 0) << line;
        if (e2e::have_display()) {
            // The panel follows the result notification and the win effect.
            std::this_thread::sleep_for(2s);
            const auto shot = m_folders.screens() / ("hand-" + std::to_string(hand) + ".png");
            EXPECT_TRUE(TableWindow::screenshot(shot));
            keep_screen(shot, "hand-" + std::to_string(hand));
        }
        return *result;
    }
    // The client started with the scene's test hook writing into m_scene's file.
    void start_hooked_client(const std::string& seated = "entered ")
    {
        m_scene.mark();
        ::setenv("QULI_TEST_HAND_DUMP", m_scene.file().c_str(), 1);
        start_client(seated);
        ::unsetenv("QULI_TEST_HAND_DUMP");
    }
    // Closes the result with 确定, presses start (the server sees the ready) and turns auto-play
    // on with 托管 once the new hand shows the tool row, each where the scene placed it.
    void next_hand()
    {
        ASSERT_TRUE(e2e::have_display()) << "driving the window needs an X server";
        const std::string error = m_window.next_hand(m_scene);
        ASSERT_TRUE(error.empty()) << error << "\n" << server_log();
        EXPECT_FALSE(m_server->wait_for("ready 0", 15000).empty()) << "the start did not reach the server";
    }

    // The client's own concealed tiles at each result are the server's final hand of chair 0
    // (less the winning tile when the client won on another's discard: the server counts it in).
    void expect_own_hands_are_servers(int hands);

    e2e::SceneDump m_scene { m_folders.root() / "scene.txt" };
};

// The status in the lobby's "client exited N ..." line; -1 when it has none.
int exit_status(const std::string& line)
{
    int status = -1;
    return std::sscanf(line.c_str(), "client exited %d", &status) == 1 ? status : -1;
}

// The client's own record of each hand's end (the QULI_TEST_HAND_DUMP hook of the scene): one
// "own-hand CHAIR TILE..." line per result, in hand order.
std::vector<std::string> dump_lines(const std::filesystem::path& file, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}
std::vector<std::string> client_hands(const std::filesystem::path& file)
{
    return dump_lines(file, "own-hand ");
}

void WholeGame::expect_own_hands_are_servers(int hands)
{
    const std::vector<std::string> seen = client_hands(m_scene.file());
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(hands)) << "the client's hand records";
    for (int hand = 1; hand <= hands; ++hand) {
        const auto finals = server_finals(hand);
        ASSERT_EQ(finals.size(), 4u) << server_log();
        std::vector<int> expected = sorted_tiles(finals.at(0), 3);
        for (const std::string& line : hand_lines(hand))
            if (line.rfind("win 0 ", 0) == 0 && line.find(" kind 1") != std::string::npos) {
                auto it = std::find(expected.begin(), expected.end(), std::atoi(line.c_str() + 6));
                if (it != expected.end())
                    expected.erase(it);
            }
        EXPECT_EQ(sorted_tiles(seen[static_cast<std::size_t>(hand - 1)], 2), expected)
            << "hand " << hand << ": " << seen[static_cast<std::size_t>(hand - 1)] << " / " << finals.at(0);
    }
}

// The bots' first discard waits half the client's deal: it comes while the client still deals.
TEST_F(WholeGame, ThreeAutoPlayedHandsAgainstThreeBots)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "the hands after the first are started through the window: needs an X server";
    start_server(3, { "--deal-wait", "4500" });
    start_hooked_client();
    constexpr int kHands = 3;
    for (int hand = 1; hand <= kHands; ++hand) {
        expect_result(hand);
        ASSERT_FALSE(client_exited()) << m_lobby->log();
        if (hand < kHands) {
            ASSERT_NO_FATAL_FAILURE(next_hand());
        }
    }
    EXPECT_FALSE(m_server->wait_for("finished 3", 30000).empty()) << server_log();
    ASSERT_NO_FATAL_FAILURE(expect_own_hands_are_servers(kHands));
    expect_client_acted_in_time();
    // Every hand was played under 托管: its result ended auto-play as the button would (state 0,
    // the banner hidden) with the chat line that says so.
    const std::vector<std::string> states = dump_lines(m_scene.file(), "result-state ");
    ASSERT_EQ(states.size(), static_cast<std::size_t>(kHands)) << "the client's result states";
    for (const std::string& state : states)
        EXPECT_EQ(state, "result-state 0 0 <c=255>[系统]<c=4953725>系统托管终止!");
}

// The server does not wait for the client's deal (its bots throw at once, their draws and claims
// come while the client still shows the dice and the deal) and each chair is banker in turn: every
// hand is played to its result in time, by the client's own actions, with its own hand the
// server's. Long claim seconds show a window that closed during the deal and yet held the client's
// draw until its clock ran out: that draw is late.
TEST_F(WholeGame, FourAutoPlayedHandsWhileTheServerNeverWaitsForTheDeal)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "the hands after the first are started through the window: needs an X server";
    constexpr int kHands = 4;
    start_server(kHands, { "--deal-wait", "0", "--bankers", "0,1,2,3", "--claim-seconds", "20" });
    start_hooked_client();
    for (int hand = 1; hand <= kHands; ++hand) {
        expect_result(hand);
        ASSERT_FALSE(client_exited()) << m_lobby->log();
        if (hand < kHands) {
            ASSERT_NO_FATAL_FAILURE(next_hand());
        }
    }
    EXPECT_FALSE(m_server->wait_for("finished 4", 30000).empty()) << server_log();
    ASSERT_NO_FATAL_FAILURE(expect_own_hands_are_servers(kHands));
    expect_client_acted_in_time();
    int hand = 0;
    for (const std::string& line : m_server->lines()) {
        if (line.rfind("hand ", 0) == 0) {
            EXPECT_EQ(line.rfind("hand " + std::to_string(hand + 1) + " banker " + std::to_string(hand), 0), 0u)
                << line;
            ++hand;
        }
        EXPECT_EQ(line.rfind("held-lapsed", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("refused 0 ", 0), std::string::npos) << line;
    }
}

// Two auto-played hands of a dealt wall with several winners: chair 0 (the client, the banker) and
// chair 2 both wait on 北, which chair 3 draws and throws. Auto-play's 胡 waits for chair 2 (210050),
// is sent again at the claim-closed notice and both chairs win, in each hand.
TEST_F(WholeGame, AutoPlayedHandsInWhichAWinWaitsForASecondWinner)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "the second hand is started through the window: needs an X server";
    namespace dealt = e2e::clicked_hand;
    const dealt::PlacedWall deal = dealt::place_wall({ { 0, "m1 m2 m3 m4 m5 m6 p7 p8 p9 N N s5 s5 F" },
                                                       { 3, dealt::kHands.at(3) },
                                                       { 2, "m2 m3 m4 p2 p3 p4 s4 s5 s6 m7 m8 m9 N" },
                                                       { 1, dealt::kHands.at(1) } },
                                                     "N");
    ASSERT_FALSE(HasFailure());
    const auto deal_file = m_folders.root() / "deal.ini";
    dealt::write_deal_file(deal_file, deal.wall);
    constexpr int kHands = 2;
    // Auto-play answers on the clock's second tick: 6 s to claim leave the rules' hold open then.
    start_server(kHands,
                 { "--deal", deal_file.string(), "--several-winners", "100", "--claim-seconds", "6" });
    start_hooked_client();
    const std::string north = std::to_string(deal.draws.front());
    for (int hand = 1; hand <= kHands; ++hand) {
        SCOPED_TRACE("hand " + std::to_string(hand));
        const std::vector<std::pair<std::string, std::string>> expected {
            { "several-winners ", "several-winners " + std::to_string(hand) },
            { "discard 3 ", "discard 3 " + north },
            { "wins-offered ", "wins-offered 0 2" },
            { "held ", "held 0 229080" },
            { "repeated ", "repeated 0 229080" },
            { "win ", "win 0 " + north + " kind 1" },
            { "win ", "win 2 " + north + " kind 1" },
        };
        for (const auto& [prefix, line] : expected) {
            ASSERT_EQ(m_server->wait_for(prefix, kHandTimeoutMs), line) << server_log();
        }
        const HandResult result = expect_result(hand);
        EXPECT_EQ(result.winner, 0);
        ASSERT_FALSE(client_exited()) << m_lobby->log();
        if (hand < kHands) {
            ASSERT_NO_FATAL_FAILURE(next_hand());
        }
    }
    ASSERT_NO_FATAL_FAILURE(expect_own_hands_are_servers(kHands));
    expect_client_acted_in_time();
    for (const std::string& line : m_server->lines())
        EXPECT_NE(line.rfind("held-lapsed", 0), 0u) << line;
}

// The words of the first dump line that starts with `tag CHAIR`; nullopt when there is none.
std::optional<std::vector<int>> dumped(const std::filesystem::path& file, const std::string& tag, int chair)
{
    std::ifstream in(file);
    const std::string prefix = tag + " " + std::to_string(chair);
    for (std::string line; std::getline(in, line);)
        if (line == prefix || line.rfind(prefix + " ", 0) == 0)
            return sorted_tiles(line, 2);
    return std::nullopt;
}

// Two clients (chairs 0 and 1) and two bots at one table. At the result, before it reveals the
// hands, each client holds the other's discards and melds as the server played them, and none of
// its concealed faces.
TEST_F(WholeGame, TwoClientsSeeEachOthersDiscardsAndMeldsNeverTheirTiles)
{
    start_server(1, { "--bots", "2" });
    ClientFolders second_folders { "second" };
    std::array<ClientFolders*, 2> folders { &m_folders, &second_folders };
    std::unique_ptr<LobbyProcess> second_lobby;
    for (int chair = 0; chair < 2; ++chair) {
        const auto dump = folders[chair]->root() / "table.txt";
        ::setenv("QULI_TEST_HAND_DUMP", dump.c_str(), 1);
        folders[chair]->export_environment(m_keys.path());
        auto lobby = std::make_unique<LobbyProcess>(std::vector<std::string> {
            "--client", folders[chair]->program(), "--port", std::to_string(m_server->port()), "--user",
            std::to_string(101 + chair), "--table", "1", "--chair", std::to_string(chair), "--seats", "4",
            "--onlookers", "0", "--options", "0" });
        ASSERT_FALSE(lobby->wait_for("spawned ").empty()) << lobby->log();
        ASSERT_FALSE(m_server->wait_for("entered ", kClientStartMs).empty()) << server_log();
        (chair == 0 ? m_lobby : second_lobby) = std::move(lobby);
    }
    ::unsetenv("QULI_TEST_HAND_DUMP");
    expect_result(1);
    // Each client has written its record before its result is drawn; the server's lines are whole.
    const std::vector<std::string> played = hand_lines(1);
    auto chair_of = [](const std::string& line) { return std::atoi(line.c_str() + line.find(' ') + 1); };
    auto tile_of = [](const std::string& line) {
        std::istringstream words(line);
        std::string tag;
        int chair = -1, tile = -1;
        words >> tag >> chair >> tile;
        return tile;
    };
    // Tile ids are unique: a discard later named by a pong or a kong left the river. A discard won
    // on stays there until the result is drawn.
    std::set<int> claimed;
    std::map<int, std::vector<int>> river, melded;
    for (const std::string& line : played) {
        if (line.rfind("pong ", 0) == 0 || line.rfind("kong ", 0) == 0)
            claimed.insert(tile_of(line));
        if (line.rfind("pong ", 0) == 0 || line.rfind("kong ", 0) == 0 || line.rfind("added-kong ", 0) == 0)
            melded[chair_of(line)].push_back(tile_of(line));
    }
    for (const std::string& line : played)
        if (line.rfind("discard ", 0) == 0 && !claimed.count(tile_of(line)))
            river[chair_of(line)].push_back(tile_of(line));
    for (int viewer = 0; viewer < 2; ++viewer) {
        const int other = 1 - viewer;
        SCOPED_TRACE("client at chair " + std::to_string(viewer) + " watching chair " +
                     std::to_string(other));
        const auto file = folders[viewer]->root() / "table.txt";
        const auto deadline = std::chrono::steady_clock::now() + e2e::kSettle;
        while (!dumped(file, "other-river", other) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        const auto concealed = dumped(file, "other-concealed", other);
        const auto melds = dumped(file, "other-melds", other);
        const auto discards = dumped(file, "other-river", other);
        ASSERT_TRUE(concealed && melds && discards) << "no record of chair " << other;
        ASSERT_FALSE(concealed->empty());
        EXPECT_TRUE(std::all_of(concealed->begin(), concealed->end(),
                                [](int tile) { return tile == table::kUnknownTile; }))
            << "a concealed face of chair " << other << " reached chair " << viewer;
        std::vector<int> expected_river = river[other];
        std::sort(expected_river.begin(), expected_river.end());
        EXPECT_FALSE(expected_river.empty()) << server_log();
        EXPECT_EQ(*discards, expected_river) << server_log();
        for (int tile : melded[other])
            EXPECT_NE(std::find(melds->begin(), melds->end(), tile), melds->end())
                << "chair " << other << "'s meld of " << tile << " is missing";
    }
    second_lobby->command("vanish");
    second_lobby.reset();
}

// The server closes every connection in the middle of the hand; the lobby starts the client again
// into the running game, which gets the table's state and plays the hand to its result. The hand
// stops while the client is away (the server's pause-away), so it is still running, where it was
// left, when the client is back, however long that takes.
TEST_F(WholeGame, ReconnectMidHandRestoresTheTable)
{
    start_server(1);
    ASSERT_TRUE(m_server->command("pause-away"));
    start_client();
    ASSERT_FALSE(m_server->wait_for("hand 1 ", 60000).empty()) << server_log();
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(m_server->wait_for("discard 0 ", 60000).empty()) << server_log();
    ASSERT_TRUE(m_server->command("close"));
    ASSERT_TRUE(m_server->has_line("vanished 0", 10000)) << server_log();
    ASSERT_TRUE(m_server->has_line("paused 0", 10000)) << server_log();
    ASSERT_NO_FATAL_FAILURE(answer_the_lost_connection());

    start_hooked_client("returned ");
    ASSERT_TRUE(m_server->has_line("resumed", 10000)) << server_log();
    if (e2e::have_display()) {
        // The restore draws the running table: photographed once its tool row is laid out.
        EXPECT_TRUE(m_scene.wait_for("place autoplay ")) << "the restored table showed no tool row";
        const auto shot = m_folders.screens() / "restored.png";
        EXPECT_TRUE(TableWindow::screenshot(shot));
        keep_screen(shot, "restored");
        // The player takes auto-play again (托管); else the server's defaults fill its turns.
        ASSERT_NO_FATAL_FAILURE(press(m_scene, "autoplay", "托管"));
    }
    expect_result(1);
    EXPECT_FALSE(client_exited()) << m_lobby->log();
    // The returned client played its own turns again (offscreen, with nothing to press 托管, the
    // server's defaults play them for it).
    bool discarded_after_return = false, returned = false;
    for (const std::string& line : m_server->lines()) {
        returned = returned || line.rfind("returned ", 0) == 0;
        discarded_after_return = discarded_after_return || (returned && line.rfind("discard 0 ", 0) == 0);
    }
    EXPECT_TRUE(discarded_after_return) << server_log();
}

// Malformed and random notifications of every mahjong id while a hand runs: the client keeps
// running, the hand reaches its result and the next hand plays.
TEST_F(WholeGame, MalformedStormThenTheNextHandPlays)
{
    // Offscreen nothing can start the second hand: the storm's hand only.
    const int hands = e2e::have_display() ? 2 : 1;
    start_server(hands);
    start_hooked_client();
    ASSERT_FALSE(m_server->wait_for("hand 1 ", 60000).empty()) << server_log();
    ASSERT_FALSE(m_server->wait_for("discard ", 60000).empty()) << server_log();
    using namespace table::game_notice;
    const std::vector<int> ids {
        kPlayerStart,      kScoreUpdate,   kNewRound,     kGameResult,     kLookAtHandAsk,
        kLookAtHandAnswer, kDiscard,       kHandTiles,    kDrawTile,       kClaimClosed,
        kPongCalled,       kChowCalled,    kKongCalled,   kPong,           kChow,
        kKongOnDiscard,    kConcealedKong, kUpgradedKong, kFlowerReplaced, kPlayerStatus
    };
    std::mt19937 random(25);
    auto random_hex = [&](std::size_t bytes) {
        std::string hex;
        char digits[3];
        for (std::size_t i = 0; i < bytes; ++i) {
            std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(random() & 0xFF));
            hex += digits;
        }
        return hex;
    };
    for (int id : ids) {
        const std::string push = "push " + std::to_string(id);
        ASSERT_TRUE(m_server->command(push));                              // empty
        ASSERT_TRUE(m_server->command(push + " 010203"));                  // shorter than any int
        ASSERT_TRUE(m_server->command(push + " " + std::string(64, 'f'))); // every int -1
        ASSERT_TRUE(m_server->command(push + " " + e2e::hex_ints({ 0x7fffffff, -9, 999, 200 }, 48)));
        // Random bytes, never the result's full length (a whole random result would end the hand).
        ASSERT_TRUE(m_server->command(push + " " + random_hex(4 + random() % 200)));
    }
    ASSERT_TRUE(m_server->command("flood " + std::to_string(kDrawTile) + " 300000 2"));
    ASSERT_TRUE(m_server->command("push " + std::to_string(kTableClosed) + " 01")); // short: refused
    expect_result(1);
    ASSERT_FALSE(client_exited()) << m_lobby->log();
    if (hands == 2) {
        ASSERT_NO_FATAL_FAILURE(next_hand());
        expect_result(2);
        EXPECT_FALSE(client_exited()) << m_lobby->log();
    }
}

// Fifty table-end notices while a hand runs: the first opens its box with its five-second count,
// the others open nothing (the box's event loop dispatches them), and the client ends cleanly
// when the box has closed.
TEST_F(WholeGame, TableEndStormOpensOneBoxAndTheClientEnds)
{
    start_server(1);
    start_client();
    ASSERT_FALSE(m_server->wait_for("discard ", 60000).empty()) << server_log();
    const std::size_t others = e2e::have_display() ? m_window.other_windows(m_client_pid).size() : 0;
    // The fifty go out together, then their confirmations are read: one by one, on a loaded
    // machine, they took longer than the box's count.
    std::vector<std::string> pushes;
    for (int i = 0; i < 50; ++i) {
        const int id = std::array { 211130, 211110, 211132 }[i % 3];
        pushes.push_back("push " + std::to_string(id) + " " + e2e::hex_ints({ 101 }));
    }
    const auto sent = std::chrono::steady_clock::now();
    for (const std::string& push : pushes)
        ASSERT_TRUE(m_server->write_line(push));
    for (const std::string& push : pushes)
        ASSERT_FALSE(m_server->wait_for("ok " + push, nettest::TestServerProcess::kAnswerMs).empty()) << push;
    // No count ends before this (a timer may be a twentieth early): a look after it proves nothing.
    const auto count_end_at_the_earliest = sent + 4s;
    // The box's count runs from its opening: where the box can be seen, from when it was; the
    // fifty pushes before it take a loaded machine a while.
    auto count_from = sent;
    if (e2e::have_display()) {
        // The box once it is up, then twice a second apart within its count: still the one box.
        const auto deadline = std::chrono::steady_clock::now() + e2e::kSettle;
        std::size_t seen = m_window.other_windows(m_client_pid).size();
        while (seen <= others && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            seen = m_window.other_windows(m_client_pid).size();
        }
        EXPECT_EQ(seen, others + 1) << "one box, look 0";
        count_from = std::chrono::steady_clock::now();
        for (int look = 1; look < 3; ++look) {
            std::this_thread::sleep_for(1s);
            seen = m_window.other_windows(m_client_pid).size();
            if (std::chrono::steady_clock::now() >= count_end_at_the_earliest)
                break; // the count may have closed the box meanwhile
            EXPECT_EQ(seen, others + 1) << "one box, look " << look;
            if (look == 1) { // drawn by now
                const auto shot = m_folders.screens() / "table-end-box.png";
                EXPECT_TRUE(TableWindow::screenshot(shot));
                keep_screen(shot, "table-end-box");
            }
        }
    }
    // Where it can be seen, the box's closing ends its count; else the client's end does, which
    // in the sanitizer build includes its leak check.
    auto closed_at = std::chrono::steady_clock::time_point {};
    if (e2e::have_display()) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (m_window.other_windows(m_client_pid).size() > others && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        closed_at = std::chrono::steady_clock::now();
    }
    const std::string exited = m_lobby->wait_for("client exited ", 60s);
    ASSERT_FALSE(exited.empty()) << m_lobby->log();
    if (!e2e::have_display())
        closed_at = std::chrono::steady_clock::now();
    EXPECT_EQ(exit_status(exited), 0) << exited;
    // Its five-second count (a timer may be a twentieth early), and what a busy machine adds.
    EXPECT_GE(closed_at - sent, 4s) << "the box closed before its count";
    EXPECT_LT(closed_at - count_from, 5s + 15s);
    EXPECT_GE(client_log("the client is already ending").size(), 49u);
    for (const std::string& line : m_server->lines())
        EXPECT_EQ(line.find(" 201130 "), std::string::npos) << "the ended table was asked about: " << line;
}

// The server drops the connection in the middle of an auto-played hand: the client stops playing,
// shows one box, sends nothing, and ends as soon as the box is closed.
TEST_F(WholeGame, LostConnectionStopsPlayAndEndsWithItsBox)
{
    start_server(1, { "--bot-delay", "800" });
    start_client();
    ASSERT_FALSE(m_server->wait_for("hand 1 ", 60000).empty()) << server_log();
    for (int i = 0; i < 2; ++i)
        ASSERT_FALSE(m_server->wait_for("discard 0 ", 60000).empty()) << server_log();
    // The box counts its 15 seconds from after the loss: one tick of a second each, and a timer
    // may fire up to a twentieth early, so no count ends before this.
    const auto lost = std::chrono::steady_clock::now();
    const auto count_end_at_the_earliest = lost + 14s;
    ASSERT_TRUE(m_server->command("close"));
    ASSERT_TRUE(m_server->has_line("vanished 0", 10000)) << server_log();
    if (e2e::have_display()) {
        const std::vector<std::string> boxes = wait_for_boxes();
        ASSERT_EQ(boxes.size(), 1u) << "the lost connection's box";
        std::this_thread::sleep_for(4s); // what auto-play would do meanwhile, it would do now
        EXPECT_EQ(m_window.other_windows(m_client_pid).size(), 1u) << "a second box";
        const auto shot = m_folders.screens() / "lost-connection-box.png";
        EXPECT_TRUE(TableWindow::screenshot(shot));
        keep_screen(shot, "lost-connection-box");
        ASSERT_TRUE(TableWindow::press_key(boxes[0], "Return"));
        // The press closed it: it is gone before its count could have closed it.
        EXPECT_TRUE(boxes_gone_before(count_end_at_the_earliest)) << "Return did not close the box";
    }
    // The client ends once the box has closed, by the press or, without a window to press, at
    // the end of its count, and not before: within the count and what a busy machine adds.
    const std::string exited = m_lobby->wait_for("client exited ", 15s + e2e::kSettle);
    ASSERT_FALSE(exited.empty()) << "the client did not end with its box\n" << m_lobby->log();
    EXPECT_EQ(exit_status(exited), 0) << exited;
    if (!e2e::have_display()) {
        EXPECT_GE(std::chrono::steady_clock::now(), count_end_at_the_earliest)
            << "the box ended before its count";
    }
    // Nothing was tried after the loss but the leave request of the close.
    for (const std::string& line : client_log(" not sent: no connection"))
        EXPECT_NE(line.find("request 201120 "), std::string::npos) << line;
    EXPECT_TRUE(client_log("游戏请求").empty()) << "a game request after the loss";
    EXPECT_TRUE(client_log("not fetched again").empty()) << "the second box";
}

// A settings file of extreme values (flags, style index and names, every auto-play weight at
// either end of int): the client starts, bounds them, and auto-plays a whole hand.
TEST_F(WholeGame, ExtremeSettingsStillAutoPlayAHand)
{
    std::string ini = "[GAMESET]\r\nQuickCatch=-2147483648\r\nSilence=2147483647\r\nRejectKanPaiAsk="
                      "4294967295\r\nMusic=2147483647\r\n[SKIN]\r\nStyle0=../../..\r\nStyle1=" +
                      std::string(300, 'x') +
                      "\r\nStyle2=/etc\r\nDefault=2147483647\r\n[AI]\r\n"
                      "bn_Robot=-1\r\n";
    int sign = 1;
    for (const char* key : { "weight_shape", "weight_Shun", "weight_Jiang", "weight_PnPn", "weight_Gang",
                             "weight_258Jiang", "weight_258", "weight_Feng", "weight_7dui", "weight_use" }) {
        ini += std::string(key) + "=" + (sign > 0 ? "2147483647" : "-2147483648") + "\r\n";
        sign = -sign;
    }
    m_folders.write_settings(ini);
    start_server(1);
    start_client();
    expect_result(1);
    EXPECT_FALSE(client_exited()) << m_lobby->log();
    // The client's own discards: more than the server made for it when its time ran out.
    const OwnDiscards own = own_discards(1);
    EXPECT_GT(own.discards, own.timeouts) << server_log();
    EXPECT_FALSE(client_log("超出范围").empty()) << "the bounded weights are logged";
}

// A sound server that takes connections and never answers: a listening socket whose queue is
// never read. The pulseaudio driver's start waits on it for good.
class SilentSoundServer
{
public:
    explicit SilentSoundServer(const std::filesystem::path& path) : m_path(path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (path.string().size() >= sizeof address.sun_path)
            return;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        std::filesystem::remove(path);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                          ::listen(m_fd, 16) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~SilentSoundServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    bool listening() const { return m_fd >= 0; }

private:
    std::filesystem::path m_path;
    int m_fd { -1 };
};

class SoundServerGame : public WholeGame
{
protected:
    // The client's sound at the pulseaudio driver, whose server is a silent one: the sound device's
    // start waits on it (until the driver's own time-out, half a minute).
    void start_silently_sounding_client()
    {
        ASSERT_TRUE(m_sound_server.listening()) << m_socket_path;
        m_folders.use_sound_driver("pulseaudio");
        ::setenv("PULSE_SERVER", ("unix:" + m_socket_path.string()).c_str(), 1);
        m_scene.mark();
        ::setenv("QULI_TEST_HAND_DUMP", m_scene.file().c_str(), 1);
        launch_client();
        ::unsetenv("QULI_TEST_HAND_DUMP");
        ::unsetenv("PULSE_SERVER");
        ASSERT_FALSE(HasFatalFailure());
        // A client held up by its sound device never enters: its stacks say where it waits.
        ASSERT_FALSE(m_server->wait_for("entered ", kClientStartMs).empty())
            << server_log() << m_lobby->log() << thread_stacks(m_client_pid);
        if (e2e::have_display()) {
            ASSERT_TRUE(m_window.find(m_client_pid)) << "no window of the client\n" << m_lobby->log();
        }
    }
    // The client's log says its wait for the device is over, within `timeout`.
    bool device_waited_out(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (client_log("秒内未能打开").empty()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    std::filesystem::path m_socket_path =
        std::filesystem::temp_directory_path() / ("quli-pulse-" + std::to_string(::getpid()));
    SilentSoundServer m_sound_server { m_socket_path };
};

// The sound device's start does not return: the table still appears and the client plays its
// hand without sound, the wait for the device logged once, and ends when its lobby goes.
TEST_F(SoundServerGame, TheTableAppearsAndPlaysItsHandWithoutSound)
{
    start_server(1);
    ASSERT_NO_FATAL_FAILURE(start_silently_sounding_client());
    expect_result(1);
    EXPECT_FALSE(client_exited()) << m_lobby->log();
    const OwnDiscards own = own_discards(1);
    EXPECT_GT(own.discards, own.timeouts) << "the client did not play its own turns\n" << server_log();
    EXPECT_EQ(client_log("秒内未能打开").size(), 1u) << "the device's wait is logged once";
    EXPECT_TRUE(client_log("音频设备已打开").empty()) << "the silent server answered";
}

// The client ends while the sound device's start still waits on the silent server: its end waits
// for that start only the bound, and says so.
TEST_F(SoundServerGame, TheClientEndsWhileTheStartStillWaits)
{
    start_server(1);
    ASSERT_NO_FATAL_FAILURE(start_silently_sounding_client());
    ASSERT_TRUE(device_waited_out(30s)) << "the table never went on without the device";
    m_lobby->command("vanish");
    const std::string exited = m_lobby->wait_for_anywhere("client exited", 30s);
    ASSERT_FALSE(exited.empty()) << "the client did not end while its sound device's start hung\n"
                                 << thread_stacks(m_client_pid);
    EXPECT_EQ(exit_status(exited), 0) << exited;
    EXPECT_TRUE(client_log("音频初始化失败").empty()) << "the start returned before the client ended";
    EXPECT_EQ(client_log("程序不再等待").size(), 1u) << "the client's end waited for the start";
}

// A hand through each kind of real proxy: the lobby's proxy settings send the client's game
// connection through dante (SOCKS5) or tinyproxy (HTTP CONNECT with Basic authorization).
TEST_F(WholeGame, HandsThroughDanteAndTinyproxy)
{
    struct Proxy
    {
        const char* program;
        const char* config_name;
        int kind;
        const char* user;
        const char* password;
    };
    for (const Proxy& proxy : { Proxy { nettest::kDante, "danted.conf", 3, "", "" },
                                Proxy { nettest::kTinyproxy, "tinyproxy.conf", 4, "quli", "s3cret" } }) {
        SCOPED_TRACE(proxy.program);
        if (!std::filesystem::exists(proxy.program))
            GTEST_SKIP() << proxy.program << " is not installed";
        const int port = nettest::free_port();
        const bool dante = proxy.kind == 3;
        // dante logs each tunnel it opens; tinyproxy logs its CONNECT requests at level Info.
        std::string dante_logged = nettest::dante_config(port);
        const std::string rule_end = "  protocol: tcp\n}";
        dante_logged.replace(dante_logged.rfind(rule_end), rule_end.size(),
                             "  protocol: tcp\n  log: connect\n}");
        nettest::ProxyProcess peer(
            proxy.program, proxy.config_name, dante ? dante_logged : nettest::tinyproxy_config(port),
            dante ? std::vector<std::string> { "-f", "@config", "-p", "/dev/null", "-N", "1" }
                  : std::vector<std::string> { "-d", "-c", "@config" },
            port);
        ASSERT_TRUE(peer.ready()) << peer.output();
        m_folders.set_proxy(proxy.kind, port, proxy.user, proxy.password);
        start_server(1);
        start_client();
        expect_result(1);
        EXPECT_FALSE(client_exited()) << m_lobby->log();
        // The proxy's own log names the tunnel to the game server.
        EXPECT_NE(peer.output().find(std::to_string(m_server->port())), std::string::npos) << peer.output();
        m_lobby->command("vanish");
        m_lobby.reset();
        m_server.reset();
    }
}

} // namespace
