// Everything the table shows lies inside the table view at every size the window allows: the
// least one (796 x 640), the small screen's least (612 x 480 with its small tiles), an odd-sized
// large view and a wide, low one. The table holds hands, plates with the dealer's mark, the wind
// marks, the info panel, the clock, the tool row, the lit claim bar, the auto-play banner, a win
// picture at every seat and the result panel with 确定. A stake too long for the info panel ends
// in "…" instead of running off its edge; the auto-play banner follows the centre panel when the
// view changes its size.

#include "SceneFixture.h"

#include "engine/entities/DisplayLayer.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/TextEntity.h"
#include "engine/text/TextCanvas.h"

namespace scenetest {
namespace {

// The game's own scene, unrecorded: every operation runs as it does at the table.
struct ShownScene : table::CQuliTableScene
{
    using table::CMJTableScene::m_hands;
    using table::CQuliTableScene::CQuliTableScene;
    std::vector<std::string> calls;

    void SetHand(int seat, const std::vector<TileId>& ids)
    {
        table::HandRow& row = m_hands[static_cast<std::size_t>(seat)];
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i].bUsed = i >= 1 && i <= ids.size() ? 1 : 0;
            row[i].bInHand = row[i].bUsed;
            if (row[i].bUsed)
                row[i].nTile = ids[i - 1];
        }
    }
};

struct ViewSize
{
    int width, height;
    bool small_screen;
};

void PrintTo(const ViewSize& size, std::ostream* out)
{
    *out << size.width << "x" << size.height << (size.small_screen ? " (small screen)" : "");
}

class ShownTable : public SceneFixtureOf<ShownScene>
{
protected:
    // The whole table shown at a size.
    void ShowEverything(const ViewSize& size)
    {
        if (size.small_screen) {
            table_host.low_resolution = 1;
            table_host.screen_width = 800;
            table_host.screen_height = 600;
        }
        table_host.view_width = size.width;
        table_host.view_height = size.height;
        SetView(size.width, size.height);
        config.Block().summary.deposit_game = 1;
        config.Block().summary.silver_base = 2147483647;
        config.Block().summary.banker = 0; // chair 0 deals: the right seat carries the mark
        Start();
        host.OnSize(size.width, size.height);
        ShownScene& s = *scene;
        s.ClearTable();
        for (int seat : { 0, 1, 2 })
            s.SetHand(seat, std::vector<TileId>(13, table::kUnknownTile));
        s.SetHand(3, { 0, 9, 4, 13, 8, 17, 26, 40, 44, 48, 52, 60, 70 });
        painter.ReadSeatPlayers();
        s.RedrawBankerInfo();
        s.RefreshItems(table::refresh_kind::kAll);
        s.ShowBars(1);
        s.LayoutBars();
        for (int button = 0; button < 5; ++button)
            s.EnableClaimButton(button, 1);
        s.ToggleAutoPlay();
        s.StartClock();
        for (int seat = 0; seat < 4; ++seat)
            s.ShowWinEffect(seat);
        s.DrawResultPanel();
        Run(600); // the win pictures grown, the frame drawn
    }

    // The item's box on the screen; a quarter-turned entity (the side seats' plates) by its own
    // turned size rather than the box that any turn would fit in.
    engine::Rect ScreenBox(const engine::DisplayLayer& layer, int layer_index,
                           const engine::DisplayItem& item)
    {
        engine::Rect box = layer.ItemScreenRect(*item.transform);
        const engine::Entity* entity = scene->GetEntity(static_cast<std::int32_t>(item.entity_id));
        if (entity && static_cast<int>(entity->GetAngle()) % 180 == 90) {
            const engine::Point c =
                scene->GetDisplayList().WorldToScreen(layer_index, entity->GetX(), entity->GetY());
            const int w = entity->GetHeight(), h = entity->GetWidth();
            box = engine::Rect { c.x - (w + 1) / 2, c.y - (h + 1) / 2, c.x - (w + 1) / 2 + w,
                                 c.y - (h + 1) / 2 + h };
        }
        return box;
    }
};

class SceneInView : public ShownTable, public ::testing::WithParamInterface<ViewSize>
{
};
using InfoPanel = ShownTable;

TEST_P(SceneInView, NothingTheTableShowsLeavesTheView)
{
    const ViewSize size = GetParam();
    ShowEverything(size);
    const std::string name = "in-view-" + std::to_string(size.width) + "x" + std::to_string(size.height);
    Shot(name);
    int shown = 0;
    const engine::DisplayList& list = scene->GetDisplayList();
    for (int layer_index = 0; layer_index < 5; ++layer_index) {
        const engine::DisplayLayer* layer = list.Layer(layer_index);
        if (!layer)
            continue;
        for (const engine::DisplayItem* item : layer->DrawOrder()) {
            if (!item->shown || !item->transform)
                continue;
            ++shown;
            const engine::Rect box = ScreenBox(*layer, layer_index, *item);
            EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= size.width && box.bottom <= size.height)
                << "entity " << item->entity_id << " on layer " << layer_index << " at " << box.left << ","
                << box.top << " - " << box.right << "," << box.bottom << " leaves the " << size.width << "x"
                << size.height << " view";
        }
    }
    EXPECT_GT(shown, 80); // the table really stands there
}

TEST_F(InfoPanel, ATooLongStakeEndsInAnEllipsisInsideIt)
{
    ShowEverything({ 796, 640, false });
    engine::Entity* panel = scene->GetEntity(scene->InfoPanel());
    ASSERT_TRUE(panel && panel->GetShown());
    // The panel's own picture (the result panel lies over it on the screen). The stake line (y 50)
    // holds 2147483647 两 only with its last digits dropped for "…": in full, the unit would
    // wrap onto the 剩余 line below (y 70, from x 13) and stand at that line's left end.
    const engine::TextCanvas* canvas = engine::TextEntity(*panel).Canvas();
    ASSERT_NE(canvas, nullptr);
    auto yellow_in = [&](int top, int bottom, int left, int right) {
        int count = 0;
        for (int y = top; y < bottom && y < canvas->height; ++y)
            for (int x = left; x < right && x < canvas->width; ++x) {
                const std::uint32_t p = canvas->pixels[static_cast<std::size_t>(y * canvas->width + x)];
                const int b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
                count += r > 180 && g > 180 && b < 110 ? 1 : 0;
            }
        return count;
    };
    EXPECT_GT(yellow_in(46, 68, 45, canvas->width), 30) << "no stake drawn";
    EXPECT_GT(yellow_in(70, 90, 13, canvas->width), 30) << "no 剩余 line drawn";
    EXPECT_EQ(yellow_in(66, 90, 0, 12), 0) << "the stake ran over its line";
}

TEST_F(InfoPanel, TheAutoPlayBannerStaysOnTheCentrePanelWhenTheViewIsResized)
{
    Start(); // at 1024 x 768
    scene->ToggleAutoPlay();
    const engine::Entity* banner = scene->GetEntity(scene->AutoPlayBanner());
    ASSERT_TRUE(banner && banner->GetShown());
    auto centre_panel_middle = [&] {
        const engine::Rect centre = scene->GetCentreRect();
        return engine::Point { centre.left + centre.width() / 2, centre.top + centre.height() / 2 };
    };
    const engine::Point before = centre_panel_middle();
    EXPECT_EQ(banner->GetX(), before.x);
    EXPECT_EQ(banner->GetY(), before.y);
    SetView(796, 640);
    host.OnSize(796, 640);
    const engine::Point after = centre_panel_middle();
    ASSERT_NE(after.x, before.x);
    EXPECT_EQ(banner->GetX(), after.x);
    EXPECT_EQ(banner->GetY(), after.y);
}

INSTANTIATE_TEST_SUITE_P(AllowedSizes, SceneInView,
                         ::testing::Values(ViewSize { 796, 640, false }, ViewSize { 612, 480, true },
                                           ViewSize { 997, 1005, false }, ViewSize { 1100, 640, false }),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
} // namespace scenetest
