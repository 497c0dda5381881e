// The lobby and the client as a real process pair: the test lobby starts the client harness with
// a hand-over line; both speak over the lobby link.
#include "LobbyProcess.h"
#include "platform/LobbyLink.h"

#include <gtest/gtest.h>

#include <atomic>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using e2e::LobbyProcess;

// Each test gets a scratch directory and environment from SetUp, then starts a LobbyProcess with
// its own table, sends it commands and checks the event lines that come back. The environment is
// set in this process first, so it is in place when the body starts the lobby. wait_for moves a
// cursor forward through the lines, so the order of the waits is part of what a test asserts;
// wait_for_anywhere searches from the start and serves where lines of several processes
// interleave.
class LobbyPair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("quli-pair-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id and test name may have left; a
        // missing directory is no error here.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "run");
        // Sets mode 0700, which the XDG specification demands of a runtime directory, whatever the
        // umask gave it.
        std::filesystem::permissions(m_dir / "run", std::filesystem::perms::owner_all);
        auto keys = m_dir / "keys.ini";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before its mode changes and before a lobby starts.
        std::ofstream(keys)
            << "[KEYS]\nGame=00112233445566778899aabbccddeeff\nLobby=0f1e2d3c4b5a69788796a5b4c3d2e1f0\n";
        ::chmod(keys.c_str(), 0600);
        ::setenv("QULI_KEYS", keys.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
        ::setenv("QULI_SYSTEM_DIR", (m_dir / "system").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Runs after the test body's locals are destroyed, so the lobby has been stopped before its
    // directory goes.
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
    // "register frame=" is 15 characters long, so the number starts at 15 and runs to the next
    // space: "register frame=77 table=12" gives "77". It stays text because it is only compared
    // within other lines.
    const std::string frame = registered.substr(15, registered.find(' ', 15) - 15);

    ASSERT_FALSE(lobby.wait_for("snapshot stored seats=4").empty()) << lobby.log();
    // The prefix names just the seat, so a wrong user or name fails at once and shows the line
    // that came, instead of running into the time-out.
    EXPECT_EQ(lobby.wait_for("seat 1 "), "seat 1 user=101 display=玩家101[小101]") << lobby.log();
    EXPECT_EQ(lobby.wait_for("own "), "own chair=1 look_on=0 portraits=4") << lobby.log();

    lobby.command("onlooker 300");
    EXPECT_FALSE(lobby.wait_for("looker joined 300").empty()) << lobby.log();
    EXPECT_EQ(lobby.wait_for("post 0x9108"), "post 0x9108 frame=" + frame + " value=300") << lobby.log();
    // The lobby answers the request with the player's record (300000 两: 董事).
    EXPECT_EQ(lobby.wait_for("details "), "details user=300 title=董事") << lobby.log();
    // The cursor already stands past the answer for 300, so the same prefix below can only match a
    // later line.
    lobby.command("details 103");
    EXPECT_EQ(lobby.wait_for("details "), "details user=103 title=总裁") << lobby.log();

    lobby.command("left 102 2");
    EXPECT_FALSE(lobby.wait_for("leave request user=102 chair=2").empty()) << lobby.log();
    std::string report = lobby.wait_for("report ");
    // After the frame come the user, table and chair from the command line: 101, 12, 1. The second
    // value after the chair is 0 for a player and 1 in the onlooker's test.
    EXPECT_EQ(report, "report kind=2 v=" + frame + ",101,12,1,0,0,0,7,0") << lobby.log();
    std::string exited = lobby.wait_for("client exited ");
    EXPECT_EQ(exited.rfind("client exited 0", 0), 0u) << lobby.log();
    lobby.command("quit");
}

TEST_F(LobbyPair, ClientQuitsAtItsNextLobbyCheckWhenTheLobbyVanishes)
{
    LobbyProcess lobby({ "--client", QULI_CLIENT_HARNESS, "--user", "55", "--chair", "0", "--seats", "2",
                         "--onlookers", "0" });
    // The client must hold its table before the lobby vanishes, or the test would measure a failed
    // start.
    ASSERT_FALSE(lobby.wait_for("snapshot stored seats=2").empty()) << lobby.log();
    lobby.command("vanish");
    ASSERT_FALSE(lobby.wait_for("vanished").empty());
    // The watchdog looks once a second: the client ends at its next look, within that second
    // and what a busy machine adds.
    constexpr auto kWatchdogPeriod = 1s;
    std::string exited = lobby.wait_for("client exited ", kWatchdogPeriod + e2e::kSettle);
    ASSERT_FALSE(exited.empty()) << lobby.log();
    int status = -1;
    long ms = -1;
    // sscanf returns how many values it converted; 2 means that both the status and the time were
    // read.
    ASSERT_EQ(std::sscanf(exited.c_str(), "client exited %d after %ld ms", &status, &ms), 2) << exited;
    EXPECT_EQ(status, 0);
    EXPECT_GE(ms, 0);
    EXPECT_LE(ms, std::chrono::milliseconds(kWatchdogPeriod + e2e::kSettle).count());
    EXPECT_FALSE(lobby.log().find("lobby gone") == std::string::npos); // the watchdog ended it
    // log() holds only lines already read, so this absence is checked after the exit line has
    // arrived.
    EXPECT_EQ(lobby.log().find("report "), std::string::npos);         // no report to a vanished lobby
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
    // The first test reads the leave request before the report, so with the report in hand an
    // unwanted request would already be in the log.
    EXPECT_EQ(lobby.log().find("leave request"), std::string::npos);
    EXPECT_FALSE(lobby.wait_for("client exited 0").empty()) << lobby.log();
    lobby.command("quit");
}

TEST_F(LobbyPair, GuestsShareTheTableAndOutliveTheInput)
{
    LobbyProcess lobby({ "--client", QULI_CLIENT_HARNESS, "--user", "101", "--chair", "0", "--seats", "2",
                         "--onlookers", "0", "--player", "102@1", "--onlooker", "201" });
    const std::string opened = lobby.wait_for("lobby ");
    ASSERT_FALSE(opened.empty()) << lobby.log();
    // Skips the six characters of "lobby "; stoul stops at the first non-digit and throws if there
    // is no number at all.
    const auto handle = static_cast<std::uint32_t>(std::stoul(opened.substr(6)));
    const std::string own = lobby.wait_for("spawned ");
    ASSERT_FALSE(own.empty()) << lobby.log();
    // Index 0 is the lobby's own client and the guests follow; the kills below rely on this order.
    std::vector<pid_t> clients { static_cast<pid_t>(std::atoi(own.c_str() + 8)) };
    for (const char* guest : { "guest 102 spawned ", "guest 201 spawned " }) {
        // A guest's line may have come before the "spawned " line that wait_for has just passed,
        // so the whole log is searched.
        const std::string line = lobby.wait_for_anywhere(guest);
        ASSERT_FALSE(line.empty()) << lobby.log();
        clients.push_back(static_cast<pid_t>(std::atoi(line.c_str() + std::strlen(guest))));
    }
    // Each client has its place, and every one holds the same table: both players by name.
    for (const char* place : { "own chair=0 look_on=0", "own chair=1 look_on=0", "own chair=0 look_on=1" })
        ASSERT_FALSE(lobby.wait_for_anywhere(place).empty()) << lobby.log();
    // Three clients each print the seat once. With 0ms nothing more is read, so the count relies
    // on each client's seat lines coming before its "own" line, awaited above.
    EXPECT_EQ(lobby.count_lines("seat 0 user=101 display=玩家101[小101]", 0ms), 3u) << lobby.log();
    EXPECT_EQ(lobby.count_lines("seat 1 user=102 display=玩家102", 0ms), 3u) << lobby.log();

    // No more commands: the lobby stays, and its clients play on, until the last has ended.
    lobby.close_input();
    ASSERT_FALSE(lobby.wait_for_anywhere("input closed").empty()) << lobby.log();
    // SIGUSR1 is 10 on common Linux platforms, and 128 + 10 gives the 138 expected in the exit
    // lines.
    ASSERT_EQ(::kill(clients[0], SIGUSR1), 0);
    EXPECT_FALSE(lobby.wait_for_anywhere("client exited 138").empty()) << lobby.log(); // ended by us
    EXPECT_FALSE(lobby.ended(0ms)) << "the lobby ended while its guests ran\n" << lobby.log();
    // It still answers what comes to its endpoint.
    EXPECT_EQ(platform::lobby_send(handle, { 0x9107, 0, 4242, {} }, 2000ms),
              std::optional<std::uint32_t>(1u));
    EXPECT_FALSE(lobby.wait_for_anywhere("post 0x9107 frame=0 value=4242").empty()) << lobby.log();
    // Starts at 1 because the first client has already been ended.
    for (std::size_t i = 1; i < clients.size(); ++i)
        ASSERT_EQ(::kill(clients[i], SIGUSR1), 0);
    EXPECT_FALSE(lobby.wait_for_anywhere("guest 102 exited 138").empty()) << lobby.log();
    EXPECT_FALSE(lobby.wait_for_anywhere("guest 201 exited 138").empty()) << lobby.log();
    // No quit is sent: the lobby has to end by itself once its last client is gone.
    const std::optional<int> status = lobby.ended(e2e::kSettle);
    ASSERT_TRUE(status) << "the lobby stayed after its clients\n" << lobby.log();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// Peers that hold connections open on the lobby's endpoint, two silent and two with a head that
// promises bytes that never come, opened again as soon as the endpoint drops them.
class StuckPeers
{
public:
    StuckPeers(std::uint32_t handle, std::chrono::seconds hold)
        : m_thread([this, handle, hold] { run(handle, hold); })
    {
    }
    // The thread runs for its whole hold time, so leaving the object's scope blocks until then.
    ~StuckPeers() { m_thread.join(); }
    int opened() const { return m_opened; }

private:
    // Returns a connected socket, or -1, which run() takes as a free slot and tries again on its
    // next round.
    int open_one(std::uint32_t handle, bool lying)
    {
        const auto path = platform::lobby_endpoint_path(handle);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and its last byte is never written, so the path stays
        // terminated; one too long would be cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        if (lying) {
            // The head announces 4096 bytes but only 8 follow it, which leaves the reader waiting
            // for 4088 more.
            auto head = platform::lobby_wire::encode({ 0x9107, 0, 0, std::vector<std::uint8_t>(4096) });
            ::send(fd, head.data(), platform::lobby_wire::kHeadBytes + 8, MSG_NOSIGNAL);
        }
        ++m_opened;
        return fd;
    }

    void run(std::uint32_t handle, std::chrono::seconds hold)
    {
        int fds[4] = { -1, -1, -1, -1 };
        const auto end = std::chrono::steady_clock::now() + hold;
        while (std::chrono::steady_clock::now() < end) {
            // Slots 1 and 3 send the lying head, 0 and 2 stay silent.
            for (int i = 0; i < 4; ++i)
                if (fds[i] < 0)
                    fds[i] = open_one(handle, i % 2 == 1);
            pollfd entries[4];
            // poll skips negative descriptors and reports no events for them, so a slot that
            // failed to connect needs no special case. Its 100 ms time-out also paces the retries.
            for (int i = 0; i < 4; ++i)
                entries[i] = pollfd { fds[i], POLLIN, 0 };
            ::poll(entries, 4, 100);
            for (int i = 0; i < 4; ++i) {
                std::uint8_t byte = 0;
                // A result of 0 means the endpoint closed the connection and -1 that it failed; a
                // received byte is dropped and the slot kept.
                if (fds[i] >= 0 && entries[i].revents && ::recv(fds[i], &byte, 1, MSG_DONTWAIT) <= 0) {
                    ::close(fds[i]); // dropped by the endpoint: take its place again
                    fds[i] = -1;
                }
            }
        }
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }

    std::atomic<int> m_opened { 0 };
    // Declared after m_opened so that the counter exists before the thread starts counting.
    std::thread m_thread;
};

// The name stays short: it is part of the endpoint's socket path, which has little room.
TEST_F(LobbyPair, StuckPeersDelayNothing)
{
    LobbyProcess lobby({ "--client", QULI_CLIENT_HARNESS, "--user", "88", "--table", "4", "--chair", "3",
                         "--seats", "4", "--onlookers", "0" });
    const std::string opened = lobby.wait_for("lobby ");
    ASSERT_FALSE(opened.empty()) << lobby.log();
    const auto handle = static_cast<std::uint32_t>(std::stoul(opened.substr(6)));
    ASSERT_FALSE(lobby.wait_for("snapshot stored seats=4").empty()) << lobby.log();

    constexpr auto kHold = 45s;
    constexpr auto kRecordDeadline = 2000ms;
    int delivered = 0;
    int sent = 0;
    {
        // The inner block ends the peers, and joins their thread, before the totals are checked
        // and the client is told to leave.
        StuckPeers peers(handle, kHold);
        const auto end = std::chrono::steady_clock::now() + kHold;
        while (std::chrono::steady_clock::now() < end) {
            ++sent;
            // Each record carries its own running number; an empty result means that no answer
            // came in time.
            if (platform::lobby_send(handle, { 0x9107, 0, static_cast<std::uint32_t>(sent), {} },
                                     kRecordDeadline))
                ++delivered;
            std::this_thread::sleep_for(1s);
        }
        // Four openings fill the slots, so eight need at least four connections made again after a
        // drop.
        EXPECT_GE(peers.opened(), 8) << "the endpoint drops each stuck peer at its deadline";
    }
    EXPECT_EQ(delivered, sent) << "every record answered within its own deadline";
    EXPECT_EQ(lobby.log().find("lobby gone"), std::string::npos) << lobby.log();
    EXPECT_EQ(lobby.log().find("client exited"), std::string::npos) << lobby.log();

    lobby.command("left 88 3");
    EXPECT_FALSE(lobby.wait_for("client exited 0").empty()) << lobby.log();
    lobby.command("quit");
}
