// The names on the table's seat plates turn yellow as soon as their players are ready, on the real
// client's window in the X server: the three bots' names once the server has marked their chairs
// ready (its "ready CHAIR bot" lines), and the player's own name right after a click on 开始,
// before the deal (the server holds it back until the picture is taken, and the tool row that a
// dealt hand brings up is not there yet). What the names look like is read from pictures of the
// window, in the boxes the scene's test hook gives for its plates (SceneHook.h, "place plate-SEAT").
#include "GameFixture.h"
#include "PlateInk.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>

using namespace std::chrono_literals;
using e2e::Box;
using e2e::SceneDump;
using e2e::describe;
using e2e::Ink;
using e2e::names_in;

namespace {

constexpr int kOwnSeat = 3; // the client's chair 0; the bots' chairs 1 to 3 sit at seats 0 to 2
constexpr auto kShowsWithin = 20s;
class ReadyNames : public e2e::GameFixture
{
protected:
    void SetUp() override
    {
        if (!e2e::have_display())
            GTEST_SKIP() << "the names' colours are read from the window in an X server";
        m_dump_file = m_folders.root() / "scene.txt";
        // The player presses start; nothing plays by itself.
        m_folders.write_settings("[AI]\r\nbn_Robot=0\r\n");
        ::setenv("QULI_TEST_HAND_DUMP", m_dump_file.c_str(), 1);
        start_server_with({ "--seed", "11", "--bots", "3", "--hands", "1", "--bot-delay", "100",
                            "--deal-wait", "9000", "--discard-seconds", "30", "--claim-seconds", "10" });
        start_client();
        ::unsetenv("QULI_TEST_HAND_DUMP");
    }

    std::array<Box, 4> plate_boxes() { return e2e::plate_boxes(m_dump_file); }
    std::filesystem::path shot(const std::string& name)
    {
        const auto file = m_folders.screens() / (name + ".png");
        EXPECT_TRUE(m_window.shot(file)) << name;
        keep_screen(file, name);
        return file;
    }

    std::filesystem::path m_dump_file;
};

TEST_F(ReadyNames, TheBotsAndThePlayerAreShownReadyAtOnce)
{
    // The server has told the client that the bots are ready.
    for (int chair = 1; chair <= 3; ++chair)
        ASSERT_TRUE(m_server->has_line("ready " + std::to_string(chair) + " bot", 30000))
            << "the server never marked chair " << chair << " ready\n"
            << server_log();
    const std::array<Box, 4> plates = plate_boxes();
    ASSERT_FALSE(HasFailure());

    // Pictures of the window until the bots' names show yellow and the player's own white.
    auto bots_ready = [](const std::array<Ink, 4>& inks) {
        return inks[0].shows_yellow() && inks[1].shows_yellow() && inks[2].shows_yellow() &&
               inks[kOwnSeat].shows_white();
    };
    std::array<Ink, 4> inks {};
    for (const auto deadline = std::chrono::steady_clock::now() + kShowsWithin;;) {
        inks = names_in(shot("bots-ready"), plates);
        if (bots_ready(inks) || std::chrono::steady_clock::now() >= deadline)
            break;
    }
    EXPECT_TRUE(bots_ready(inks)) << "the bots are ready, but their names are not shown so\n"
                                  << describe(inks);

    // 开始: the player's own name turns yellow before the deal. The server holds the deal until
    // the picture is taken, so that a slow picture cannot come after it.
    ASSERT_TRUE(m_server->command("hold-deal"));
    SceneDump after_start(m_dump_file);
    after_start.mark();
    SceneDump whole(m_dump_file);
    ASSERT_NO_FATAL_FAILURE(press(whole, "start", "开始"));
    ASSERT_FALSE(m_server->wait_for("ready 0", 15000).empty()) << "the start did not reach the server";
    ASSERT_FALSE(m_server->wait_for("deal-held 1", 15000).empty()) << server_log();
    bool own_ready = false;
    for (const auto deadline = std::chrono::steady_clock::now() + kShowsWithin;;) {
        inks = names_in(shot("player-ready"), plates);
        own_ready = inks[kOwnSeat].shows_yellow();
        if (own_ready || std::chrono::steady_clock::now() >= deadline)
            break;
    }
    const bool dealt = after_start.wait_for("place autoplay ", {}, 0ms).has_value();
    EXPECT_TRUE(own_ready && !dealt) << "the player's name was not yellow before the deal"
                                     << (dealt ? " (the tool row of a dealt hand is up)\n" : "\n")
                                     << describe(inks);
    for (int seat = 0; seat < 3; ++seat)
        EXPECT_TRUE(inks[static_cast<std::size_t>(seat)].shows_yellow()) << describe(inks);
    // The hand is dealt once the server lets it go.
    ASSERT_TRUE(m_server->command("release-deal"));
    EXPECT_TRUE(after_start.wait_for("place autoplay ")) << "the held hand was never dealt\n" << server_log();
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace
