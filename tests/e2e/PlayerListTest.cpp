// The player list in real processes: the test lobby starts the client with a table that has an
// empty chair and onlookers (the silver-first option on and off), the client connects to the test
// game server and enters the table, the server sends score updates, and a double click on a row
// reaches the lobby.
#include "../net/TestServerProcess.h"
#include "ClientFolders.h"
#include "LobbyProcess.h"
#include "ServerCommands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace std::chrono_literals;
using e2e::hex_ints;
using e2e::LobbyProcess;

namespace {

// One 52-byte score entry: user at 16, score at 24, silver at 28, level at 32, level text at 36.
std::string score_entry(int user, int score, int silver)
{
    return hex_ints({ 0, 0, 0, 0, user, 0, score, silver, 4 }, 36) + "b8dfcad6" /* GBK 高手 */ +
           std::string((52 - 36 - 4) * 2, '0');
}

class PlayerListE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = e2e::prepare_client_folders("quli-pl", m_keys.path());
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("QULI_TEST_DOUBLE_CLICK", "102", 1);
        m_server = std::make_unique<nettest::TestServerProcess>(m_keys.path());
        ASSERT_GT(m_server->port(), 0);
        ASSERT_TRUE(m_server->command("reply 200110 200500 -"));
    }
    void TearDown() override
    {
        if (m_lobby)
            m_lobby->command("vanish"); // the client's watchdog ends it
        m_lobby.reset();
        m_server.reset();
        std::filesystem::remove_all(m_dir);
    }

    // Starts the table: own user 101 at chair 1, chair 2 empty, two onlookers.
    void start(const char* options)
    {
        m_lobby = std::make_unique<LobbyProcess>(std::vector<std::string> {
            "--client", QULI_PANES_CLIENT, "--port", std::to_string(m_server->port()), "--user", "101",
            "--table", "12", "--chair", "1", "--seats", "4", "--onlookers", "2", "--options", options,
            "--empty-chair", "2" });
    }

    std::vector<std::string> next_rows()
    {
        std::vector<std::string> rows;
        for (;;) {
            const std::string line = m_lobby->wait_for("row");
            if (line.empty() || line == "rows end")
                return rows;
            rows.push_back(line);
        }
    }

    nettest::KeyFileFixture m_keys;
    std::filesystem::path m_dir;
    std::unique_ptr<nettest::TestServerProcess> m_server;
    std::unique_ptr<LobbyProcess> m_lobby;
};

TEST_F(PlayerListE2E, RowsScoreUpdatesAndTheDoubleClick)
{
    start("0");
    const std::vector<std::string> rows = next_rows();
    ASSERT_EQ(rows, (std::vector<std::string> {
                        "row 100 玩家100||新手|0|100000||",
                        "row 101 玩家101|小101|新手|0|101000||",
                        "row 102 玩家102||新手|0|102000||", // chair 3, behind the empty chair 2
                        "row 103 玩家103|小103|新手|0|103000|玩家100|",
                        "row 104 玩家104||新手|0|104000|玩家100|",
                    }))
        << m_lobby->log();

    // Entries out of row order and one for a user who is not at the table.
    ASSERT_TRUE(m_server->command("push 211030 " + hex_ints({ 3 }) + score_entry(103, 30, 3) +
                                  score_entry(999, 9, 9) + score_entry(100, 10, 1)));
    const std::vector<std::string> updated {
        "row 100 玩家100||高手|10|1||",
        "row 101 玩家101|小101|新手|0|101000||",
        "row 102 玩家102||新手|0|102000||",
        "row 103 玩家103|小103|高手|30|3|玩家100|",
        "row 104 玩家104||新手|0|104000|玩家100|",
    };
    EXPECT_EQ(next_rows(), updated) << m_lobby->log();
    // A count larger than the message holds is refused; the client stays and the rows stay.
    ASSERT_TRUE(m_server->command("push 211030 " + hex_ints({ 50 }) + score_entry(101, 77, 7)));
    EXPECT_EQ(next_rows(), updated) << m_lobby->log();
    ASSERT_TRUE(m_server->command("push 211030 " + hex_ints({ 1 }) + score_entry(104, 44, 4)));
    const std::vector<std::string> last = next_rows();
    ASSERT_FALSE(last.empty()) << m_lobby->log();
    EXPECT_EQ(last.back(), "row 104 玩家104||高手|44|4|玩家100|") << m_lobby->log();

    // Only the double click on a row reaches the lobby (the one on empty space came first), with
    // that row's user. The clicks run beside the score updates: their line may come before the
    // rows read above.
    const std::string post = m_lobby->wait_for_anywhere("post 0x9108 ", e2e::kSettle);
    ASSERT_FALSE(post.empty()) << m_lobby->log();
    EXPECT_NE(post.find(" value=102"), std::string::npos) << post;
    EXPECT_NE(m_lobby->log().find("clicked empty"), std::string::npos);
    EXPECT_EQ(m_lobby->count_lines("post 0x9108 ", 500ms), 1u) << m_lobby->log();
}

TEST_F(PlayerListE2E, SilverFirstColumnsWithTheOptionBit)
{
    start("4");
    const std::vector<std::string> rows = next_rows();
    ASSERT_FALSE(rows.empty()) << m_lobby->log();
    // 用户名, 昵称, 银子, 级别, 积分, 旁观对象.
    EXPECT_EQ(rows[1], "row 101 玩家101|小101|101000|新手|0||") << m_lobby->log();
}

} // namespace
