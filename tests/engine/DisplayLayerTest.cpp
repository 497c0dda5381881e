#include "engine/entities/DisplayLayer.h"
#include "SceneFixtures.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace engine;
using scene_fixtures::ImageTable;
using scene_fixtures::SolidImage;

namespace {

EntityTransform ScreenBox(int left, int top, int right, int bottom)
{
    EntityTransform t;
    t.width = right - left;
    t.height = bottom - top;
    t.view_x = left + (t.width + 1) / 2;
    t.view_y = top + (t.height + 1) / 2;
    return t;
}

std::vector<Rect> Merge(const std::vector<Rect>& existing, const std::vector<Rect>& added)
{
    DisplayLayer layer;
    std::vector<Rect> list = existing;
    for (const Rect& r : added)
        layer.AddDirtyRecord(ScreenBox(r.left, r.top, r.right, r.bottom));
    layer.CollectDirtyRects(list);
    EXPECT_FALSE(layer.HasDirty());
    return list;
}

ViewRecord Screen(int w, int h)
{
    return ViewRecord { w / 2, h / 2, w, h, w / 2, h / 2, w, h };
}

// A layer with plain transforms, as the display list would register them.
struct LayerScene
{
    DisplayLayer layer;
    std::vector<std::unique_ptr<EntityTransform>> transforms;
    EntityDrawRecord record { EntityKind::Sprite };

    LayerScene(int w = 200, int h = 200) { layer.SetGeometry(Screen(w, h)); }

    std::uint32_t Add(std::uint32_t id, int x, int y, int w, int h, int z = 1, double angle = 0,
                      bool hit_test = true, double alpha = 1.0, bool drawn = true)
    {
        auto t = std::make_unique<EntityTransform>();
        t->x = x, t->y = y, t->width = w, t->height = h, t->z = z, t->angle = angle;
        t->radius = EntityRadius(w, h);
        std::uint32_t handle = layer.AddItem(id, t.get(), alpha, 1, drawn ? &record : nullptr);
        transforms.push_back(std::move(t));
        if (hit_test)
            layer.SetItemHitTest(handle, 1);
        return handle;
    }
    std::vector<std::uint32_t> Order() const
    {
        std::vector<std::uint32_t> ids;
        for (const DisplayItem* item : layer.DrawOrder())
            ids.push_back(item->entity_id);
        return ids;
    }
};

} // namespace

TEST(DisplayLayer, DirtyRectanglesMergeInOnePass)
{
    // Contains an entry: replaces it.
    EXPECT_EQ(Merge({ { 2, 2, 5, 5 } }, { { 0, 0, 10, 10 } }), (std::vector<Rect> { { 0, 0, 10, 10 } }));
    // Contained in an entry: dropped.
    EXPECT_EQ(Merge({ { 0, 0, 10, 10 } }, { { 2, 2, 5, 5 } }), (std::vector<Rect> { { 0, 0, 10, 10 } }));
    // Same left and right edges: united.
    EXPECT_EQ(Merge({ { 0, 0, 10, 10 } }, { { 0, 5, 10, 20 } }), (std::vector<Rect> { { 0, 0, 10, 20 } }));
    // Same top and bottom edges: united.
    EXPECT_EQ(Merge({ { 0, 0, 10, 10 } }, { { 5, 0, 30, 10 } }), (std::vector<Rect> { { 0, 0, 30, 10 } }));
    // Overlapping otherwise: two entries.
    EXPECT_EQ(Merge({ { 0, 0, 10, 10 } }, { { 5, 5, 20, 20 } }),
              (std::vector<Rect> { { 0, 0, 10, 10 }, { 5, 5, 20, 20 } }));
    // An entry that grew is not merged again with earlier ones.
    EXPECT_EQ(Merge({}, { { 0, 0, 10, 10 }, { 20, 5, 30, 15 }, { 20, 5, 30, 40 } }),
              (std::vector<Rect> { { 0, 0, 10, 10 }, { 20, 5, 30, 40 } }));
    // Empty rectangles add nothing to a non-empty list.
    EXPECT_EQ(Merge({ { 0, 0, 10, 10 } }, { { 3, 3, 3, 3 } }), (std::vector<Rect> { { 0, 0, 10, 10 } }));
}

TEST(DisplayLayer, UnrotatedVisibilityUsesTheHalfSize)
{
    LayerScene s(100, 100);
    EntityTransform t;
    t.width = 10;
    t.height = 10;
    t.y = 50;
    t.x = -5;
    EXPECT_TRUE(s.layer.IsVisible(t));
    EXPECT_EQ(t.view_x, -5);
    t.x = -6;
    EXPECT_FALSE(s.layer.IsVisible(t));
}

TEST(DisplayLayer, RotatedItemsAreVisibleByTheirBoundingCircle)
{
    LayerScene s(100, 100); // screen radius 71
    EntityTransform t;
    t.width = 20;
    t.height = 20; // radius 14
    t.angle = 45;
    t.x = 50 + 84; // distance 84 < 71 + 14, though every pixel is off screen
    t.y = 50;
    EXPECT_TRUE(s.layer.IsVisible(t));
    t.x = 50 + 85;
    EXPECT_FALSE(s.layer.IsVisible(t));
}

TEST(DisplayLayer, DrawOrderSortsByLayerValueThenEntityId)
{
    LayerScene s;
    s.Add(7, 50, 50, 10, 10, 2);
    s.Add(3, 50, 50, 10, 10, 2);
    s.Add(9, 50, 50, 10, 10, 1);
    s.Add(5, 50, 50, 10, 10, -4);
    s.Add(4, 50, 50, 10, 10, 0, 0, true, 0.0);        // alpha 0: never drawn
    s.Add(6, 50, 50, 10, 10, 0, 0, true, 1.0, false); // no draw record: never drawn
    EXPECT_EQ(s.Order(), (std::vector<std::uint32_t> { 5, 9, 3, 7 }));
}

TEST(DisplayLayer, UpdateWithShownTwoKeepsTheShownState)
{
    LayerScene s;
    std::uint32_t h = s.Add(1, 50, 50, 10, 10);
    s.layer.UpdateItem(h, 0, 0, 1.0);
    EXPECT_EQ(s.layer.FindItem(h)->shown, 0);
    s.layer.UpdateItem(h, 0, 2, 1.0);
    EXPECT_EQ(s.layer.FindItem(h)->shown, 0);
    s.layer.UpdateItem(h, 0, 1, 1.0);
    s.layer.UpdateItem(h, 0, 2, 0.5);
    EXPECT_EQ(s.layer.FindItem(h)->shown, 1);
    EXPECT_EQ(s.Order(), (std::vector<std::uint32_t> { 1 }));
}

TEST(DisplayLayer, ViewChangeDropsPendingRecordsAndMarksVisibleItems)
{
    LayerScene s(100, 100);
    std::uint32_t h = s.Add(1, 50, 50, 10, 10);
    s.Add(2, 500, 500, 10, 10); // outside
    s.transforms[0]->x = 20;
    s.layer.UpdateItemData(h, 0, 1, 1.0, s.transforms[0].get());
    ViewRecord moved = Screen(100, 100);
    moved.centre_x = 60;
    s.layer.SetViewOrigin(moved);
    std::vector<Rect> list;
    s.layer.CollectDirtyRects(list);
    // Only the visible item's current area; the area it left (and the first position) are gone.
    EXPECT_EQ(list, (std::vector<Rect> { { 5, 45, 15, 55 } }));
}

struct HitCase
{
    const char* what;
    int x;
    int y;
    std::uint32_t expected;
};

TEST(DisplayLayer, HitTestsFollowLevelsHandlesAndRotation)
{
    LayerScene s;
    s.Add(10, 50, 50, 20, 20, 5);   // handle 1
    s.Add(11, 50, 50, 20, 20, 5);   // handle 2: same level, later handle
    s.Add(12, 120, 50, 20, 20, -1); // negative level ranks above every positive one
    s.Add(13, 120, 50, 20, 20, 9);
    s.Add(14, 150, 150, 40, 4, 3, 90);                   // a bar turned upright
    s.Add(15, 20, 150, 10, 10, 0);                       // level 0 is never hit while nothing is captured
    s.Add(16, 100, 100, 10, 10, 2, 0, true, 0.0, false); // not drawn, still hit
    const HitCase cases[] = {
        { "tie keeps the smaller handle", 50, 50, 10 },
        { "edge is outside (strict)", 40, 50, 0 },
        { "just inside the edge", 41, 50, 10 },
        { "negative level wins as unsigned", 120, 50, 12 },
        { "rotated bar, along its turned length", 150, 168, 14 },
        { "rotated bar, outside its turned width", 165, 150, 0 },
        { "level zero", 20, 150, 0 },
        { "not drawn but hit-testable", 100, 100, 16 },
    };
    for (const HitCase& c : cases)
        EXPECT_EQ(s.layer.HitTest(c.x, c.y), c.expected) << c.what;
}

TEST(DisplayLayer, CaptureHidesLowerLevelsAndStacks)
{
    LayerScene s;
    std::uint32_t low = s.Add(1, 50, 50, 20, 20, 3);
    std::uint32_t mid = s.Add(2, 100, 50, 20, 20, 6);
    std::uint32_t top = s.Add(3, 150, 50, 20, 20, 8);
    s.layer.CaptureItem(mid);
    EXPECT_EQ(s.layer.CaptureLevel(), 5);
    EXPECT_EQ(s.layer.HitTest(50, 50), 0u); // below the captured level
    EXPECT_EQ(s.layer.HitTest(100, 50), 2u);
    EXPECT_EQ(s.layer.HitTest(150, 50), 3u);
    s.layer.CaptureItem(top);
    EXPECT_EQ(s.layer.GetCaptured(), 3u);
    EXPECT_EQ(s.layer.HitTest(100, 50), 0u);
    // The engine's updates pass level hint 0: the level stays the captured item's value − 1.
    s.layer.UpdateItemData(top, 0, 1, 1.0, s.transforms[2].get());
    EXPECT_EQ(s.layer.CaptureLevel(), 7);
    EXPECT_EQ(s.layer.HitTest(150, 50), 3u);
    // A nonzero hint sets the level to hint − 1.
    s.layer.UpdateItem(top, 4, 1, 1.0);
    EXPECT_EQ(s.layer.CaptureLevel(), 3);
    EXPECT_EQ(s.layer.HitTest(100, 50), 2u);
    // Removing the captured item makes the next stack entry the captured one.
    s.layer.RemoveItem(top);
    EXPECT_EQ(s.layer.GetCaptured(), 2u);
    EXPECT_EQ(s.layer.CaptureLevel(), 5);
    // Hiding the captured item through an update releases it; the stack empties.
    s.layer.UpdateItem(mid, 0, 0, 1.0);
    EXPECT_EQ(s.layer.GetCaptured(), 0u);
    EXPECT_EQ(s.layer.CaptureLevel(), 0);
    EXPECT_EQ(s.layer.HitTest(50, 50), 1u);
    s.layer.CaptureItem(low);
    s.layer.CaptureItem(0);
    EXPECT_EQ(s.layer.CapturedHandle(), 0u);
    s.layer.CaptureItem(99); // no such item: nothing
    EXPECT_EQ(s.layer.CapturedHandle(), 0u);
}

TEST(DisplayLayer, PixelExactHitTestsLookAtTheSpritesPicture)
{
    ImageTable images;
    // Left half transparent, right half opaque; two frames, the second all opaque.
    images.Add(scene_fixtures::MakeImage(
        7, 10, 10, 2, [](int x, int y) { return (x < 5 && y < 10) ? 0u : MakePixel(1, 2, 3, 255); }));
    DisplayList list;
    list.SetImageLookup(images.Lookup());
    list.Init(100, 100);
    Entity e(EntityKind::Sprite, DefaultFreeObject);
    e.SetGeometry("", 50, 50, 10, 10, 0, 1, 1, 1.0);
    e.SetId(5);
    SpriteEntity sprite(e, images.Lookup());
    sprite.SetImage(7, 0, 0, 10, 10, kKeyColour);
    e.SetFlags(display_flag::kPixelHitTest);
    ASSERT_NE(e.AttachToLayer(&list, 4), 0);
    e.SetHitTest(1);
    EXPECT_EQ(list.HitTest(47, 50), 0);
    EXPECT_EQ(list.HitTest(52, 50), 5);
    sprite.SetFrame(1);
    EXPECT_EQ(list.HitTest(47, 50), 5);
    e.SetAngle(180); // turned: the opaque half is now on the left
    e.Update();
    sprite.SetFrame(0);
    EXPECT_EQ(list.HitTest(47, 50), 5);
    EXPECT_EQ(list.HitTest(53, 50), 0);
    e.Release();
}
