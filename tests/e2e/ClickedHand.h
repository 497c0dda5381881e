#pragma once
// The hand played by a player's clicks on a real client's window: the test server deals a fixed
// wall in which chair 0 (the client, the banker) discards first, can pong chair 3's discard, must
// then discard again, and draws its winning tile on its next turn; the bots at chairs 1 to 3 have
// nothing to claim and cannot win before that. Bots act only after the client's first discard, so
// nothing races the client's dealing animation. The fixture writes that wall, starts the server
// and the client with the scene's hook on (QULI_TEST_HAND_DUMP), and plays tiles by clicking them
// at the places the hook reports.

#include "GameFixture.h"
#include "rules/CQuliGameLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace e2e::clicked_hand {

constexpr int kTiles = 136;
constexpr int kBanker = 0;
constexpr std::array<int, 4> kDice { 3, 4, 1, 2 };
constexpr int kStepTimeoutMs = 30000;
// The bots play at once (100 ms) and the client's table pauses as it shows each of their turns:
// on a loaded machine it may answer well after its clock's seconds. These hands check that the
// client plays its own turns, so the server waits that long before it acts for the client.
constexpr int kClientGraceMs = 15000;

// Tile names: m1-m9, p1-p9 and s1-s9 for the three suits, E S W N C F P for the honours.
inline int kind_of(const std::string& name)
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

inline std::vector<int> dealt_cards(int chair)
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
inline const std::map<int, std::string> kHands {
    { 0, "E E m1 m2 m3 m4 m5 m6 p7 p8 p9 s9 C F" },
    { 3, "m7 m8 m9 p1 p2 p3 s1 s2 s3 p5 p6 s5 s6" },
    { 2, "m2 m3 m4 p2 p3 p4 s4 s5 s6 m7 m8 p7 p8" },
    { 1, "m5 m6 m7 p5 p6 p7 s6 s7 s8 s1 s2 m8 m9" },
};
// Chair 3's E, then one honour each for chairs 3, 2, 1, then chair 0's winning s9.
inline const char* const kDraws = "E S W N s9";

// A wall that deals each chair the tiles named for it and then gives the draws in play order from
// the first draw card, with further tiles placed at cards of their own (the tail's replacements):
// the named tiles take the first free id of their kind, every other id fills the cards left.
struct PlacedWall
{
    std::array<int, kTiles> wall {};
    std::map<int, std::vector<int>> hands; // by chair, in the order named
    std::vector<int> draws;
    std::vector<int> placed; // the tiles at the further cards, in the order given
};

inline PlacedWall place_wall(const std::map<int, std::string>& hands, const std::string& draws,
                             const std::vector<std::pair<int, std::string>>& at_cards = {})
{
    PlacedWall out;
    out.wall.fill(-1);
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
            out.wall[static_cast<std::size_t>(cards[i])] = ids[i];
        return ids;
    };
    for (const auto& [chair, names] : hands)
        out.hands[chair] = place(dealt_cards(chair), names);
    std::istringstream draw_words(draws);
    std::vector<int> draw_cards(static_cast<std::size_t>(
        std::distance(std::istream_iterator<std::string>(draw_words), std::istream_iterator<std::string>())));
    std::iota(draw_cards.begin(), draw_cards.end(), kFirstDrawCard);
    out.draws = place(draw_cards, draws);
    for (const auto& [card, name] : at_cards)
        out.placed.push_back(place({ card }, name).front());
    int next = 0;
    for (int& card : out.wall) {
        while (card < 0 && used.count(next))
            ++next;
        if (card < 0)
            used.insert(card = next);
    }
    return out;
}

struct FixedDeal
{
    std::array<int, kTiles> wall {};
    int first_discard { -1 }; // chair 0's opening discard
    int pong_tile { -1 };     // chair 3's first discard
    int discard_tile { -1 };  // the tile chair 0 throws after its pong
    int win_tile { -1 };      // chair 0's self-drawn winning tile
};

// The pong-and-win hand's wall.
inline FixedDeal build_deal()
{
    const PlacedWall placed = place_wall(kHands, kDraws);
    const std::vector<int>& own = placed.hands.at(0);
    FixedDeal deal;
    deal.wall = placed.wall;
    deal.first_discard = own.back();
    deal.discard_tile = own[own.size() - 2];
    deal.pong_tile = placed.draws.front();
    deal.win_tile = placed.draws.back();
    return deal;
}

inline void write_deal_file(const std::filesystem::path& file, const std::array<int, kTiles>& wall)
{
    std::ofstream out(file);
    out << "[Card]\r\nTotal=";
    for (std::size_t i = 0; i < wall.size(); ++i)
        out << (i ? "|" : "") << wall[i];
    out << "\r\n";
    for (std::size_t i = 0; i < kDice.size(); ++i)
        out << "Dice" << i + 1 << "=" << kDice[i] << "\r\n";
    out << "Banker=" << kBanker << "\r\n";
}

} // namespace e2e::clicked_hand

namespace e2e {

class ClickedHandFixture : public GameFixture
{
protected:
    // The fixed wall dealt by the server, the client started with its scene's record in `dump`;
    // the player presses start and plays (no auto-play), and bots think 0.1 s so the clock leaves
    // time for the pointer.
    void start_fixed_hand(clicked_hand::FixedDeal& deal, SceneDump& dump)
    {
        deal = clicked_hand::build_deal();
        ASSERT_FALSE(::testing::Test::HasFailure());
        start_dealt_hands(deal.wall, 1, dump);
    }

    // `hands` hands of this wall (the server deals it every hand), played as above; `claim_seconds`
    // for a claim and `extra` server options when a test needs them.
    void start_dealt_hands(const std::array<int, clicked_hand::kTiles>& wall, int hands, SceneDump& dump,
                           int claim_seconds = 20, const std::vector<std::string>& extra = {})
    {
        const auto deal_file = m_folders.root() / "deal.ini";
        clicked_hand::write_deal_file(deal_file, wall);
        std::ofstream(m_folders.program_dir() / "Quli.ini") << "[AI]\r\nbn_Robot=0\r\n";
        ::setenv("QULI_TEST_HAND_DUMP", dump.file().c_str(), 1);
        std::vector<std::string> args = extra;
        args.insert(args.begin(),
                    { "--seed", "7", "--bots", "3", "--hands", std::to_string(hands), "--deal",
                      deal_file.string(), "--bot-delay", "100", "--deal-wait", "6000", "--discard-seconds",
                      "30", "--claim-seconds", std::to_string(claim_seconds), "--client-grace",
                      std::to_string(clicked_hand::kClientGraceMs), "--late-tolerance", "5000" });
        start_server_with(args);
        start_client();
        ::unsetenv("QULI_TEST_HAND_DUMP");
    }

    // The hand from chair 0's opening discard to the result: 碰 on chair 3's discard, the discard
    // it asks for, then 胡 on the drawn winning tile; the server's result line into `result_line`.
    void play_pong_and_self_drawn_win(SceneDump& dump, const clicked_hand::FixedDeal& deal,
                                      std::string& result_line)
    {
        ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, deal.first_discard));
        ASSERT_NO_FATAL_FAILURE(expect_line("discard ", "discard 3 " + std::to_string(deal.pong_tile)));
        ASSERT_NO_FATAL_FAILURE(press(dump, "pong", "碰"));
        ASSERT_NO_FATAL_FAILURE(expect_line("pong ", "pong 0 " + std::to_string(deal.pong_tile) + " 3"));
        ASSERT_NO_FATAL_FAILURE(discard_by_click(dump, deal.discard_tile));
        ASSERT_NO_FATAL_FAILURE(expect_line("draw 0 ", "draw 0 " + std::to_string(deal.win_tile)));
        ASSERT_NO_FATAL_FAILURE(press(dump, "hu", "胡"));
        ASSERT_NO_FATAL_FAILURE(expect_line("win ", "win 0 " + std::to_string(deal.win_tile) + " kind 2"));
        ASSERT_NO_FATAL_FAILURE(expect_line("result 1 ", "", &result_line));
    }

    // The client's own hand at the result, as `keeper` recorded it, is the server's, the winning
    // tile included; the server never timed chair 0 out and refused nothing it sent.
    void expect_own_hand_is_servers(SceneDump& dump, const std::string& keeper)
    {
        const auto finals = server_finals(1);
        ASSERT_EQ(finals.count(0), 1u) << server_log();
        // Written when the result reaches the client, which may be a while after the server's line.
        const std::optional<std::string> own_hand = dump.wait_for("own-hand 0");
        ASSERT_TRUE(own_hand) << keeper << " kept no record of its hand";
        EXPECT_EQ(sorted_tiles(*own_hand, 2), sorted_tiles(finals.at(0), 3));
        expect_client_acted_in_time();
        for (const std::string& line : m_server->lines())
            EXPECT_NE(line.rfind("refused ", 0), 0u) << line;
    }

    // A click on the tile's own place in the row, once a click plays it; the server takes that
    // tile as chair 0's discard.
    void discard_by_click(SceneDump& dump, int tile)
    {
        const auto row = dump.wait_for(
            "own-tiles 1 ", [&](const std::string& line) { return own_tiles(line).count(tile) != 0; });
        ASSERT_TRUE(row) << "no tile of the hand could be played, or " << tile << " is not in it\n"
                         << server_log();
        dump.mark();
        const Box box = own_tiles(*row).at(tile);
        ASSERT_TRUE(box.usable()) << "tile " << tile << " has no place on the screen: " << *row;
        ASSERT_TRUE(m_window.click_box(box)) << "clicking tile " << tile;
        ASSERT_NO_FATAL_FAILURE(expect_line("discard ", "discard 0 " + std::to_string(tile)));
    }

    // The next server line with `prefix`, which must be `expected` when given; into `out`.
    void expect_line(const std::string& prefix, const std::string& expected = "", std::string* out = nullptr)
    {
        const std::string line = m_server->wait_for(prefix, clicked_hand::kStepTimeoutMs);
        ASSERT_FALSE(line.empty()) << "no \"" << prefix << "\"\n" << server_log();
        if (!expected.empty()) {
            ASSERT_EQ(line, expected) << server_log();
        }
        if (out)
            *out = line;
    }
};

} // namespace e2e
