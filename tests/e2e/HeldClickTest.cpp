// Input that a blocking wait holds, by real input on the real client's window. The discard sound
// is stretched to seconds: the client plays it for every other chair's discard and waits for it
// before it goes on, so one round of the bots' discards holds its table for many seconds, as a
// real sound set does. The test server holds a reply while the test acts, so that the client is
// certainly inside a wait when the input comes.
//
// The server deals a fixed wall: chair 0 (the client, the banker) throws its lone 發; the bots
// draw 南, 西 and 北 and throw them (nobody can claim them); chair 0 draws 東 and holds no win.
#include "ClickedHand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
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
        stretch_discard_sound(m_folders.program_dir(), kStretchedSeconds);
    }

    // The dealt hand started and 开始 pressed; the bots think at once, the server draws for chair 0
    // as soon as its claim seconds are over, and its first turn waits for the client's deal only.
    void start_hand(const dealt::PlacedWall& deal, SceneDump& dump)
    {
        ASSERT_FALSE(HasFailure());
        ASSERT_NO_FATAL_FAILURE(
            start_dealt_hands(deal.wall, 1, dump, 2, { "--bot-delay", "0", "--client-grace", "0" }));
        ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
        ASSERT_NO_FATAL_FAILURE(expect_line("hand 1 ", "hand 1 banker 0 dice 3 4 1 2"));
    }

    // Chair 0's opening discard by a click on `tile`, its reply held by the server: the client
    // waits for it while the bots throw and the server draws `drawn` for chair 0.
    void discard_while_the_server_holds_the_reply(SceneDump& dump, const Box& tile_box, int tile, int drawn)
    {
        ASSERT_TRUE(m_server->command("hold " + std::to_string(kDiscardRequest)));
        dump.mark();
        ASSERT_TRUE(m_window.click_box(tile_box));
        ASSERT_NO_FATAL_FAILURE(expect_line("discard 0 ", "discard 0 " + std::to_string(tile)));
        // Off the hand, so that the next click there moves the pointer again.
        ASSERT_TRUE(
            m_window.move_to(tile_box.centre_x(), tile_box.top - 2 * (tile_box.bottom - tile_box.top)));
        ASSERT_TRUE(m_server->has_line("reply-held ", dealt::kStepTimeoutMs)) << server_log();
        ASSERT_NO_FATAL_FAILURE(expect_line("draw 0 ", "draw 0 " + std::to_string(drawn) + " by-server"));
    }
};

// The player throws the tile at the right end of the hand and, while the table plays the bots'
// discards and the tile the server drew is on its way, clicks that place again: the click is made
// on a hand that cannot be played and must not throw the drawn tile, which the player never saw
// there. The next click plays what it is on.
TEST_F(HeldClicks, AClickHeldByAWaitDoesNotActOnTheHandThatChangedMeanwhile)
{
    const dealt::PlacedWall deal = held_click_wall();
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_hand(deal, dump));
    const int drawn = deal.draws.back();

    const auto dealt_row = dump.wait_for(
        "own-tiles 1 ", [](const std::string& line) { return e2e::own_tiles(line).size() == 14; });
    ASSERT_TRUE(dealt_row) << "the dealt hand could not be played\n" << server_log();
    const std::map<int, Box> dealt_tiles = e2e::own_tiles(*dealt_row);
    const int rightmost = rightmost_and_leftmost(dealt_tiles).first;
    const Box place = dealt_tiles.at(rightmost);
    ASSERT_NO_FATAL_FAILURE(discard_while_the_server_holds_the_reply(dump, place, rightmost, drawn));

    // Let go: the client goes through the echo of its discard, the bots' three discards with their
    // sounds, and the draw. The click comes while it does.
    ASSERT_TRUE(m_server->command("release " + std::to_string(kDiscardRequest)));
    ASSERT_TRUE(m_window.click_box(place));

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
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace
