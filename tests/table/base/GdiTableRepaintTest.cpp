// Partial repaints of the table of view kind 1 through the recording surface: the back buffer
// opened, the area clipped, the view's background, the area's content with what may cover it,
// and the areas shown in their order.

#include "GdiTableFixture.h"

namespace gditest {
namespace {

using engine::Rect;

// The surface and clip calls of the log, as short words.
std::vector<std::string> Frame(const CallLog& log)
{
    std::vector<std::string> out;
    for (const Call& c : log) {
        switch (c.op) {
        case Op::kOpenBuffer:
            out.push_back("open");
            break;
        case Op::kCloseBuffer:
            out.push_back("close");
            break;
        case Op::kSetClipRect:
            out.push_back("clip");
            break;
        case Op::kClearClip:
            out.push_back("unclip");
            break;
        case Op::kBackground:
            out.push_back("background");
            break;
        case Op::kPresent:
            out.push_back("present");
            break;
        case Op::kTransparentCopy:
            // Compares with the last word noted and not with the last call, so a skipped call
            // between two copies does not split the run.
            if (out.empty() || out.back() != "draw") {
                out.push_back("draw");
            }
            break;
        default:
            break;
        }
    }
    return out;
}

// The rectangles shown on the screen, in the order of the calls; repeated ones are kept.
std::vector<Rect> Presented(const CallLog& log)
{
    std::vector<Rect> out;
    for (const Call& c : gdi_test::CallsOf(log, Op::kPresent)) {
        out.push_back(c.rect);
    }
    return out;
}

// The sequence for one area with something to draw. The clip is set before the background, so
// neither it nor the tiles spill over, and it is lifted before the buffer is closed and the area
// shown.
const std::vector<std::string> kOneArea {
    "open", "clip", "background", "draw", "unclip", "close", "present"
};

TEST_F(GdiTableFixture, PendingTileRepaintsOneTileAreaThroughTheBuffer)
{
    table.m_pending[3].bUsed = 1;
    table.m_pending[3].nTile = 20;
    table.RedrawPendingTile(3);
    EXPECT_EQ(Frame(log), kOneArea);
    const Rect area = table.GetPendingTileRect(3);
    EXPECT_EQ(area.width(), 42);
    EXPECT_EQ(area.height(), 60);
    // Clip, background and presented area have to be the same rectangle: a larger presented area
    // would show parts of the buffer that this repaint did not renew.
    EXPECT_EQ(gdi_test::CallsOf(log, Op::kSetClipRect).at(0).rect, area);
    EXPECT_EQ(gdi_test::CallsOf(log, Op::kBackground).at(0).rect, area);
    EXPECT_EQ(Presented(log), std::vector<Rect> { area });
    ASSERT_EQ(Copies().size(), 1u);
    EXPECT_TRUE(Is(Copies()[0], SkinBitmap::kLarge1));
}

TEST_F(GdiTableFixture, ClearedPendingTileRepaintsTheRiverAndFlowersUnderIt)
{
    // The pending area moved over the seat's river, so that the river lies under it.
    struct Noting : GdiTable
    {
        using GdiTable::GdiTable;
        std::vector<std::string> calls;
        // Notes the call and still draws through the base class, so the repaint takes its normal
        // course.
        void DrawRiver(gdi::Dc& dc, int s) override
        {
            calls.push_back("river" + std::to_string(s));
            GdiTable::DrawRiver(dc, s);
        }
        void DrawFlowers(gdi::Dc& dc, int s) override
        {
            calls.push_back("flowers" + std::to_string(s));
            GdiTable::DrawFlowers(dc, s);
        }
        void DrawPendingTile(gdi::Dc& dc, int s) override
        {
            calls.push_back("pending" + std::to_string(s));
            GdiTable::DrawPendingTile(dc, s);
        }
        // Seat 2's river starts at 650, 183, so the area becomes 650, 183, 692, 243. The flower
        // area starts at x 932 and does not meet it, which is why no flowers are noted.
        Rect GetPendingTileRect(int s) const override
        {
            // Over the middle of the seat's river, as a tile that moved into it.
            const Rect r = GetRiverRect(s);
            return { r.left, r.top, r.left + 42, r.top + 60 };
        }
    } t(host, services);
    // This table is a local object of its own and has to be attached to the recording surface;
    // without a view its repaints would do nothing.
    t.AttachView(&surface, &input);
    t.ClearTable();
    // The pending record is empty here, so the river under it has to be drawn again before the
    // pending tile's turn.
    t.RedrawPendingTile(2);
    EXPECT_EQ(t.calls, (std::vector<std::string> { "river2", "pending2" }));
    t.calls.clear();
    t.flower_slots_answer = 8;
    // With a tile in place its picture fills the whole 42 x 60 area, so drawing the river below it
    // would be wasted and is left out.
    t.m_pending[2].bUsed = 1;
    t.RedrawPendingTile(2);
    EXPECT_EQ(t.calls, (std::vector<std::string> { "pending2" }));
    // Detached before the local table goes out of scope, as the surface and the input belong to
    // the test fixture.
    t.AttachView(nullptr, nullptr);
}

TEST_F(GdiTableFixture, RiverRepaintShowsTheRiverArea)
{
    FillRiver(0, 5);
    table.RedrawRiver(0);
    // Five tiles still read as a single "draw"; their number is checked separately below.
    EXPECT_EQ(Frame(log), kOneArea);
    EXPECT_EQ(Presented(log), std::vector<Rect> { table.GetRiverRect(0) });
    EXPECT_EQ(Copies().size(), 5u);
}

TEST_F(GdiTableFixture, HandRepaintDrawsTheNeighboursThatMeetTheRowFirst)
{
    struct Noting : GdiTable
    {
        using GdiTable::GdiTable;
        std::vector<std::string> calls;
        void DrawHand(gdi::Dc& dc, int s) override
        {
            calls.push_back("hand" + std::to_string(s));
            GdiTable::DrawHand(dc, s);
        }
        void DrawRiver(gdi::Dc& dc, int s) override
        {
            calls.push_back("river" + std::to_string(s));
            GdiTable::DrawRiver(dc, s);
        }
        Rect GetSeatRect(int s) const override
        {
            // Rows long enough to meet at the corners (as with long rows on a small view).
            const Rect r = GdiTable::GetSeatRect(s);
            // The row becomes -101, 4, 1125, 253, which reaches the side rows starting at y 131 on
            // both sides and seat 2's river at 650, 183, but not the own row at y 694.
            return s == 1 ? Rect { r.left - 400, r.top, r.right + 400, r.bottom + 200 } : r;
        }
    } t(host, services);
    t.AttachView(&surface, &input);
    t.ClearTable();
    t.ShowHandTiles(1);
    // Seat 1 meets both side rows and seat 2's river.
    EXPECT_EQ(t.calls, (std::vector<std::string> { "hand0", "hand2", "hand1", "river2" }));
    t.calls.clear();
    // The own row meets none of the others, so it is drawn alone.
    t.ShowHandTiles(3);
    EXPECT_EQ(t.calls, (std::vector<std::string> { "hand3" }));
    EXPECT_EQ(Presented(log).back(), t.GetSeatRect(3));
    t.AttachView(nullptr, nullptr);
}

TEST_F(GdiTableFixture, SideRowRepaintDrawsTheOwnRowAgainWhenItMeets)
{
    struct Noting : GdiTable
    {
        using GdiTable::GdiTable;
        std::vector<std::string> calls;
        void DrawHand(gdi::Dc&, int s) override { calls.push_back("hand" + std::to_string(s)); }
        Rect GetSeatRect(int s) const override
        {
            const Rect r = GdiTable::GetSeatRect(s);
            // Stretched to 10, 131, 359, 857, the side row crosses the own row between x 212 and
            // 359.
            return s == 0 ? Rect { r.left, r.top, r.right + 300, r.bottom + 300 } : r;
        }
    } t(host, services);
    t.AttachView(&surface, &input);
    t.ShowHandTiles(0);
    // The own row appears twice: first among the neighbours that are drawn below, then again on
    // top, so that the side row does not cover the player's own tiles.
    EXPECT_EQ(t.calls, (std::vector<std::string> { "hand3", "hand0", "hand3" }));
    t.AttachView(nullptr, nullptr);
}

TEST_F(GdiTableFixture, WallRepaintDrawsOnceAndShowsSidesOneTwoThreeZero)
{
    table.SetWallUsed(1);
    table.ShowWall();
    // The sides are shown in the order in which the wall is drawn, with seat 0 last.
    EXPECT_EQ(Presented(log), (std::vector<Rect> { table.GetWallRect(1), table.GetWallRect(2),
                                                   table.GetWallRect(3), table.GetWallRect(0) }));
    // Four areas get their background, but the buffer is opened once and the wall of 4 * 38 = 152
    // tiles drawn once. Repainting side by side would draw it four times over.
    EXPECT_EQ(gdi_test::CallsOf(log, Op::kBackground).size(), 4u);
    EXPECT_EQ(gdi_test::CallsOf(log, Op::kOpenBuffer).size(), 1u);
    EXPECT_EQ(Copies().size(), 152u);
}

TEST_F(GdiTableFixture, IndicatorRepaintDrawsTheTileWithoutBackground)
{
    struct WithIndicator : GdiTable
    {
        using GdiTable::GdiTable;
        // A fixed place of 17 x 26, the size of a small upright wall tile, so the numbers below do
        // not depend on the state of the wall.
        Rect GetIndicatorRect() const override { return { 500, 300, 517, 326 }; }
    } t(host, services);
    t.AttachView(&surface, &input);
    // The local table has no pictures of its own, and without them there would be nothing to draw
    // for the indicator.
    t.Bitmaps() = MakeTablePictures();
    t.RedrawIndicator();
    // The large tile of 42 x 60 is centred on the small one: (42 - 17) / 2 = 12 to the left,
    // rounded down, and (60 - 26) / 2 = 17 up, which gives 488, 283, 530, 343.
    const Rect expected { 500 - 12, 300 - 17, 500 - 12 + 42, 300 - 17 + 60 };
    EXPECT_EQ(t.GetIndicatorTileRect(), expected);
    EXPECT_EQ(Presented(log), std::vector<Rect> { expected });
    EXPECT_TRUE(gdi_test::CallsOf(log, Op::kBackground).empty());
    t.AttachView(nullptr, nullptr);
}

TEST_F(GdiTableFixture, AnyRectangleRepaintsTheWholeTableClippedToIt)
{
    table.SetWallUsed(1);
    // A small area across the upper left corner of the centre, where the walls of seats 0 and 1
    // come close.
    const Rect area { 380, 270, 420, 300 };
    table.RedrawTableRect(area);
    EXPECT_EQ(Frame(log), kOneArea);
    EXPECT_EQ(Presented(log), std::vector<Rect> { area });
    EXPECT_EQ(Copies().size(), 152u); // the whole wall, cut to the area by the clip
}

TEST_F(GdiTableFixture, NoRepaintWithoutAView)
{
    // Without a surface each repaint has to return before it touches the buffer, whatever the
    // records hold; the pending tile set below would otherwise be drawn.
    table.AttachView(nullptr, nullptr);
    table.m_pending[0].bUsed = 1;
    table.RedrawPendingTile(0);
    table.RedrawRiver(1);
    table.ShowHandTiles(2);
    table.ShowWall();
    table.RedrawBankerInfo();
    table.RedrawIndicator();
    table.RedrawTableRect({ 0, 0, 100, 100 });
    table.RedrawPendingTile(9);
    EXPECT_TRUE(log.empty());
}

} // namespace
} // namespace gditest
