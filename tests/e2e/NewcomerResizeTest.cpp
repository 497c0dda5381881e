// The table follows a resize at once, in every phase of a hand, under a window manager (openbox)
// by real input: before the first hand, while a hand runs, under the result panel and between
// hands the window goes from maximised to 1100 x 700 and back. Under the result panel the wall no
// longer changes, so nothing but the layout moves the info panel (the stake and the tiles left):
// it follows the centre panel to its place for each size and comes back to where it was. Each
// step's screenshot goes to build/<config>/e2e-screens.
#include "MaximisedLayout.h"
#include "NewcomerTable.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using e2e::Box;
using e2e::SceneDump;

namespace newcomer_resize {

constexpr int kSmallWidth = 1100;
constexpr int kSmallHeight = 700;
// A hand under 托管 to its result, on a machine loaded with other tests.
constexpr int kResultMs = 240000;

bool same(const Box& a, const Box& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string text_of(const Box& b)
{
    return std::to_string(b.left) + "," + std::to_string(b.top) + " - " + std::to_string(b.right) + "," +
           std::to_string(b.bottom);
}

class NewcomerResize : public e2e::NewcomerTable
{
protected:
    void SetUp() override { open_table("resizing the window"); }

    // The window at 1100 x 700 (maximised = false) or maximised, once the table is laid out for it.
    void resize(SceneDump& dump, bool maximised)
    {
        dump.mark();
        ASSERT_TRUE(maximised ? m_window.maximise() : m_window.resize(kSmallWidth, kSmallHeight));
        const std::string laid_out = maximised ? e2e::wait_for_maximised_layout(m_window, dump)
                                               : e2e::wait_for_settled_layout(m_window, dump);
        ASSERT_TRUE(laid_out.empty()) << laid_out;
    }
    // To the small size and back, with a screenshot at each.
    void resize_there_and_back(SceneDump& dump, const std::string& phase)
    {
        ASSERT_NO_FATAL_FAILURE(resize(dump, false));
        shot(phase + "-small");
        ASSERT_NO_FATAL_FAILURE(resize(dump, true));
        shot(phase + "-maximised");
    }
    // The place of `name` noted since the mark.
    std::optional<Box> place_since_mark(SceneDump& dump, const std::string& name)
    {
        const auto line = dump.wait_for("place " + name + " ", {}, e2e::kSettle);
        return line ? std::optional(e2e::place_box(*line)) : std::nullopt;
    }
};

TEST_F(NewcomerResize, EverythingTheTableDrawsFollowsAResizeInEveryPhase)
{
    SceneDump dump(m_dump_file);
    ASSERT_TRUE(e2e::wait_for_maximised_layout(m_window, dump).empty());

    // Before the first hand: the start button follows.
    ASSERT_NO_FATAL_FAILURE(resize(dump, false));
    EXPECT_TRUE(place_since_mark(dump, "start")) << "the start button did not follow";
    shot("before-first-hand-small");
    ASSERT_NO_FATAL_FAILURE(resize(dump, true));
    shot("before-first-hand-maximised");

    // While the hand runs, under 托管.
    press(dump, "start", "the start button");
    ASSERT_FALSE(m_server->wait_for("hand 1 ", kClientStartMs).empty()) << server_log();
    press(dump, "autoplay", "托管");
    ASSERT_FALSE(m_server->wait_for("discard 0 ", 60000).empty()) << server_log();
    ASSERT_NO_FATAL_FAILURE(resize_there_and_back(dump, "playing"));

    // Under the result panel: the info panel and 确定 follow the layout alone.
    ASSERT_FALSE(m_server->wait_for("result 1 ", kResultMs).empty()) << server_log();
    ASSERT_TRUE(dump.wait_for("place ok ")) << "no result panel";
    SceneDump whole(m_dump_file);
    const auto info_line = whole.wait_for("place info ");
    ASSERT_TRUE(info_line) << "the info panel was never placed";
    const Box maximised_info = e2e::place_box(*info_line);
    ASSERT_NO_FATAL_FAILURE(resize(dump, false));
    const auto small_info = place_since_mark(dump, "info");
    ASSERT_TRUE(small_info) << "the info panel stayed at " << text_of(maximised_info)
                            << " for the smaller view";
    EXPECT_FALSE(same(*small_info, maximised_info)) << text_of(*small_info);
    EXPECT_TRUE(place_since_mark(dump, "ok")) << "确定 did not follow";
    shot("result-small");
    ASSERT_NO_FATAL_FAILURE(resize(dump, true));
    const auto back_info = place_since_mark(dump, "info");
    ASSERT_TRUE(back_info) << "the info panel stayed at " << text_of(*small_info)
                           << " for the maximised view";
    EXPECT_TRUE(same(*back_info, maximised_info))
        << text_of(*back_info) << " for " << text_of(maximised_info);
    shot("result-maximised");

    // Between hands.
    press(dump, "ok", "确定 under the result");
    ASSERT_TRUE(dump.wait_for("place start ")) << "no start button after 确定";
    ASSERT_NO_FATAL_FAILURE(resize_there_and_back(dump, "between-hands"));
    EXPECT_FALSE(client_exited()) << m_lobby->log();
}

} // namespace newcomer_resize
