// A table as quick as a real one, against the real client's window: the server's bots do not wait
// for the client's dice and deal (--deal-wait short or 0), so that what they do arrives while the
// client still shows the deal, and the server says when the client acts later than it was due
// ("late 0 ..."). Each test deals a stacked wall (tests/tools/StackedDeal.h) that makes one case
// happen: a claim window that closes during the dice or the deal, another seat's draw or the
// server's draw for the player during the deal, the banker's discard during the dice, a result
// during the deal, a player who comes back during a claim window. What the player sees is
// photographed; what it does is the server's record.
#include "ClickedHand.h"
#include "PlateInk.h"
#include "ServerCommands.h"
#include "rules/CQuliGameLogic.h"
#include "tests/tools/PlayerChecks.h"
#include "tests/tools/SocketLink.h"
#include "tests/tools/StackedDeal.h"
#include "tools/testserver/GameTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using e2e::SceneDump;
using e2e::TableWindow;

namespace {

constexpr int kWaitMs = 60000;

// The chairs in play order from chair 0: 0, 3, 2, 1 (chair 1 throws just before the client).
using servertest::lone_honour_hands;

int kind_of(int tile)
{
    return rules::MJ_GetTileKind(tile, rules::CQuliGameLogic::kRuleWord);
}

// The tile of a server line "WHAT CHAIR TILE ...".
int tile_of(const std::string& line)
{
    std::istringstream words(line);
    std::string what;
    int chair = -1, tile = -1;
    words >> what >> chair >> tile;
    return tile;
}

class QuickTable : public e2e::ClickedHandFixture
{
protected:
    // The server deals `deal` with three bots and `options`; the client writes the scene's record
    // into m_dump and plays under 托管 when `robot`, else by the player's clicks, the first of
    // which presses start. `seat_others` seats what else the table waits for, before the client.
    void start_table(const testserver::FixedDeal& deal, const std::vector<std::string>& options, bool robot,
                     const std::function<void()>& seat_others = {})
    {
        const auto deal_file = m_folders.root() / "deal.ini";
        servertest::write_deal_file(deal_file, deal);
        if (!robot)
            m_folders.write_settings("[AI]\r\nbn_Robot=0\r\n");
        std::vector<std::string> args { "--seed", "7", "--bots", "3", "--deal", deal_file.string(),
                                        "--late-tolerance", "5000" };
        args.insert(args.end(), options.begin(), options.end());
        ASSERT_NO_FATAL_FAILURE(start_server_with(args));
        if (seat_others) {
            ASSERT_NO_FATAL_FAILURE(seat_others());
        }
        ::setenv("QULI_TEST_HAND_DUMP", m_dump.file().c_str(), 1);
        start_client();
        ::unsetenv("QULI_TEST_HAND_DUMP");
        if (!robot) {
            ASSERT_TRUE(e2e::have_display()) << "a player's table needs an X server";
            ASSERT_NO_FATAL_FAILURE(press(m_dump, "start", "the start button"));
        }
        ASSERT_FALSE(m_server->wait_for("hand 1 ", kWaitMs).empty()) << server_log();
    }
    // Whether the client's record already says its deal has been shown.
    bool deal_shown() const
    {
        const std::vector<std::string> lines = m_dump.read();
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.rfind("state dealt", 0) == 0; });
    }
    // The client's "state dealt N0 N1 N2 N3": each chair's concealed tiles after the deal.
    std::array<int, 4> dealt_counts()
    {
        std::array<int, 4> counts { -1, -1, -1, -1 };
        const auto line = m_dump.wait_for("state dealt ");
        EXPECT_TRUE(line) << "the deal never ended";
        if (line)
            std::sscanf(line->c_str(), "state dealt %d %d %d %d", &counts[0], &counts[1], &counts[2], &counts[3]);
        return counts;
    }
    // The seconds of the first clock the client drew once its deal had been shown whole (with what
    // came during it); -1 when it drew none.
    int clock_after_the_deal()
    {
        const auto deadline = std::chrono::steady_clock::now() + e2e::kScenePlaceTimeout;
        do {
            bool dealt = false;
            for (const std::string& line : m_dump.read()) {
                dealt = dealt || line.rfind("state dealt", 0) == 0;
                if (dealt && line.rfind("place clock-", 0) == 0)
                    return std::atoi(line.c_str() + 12);
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "no clock after the deal";
        return -1;
    }
    // Photographed once the clock has counted a second down, by which its hand has turned to where
    // it points.
    void photograph_at_the_next_tick(const std::string& name)
    {
        const auto last_seconds = [this] {
            int seconds = -1;
            for (const std::string& line : m_dump.read())
                if (line.rfind("place clock-", 0) == 0)
                    seconds = std::atoi(line.c_str() + 12);
            return seconds;
        };
        const int shown = last_seconds();
        const auto deadline = std::chrono::steady_clock::now() + e2e::kScenePlaceTimeout;
        while (last_seconds() == shown && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        EXPECT_NE(last_seconds(), shown) << "the clock stood";
        photograph(name);
    }
    void photograph(const std::string& name)
    {
        const auto shot = m_folders.screens() / (name + ".png");
        EXPECT_TRUE(TableWindow::screenshot(shot));
        keep_screen(shot, name);
    }
    // No server line starts with `prefix`.
    void expect_no_line(const std::string& prefix)
    {
        for (const std::string& line : m_server->lines())
            EXPECT_NE(line.rfind(prefix, 0), 0u) << line;
    }

    SceneDump m_dump { m_folders.root() / "scene.txt" };
};

// A player who takes chair 1, presses start and then never acts: the server's time-outs act for
// it, so a window it may claim in stays open for the claim seconds and the grace.
class SilentPlayer
{
public:
    SilentPlayer(int port, const std::uint8_t* key) : m_link(port, key), m_player(m_link, identity(), policy()) {}
    void Seat()
    {
        ASSERT_TRUE(m_link.connected());
        ASSERT_EQ(m_player.Enter(), client::reply_code::kEnteredGame);
        m_player.Ready();
    }

private:
    // Chair 1 of the lobby's room 3, table 1, as the user the lobby names there (the server's bot
    // user of the chair), so that the client's reports about the chair name it rightly.
    static servertest::ScriptedPlayer::Identity identity()
    {
        servertest::ScriptedPlayer::Identity id = servertest::seat(testserver::GameTable::kBotUserBase + 1, 1);
        id.room = 3;
        id.table = 1;
        return id;
    }
    static servertest::PlayerPolicy policy()
    {
        servertest::PlayerPolicy p;
        p.silent = true;
        return p;
    }
    servertest::SocketLink m_link;
    servertest::ScriptedPlayer m_player;
};

// ---- A claim window that closed while the client dealt ----

struct EarlyWindow
{
    const char* name;
    int deal_wait_ms; // the banker's first discard, during the dice or during the deal
};
void PrintTo(const EarlyWindow& window, std::ostream* out) { *out << window.name; }

class WindowDuringTheDeal : public QuickTable, public ::testing::WithParamInterface<EarlyWindow>
{
};

// Chair 1, the banker, throws a tile nobody can claim while the client still shows its dice or
// its deal, and every chair has answered before the deal ends: the client draws as soon as its
// deal has been shown (not when the discard's 30 claim seconds would have run out), and the
// player plays the drawn tile by a click.
TEST_P(WindowDuringTheDeal, TheDrawGoesOutAsTheDealEnds)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "the player's click needs an X server";
    start_table(servertest::stacked(1, lone_honour_hands(1)),
                { "--deal-wait", std::to_string(GetParam().deal_wait_ms), "--bot-delay", "600", "--claim-seconds",
                  "30", "--discard-seconds", "20", "--hands", "1" },
                false);
    const std::string thrown = m_server->wait_for("discard 1 ", kWaitMs);
    ASSERT_FALSE(thrown.empty()) << server_log();
    EXPECT_TRUE(kind_of(tile_of(thrown)) == 31 || kind_of(tile_of(thrown)) == 35) << thrown;
    EXPECT_FALSE(deal_shown()) << "the discard came after the deal: nothing waited";
    const std::string drawn = m_server->wait_for("draw 0 ", kWaitMs);
    ASSERT_FALSE(drawn.empty()) << server_log();
    EXPECT_EQ(drawn.find("by-server"), std::string::npos) << drawn;
    expect_client_acted_in_time();
    ASSERT_TRUE(m_dump.wait_for("own-tiles 1 ")) << "the drawn hand never became playable";
    photograph_at_the_next_tick("drawn-after-the-deal");
    ASSERT_NO_FATAL_FAILURE(discard_by_click(m_dump, tile_of(drawn)));
    expect_client_acted_in_time();
}

INSTANTIATE_TEST_SUITE_P(Early, WindowDuringTheDeal,
                         ::testing::Values(EarlyWindow { "DuringTheDice", 1400 }, EarlyWindow { "DuringTheDeal", 7400 }),
                         [](const auto& info) { return std::string(info.param.name); });

// The banker's discard during the deal has a claim time that runs out before the deal ends, and the
// window closed meanwhile: under 托管 the client draws once when the deal ends, its turn is played
// by 托管 (not thrown by a time-out of the window's end that came after the draw) and 托管 stays on.
TEST_F(QuickTable, AWindowWhoseClockRanOutDuringTheDealDrawsOnceUnderAutoPlay)
{
    start_table(servertest::stacked(1, lone_honour_hands(1)),
                { "--deal-wait", "3000", "--bot-delay", "150", "--claim-seconds", "4", "--discard-seconds", "8",
                  "--hands", "1" },
                true);
    ASSERT_FALSE(m_server->wait_for("discard 1 ", kWaitMs).empty()) << server_log();
    EXPECT_FALSE(deal_shown()) << "the discard came after the deal: nothing waited";
    const std::string drawn = m_server->wait_for("draw 0 ", kWaitMs);
    ASSERT_FALSE(drawn.empty()) << server_log();
    EXPECT_EQ(drawn.find("by-server"), std::string::npos) << drawn;
    ASSERT_FALSE(m_server->wait_for("discard 0 ", kWaitMs).empty()) << server_log();
    ASSERT_FALSE(m_server->wait_for("draw 3 ", kWaitMs).empty()) << "the next chair never drew\n" << server_log();
    int draws = 0;
    for (const std::string& line : m_server->lines())
        draws += line.rfind("request 1 229000 ", 0) == 0;
    EXPECT_EQ(draws, 1) << server_log();
    ASSERT_TRUE(m_dump.wait_for("state dealt ")) << "the deal never ended"; // what waited has been shown
    for (const std::string& line : m_dump.read())
        EXPECT_NE(line, "state autoplay 0") << "托管 was switched off during the hand";
    expect_client_acted_in_time();
}

// ---- A discard the player may claim, thrown during the deal ----

// Chair 2, the banker, throws its lone 一萬 while the client deals; the client holds three.
const std::array<std::vector<int>, 4> kClaimableDiscardHands { {
    { 1, 1, 1, 5, 6, 7, 8, 8, 34, 34, 35, 36, 28 },
    { 2, 2, 17, 18, 19, 24, 25, 26, 32, 32, 32, 33, 33 },
    { 11, 12, 13, 14, 15, 16, 21, 22, 23, 27, 27, 29, 29, 1 },
    { 4, 9, 9, 12, 13, 18, 19, 22, 23, 31, 31, 31, 36 },
} };

struct ClaimPlay
{
    const char* name;
    bool robot; // under 托管 the kong, else 碰 pressed by the player
};
void PrintTo(const ClaimPlay& play, std::ostream* out) { *out << play.name; }

class ClaimDuringTheDeal : public QuickTable, public ::testing::WithParamInterface<ClaimPlay>
{
};

// Once the deal has been shown, the claim bar offers what the discard allows with the claim
// seconds left since it came: the player's 碰 makes the pong and a click throws from the hand;
// under 托管 the kong is claimed and laid, and the replacement is thrown by 托管.
TEST_P(ClaimDuringTheDeal, IsOfferedOnceTheDealHasBeenShown)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "the tables are started and played through the window";
    start_table(servertest::stacked(2, kClaimableDiscardHands),
                { "--deal-wait", "5000", "--bot-delay", "600", "--claim-seconds", "10", "--discard-seconds", "20",
                  "--hands", "1" },
                GetParam().robot);
    const std::string thrown = m_server->wait_for("discard 2 ", kWaitMs);
    ASSERT_FALSE(thrown.empty()) << server_log();
    ASSERT_EQ(kind_of(tile_of(thrown)), 1) << thrown;
    EXPECT_FALSE(deal_shown()) << "the discard came after the deal: nothing waited";
    const int seconds = clock_after_the_deal();
    EXPECT_GE(seconds, 2) << "the claim's clock after the deal";
    EXPECT_LE(seconds, 8) << "the claim's clock counted from the deal's end, not from the discard";
    if (GetParam().robot) {
        ASSERT_NO_FATAL_FAILURE(expect_line("kong-called 0 ", "kong-called 0 " + std::to_string(tile_of(thrown)) + " 1"));
        ASSERT_NO_FATAL_FAILURE(expect_line("kong 0 "));
        ASSERT_NO_FATAL_FAILURE(expect_line("replacement 0 "));
        ASSERT_NO_FATAL_FAILURE(expect_line("discard 0 "));
    } else {
        ASSERT_TRUE(m_dump.wait_for("place pong ")) << "碰 never came up";
        photograph("claim-bar-after-the-deal");
        ASSERT_NO_FATAL_FAILURE(press(m_dump, "pong", "碰"));
        ASSERT_NO_FATAL_FAILURE(expect_line("pong 0 "));
        const auto row = m_dump.wait_for("own-tiles 1 ", [](const std::string& line) {
            return e2e::own_tiles(line).size() == 11;
        });
        ASSERT_TRUE(row) << "the pong asked for no discard";
        int chosen = -1;
        for (const auto& [tile, box] : e2e::own_tiles(*row))
            if (kind_of(tile) == 28)
                chosen = tile;
        ASSERT_GE(chosen, 0) << *row;
        ASSERT_NO_FATAL_FAILURE(discard_by_click(m_dump, chosen));
    }
    expect_no_line("refused ");
    expect_client_acted_in_time();
}

INSTANTIATE_TEST_SUITE_P(Claim, ClaimDuringTheDeal,
                         ::testing::Values(ClaimPlay { "ByHand", false }, ClaimPlay { "UnderAutoPlay", true }),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The table's other messages during the deal ----

// A message that is not the hand's own, its server command and the line of the client's record it
// leads to, the first words and a part of the rest (in the record's GBK, as the literals are).
struct DealMessage
{
    const char* name;
    std::string command;
    const char* shown_as;
    std::string text;
    bool ends_table; // its box's 确定 (Return) ends the client
};
void PrintTo(const DealMessage& message, std::ostream* out) { *out << message.name; }

class MessageDuringTheDeal : public QuickTable, public ::testing::WithParamInterface<DealMessage>
{
};

// What does not belong to the hand is not held for the deal's end: a chat line, an onlooker's ask,
// the box of a player short of silver and the box of a lost connection show while the client still
// deals, and a box that ends the table ends it then.
TEST_P(MessageDuringTheDeal, IsShownWhileTheDealRuns)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "the panes, notices and boxes are read from the window";
    const DealMessage& message = GetParam();
    start_table(servertest::stacked(1, lone_honour_hands(1)),
                { "--deal-wait", "9000", "--bot-delay", "600", "--hands", "1" }, true);
    ASSERT_TRUE(m_dump.wait_for("state deal")) << "the deal never started";
    ASSERT_TRUE(m_server->command(message.command));
    const auto shown = m_dump.wait_for(message.shown_as, [&](const std::string& line) {
        return line.find(message.text) != std::string::npos;
    });
    ASSERT_TRUE(shown) << "no \"" << message.shown_as << "\" line with \"" << message.text << "\" after \""
                       << message.command << "\"\n"
                       << server_log();
    EXPECT_FALSE(deal_shown()) << "shown only once the deal had ended: " << *shown;
    photograph("during-the-deal");
    if (message.ends_table) {
        const std::vector<std::string> boxes = wait_for_boxes();
        ASSERT_EQ(boxes.size(), 1u) << "the box that ends the table";
        ASSERT_TRUE(TableWindow::press_key(boxes[0], "Return"));
        ASSERT_FALSE(m_lobby->wait_for("client exited", 30s).empty()) << m_lobby->log();
    } else {
        ASSERT_TRUE(m_dump.wait_for("state dealt ")) << "the deal never ended";
        ASSERT_FALSE(m_server->wait_for("discard 0 ", kWaitMs).empty()) << "托管 played no turn\n" << server_log();
        expect_client_acted_in_time();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Deal, MessageDuringTheDeal,
    ::testing::Values(
        DealMessage { "Chat", "push 201210 " + e2e::chat_hex(90002, "hello from chair 1"), "chat ",
                      "hello from chair 1", false },
        DealMessage { "LookAtHandAsk", "push 221050 " + e2e::hex_ints({ 90002 }, 4), "state look-notice ",
                      "90002 1 ", false },
        DealMessage { "SilverShort", "push 211110 " + e2e::hex_ints({ 101 }, 4), "state box-text ",
                      "的银子不够了", true },
        DealMessage { "ConnectionLost", "close", "state box-text ", "", true }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Draws that came during the deal ----

// Chair 2, the banker, throws during the deal and the server draws for chair 1, a player who never
// acts, before the deal has been shown (its claim seconds and no grace): once the deal has been
// shown, the clock points at chair 1 with its discard seconds less the time since its draw, not
// the whole seconds as if it had drawn then, and the client reports nobody as stalled.
TEST_F(QuickTable, AnotherSeatsDrawDuringTheDealGetsItsDiscardSeconds)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "the player's start needs an X server";
    std::unique_ptr<SilentPlayer> chair1;
    start_table(servertest::stacked(2, lone_honour_hands(2)),
                { "--bots", "2", "--deal-wait", "0", "--bot-delay", "2000", "--claim-seconds", "2",
                  "--discard-seconds", "20", "--client-deal", "0", "--client-grace", "0", "--hands", "1" },
                false, [&] {
                    chair1 = std::make_unique<SilentPlayer>(m_server->port(), m_keys.game.data());
                    chair1->Seat();
                });
    ASSERT_FALSE(m_server->wait_for("draw 1 ", kWaitMs).empty()) << server_log();
    EXPECT_FALSE(deal_shown()) << "the draw came after the deal: nothing waited";
    const int seconds = clock_after_the_deal();
    EXPECT_GE(seconds, 10) << "chair 1's clock after the deal";
    EXPECT_LE(seconds, 18) << "chair 1's clock counted from the deal's end, not from its draw";
    photograph_at_the_next_tick("draw-of-chair-1-after-the-deal");
    expect_no_line("discard 1 "); // the picture shows chair 1's turn
    expect_no_line("report-");
    expect_client_acted_in_time();
}

// Chair 1, the banker, throws during the deal and the server draws for the client before the deal
// has been shown (its claim seconds and no grace; --client-deal 0 lets it): the client asks for no
// draw of its own, its clock gives the turn its 20 seconds from the draw, and the player throws a
// tile of the dealt hand by a click.
TEST_F(QuickTable, TheServersDrawForThePlayerDuringTheDealLeavesThePlayerTheTurn)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "the player's click needs an X server";
    start_table(servertest::stacked(1, lone_honour_hands(1)),
                { "--deal-wait", "5000", "--bot-delay", "600", "--claim-seconds", "2", "--client-grace", "0",
                  "--client-deal", "0", "--discard-seconds", "20", "--hands", "1" },
                false);
    ASSERT_FALSE(m_server->wait_for("timeout 0 draw", kWaitMs).empty()) << server_log();
    const std::string drawn = m_server->wait_for("draw 0 ", kWaitMs);
    ASSERT_NE(drawn.find("by-server"), std::string::npos) << drawn;
    EXPECT_FALSE(deal_shown()) << "the server's draw came after the deal: nothing waited";
    const int seconds = clock_after_the_deal();
    EXPECT_GE(seconds, 14) << "the own clock after the deal";
    ASSERT_TRUE(m_dump.wait_for("own-tiles 1 ")) << "the hand never became playable";
    photograph_at_the_next_tick("servers-draw-after-the-deal");
    // A tile of the dealt hand, not the drawn one: the player chose it.
    const auto row = m_dump.wait_for("own-tiles 1 ");
    ASSERT_TRUE(row);
    int chosen = -1;
    for (const auto& [tile, box] : e2e::own_tiles(*row))
        if (tile != tile_of(drawn) && box.usable())
            chosen = tile;
    ASSERT_GE(chosen, 0) << *row;
    ASSERT_NO_FATAL_FAILURE(discard_by_click(m_dump, chosen));
    expect_no_line("refused 0 ");
    expect_no_line("timeout 0 discard");
}

// ---- The deal and what came during the dice ----

// Chair 2, the banker, throws during the client's dice (no deal wait, bots think 1 s) and chair 1
// draws and throws: once the deal has been shown the banker's row holds 13 tiles, not the 13 and
// a drawn tile that the deal would lay over its discard.
TEST_F(QuickTable, TheBankersDiscardDuringTheDiceLeavesItThirteenTiles)
{
    start_table(servertest::stacked(2, lone_honour_hands(2)),
                { "--deal-wait", "0", "--bot-delay", "1000", "--claim-seconds", "10", "--hands", "1" }, true);
    ASSERT_FALSE(m_server->wait_for("discard 2 ", kWaitMs).empty()) << server_log();
    EXPECT_FALSE(deal_shown()) << "the discard came after the deal: nothing waited";
    const std::array<int, 4> counts = dealt_counts();
    EXPECT_EQ(counts[2], 13) << "the banker's row";
    EXPECT_GE(counts[1], 13);
    EXPECT_LE(counts[1], 14);
    if (e2e::have_display()) {
        ASSERT_TRUE(m_dump.wait_for("place autoplay ")) << "no tool row after the deal";
        photograph("banker-after-the-deal");
    }
    expect_client_acted_in_time();
}

// ---- A result during the deal ----

// Chair 1, the banker, holds a winning fourteen and wins on its first turn.
const std::array<std::vector<int>, 4> kBankerWinsHands { {
    { 2, 3, 4, 14, 15, 16, 24, 25, 26, 31, 32, 33, 34 },
    { 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 21, 21 },
    { 5, 6, 7, 17, 18, 19, 27, 28, 29, 35, 36, 37, 31 },
    { 1, 8, 9, 11, 22, 23, 35, 36, 37, 32, 33, 34, 12 },
} };

// Chair 1, the banker, holds a winning fourteen and wins at once, while the client still deals:
// the result is shown once the deal has been, 确定 takes it away, and 开始 starts the next hand.
// Nothing was asked about the ended hand.
TEST_F(QuickTable, AResultDuringTheDealIsShownAfterItAndTheNextHandStarts)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "确定 and 开始 are pressed in the window";
    start_table(servertest::stacked(1, kBankerWinsHands), { "--deal-wait", "5000", "--bot-delay", "600", "--hands", "3" },
                false);
    ASSERT_FALSE(m_server->wait_for("win 1 ", kWaitMs).empty()) << server_log();
    EXPECT_FALSE(deal_shown()) << "the win came after the deal: nothing waited";
    ASSERT_FALSE(m_server->wait_for("result 1 ", kWaitMs).empty()) << server_log();
    // 确定 is pressed once the deal has ended, which once started the turn and kept the hand going.
    ASSERT_TRUE(m_dump.wait_for("state dealt ")) << "the deal never ended";
    ASSERT_TRUE(m_dump.wait_for("place ok ")) << "the result never came up";
    photograph("result-after-the-deal");
    ASSERT_NO_FATAL_FAILURE(press(m_dump, "ok", "确定 under the result"));
    ASSERT_NO_FATAL_FAILURE(press(m_dump, "start", "the start button"));
    ASSERT_FALSE(m_server->wait_for("ready 0", kWaitMs).empty()) << "the start did not reach the server";
    ASSERT_FALSE(m_server->wait_for("hand 2 ", kWaitMs).empty()) << server_log();
    ASSERT_TRUE(m_dump.wait_for("state deal")) << "the second hand was not dealt";
    photograph("second-hand-dealt");
    ASSERT_TRUE(m_dump.wait_for("state dealt ")) << "the second hand's deal never ended";
    expect_no_line("report-");
    expect_client_acted_in_time();
}

// The bots press start in the millisecond of the result, while its panel is up: once the player's
// 确定 has closed the panel their names still show them ready (yellow), and the player's own is
// white until 开始.
TEST_F(QuickTable, TheReadyMarksThatCameWithTheResultStandAfterTheResultIsClosed)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "确定 is pressed and the names' colours are read in the window";
    start_table(servertest::stacked(1, kBankerWinsHands),
                { "--deal-wait", "11000", "--bot-delay", "600", "--hands", "2" }, false);
    ASSERT_FALSE(m_server->wait_for("result 1 ", kWaitMs).empty()) << server_log();
    for (int chair = 1; chair <= 3; ++chair)
        ASSERT_TRUE(m_server->has_line("ready " + std::to_string(chair) + " bot", 30000)) << server_log();
    ASSERT_TRUE(m_dump.wait_for("place ok ")) << "the result never came up";
    const std::array<e2e::Box, 4> plates = e2e::plate_boxes(m_dump.file());
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(press(m_dump, "ok", "确定 under the result"));
    ASSERT_TRUE(m_dump.wait_for("place start ")) << "开始 never came back";
    constexpr int kOwnSeat = 3;
    const auto bots_shown_ready = [](const std::array<e2e::Ink, 4>& inks) {
        return inks[0].shows_yellow() && inks[1].shows_yellow() && inks[2].shows_yellow() &&
               inks[kOwnSeat].shows_white();
    };
    std::array<e2e::Ink, 4> inks {};
    // The names are drawn with the table after the panel goes: a few pictures may come first.
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;;) {
        const auto shot = m_folders.screens() / "after-the-result.png";
        EXPECT_TRUE(m_window.shot(shot)); // the table view's own picture, where the plates' boxes are
        inks = e2e::names_in(shot, plates);
        if (bots_shown_ready(inks) || std::chrono::steady_clock::now() >= deadline) {
            keep_screen(shot, "after-the-result");
            break;
        }
    }
    EXPECT_TRUE(bots_shown_ready(inks)) << "the bots pressed start, but 确定 showed them not ready\n"
                                        << e2e::describe(inks);
    ASSERT_NO_FATAL_FAILURE(press(m_dump, "start", "the start button"));
    ASSERT_FALSE(m_server->wait_for("hand 2 ", kWaitMs).empty()) << server_log();
}

// ---- A player who comes back during a claim window ----

// The client could pong chair 1's discard; its connection closes while the window is open and the
// lobby starts it again. The restored table shows the discard at its thrower and the clock at the
// own seat; the window it can no longer answer closes with the client's own draw, not the
// server's.
TEST_F(QuickTable, APlayerBackDuringAClaimWindowDrawsWhenTheWindowCloses)
{
    start_table(servertest::stacked(1, lone_honour_hands(1, servertest::kPongsEitherHonour)),
                { "--deal-wait", "9000", "--bot-delay", "1500", "--claim-seconds", "15", "--hands", "1" },
                false);
    ASSERT_TRUE(m_server->command("pause-away"));
    ASSERT_FALSE(m_server->wait_for("discard 1 ", kWaitMs).empty()) << server_log();
    ASSERT_TRUE(m_server->command("close"));
    ASSERT_TRUE(m_server->has_line("paused 0", 10000)) << server_log();
    ASSERT_NO_FATAL_FAILURE(answer_the_lost_connection());
    m_dump.mark();
    ::setenv("QULI_TEST_HAND_DUMP", m_dump.file().c_str(), 1);
    start_client("returned ");
    ::unsetenv("QULI_TEST_HAND_DUMP");
    ASSERT_TRUE(m_server->has_line("resumed", 10000)) << server_log();
    if (e2e::have_display()) {
        EXPECT_TRUE(m_dump.wait_for("place autoplay ")) << "the restored table showed no tool row";
        photograph("back-in-the-window");
    }
    const std::string drawn = m_server->wait_for("draw 0 ", kWaitMs);
    ASSERT_FALSE(drawn.empty()) << server_log();
    EXPECT_EQ(drawn.find("by-server"), std::string::npos) << drawn;
    expect_client_acted_in_time();
    if (e2e::have_display()) {
        ASSERT_TRUE(m_dump.wait_for("own-tiles 1 ")) << "the drawn hand never became playable";
        photograph_at_the_next_tick("drawn-after-the-return");
    }
}

// ---- A kong that another player may rob ----

// Chair 2, the banker, throws its lone 一萬; the client holds two and pongs it, then draws the
// fourth from the wall (after three draws of honours nobody can claim) and adds it to its pong.
// Chair 1 waits on 一萬 or 四萬 and may win on the discard and rob the kong.
const std::array<std::vector<int>, 4> kRobbableKongHands { {
    { 1, 1, 5, 6, 7, 8, 8, 34, 34, 35, 36, 37, 28 },
    { 2, 3, 17, 18, 19, 24, 25, 26, 32, 32, 32, 33, 33 },
    { 11, 12, 13, 14, 15, 16, 21, 22, 23, 27, 27, 29, 29, 1 },
    { 4, 9, 9, 12, 13, 18, 19, 22, 23, 31, 31, 31, 36 },
} };
// The draws after the pong, in play order: chair 3, chair 2, chair 1, then chair 0's fourth 一萬.
const std::vector<int> kRobbableKongDraws { 37, 35, 26, 1 };

struct KongPlay
{
    const char* name;
    bool robot; // under 托管, else by the player's clicks
};
void PrintTo(const KongPlay& play, std::ostream* out) { *out << play.name; }

class KongThatMayBeRobbed : public QuickTable, public ::testing::WithParamInterface<KongPlay>
{
protected:
    // By hand: 碰 on the banker's 一萬 and a discard of the 八索 kind 28 that the pong asks for,
    // then 杠 on the drawn 一萬 and a click on it in the kong's choice.
    void pong_and_kong_by_hand(int fourth)
    {
        ASSERT_NO_FATAL_FAILURE(press(m_dump, "pong", "碰"));
        ASSERT_FALSE(m_server->wait_for("pong 0 ", kWaitMs).empty()) << server_log();
        const auto row = m_dump.wait_for("own-tiles 1 ", [](const std::string& line) {
            for (const auto& [tile, box] : e2e::own_tiles(line))
                if (kind_of(tile) == 28)
                    return true;
            return false;
        });
        ASSERT_TRUE(row) << "the pong asked for no discard";
        int thrown = -1;
        for (const auto& [tile, box] : e2e::own_tiles(*row))
            if (kind_of(tile) == 28)
                thrown = tile;
        ASSERT_NO_FATAL_FAILURE(discard_by_click(m_dump, thrown));
        ASSERT_FALSE(m_server->wait_for("draw 0 " + std::to_string(fourth), kWaitMs).empty()) << server_log();
        ASSERT_NO_FATAL_FAILURE(press(m_dump, "kong", "杠"));
        const auto choice = m_dump.wait_for(
            "own-tiles ", [&](const std::string& line) { return e2e::own_tiles(line).count(fourth) != 0; });
        ASSERT_TRUE(choice) << "the kong choice showed no hand";
        ASSERT_TRUE(m_window.click_box(e2e::own_tiles(*choice).at(fourth)));
    }
};

// Chair 1 is a player who never acts, so the kong waits for it the claim seconds and the grace:
// meanwhile the client sends nothing else (no discard, no stalled report for its own turn), and
// once the window has closed it sends the kong again with its tile and the server lays it; the
// marks of the kong's choice go. Under 托管 and by the player's hand.
TEST_P(KongThatMayBeRobbed, WaitsForTheWindowAndIsSentAgain)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "the tables are started and played through the window";
    std::unique_ptr<SilentPlayer> chair1;
    start_table(servertest::stacked(2, kRobbableKongHands, kRobbableKongDraws),
                { "--bots", "2", "--deal-wait", "9000", "--bot-delay", "300", "--claim-seconds", "6",
                  "--discard-seconds", "8", "--hands", "1" },
                GetParam().robot, [&] {
                    chair1 = std::make_unique<SilentPlayer>(m_server->port(), m_keys.game.data());
                    chair1->Seat();
                });
    const std::string thrown = m_server->wait_for("discard 2 ", kWaitMs);
    ASSERT_FALSE(thrown.empty()) << server_log();
    ASSERT_EQ(kind_of(tile_of(thrown)), 1) << thrown;
    // The wall's four 一萬 are ids 0, 9, 18 and 27, dealt in that order: the drawn one is 27.
    constexpr int kFourth = 27;
    if (!GetParam().robot) {
        ASSERT_NO_FATAL_FAILURE(pong_and_kong_by_hand(kFourth));
    }
    const std::string fourth = std::to_string(kFourth);
    for (const std::string& expected :
         { "kong-called 0 " + fourth + " 2 robbable", std::string("held 0 229049"), std::string("timeout 1 pass"),
           std::string("repeated 0 229049"), "added-kong 0 " + fourth }) {
        ASSERT_NO_FATAL_FAILURE(expect_line(expected, expected));
    }
    std::string replacement;
    ASSERT_NO_FATAL_FAILURE(expect_line("replacement 0 ", "", &replacement));
    const int drawn = tile_of(replacement);
    ASSERT_TRUE(m_dump.wait_for("own-tiles ", [&](const std::string& line) {
        return e2e::own_tiles(line).count(drawn) != 0;
    })) << "the replacement never joined the hand";
    photograph("kong-laid");
    expect_no_line("refused ");
    expect_no_line("held-lapsed");
    expect_client_acted_in_time();
}

INSTANTIATE_TEST_SUITE_P(Kong, KongThatMayBeRobbed,
                         ::testing::Values(KongPlay { "UnderAutoPlay", true }, KongPlay { "ByHand", false }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
