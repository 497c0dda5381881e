// An onlooker asks to see the player's hand (看牌), by real input (xdotool) on the real windows
// under a window manager: one test lobby starts the player's client (user 101, chair 0) and the
// onlooker's (user 201, watching chair 0), so that each knows the other.
//   the onlooker's 看牌 brings up the player's notice: the asker's name, 请求 over 看牌, 同意 and
//            拒绝 on button faces, 160 pixels wide at 210 from the screen's right edge; 同意
//            clicked after it has been up 16 seconds answers (221052), and the onlooker is told
//            and sees the hand;
//   a refusal tells the onlooker and its 看牌 comes back after its wait; a request left
//            unanswered stays its 30 seconds and goes without an answer, and 看牌 asks again;
//   after a settled hand the player-details popup shows the silver and points of the list.
// Places and what the clients show come from their test hooks (SceneHook.h; the onlooker's file
// is the player's with ".201" after it).
#include "GameFixture.h"
#include "MaximisedLayout.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using e2e::Box;
using e2e::SceneDump;

namespace {

constexpr int kPlayer = 101;
constexpr int kOnlooker = 201;
constexpr int kNoticeWidth = 160;
constexpr int kNoticeShown = 75;  // 80 high, resting 5 pixels short
constexpr int kNoticeRight = 210; // its left edge from the work area's right edge
const QColor kTeal(0, 128, 128);

std::string utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

std::string gbk(const char8_t* text)
{
    return e2e::gbk_bytes(utf8(text));
}

// "state look-notice USER UP AGE L T R B NAME".
struct NoticeLine
{
    int user { 0 };
    int up { 0 };
    int age { 0 };
    Box box;
    std::string name;

    static std::optional<NoticeLine> parse(const std::string& line)
    {
        std::istringstream words(line);
        std::string state, tag;
        NoticeLine n;
        if (!(words >> state >> tag >> n.user >> n.up >> n.age >> n.box.left >> n.box.top >> n.box.right >>
              n.box.bottom) ||
            tag != "look-notice")
            return std::nullopt;
        std::getline(words, n.name);
        if (!n.name.empty() && n.name.front() == ' ')
            n.name.erase(0, 1);
        return n;
    }
};

// The tile ids of an "own-tiles" line.
std::set<int> tile_ids(const std::string& line)
{
    std::set<int> ids;
    for (const auto& [tile, box] : e2e::own_tiles(line))
        ids.insert(tile);
    return ids;
}

using Row = e2e::ListRow;
using e2e::parse_row;
using e2e::split_bars;

// The text of box ID in a "state details-popup 1 L T R B ID=TEXT|ID=TEXT|..." line.
std::string field_of(const std::string& line, const std::string& id)
{
    std::istringstream words(line);
    std::string skip, fields;
    for (int i = 0; i < 7; ++i)
        words >> skip;
    std::getline(words, fields);
    if (!fields.empty() && fields.front() == ' ')
        fields.erase(0, 1);
    for (const std::string& field : split_bars(fields))
        if (field.rfind(id + "=", 0) == 0)
            return field.substr(id.size() + 1);
    return "(none)";
}

// Pixels of `image` in `area` for which `test` holds.
int count_pixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test)
{
    int n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

class LookAtHand : public e2e::GameFixture
{
protected:
    void SetUp() override
    {
        if (!e2e::have_display())
            GTEST_SKIP() << "asking to see a hand needs an X server";
        ASSERT_TRUE(m_manager.start()) << "no window manager (scripts/install-deps installs openbox)";
        m_folders.install_lobby_tree(); // the portraits
        m_folders.write_settings("[AI]\r\nbn_Robot=0\r\n");
        m_player_file = m_folders.root() / "scene.txt";
        m_onlooker_file = m_folders.root() / ("scene.txt." + std::to_string(kOnlooker));
    }
    void TearDown() override
    {
        if (m_lobby && m_onlooker_pid > 0) {
            m_lobby->command("vanish"); // both clients' watchdogs end them
            EXPECT_FALSE(
                m_lobby->wait_for_anywhere("guest " + std::to_string(kOnlooker) + " exited", 30s).empty())
                << "the onlooker's client did not end\n"
                << m_lobby->log();
        }
        GameFixture::TearDown();
    }

    // The server with `server_args`, the lobby with the player's and the onlooker's clients and
    // both their windows.
    void open_table(const std::vector<std::string>& server_args)
    {
        ::setenv("QULI_TEST_HAND_DUMP", m_player_file.c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(start_server_with(server_args));
        ASSERT_NO_FATAL_FAILURE(start_client(
            "entered ", { "--onlooker", std::to_string(kOnlooker), "--guests-on-command", "1" }));
        // The onlooker's client starts once the player sits at the chair it looks on at: one that
        // came to the server first would be turned away, as a loaded machine's slow player let it.
        ASSERT_TRUE(m_lobby->command("guests"));
        ::unsetenv("QULI_TEST_HAND_DUMP");
        const std::string spawned =
            m_lobby->wait_for_anywhere("guest " + std::to_string(kOnlooker) + " spawned ");
        ASSERT_FALSE(spawned.empty()) << m_lobby->log();
        m_onlooker_pid = std::atoi(spawned.c_str() + spawned.rfind(' ') + 1);
        // A second client's start, as the player's, may take a loaded machine a while.
        ASSERT_TRUE(m_server->has_line("onlooker ", kClientStartMs)) << server_log();
        ASSERT_TRUE(m_onlooker.find(m_onlooker_pid)) << "no window of the onlooker";
        // Both windows maximised and laid out again before a place of either is clicked.
        SceneDump player(m_player_file), onlooker(m_onlooker_file);
        const std::string layout = e2e::wait_for_maximised_layout(m_window, player);
        ASSERT_TRUE(layout.empty()) << "the player's window: " << layout;
        const std::string onlooker_layout = e2e::wait_for_maximised_layout(m_onlooker, onlooker);
        ASSERT_TRUE(onlooker_layout.empty()) << "the onlooker's window: " << onlooker_layout;
    }

    // The player presses start; the hand is dealt and the onlooker's client has its banner.
    void start_hand(SceneDump& player, SceneDump& onlooker)
    {
        const auto start = player.wait_for("place start ");
        ASSERT_TRUE(start) << "no start button";
        player.mark();
        onlooker.mark();
        ASSERT_TRUE(raise(m_window));
        ASSERT_TRUE(m_window.click_box(e2e::place_box(*start)));
        ASSERT_FALSE(m_server->wait_for("hand 1 ", 30000).empty()) << server_log();
        ASSERT_TRUE(onlooker.wait_for("chat " + gbk(u8"【第1局】"), {}, 30s))
            << "the onlooker saw no new hand";
    }

    // The onlooker's 看牌, by a click in its window, once it takes a press.
    void press_look(SceneDump& onlooker)
    {
        const auto look = SceneDump(m_onlooker_file).wait_for("place look "); // its latest place
        ASSERT_TRUE(look) << "the onlooker has no 看牌";
        ASSERT_TRUE(raise(m_onlooker));
        onlooker.mark();
        ASSERT_TRUE(m_onlooker.click_box(e2e::place_box(*look)));
    }

    // The window in front of the other table window, as a player's click on it in the task bar
    // would bring it: asked of the window manager until its stacking shows it so.
    bool raise(const e2e::TableWindow& window)
    {
        const e2e::TableWindow& other = &window == &m_window ? m_onlooker : m_window;
        const auto deadline = std::chrono::steady_clock::now() + e2e::kSettle;
        while (std::chrono::steady_clock::now() < deadline) {
            e2e::run_program({ "wmctrl", "-i", "-a", window.id() });
            if (stacked_above(window.id(), other.id()))
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // Whether the window manager stacks window `upper` above `lower` (decimal ids).
    static bool stacked_above(const std::string& upper, const std::string& lower)
    {
        const auto stacking = e2e::run_program({ "xprop", "-root", "_NET_CLIENT_LIST_STACKING" });
        if (!stacking || upper.empty() || lower.empty())
            return false;
        std::vector<long> order; // bottom to top
        const std::size_t hash = stacking->find('#');
        std::istringstream ids(hash == std::string::npos ? std::string() : stacking->substr(hash + 1));
        for (std::string id; std::getline(ids, id, ',');)
            order.push_back(std::strtol(id.c_str(), nullptr, 16));
        const auto at = [&](const std::string& id) {
            return std::find(order.begin(), order.end(), std::atol(id.c_str())) - order.begin();
        };
        const auto up = at(upper), low = at(lower);
        return up < static_cast<long>(order.size()) && low < static_cast<long>(order.size()) && up > low;
    }

    // The latest notice line of the player's hook that passes `accept`.
    std::optional<NoticeLine> notice(SceneDump& player, const std::function<bool(const NoticeLine&)>& accept,
                                     std::chrono::milliseconds timeout = 10s)
    {
        const auto line = player.wait_for(
            "state look-notice " + std::to_string(kOnlooker) + " ",
            [&](const std::string& text) {
                const auto parsed = NoticeLine::parse(text);
                return parsed && accept(*parsed);
            },
            timeout);
        return line ? NoticeLine::parse(*line) : std::nullopt;
    }

    // The place of the up notice's 同意 or 拒绝 ("agree", "refuse"), read once the notice has been
    // noted again a second older: the place lines follow the notice's own line, so a place read
    // as soon as that line is there may still be one from a step of the notice's rise.
    std::optional<std::string> button_place(SceneDump& player, const NoticeLine& up, const std::string& which)
    {
        if (!notice(player, [&](const NoticeLine& n) { return n.up && n.age > up.age; }))
            return std::nullopt;
        return player.wait_for("place look-" + which + "-" + std::to_string(kOnlooker) + " ", {}, 10s);
    }

    // The notice's X window: the player's window of its width.
    std::string notice_window()
    {
        for (const std::string& id : m_window.other_windows(m_client_pid)) {
            const auto box = e2e::TableWindow::absolute_box(id);
            if (box && box->right - box->left == kNoticeWidth)
                return id;
        }
        return {};
    }

    // A photograph of the notice, kept with the test's screens.
    QImage photograph_notice(const std::string& name)
    {
        const auto file = m_folders.screens() / (name + ".png");
        const std::string id = notice_window();
        EXPECT_FALSE(id.empty()) << "no notice window";
        if (id.empty() || !e2e::run_program({ "import", "-window", id, file.string() }))
            return {};
        keep_screen(file, name);
        e2e::TableWindow::screenshot(m_folders.screens() / (name + "-screen.png"));
        keep_screen(m_folders.screens() / (name + "-screen.png"), name + "-screen");
        return QImage(QString::fromStdString(file.string()));
    }

    // A photograph by `shoot` once what it shows has been drawn: two in a row that differ at most
    // inside a small box (a running table's clock ticks and its tiles move between two shots, and
    // on a loaded machine a shot can take longer than a tick), while a window still being drawn or
    // uncovered differs over much of its area.
    static bool steady_shot(const std::function<bool(const std::filesystem::path&)>& shoot,
                            const std::filesystem::path& file)
    {
        QImage last;
        const auto deadline = std::chrono::steady_clock::now() + 3 * e2e::kSettle;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!shoot(file))
                return false;
            QImage now(QString::fromStdString(file.string()));
            if (!now.isNull() && now.size() == last.size() && changed_area(now, last) <= kSettledChange)
                return true;
            last = std::move(now);
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // The share of the picture that the box around every pixel that differs between two pictures
    // of one size covers.
    static double changed_area(const QImage& a, const QImage& b)
    {
        int left = a.width(), top = a.height(), right = -1, bottom = -1;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (right < 0)
            return 0.0;
        return double(right - left + 1) * (bottom - top + 1) / (double(a.width()) * a.height());
    }
    static constexpr double kSettledChange = 0.05;

    std::size_t server_count(const std::string& prefix)
    {
        const auto lines = m_server->lines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    e2e::WindowManager m_manager;
    e2e::TableWindow m_onlooker;
    pid_t m_onlooker_pid { -1 };
    std::filesystem::path m_player_file;
    std::filesystem::path m_onlooker_file;
};

TEST_F(LookAtHand, TheNoticeNamesTheAskerAndAnAgreementLateInItsTimeShowsTheOnlookerTheHand)
{
    // Slow bots and long turns: the hand runs while the notice is up.
    ASSERT_NO_FATAL_FAILURE(open_table({ "--seed", "5", "--bots", "3", "--bot-delay", "1500", "--deal-wait",
                                         "6000", "--discard-seconds", "40", "--claim-seconds", "5" }));
    SceneDump player(m_player_file), onlooker(m_onlooker_file);
    ASSERT_NO_FATAL_FAILURE(start_hand(player, onlooker));
    ASSERT_NO_FATAL_FAILURE(press_look(onlooker));
    EXPECT_FALSE(m_server->wait_for("look-ask ", 10000).empty()) << server_log();
    EXPECT_TRUE(onlooker.wait_for("state look-button 0", {}, 10s)) << "看牌 took no press";
    EXPECT_TRUE(onlooker.wait_for("chat  <c=2906200>" + gbk(u8"请求玩家101[小101]给我看牌"), {}, 10s));

    // The notice, up: the asker's name, its size and place.
    player.mark();
    const auto up =
        notice(player, [](const NoticeLine& n) { return n.up && n.box.bottom - n.box.top == kNoticeShown; });
    ASSERT_TRUE(up) << "no notice came up at the player's";
    EXPECT_EQ(up->name, gbk(u8"玩家201"));
    const auto screen = e2e::TableWindow::screen_box();
    const std::string id = notice_window();
    const auto on_screen = e2e::TableWindow::absolute_box(id);
    ASSERT_TRUE(screen && on_screen) << "no notice window";
    EXPECT_EQ(on_screen->right - on_screen->left, kNoticeWidth);
    EXPECT_EQ(on_screen->bottom - on_screen->top, kNoticeShown);
    EXPECT_EQ(on_screen->left, screen->right - kNoticeRight);
    EXPECT_EQ(on_screen->bottom, screen->bottom);

    // Its picture: teal; the name in white beside the portrait; 请求 over 看牌 in dark type, each
    // line whole; 同意 and 拒绝 on raised faces.
    const QImage shot = photograph_notice("notice");
    ASSERT_EQ(shot.size(), QSize(kNoticeWidth, kNoticeShown));
    EXPECT_EQ(shot.pixelColor(80, 72), kTeal);
    EXPECT_EQ(shot.pixelColor(155, 2), kTeal);
    const auto white = [](QColor c) { return c.red() > 220 && c.green() > 220 && c.blue() > 220; };
    const auto dark = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    EXPECT_GT(count_pixels(shot, QRect(40, 10, 110, 18), white), 30) << "no name beside the portrait";
    EXPECT_GT(count_pixels(shot, QRect(4, 38, 28, 15), dark), 25) << "no 请求";
    EXPECT_GT(count_pixels(shot, QRect(4, 54, 28, 16), dark), 25) << "no 看牌 under it";
    const auto agree_place = button_place(player, *up, "agree");
    const auto refuse_place = button_place(player, *up, "refuse");
    ASSERT_TRUE(agree_place && refuse_place) << "no places of 同意 and 拒绝";
    for (const std::string& place : { *agree_place, *refuse_place }) {
        const Box b = e2e::place_box(place);
        const QPoint at(b.left - up->box.left, b.top - up->box.top);
        const QSize size(b.right - b.left, b.bottom - b.top);
        SCOPED_TRACE(place);
        EXPECT_GE(size.width(), 36);
        EXPECT_GE(size.height(), 16);
        const QColor light = shot.pixelColor(at + QPoint(size.width() / 2, 0));
        const QColor shade = shot.pixelColor(at + QPoint(size.width() / 2, size.height() - 1));
        const QColor face = shot.pixelColor(at + QPoint(2, 2));
        EXPECT_GT(light.lightness(), face.lightness() + 40) << "no raised top edge";
        EXPECT_LT(shade.lightness(), face.lightness() - 40) << "no shaded bottom edge";
        EXPECT_NE(face, kTeal) << "no button face";
        EXPECT_GT(count_pixels(shot, QRect(at + QPoint(3, 3), size - QSize(6, 6)), dark), 15) << "no text";
    }

    // Late in its time, past the 15 seconds it was gone by before: still up, and 同意 answers.
    const auto late = notice(
        player, [](const NoticeLine& n) { return n.age >= 16; }, 30s);
    ASSERT_TRUE(late) << "the notice's age never reached 16 s";
    ASSERT_TRUE(late->up) << "the notice slid away before its time";
    ASSERT_FALSE(notice_window().empty()) << "the notice is no longer on the screen";
    ASSERT_TRUE(m_window.click_box(e2e::place_box(*agree_place)));
    const std::string answer = m_server->wait_for("look-answer ", 10000);
    EXPECT_EQ(answer, "look-answer 0 1 201") << server_log();
    EXPECT_EQ(server_count("request 1 221052 "), 1u) << server_log();
    const std::string granted = "chat  <c=2906200>" + gbk(u8"玩家101允许玩家201看牌");
    EXPECT_TRUE(player.wait_for(granted, {}, 10s)) << "no permission line at the player's";
    EXPECT_TRUE(onlooker.wait_for(granted, {}, 10s)) << "the onlooker was not told";
    EXPECT_TRUE(player.wait_for("state look-notices 0", {}, 10s)) << "the notice did not slide away";

    // The onlooker sees the player's hand: the faces the player holds.
    std::set<int> seen;
    const auto faces = onlooker.wait_for(
        "own-hand 0 ",
        [&](const std::string& line) {
            std::istringstream words(line.substr(std::string("own-hand 0 ").size()));
            seen.clear();
            for (int tile = 0; words >> tile;)
                seen.insert(tile);
            const auto own = SceneDump(m_player_file).wait_for("own-tiles ", {}, 1s);
            return seen.size() >= 13 && own && tile_ids(*own) == seen;
        },
        15s);
    EXPECT_TRUE(faces) << "the onlooker does not see the player's faces (" << seen.size() << " known)";
    ASSERT_TRUE(raise(m_onlooker));
    const auto view = m_folders.screens() / "onlooker-sees.png";
    EXPECT_TRUE(
        steady_shot([this](const std::filesystem::path& file) { return m_onlooker.shot(file); }, view))
        << "the onlooker's window did not settle after its raise";
    keep_screen(view, "onlooker-sees");
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

TEST_F(LookAtHand, ARefusalOrNoAnswerIsWhatTheOnlookerLearnsAndItsLookAsksAgain)
{
    ASSERT_NO_FATAL_FAILURE(open_table({ "--seed", "7", "--bots", "3", "--bot-delay", "2500", "--deal-wait",
                                         "6000", "--discard-seconds", "60", "--claim-seconds", "5" }));
    SceneDump player(m_player_file), onlooker(m_onlooker_file);
    ASSERT_NO_FATAL_FAILURE(start_hand(player, onlooker));

    // 拒绝: the onlooker is told, and its 看牌 comes back after its wait.
    player.mark();
    ASSERT_NO_FATAL_FAILURE(press_look(onlooker));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_server->wait_for("look-ask ", 10000).empty()) << server_log();
    const auto up =
        notice(player, [](const NoticeLine& n) { return n.up && n.box.bottom - n.box.top == kNoticeShown; });
    ASSERT_TRUE(up) << "no notice at the player's";
    const auto refuse_place = button_place(player, *up, "refuse");
    ASSERT_TRUE(refuse_place) << "no place of 拒绝";
    ASSERT_TRUE(m_window.click_box(e2e::place_box(*refuse_place)));
    EXPECT_EQ(m_server->wait_for("look-answer ", 10000), "look-answer 0 0 201") << server_log();
    const std::string refused = "chat  <c=2906200>" + gbk(u8"玩家101禁止玩家201看牌");
    EXPECT_TRUE(onlooker.wait_for(refused, {}, 10s)) << "the onlooker was not told of the refusal";
    EXPECT_TRUE(onlooker.wait_for("state look-button 1", {}, 30s))
        << "看牌 did not come back after a refusal";
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 14s) << "看牌 came back before its wait";

    // No answer: the notice stays its whole time and goes; nothing is sent; 看牌 asks again.
    player.mark();
    ASSERT_NO_FATAL_FAILURE(press_look(onlooker));
    EXPECT_FALSE(m_server->wait_for("look-ask ", 10000).empty()) << "the second 看牌 sent nothing\n"
                                                                 << server_log();
    ASSERT_TRUE(notice(player, [](const NoticeLine& n) { return n.up && n.age == 0; })) << "no second notice";
    const auto last = notice(
        player, [](const NoticeLine& n) { return n.age >= 29; }, 45s);
    ASSERT_TRUE(last) << "the unanswered notice went before its 30 s";
    EXPECT_TRUE(player.wait_for("state look-notices 0", {}, 10s)) << "the unanswered notice stayed";
    EXPECT_TRUE(notice_window().empty()) << "the notice window is still on the screen";
    EXPECT_EQ(server_count("look-answer "), 1u) << "an unanswered notice answered\n" << server_log();
    EXPECT_TRUE(onlooker.wait_for("state look-button 1", {}, 10s)) << "看牌 stayed dead after no answer";
    player.mark();
    ASSERT_NO_FATAL_FAILURE(press_look(onlooker));
    EXPECT_FALSE(m_server->wait_for("look-ask ", 10000).empty()) << "the third 看牌 sent nothing\n"
                                                                 << server_log();
    EXPECT_TRUE(notice(player, [](const NoticeLine& n) { return n.up; }))
        << "the third request brought no notice";
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

TEST_F(LookAtHand, AfterASettledHandThePlayerDetailsShowTheListsSilverAndPoints)
{
    ASSERT_NO_FATAL_FAILURE(
        open_table({ "--seed", "3", "--bots", "3", "--hands", "3", "--bot-delay", "100", "--deal-wait",
                     "6000", "--discard-seconds", "20", "--claim-seconds", "3" }));
    SceneDump player(m_player_file), onlooker(m_onlooker_file);
    ASSERT_NO_FATAL_FAILURE(start_hand(player, onlooker));
    const auto autoplay = player.wait_for("place autoplay ", {}, 40s);
    ASSERT_TRUE(autoplay) << "no tool row";
    ASSERT_TRUE(raise(m_window));
    player.mark();
    ASSERT_TRUE(m_window.click_box(e2e::place_box(*autoplay)));
    ASSERT_TRUE(player.wait_for("state autoplay 1", {}, 10s)) << "托管 did not start";
    // The lobby hears what the server settled, as a lobby hears its game server.
    const std::string result = m_server->wait_for("result 1 ", 240000);
    const std::string silver = m_server->wait_for("silver 1 ", 10000);
    ASSERT_FALSE(result.empty() || silver.empty()) << server_log();
    ASSERT_TRUE(m_lobby->command(result) && m_lobby->command(silver));
    EXPECT_FALSE(m_lobby->wait_for_anywhere("settled silver 1 ").empty()) << m_lobby->log();
    EXPECT_FALSE(m_lobby->wait_for_anywhere("settled result 1 ").empty()) << m_lobby->log();
    const auto points = e2e::HandResult::parse(result);
    ASSERT_TRUE(points);

    // For each bot: the list's silver and points, then its details by a double click on its row.
    for (int chair = 1; chair < 4; ++chair) {
        const int user = 90001 + chair;
        SCOPED_TRACE("user " + std::to_string(user));
        std::istringstream words(silver.substr(silver.find(" held ") + 6));
        std::array<int, 4> holds {};
        for (int& h : holds)
            words >> h;
        const std::string silver_text = std::to_string(holds[static_cast<std::size_t>(chair)]);
        const std::string points_text = std::to_string(points->scores[static_cast<std::size_t>(chair)]);
        const auto row = player.wait_for(
            "state row players " + std::to_string(user) + " ",
            [&](const std::string& line) {
                const Row r = parse_row(line);
                return r.box.usable() && r.cells.size() > 4 && r.cells[2] == silver_text &&
                       r.cells[4] == points_text;
            },
            20s);
        ASSERT_TRUE(row) << "the list does not show " << silver_text << " and " << points_text;
        player.mark();
        const Box box = parse_row(*row).box;
        ASSERT_TRUE(raise(m_window));
        ASSERT_TRUE(m_window.move_to(std::min(box.centre_x(), box.left + 120), box.centre_y()));
        ASSERT_TRUE(e2e::run_program({ "xdotool", "click", "--repeat", "2", "--delay", "80", "1" }));
        const auto details = player.wait_for(
            "state details-popup 1 ",
            [&](const std::string& line) {
                return line.find("1040=" + gbk(u8"玩家") + std::to_string(user)) != std::string::npos;
            },
            10s);
        ASSERT_TRUE(details) << "no details popup\n" << m_lobby->log();
        EXPECT_EQ(field_of(*details, "1044"), silver_text + gbk(u8"两")) << *details;
        EXPECT_EQ(field_of(*details, "1049"), points_text) << *details;
        if (chair == 1) {
            const auto file = m_folders.screens() / "details.png";
            EXPECT_TRUE(steady_shot(
                [](const std::filesystem::path& shot) { return e2e::TableWindow::screenshot(shot); }, file));
            keep_screen(file, "details");
        }
        const std::vector<std::string> popups = m_window.other_windows(m_client_pid);
        ASSERT_FALSE(popups.empty());
        player.mark();
        EXPECT_TRUE(e2e::TableWindow::press_key(popups.front(), "Escape"));
        EXPECT_TRUE(player.wait_for("state details-popup 0 ", {}, 10s)) << "Esc left the popup open";
    }
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace
