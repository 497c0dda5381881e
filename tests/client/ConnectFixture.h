#pragma once
// An application at a table with a server connection, for tests of the connection and of what
// builds on it: the application holds a table data block, the connection can shorten its
// time-outs, and a scripted connection answers requests without a server while recording them.

#include "../net/NoticeOwner.h"
#include "../net/TestServerProcess.h"
#include "TableFixture.h"
#include "TestApp.h"
#include "client/CGameApp.h"
#include "client/CGameConnect.h"
#include "platform/KeyFile.h"

#include <cstring>
#include <deque>
#include <memory>

namespace client_test {

// A connection whose waiting requests time out after `timeout_s` seconds.
class ShortTimeoutConnect : public client::CGameConnect
{
public:
    ShortTimeoutConnect() : CGameConnect(nullptr, 0, 0, 0) {}
    int timeout_s { 2 };
    int GetRequestTimeout(int) override { return timeout_s; }
};

struct SentRequest
{
    int id { 0 };
    std::vector<std::uint8_t> body;
    int wait { 0 };
};

struct ScriptedReply
{
    int result { 1 };
    int code { 10 };
    std::vector<std::uint8_t> data;
};

// Records every request and answers from a queue of replies (default: success, code 10, no data).
class ScriptedConnect : public client::CGameConnect
{
public:
    ScriptedConnect() : CGameConnect(nullptr, 0, 0, 0) {}
    std::vector<SentRequest> sent;
    std::deque<ScriptedReply> replies;

    // Connected while it has a connection id (a disconnect clears it).
    int IsConnected() const override { return GetConnId() != 0; }

    int SendRequest(std::string& text, int request_id, std::uint32_t& size, const void* body, int& reply_code,
                    std::unique_ptr<std::uint8_t[]>& reply_data, int wait) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(body);
        sent.push_back({ request_id, std::vector<std::uint8_t>(bytes, bytes + (bytes ? size : 0)), wait });
        ScriptedReply reply;
        if (!replies.empty()) {
            reply = replies.front();
            replies.pop_front();
        }
        if (!reply.result)
            return 0;
        if (!wait) {
            size = 0;
            reply_code = 0;
            reply_data.reset();
            return 1;
        }
        size = static_cast<std::uint32_t>(reply.data.size());
        reply_code = reply.code;
        reply_data.reset();
        if (!reply.data.empty()) {
            reply_data = std::make_unique<std::uint8_t[]>(reply.data.size());
            std::memcpy(reply_data.get(), reply.data.data(), reply.data.size());
        }
        GetReplyErrorText(text, reply_code);
        return 1;
    }
};

class TableApp : public client::CGameApp
{
public:
    TableApp() : CGameApp("Quli", 21296, 2, 0) {}
    client::CGameConnect* connection { nullptr };
    std::vector<std::uint8_t> table_data = std::vector<std::uint8_t>(64, 0xEE);
    int quick_catch { 0 };
    std::filesystem::path program, data;

    using CGameApp::SetStandalone;
    client::CGameConnect* GetConnect() override { return connection; }
    std::span<std::uint8_t> GetTableConfigData() override { return table_data; }
    int IsQuickCatch() override { return quick_catch; }
    std::filesystem::path ProgramFolder() const override { return program; }
    std::filesystem::path DataFolder() const override { return data; }
};

inline std::string hex_of(const std::vector<std::uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return bytes.empty() ? "-" : out;
}

inline std::vector<std::uint8_t> le_ints(std::initializer_list<std::int32_t> values, std::size_t size = 0)
{
    std::vector<std::uint8_t> out;
    for (std::int32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    if (out.size() < size)
        out.resize(size, 0);
    return out;
}

inline std::int32_t le_at(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= std::uint32_t(bytes.at(at + i)) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// A table of four with the own user 101 at chair 1 and one onlooker.
inline TableDescription four_seats()
{
    TableDescription table;
    table.seats = { { 100, 0, 0, "东家" },
                    { 101, 1, 0, "自己", 1500, 20000, 4, 0x40 },
                    { 102, 2, 0, "西家" },
                    { 103, 3, 0, "北家" } };
    table.lookers = { { 300, 2, 1, "旁观" } };
    table.options = 0x0104;
    table.table_values[0] = 292;
    table.table_values[1] = 296;
    table.table_values[2] = 304;
    table.table_values[3] = 308;
    table.table_values[4] = 312;
    table.table_values[5] = 316;
    return table;
}

// The same table seen by its onlooker 300, who looks on at chair 2.
inline TableDescription four_seats_as_onlooker()
{
    TableDescription table = four_seats();
    table.own_user = 300;
    table.own_chair = 2;
    table.own_look_on = 1;
    return table;
}

// Hands the table over to `app` as the lobby would; false when the app refuses it.
inline bool seat_app(client::CGameApp& app, const TableDescription& table,
                     const std::string& host = "127.0.0.1", int port = 0)
{
    app.SetCommandLine(hand_over_line(table, 0, host, port));
    if (!app.ParseCommandLine())
        return false;
    auto game = platform::KeyFile::parse_hex_key(TestFolders::kGameKeyHex);
    app.SetGameKey(*game);
    return app.StoreTableInfo(snapshot_bytes(table));
}

// A test with the application at the table and a connection of type Connection.
template <typename Connection> class AppAtTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client_test::app();
        m_app.program = m_folders.program();
        m_app.data = m_folders.data();
        m_app.connection = &m_connect;
    }

    TestFolders m_folders;
    TableApp m_app;
    Connection m_connect;
};

// The same with the test game server running and the connection's cipher and notification
// owner set; the test connects.
template <typename Connection> class ServerTableTestOf : public AppAtTableTest<Connection>
{
protected:
    using AppAtTableTest<Connection>::m_app;
    using AppAtTableTest<Connection>::m_connect;
    using AppAtTableTest<Connection>::m_folders;

    void SetUp() override
    {
        AppAtTableTest<Connection>::SetUp();
        m_server = std::make_unique<nettest::TestServerProcess>(m_folders.keys().string());
        ASSERT_GT(m_server->port(), 0);
        ASSERT_TRUE(seat_app(m_app, four_seats(), "127.0.0.1", m_server->port()));
        ASSERT_EQ(m_connect.InitCipher(), 1);
        m_connect.SetNotifyThread(m_owner.handle());
    }
    void TearDown() override { m_connect.Disconnect(); }

    nettest::NoticeOwner m_owner;
    std::unique_ptr<nettest::TestServerProcess> m_server;
};
using ServerTableTest = ServerTableTestOf<ShortTimeoutConnect>;

} // namespace client_test
