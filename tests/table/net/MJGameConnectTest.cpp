// The mahjong connection over a scripted framework layer: time-outs, the reconnect rule of
// waiting game requests, the reply handling of every operation and the echoes it logs.
#include "NetFixtures.h"

#include <functional>
#include <gtest/gtest.h>

using namespace table;
using namespace nettest_table;

namespace {

// Each test starts with a new app seated at a table of four and a connection that takes its
// outcomes from `answers` and lists what was asked of it in `sent`. A time-out or a lost
// connection is therefore just another scripted answer.
class MJConnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client_test::app();
        m_app.connection = &m_connect;
        // The seating supplies the head 101, 3, 12, 1, which the connection itself puts into the
        // look and status bodies. Other seating data would change the bodies the tests below
        // expect.
        ASSERT_TRUE(client_test::seat_app(m_app, client_test::four_seats()));
    }

    // The head is written out here with the seated player's values. `tile` comes after the 2 and
    // is followed by the fixed tiles 41 to 43; the claims that send this body expect it to be 64
    // bytes long.
    MeldBody meld_body(std::int32_t tile = 40) const
    {
        return MeldBody({ { 101, 3, 12, 1 }, 2, tile, { 41, 42, 43 }, 0 });
    }
    // One tile is carried, yet the finished body is expected to be 108 bytes. `tiles` ends with
    // this function, so the returned DiscardBody must hold the number itself and not refer to the
    // array.
    DiscardBody discard_body(std::int32_t tile = 7) const
    {
        const std::int32_t tiles[] = { tile };
        return DiscardBody({ { 101, 3, 12, 1 }, 0, 1, 101, "m", 1, tiles });
    }

    client_test::TestFolders m_folders;
    tabletest::RecordingLog m_log;
    MJTestApp m_app;
    // Must stay below m_app, from which it is built: members are destroyed in reverse order, so
    // the app outlives its connection.
    ScriptedMJConnect m_connect { m_app };
};

} // namespace

TEST_F(MJConnectTest, GameRequestsWaitTenSecondsFrameworkRequestsKeepTheirOwn)
{
    for (int id : { 221080, 229000, 229025, 229080, 229405 }) {
        EXPECT_EQ(m_connect.GetRequestTimeout(id), 10) << id;
        // The qualified name bypasses virtual dispatch, so the 10 seconds are shown to come from
        // CMJGameConnect itself and not from an override in the scripted class.
        EXPECT_EQ(m_connect.CMJGameConnect::GetRequestTimeout(id), 10) << id;
    }
    // Three different values, none of them 10, show that the game's rule does not spill over to
    // the framework's ids.
    EXPECT_EQ(m_connect.GetRequestTimeout(201001), 15);
    EXPECT_EQ(m_connect.GetRequestTimeout(200110), 30);
    EXPECT_EQ(m_connect.GetRequestTimeout(201130), 5);
}

// A reconnect needs three things at once: a game id, a waiting call and a failed request. The rows
// vary them one by one: 229025 timed out while waiting gives one reconnect, 201140 with the same
// answer gives none, and neither does 229005 sent without waiting.
TEST_F(MJConnectTest, OnlyAFailedWaitingGameRequestReconnects)
{
    struct Case
    {
        int id;
        int wait;
        // Holds the result of the request, then the reply code, then the reply bytes. { 1, 210050,
        // {} } is thus a request that succeeded, whatever its code says.
        FrameworkAnswer answer;
        int result;
        int reconnects;
    } cases[] = {
        { 229025, 1, ScriptedMJConnect::TimedOut(), 0, 1 },
        { 221080, 1, ScriptedMJConnect::Disconnected(), 0, 1 },
        { 229405, 1, { 0, 0, {} }, 0, 1 },      // could not be sent
        { 229025, 1, { 1, 210050, {} }, 1, 0 }, // any answer is a success of the request
        { 229005, 0, { 0, 0, {} }, 0, 0 },      // not waiting: its real send result, no reconnect
        { 229005, 0, { 1, 0, {} }, 1, 0 },
        { 201140, 1, ScriptedMJConnect::TimedOut(), 0, 0 }, // framework ids never reconnect here
        { 201160, 0, { 0, 0, {} }, 0, 0 },
    };
    for (const Case& c : cases) {
        m_app.reconnects = 0;
        // Replacing the whole list keeps an answer left over from one row from reaching the next.
        m_connect.answers = { c.answer };
        std::string text;
        std::uint32_t size = 32;
        std::vector<std::uint8_t> body(32, 0);
        int code = 0;
        std::unique_ptr<std::uint8_t[]> data;
        EXPECT_EQ(m_connect.SendRequest(text, c.id, size, body.data(), code, data, c.wait), c.result) << c.id;
        EXPECT_EQ(m_app.reconnects, c.reconnects) << c.id << " wait " << c.wait;
    }
}

TEST_F(MJConnectTest, NonWaitingRequestsCarryTheirBodiesAndReportTheSendResult)
{
    std::string text = "stale";
    struct Case
    {
        const char* name;
        // The functions capture `text` by reference and run later in the loop, so each call sees
        // the "stale" value put back just before it.
        std::function<int()> send;
        int id;
        std::size_t size;
    } cases[] = {
        { "look ask", [&] { return m_connect.SendLookAtHandAsk(text); }, 221050, 32 },
        { "look answer", [&] { return m_connect.SendLookAtHandAnswer(text, 300, 1); }, 221052, 40 },
        { "pass",
          [&] {
              return m_connect.SendPass(text, PassBody({ 101, 3, 12, 1 }, 2, 40));
          },
          229005, 40 },
        { "chow claim", [&] { return m_connect.SendChowClaim(text, meld_body()); }, 229020, 64 },
        { "pong claim", [&] { return m_connect.SendPongClaim(text, meld_body()); }, 229010, 64 },
        { "discard report", [&] { return m_connect.SendDiscardNoWait(text, discard_body()); }, 221080, 108 },
        { "draw report",
          [&] {
              return m_connect.SendDrawNoWait(text, DrawBody({ 102, 3, 12, 2 }, 1, 101));
          },
          229000, 96 },
        { "status", [&] { return m_connect.SendPlayerStatus(text, 1); }, 229500, 32 },
        { "state", [&] { return m_connect.SendStateRequest(text); }, 229505, 32 },
    };
    for (const Case& c : cases) {
        m_connect.sent.clear();
        // Each function is called twice, the first time with a successful send and then with a
        // failed one, so both results are seen to come back unchanged as 1 and 0.
        m_connect.answers = { { 1, 0, {} }, { 0, 0, {} } };
        text = "stale";
        EXPECT_EQ(c.send(), 1) << c.name;
        // Old text in the caller's string must be gone even though nothing was received, or a
        // caller could show the message of an earlier request.
        EXPECT_TRUE(text.empty()) << c.name;
        EXPECT_EQ(c.send(), 0) << c.name;
        // The failed second call is listed too, since `sent` records attempts. ASSERT is used
        // because the next lines read the first element.
        ASSERT_EQ(m_connect.sent.size(), 2u) << c.name;
        EXPECT_EQ(m_connect.sent[0].id, c.id) << c.name;
        EXPECT_EQ(m_connect.sent[0].wait, 0) << c.name;
        EXPECT_EQ(m_connect.sent[0].body.size(), c.size) << c.name;
    }
    // Every function above failed once, so a zero here proves that a failed send without waiting
    // does not start a reconnect.
    EXPECT_EQ(m_app.reconnects, 0);
    EXPECT_TRUE(m_app.logged.empty());
}

TEST_F(MJConnectTest, LookAndStatusBodiesCarryTheOwnHeadAndTheirValue)
{
    std::string text;
    m_connect.SendLookAtHandAnswer(text, 300, 1);
    m_connect.SendPlayerStatus(text, 6);
    m_connect.SendTableStalled(text);
    m_connect.SendLookAtHandAsk(text);
    ASSERT_EQ(m_connect.sent.size(), 4u);
    // The index follows the order of the calls above: answer 0, status 1, stalled 2, ask 3. The
    // second argument of le_ints is the full size in bytes, so four integers (16 bytes) are padded
    // to 32.
    EXPECT_EQ(m_connect.sent[3].body, client_test::le_ints({ 101, 3, 12, 1 }, 32));
    EXPECT_EQ(m_connect.sent[0].body, client_test::le_ints({ 101, 3, 12, 1, 300, 1 }, 40));
    EXPECT_EQ(m_connect.sent[1].body, client_test::le_ints({ 101, 3, 12, 1, 6 }, 32));
    EXPECT_EQ(m_connect.sent[2].id, 229405);
    // Unlike the look and status requests, the stalled report waits for its answer and so falls
    // under the reconnect rule.
    EXPECT_EQ(m_connect.sent[2].wait, 1);
    EXPECT_EQ(m_connect.sent[2].body, client_test::le_ints({ 101, 3, 12, 1 }, 32));
}

// One waiting operation, its framework answer and what the caller then sees.
struct WaitingCase
{
    const char* name;
    FrameworkAnswer answer;
    // What the operation returns. For most operations this is 1 or 0, but SendWin returns the
    // reply code itself, so its done case expects 10.
    int result;
    int code;   // the caller's code afterwards (preset 77)
    int logged; // the echo id in the message log, 0 none
    int reconnects;
};

// Runs `send` (which gets the caller's code variable) once per case.
void run_waiting(MJTestApp& app, ScriptedMJConnect& connect, std::span<const WaitingCase> cases,
                 const std::function<int(int&)>& send)
{
    for (const WaitingCase& c : cases) {
        app.logged.clear();
        app.reconnects = 0;
        connect.answers = { c.answer };
        // No scripted answer carries 77, so finding it afterwards means the operation left the
        // caller's code alone.
        int code = 77;
        EXPECT_EQ(send(code), c.result) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(app.logged.empty() ? 0 : app.logged[0].id, c.logged) << c.name;
        EXPECT_EQ(app.reconnects, c.reconnects) << c.name;
        // Waiting is checked for every case because the reconnects expected in the tables depend
        // on it.
        EXPECT_EQ(connect.sent.back().wait, 1) << c.name;
    }
}

// Code 210050 shows the two levels of success: the request was answered, so the code is stored,
// but the pong is not done, so the result is 0 and no echo is logged. After a time-out the code
// keeps its 77.
TEST_F(MJConnectTest, PongStoresItsCodeOnlyWhenTheRequestSucceeded)
{
    const WaitingCase cases[] = {
        { "done", { 1, 10, {} }, 1, 10, 229185, 0 },
        { "waits for others", { 1, 210050, {} }, 0, 210050, 0, 0 },
        { "timed out", ScriptedMJConnect::TimedOut(), 0, 77, 0, 1 },
    };
    std::string text;
    run_waiting(m_app, m_connect, cases,
                [&](int& code) { return m_connect.SendPong(text, meld_body(), code); });
    EXPECT_EQ(m_connect.sent.back().id, 229025);
}

// Differs from the pong in the failure rows: the code is overwritten there as well, with 1030 for
// a time-out, 1031 for no connection and 0 for a request that was not sent.
TEST_F(MJConnectTest, ChowStoresItsCodeAlsoWhenTheRequestFails)
{
    const WaitingCase cases[] = {
        { "done", { 1, 10, {} }, 1, 10, 229190, 0 },
        { "timed out", ScriptedMJConnect::TimedOut(), 0, 1030, 0, 1 },
        { "no connection", ScriptedMJConnect::Disconnected(), 0, 1031, 0, 1 },
        { "not sent", { 0, 0, {} }, 0, 0, 0, 1 },
    };
    std::string text;
    run_waiting(m_app, m_connect, cases,
                [&](int& code) { return m_connect.SendChow(text, meld_body(), code); });
    EXPECT_EQ(m_connect.sent.back().id, 229030);
}

TEST_F(MJConnectTest, WinAnswersTheReplyCodeAndLogsOnlyADoneWin)
{
    const WinBody body({ { 101, 3, 12, 1 }, 1, 40, body_kind::kWinSelfDrawn, 0 });
    const WaitingCase cases[] = {
        { "done", { 1, 10, {} }, 10, 77, 229080, 0 },
        { "waits for others", { 1, 210050, {} }, 210050, 77, 0, 0 },
        { "timed out", ScriptedMJConnect::TimedOut(), 0, 77, 0, 1 },
    };
    std::string text;
    // SendWin has no code parameter, so the lambda ignores its own and 77 stays in every row. The
    // reply code arrives as the result, and a time-out gives 0.
    run_waiting(m_app, m_connect, cases, [&](int&) { return m_connect.SendWin(text, body); });
    EXPECT_EQ(m_connect.sent.back().body.size(), 48u);
}

// The preset tile 99 separates two kinds of failure. It survives when the kong is not done (210050
// or no connection), but turns into -1 when code 10 comes with a reply that is too short or out of
// range. An empty wall also gives -1, yet with result 1, so callers must look at both values.
TEST_F(MJConnectTest, KongActionsTakeTheirTileReplyAndAlwaysStoreTheCode)
{
    struct Case
    {
        const char* name;
        int id;
        FrameworkAnswer answer;
        int result;
        int code;
        std::int32_t tile; // reply tile afterwards (preset 99)
    } cases[] = {
        { "kong", 229045, { 1, 10, tile_reply(17, 60, 8) }, 1, 10, 17 },
        { "concealed kong, wall empty", 229047, { 1, 10, tile_reply(-1, -1) }, 1, 10, -1 },
        { "added kong waits", 229049, { 1, 210050, tile_reply(17, 60) }, 0, 210050, 99 },
        { "short reply", 229045, { 1, 10, std::vector<std::uint8_t>(20, 0) }, 0, 10, -1 },
        { "no face", 229045, { 1, 10, tile_reply(152, 60) }, 0, 10, -1 },
        { "off the wall", 229045, { 1, 10, tile_reply(17, 136) }, 0, 10, -1 },
        { "no connection", 229049, ScriptedMJConnect::Disconnected(), 0, 1031, 99 },
    };
    for (const Case& c : cases) {
        m_connect.answers = { c.answer };
        std::string text;
        TileReply reply { 99, 5, 0 };
        int code = 77;
        EXPECT_EQ(m_connect.SendKongAction(text, c.id, meld_body(), reply, code), c.result) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(reply.tile, c.tile) << c.name;
        EXPECT_EQ(m_connect.sent.back().id, c.id) << c.name;
    }
    TileReply reply;
    std::string text;
    int code = 0;
    const std::size_t sent = m_connect.sent.size();
    // 229015 is a real request, the kong claim, but not one of the three actions, so it must be
    // refused before anything goes out.
    EXPECT_EQ(m_connect.SendKongAction(text, 229015, meld_body(), reply, code), 0);
    EXPECT_EQ(m_connect.sent.size(), sent) << "not a kong action: nothing is sent";
    EXPECT_TRUE(m_log.Mentions("229015"));
    // Covers the whole table as well: even a kong that was done logs no echo, in contrast to pong
    // and chow.
    EXPECT_TRUE(m_app.logged.empty());
}

// Both operations must treat the reply alike, so each row runs twice. Code 229101 and a short
// reply set the tile to -1 but leave 5 and 3 in the other fields; another code or a time-out
// leaves all three untouched.
TEST_F(MJConnectTest, DrawAndFlowerGiveTheirTileOrNoneAndLogTheirEcho)
{
    struct Case
    {
        const char* name;
        FrameworkAnswer answer;
        int result;
        TileReply reply; // afterwards (preset 99, 5, 3)
        bool logged;
    } cases[] = {
        { "done", { 1, 10, tile_reply(33, 70, 8) }, 1, { 33, 70, 8 }, true },
        { "no tile left", { 1, 229101, {} }, 0, { -1, 5, 3 }, false },
        { "other code", { 1, 1010, {} }, 0, { 99, 5, 3 }, false },
        { "short reply", { 1, 10, {} }, 0, { -1, 5, 3 }, false },
        { "timed out", ScriptedMJConnect::TimedOut(), 0, { 99, 5, 3 }, false },
    };
    const DrawBody draw({ 101, 3, 12, 1 }, 1, 101);
    const FlowerBody flower({ 101, 3, 12, 1 }, 140);
    for (const Case& c : cases) {
        for (int echo : { 229160, 229210 }) {
            m_app.logged.clear();
            m_connect.answers = { c.answer };
            std::string text;
            TileReply reply { 99, 5, 3 };
            // The expected echo id also selects the operation: 229160 for the draw, 229210 for the
            // flower.
            const int result = echo == 229160 ? m_connect.SendDraw(text, draw, reply)
                                              : m_connect.SendFlower(text, flower, reply);
            EXPECT_EQ(result, c.result) << c.name << " " << echo;
            EXPECT_EQ(reply.tile, c.reply.tile) << c.name << " " << echo;
            EXPECT_EQ(reply.wall_position, c.reply.wall_position) << c.name << " " << echo;
            EXPECT_EQ(reply.value, c.reply.value) << c.name << " " << echo;
            ASSERT_EQ(m_app.logged.size(), c.logged ? 1u : 0u) << c.name << " " << echo;
            if (c.logged) {
                EXPECT_EQ(m_app.logged[0].id, echo);
                // The echo carries the body of the request that was sent, not that of the reply.
                EXPECT_EQ(m_app.logged[0].body, m_connect.sent.back().body);
            }
        }
    }
}

TEST_F(MJConnectTest, DiscardLogsAnAcceptedDiscardAndTheCheckedOneAnswersItsCode)
{
    const DiscardBody body = discard_body(7);
    std::string text;
    // The answers are used in order, one for each call: code 10 makes SendDiscard return 1, code
    // 229450 makes it return 0 without an echo.
    m_connect.answers = { { 1, 10, {} }, { 1, 229450, {} } };
    EXPECT_EQ(m_connect.SendDiscard(text, body), 1);
    EXPECT_EQ(m_connect.SendDiscard(text, body), 0);
    ASSERT_EQ(m_app.logged.size(), 1u);
    EXPECT_EQ(m_app.logged[0].id, 221170);
    EXPECT_EQ(m_app.logged[0].body.size(), 108u);

    m_connect.answers = { { 1, 229450, {} }, { 1, 10, {} }, ScriptedMJConnect::TimedOut() };
    EXPECT_EQ(m_connect.SendDiscardChecked(text, body), 229450);
    EXPECT_EQ(m_connect.SendDiscardChecked(text, body), 10);
    // A time-out has no reply code to hand back, so the checked form returns 10100 and callers can
    // tell it from the server's answers.
    EXPECT_EQ(m_connect.SendDiscardChecked(text, body), 10100);
    EXPECT_EQ(m_app.reconnects, 1);
    // Runs over all five requests: the plain and the checked form differ in what they return, not
    // in what they send.
    for (const SentRequest& request : m_connect.sent) {
        EXPECT_EQ(request.id, 221080);
        EXPECT_EQ(request.wait, 1);
    }
}

TEST_F(MJConnectTest, KongClaimCopiesItsReplyOnlyWhenDone)
{
    std::vector<std::uint8_t> long_reply(48, 0xAB);
    std::vector<std::uint8_t> short_reply(8, 0xCD);
    m_connect.answers = { { 1, 10, long_reply }, { 1, 10, short_reply }, { 1, 210050, long_reply } };
    std::array<std::uint8_t, kKongClaimReplyBytes> reply {};
    std::string text;
    EXPECT_EQ(m_connect.SendKongClaim(text, meld_body(), reply), 1);
    EXPECT_EQ(reply[47], 0xAB);
    EXPECT_EQ(m_connect.SendKongClaim(text, meld_body(), reply), 1);
    EXPECT_EQ(reply[7], 0xCD);
    // The buffer still held 0xAB from the first reply. Without the zero fill, byte 8 would show
    // old data behind the eight new bytes.
    EXPECT_EQ(reply[8], 0) << "a short reply is zero-filled";
    // A new pattern makes a copy visible: the last answer brings a full reply, but its code 210050
    // means the claim is not done, so the buffer must stay as it is.
    reply.fill(0x11);
    EXPECT_EQ(m_connect.SendKongClaim(text, meld_body(), reply), 0);
    EXPECT_EQ(reply[0], 0x11);
    EXPECT_EQ(m_connect.sent.back().id, 229015);
}
