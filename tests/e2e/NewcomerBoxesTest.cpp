// The boxes a newcomer meets when the table cannot be, under a window manager (openbox), by real
// input:
//   started with no argument and with no lobby named in Kelf.ini: standard error says who starts
//            the program and how to try a table here; 是 in the box that offers the lobby brings
//            a second box, and a line on standard error, that name the file and key that should
//            name the lobby program;
//   a hand-over whose game server cannot be reached: the address tried goes to standard error
//            and to the daily log;
//   the other player quits a running hand: the table-ending box tells the penalty that the
//            server took (points and silver), and 取消 ends the table as 确定 does.
// The boxes' texts and buttons come from the test hook (SceneHook.h, table/app/PaneTestHook.h);
// the screenshots go to build/<config>/e2e-screens.
#include "GameFixture.h"
#include "MaximisedLayout.h"
#include "NewcomerWindows.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>

using namespace std::chrono_literals;
using e2e::SceneDump;

namespace newcomer_boxes {

std::string read_text(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string gbk(const char8_t* text)
{
    return e2e::gbk_bytes(reinterpret_cast<const char*>(text));
}

class NewcomerBoxes : public e2e::GameFixture
{
protected:
    void SetUp() override
    {
        if (!e2e::have_display())
            GTEST_SKIP() << "the boxes need an X server";
        ASSERT_TRUE(m_manager.start()) << "no window manager (scripts/install-deps installs openbox)";
        m_dump_file = m_folders.root() / "scene.txt";
        m_errors = m_folders.root() / "stderr.txt";
    }

    // The program started by hand, as from a shell, with its standard error in a file.
    void start_by_hand(const std::vector<std::string>& arguments)
    {
        m_folders.export_environment(m_keys.path());
        const int error_fd = ::open(m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(error_fd, 0);
        ::setenv("QULI_TEST_HAND_DUMP", m_dump_file.c_str(), 1);
        std::vector<std::string> command { m_folders.program() };
        command.insert(command.end(), arguments.begin(), arguments.end());
        const bool started = m_by_hand.start(command, { .err = error_fd });
        ::unsetenv("QULI_TEST_HAND_DUMP");
        ::close(error_fd);
        ASSERT_TRUE(started);
    }
    // The program's end (a sanitizer build's leak check takes a loaded machine a while).
    std::optional<int> by_hand_ends() { return m_by_hand.wait(60s); }

    std::filesystem::path shot(const std::string& name)
    {
        const auto file = m_folders.screens() / (name + ".png");
        std::this_thread::sleep_for(300ms); // a frame or two to show it
        EXPECT_TRUE(e2e::TableWindow::screenshot(file)) << name;
        keep_screen(file, name);
        return file;
    }

    e2e::WindowManager m_manager;
    harness::ChildProcess m_by_hand;
    std::filesystem::path m_dump_file, m_errors;
};

TEST_F(NewcomerBoxes, WithNoArgumentAndNoLobbyConfiguredTheBoxesAndStandardErrorSayWhatIsMissing)
{
    // Kelf.ini names no lobby program.
    const auto kelf = m_folders.root() / "system" / "Kelf.ini";
    std::ofstream(kelf) << "[SYSTEM]\r\n";
    SceneDump dump(m_dump_file);
    ASSERT_NO_FATAL_FAILURE(start_by_hand({}));
    ASSERT_TRUE(dump.wait_for("state box-text " + gbk(u8"该程序必须从游戏大厅中启动"))) << "no lobby box";
    const std::string yes = e2e::click_box_button(m_by_hand.pid(), dump, gbk(u8"是"));
    ASSERT_TRUE(yes.empty()) << yes;

    // The second box (its button 确定, the first box's 是 and 否) names the file and the key.
    const std::string missing = "state box-text " + gbk(u8"没有配置游戏大厅：") +
                                e2e::gbk_bytes(kelf.string()) +
                                gbk(u8" 的 [SYSTEM] 节中没有 ExePath（大厅程序的路径）。");
    EXPECT_TRUE(dump.wait_for(missing, [&](const std::string& line) { return line == missing; }))
        << "no box saying that no lobby is configured";
    shot("no-lobby-configured");
    const std::string ok = e2e::click_box_button(m_by_hand.pid(), dump, gbk(u8"确定"));
    ASSERT_TRUE(ok.empty()) << ok;
    const std::optional<int> status = by_hand_ends();
    ASSERT_TRUE(status) << "the client did not end after its box";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << "status " << *status;

    const std::string said = read_text(m_errors);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_NE(said.find("quli: hand-over refused: no hand-over line: the game lobby starts this program"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("run scripts/play"), std::string::npos) << said;
    EXPECT_NE(said.find("quli: no lobby program configured: ExePath of [SYSTEM] in " + kelf.string() +
                        " names none"),
              std::string::npos)
        << said;
}

TEST_F(NewcomerBoxes, AGameServerThatCannotBeReachedIsNamedOnStandardErrorAndInTheDailyLog)
{
    // A port that nothing listens on: one the system gave and took back.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    ::close(probe);

    ASSERT_NO_FATAL_FAILURE(start_by_hand({ "7|127.0.0.1|1|0|0|101|1|0|0|1|title|" + std::to_string(port) }));
    const std::optional<int> status = by_hand_ends();
    ASSERT_TRUE(status) << "the client did not end";
    const std::string why = "no connection to the game server 127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(read_text(m_errors), "quli: " + why + "\n");
    EXPECT_FALSE(client_log(why).empty()) << "the daily log does not say " << why;
}

TEST_F(NewcomerBoxes, WhenTheOtherPlayerQuitsAHandTheBoxTellsItsPenaltyAndCancelEndsTheTableToo)
{
    constexpr int kOther = 102;
    m_folders.write_settings("[AI]\r\nbn_Robot=0\r\n");
    ::setenv("QULI_TEST_HAND_DUMP", m_dump_file.c_str(), 1);
    // Chairs 0 and 1 wait for clients; the bots take the others.
    ASSERT_NO_FATAL_FAILURE(start_server_with({ "--seed", "6", "--bots", "2", "--hands", "2", "--bot-delay",
                                                "100", "--discard-seconds", "20", "--claim-seconds", "3" }));
    ASSERT_NO_FATAL_FAILURE(start_client("entered ", { "--player", std::to_string(kOther) + "@1" }));
    ::unsetenv("QULI_TEST_HAND_DUMP");
    const std::string spawned = m_lobby->wait_for_anywhere("guest " + std::to_string(kOther) + " spawned ");
    ASSERT_FALSE(spawned.empty()) << m_lobby->log();
    const pid_t other_pid = std::atoi(spawned.c_str() + spawned.rfind(' ') + 1);
    ASSERT_FALSE(m_server->wait_for("entered ", kClientStartMs).empty()) << server_log();
    e2e::TableWindow other;
    ASSERT_TRUE(other.find(other_pid)) << "no window of the other player";

    // Both press start; the hand is dealt. Both windows are maximised first: the window manager
    // raises a window it maximises, over the one being clicked.
    SceneDump player(m_dump_file), other_dump(m_dump_file.string() + "." + std::to_string(kOther));
    const std::array<std::pair<e2e::TableWindow*, SceneDump*>, 2> players { { { &m_window, &player },
                                                                              { &other, &other_dump } } };
    for (auto [window, dump] : players) {
        const std::string layout = e2e::wait_for_maximised_layout(*window, *dump);
        ASSERT_TRUE(layout.empty()) << layout;
    }
    for (auto [window, dump] : players) {
        ASSERT_TRUE(e2e::bring_to_front(window->id()));
        const std::string error = window->press(*dump, "start", "the start button");
        ASSERT_TRUE(error.empty()) << error;
    }
    ASSERT_FALSE(m_server->wait_for("hand 1 ", kClientStartMs).empty()) << server_log();

    // The other player closes its window and confirms the leave that costs it (Enter is 确定).
    ASSERT_TRUE(e2e::run_program({ "wmctrl", "-i", "-c", other.id() }));
    std::vector<std::string> confirm;
    for (const auto until = std::chrono::steady_clock::now() + e2e::kSettle;
         (confirm = other.other_windows(other_pid)).empty() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(confirm.size(), 1u) << "no leave box in the other player's window";
    ASSERT_TRUE(e2e::TableWindow::press_key(confirm.front(), "Return"));
    const std::string left = m_server->wait_for("left 1 forced 1 penalty ", 30000);
    ASSERT_FALSE(left.empty()) << server_log();
    int points = 0, silver = 0;
    ASSERT_EQ(std::sscanf(left.c_str(), "left 1 forced 1 penalty %d %d", &points, &silver), 2) << left;
    EXPECT_LT(points, 0);
    EXPECT_LT(silver, 0) << "the leave took no silver: " << left;

    // The player's table-ending box, photographed; 取消 (Esc) ends the table as 确定 would.
    const std::vector<std::string> boxes = wait_for_boxes();
    ASSERT_EQ(boxes.size(), 1u) << "no table-ending box";
    shot("other-player-quit");
    ASSERT_TRUE(e2e::TableWindow::press_key(boxes.front(), "Escape"));
    EXPECT_FALSE(m_lobby->wait_for_anywhere("client exited", 60s).empty()) << "取消 left the table open";
}

} // namespace newcomer_boxes
