/*
 * Checks what the seat painter keeps for each seat (player, voice folder, ready and dealer flags)
 * and where it draws the names. The painter takes players and skin from the FakeHost, and the
 * dealer from the table config the host points to. The view kind decides the way out: with kind 2
 * a change goes to the port as a scene redraw and the canvas gets nothing; with kind 1 the names
 * are drawn on the canvas and a redraw repaints the name box. RecordingPort and RecordingCanvas
 * only store the calls for comparison.
 */
#include "TableFixtures.h"
#include "platform/Gbk.h"
#include "table/core/CQuliSeatPainter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

using namespace table;
using tabletest::FakeHost;

namespace {

class RecordingPort final : public ISeatPainterPort
{
public:
    // The rows of seats 0 to 3, at the left, top, right and bottom of the table, each given by its
    // left, top, right and bottom edges. The expected name boxes follow from these numbers.
    std::array<engine::Rect, 4> areas {
        { { 10, 100, 59, 526 }, { 300, 10, 726, 59 }, { 960, 100, 1009, 526 }, { 128, 600, 896, 687 } }
    };
    std::vector<int> scene_redraws;
    std::vector<std::pair<int, engine::Rect>> view_repaints;

    engine::Rect SeatArea(int seat) const override { return areas[seat]; }
    void RedrawSeatName(int seat) override { scene_redraws.push_back(seat); }
    void RepaintSeatBox(int seat, const engine::Rect& box) override { view_repaints.emplace_back(seat, box); }
};

class RecordingCanvas final : public ISeatNameCanvas
{
public:
    // Every text measures 150 by 16 whatever its font or length, which makes the drawing positions
    // fixed numbers.
    Extent extent { 150, 16 };
    struct Text
    {
        int escapement, x, y;
        std::uint32_t colour;
        std::string text;
    };
    std::vector<Text> texts;
    std::vector<std::array<int, 4>> marks;
    // Addresses only, to compare with the bitmap the host handed out; the canvas does not keep the
    // bitmaps alive.
    std::vector<const SkinBitmapRes*> mark_bitmaps;

    Extent MeasureText(const SeatFont&, std::string_view) override { return extent; }
    void DrawText(const SeatFont& font, int x, int y, std::uint32_t colour, std::string_view text) override
    {
        texts.push_back({ font.escapement, x, y, colour, std::string(text) });
    }
    void DrawDealerMark(const SkinBitmapRes& mark, int source_x, int size, int x, int y) override
    {
        marks.push_back({ source_x, size, x, y });
        mark_bitmaps.push_back(&mark);
    }
};

class SeatPainter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test's name are in the folder name, so tests running side by side
        // do not remove each other's folders. It is emptied first in case an earlier run ended
        // before TearDown.
        m_program = std::filesystem::temp_directory_path() /
                    ("quli-painter-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_program);
        host.program = m_program;
        host.config = &config;
        painter.SetViewKind(2); // the engine-drawn table, as the application sets it
        painter.SetPort(&port);
        // A fixed seed makes the random draw of voice folders the same in each run.
        painter.SetRandomSource(std::make_unique<rules::SeededRandom>(7));
        for (int c = 0; c < 4; ++c) {
            host.players[c].set_user_id(1000 + c);
            host.players[c].set_user_name("玩家" + std::to_string(c));
        }
    }
    void TearDown() override { std::filesystem::remove_all(m_program); }

    // Makes Sound/<name> (the listing's folder, capital S as the lobby installs it).
    void make_folder(const std::string& gbk_name)
    {
        // The folder on disk gets a UTF-8 name, while the paths the painter answers with stay GBK.
        std::filesystem::create_directories(m_program / "Sound" / gbk::to_utf8(gbk_name));
    }
    // The voice folder as the program names it: a GBK path, whatever the disk's bytes.
    std::string folder_of(const std::string& gbk_name) const
    {
        return m_program.string() + "/Sound/" + gbk_name + "/";
    }

    std::filesystem::path m_program;
    // The order of these members matters: config and painter are built on host, and painter is
    // given the address of port, so painter comes last and is destroyed first.
    FakeHost host;
    CQuliTableConfig config { host };
    RecordingPort port;
    CQuliSeatPainter painter { host };
};

} // namespace

TEST_F(SeatPainter, ReadsTheSeatedPlayersBySeat)
{
    host.chair = 2;
    host.players[1].set_voice_kind(1);
    painter.ReadSeatPlayers();
    // Own chair 2 is at seat 3, which puts chair 1, the one with voice kind 1, at seat 2.
    const std::array<int, 4> chairs { 3, 0, 1, 2 };
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(painter.Seat(seat).chair, chairs[seat]);
        EXPECT_EQ(painter.Seat(seat).user_id, 1000 + chairs[seat]);
        EXPECT_EQ(painter.Seat(seat).name, "玩家" + std::to_string(chairs[seat]));
    }
    EXPECT_EQ(painter.Seat(2).voice_kind, 1);
}

TEST_F(SeatPainter, ThreeChairsLeaveTheTopSeatAlone)
{
    // Seat 1 has no chair now, so it gets no player, no redraw and no name on the canvas.
    painter.SetChairCount(3);
    painter.ReadSeatPlayers();
    EXPECT_EQ(painter.Seat(1).chair, -1);
    EXPECT_EQ(painter.Seat(1).name, "");
    painter.ResetForNewRound();
    EXPECT_EQ(port.scene_redraws, (std::vector<int> { 0, 2, 3 }));
    painter.SetViewKind(1);
    RecordingCanvas canvas;
    painter.DrawAllSeats(canvas);
    EXPECT_EQ(canvas.texts.size(), 3u);
}

TEST_F(SeatPainter, VoiceFoldersAreDrawnWithoutReplacement)
{
    make_folder("0男");
    make_folder("0女");
    // Two folders for kind 0 and one for kind 1. Whichever of the first two players draws 0男, the
    // last two fall back on it, so the counts are 3 and 1 for any order of the draw.
    host.folders_a = { "0男", "0女" };
    host.folders_b = { "1老" };
    make_folder("1老");
    painter.ReadSeatPlayers(); // all four of voice kind 0
    std::multiset<std::string> folders;
    for (int seat = 0; seat < 4; ++seat) {
        folders.insert(painter.Seat(seat).voice_folder);
    }
    // Chairs 0 and 1 draw the two folders; chairs 2 and 3 share the first one listed.
    EXPECT_EQ(folders.count(folder_of("0男")), 3u);
    EXPECT_EQ(folders.count(folder_of("0女")), 1u);
    EXPECT_EQ(painter.Seat(2).voice_folder, folder_of("0男")) << "chair 2 comes after the list ran out";
    // Seats 3 and 0 hold chairs 0 and 1, the two that drew, and a drawn folder is not drawn twice.
    EXPECT_NE(painter.Seat(3).voice_folder, painter.Seat(0).voice_folder);
}

TEST_F(SeatPainter, VoiceFoldersResolveWithoutRegardToCase)
{
    // The disk and the listing differ in the case of one letter; the path takes the spelling found
    // on disk.
    make_folder("0Girl");
    host.folders_a = { "0girl" };
    painter.ReadSeatPlayers();
    EXPECT_EQ(painter.Seat(3).voice_folder, folder_of("0Girl"));
}

TEST_F(SeatPainter, MissingListsAndBadNames)
{
    painter.ReadSeatPlayers();
    EXPECT_EQ(painter.Seat(3).voice_folder, "") << "no folders at all: nothing changes";

    make_folder("1老");
    host.folders_a = { "0..", "../0x", "0a/b" }; // refused, so kind 0 has no list of its own
    host.folders_b = { "1老" };
    // With own chair 0, chair 1 is at seat 0 and chair 2 at seat 1. So seat 0 has the unknown kind
    // 7, seat 1 has kind 1, and seats 2 and 3 keep kind 0.
    host.players[1].set_voice_kind(7);
    host.players[2].set_voice_kind(1);
    // A usable folder is listed now, so this read no longer leaves the seats as they were: a kind
    // without folders gets the plain sound folder.
    painter.ReadSeatPlayers();
    const std::string sound_folder = (m_program / "Sound").string() + "/";
    EXPECT_EQ(painter.Seat(3).voice_folder, sound_folder)
        << "kind 0 has no folders: it does not take the other kind's voice";
    EXPECT_EQ(painter.Seat(0).voice_folder, sound_folder)
        << "an unknown kind plays from the sound folder itself";
    EXPECT_EQ(painter.Seat(1).voice_folder, folder_of("1老")) << "kind 1 keeps its own list";
}

TEST_F(SeatPainter, ReadyAndDealerByChair)
{
    host.chair = 1;
    // Own chair 1 puts chair 3 at seat (3 - 1 + 3) mod 4 = 1, and the redraw names the seat, not
    // the chair.
    EXPECT_EQ(painter.SetReady(3), 0);
    EXPECT_EQ(painter.Seat(1).ready, 1);
    EXPECT_EQ(port.scene_redraws, (std::vector<int> { 1 }));
    EXPECT_EQ(painter.SetReady(4), -1);
    EXPECT_EQ(painter.SetReady(-1), -1);
    // Chair 9 has no seat, so no dealer flag changes.
    painter.SetDealer(9, 1);
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(painter.Seat(seat).dealer, 0);
    }
    painter.SetAllReady(0);
    painter.SetAllDealer(1);
    EXPECT_EQ(painter.Seat(2).ready, 0);
    EXPECT_EQ(painter.Seat(2).dealer, 1);
}

TEST_F(SeatPainter, NewRoundMarksTheConfiguredDealer)
{
    host.chair = 0;
    // Writes the dealer straight into the config's game data, which the painter reaches through
    // host.config. Chair 2 is at seat 1 for own chair 0.
    rules::SeatInfoRecord& block = reinterpret_cast<rules::SeatInfoRecord&>(*config.GameDataBytes().data());
    block.summary.banker = 2;
    port.scene_redraws.clear();
    // One call moves the dealer flag to that seat alone, marks all four ready and redraws each
    // seat once.
    painter.Refresh();
    EXPECT_EQ(painter.Seat(1).dealer, 1);
    EXPECT_EQ(painter.Seat(0).dealer + painter.Seat(2).dealer + painter.Seat(3).dealer, 0);
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(painter.Seat(seat).ready, 1);
    }
    EXPECT_EQ(port.scene_redraws, (std::vector<int> { 0, 1, 2, 3 }));
}

// Each box touches the inner edge of its row and is centred along it, 250 long and 24 thick. Seat
// 0's row runs from 100 to 526 with its middle at 313, so the box runs from 188 to 438, starting
// at the row's right edge 59.
TEST_F(SeatPainter, NameBoxesBesideEachRow)
{
    EXPECT_EQ(painter.GetSeatNameRect(0), (engine::Rect { 59, 188, 83, 438 }));
    EXPECT_EQ(painter.GetSeatNameRect(1), (engine::Rect { 388, 59, 638, 83 }));
    EXPECT_EQ(painter.GetSeatNameRect(2), (engine::Rect { 936, 188, 960, 438 }));
    EXPECT_EQ(painter.GetSeatNameRect(3), (engine::Rect { 387, 576, 637, 600 }));
}

TEST_F(SeatPainter, GdiViewDrawsNamesAndDealerMarks)
{
    painter.ReadSeatPlayers();
    RecordingCanvas canvas;
    painter.DrawSeatName(canvas, 1);
    EXPECT_TRUE(canvas.texts.empty()) << "the engine-drawn view draws nothing itself";

    painter.SetViewKind(1);
    painter.SetAllDealer(1);
    painter.SetReady(0); // the own chair: seat 3
    // Emptied so that the single repaint counted further down is the one from RedrawSeat.
    port.view_repaints.clear();
    // The dealer marks are the skin's, loaded by the painter.
    const auto marks = std::make_shared<const SkinBitmapRes>();
    host.skin_bitmaps["MJ_ZHUANG"] = marks;
    painter.LoadDealerMark();
    EXPECT_EQ(host.bitmaps_asked, std::vector<std::string> { "MJ_ZHUANG" });
    painter.DrawSeatName(canvas, 1);
    ASSERT_EQ(canvas.texts.size(), 1u);
    // A 150-pixel name with the mark: the text at box left + (250 - 150 - 24) / 2 + 24 = + 62.
    const engine::Rect box = painter.GetSeatNameRect(1);
    EXPECT_EQ(canvas.texts[0].x, box.left + 62);
    EXPECT_EQ(canvas.texts[0].y, box.top + 4);
    EXPECT_EQ(canvas.texts[0].colour, CMJSeatPainter::kNameColour);
    // The mark ends 6 pixels before the text: 62 - 24 - 6 = 32.
    EXPECT_EQ(canvas.marks[0], (std::array<int, 4> { 24, 24, box.left + 32, box.top }));
    EXPECT_EQ(canvas.mark_bitmaps[0], marks.get());

    painter.DrawSeatName(canvas, 3);
    EXPECT_EQ(canvas.texts[1].colour, CMJSeatPainter::kReadyColour) << "a ready player's name is yellow";
    painter.DrawSeatName(canvas, 0);
    const engine::Rect left = painter.GetSeatNameRect(0);
    // Escapement is in tenths of a degree. 2700 runs the name downwards, and its height then
    // extends to the left of the starting point, so x is (24 + 16) / 2 = 20 into the box and the
    // text covers 4 to 20.
    EXPECT_EQ(canvas.texts[2].escapement, 2700);
    EXPECT_EQ(canvas.texts[2].x, left.left + (24 + 16) / 2);
    EXPECT_EQ(canvas.texts[2].y, left.top + (250 - 150 - 24) / 2 + 24);
    EXPECT_EQ(canvas.marks[2][3], canvas.texts[2].y - 24 - 6);
    painter.DrawSeatName(canvas, 2);
    const engine::Rect right = painter.GetSeatNameRect(2);
    EXPECT_EQ(canvas.texts[3].escapement, 900);
    // 900 runs the name upwards, so it starts at its lower end: (250 + 150 + 24) / 2 - 24 = 188,
    // from where 150 pixels reach up to 38. The mark lies below it, at 194.
    EXPECT_EQ(canvas.texts[3].y, right.top + (250 + 150 + 24) / 2 - 24);
    EXPECT_EQ(canvas.marks[3][3], canvas.texts[3].y + 6);

    painter.RedrawSeat(2);
    ASSERT_EQ(port.view_repaints.size(), 1u);
    EXPECT_EQ(port.view_repaints[0].second, right);

    // A skin without the marks: the names are drawn, the marks are not.
    host.skin_bitmaps.clear();
    // Loading again drops the earlier bitmap when the skin has none, so DealerMark is null
    // although the seat is still flagged as dealer.
    painter.LoadDealerMark();
    EXPECT_EQ(painter.DealerMark(), nullptr);
    const std::size_t drawn = canvas.marks.size();
    painter.DrawSeatName(canvas, 1);
    EXPECT_EQ(canvas.texts.size(), 5u);
    EXPECT_EQ(canvas.marks.size(), drawn);
}
