// Two onlookers of the player's chair (users 201 and 202), each in a window of its own started by
// the same lobby, under a window manager (openbox), by real input:
//   every window's title names its user, so that a player with several windows tells them apart;
//   an onlooker's 看牌 is dim while it cannot ask (before the first hand, under the result, between
//            hands) and lit while a hand runs, on screenshots of its window;
//   an onlooker whose window is closed in the middle of a hand (201), or between hands (202),
//            leaves the player's list and the other onlooker's at once, and stays out after 确定.
// Places and lines come from the clients' test hooks (SceneHook.h; an onlooker's file is the
// player's with ".USER" after it).
#include "GameFixture.h"
#include "MaximisedLayout.h"
#include "NewcomerWindows.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using e2e::Box;
using e2e::SceneDump;

namespace newcomer_onlooker {

constexpr int kMidHandOnlooker = 201;
constexpr int kBetweenHandsOnlooker = 202;
constexpr int kResultMs = 240000;

// The users of the player list's rows in the hook's latest whole block of lines written since
// line `from` (a block lists the rows after "state column-places players" and ends with
// "state menu"); nullopt while no whole block came.
std::optional<std::set<int>> listed_users(const std::vector<std::string>& lines, std::size_t from)
{
    const std::string rows = "state row players ", start = "state column-places players ";
    std::optional<std::set<int>> latest;
    std::optional<std::set<int>> open;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].rfind(start, 0) == 0)
            open.emplace();
        else if (open && lines[i].rfind(rows, 0) == 0)
            open->insert(std::atoi(lines[i].c_str() + rows.size()));
        else if (open && lines[i].rfind("state menu ", 0) == 0) {
            latest = open;
            open.reset();
        }
    }
    return latest;
}

class NewcomerOnlookers : public e2e::GameFixture
{
protected:
    void SetUp() override
    {
        if (!e2e::have_display())
            GTEST_SKIP() << "onlookers' windows need an X server";
        ASSERT_TRUE(m_manager.start()) << "no window manager (scripts/install-deps installs openbox)";
        m_folders.write_settings("[AI]\r\nbn_Robot=0\r\n");
        m_player_file = m_folders.root() / "scene.txt";
        ::setenv("QULI_TEST_HAND_DUMP", m_player_file.c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(
            start_server_with({ "--seed", "4", "--bots", "3", "--hands", "2", "--bot-delay", "100",
                                "--discard-seconds", "20", "--claim-seconds", "3" }));
        ASSERT_NO_FATAL_FAILURE(
            start_client("entered ", { "--onlooker", std::to_string(kMidHandOnlooker), "--onlooker",
                                       std::to_string(kBetweenHandsOnlooker), "--guests-on-command", "1" }));
        // The onlookers' clients start once the player sits at the chair they look on at: one that
        // came to the server first would be turned away.
        ASSERT_TRUE(m_lobby->command("guests"));
        ::unsetenv("QULI_TEST_HAND_DUMP");
        for (int user : { kMidHandOnlooker, kBetweenHandsOnlooker }) {
            const std::string spawned =
                m_lobby->wait_for_anywhere("guest " + std::to_string(user) + " spawned ");
            ASSERT_FALSE(spawned.empty()) << m_lobby->log();
            Onlooker& onlooker = m_onlookers[user];
            onlooker.pid = std::atoi(spawned.c_str() + spawned.rfind(' ') + 1);
            onlooker.file = m_folders.root() / ("scene.txt." + std::to_string(user));
            ASSERT_TRUE(onlooker.window.find(onlooker.pid)) << "no window of onlooker " << user;
        }
        // Both onlookers are at the table, in the player's list.
        ASSERT_TRUE(wait_for_list(SceneDump(m_player_file), 0, [](const std::set<int>& users) {
            return users.contains(kMidHandOnlooker) && users.contains(kBetweenHandsOnlooker);
        })) << "the onlookers never reached the player's list";
    }

    struct Onlooker
    {
        pid_t pid { -1 };
        std::filesystem::path file;
        e2e::TableWindow window;
    };

    // Waits until a whole block of the hook's lines written since line `from` lists users that
    // pass `accept`.
    static bool wait_for_list(const SceneDump& dump, std::size_t from,
                              const std::function<bool(const std::set<int>&)>& accept)
    {
        const auto deadline = std::chrono::steady_clock::now() + e2e::kSettle;
        for (;;) {
            const auto users = listed_users(dump.read(), from);
            if (users && accept(*users))
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(100ms);
        }
    }
    // A press on the player's window, brought to the front first.
    void press_player(SceneDump& dump, const std::string& name, const std::string& what)
    {
        ASSERT_TRUE(e2e::bring_to_front(m_window.id())) << "the player's window did not come to the front";
        press(dump, name, what);
    }
    // The onlooker's window closed as a player closes it (the window manager's close); its leave
    // reaches the server and its client ends. The player's hook's line count before it.
    std::size_t close_onlooker(int user)
    {
        const std::size_t before = SceneDump(m_player_file).read().size();
        Onlooker& onlooker = m_onlookers[user];
        EXPECT_TRUE(e2e::run_program({ "wmctrl", "-i", "-c", onlooker.window.id() }));
        EXPECT_FALSE(m_server->wait_for("onlooker-left ", 30000).empty()) << server_log();
        EXPECT_FALSE(m_lobby->wait_for_anywhere("guest " + std::to_string(user) + " exited", 30s).empty())
            << m_lobby->log();
        return before;
    }
    // The onlooker 202's window, photographed once its hook has noted 看牌 `lit` since the mark;
    // the brightness of 看牌 in the picture.
    double look_button_shot(SceneDump& dump, bool lit, const std::string& name)
    {
        const std::string state = std::string("state look-button ") + (lit ? "1" : "0");
        EXPECT_TRUE(dump.wait_for(
            state, [&](const std::string& line) { return line == state; }, 30s))
            << name << ": no \"" << state << "\"";
        const auto place = SceneDump(dump.file()).wait_for("place look ");
        EXPECT_TRUE(place) << "no place of 看牌";
        const auto file = m_folders.screens() / (name + ".png");
        const e2e::TableWindow& window = m_onlookers[kBetweenHandsOnlooker].window;
        EXPECT_TRUE(e2e::bring_to_front(window.id()))
            << name << ": the onlooker's window did not come to the front";
        std::this_thread::sleep_for(300ms); // a frame or two to show the change
        EXPECT_TRUE(window.shot(file)) << name;
        keep_screen(file, name);
        return place ? e2e::brightness(QImage(QString::fromStdString(file.string())), e2e::place_box(*place))
                     : 0;
    }

    e2e::WindowManager m_manager;
    std::filesystem::path m_player_file;
    std::map<int, Onlooker> m_onlookers;
};

TEST_F(NewcomerOnlookers, TitlesNameTheUsersLookAtHandDimsWhileItCannotAskAndAClosedOnlookerLeavesTheLists)
{
    // Each window's title names its user.
    auto title_of = [](const std::string& id) {
        return e2e::run_program({ "xdotool", "getwindowname", id });
    };
    EXPECT_EQ(title_of(m_window.id()).value_or(""), reinterpret_cast<const char*>(u8"测试桌 玩家101\n"));
    EXPECT_EQ(title_of(m_onlookers[kMidHandOnlooker].window.id()).value_or(""),
              reinterpret_cast<const char*>(u8"测试桌 玩家201(旁观)\n"));
    EXPECT_EQ(title_of(m_onlookers[kBetweenHandsOnlooker].window.id()).value_or(""),
              reinterpret_cast<const char*>(u8"测试桌 玩家202(旁观)\n"));

    SceneDump player(m_player_file), watcher(m_onlookers[kBetweenHandsOnlooker].file);
    // Before the first hand 看牌 cannot ask: dim.
    const double dim_before = look_button_shot(watcher, false, "look-before-first-hand");

    // The hand runs: lit.
    watcher.mark();
    const std::string layout = e2e::wait_for_maximised_layout(m_window, player);
    ASSERT_TRUE(layout.empty()) << layout;
    press_player(player, "start", "the start button");
    ASSERT_FALSE(m_server->wait_for("hand 1 ", kClientStartMs).empty()) << server_log();
    press_player(player, "autoplay", "托管");
    const double lit = look_button_shot(watcher, true, "look-hand-running");
    EXPECT_GT(lit, dim_before + 20) << "看牌 looks no brighter lit than dim";

    // 201's window closed in the middle of the hand: its row leaves both lists.
    ASSERT_FALSE(m_server->wait_for("discard 0 ", 60000).empty()) << server_log();
    const std::size_t before_201 = close_onlooker(kMidHandOnlooker);
    auto without = [](int user) {
        return [user](const std::set<int>& users) { return !users.contains(user); };
    };
    EXPECT_TRUE(wait_for_list(SceneDump(m_player_file), before_201, without(kMidHandOnlooker)))
        << "the player's list kept onlooker 201";
    EXPECT_TRUE(wait_for_list(watcher, 0, without(kMidHandOnlooker))) << "the other onlooker's list kept 201";

    // Under the result 看牌 cannot ask: dim.
    watcher.mark();
    ASSERT_TRUE(m_server->has_line("result 1 ", kResultMs)) << server_log();
    const auto lines = m_server->lines();
    const auto at = [&](const std::string& prefix) {
        return std::ranges::find_if(lines,
                                    [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    EXPECT_LT(at("onlooker-left "), at("result 1 ")) << "201 left after the hand";
    look_button_shot(watcher, false, "look-under-result");

    // After 确定 the list still lacks 201; 202's window closed between hands leaves it too.
    press_player(player, "ok", "确定 under the result");
    ASSERT_TRUE(player.wait_for("place start ")) << "no start button after 确定";
    const std::size_t before_202 = close_onlooker(kBetweenHandsOnlooker);
    EXPECT_TRUE(wait_for_list(SceneDump(m_player_file), before_202, [](const std::set<int>& users) {
        return !users.contains(kMidHandOnlooker) && !users.contains(kBetweenHandsOnlooker) &&
               users.contains(101);
    })) << "the player's list kept an onlooker who left";
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace newcomer_onlooker
