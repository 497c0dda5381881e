// The lobby and the client as a real process pair: the test lobby starts the client harness with
// a hand-over line; both speak over the lobby link.
#include "LobbyProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using e2e::LobbyProcess;

class LobbyPair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("quli-pair-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "run");
        std::filesystem::permissions(m_dir / "run", std::filesystem::perms::owner_all);
        auto keys = m_dir / "keys.ini";
        std::ofstream(keys)
            << "[KEYS]\nGame=00112233445566778899aabbccddeeff\nLobby=0f1e2d3c4b5a69788796a5b4c3d2e1f0\n";
        ::chmod(keys.c_str(), 0600);
        ::setenv("QULI_KEYS", keys.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
        ::setenv("QULI_SYSTEM_DIR", (m_dir / "system").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

} // namespace

TEST_F(LobbyPair, ClientRegistersReceivesTheTableAndReportsWhenItCloses)
{
    LobbyProcess lobby({ "--client", QULI_CLIENT_HARNESS, "--user", "101", "--table", "12", "--chair", "1",
                         "--seats", "4", "--onlookers", "1" });
    std::string opened = lobby.wait_for("lobby ");
    ASSERT_FALSE(opened.empty()) << lobby.log();
    ASSERT_FALSE(lobby.wait_for("spawned ").empty()) << lobby.log();
    std::string registered = lobby.wait_for("register frame=");
    ASSERT_FALSE(registered.empty()) << lobby.log();
    EXPECT_NE(registered.find("table=12"), std::string::npos);
    const std::string frame = registered.substr(15, registered.find(' ', 15) - 15);

    ASSERT_FALSE(lobby.wait_for("snapshot stored seats=4").empty()) << lobby.log();
    EXPECT_EQ(lobby.wait_for("seat 1 "), "seat 1 user=101 display=玩家101[小101]") << lobby.log();
    EXPECT_EQ(lobby.wait_for("own "), "own chair=1 look_on=0 portraits=4") << lobby.log();

    lobby.command("onlooker 300");
    EXPECT_FALSE(lobby.wait_for("looker joined 300").empty()) << lobby.log();
    EXPECT_EQ(lobby.wait_for("post 0x9108"), "post 0x9108 frame=" + frame + " value=300") << lobby.log();
    lobby.command("details 103");
    EXPECT_EQ(lobby.wait_for("details "), "details user=103 title=总裁") << lobby.log();

    lobby.command("left 102 2");
    EXPECT_FALSE(lobby.wait_for("leave request user=102 chair=2").empty()) << lobby.log();
    std::string report = lobby.wait_for("report ");
    EXPECT_EQ(report, "report kind=2 v=" + frame + ",101,12,1,0,0,0,7,0") << lobby.log();
    std::string exited = lobby.wait_for("client exited ");
    EXPECT_EQ(exited.rfind("client exited 0", 0), 0u) << lobby.log();
    lobby.command("quit");
}

TEST_F(LobbyPair, ClientQuitsWithinASecondWhenTheLobbyVanishes)
{
    LobbyProcess lobby({ "--client", QULI_CLIENT_HARNESS, "--user", "55", "--chair", "0", "--seats", "2",
                         "--onlookers", "0" });
    ASSERT_FALSE(lobby.wait_for("snapshot stored seats=2").empty()) << lobby.log();
    lobby.command("vanish");
    ASSERT_FALSE(lobby.wait_for("vanished").empty());
    std::string exited = lobby.wait_for("client exited ", 5s);
    ASSERT_FALSE(exited.empty()) << lobby.log();
    int status = -1;
    long ms = -1;
    ASSERT_EQ(std::sscanf(exited.c_str(), "client exited %d after %ld ms", &status, &ms), 2) << exited;
    EXPECT_EQ(status, 0);
    EXPECT_LE(ms, 1500); // the watchdog looks once a second
    EXPECT_FALSE(lobby.log().find("lobby gone") == std::string::npos);
    EXPECT_EQ(lobby.log().find("report "), std::string::npos); // no report to a vanished lobby
    lobby.command("quit");
}

TEST_F(LobbyPair, AnOnlookerSendsNoLeaveRequestButStillClosesAndReports)
{
    LobbyProcess lobby({ "--client", QULI_CLIENT_HARNESS, "--user", "77", "--table", "3", "--chair", "2",
                         "--look-on", "1", "--seats", "3", "--onlookers", "2" });
    ASSERT_FALSE(lobby.wait_for("snapshot stored seats=3").empty()) << lobby.log();
    EXPECT_EQ(lobby.wait_for("own "), "own chair=2 look_on=1 portraits=3") << lobby.log();
    lobby.command("left 101 1");
    ASSERT_FALSE(lobby.wait_for("player left 101 chair=1").empty()) << lobby.log();
    std::string report = lobby.wait_for("report ");
    EXPECT_EQ(report.rfind("report kind=2 v=", 0), 0u) << lobby.log();
    EXPECT_NE(report.find(",77,3,2,0,1,0,7,0"), std::string::npos) << report;
    EXPECT_EQ(lobby.log().find("leave request"), std::string::npos);
    EXPECT_FALSE(lobby.wait_for("client exited 0").empty()) << lobby.log();
    lobby.command("quit");
}
