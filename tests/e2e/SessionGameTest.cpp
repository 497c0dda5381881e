// A player's session: three hands at the real client's window under a window manager, each with
// every tool button pressed by a click in the X server and its effect checked, a shrink of the
// window to the least size it allows and back, and the clock's digits read from the screen.
//   音乐     the music switches on (off again while it plays) (the scene's state line);
//   换肤 ×2  the cloth on the screen is not black and differs from the style before;
//   截图     the chat line names a file that is a real JPEG picture;
//   排序     after a right-button drag put a tile out of order, the hand is in order again;
//   托管     on by its button (the banner and its chat line), off by a click on the table;
//   上局     from the second hand on: the last result comes up and goes again;
//   the size 确定, the own tiles and the claim bar lie inside the view at the least size, and
//            the claim bar has its frame when the window is large again;
//   the clock at 15 s and at 9 s: the digits' pixels against their golden pattern.
// The client's places and states come from the scene's test hook (SceneHook.h, HandDump.h).
#include "GameFixture.h"
#include "MaximisedLayout.h"
#include "WindowManager.h"
#include "rules/CQuliGameLogic.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;
using e2e::Box;
using e2e::SceneDump;

namespace {

constexpr int kHands = 3;

// The clock's two digits (16 x 17 pixels), lit pixels '#'.
using DigitArt = std::array<const char*, 17>;
constexpr DigitArt kClock15 {
    "..........####..", ".....##..#####..", ".....##..##.....", ".....##..##.....", ".....##..##.....",
    ".....##..##.....", ".....##..##.....", ".....##..#####..", "..........####..", ".....##......##.",
    ".....##......##.", ".....##......##.", ".....##......##.", ".....##......##.", ".....##......##.",
    ".....##...#####.", "..........####..",
};
constexpr DigitArt kClock09 {
    "..####....####..", ".######..######.", ".##..##..##..##.", ".##..##..##..##.", ".##..##..##..##.",
    ".##..##..##..##.", ".##..##..##..##.", ".##..##..######.", "..........####..", ".##..##......##.",
    ".##..##......##.", ".##..##......##.", ".##..##......##.", ".##..##......##.", ".##..##......##.",
    ".######...#####.", "..####....####..",
};

struct Rgb
{
    int r { 0 }, g { 0 }, b { 0 };
    int distance(const Rgb& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

// The pixels of a box of a picture, row by row (ImageMagick's raw RGB).
std::vector<Rgb> pixels_of(const std::filesystem::path& picture, const Box& box)
{
    const int w = box.right - box.left, h = box.bottom - box.top;
    const auto raw = e2e::run_program({ "convert", picture.string(), "-crop",
                                        std::to_string(w) + "x" + std::to_string(h) + "+" +
                                            std::to_string(box.left) + "+" + std::to_string(box.top),
                                        "+repage", "-depth", "8", "rgb:-" });
    std::vector<Rgb> out;
    if (!raw || raw->size() != static_cast<std::size_t>(w * h * 3))
        return out;
    for (std::size_t i = 0; i + 2 < raw->size(); i += 3)
        out.push_back(Rgb { static_cast<unsigned char>((*raw)[i]), static_cast<unsigned char>((*raw)[i + 1]),
                            static_cast<unsigned char>((*raw)[i + 2]) });
    return out;
}

Rgb pixel_at(const std::filesystem::path& picture, int x, int y)
{
    const auto p = pixels_of(picture, Box { x, y, x + 1, y + 1 });
    return p.empty() ? Rgb { -1000, -1000, -1000 } : p[0];
}

// The digits as read: '#' where a pixel has the digits' amber.
std::vector<std::string> read_digits(const std::filesystem::path& picture, const Box& box)
{
    const std::vector<Rgb> p = pixels_of(picture, box);
    std::vector<std::string> rows;
    const int w = box.right - box.left;
    for (std::size_t i = 0; w > 0 && i < p.size(); ++i) {
        if (i % static_cast<std::size_t>(w) == 0)
            rows.emplace_back();
        const bool lit = p[i].r > 200 && p[i].g > 140 && p[i].g < 230 && p[i].b < 110;
        rows.back() += lit ? '#' : '.';
    }
    return rows;
}

std::string art_text(const std::vector<std::string>& rows)
{
    std::string text;
    for (const auto& row : rows)
        text += row + "\n";
    return text;
}

bool inside(const Box& box, int width, int height)
{
    return box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height && box.usable();
}

// The kinds of the own concealed tiles from left to right, the drawn tile (set apart at the right
// end by more than a tile's width) left out.
std::vector<int> kinds_left_to_right(const std::map<int, Box>& tiles)
{
    std::vector<std::pair<int, int>> by_x;
    for (const auto& [tile, box] : tiles)
        by_x.emplace_back(box.left, tile);
    std::sort(by_x.begin(), by_x.end());
    if (by_x.size() >= 2) {
        const int pitch = tiles.begin()->second.right - tiles.begin()->second.left;
        const auto last = by_x.end() - 1;
        if (last->first - (last - 1)->first > pitch + 2)
            by_x.pop_back();
    }
    std::vector<int> kinds;
    for (const auto& [x, tile] : by_x)
        kinds.push_back(rules::MJ_GetTileKind(tile, rules::CQuliGameLogic::kRuleWord));
    return kinds;
}

bool in_order(const std::vector<int>& kinds)
{
    return std::is_sorted(kinds.begin(), kinds.end()) || std::is_sorted(kinds.rbegin(), kinds.rend());
}

class SessionGame : public e2e::GameFixture
{
protected:
    // The latest "state view W H" (whatever the mark).
    std::pair<int, int> view_size(SceneDump& dump)
    {
        SceneDump all(dump.file());
        const auto line = all.wait_for("state view ");
        int w = 0, h = 0;
        if (line)
            std::sscanf(line->c_str(), "state view %d %d", &w, &h);
        return { w, h };
    }
    // The last of the layouts: the view's size once no layout has changed it for half a second.
    std::pair<int, int> settled_view_size(SceneDump& dump)
    {
        std::pair<int, int> settled = view_size(dump);
        for (const auto deadline = std::chrono::steady_clock::now() + e2e::kSettle;
             std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(500ms);
            const auto latest = view_size(dump);
            if (latest == settled)
                break;
            settled = latest;
        }
        return settled;
    }
    std::filesystem::path shot(const std::string& name)
    {
        const auto file = m_folders.screens() / (name + ".png");
        std::this_thread::sleep_for(150ms); // a frame or two to show the change
        EXPECT_TRUE(m_window.shot(file)) << name;
        keep_screen(file, name);
        return file;
    }
    // Pictures of the window until one shows what `shows` looks for (the frames that show a
    // change come when the machine lets them), or the last one after the time-out.
    template <typename Shows>
    std::filesystem::path shot_when(const std::string& name, Shows shows,
                                    std::chrono::milliseconds timeout = e2e::kSettle)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::filesystem::path file = shot(name);
        while (!shows(file) && std::chrono::steady_clock::now() < deadline)
            file = shot(name);
        return file;
    }
    void expect_chat(SceneDump& dump, const std::string& text)
    {
        EXPECT_TRUE(dump.wait_for(
            "chat ", [&](const std::string& line) { return line.find(text) != std::string::npos; }))
            << "no chat line with " << text;
    }
    // A tool button where the scene laid it out last (whatever the mark), clicked.
    void press_tool(SceneDump& dump, const std::string& button)
    {
        SceneDump all(dump.file());
        const auto place = all.wait_for("place " + button + " ");
        ASSERT_TRUE(place) << "no place of " << button;
        const Box box = e2e::place_box(*place);
        ASSERT_TRUE(box.usable()) << *place;
        ASSERT_TRUE(m_window.click_box(box)) << button;
    }
    // Presses a tool button and waits for a state line from it.
    void press_for_state(SceneDump& dump, const std::string& button, const std::string& state)
    {
        dump.mark();
        ASSERT_NO_FATAL_FAILURE(press_tool(dump, button));
        ASSERT_TRUE(dump.wait_for("state " + state, {}, 10s)) << button << " gave no \"" << state << "\"";
    }

    void check_clock(SceneDump& dump, int seconds, const DigitArt& golden)
    {
        char name[16];
        std::snprintf(name, sizeof name, "clock-%02d ", seconds);
        const auto place = dump.wait_for(std::string("place ") + name, {}, 25s);
        ASSERT_TRUE(place) << "the clock never showed " << seconds;
        // The digits' box, a row taller than their 17 when their centre falls between pixels.
        Box box = e2e::place_box(*place);
        ASSERT_EQ(box.right - box.left, 16);
        ASSERT_GE(box.bottom - box.top, 17);
        box.bottom = box.top + 18;
        const std::string blank(16, '.');
        std::vector<std::string> expected(golden.begin(), golden.end());
        std::vector<std::string> lower = expected, upper = expected;
        lower.insert(lower.begin(), blank);
        upper.push_back(blank);
        // Pictures while the clock shows these seconds: until one shows the digits, or the clock
        // has moved on (its next place line).
        char next_name[24];
        std::snprintf(next_name, sizeof next_name, "clock-%02d ", seconds - 1);
        std::vector<std::string> read;
        shot_when(std::string("clock-") + std::to_string(seconds), [&](const std::filesystem::path& picture) {
            read = read_digits(picture, box);
            SceneDump later = dump; // the lines since the mark
            return read == upper || read == lower ||
                   later.wait_for(std::string("place ") + next_name, {}, 0ms).has_value();
        });
        ASSERT_EQ(read.size(), 18u);
        EXPECT_TRUE(read == upper || read == lower) << "the clock at " << seconds << " s reads\n"
                                                    << art_text(read) << "its golden is\n"
                                                    << art_text(expected);
    }

    // A tile out of order by a right-button drag, then 排序 puts the hand in order again.
    void drag_then_sort(SceneDump& dump, int hand)
    {
        SceneDump all(dump.file());
        const auto row =
            all.wait_for("own-tiles ", [](const std::string& l) { return e2e::own_tiles(l).size() >= 13; });
        ASSERT_TRUE(row) << "no own tiles";
        const auto tiles = e2e::own_tiles(*row);
        ASSERT_TRUE(in_order(kinds_left_to_right(tiles))) << *row;
        std::vector<std::pair<int, int>> by_x;
        for (const auto& [tile, box] : tiles)
            by_x.emplace_back(box.left, tile);
        std::sort(by_x.begin(), by_x.end());
        // The leftmost tile over to the other end of the row's kinds.
        const Box from = tiles.at(by_x.front().second);
        const Box to = tiles.at(by_x[by_x.size() - 3].second);
        dump.mark();
        ASSERT_TRUE(m_window.right_drag(from, to));
        const auto dragged = dump.wait_for("own-tiles ", [&](const std::string& l) {
            return e2e::own_tiles(l).size() == tiles.size() &&
                   !in_order(kinds_left_to_right(e2e::own_tiles(l)));
        });
        ASSERT_TRUE(dragged) << "the drag left the hand in order";
        shot("hand" + std::to_string(hand) + "-dragged");
        dump.mark();
        ASSERT_NO_FATAL_FAILURE(press_tool(dump, "sort"));
        const auto sorted = dump.wait_for("own-tiles ", [&](const std::string& l) {
            return e2e::own_tiles(l).size() == tiles.size() &&
                   in_order(kinds_left_to_right(e2e::own_tiles(l)));
        });
        EXPECT_TRUE(sorted) << "排序 did not put the hand in order (hand " << hand << ")";
        shot("hand" + std::to_string(hand) + "-sorted");
    }

    void two_skins(SceneDump& dump, int hand)
    {
        const Rgb before = pixel_at(shot("hand" + std::to_string(hand) + "-style-0"), 12, 12);
        Rgb previous = before;
        for (int press_count = 1; press_count <= 2; ++press_count) {
            ASSERT_NO_FATAL_FAILURE(press_for_state(dump, "skin", "style "));
            // The new style's cloth once a frame has drawn it.
            Rgb now;
            shot_when("hand" + std::to_string(hand) + "-style-" + std::to_string(press_count),
                      [&](const std::filesystem::path& picture) {
                          now = pixel_at(picture, 12, 12);
                          return now.r + now.g + now.b > 60 && now.distance(previous) > 20;
                      });
            EXPECT_GT(now.r + now.g + now.b, 60) << "a black table after 换肤";
            EXPECT_GT(now.distance(previous), 20) << "换肤 did not change the cloth";
            previous = now;
        }
        EXPECT_LT(previous.distance(before), 6) << "two presses bring the first style back";
    }

    void screenshot_button(SceneDump& dump)
    {
        dump.mark();
        ASSERT_NO_FATAL_FAILURE(press_tool(dump, "screenshot"));
        const std::string saved = "游戏截图已保存到";
        const auto line =
            dump.wait_for("chat ", [&](const std::string& l) { return l.find(saved) != std::string::npos; });
        ASSERT_TRUE(line) << "no screenshot chat line";
        std::string path = line->substr(line->find(saved) + saved.size());
        while (!path.empty() && path.back() == ' ')
            path.pop_back();
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        std::ifstream in(path, std::ios::binary);
        unsigned char magic[2] {};
        in.read(reinterpret_cast<char*>(magic), 2);
        EXPECT_EQ(magic[0], 0xFF);
        EXPECT_EQ(magic[1], 0xD8);
        const auto size = e2e::run_program({ "identify", "-format", "%w %h", path });
        ASSERT_TRUE(size) << "not a picture: " << path;
        int w = 0, h = 0;
        std::sscanf(size->c_str(), "%d %d", &w, &h);
        EXPECT_GT(w, 640);
        EXPECT_GT(h, 480);
    }

    void autoplay_on_and_off_by_a_click(SceneDump& dump)
    {
        dump.mark();
        ASSERT_NO_FATAL_FAILURE(press_tool(dump, "autoplay"));
        auto state = dump.wait_for("state autoplay ", {}, 10s);
        ASSERT_TRUE(state);
        if (*state == "state autoplay 0") { // still on from the hand before: that press ended it
            dump.mark();
            ASSERT_NO_FATAL_FAILURE(press_tool(dump, "autoplay"));
            ASSERT_TRUE(dump.wait_for("state autoplay 1", {}, 10s));
        }
        EXPECT_TRUE(dump.wait_for("place banner ")) << "no banner";
        expect_chat(dump, "游戏已进入系统托管状态");
        dump.mark();
        ASSERT_TRUE(m_window.click_view(12, 12)); // the cloth's corner: nothing else lies there
        EXPECT_TRUE(dump.wait_for("state autoplay 0", {}, 10s)) << "a click did not end auto-play";
        expect_chat(dump, "系统托管终止");
    }

    void last_result(SceneDump& dump, int hand)
    {
        ASSERT_NO_FATAL_FAILURE(press_for_state(dump, "last-result", "last-result 1"));
        EXPECT_TRUE(dump.wait_for("place ok ")) << "上局 showed no panel";
        shot("hand" + std::to_string(hand) + "-last-result");
        ASSERT_NO_FATAL_FAILURE(press_for_state(dump, "last-result", "last-result 0"));
    }

    // The window to the least size it allows: what the player needs stays in the view; back to
    // its size, the claim bar has its frame.
    void shrink_and_back(SceneDump& dump, const std::string& name, const std::vector<std::string>& needed)
    {
        const auto [w0, h0] = view_size(dump);
        const auto least = m_window.minimum_size();
        ASSERT_TRUE(least) << "the window names no least size";
        dump.mark();
        ASSERT_TRUE(m_window.resize(least->first, least->second));
        const auto smaller = dump.wait_for("state view ", [&](const std::string& l) {
            int w = 0, h = 0;
            std::sscanf(l.c_str(), "state view %d %d", &w, &h);
            return w < w0 || h < h0;
        });
        ASSERT_TRUE(smaller) << "the window kept its size";
        const auto [w, h] = settled_view_size(dump);
        EXPECT_GE(w, 796);
        EXPECT_GE(h, 640);
        for (const std::string& what : needed) {
            const auto place = dump.wait_for("place " + what + " ");
            ASSERT_TRUE(place) << what;
            EXPECT_TRUE(inside(e2e::place_box(*place), w, h))
                << what << " left the " << w << "x" << h << " view: " << *place;
        }
        if (const auto row = dump.wait_for("own-tiles ", {}, 2s)) {
            for (const auto& [tile, box] : e2e::own_tiles(*row)) {
                EXPECT_TRUE(inside(box, w, h)) << "tile " << tile << " left the view: " << *row;
            }
        }
        shot(name + "-smallest");
        dump.mark();
        ASSERT_TRUE(m_window.maximise());
        ASSERT_TRUE(dump.wait_for("state view ", [&](const std::string& l) {
            return l != "state view " + std::to_string(w) + " " + std::to_string(h);
        }));
        settled_view_size(dump);
        const auto bar = dump.wait_for("place claim-bar ");
        ASSERT_TRUE(bar) << "no claim bar after the resize";
        const Box box = e2e::place_box(*bar);
        const auto framed = [&](const std::filesystem::path& picture) {
            const Rgb cloth = pixel_at(picture, 12, 12);
            return pixel_at(picture, box.left + 3, box.centre_y()).distance(cloth) > 40 &&
                   pixel_at(picture, box.right - 4, box.centre_y()).distance(cloth) > 40;
        };
        const auto picture = shot_when(name + "-back", framed);
        const Rgb cloth = pixel_at(picture, 12, 12);
        for (int x : { box.left + 3, box.right - 4 })
            EXPECT_GT(pixel_at(picture, x, box.centre_y()).distance(cloth), 40)
                << "the claim bar lost its frame at x " << x << ": " << *bar;
    }
};

TEST_F(SessionGame, EveryToolInEveryHandTheSizeAndTheClock)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "the session needs an X server";
#ifdef QULI_SANITIZE
    // Five minutes in the release build; the sanitizer build's own whole games cover its code.
    GTEST_SKIP() << "the session runs in the release build only";
#endif
    e2e::WindowManager manager;
    ASSERT_TRUE(manager.start()) << "no window manager (scripts/install-deps installs openbox)";
    // The player presses start; nothing plays by itself but 托管.
    std::ofstream(m_folders.program_dir() / "Quli.ini") << "[AI]\r\nbn_Robot=0\r\n";
    const auto dump_file = m_folders.root() / "scene.txt";
    ::setenv("QULI_TEST_HAND_DUMP", dump_file.c_str(), 1);
    SceneDump dump(dump_file);
    start_server_with({ "--seed", "5", "--bots", "3", "--hands", std::to_string(kHands), "--bot-delay", "100",
                        "--deal-wait", "6000", "--discard-seconds", "20", "--claim-seconds", "3" });
    start_client();
    ::unsetenv("QULI_TEST_HAND_DUMP");
    const std::string layout = e2e::wait_for_maximised_layout(m_window, dump);
    ASSERT_TRUE(layout.empty()) << layout;
    for (int hand = 1; hand <= kHands; ++hand) {
        SCOPED_TRACE("hand " + std::to_string(hand));
        ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
        ASSERT_FALSE(m_server->wait_for("hand " + std::to_string(hand) + " ", 30000).empty()) << server_log();
        // The player's first turn; the clock's lines from then on.
        ASSERT_TRUE(dump.wait_for("own-tiles 1 ", {}, 40s)) << "the hand never came to the player";
        dump.mark();
        if (hand == 1) {
            ASSERT_NO_FATAL_FAILURE(check_clock(dump, 15, kClock15));
            ASSERT_NO_FATAL_FAILURE(check_clock(dump, 9, kClock09));
        }
        ASSERT_NO_FATAL_FAILURE(drag_then_sort(dump, hand));
        if (hand == 2) {
            ASSERT_NO_FATAL_FAILURE(shrink_and_back(dump, "hand2-play", { "claim-bar" }));
        }
        // On: the style's music opens and plays. Off again needs it playing: without a sound
        // device it has stopped by itself, and the button starts it once more.
        ASSERT_NO_FATAL_FAILURE(press_for_state(dump, "music", hand == 1 ? "music 1" : "music "));
        ASSERT_NO_FATAL_FAILURE(two_skins(dump, hand));
        ASSERT_NO_FATAL_FAILURE(screenshot_button(dump));
        if (hand >= 2) {
            ASSERT_NO_FATAL_FAILURE(last_result(dump, hand));
        }
        ASSERT_NO_FATAL_FAILURE(autoplay_on_and_off_by_a_click(dump));
        // 托管 plays the rest of the hand.
        dump.mark();
        ASSERT_NO_FATAL_FAILURE(press_for_state(dump, "autoplay", "autoplay 1"));
        ASSERT_FALSE(m_server->wait_for("result " + std::to_string(hand) + " ", 240000).empty())
            << server_log();
        ASSERT_TRUE(dump.wait_for("place ok ")) << "no result panel";
        shot("hand" + std::to_string(hand) + "-result");
        if (hand == 1) {
            ASSERT_NO_FATAL_FAILURE(shrink_and_back(dump, "hand1-result", { "ok" }));
        }
        if (hand < kHands) {
            dump.mark();
            ASSERT_NO_FATAL_FAILURE(press_tool(dump, "ok"));
        }
    }
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace
