// Input that a blocking wait holds, by real input on the real client's window. The test server
// holds a reply while the test acts, so that the client is certainly inside a wait when the input
// comes. For the held click the discard sound is stretched to seconds: the client plays it for
// every other chair's discard and waits for it before it goes on, so one round of the bots'
// discards holds its table for many seconds, as a real sound set does.
//
// The server deals a fixed wall: chair 0 (the client, the banker) throws its lone 發; the bots
// draw 南, 西 and 北 and throw them (nobody can claim them); chair 0 draws 東 and holds no win.
#include "ClickedHand.h"
#include "MaximisedLayout.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using e2e::Box;
using e2e::SceneDump;
using e2e::TableWindow;

namespace {

namespace dealt = e2e::clicked_hand;

constexpr int kDiscardSound = 29103;
constexpr int kStretchedSeconds = 3;
constexpr int kDiscardRequest = 221080;
constexpr const char* kDroppedNote = "a click held by a blocking wait was dropped";
constexpr const char* kHeldCloseNote = "a window close waits for the end of a blocking wait";
constexpr auto kCloseQuestionCount = 5s;

dealt::PlacedWall held_click_wall()
{
    return dealt::place_wall({ { 0, "m1 m2 m3 m4 m5 m6 p7 p8 p9 s7 s8 s9 C F" },
                               { 3, dealt::kHands.at(3) },
                               { 2, dealt::kHands.at(2) },
                               { 1, dealt::kHands.at(1) } },
                             "S W N E");
}

// `seconds` of silence as a wave file of the stand-in sounds' format (16-bit mono at 22050 Hz).
void write_silence(const std::filesystem::path& file, int seconds)
{
    constexpr std::uint32_t kRate = 22050;
    const std::uint32_t data_bytes = kRate * 2 * static_cast<std::uint32_t>(seconds);
    std::ofstream out(file, std::ios::binary);
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    out << "RIFF";
    put32(36 + data_bytes);
    out << "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    out << "data";
    put32(data_bytes);
    out << std::string(data_bytes, '\0');
}

// The program folder's res, a link to the build's, becomes a folder of links to the build's
// files but for the discard sound, which lasts `seconds`.
void stretch_discard_sound(const std::filesystem::path& program_dir, int seconds)
{
    const auto built = std::filesystem::path(QULI_BINARY_DIR) / "share" / "res";
    const auto res = program_dir / "res";
    std::filesystem::remove(res);
    std::filesystem::create_directories(res / "sound");
    for (const auto& entry : std::filesystem::directory_iterator(built))
        if (entry.path().filename() != "sound")
            std::filesystem::create_directory_symlink(entry.path(), res / entry.path().filename());
    const std::string stretched = std::to_string(kDiscardSound) + ".wav";
    for (const auto& entry : std::filesystem::directory_iterator(built / "sound"))
        if (entry.path().filename() != stretched)
            std::filesystem::create_symlink(entry.path(), res / "sound" / entry.path().filename());
    write_silence(res / "sound" / stretched, seconds);
}

// The tile of the row drawn furthest right, and the one furthest left.
std::pair<int, int> rightmost_and_leftmost(const std::map<int, Box>& tiles)
{
    std::pair<int, int> ends { tiles.begin()->first, tiles.begin()->first };
    for (const auto& [tile, box] : tiles) {
        if (box.left > tiles.at(ends.first).left)
            ends.first = tile;
        if (box.left < tiles.at(ends.second).left)
            ends.second = tile;
    }
    return ends;
}

// The box of button `text` in the message box's own pixels, from the hook's latest
// "state box-button TEXT L T R B" line since the dump's mark.
std::optional<Box> box_button(SceneDump& dump, const std::string& text)
{
    const std::string prefix = "state box-button " + text + " ";
    const auto line = dump.wait_for(prefix, {}, e2e::kSettle);
    Box box;
    if (!line ||
        !(std::istringstream(line->substr(prefix.size())) >> box.left >> box.top >> box.right >> box.bottom))
        return std::nullopt;
    return box;
}

bool contains(const Box& box, int x, int y)
{
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

class HeldClicks : public e2e::ClickedHandFixture
{
protected:
    void SetUp() override
    {
        if (!e2e::have_display())
            GTEST_SKIP() << "real input needs an X server";
    }

    // The dealt hand started and 开始 pressed; the bots think at once. `extra` server options.
    void start_hand(const dealt::PlacedWall& deal, SceneDump& dump, const std::vector<std::string>& extra)
    {
        ASSERT_FALSE(HasFailure());
        std::vector<std::string> options { "--bot-delay", "0" };
        options.insert(options.end(), extra.begin(), extra.end());
        ASSERT_NO_FATAL_FAILURE(start_dealt_hands(deal.wall, 1, dump, 2, options));
        const std::string layout = e2e::wait_for_maximised_layout(m_window, dump);
        ASSERT_TRUE(layout.empty()) << layout;
        ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
        ASSERT_NO_FATAL_FAILURE(expect_line("hand 1 ", "hand 1 banker 0 dice 3 4 1 2"));
    }

    // The place of the dealt hand's tile drawn furthest right, and that tile.
    std::pair<Box, int> rightmost_dealt_tile(SceneDump& dump)
    {
        const auto row = dump.wait_for(
            "own-tiles 1 ", [](const std::string& line) { return e2e::own_tiles(line).size() == 14; });
        EXPECT_TRUE(row) << "the dealt hand could not be played\n" << server_log();
        if (!row)
            return { Box {}, -1 };
        const std::map<int, Box> tiles = e2e::own_tiles(*row);
        const int rightmost = rightmost_and_leftmost(tiles).first;
        return { tiles.at(rightmost), rightmost };
    }

    // Chair 0's opening discard by a click on `tile`, its reply held by the server: the client
    // waits for it while the bots throw. The pointer is then moved off the hand, so that the next
    // click there moves it again.
    void discard_while_the_server_holds_the_reply(SceneDump& dump, const Box& tile_box, int tile)
    {
        ASSERT_TRUE(m_server->command("hold " + std::to_string(kDiscardRequest)));
        dump.mark();
        ASSERT_TRUE(m_window.click_box(tile_box));
        ASSERT_NO_FATAL_FAILURE(expect_line("discard 0 ", "discard 0 " + std::to_string(tile)));
        ASSERT_TRUE(
            m_server->has_line("reply-held 1 " + std::to_string(kDiscardRequest), dealt::kStepTimeoutMs))
            << server_log();
        ASSERT_TRUE(
            m_window.move_to(tile_box.centre_x(), tile_box.top - 2 * (tile_box.bottom - tile_box.top)));
    }
};

// A click during a wait, on a window where nothing else happens: it comes to its widget as the wait
// ends, after it, and not only with the display's next event (Qt's own exclusion of input during a
// wait left it in Qt's queue until then, and a box's count could end before it).
TEST(HeldInput, AClickDuringAWaitComesAsTheWaitEndsWithNothingElseFromTheDisplay)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "real input needs an X server";
    e2e::PeerProcess probe(QULI_HELD_INPUT_PROBE, {});
    const std::string shown = probe.wait_for("window ");
    ASSERT_FALSE(shown.empty()) << probe.log();
    const auto mapped_by = std::chrono::steady_clock::now() + e2e::kSettle;
    while (TableWindow::visible_windows(probe.pid()).empty() && std::chrono::steady_clock::now() < mapped_by)
        std::this_thread::sleep_for(50ms);
    // The pointer rests on the window before the wait, so that the click is all that comes in it.
    ASSERT_TRUE(
        e2e::run_program({ "xdotool", "mousemove", "--window", shown.substr(7), "--sync", "150", "100" }));
    ASSERT_TRUE(probe.command("wait 3000"));
    ASSERT_FALSE(probe.wait_for("wait-begins").empty()) << probe.log();
    ASSERT_TRUE(e2e::run_program({ "xdotool", "click", "1" }));
    ASSERT_FALSE(probe.wait_for("wait-ends").empty()) << probe.log();
    EXPECT_FALSE(probe.wait_for("press ", e2e::kSettle).empty()) << "the click never came\n" << probe.log();
}

// Under 托管 a click on the bare cloth ends it. Made while the table plays a bot's discard, with
// the next discards coming meanwhile, it is kept: what it does does not depend on what they change.
TEST_F(HeldClicks, UnderAutoPlayAClickOnTheClothHeldByAWaitStillEndsAutoPlay)
{
    stretch_discard_sound(m_folders.program_dir(), kStretchedSeconds);
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_hand(held_click_wall(), dump, {}));
    dump.mark();
    ASSERT_NO_FATAL_FAILURE(press(dump, "autoplay", "托管"));
    ASSERT_TRUE(dump.wait_for("state autoplay 1")) << "托管 did not start";
    // 托管 throws the opening tile; the bots throw at once, and the client plays each discard's
    // long sound in a blocking wait.
    ASSERT_FALSE(m_server->wait_for("discard 3 ", dealt::kStepTimeoutMs).empty()) << server_log();
    dump.mark();
    ASSERT_TRUE(m_window.click_view(12, 12)); // the cloth's corner: nothing else lies there
    EXPECT_TRUE(dump.wait_for("state autoplay 0", {}, 4 * std::chrono::seconds(kStretchedSeconds) + e2e::kSettle))
        << "the click did not end 托管\n"
        << server_log();
    EXPECT_TRUE(client_log(kDroppedNote).empty()) << "the click was dropped";
}

// The player throws the tile at the right end of the hand and, while the table plays the bots'
// discards and the tile the server drew is on its way, clicks that place again: the click is made
// on a hand that cannot be played and must not throw the drawn tile, which the player never saw
// there. A click on 音乐 in the same wait is kept: a tool's press does not depend on the hand. The
// next click plays what it is on.
TEST_F(HeldClicks, AClickHeldByAWaitDoesNotActOnTheHandThatChangedMeanwhile)
{
    stretch_discard_sound(m_folders.program_dir(), kStretchedSeconds);
    const dealt::PlacedWall deal = held_click_wall();
    SceneDump dump(m_folders.root() / "scene.txt");
    // The server draws for chair 0 as soon as its claim seconds are over.
    ASSERT_NO_FATAL_FAILURE(start_hand(deal, dump, { "--client-grace", "0" }));
    const int drawn = deal.draws.back();
    const auto [place, rightmost] = rightmost_dealt_tile(dump);
    ASSERT_NO_FATAL_FAILURE(discard_while_the_server_holds_the_reply(dump, place, rightmost));
    ASSERT_NO_FATAL_FAILURE(expect_line("draw 0 ", "draw 0 " + std::to_string(drawn) + " by-server"));

    // Let go: the client goes through the echo of its discard, the bots' three discards with their
    // sounds, and the draw. The clicks come while it does.
    const auto music = SceneDump(dump.file()).wait_for("place music ");
    ASSERT_TRUE(music) << "no place of 音乐";
    ASSERT_TRUE(m_server->command("release " + std::to_string(kDiscardRequest)));
    ASSERT_TRUE(m_window.click_box(place));
    ASSERT_TRUE(m_window.click_box(e2e::place_box(*music)));

    const auto turn_row = dump.wait_for(
        "own-tiles 1 ", [&](const std::string& line) { return e2e::own_tiles(line).count(drawn) != 0; });
    ASSERT_TRUE(turn_row) << "the drawn tile never became playable\n" << server_log();
    const std::map<int, Box> turn_tiles = e2e::own_tiles(*turn_row);
    ASSERT_TRUE(contains(turn_tiles.at(drawn), place.centre_x(), place.centre_y()))
        << "the drawn tile lies elsewhere: " << *turn_row;
    const auto shot = m_folders.screens() / "after-the-held-click.png";
    std::this_thread::sleep_for(300ms); // the frame that shows the drawn tile
    EXPECT_TRUE(TableWindow::screenshot(shot));
    keep_screen(shot, "after-the-held-click");

    const int leftmost = rightmost_and_leftmost(turn_tiles).second;
    ASSERT_TRUE(m_window.click_box(turn_tiles.at(leftmost)));
    ASSERT_NO_FATAL_FAILURE(expect_line("discard 0 ", "discard 0 " + std::to_string(leftmost)));
    EXPECT_EQ(client_log(kDroppedNote).size(), 1u);
    EXPECT_TRUE(dump.wait_for("state music ", {}, e2e::kSettle)) << "the click on 音乐 was lost";
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

// The window manager's close of the table's window, while the client waits for the reply to the
// tile its clock threw, waits for the end of the wait: nothing of it runs inside. Its question
// then counts five seconds; 确定, clicked as the clock throws again and the client waits for that
// reply, held until the count is over, is still its answer: the client leaves.
TEST_F(HeldClicks, AWindowCloseWaitsForTheWaitAndAConfirmHeldPastTheCountIsTheAnswer)
{
    e2e::WindowManager manager;
    ASSERT_TRUE(manager.start()) << "no window manager (scripts/install-deps installs openbox)";
    const dealt::PlacedWall deal = held_click_wall();
    SceneDump dump(m_folders.root() / "scene.txt");
    // The client's clock throws a tile for it three seconds into each of its turns.
    ASSERT_NO_FATAL_FAILURE(start_hand(deal, dump, { "--discard-seconds", "3" }));
    const std::string discard = std::to_string(kDiscardRequest);
    ASSERT_TRUE(m_server->command("hold " + discard));
    ASSERT_FALSE(m_server->wait_for("reply-held 1 " + discard, dealt::kStepTimeoutMs).empty())
        << server_log();

    ASSERT_TRUE(e2e::run_program({ "wmctrl", "-i", "-c", m_window.id() }));
    const auto noted_by = std::chrono::steady_clock::now() + e2e::kSettle;
    while (client_log(kHeldCloseNote).empty() && std::chrono::steady_clock::now() < noted_by)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(client_log(kHeldCloseNote).size(), 1u) << "the close was not held";
    EXPECT_TRUE(m_window.other_windows(m_client_pid).empty()) << "a box opened inside the wait";

    // Let go: the bots throw, the client draws, and the close's question opens on its turn.
    dump.mark();
    ASSERT_TRUE(m_server->command("release " + discard));
    ASSERT_TRUE(m_server->command("hold " + discard));
    EXPECT_EQ(dump.wait_for("state box-text ", {}, e2e::kSettle).value_or("no box"),
              "state box-text 游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？");
    const std::optional<Box> confirm = box_button(dump, "确定");
    ASSERT_TRUE(confirm) << "no 确定 in the box";
    const std::vector<std::string> boxes = wait_for_boxes();
    ASSERT_EQ(boxes.size(), 1u) << "the close's question did not show";
    // Its count runs from its opening, which is before this.
    const auto count_over = std::chrono::steady_clock::now() + kCloseQuestionCount + 500ms;

    ASSERT_FALSE(m_server->wait_for("reply-held 1 " + discard, dealt::kStepTimeoutMs).empty())
        << server_log();
    ASSERT_EQ(m_window.other_windows(m_client_pid).size(), 1u) << "the count ended before the clock threw";
    const std::optional<Box> window = TableWindow::absolute_box(boxes.front()); // placed by now
    ASSERT_TRUE(window);
    const auto shot = m_folders.screens() / "close-question.png";
    EXPECT_TRUE(TableWindow::screenshot(shot));
    keep_screen(shot, "close-question");
    ASSERT_TRUE(e2e::run_program(
        { "xdotool", "mousemove", "--sync", std::to_string(window->left + confirm->centre_x()),
          std::to_string(window->top + confirm->centre_y()), "sleep", "0.2", "click", "1" }));
    // The count's own time: over by the clock after this, while the wait still holds the click,
    // so the box is still up.
    std::this_thread::sleep_until(count_over);
    EXPECT_EQ(m_window.other_windows(m_client_pid).size(), 1u) << "the click was not held";

    ASSERT_TRUE(m_server->command("release " + discard));
    EXPECT_FALSE(m_server->wait_for("left 0 ", dealt::kStepTimeoutMs).empty())
        << "确定 was lost: the client did not leave\n"
        << server_log();
    const std::string exited = m_lobby->wait_for("client exited ", e2e::kSettle);
    ASSERT_FALSE(exited.empty()) << m_lobby->log();
    EXPECT_EQ(exited, "client exited 0") << "the client ended with a failure";
}

} // namespace
