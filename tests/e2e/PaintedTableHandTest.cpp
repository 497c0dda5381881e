// One hand on the table of view kind 1 (the painted table view, whose table object is the base
// mahjong table) played by a player's clicks against the test server: the fixed wall of the
// pointer hand (chair 0 banker, a pong on chair 3's discard, a self-drawn win), started, discarded
// by raising a tile with the pointer and clicking it, the pong and the win by the view's dialog
// buttons, at the places the view's test hook reports; the client's hand at the result is the
// server's.
#include "GameFixture.h"
#include "rules/CQuliGameLogic.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using e2e::HandResult;
using e2e::own_tiles;
using e2e::SceneDump;
using e2e::TableWindow;

namespace {

constexpr int kTiles = 136;
constexpr int kBanker = 0;
constexpr std::array<int, 4> kDice { 3, 4, 1, 2 };
constexpr int kStepTimeoutMs = 30000;

// Tile names: m1-m9, p1-p9 and s1-s9 for the three suits, E S W N C F P for the honours.
int kind_of(const std::string& name)
{
    static const std::string kHonours = "ESWNCFP";
    if (name.size() == 1 && kHonours.find(name[0]) != std::string::npos)
        return 31 + static_cast<int>(kHonours.find(name[0]));
    static const std::string kSuits = "mps";
    return static_cast<int>(kSuits.find(name.at(0))) * 10 + (name.at(1) - '0');
}

// The cards of the wall each chair is dealt: with these dice and chair 0 as banker the deal starts
// at card 54 and gives four cards at a time to chairs 0, 3, 2, 1 (the play order) three times,
// then two to the banker and one to each other chair; the draws follow.
constexpr int kDealStart = 54;
constexpr std::array<int, 4> kPlayOrder { 0, 3, 2, 1 };
constexpr int kFirstDrawCard = kDealStart + 53;

std::vector<int> dealt_cards(int chair)
{
    const int turn =
        static_cast<int>(std::find(kPlayOrder.begin(), kPlayOrder.end(), chair) - kPlayOrder.begin());
    std::vector<int> cards;
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < 4; ++k)
            cards.push_back(kDealStart + 16 * round + 4 * turn + k);
    if (chair == kBanker) {
        cards.push_back(kDealStart + 48);
        cards.push_back(kDealStart + 49);
    } else {
        cards.push_back(kDealStart + 49 + turn);
    }
    return cards;
}

// The hands: chair 0 throws its lone F first, holds a pair of E for the E chair 3 draws and
// throws, the lone C to throw after the pong, and waits on s9 with three runs. Each bot holds
// three runs and two partial runs of suit tiles, draws an honour of its own and throws it: nothing
// to pong, chow or win on for anyone, and no bot is one tile from a win.
const std::map<int, std::string> kHands {
    { 0, "E E m1 m2 m3 m4 m5 m6 p7 p8 p9 s9 C F" },
    { 3, "m7 m8 m9 p1 p2 p3 s1 s2 s3 p5 p6 s5 s6" },
    { 2, "m2 m3 m4 p2 p3 p4 s4 s5 s6 m7 m8 p7 p8" },
    { 1, "m5 m6 m7 p5 p6 p7 s6 s7 s8 s1 s2 m8 m9" },
};
// Chair 3's E, then one honour each for chairs 3, 2, 1, then chair 0's winning s9.
const char* const kDraws = "E S W N s9";

struct FixedDeal
{
    std::array<int, kTiles> wall {};
    int first_discard { -1 }; // chair 0's opening discard
    int pong_tile { -1 };     // chair 3's first discard
    int discard_tile { -1 };  // the tile chair 0 throws after its pong
    int win_tile { -1 };      // chair 0's self-drawn winning tile
};

// The wall: the named tiles at their cards (the first free id of each kind), every other id after
// them in the cards left.
FixedDeal build_deal()
{
    FixedDeal deal;
    deal.wall.fill(-1);
    std::set<int> used;
    auto take = [&](const std::string& name) {
        for (int id = 0; id < kTiles; ++id)
            if (!used.count(id) &&
                rules::MJ_GetTileKind(id, rules::CQuliGameLogic::kRuleWord) == kind_of(name)) {
                used.insert(id);
                return id;
            }
        ADD_FAILURE() << "no " << name << " left";
        return -1;
    };
    auto place = [&](const std::vector<int>& cards, const std::string& names) {
        std::istringstream words(names);
        std::vector<int> ids;
        for (std::string name; words >> name;)
            ids.push_back(take(name));
        EXPECT_EQ(ids.size(), cards.size()) << names;
        for (std::size_t i = 0; i < std::min(ids.size(), cards.size()); ++i)
            deal.wall[static_cast<std::size_t>(cards[i])] = ids[i];
        return ids;
    };
    const std::vector<int> own = place(dealt_cards(0), kHands.at(0));
    deal.first_discard = own.back();
    deal.discard_tile = own[own.size() - 2];
    for (int chair : { 3, 2, 1 })
        place(dealt_cards(chair), kHands.at(chair));
    std::vector<int> draw_cards(5);
    std::iota(draw_cards.begin(), draw_cards.end(), kFirstDrawCard);
    const std::vector<int> draws = place(draw_cards, kDraws);
    deal.pong_tile = draws.front();
    deal.win_tile = draws.back();
    int next = 0;
    for (int& card : deal.wall) {
        while (card < 0 && used.count(next))
            ++next;
        if (card < 0)
            used.insert(card = next);
    }
    return deal;
}

void write_deal_file(const std::filesystem::path& file, const FixedDeal& deal)
{
    std::ofstream out(file);
    out << "[Card]\r\nTotal=";
    for (std::size_t i = 0; i < deal.wall.size(); ++i)
        out << (i ? "|" : "") << deal.wall[i];
    out << "\r\n";
    for (std::size_t i = 0; i < kDice.size(); ++i)
        out << "Dice" << i + 1 << "=" << kDice[i] << "\r\n";
    out << "Banker=" << kBanker << "\r\n";
}

class PaintedTableHand : public e2e::GameFixture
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
    void discard_by_click(SceneDump& dump, int tile)
    {
        const auto row = dump.wait_for(
            "own-tiles 1 ", [&](const std::string& line) { return own_tiles(line).count(tile) != 0; });
        ASSERT_TRUE(row) << "no tile of the hand could be played, or " << tile << " is not in it\n"
                         << server_log();
        dump.mark();
        const e2e::Box box = own_tiles(*row).at(tile);
        ASSERT_TRUE(box.usable()) << "tile " << tile << " has no place on the screen: " << *row;
        // The pointer resting on the tile raises it; the click on the raised tile plays it.
        ASSERT_TRUE(m_window.click_box(box)) << "clicking tile " << tile;
        ASSERT_NO_FATAL_FAILURE(expect_line("discard ", "discard 0 " + std::to_string(tile)));
    }
    void expect_line(const std::string& prefix, const std::string& expected = "", std::string* out = nullptr)
    {
        const std::string line = m_server->wait_for(prefix, kStepTimeoutMs);
        ASSERT_FALSE(line.empty()) << "no \"" << prefix << "\"\n" << server_log();
        if (!expected.empty()) {
            ASSERT_EQ(line, expected) << server_log();
        }
        if (out)
            *out = line;
    }
};

TEST_F(PaintedTableHand, DealtDiscardedByClicksAPongByItsButtonAndTheResult)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "real input needs an X server";
    use_painted_client();
    const FixedDeal deal = build_deal();
    ASSERT_FALSE(::testing::Test::HasFailure());
    const auto deal_file = m_folders.root() / "deal.ini";
    write_deal_file(deal_file, deal);
    std::ofstream(m_folders.root() / "program" / "Quli.ini") << "[AI]\r\nbn_Robot=0\r\n";
    const auto dump_file = m_folders.root() / "scene.txt";
    ::setenv("QULI_TEST_HAND_DUMP", dump_file.c_str(), 1);
    SceneDump dump(dump_file);
    start_server_with({ "--seed", "7", "--bots", "3", "--hands", "1", "--deal", deal_file.string(),
                        "--bot-delay", "100", "--deal-wait", "6000", "--discard-seconds", "30",
                        "--claim-seconds", "20" });
    start_client();
    ::unsetenv("QULI_TEST_HAND_DUMP");

    ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
    ASSERT_NO_FATAL_FAILURE(expect_line("ready 0", "ready 0"));
    ASSERT_NO_FATAL_FAILURE(expect_line("hand 1 ", "hand 1 banker 0 dice 3 4 1 2"));
    std::this_thread::sleep_for(2500ms); // dice and deal
    const auto dealt = m_folders.screens() / "dealt.png";
    EXPECT_TRUE(TableWindow::screenshot(dealt));
    keep_screen(dealt, "dealt");

    ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, deal.first_discard));
    ASSERT_NO_FATAL_FAILURE(expect_line("discard ", "discard 3 " + std::to_string(deal.pong_tile)));
    ASSERT_NO_FATAL_FAILURE(press(dump, "pong", "碰"));
    ASSERT_NO_FATAL_FAILURE(expect_line("pong ", "pong 0 " + std::to_string(deal.pong_tile) + " 3"));
    ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, deal.discard_tile));
    ASSERT_NO_FATAL_FAILURE(expect_line("draw 0 ", "draw 0 " + std::to_string(deal.win_tile)));
    ASSERT_NO_FATAL_FAILURE(press(dump, "hu", "胡"));
    ASSERT_NO_FATAL_FAILURE(expect_line("win ", "win 0 " + std::to_string(deal.win_tile) + " kind 2"));
    std::string result_line;
    ASSERT_NO_FATAL_FAILURE(expect_line("result 1 ", "", &result_line));
    const auto result = HandResult::parse(result_line);
    ASSERT_TRUE(result) << server_log();
    EXPECT_EQ(result->winner, 0);

    std::this_thread::sleep_for(800ms);
    const auto shot = m_folders.screens() / "result.png";
    EXPECT_TRUE(TableWindow::screenshot(shot));
    keep_screen(shot, "result");

    const auto finals = server_finals(1);
    ASSERT_EQ(finals.count(0), 1u) << server_log();
    std::optional<std::string> own_hand;
    for (const std::string& line : dump.read())
        if (line.rfind("own-hand 0", 0) == 0)
            own_hand = line;
    ASSERT_TRUE(own_hand) << "the table kept no record of its hand";
    EXPECT_EQ(e2e::sorted_tiles(*own_hand, 2), e2e::sorted_tiles(finals.at(0), 3));
    for (const std::string& line : m_server->lines()) {
        EXPECT_NE(line.rfind("timeout 0", 0), 0u) << line;
        EXPECT_NE(line.rfind("refused ", 0), 0u) << line;
    }
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace
