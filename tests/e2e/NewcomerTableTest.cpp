// What a newcomer meets at the table, by real input (xdotool) on the real window under a window
// manager, with the lobby's folder of an installed lobby (faces, portraits) and the table's web
// site (tools/testweb):
//   the face picker opens with its faces, a chosen face goes to the server and into the chat, and
//            the next click on 开始 (and, with the picker open, on 托管) is taken;
//   a double click on a player opens the player-details popup with the lobby's record;
//   the rules button hands the site's rules page to the desktop's opener (a stand-in that notes
//            the address), and the advert pane shows the site's advert page;
//   over two hands the result panel, the player list and the score list show the silver the
//            server settled, each player's silver adding up from what the lobby gave.
// The client's places and what its panes show come from the test hook (SceneHook.h,
// table/app/PaneTestHook.h).
#include "GameFixture.h"
#include "MaximisedLayout.h"
#include "ServerCommands.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace std::chrono_literals;
using e2e::Box;
using e2e::SceneDump;

namespace {

constexpr std::array<int, 4> kUsers { 101, 90002, 90003, 90004 }; // by chair
constexpr std::int32_t kOwnSilver = 101000;                       // the test lobby's 1000 × user id
constexpr std::int32_t kBotSilver = 20000;                        // the server's start amount
// The web site's start, a page's fetch and the opener's run: each a process start and a round trip,
// which a loaded machine stretches past ten seconds.
constexpr std::chrono::milliseconds kWebMs { 60000 };

using Row = e2e::ListRow;
using e2e::parse_row;
using e2e::split_bars;

// "silver N base B changes C0..C3 held H0..H3" of the server.
struct HandSilver
{
    std::array<int, 4> changes {}, held {};
};

std::optional<HandSilver> parse_silver(const std::string& line)
{
    std::istringstream words(line);
    std::string tag, base_tag, changes_tag, held_tag;
    int hand = 0, base = 0;
    HandSilver silver;
    if (!(words >> tag >> hand >> base_tag >> base >> changes_tag))
        return std::nullopt;
    for (int& c : silver.changes)
        words >> c;
    words >> held_tag;
    for (int& h : silver.held)
        words >> h;
    if (!words || tag != "silver" || held_tag != "held")
        return std::nullopt;
    return silver;
}

std::string utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

class NewcomerTable : public e2e::GameFixture
{
protected:
    void SetUp() override
    {
        if (!e2e::have_display())
            GTEST_SKIP() << "the newcomer's table needs an X server";
        ASSERT_TRUE(m_manager.start()) << "no window manager (scripts/install-deps installs openbox)";
        m_folders.install_lobby_tree();
        // A stand-in for the desktop's opener, first on the path: it notes each address handed to it.
        const auto bin = m_folders.root() / "bin";
        std::filesystem::create_directories(bin);
        m_opened = m_folders.root() / "opened.txt";
        std::ofstream(bin / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$@\" >>'" << m_opened.string() << "'\n";
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        ::setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);
        // The table's web site, named by the client's settings and the lobby's table data.
        m_web = std::make_unique<e2e::PeerProcess>(
            "python3", std::vector<std::string> { QULI_TESTWEB, "--listen", "127.0.0.1:0" });
        const std::string listening = m_web->wait_for("listening 127.0.0.1:", kWebMs);
        ASSERT_FALSE(listening.empty()) << "the web site did not start";
        m_site = "http://" + listening.substr(10) + "/";
        // The player presses start; nothing plays by itself but 托管.
        m_folders.write_settings("[AI]\r\nbn_Robot=0\r\n[WEB]\r\nSite=" + m_site + "\r\n");
        m_dump_file = m_folders.root() / "scene.txt";
        ::setenv("QULI_TEST_HAND_DUMP", m_dump_file.c_str(), 1);
        // Three hands: the table stays open after the two a test plays (a finished table closes the
        // connection, and the client's box about it would cover the window).
        start_server_with({ "--seed", "3", "--bots", "3", "--hands", "3", "--bot-delay", "100", "--deal-wait",
                            "6000", "--discard-seconds", "20", "--claim-seconds", "3" });
        start_client("entered ", { "--web", listening.substr(10) });
        ::unsetenv("QULI_TEST_HAND_DUMP");
        SceneDump dump(m_dump_file);
        const std::string layout = e2e::wait_for_maximised_layout(m_window, dump);
        ASSERT_TRUE(layout.empty()) << layout;
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        if (m_web)
            m_web->terminate();
        m_web.reset();
        if (!m_path.empty())
            ::setenv("PATH", m_path.c_str(), 1);
    }

    // The latest line of the whole dump that starts with `prefix` and passes `accept`.
    std::optional<std::string> latest(const std::string& prefix,
                                      const std::function<bool(const std::string&)>& accept = {},
                                      std::chrono::milliseconds timeout = e2e::kScenePlaceTimeout)
    {
        SceneDump all(m_dump_file);
        return all.wait_for(prefix, accept, timeout);
    }
    // Clicks the middle of a place where it was noted last.
    void click_place(const std::string& name)
    {
        const auto place = latest("place " + name + " ");
        ASSERT_TRUE(place) << "no place of " << name;
        const Box box = e2e::place_box(*place);
        ASSERT_TRUE(box.usable()) << *place;
        ASSERT_TRUE(m_window.click_box(box)) << name;
    }
    std::filesystem::path shot(const std::string& name, bool whole_screen = false)
    {
        const auto file = m_folders.screens() / (name + ".png");
        std::this_thread::sleep_for(300ms); // a frame or two to show the change
        EXPECT_TRUE(whole_screen ? e2e::TableWindow::screenshot(file) : m_window.shot(file)) << name;
        keep_screen(file, name);
        return file;
    }
    // The column of the list titled `title`, once the list has its columns; -1 when it never does.
    int column_of(const std::string& list, const std::string& title)
    {
        const std::string prefix = "state columns " + list + " ";
        auto find = [&](const std::string& line) {
            const auto titles = split_bars(line.substr(prefix.size()));
            const auto at = std::find(titles.begin(), titles.end(), title);
            return at == titles.end() ? -1 : static_cast<int>(at - titles.begin());
        };
        const auto columns = latest(prefix, [&](const std::string& line) { return find(line) >= 0; });
        return columns ? find(*columns) : -1;
    }
    // Waits until the list's row of `user` has `text` in the column titled `title`.
    bool cell_shows(const std::string& list, int user, const std::string& title, const std::string& text)
    {
        const int column = column_of(list, title);
        if (column < 0)
            return false;
        return latest("state row " + list + " " + std::to_string(user) + " ",
                      [&](const std::string& line) {
                          const Row row = parse_row(line);
                          return static_cast<int>(row.cells.size()) > column &&
                                 row.cells[static_cast<std::size_t>(column)] == text;
                      })
            .has_value();
    }
    std::string cell(const std::string& list, int user, const std::string& title)
    {
        const int column = column_of(list, title);
        const auto line = latest("state row " + list + " " + std::to_string(user) + " ");
        if (column < 0 || !line)
            return "(none)";
        const Row row = parse_row(*line);
        return static_cast<int>(row.cells.size()) > column ? row.cells[static_cast<std::size_t>(column)]
                                                           : "(none)";
    }
    std::string opened_addresses() const
    {
        std::ifstream in(m_opened);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // One hand auto-played to its result: what the server settled (its points in `points`), with
    // the result panel up.
    HandSilver play_hand(SceneDump& dump, int hand, e2e::HandResult& points)
    {
        HandSilver none;
        const std::string number = std::to_string(hand);
        EXPECT_FALSE(m_server->wait_for("hand " + number + " ", 30000).empty()) << server_log();
        EXPECT_TRUE(dump.wait_for("place autoplay ", {}, 40s)) << "no tool row in hand " << hand;
        dump.mark();
        click_place("autoplay");
        EXPECT_TRUE(dump.wait_for("state autoplay 1", {}, 10s)) << "托管 did not start";
        const std::string result = m_server->wait_for("result " + number + " ", 240000);
        const auto parsed = e2e::HandResult::parse(result);
        EXPECT_TRUE(parsed) << server_log();
        if (parsed)
            points = *parsed;
        const auto silver = parse_silver(
            m_server->wait_for("silver " + number + " ", static_cast<int>(e2e::kSettle.count())));
        EXPECT_TRUE(silver) << server_log();
        EXPECT_TRUE(dump.wait_for("place ok ")) << "no result panel";
        return silver.value_or(none);
    }
    // The player list shows what each player holds; the score list the hand's and the running
    // silver and points.
    void expect_lists(const HandSilver& silver, const std::array<int, 4>& last_points,
                      const std::array<int, 4>& total_silver, const std::array<int, 4>& total_points)
    {
        for (std::size_t c = 0; c < 4; ++c) {
            const int user = kUsers[c];
            EXPECT_TRUE(cell_shows("players", user, "银子", std::to_string(silver.held[c])))
                << "user " << user << " shows " << cell("players", user, "银子") << ", holds "
                << silver.held[c];
            const std::string last =
                std::to_string(silver.changes[c]) + "两(" + std::to_string(last_points[c]) + "分)";
            const std::string total =
                std::to_string(total_silver[c]) + "两(" + std::to_string(total_points[c]) + "分)";
            EXPECT_TRUE(cell_shows("scores", user, "上一局", last))
                << "user " << user << ": " << cell("scores", user, "上一局") << " for " << last;
            EXPECT_TRUE(cell_shows("scores", user, "总输赢", total))
                << "user " << user << ": " << cell("scores", user, "总输赢") << " for " << total;
        }
    }

    e2e::WindowManager m_manager;
    std::unique_ptr<e2e::PeerProcess> m_web;
    std::string m_site;
    std::string m_path;
    std::filesystem::path m_opened;
    std::filesystem::path m_dump_file;
};

TEST_F(NewcomerTable, FacesThePlayerDetailsAndTheTablesWebPagesByRealInput)
{
    SceneDump dump(m_dump_file);
    ASSERT_TRUE(m_server->command("record 201210"));

    // The advert pane shows the site's advert page.
    const auto page = latest("state advert-page ");
    ASSERT_TRUE(page) << "no advert page";
    EXPECT_EQ(*page, "state advert-page 1 " + m_site + "advert/window/7/qd.htm");
    EXPECT_FALSE(m_web->wait_for("get /advert/window/7/qd.htm 200 ", kWebMs).empty());

    // The face button opens the picker above it, with the lobby's faces.
    dump.mark();
    ASSERT_NO_FATAL_FAILURE(click_place("face-button"));
    ASSERT_TRUE(dump.wait_for("state face-picker 1", {}, 10s)) << "the face picker did not open";
    ASSERT_TRUE(dump.wait_for("place face-7 ")) << "the picker shows no face 7";
    // Its 40 faces in rows of ten, its lower right corner at the face button's upper right one. The
    // cells start inside the picker's one-pixel frame, so the last row and column reach a pixel past
    // its edge, where the frame clips their white margin.
    const auto button = latest("place face-button ");
    ASSERT_TRUE(button);
    const Box under = e2e::place_box(*button);
    int faces = 0, bottom = 0, right = 0;
    for (const std::string& line : dump.read()) {
        if (line.rfind("place face-", 0) != 0 || line.rfind("place face-button ", 0) == 0)
            continue;
        const Box box = e2e::place_box(line);
        ++faces;
        bottom = std::max(bottom, box.bottom);
        right = std::max(right, box.right);
    }
    EXPECT_GE(faces, 40);
    constexpr int kFrame = 1;
    EXPECT_EQ(bottom, under.top + kFrame);
    EXPECT_EQ(right, under.right + kFrame);
    EXPECT_GE(m_window.other_windows(m_client_pid).size(), 1u) << "no picker window";
    shot("face-picker", true);

    // A face: the picker closes, the face goes to the server and into the chat.
    dump.mark();
    ASSERT_NO_FATAL_FAILURE(click_place("face-7"));
    EXPECT_TRUE(dump.wait_for("state face-picker 0", {}, 10s)) << "the picker stayed open";
    const std::string body = m_server->wait_for("body ", 10000);
    EXPECT_NE(body.find(" 201210 "), std::string::npos) << body;
    EXPECT_NE(body.find(e2e::hex_bytes("<><z=7>")), std::string::npos) << body;
    shot("face-sent");

    // The very next click, on 开始, is taken.
    ASSERT_NO_FATAL_FAILURE(click_place("start"));
    EXPECT_FALSE(m_server->wait_for("ready 0", 10000).empty()) << "开始 took no click after the face";
    ASSERT_FALSE(m_server->wait_for("hand 1 ", 30000).empty()) << server_log();

    // With the picker open, a click on 托管 closes it and is taken too.
    ASSERT_TRUE(dump.wait_for("place autoplay ", {}, 40s)) << "no tool row";
    dump.mark();
    ASSERT_NO_FATAL_FAILURE(click_place("face-button"));
    ASSERT_TRUE(dump.wait_for("state face-picker 1", {}, 10s));
    dump.mark();
    ASSERT_NO_FATAL_FAILURE(click_place("autoplay"));
    EXPECT_TRUE(dump.wait_for("state face-picker 0", {}, 10s)) << "the picker stayed open";
    EXPECT_TRUE(dump.wait_for("state autoplay 1", {}, 10s)) << "托管 took no click with the picker open";

    // A double click on a player: the lobby is asked, answers with the record, the popup shows it.
    const auto row = latest("state row players 90002 ");
    ASSERT_TRUE(row) << "no row of 90002";
    const Box row_box = parse_row(*row).box;
    ASSERT_TRUE(row_box.usable()) << *row;
    dump.mark();
    ASSERT_TRUE(m_window.move_to(std::min(row_box.centre_x(), row_box.left + 120), row_box.centre_y()));
    ASSERT_TRUE(e2e::run_program({ "xdotool", "click", "--repeat", "2", "--delay", "80", "1" }));
    const std::string post = m_lobby->wait_for("post 0x9108 ", 10s);
    EXPECT_NE(post.find("value=90002"), std::string::npos) << m_lobby->log();
    // Delivered: the window answers a lobby record with the default processing's result, 0.
    EXPECT_EQ(m_lobby->wait_for("sent 7 ", 10s), "sent 7 result=0") << m_lobby->log();
    const auto details = dump.wait_for("state details-popup 1 ", {}, 10s);
    ASSERT_TRUE(details) << "no details popup";
    for (const char* field : { "1040=玩家90002", "1044=20000两", "1047=新手" })
        EXPECT_NE(details->find(field), std::string::npos) << field << " not in " << *details;
    const std::vector<std::string> popups = m_window.other_windows(m_client_pid);
    ASSERT_FALSE(popups.empty()) << "no popup window";
    shot("player-details", true);
    dump.mark();
    EXPECT_TRUE(e2e::TableWindow::press_key(popups.front(), "Escape"));
    EXPECT_TRUE(dump.wait_for("state details-popup 0 ", {}, 10s)) << "Esc left the popup open";

    // 详细信息 in a player's menu (a right click; the keys down to its second item) does the same.
    const auto other = latest("state row players 90003 ");
    ASSERT_TRUE(other) << "no row of 90003";
    const Box other_box = parse_row(*other).box;
    dump.mark();
    ASSERT_TRUE(m_window.move_to(std::min(other_box.centre_x(), other_box.left + 120), other_box.centre_y()));
    ASSERT_TRUE(e2e::run_program({ "xdotool", "click", "3" }));
    ASSERT_TRUE(dump.wait_for("state menu 1 ", {}, e2e::kSettle)) << "the player menu did not open";
    ASSERT_TRUE(e2e::run_program({ "xdotool", "key", "--delay", "150", "Down", "Down", "Return" }));
    EXPECT_NE(m_lobby->wait_for("post 0x9108 ", 10s).find("value=90003"), std::string::npos)
        << m_lobby->log();
    const auto from_menu = dump.wait_for("state details-popup 1 ", {}, 10s);
    ASSERT_TRUE(from_menu) << "详细信息 opened no details popup";
    EXPECT_NE(from_menu->find("1040=玩家90003"), std::string::npos) << *from_menu;
    shot("player-details-from-menu", true);
    const std::vector<std::string> shown = m_window.other_windows(m_client_pid);
    ASSERT_FALSE(shown.empty());
    dump.mark();
    EXPECT_TRUE(e2e::TableWindow::press_key(shown.front(), "Escape"));
    EXPECT_TRUE(dump.wait_for("state details-popup 0 ", {}, 10s)) << "Esc left the popup open";

    // The rules button hands the site's rules page to the desktop's opener.
    ASSERT_NO_FATAL_FAILURE(click_place("rules"));
    const std::string rules = m_site + "rules/Quli.html";
    for (const auto deadline = std::chrono::steady_clock::now() + kWebMs;
         opened_addresses().empty() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(opened_addresses(), rules + "\n");
    const auto text = e2e::run_program(
        { "python3", "-c",
          "import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1]).read().decode())",
          rules });
    ASSERT_TRUE(text) << "the rules page did not load";
    for (const char8_t* words : { u8"碰碰胡", u8"清一色", u8"不能吃", u8"自摸" })
        EXPECT_NE(text->find(utf8(words)), std::string::npos) << utf8(words);
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

TEST_F(NewcomerTable, TheSilverOfTwoHandsAddsUpInTheResultThePlayerListAndTheScoreList)
{
    SceneDump dump(m_dump_file);
    // Before the first hand: what the lobby gave each player.
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_TRUE(
            cell_shows("players", kUsers[c], "银子", std::to_string(c == 0 ? kOwnSilver : kBotSilver)))
            << cell("players", kUsers[c], "银子");
    std::array<int, 4> held { kOwnSilver, kBotSilver, kBotSilver, kBotSilver };
    std::array<int, 4> total_silver {}, total_points {};
    int moved = 0;
    for (int hand = 1; hand <= 2; ++hand) {
        SCOPED_TRACE("hand " + std::to_string(hand));
        dump.mark();
        ASSERT_NO_FATAL_FAILURE(click_place(hand == 1 ? "start" : "ok"));
        if (hand > 1) {
            ASSERT_TRUE(dump.wait_for("place start ", {}, 30s)) << "no start button after 确定";
            ASSERT_NO_FATAL_FAILURE(click_place("start"));
        }
        e2e::HandResult result;
        const HandSilver silver = play_hand(dump, hand, result);
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_EQ(silver.held[c], held[c] + silver.changes[c]) << "chair " << c;
            held[c] = silver.held[c];
            total_silver[c] += silver.changes[c];
            total_points[c] += result.scores[c];
            moved += silver.changes[c] != 0;
        }
        expect_lists(silver, result.scores, total_silver, total_points);
        shot("hand" + std::to_string(hand) + "-result");
    }
    EXPECT_GT(moved, 0) << "no hand moved silver";
    // The score list, shown by its strip button, over the player list's silver.
    dump.mark();
    ASSERT_NO_FATAL_FAILURE(click_place("scores-button"));
    EXPECT_TRUE(dump.wait_for(
        "state row scores 101 ", [](const std::string& line) { return parse_row(line).box.usable(); }, 10s))
        << "the score list did not show";
    shot("hand2-scores");
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace
