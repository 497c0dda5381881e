// One hand on the table of view kind 1 (the painted table view, whose table object is the base
// mahjong table) played by a player's clicks against the test server: the fixed wall of the
// pointer hand (chair 0 banker, a pong on chair 3's discard, a self-drawn win), started, discarded
// by raising a tile with the pointer and clicking it, the pong and the win by the view's dialog
// buttons, at the places the view's test hook reports; the client's hand at the result is the
// server's.
#include "ClickedHand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

using namespace std::chrono_literals;
using e2e::HandResult;
using e2e::SceneDump;
using e2e::TableWindow;

namespace {

class PaintedTableHand : public e2e::ClickedHandFixture
{
protected:
    // The painted table's client in place of the program.
    void use_painted_client()
    {
        const std::filesystem::path program = m_folders.program();
        std::filesystem::remove(program);
        const auto built = std::filesystem::path(QULI_BINARY_DIR) / "bin" / "quli-painted-table";
        std::error_code error;
        std::filesystem::create_hard_link(built, program, error);
        if (error)
            std::filesystem::copy_file(built, program);
    }
};

TEST_F(PaintedTableHand, DealtDiscardedByClicksAPongByItsButtonAndTheResult)
{
    if (!e2e::have_display())
        GTEST_SKIP() << "real input needs an X server";
    use_painted_client();
    e2e::clicked_hand::FixedDeal deal;
    SceneDump dump(m_folders.root() / "scene.txt");
    ASSERT_NO_FATAL_FAILURE(start_fixed_hand(deal, dump));

    ASSERT_NO_FATAL_FAILURE(press(dump, "start", "start"));
    ASSERT_NO_FATAL_FAILURE(expect_line("ready 0", "ready 0"));
    ASSERT_NO_FATAL_FAILURE(expect_line("hand 1 ", "hand 1 banker 0 dice 3 4 1 2"));
    // Dice and deal: photographed once the dealt hand can be played.
    EXPECT_TRUE(dump.wait_for("own-tiles 1 ")) << "the dealt hand never became playable";
    const auto dealt = m_folders.screens() / "dealt.png";
    EXPECT_TRUE(TableWindow::screenshot(dealt));
    keep_screen(dealt, "dealt");

    // The pointer resting on a tile raises it; the click on the raised tile plays it.
    std::string result_line;
    ASSERT_NO_FATAL_FAILURE(play_pong_and_self_drawn_win(dump, deal, result_line));
    const auto result = HandResult::parse(result_line);
    ASSERT_TRUE(result) << server_log();
    EXPECT_EQ(result->winner, 0);

    std::this_thread::sleep_for(800ms);
    const auto shot = m_folders.screens() / "result.png";
    EXPECT_TRUE(TableWindow::screenshot(shot));
    keep_screen(shot, "result");

    ASSERT_NO_FATAL_FAILURE(expect_own_hand_is_servers(dump, "the table"));
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace
