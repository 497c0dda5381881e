// The scene's request builders: every request body byte for byte from the claim choices, the own
// hand and the identity of the application (own user 101 at chair 1, room 3, table 12; the
// watched player 102 at chair 2), what each builder answers, and the bodies on the real wire.
#include "table/net/MJSceneRequests.h"
#include "../../net/NetTestSupport.h"
#include "../../net/TestServerProcess.h"
#include "NetFixtures.h"
#include "client/core/MachineId.h"

#include <gtest/gtest.h>

using namespace table;
using namespace nettest_table;
using client_test::le_ints;

namespace {

// Fills the last tile slot of pong and chow bodies, which name only two hand tiles. A kong body
// has its third hand tile, such as 43, in that place.
constexpr std::int32_t N = -1;

// The own head, then the given ints, zero-filled to `size`.
std::vector<std::uint8_t> own(std::initializer_list<std::int32_t> rest, std::size_t size)
{
    // The head is four ints, 16 bytes: user, room, table, chair. The given ints therefore start at
    // offset 16.
    std::vector<std::int32_t> all { 101, 3, 12, 1 };
    all.insert(all.end(), rest);
    std::vector<std::uint8_t> bytes;
    for (std::int32_t v : all) {
        const auto one = le_ints({ v });
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // `size` must cover every int written, since a smaller one would cut the body short. For the
    // pass body, own({ 3, 70 }, 40), six ints take 24 bytes and 16 zero bytes follow.
    bytes.resize(size, 0);
    return bytes;
}

// A discard body: head, report flag, table, own chair, own user, machine id, own flag, the tiles.
std::vector<std::uint8_t> discard(std::initializer_list<std::int32_t> head, std::int32_t report,
                                  std::int32_t own_flag, std::initializer_list<std::int32_t> tiles)
{
    // `head` must hold exactly four ints. With the four fixed ones that makes 32 bytes, which is
    // where the machine id is copied; another length would put the two out of step.
    std::vector<std::uint8_t> bytes = le_ints(head);
    const auto fixed = le_ints({ report, 12, 1, 101 });
    bytes.insert(bytes.end(), fixed.begin(), fixed.end());
    const std::string machine = client::GetMachineId();
    // The full length is set before the copies below, because they write into existing bytes and
    // do not grow the vector. No tiles give 104 bytes and one tile gives 108; whatever is not
    // written stays zero.
    bytes.resize(104 + 4 * tiles.size(), 0);
    // The id has the 48 bytes from offset 32 up to the own flag at 80. It is copied without a
    // terminator or a length, so a shorter id is simply followed by zeros.
    std::copy(machine.begin(), machine.end(), bytes.begin() + 32);
    const auto flag = le_ints({ own_flag });
    std::copy(flag.begin(), flag.end(), bytes.begin() + 80);
    // The tile count sits at 100, right before the tiles, and is written even when it is 0.
    const auto count = le_ints({ static_cast<std::int32_t>(tiles.size()) });
    std::copy(count.begin(), count.end(), bytes.begin() + 100);
    std::size_t at = 104;
    for (std::int32_t t : tiles) {
        const auto one = le_ints({ t });
        std::copy(one.begin(), one.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        at += 4;
    }
    return bytes;
}

// Runs the builders against a scripted connection that keeps each sent request, so a test can
// compare id, wait flag and body without a server. The members are declared in dependency order:
// the connection takes the application, the table takes the host, and the request builder,
// declared last, takes table, application and connection.
class SceneRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client_test::app();
        // Has to be set here, because the application is constructed before the connection that
        // refers to it.
        m_app.connection = &m_connect;
        ASSERT_TRUE(client_test::seat_app(m_app, client_test::four_seats()));
        m_host.chair = 1;
        // Chairs and tiles differ between the pong, chow and win choices, so a body built from the
        // wrong one shows up. The pong choice has a third candidate, 43, which must not reach the
        // pong body.
        set_choice(ClaimKind::Pong, 2, 40, { 41, 42, 43 });
        set_choice(ClaimKind::Kong, 2, 40, { 41, 42, 43 });
        set_choice(ClaimKind::Chow, 0, 50, { 51, 52, 53 });
        set_choice(ClaimKind::Win, 3, 70, {});
        set_choice(ClaimKind::Pass, 3, 70, {});
    }
    void set_choice(ClaimKind kind, int chair, TileId tile, std::initializer_list<TileId> candidates)
    {
        MJClaimChoice& choice = m_table.ClaimChoice(kind);
        choice.chair = chair;
        choice.tile = tile;
        // Overwrites only as many candidates as are given: an empty list leaves the earlier ones
        // in place. The list must not be longer than the choice's own array.
        std::copy(candidates.begin(), candidates.end(), choice.candidates.begin());
    }
    // Valid only once something has been sent. If a builder sends nothing, this still returns the
    // request before it, so a stale id or body is what a failing test shows.
    const SentRequest& last() const { return m_connect.sent.back(); }

    client_test::TestFolders m_folders;
    tabletest::RecordingLog m_log;
    MJTestApp m_app;
    ScriptedMJConnect m_connect { m_app };
    tabletest::FakeHost m_host;
    tabletest::TestTable m_table { m_host };
    MJSceneRequests m_requests { m_table, m_app, m_connect };
};

} // namespace

TEST_F(SceneRequestsTest, ClaimsOnADiscardFillTheirBodiesFromTheClaimChoices)
{
    std::array<std::uint8_t, kKongClaimReplyBytes> claim_reply {};
    MeldBody copy;
    TileReply reply;
    // The expected bodies are computed when the table is set up, but the builders run only when
    // the loop calls `build`, in table order. They share the reply and copy buffers captured by
    // reference.
    struct Case
    {
        const char* name;
        std::function<int()> build;
        int id;
        int wait;
        std::vector<std::uint8_t> body;
    } cases[] = {
        { "pong claim", [&] { return m_requests.SendPongClaimRequest(); }, 229010, 0,
          own({ 2, 40, 41, 42, N }, 64) },
        { "pong", [&] { return m_requests.SendPongRequest(copy); }, 229025, 1,
          own({ 2, 40, 41, 42, N }, 64) },
        { "chow claim", [&] { return m_requests.SendChowClaimRequest(); }, 229020, 0,
          own({ 0, 50, 51, 52, N }, 64) },
        { "chow of a picked pair", [&] { return m_requests.SendChowRequest(48, 52, copy); }, 229030, 1,
          own({ 0, 50, 48, 52, N }, 64) },
        { "kong claim", [&] { return m_requests.SendKongClaimRequest(claim_reply); }, 229015, 1,
          own({ 2, 40, 41, 42, 43, 1 }, 64) },
        { "kong", [&] { return m_requests.SendKongRequest(copy, reply); }, 229045, 1,
          own({ 2, 40, 41, 42, 43, 0 }, 64) },
        { "win on the discard", [&] { return m_requests.SendWinRequest(); }, 229080, 1,
          own({ 3, 70, 1, 0 }, 48) },
        { "pass", [&] { return m_requests.SendPassRequest(); }, 229005, 0, own({ 3, 70 }, 40) },
    };
    for (const Case& c : cases) {
        // The result is dropped on purpose here; what the builders answer is checked in a test of
        // its own.
        c.build();
        EXPECT_EQ(last().id, c.id) << c.name;
        EXPECT_EQ(last().wait, c.wait) << c.name;
        EXPECT_EQ(client_test::hex_of(last().body), client_test::hex_of(c.body)) << c.name;
        // These are the three requests here that fill a caller's copy of the body. One buffer
        // serves them all, so it has to be compared before the next case overwrites it.
        if (c.id == 229025 || c.id == 229030 || c.id == 229045) {
            EXPECT_EQ(std::vector<std::uint8_t>(copy.data(), copy.data() + 64), c.body)
                << c.name << ": body copy";
        }
    }
}

TEST_F(SceneRequestsTest, OwnTurnRequestsFillTheirBodiesFromTheHandAndTheOwnChair)
{
    std::array<std::uint8_t, kKongClaimReplyBytes> claim_reply {};
    MeldBody copy;
    TileReply reply;
    // The hand holds 5, 14 and 23, and 32 is passed apart from it. The concealed kong of 5 must
    // find the other three in both places and list them as 14, 23, 32.
    m_table.SetHand(kOwnSeat, { 5, 7, 9, 14, 23 }, 32);
    struct Case
    {
        const char* name;
        std::function<int()> build;
        int id;
        std::vector<std::uint8_t> body;
    } cases[] = {
        { "added kong claim",
          [&] {
              // Runs inside the case so that the choice changes just before it is used. The empty
              // list leaves 41, 42, 43 as candidates, so the expected 61, 62, 63 can only come
              // from the argument.
              set_choice(ClaimKind::Kong, 1, 60, {});
              return m_requests.SendHandKongClaimRequest({ 61, 62, 63 }, claim_reply);
          },
          229015, own({ 1, 60, 61, 62, 63, 2 }, 64) },
        { "added kong",
          [&] {
              // Depends on the case before it: tile 60 is not passed here but comes from the kong
              // choice set there. Moving or removing that case breaks this one.
              return m_requests.SendAddedKongRequest({ 61, 62, 63 }, copy, reply);
          },
          229049, own({ 1, 60, 61, 62, 63, 0 }, 64) },
        { "concealed kong", [&] { return m_requests.SendConcealedKongRequest(5, copy, reply); }, 229047,
          own({ 1, 5, 14, 23, 32, 0 }, 64) },
        { "self-drawn win", [&] { return m_requests.SendSelfWinRequest(); }, 229080,
          own({ 1, 70, 2, 0 }, 48) },
        { "draw", [&] { return m_requests.SendDrawRequest(reply); }, 229000, own({ 0, 12, 1, 101 }, 96) },
        { "flower", [&] { return m_requests.SendFlowerRequest(140, reply); }, 229060, own({ 140 }, 44) },
        { "discard", [&] { return m_requests.SendDiscardRequest(9); }, 221080,
          discard({ 101, 3, 12, 1 }, 0, 1, { 9 }) },
        { "checked discard", [&] { return m_requests.SendDiscardCheckedRequest(9); }, 221080,
          discard({ 101, 3, 12, 1 }, 0, 1, { 9 }) },
    };
    for (const Case& c : cases) {
        c.build();
        EXPECT_EQ(last().id, c.id) << c.name;
        EXPECT_EQ(last().wait, 1) << c.name;
        EXPECT_EQ(client_test::hex_of(last().body), client_test::hex_of(c.body)) << c.name;
    }
    // Index 6 is the seventh case, the plain discard, as long as every case sends exactly one
    // request. A case added before it shifts the index.
    EXPECT_EQ(m_connect.sent[6].body.size(), 108u) << "a discard of one tile";
}

TEST_F(SceneRequestsTest, TheWinRobbingAKongCarriesKindFourAndTheRobValue)
{
    // The third int of the tail is the kind of win: 1 on a discard, 2 when self-drawn, 4 when
    // robbing a kong. The rob value follows it, so 2 here gives 4, 2.
    m_table.ClaimChoice(ClaimKind::Win).rob_kong = 2;
    m_requests.SendWinRequest();
    EXPECT_EQ(last().body, own({ 3, 70, 4, 2 }, 48));
    // Back to zero on the same builder, to show that the kind is worked out anew for each request
    // and not kept from the last one.
    m_table.ClaimChoice(ClaimKind::Win).rob_kong = 0;
    m_requests.SendWinRequest();
    EXPECT_EQ(last().body, own({ 3, 70, 1, 0 }, 48));
}

TEST_F(SceneRequestsTest, ReportsForTheWatchedPlayerCarryItsHeadAndDoNotWait)
{
    m_requests.ReportWatchedDraw();
    EXPECT_EQ(last().id, 229000);
    EXPECT_EQ(last().wait, 0);
    // Only the head names the watched player, 102 at chair 2. The ints after it still carry the
    // own table, chair and user: 12, 1, 101.
    EXPECT_EQ(last().body, le_ints({ 102, 3, 12, 2, 0, 12, 1, 101 }, 96));
    m_requests.ReportWatchedDiscard();
    EXPECT_EQ(last().id, 221080);
    EXPECT_EQ(last().wait, 0);
    EXPECT_EQ(last().body.size(), 104u);
    // Compared with an own discard, the report flag is 1, the own flag is 0 and the count is 0, so
    // the body ends at 104 bytes without naming a tile.
    EXPECT_EQ(client_test::hex_of(last().body), client_test::hex_of(discard({ 102, 3, 12, 2 }, 1, 0, {})));
}

TEST_F(SceneRequestsTest, TheDiscardExtraFlagListsTheRestOfTheHandAfterTheTile)
{
    m_table.SetHand(kOwnSeat, { 5, 7, 9, 14, 23 }, 32);
    m_requests.SetDiscardExtra(true);
    // The discarded 9 comes first, then 32, then the rest of the hand in its order without the 9.
    // That is a count of 6 and a body of 104 + 24 = 128 bytes.
    m_requests.SendDiscardCheckedRequest(9);
    EXPECT_EQ(client_test::hex_of(last().body),
              client_test::hex_of(discard({ 101, 3, 12, 1 }, 0, 1, { 9, 32, 5, 7, 14, 23 })));
}

TEST_F(SceneRequestsTest, BuildersAnswerCodesOrResultsAsTheirRequestsDo)
{
    MeldBody copy;
    TileReply reply;
    m_connect.answers = { ScriptedMJConnect::TimedOut() };
    EXPECT_EQ(m_requests.SendPongRequest(copy), 0) << "a timed-out pong keeps the code it had";
    EXPECT_EQ(m_app.reconnects, 1);
    m_connect.answers = { { 1, 210050, {} } };
    EXPECT_EQ(m_requests.SendPongRequest(copy), 210050);
    // The same timeout gives 1030 for a chow but 0 for a pong, so callers cannot treat the two
    // results alike.
    m_connect.answers = { ScriptedMJConnect::TimedOut() };
    EXPECT_EQ(m_requests.SendChowRequest(48, 52, copy), 1030);
    m_connect.answers = { { 1, 210050, {} } };
    EXPECT_EQ(m_requests.SendKongRequest(copy, reply), 210050);
    m_connect.answers = { { 1, 10, tile_reply(20, 80) } };
    EXPECT_EQ(m_requests.SendAddedKongRequest({ 61, 62, 63 }, copy, reply), 10);
    EXPECT_EQ(reply.tile, 20);
    // The same answer as for the added kong above, yet the result is 1 where that one returned the
    // code 10.
    m_connect.answers = { { 1, 10, tile_reply(20, 80) } };
    EXPECT_EQ(m_requests.SendConcealedKongRequest(5, copy, reply), 1);
    m_connect.answers = { { 1, 229450, {} } };
    EXPECT_EQ(m_requests.SendDiscardCheckedRequest(9), 229450);
    // The unchecked discard turns the code 229450 into a plain 0, while the checked one hands it
    // to the caller.
    m_connect.answers = { { 1, 229450, {} } };
    EXPECT_EQ(m_requests.SendDiscardRequest(9), 0);
    m_connect.answers = { { 0, 0, {} } };
    EXPECT_EQ(m_requests.SendPassRequest(), 0) << "a pass that could not be sent says so";
}

TEST_F(SceneRequestsTest, AnOnlookerSendsNoStateRequest)
{
    EXPECT_EQ(m_requests.SendStateRequest(), 1);
    // The state request has nothing beyond the head: 16 bytes of identity and 16 zero bytes.
    EXPECT_EQ(last().body, own({}, 32));
    auto watching = client_test::four_seats();
    watching.own_user = 300; // the onlooker watching chair 2
    watching.own_chair = 2;
    watching.own_look_on = 1;
    ASSERT_TRUE(client_test::seat_app(m_app, watching));
    // Counted after the new seating, so the comparison covers the onlooker's state request alone.
    const std::size_t sent = m_connect.sent.size();
    EXPECT_EQ(m_requests.SendStateRequest(), 0);
    EXPECT_EQ(m_connect.sent.size(), sent);
}

// The same bodies on the real wire: the test server records what arrives.
class SceneRequestsWireTest : public ::testing::Test
{
protected:
    // Waiting requests give up after one second here.
    class WireConnect : public CQuliGameConnect
    {
    public:
        using CQuliGameConnect::CQuliGameConnect;
        int GetRequestTimeout(int) override { return 1; }
    };

    // The order matters: the server has to run before its port can be used for seating and
    // connecting, and the cipher and the notify thread are set up before the connection opens.
    void SetUp() override
    {
        client_test::app();
        m_app.connection = &m_connect;
        m_server = std::make_unique<nettest::TestServerProcess>(m_folders.keys().string());
        ASSERT_GT(m_server->port(), 0);
        ASSERT_TRUE(client_test::seat_app(m_app, client_test::four_seats(), "127.0.0.1", m_server->port()));
        ASSERT_EQ(m_connect.InitCipher(), 1);
        m_connect.SetNotifyThread(m_owner.handle());
        int proxy_failed = 0;
        ASSERT_EQ(m_connect.Connect("test", "127.0.0.1", m_server->port(), proxy_failed), 1);
        m_host.chair = 1;
        MJClaimChoice& pong = m_table.ClaimChoice(ClaimKind::Pong);
        pong.chair = 2;
        pong.tile = 40;
        pong.candidates = { 41, 42 };
    }
    // Closes the link while the server and the notice owner still exist; both are declared after
    // the connection and so are destroyed before it. The timeout test has already disconnected by
    // then, so this may be a second call.
    void TearDown() override { m_connect.Disconnect(); }
    // The body of the next recorded request `id`, as hex.
    std::string recorded(int id)
    {
        // Takes the next recorded line whatever its id, so bodies must be read in the order they
        // were sent.
        const std::string line = m_server->wait_for("body ", nettest::kSettleMs);
        // The spaces on both sides keep the id from matching inside a longer number.
        const std::string marker = " " + std::to_string(id) + " ";
        const std::size_t at = line.find(marker);
        // On a mismatch the line itself is returned behind "none: ", so the failed comparison
        // shows what came instead.
        return at == std::string::npos ? "none: " + line : line.substr(at + marker.size());
    }

    client_test::TestFolders m_folders;
    tabletest::RecordingLog m_log;
    MJTestApp m_app;
    WireConnect m_connect { m_app };
    nettest::NoticeOwner m_owner;
    std::unique_ptr<nettest::TestServerProcess> m_server;
    tabletest::FakeHost m_host;
    tabletest::TestTable m_table { m_host };
    MJSceneRequests m_requests { m_table, m_app, m_connect };
};

TEST_F(SceneRequestsWireTest, TheServerReceivesTheBodiesByteForByte)
{
    // A reply rule keeps the server's table out of it: these bodies come from no seated player.
    for (int id : { 221080, 229010, 229000 }) {
        ASSERT_TRUE(m_server->command("record " + std::to_string(id)));
        ASSERT_TRUE(m_server->command("reply " + std::to_string(id) + " 10"));
    }
    EXPECT_EQ(m_requests.SendDiscardRequest(9), 1);
    EXPECT_EQ(recorded(221080), client_test::hex_of(discard({ 101, 3, 12, 1 }, 0, 1, { 9 })));
    EXPECT_EQ(m_requests.ReportWatchedDiscard(), 1);
    EXPECT_EQ(recorded(221080), client_test::hex_of(discard({ 102, 3, 12, 2 }, 1, 0, {})));
    EXPECT_EQ(m_requests.SendPongClaimRequest(), 1);
    EXPECT_EQ(recorded(229010), client_test::hex_of(own({ 2, 40, 41, 42, N }, 64)));
    TileReply reply;
    // The server did answer, so this 0 means a missing tile and not a timeout, and no reconnect
    // follows.
    EXPECT_EQ(m_requests.SendDrawRequest(reply), 0) << "the default answer carries no tile";
    EXPECT_EQ(recorded(229000), client_test::hex_of(own({ 0, 12, 1, 101 }, 96)));
    EXPECT_EQ(m_app.reconnects, 0);
    // Four requests were sent, but only the own discard leaves an entry; the watched report, the
    // pong claim and the draw add none.
    ASSERT_EQ(m_app.logged.size(), 1u);
    EXPECT_EQ(m_app.logged[0].id, 221170) << "the accepted own discard is logged as its echo";
}

TEST_F(SceneRequestsWireTest, AWaitingRequestThatTimesOutReconnectsOnceAndAPassOnAClosedLinkFails)
{
    // Silences the server for the pong only, so the request is sent and then runs into the
    // one-second limit.
    ASSERT_TRUE(m_server->command("noreply 229025"));
    MeldBody copy;
    EXPECT_EQ(m_requests.SendPongRequest(copy), 0);
    EXPECT_EQ(m_app.reconnects, 1);
    EXPECT_TRUE(m_app.logged.empty());

    m_connect.Disconnect();
    EXPECT_EQ(m_requests.SendPassRequest(), 0);
    EXPECT_EQ(m_app.reconnects, 1) << "a request that does not wait never reconnects";
    TileReply reply;
    EXPECT_EQ(m_requests.SendDrawRequest(reply), 0);
    EXPECT_EQ(m_app.reconnects, 2) << "a waiting one finds no connection and reconnects";
}
