// The server connection: request bodies byte for byte, the reply handling of each operation
// with scripted replies, and the real wire against the test game server (direct connect,
// greeting, version answers, time-out, lost connection, enter game).
#include "../net/LoopbackPeers.h"
#include "ConnectFixture.h"
#include "client/core/MachineId.h"

#include <gtest/gtest.h>
#include <system_error>

using namespace client;
using namespace client_test;

namespace {

// Checks the server connection at two levels. The ConnectBodies tests use a scripted connection:
// requests are recorded in `sent` and answered from `replies`, so that bodies and reply handling
// can be compared exactly. The ServerConnection tests talk to a server process, which is told by
// text commands how to answer and reports what it receives as text lines. Both levels work on the
// fixture's m_app, from whose table values the requests are built and into which the enter-game
// data is stored. The last fixture makes the creation of the socket thread fail.
class ConnectBodies : public AppAtTableTest<ScriptedConnect>
{
protected:
    void SetUp() override
    {
        AppAtTableTest::SetUp();
        // The app must be seated before a request is built: the bodies take their values from it.
        // With four_seats the own user is 101, in chair 1.
        ASSERT_TRUE(seat_app(m_app, four_seats()));
    }
};

} // namespace

TEST(ConnectTables, TimeOutsAndReplyTexts)
{
    ShortTimeoutConnect plain;
    // The qualified name calls CGameConnect's own version without virtual dispatch, so an override
    // in the test class cannot change the result.
    EXPECT_EQ(plain.CGameConnect::GetRequestTimeout(200110), 30);
    EXPECT_EQ(plain.CGameConnect::GetRequestTimeout(201001), 15);
    EXPECT_EQ(plain.CGameConnect::GetRequestTimeout(201130), 5);
    EXPECT_EQ(plain.CGameConnect::GetRequestTimeout(201140), 10);
    EXPECT_EQ(plain.CGameConnect::GetRequestTimeout(229999), 10);

    const std::pair<int, const char*> texts[] = {
        { 1000, "对象不存在。" },
        { 1001, "对象已存在。" },
        { 1010, "请求处理失败。" },
        { 10000, "不支持的请求。" },
        { 210008, "用户认证失败。" },
        { 210010, "游戏还没有准备好,请稍候再旁观。" },
        { 210020, "没有空余的旁观位置。" },
        { 210060, "进入游戏失败，请重新开始。" },
        { 210070, "进入游戏失败，请重新开始。" },
    };
    // The text starts as "before", so a code that left it untouched would fail the comparison.
    for (const auto& [code, text] : texts) {
        std::string out = "before";
        plain.GetReplyErrorText(out, code);
        EXPECT_EQ(out, text) << code;
    }
    // A code without a text of its own leaves the caller's string as it was. Here it is 200500,
    // the code with which entering the game succeeds.
    std::string kept = "before";
    plain.GetReplyErrorText(kept, 200500);
    EXPECT_EQ(kept, "before");
}

TEST_F(ConnectBodies, EnterGameBodyCarriesTheOwnRecordAndTheTableValues)
{
    m_app.quick_catch = 1;
    std::string text;
    // A scripted reply holds the result of the send, the reply code and the reply data. This one
    // is a success without data, which is enough to make EnterGame return 1.
    m_connect.replies.push_back({ 1, 200500, {} });
    ASSERT_EQ(m_connect.EnterGame(text), 1);
    ASSERT_EQ(m_connect.sent.size(), 1u);
    const SentRequest& request = m_connect.sent[0];
    EXPECT_EQ(request.id, 200110);
    EXPECT_EQ(request.wait, 1);
    ASSERT_EQ(request.body.size(), 208u);
    const auto& b = request.body;
    EXPECT_EQ(le_at(b, 0), 101);
    EXPECT_EQ(le_at(b, 4), 0x40);
    EXPECT_EQ(le_at(b, 8), 7);
    EXPECT_EQ(le_at(b, 12), 3);
    EXPECT_EQ(le_at(b, 16), 12);
    EXPECT_EQ(le_at(b, 20), 1);
    // The machine id starts at byte 24 and is read up to its first zero. Byte 55 must be zero, so
    // the id with its end fits in the 32 bytes before the next value at 56.
    const std::string machine(reinterpret_cast<const char*>(&b[24]));
    EXPECT_EQ(machine, GetMachineId());
    EXPECT_EQ(b[55], 0);
    EXPECT_EQ(le_at(b, 56), 0);
    EXPECT_EQ(le_at(b, 60), 1500);
    EXPECT_EQ(le_at(b, 64), 20000);
    EXPECT_EQ(le_at(b, 68), 4);
    EXPECT_EQ(le_at(b, 72), 1);
    EXPECT_EQ(le_at(b, 76), 0x0104);
    // Six values lie at bytes 80 to 103 in this order, which is not ascending: 296 at 80, 292 at
    // 84, 304 at 88. Swapping the first two would change the wire format.
    const int expected_values[] = { 296, 292, 304, 308, 312, 316 };
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(le_at(b, 80 + 4 * i), expected_values[i]) << i;
    // The remaining 104 bytes, from 104 to 207, must be sent as zeros.
    EXPECT_TRUE(std::all_of(b.begin() + 104, b.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST_F(ConnectBodies, SmallRequestBodies)
{
    ASSERT_EQ(m_connect.SendLeaveGame(102, 2), 1);
    ASSERT_EQ(m_connect.SendLeaveGame(101, 1), 1);
    ASSERT_EQ(m_connect.SendCallPlayer(103), 1);
    // User 999 is not at the table, yet the call is still sent and reports success; only the chair
    // in its body differs.
    ASSERT_EQ(m_connect.SendCallPlayer(999), 1);
    ASSERT_EQ(m_connect.Send201180(77), 1);
    std::string text = "old";
    ASSERT_EQ(m_connect.SendStartGame(text), 1);
    EXPECT_EQ(text, "");
    ASSERT_EQ(m_connect.sent.size(), 6u);
    // None of these requests waits for a reply, so a result of 1 says only that the request was
    // sent.
    for (const SentRequest& r : m_connect.sent)
        EXPECT_EQ(r.wait, 0) << r.id;

    const auto& other = m_connect.sent[0];
    EXPECT_EQ(other.id, 201120);
    ASSERT_EQ(other.body.size(), 96u);
    // Eight integers fill the first 32 bytes. The one at byte 16 is 1 because user 102 is not the
    // own user, and the last one, at byte 28, is the own user 101.
    EXPECT_EQ(le_ints({ 102, 3, 12, 2, 1, 12, 1, 101 }),
              std::vector<std::uint8_t>(other.body.begin(), other.body.begin() + 32));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&other.body[32])), GetMachineId());
    EXPECT_EQ(le_at(m_connect.sent[1].body, 16), 0); // the own user: not another one

    const auto& call = m_connect.sent[2];
    EXPECT_EQ(call.id, 201200);
    // The second argument of le_ints is the length of the whole body: six integers take 24 of the
    // 40 bytes. Comparing the whole vector therefore checks the length and the tail as well.
    EXPECT_EQ(call.body, le_ints({ 101, 3, 12, 1, 103, 3 }, 40));
    EXPECT_EQ(le_at(m_connect.sent[3].body, 20), -1); // not at the table
    EXPECT_EQ(m_connect.sent[4].id, 201180);
    EXPECT_EQ(m_connect.sent[4].body, le_ints({ 101, 3, 12, 1, 77 }, 36));
    EXPECT_EQ(m_connect.sent[5].id, 201160);
    EXPECT_EQ(m_connect.sent[5].body, le_ints({ 101, 3, 12, 1 }, 32));
}

TEST_F(ConnectBodies, ChatTextIsCutAt61BytesOnACharacterBoundary)
{
    struct Case
    {
        std::string text;
        std::string sent;
    };
    const std::string hundred(100, 'a');
    // 60 ASCII bytes and a double-byte character that would end at byte 62: it is left out.
    const std::string split = std::string(60, 'b') + "中文";
    // The last two cases stand on both sides of the limit: 59 bytes and a double-byte character
    // end at 61 and are sent whole, while 60 bytes and such a character would need 62 and lose the
    // character.
    const Case cases[] = {
        { "你好", "你好" },
        { hundred, std::string(61, 'a') },
        { split, std::string(60, 'b') },
        { std::string(59, 'c') + "中", std::string(59, 'c') + "中" },
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that sent[0] is the request of this case and not of the one
        // before.
        m_connect.sent.clear();
        ASSERT_EQ(m_connect.SendChat(c.text), 1);
        ASSERT_EQ(m_connect.sent.size(), 1u);
        const auto& body = m_connect.sent[0].body;
        EXPECT_EQ(m_connect.sent[0].id, 201210);
        ASSERT_EQ(body.size(), 128u);
        EXPECT_EQ(std::vector<std::uint8_t>(body.begin(), body.begin() + 16), le_ints({ 101, 3, 12, 1 }));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[16])), GetMachineId());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[48])), c.sent);
        // What follows the text must be zero up to byte 127. This shows that no half of a cut
        // character stays behind: for the split case the zeros start at 48 + 60 = 108.
        EXPECT_TRUE(std::all_of(body.begin() + 48 + static_cast<std::ptrdiff_t>(c.sent.size()), body.end(),
                                [](std::uint8_t v) { return v == 0; }));
    }
}

TEST_F(ConnectBodies, EnterGameRepliesDecideTheTableData)
{
    struct Case
    {
        const char* name;
        int look_on;
        ScriptedReply reply;
        int result;
        int has_table_data;
        bool stored;
        const char* text;
    };
    const std::vector<std::uint8_t> data = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // One byte more than the 64 that the table data block holds.
    const std::vector<std::uint8_t> too_long(65, 9);
    // The flag and the stored bytes are separate results: an onlooker's data is stored but the
    // flag stays 0, while a seated player gets 1 with data and 0 without. Data that is too long
    // does not fail the entry; it counts as no data. When the entry fails, the flag is not
    // touched.
    const Case cases[] = {
        { "seated with data", 0, { 1, 200500, data }, 1, 1, true, "" },
        { "seated without data", 0, { 1, 200500, {} }, 1, 0, false, "" },
        { "onlooker with data", 1, { 1, 200500, data }, 1, 0, true, "" },
        { "data longer than the block", 0, { 1, 200500, too_long }, 1, 0, false, "" },
        { "no place to watch", 1, { 1, 210020, {} }, 0, -1, false, "没有空余的旁观位置。" },
        { "unknown code keeps the text", 0, { 1, 4242, {} }, 0, -1, false, "" },
        { "send failed", 0, { 0, 0, {} }, 0, -1, false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TableDescription table = c.look_on ? four_seats_as_onlooker() : four_seats();
        ASSERT_TRUE(seat_app(m_app, table));
        // -1 is neither of the values that a successful entry sets, so a flag left alone can be
        // told from one set to 0. The 0xEE filling does the same for the data block.
        m_app.SetHasTableData(-1);
        std::fill(m_app.table_data.begin(), m_app.table_data.end(), 0xEE);
        m_connect.replies = { c.reply };
        std::string text;
        EXPECT_EQ(m_connect.EnterGame(text), c.result);
        EXPECT_EQ(m_app.HasTableData(), c.has_table_data);
        EXPECT_EQ(text, c.text);
        if (c.stored)
            EXPECT_TRUE(std::equal(data.begin(), data.end(), m_app.table_data.begin()));
        else
            EXPECT_EQ(m_app.table_data[0], 0xEE);
    }
}

TEST_F(ConnectBodies, EnterGameWithoutTheOwnRecordSendsNothing)
{
    TableDescription table = four_seats();
    table.seats[1].user_id = 0; // chair 1 empty: the own record is missing
    table.own_user = 555;
    m_app.SetCommandLine(hand_over_line(table));
    ASSERT_TRUE(m_app.ParseCommandLine());
    EnterGameBody body;
    // Without an own record the fill reports 0 and leaves the body all zero, with no values from
    // the table half written into it.
    EXPECT_EQ(m_connect.FillEnterGame(body), 0);
    EXPECT_TRUE(std::all_of(body.bytes().begin(), body.bytes().end(), [](std::uint8_t v) { return v == 0; }));
    std::string text;
    EXPECT_EQ(m_connect.EnterGame(text), 0);
    // The same text as for reply code 1000, here given without any request being sent.
    EXPECT_EQ(text, "对象不存在。");
    EXPECT_TRUE(m_connect.sent.empty());
}

TEST_F(ConnectBodies, QueryAndGameDataReplies)
{
    // Only code 210030 means a running game. Another code and a failed send both give 0, so the
    // caller cannot tell these two apart.
    m_connect.replies = { { 1, 210030, {} }, { 1, 0, {} }, { 0, 0, {} } };
    EXPECT_EQ(m_connect.QueryGameRunning(), 1);
    EXPECT_EQ(m_connect.QueryGameRunning(), 0);
    EXPECT_EQ(m_connect.QueryGameRunning(), 0);
    EXPECT_EQ(m_connect.sent.at(0).id, 201130);
    EXPECT_EQ(m_connect.sent.at(0).body, le_ints({ 101, 3, 12, 1 }, 32));

    // Exactly the size of the block, the longest data that is accepted; the last reply below has
    // 65 bytes and is refused.
    const std::vector<std::uint8_t> data(64, 0x42);
    m_connect.replies = {
        { 1, 10, data }, { 1, 10, {} }, { 1, 1000, data }, { 1, 10, std::vector<std::uint8_t>(65, 1) }
    };
    EXPECT_EQ(m_connect.RequestGameData(), 1);
    EXPECT_EQ(m_app.table_data, data);
    // Zeroed after the successful request, so that a copy made by one of the three refused replies
    // would show in the comparison at the end.
    std::fill(m_app.table_data.begin(), m_app.table_data.end(), 0);
    EXPECT_EQ(m_connect.RequestGameData(), 0); // code 10 without data
    EXPECT_EQ(m_connect.RequestGameData(), 0); // another code
    EXPECT_EQ(m_connect.RequestGameData(), 0); // longer than the block: refused
    EXPECT_EQ(m_app.table_data, std::vector<std::uint8_t>(64, 0));
    EXPECT_EQ(m_connect.sent.back().id, 201140);
}

TEST_F(ConnectBodies, ProxySettingsComeFromTheLobbyIni)
{
    const auto ini = m_folders.root() / "ViruZida.ini";
    ShortTimeoutConnect connect;
    connect.ReadProxySettings(ini.string()); // no file: the defaults
    EXPECT_EQ(connect.proxy_settings().use, 0);
    EXPECT_EQ(connect.proxy_settings().port, 1080);
    EXPECT_EQ(connect.proxy_settings().kind, 3);
    EXPECT_EQ(connect.GetProxyHost(), "");
    // The host holds double-byte characters and must come back unchanged. The password of 40
    // characters is longer than the settings keep: its first 31 remain.
    std::ofstream(ini) << "[PROXY]\r\nNeed=1\r\nHost=代理.example\r\nPort=3128\r\nSock=4\r\nUser=quli\r\npwd="
                       << std::string(40, 'p') << "\r\n";
    connect.ReadProxySettings(ini.string());
    EXPECT_EQ(connect.proxy_settings().use, 1);
    EXPECT_EQ(connect.proxy_settings().port, 3128);
    EXPECT_EQ(connect.proxy_settings().kind, 4);
    EXPECT_EQ(connect.GetProxyHost(), "代理.example");
    EXPECT_EQ(connect.proxy_settings().user, "quli");
    EXPECT_EQ(connect.proxy_settings().password, std::string(31, 'p'));
}

// Against the test game server, as a real process.
namespace {

class ServerConnection : public ServerTableTest
{
protected:
    void SetUp() override
    {
        ServerTableTest::SetUp();
        // No such file is written, so the defaults apply: no proxy, and the connection goes
        // directly to the server.
        m_connect.ReadProxySettings((m_folders.root() / "none.ini").string());
    }

    bool connect()
    {
        int proxy_failed = 0;
        int result = m_connect.Connect("", "127.0.0.1", m_server->port(), proxy_failed);
        EXPECT_EQ(proxy_failed, 0);
        // Connect can return before the server has read the greeting, so success also requires the
        // server to report it. Later checks on the server's lines rely on this order.
        return result == 1 && !m_server->wait_for("greeting ", 5000).empty();
    }
};

} // namespace

TEST_F(ServerConnection, ConnectsDirectlyGreetsAndPassesTheVersionCheck)
{
    ASSERT_TRUE(connect());
    // The greeting is the third line the server has printed; the 1 in it is the connection's
    // number, which its request lines carry too.
    EXPECT_EQ(m_server->lines().at(2), "greeting 1 Hello! Game Channel.");
    EXPECT_EQ(m_connect.host(), "127.0.0.1");
    EXPECT_EQ(m_connect.port(), m_server->port());
    std::string text;
    int major = 0, minor = 0;
    EXPECT_EQ(m_connect.CheckVersion(text, major, minor), 1);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(m_server->wait_for("request 1 201001 ", 2000).empty());
    EXPECT_GT(m_connect.GetConnId(), 0);
}

TEST_F(ServerConnection, VersionAnswersWithTheirTexts)
{
    ASSERT_TRUE(connect());
    struct Case
    {
        std::vector<std::uint8_t> reply;
        int result;
        const char* text;
        int major;
        int minor;
    };
    // Major 2 with minor 0 is accepted. A higher minor asks for an update and returns only the
    // minor, a higher major demands a new program and returns the major, and a lower major or a
    // negative minor counts as a server being updated. The reply must have 28 bytes: with 27 the
    // same accepted numbers are refused.
    const Case cases[] = {
        { le_ints({ 2, 0 }, 28), 1, "", 0, 0 },
        { le_ints({ 2, 1 }, 28), 0, "您的游戏程序需要更新。", 0, 1 },
        { le_ints({ 3, 0 }, 28), 0, "您的游戏程序太旧了,必须下载新的程序才能玩游戏。", 3, 0 },
        { le_ints({ 1, 5 }, 28), 0, "服务正在更新中，请稍候再试。", 0, 0 },
        { le_ints({ 2, -1 }, 28), 0, "服务正在更新中，请稍候再试。", 0, 0 },
        { le_ints({ 2, 0 }, 27), 0, "服务器繁忙，请稍候再试。", 0, 0 }, // short: refused
        { {}, 0, "服务器繁忙，请稍候再试。", 0, 0 },                    // no data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex_of(c.reply));
        // Each command replaces the server's answer to 201001, so all cases run over the one
        // connection.
        ASSERT_TRUE(m_server->command("reply 201001 10 " + hex_of(c.reply)));
        std::string text;
        int major = 0, minor = 0;
        EXPECT_EQ(m_connect.CheckVersion(text, major, minor), c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
}

TEST_F(ServerConnection, TimeOutGives1030AndALostConnection1031)
{
    ASSERT_TRUE(connect());
    // One second instead of the request's usual limit keeps the wait for the missing reply short.
    m_connect.timeout_s = 1;
    ASSERT_TRUE(m_server->command("noreply 201130"));
    std::string text = "before";
    std::uint32_t size = 0;
    int code = 0;
    std::unique_ptr<std::uint8_t[]> data;
    EXPECT_EQ(m_connect.SendRequest(text, 201130, size, nullptr, code, data, 1), 0);
    EXPECT_EQ(code, 1030);
    EXPECT_EQ(text, "请求处理超时。");
    // This sends the same request 201130, which the server still leaves unanswered; the time-out
    // comes back as a plain 0.
    EXPECT_EQ(m_connect.QueryGameRunning(), 0);

    // Without waiting: success, and nothing of a reply.
    text = "kept";
    // Code and size start with values other than zero to show that a request without waiting
    // resets them. The size works both ways: it goes in as the length of the body, 3, and comes
    // out as the length of the reply, 0.
    code = 5;
    size = 3;
    const std::uint8_t body[3] = { 1, 2, 3 };
    EXPECT_EQ(m_connect.SendRequest(text, 201180, size, body, code, data, 0), 1);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(m_server->wait_for("request 1 201180 ", 2000).empty());

    // The server closes: the owner hears of it, the frame disconnects, requests then find no
    // connection.
    ASSERT_TRUE(m_server->command("close"));
    // The notice arrives from outside this thread's calls, so the test waits up to three seconds
    // for it. It carries the connection's id, by which the owner can tell which connection was
    // lost.
    auto notices = m_owner.wait(1, 3000);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].id, 1);
    EXPECT_EQ(notices[0].block.connection_id, m_connect.GetConnId());
    m_connect.Disconnect();
    EXPECT_EQ(m_connect.IsConnected(), 0);
    text.clear();
    EXPECT_EQ(m_connect.SendRequest(text, 201130, size, nullptr, code, data, 1), 0);
    EXPECT_EQ(code, 1031);
    EXPECT_EQ(text, "与服务器连接已经断开。");
    // A request that does not wait for a reply fails as well once the connection is gone.
    EXPECT_EQ(m_connect.SendChat("hello"), 0);
}

TEST_F(ServerConnection, EntersTheGameWithAndWithoutData)
{
    ASSERT_TRUE(connect());
    const std::vector<std::uint8_t> data = { 9, 8, 7, 6, 5, 4, 3, 2, 1 };
    ASSERT_TRUE(m_server->command("reply 200110 200500 " + hex_of(data)));
    std::string text;
    ASSERT_EQ(m_connect.EnterGame(text), 1);
    EXPECT_EQ(m_app.HasTableData(), 1);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), m_app.table_data.begin()));
    EXPECT_FALSE(m_server->wait_for("request 1 200110 ", 2000).empty());
    // The last field of the server's request line is the length of the body, here the 208 bytes of
    // an enter-game request.
    EXPECT_NE(m_server->lines().back().find(" 208"), std::string::npos);

    // The dash stands for a reply without data. The flag was 1 after the first entry, so this
    // shows that each entry sets it anew.
    ASSERT_TRUE(m_server->command("reply 200110 200500 -"));
    ASSERT_EQ(m_connect.EnterGame(text), 1);
    EXPECT_EQ(m_app.HasTableData(), 0);

    ASSERT_TRUE(m_server->command("reply 200110 210060 -"));
    EXPECT_EQ(m_connect.EnterGame(text), 0);
    EXPECT_EQ(text, "进入游戏失败，请重新开始。");

    // A chat line reaches the server whole.
    ASSERT_EQ(m_connect.SendChat("大家好"), 1);
    std::string line = m_server->wait_for("request 1 201210 ", 2000);
    // Only the length is compared: 16 bytes of integers, 32 for the machine id and 80 for the text
    // make 128.
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), "128");
}

TEST_F(ServerConnection, ANonListeningServerFailsWithoutTheProxyFlag)
{
    int port = 0;
    // Listening first gives a port that was really available; after the close below, connecting to
    // it is refused.
    int fd = nettest::listen_loopback(port);
    ::close(fd); // nothing listens there now
    int proxy_failed = 0;
    EXPECT_EQ(m_connect.Connect("", "127.0.0.1", port, proxy_failed), 0);
    // The failure is the server's and no proxy is in use, so the flag stays 0. With a proxy that
    // cannot be reached it would be 1.
    EXPECT_EQ(proxy_failed, 0);
    EXPECT_EQ(m_connect.IsConnected(), 0);
}

namespace {

// A connection whose socket thread the system cannot give.
class NoSocketThreadConnect : public ShortTimeoutConnect
{
protected:
    std::thread make_socket_thread() override
    {
        // The same exception type that the std::thread constructor throws when the system has no
        // resources for another thread, so the connect code meets the failure in its real form.
        throw std::system_error(EAGAIN, std::generic_category(), "thread creation refused");
    }
};

class ServerWithoutSocketThread : public ServerTableTestOf<NoSocketThreadConnect>
{
protected:
    void SetUp() override
    {
        ServerTableTestOf::SetUp();
        // A direct connection to a server that is listening, so the refused thread is the only
        // thing that can stop it.
        m_connect.ReadProxySettings((m_folders.root() / "none.ini").string());
    }
};

} // namespace

// The connect step runs on a helper thread: a socket thread that cannot be made must come back as
// a connection not made (the cannot-connect text), not end the program.
TEST_F(ServerWithoutSocketThread, ASocketThreadThatCannotBeMadeIsAConnectionNotMade)
{
    int proxy_failed = 0;
    // An exception leaving the helper thread's function would end the process, so merely reaching
    // the checks below is part of the result.
    EXPECT_EQ(m_connect.Connect("", "127.0.0.1", m_server->port(), proxy_failed), 0);
    EXPECT_EQ(proxy_failed, 0);
    EXPECT_EQ(m_connect.IsConnected(), 0);
    // No connection id remains from the attempt, and the proxy flag above does not blame a proxy
    // for it.
    EXPECT_EQ(m_connect.GetConnId(), 0);
}
