// 音乐 shows which way it stands, under a window manager (openbox) by real input on a running
// hand: pressed, the music plays (on SDL's silent driver) and the button stays pressed in, darker
// than at rest, once the pointer has left it; pressed again, the music stops and the button is
// back at rest. Its look is read from screenshots of the window (build/<config>/e2e-screens).
#include "NewcomerTable.h"
#include "NewcomerWindows.h"
#include "MaximisedLayout.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>
#include <thread>

using namespace std::chrono_literals;
using e2e::Box;
using e2e::SceneDump;

namespace newcomer_music {

class NewcomerMusic : public e2e::NewcomerTable
{
protected:
    void SetUp() override { open_table("screenshots of the window"); }

    // The brightness of 音乐 on a screenshot of the window, taken again until `wanted` holds for
    // it (the frame that shows a change comes a little after the change); the last one's.
    double music_look(const Box& music, const std::string& name, const std::function<bool(double)>& wanted)
    {
        const auto file = m_folders.screens() / (name + ".png");
        const auto deadline = std::chrono::steady_clock::now() + e2e::kSettle;
        double look = 0;
        do {
            EXPECT_TRUE(m_window.shot(file)) << name;
            look = e2e::brightness(QImage(QString::fromStdString(file.string())), music);
            if (wanted(look))
                break;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        keep_screen(file, name);
        return look;
    }
    // A press of 音乐 (at `music`), whose hook line is `state`, with the pointer moved off it
    // afterwards, so that the picture shows the button at rest and not hovered.
    void press_music(SceneDump& dump, const Box& music, const std::string& state, const Box& away)
    {
        dump.mark();
        ASSERT_TRUE(m_window.click_box(music));
        ASSERT_TRUE(dump.wait_for("state " + state, {}, e2e::kSettle)) << "no \"" << state << "\"";
        ASSERT_TRUE(m_window.move_to(away.centre_x(), away.centre_y()));
    }
};

TEST_F(NewcomerMusic, MusicStandsPressedInWhileItPlaysAndComesOutWhenItStops)
{
    SceneDump dump(m_dump_file);
    const std::string layout = e2e::wait_for_maximised_layout(m_window, dump);
    ASSERT_TRUE(layout.empty()) << layout;
    press(dump, "start", "the start button");
    ASSERT_FALSE(m_server->wait_for("hand 1 ", kClientStartMs).empty()) << server_log();
    const auto place = dump.wait_for("place music ", {}, 60s);
    ASSERT_TRUE(place) << "the tool row never showed";
    const Box music = e2e::place_box(*place);
    // Off the row and the hand: the cloth at the view's top-left corner.
    const Box away { 10, 10, 30, 30 };
    ASSERT_TRUE(m_window.move_to(away.centre_x(), away.centre_y()));

    double previous = -1;
    const double at_rest = music_look(music, "music-at-rest", [&](double look) {
        const bool steady = std::abs(look - previous) < 0.5;
        previous = look;
        return steady;
    });
    ASSERT_NO_FATAL_FAILURE(press_music(dump, music, "music 1 playing", away));
    const double on = music_look(music, "music-on", [&](double look) { return look < at_rest * 0.92; });
    EXPECT_LT(on, at_rest * 0.92) << "音乐 does not look pressed in while the music plays";
    ASSERT_NO_FATAL_FAILURE(press_music(dump, music, "music 0", away));
    const double off =
        music_look(music, "music-off", [&](double look) { return std::abs(look - at_rest) < 1; });
    EXPECT_NEAR(off, at_rest, 1) << "音乐 did not come back to rest once the music stopped";
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace newcomer_music
