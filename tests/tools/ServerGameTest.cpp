// The test server as a process, played by scripted clients over the transport's socket object:
// whole hands against bots, two clients at one table, a client that drops and returns, and
// refusals, with the server's own event lines as the record to compare against.
#include "tests/net/TestServerProcess.h"
#include "tests/tools/PlayerChecks.h"
#include "tests/tools/SocketLink.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

using namespace servertest;

namespace {

// The server's "final HAND CHAIR ids..." line, sorted.
std::vector<std::int32_t> server_final(nettest::TestServerProcess& server, int hand, int chair)
{
    const std::string line = server.wait_for(
        "final " + std::to_string(hand) + " " + std::to_string(chair) + " ", nettest::kSettleMs);
    std::istringstream in(line);
    std::string word;
    int n = 0;
    in >> word >> n >> n;
    std::vector<std::int32_t> ids;
    for (std::int32_t id; in >> id;)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

class ServerGame : public ::testing::Test
{
protected:
    nettest::KeyFileFixture keys;
};

} // namespace

TEST_F(ServerGame, AClientPlaysThreeHandsAgainstBotsAndTheServerEnds)
{
    nettest::TestServerProcess server(
        keys.path(), { "--hands", "3", "--seed", "5", "--bot-delay", "0", "--deal-wait", "0" });
    ASSERT_GT(server.port(), 0);
    SocketLink link(server.port(), keys.game.data());
    ASSERT_TRUE(link.connected());
    PlayerPolicy policy;
    policy.hands_wanted = 3;
    ScriptedPlayer client(link, seat(501, 0), policy);
    ASSERT_EQ(client.Enter(), client::reply_code::kEnteredGame);
    client.Ready();
    ASSERT_TRUE(PlayUntil(
        { { &link, &client } }, [&] { return client.results() == 3; }, 30000));
    expect_clean(client);
    for (int hand = 1; hand <= 3; ++hand) {
        SCOPED_TRACE(testing::Message() << "hand " << hand);
        const auto& changes = client.score_changes[static_cast<std::size_t>(hand - 1)];
        EXPECT_EQ(std::accumulate(changes.begin(), changes.end(), 0), 0);
        // The hand the client kept is the hand the server dealt it to the end.
        EXPECT_EQ(client.kept_hands[static_cast<std::size_t>(hand - 1)], server_final(server, hand, 0));
    }
    EXPECT_FALSE(server.wait_for("finished 3", nettest::kSettleMs).empty());
    EXPECT_EQ(server.wait_exit(5000), 0);
}

TEST_F(ServerGame, TwoClientsAndTwoBotsSeeEachOthersDiscardsButNoConcealedTile)
{
    nettest::TestServerProcess server(keys.path(), { "--bots", "2", "--hands", "1", "--seed", "8",
                                                     "--bot-delay", "0", "--deal-wait", "0" });
    ASSERT_GT(server.port(), 0);
    SocketLink link0(server.port(), keys.game.data());
    SocketLink link1(server.port(), keys.game.data());
    ScriptedPlayer a(link0, seat(501, 0));
    ScriptedPlayer b(link1, seat(502, 1));
    ASSERT_EQ(a.Enter(), client::reply_code::kEnteredGame);
    ASSERT_EQ(b.Enter(), client::reply_code::kEnteredGame);
    a.Ready();
    // The table waits for the second client's start.
    EXPECT_FALSE(server.wait_for("ready 0", nettest::kSettleMs).empty());
    EXPECT_TRUE(server.wait_for("hand 1", 300).empty());
    b.Ready();
    ASSERT_TRUE(PlayUntil(
        { { &link0, &a }, { &link1, &b } }, [&] { return a.results() == 1 && b.results() == 1; }, 30000));
    expect_clean(a);
    expect_clean(b);
    EXPECT_GE(a.counts[table::game_notice::kDiscard], 8);
    EXPECT_EQ(a.counts[table::game_notice::kDiscard], b.counts[table::game_notice::kDiscard]);
    EXPECT_EQ(a.score_changes, b.score_changes);
    EXPECT_EQ(server.wait_exit(5000), 0);
}

// A held deal: the ready table waits, a command that comes after the ready is carried out before
// any deal, and the release deals the hand, which plays to its end.
TEST_F(ServerGame, AHeldDealWaitsForItsReleaseAndThenPlays)
{
    nettest::TestServerProcess server(
        keys.path(), { "--hands", "1", "--seed", "5", "--bot-delay", "0", "--deal-wait", "0" });
    ASSERT_GT(server.port(), 0);
    ASSERT_TRUE(server.command("hold-deal"));
    SocketLink link(server.port(), keys.game.data());
    ScriptedPlayer client(link, seat(501, 0));
    ASSERT_EQ(client.Enter(), client::reply_code::kEnteredGame);
    client.Ready();
    ASSERT_FALSE(server.wait_for("deal-held 1", nettest::kSettleMs).empty());
    // A hand that was not held is dealt in the turn the ready came in, before any later command.
    ASSERT_TRUE(server.command("record 1"));
    for (const std::string& line : server.lines())
        EXPECT_NE(line.rfind("hand ", 0), 0u) << "dealt while held: " << line;
    ASSERT_TRUE(server.command("release-deal"));
    // Dealt in the turn of the command, before its confirmation.
    EXPECT_TRUE(server.has_line("hand 1 ", nettest::kSettleMs));
    ASSERT_TRUE(PlayUntil(
        { { &link, &client } }, [&] { return client.results() == 1; }, 30000));
    expect_clean(client);
    EXPECT_EQ(server.wait_exit(5000), 0);
}

TEST_F(ServerGame, AClientThatDropsIsPlayedByABotAndComesBackToTheRunningHand)
{
    nettest::TestServerProcess server(
        keys.path(), { "--hands", "1", "--seed", "21", "--bot-delay", "40", "--deal-wait", "0" });
    ASSERT_GT(server.port(), 0);
    auto first_link = std::make_unique<SocketLink>(server.port(), keys.game.data());
    ScriptedPlayer first(*first_link, seat(501, 0));
    ASSERT_EQ(first.Enter(), client::reply_code::kEnteredGame);
    first.Ready();
    ASSERT_TRUE(PlayUntil(
        { { first_link.get(), &first } }, [&] { return first.counts[table::game_notice::kDiscard] >= 6; },
        20000));
    first_link->Close();
    ASSERT_FALSE(server.wait_for("vanished 0", nettest::kSettleMs).empty());
    // A bot plays the chair meanwhile.
    ASSERT_FALSE(server.wait_for("discard 0 ", 10000).empty());

    SocketLink again_link(server.port(), keys.game.data());
    ScriptedPlayer again(again_link, seat(501, 0));
    ASSERT_EQ(again.Enter(), client::reply_code::kEnteredGame);
    ASSERT_EQ(again.last_game_data.size(), sizeof(rules::SeatInfoRecord));
    EXPECT_TRUE(again.config().IsHandRunning());
    EXPECT_FALSE(server.wait_for("returned ", nettest::kSettleMs).empty());
    EXPECT_FALSE(server.wait_for("status 0 1", nettest::kSettleMs).empty()); // the restored client's report
    ASSERT_TRUE(PlayUntil(
        { { &again_link, &again } }, [&] { return again.results() == 1; }, 30000));
    expect_clean(again);
    EXPECT_EQ(again.kept_hands[0], server_final(server, 1, 0));
}

TEST_F(ServerGame, BadRequestsGetTheirCodesOverTheWireAndTheHandGoesOn)
{
    nettest::TestServerProcess server(
        keys.path(), { "--hands", "1", "--seed", "2", "--bot-delay", "0", "--deal-wait", "0" });
    ASSERT_GT(server.port(), 0);
    SocketLink link(server.port(), keys.game.data());
    ScriptedPlayer client(link, seat(501, 0));
    // Before entering the table a game request is nobody's.
    EXPECT_EQ(
        link.Request(table::game_request::kDraw, BytesOf(table::DrawBody(client.head(), 0, 501)), true).code,
        client::reply_code::kAuthFailed);
    ASSERT_EQ(client.Enter(), client::reply_code::kEnteredGame);
    EXPECT_EQ(link.Request(table::game_request::kDiscard, Bytes(60, 0), true).code,
              table::game_reply::kDiscardRefused);
    const table::WinBody win({ client.head(), 0, 0, table::body_kind::kWinSelfDrawn, 0 });
    EXPECT_EQ(link.Request(table::game_request::kWin, BytesOf(win), true).code, 10100);
    EXPECT_FALSE(server.wait_for("refused ", nettest::kSettleMs).empty());
    client.Ready();
    ASSERT_TRUE(PlayUntil(
        { { &link, &client } }, [&] { return client.results() == 1; }, 30000));
    expect_clean(client);
}
