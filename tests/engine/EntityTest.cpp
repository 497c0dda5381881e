/*
 * Tests what entities of different kinds have in common: geometry, links between parent and child,
 * and the tie to a layer of a display list. A link carries flag bits, and a change to the parent
 * reaches a child when its link has the matching bit. Changes mark an entity dirty, and Update
 * then sends its state to the display item, so checks of the screen side need AttachToLayer before
 * and Update after the change. Release undoes links and attachment but does not destroy the
 * object, which still belongs to the test.
 */
#include "engine/entities/Entity.h"
#include "engine/entities/DisplayList.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace engine;

namespace {

// Entities kept at fixed addresses, as the engine core keeps them.
struct Family
{
    // Links refer to entities by pointer, so an entity must not move when the vector grows; each
    // one has its own allocation.
    std::vector<std::unique_ptr<Entity>> entities;

    Entity& Make(int id, int x = 0, int y = 0, int w = 10, int h = 10)
    {
        // A plane can be attached without a draw record, which spares the layer tests from
        // building one.
        auto e = std::make_unique<Entity>(EntityKind::Plane, DefaultFreeObject);
        e->SetGeometry("", x, y, w, h, 0.0, 0, 1, 1.0);
        e->SetId(id);
        entities.push_back(std::move(e));
        return *entities.back();
    }
};

} // namespace

TEST(Entity, HideOnlyLinkRemembersWhatItHidAndShowsItAgain)
{
    Family f;
    Entity& parent = f.Make(1);
    Entity& child = f.Make(2);
    parent.AddLink(&child, link_flag::kHideOnly);
    parent.Hide();
    EXPECT_EQ(child.GetShown(), 0);
    // The extra bit on the link notes that the parent did the hiding. Show looks for it, brings
    // the child back and clears it again.
    EXPECT_EQ(parent.GetLink(0)->flags, link_flag::kHideOnly | link_flag::kHiddenByParent);
    parent.Show();
    EXPECT_EQ(child.GetShown(), 1);
    EXPECT_EQ(parent.GetLink(0)->flags, link_flag::kHideOnly);
}

TEST(Entity, HideOnlyLinkLeavesAnAlreadyHiddenChildHidden)
{
    Family f;
    Entity& parent = f.Make(1);
    Entity& child = f.Make(2);
    parent.AddLink(&child, link_flag::kHideOnly);
    child.Hide();
    parent.Hide();
    // The child was hidden before its parent, so the link gets no mark and the parent's Show has
    // nothing to undo.
    EXPECT_EQ(parent.GetLink(0)->flags, link_flag::kHideOnly);
    parent.Show();
    EXPECT_EQ(child.GetShown(), 0);
}

TEST(Entity, ShowHideLinkAlwaysShowsTheChild)
{
    Family f;
    Entity& parent = f.Make(1);
    Entity& child = f.Make(2);
    // With both bits set kShowHide wins: the child appears although it was hidden on its own and
    // the link holds no mark.
    parent.AddLink(&child, link_flag::kShowHide | link_flag::kHideOnly);
    child.Hide();
    parent.Show();
    EXPECT_EQ(child.GetShown(), 1);
}

TEST(Entity, SizeChangesReachSizedChildrenAsDifferences)
{
    Family f;
    Entity& parent = f.Make(1, 0, 0, 20, 10);
    Entity& child = f.Make(2, 0, 0, 8, 8);
    parent.AddLink(&child, link_flag::kSize);
    // The parent grows by 20 in each direction, and the child gets the same difference: 8 + 20 =
    // 28, not the parent's size or its ratio.
    parent.SetSize(40, 30);
    EXPECT_EQ(child.GetWidth(), 28);
    EXPECT_EQ(child.GetHeight(), 28);
}

TEST(Entity, ScaleSizeTruncatesAndStaysCleanAtOne)
{
    Family f;
    Entity& e = f.Make(1, 0, 0, 7, 4);
    e.ScaleSize(1.0, 1.0);
    EXPECT_FALSE(e.IsDirty());
    // 7 × 0.5 is 3.5, cut to 3. A factor of 1.0 above changes nothing and so causes no update.
    e.ScaleSize(0.5, 1.0);
    EXPECT_EQ(e.GetWidth(), 3);
    EXPECT_TRUE(e.IsDirty());
}

TEST(Entity, RotateAroundTurnsCounterClockwiseOnScreen)
{
    Family f;
    Entity& e = f.Make(1, 10, 0);
    // Screen y grows downwards, so a counter-clockwise quarter turn takes the point on the right,
    // (10, 0), to the one above, (0, -10).
    e.RotateAround(0, 0, 90);
    EXPECT_EQ(e.GetX(), 0);
    EXPECT_EQ(e.GetY(), -10);
    EXPECT_DOUBLE_EQ(e.GetAngle(), 90);
}

TEST(Entity, RotationTurnsRotateLinkedChildrenAboutTheParentsCentre)
{
    Family f;
    Entity& parent = f.Make(1, 100, 100);
    Entity& child = f.Make(2, 120, 100);
    Entity& mover = f.Make(3, 100, 100);
    parent.AddLink(&child, link_flag::kRotate);
    parent.AddLink(&mover, link_flag::kMove);
    // The child sits 20 to the right of the parent; a quarter turn puts it 20 above, at (100, 80),
    // and adds 90 to its own angle.
    parent.SetAngle(90);
    EXPECT_EQ(child.GetX(), 100);
    EXPECT_EQ(child.GetY(), 80);
    EXPECT_DOUBLE_EQ(child.GetAngle(), 90);
    EXPECT_EQ(mover.GetX(), 100); // not linked for rotation
    parent.MoveTo(110, 95);
    EXPECT_EQ(mover.GetX(), 110);
    EXPECT_EQ(mover.GetY(), 95);
    EXPECT_EQ(child.GetX(), 100); // not linked for moves
}

TEST(Entity, PropagationFollowsEachBitOnly)
{
    Family f;
    Entity& parent = f.Make(1);
    Entity& depth = f.Make(2);
    Entity& alpha = f.Make(3);
    Entity& clip = f.Make(4);
    parent.AddLink(&depth, link_flag::kDepth);
    parent.AddLink(&alpha, link_flag::kAlpha);
    parent.AddLink(&clip, link_flag::kClip);
    // Layers start at 0, so the depth child ends at 5 + 2 = 7 while the other links ignore both
    // calls.
    parent.SetLayer(5);
    parent.LayerBy(2);
    parent.SetAlpha(0.5);
    parent.SetClipRect(Rect { 1, 2, 3, 4 });
    EXPECT_EQ(depth.GetLayer(), 7);
    EXPECT_EQ(alpha.GetLayer(), 0);
    EXPECT_DOUBLE_EQ(alpha.GetAlpha(), 0.5);
    EXPECT_DOUBLE_EQ(depth.GetAlpha(), 1.0);
    EXPECT_EQ(clip.GetState().clip, (Rect { 1, 2, 3, 4 }));
    // The rectangle comes with a flag that marks it as set; both must reach the child.
    EXPECT_TRUE(clip.GetState().flags & display_flag::kClipRect);
    EXPECT_FALSE(alpha.GetState().flags & display_flag::kClipRect);
}

TEST(Entity, RadiusUsesIntegerHalves)
{
    EXPECT_EQ(EntityRadius(0, 5), 0);
    EXPECT_EQ(EntityRadius(5, -1), 0);
    // The expected values fit halves rounded up: 3 × 3 gives halves of 2 and a diagonal of 2.83,
    // rounded to 3, and 10 × 10 gives 7.07, rounded to 7. A side of zero or less gives 0.
    EXPECT_EQ(EntityRadius(3, 3), 3);
    EXPECT_EQ(EntityRadius(10, 10), 7);
}

TEST(Entity, LinkTableKeepsOrderWhenItGrowsAndShrinks)
{
    Family f;
    Entity& parent = f.Make(1);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(parent.AddLink(&f.Make(10 + i), link_flag::kMove), static_cast<std::uint32_t>(i + 1));
    // Removal goes by entity id, not by index, and returns that id, or 0 if no link has it. Later
    // links move down one place, so index 10 is now past the end.
    EXPECT_EQ(parent.RemoveLink(10), 10u);
    EXPECT_EQ(parent.GetChild(0)->GetId(), 11);
    EXPECT_EQ(parent.GetChild(1)->GetId(), 12);
    EXPECT_EQ(parent.GetChild(10), nullptr);
    EXPECT_EQ(parent.RemoveLink(99), 0u);
    EXPECT_EQ(parent.GetLinkCount(), 10u);
}

TEST(Entity, RelinkingMovesTheChildFromItsOldParent)
{
    Family f;
    Entity& a = f.Make(1);
    Entity& b = f.Make(2);
    Entity& child = f.Make(3);
    a.AddLink(&child, link_flag::kMove);
    // A child has one parent at a time, so the second AddLink first has to take it out of the old
    // parent's table.
    b.AddLink(&child, link_flag::kMove);
    EXPECT_EQ(a.GetLinkCount(), 0u);
    EXPECT_EQ(child.GetParent(), &b);
}

TEST(Entity, LinksToItselfOrToAnAncestorAreRefused)
{
    Family f;
    Entity& top = f.Make(1);
    Entity& middle = f.Make(2);
    Entity& bottom = f.Make(3);
    EXPECT_EQ(top.AddLink(&top, link_flag::kMove), 0u);
    top.AddLink(&middle, link_flag::kMove);
    middle.AddLink(&bottom, link_flag::kMove);
    // The check climbs the whole chain of parents, not just the direct one: `top` is two levels
    // above `bottom`. A circle would make changes propagate without end.
    EXPECT_EQ(bottom.AddLink(&top, link_flag::kMove), 0u);
    EXPECT_EQ(bottom.AddLink(&middle, link_flag::kMove), 0u);
    EXPECT_EQ(bottom.GetLinkCount(), 0u);
    EXPECT_EQ(top.AddLink(nullptr, 0), 0u);
    top.MoveBy(1, 1); // one pass down the chain, no loop
    EXPECT_EQ(bottom.GetX(), 1);
}

TEST(Entity, CheckedLinksFollowOnlyChildrenStillOnTheParentsLayer)
{
    // Declared before the family, so it outlives the entities attached to it.
    DisplayList list;
    list.Init(100, 100);
    Family f;
    Entity& parent = f.Make(1, 50, 50);
    Entity& near = f.Make(2, 50, 50);
    Entity& far = f.Make(3, 50, 50);
    ASSERT_NE(parent.AttachToLayer(&list, 2), 0);
    ASSERT_NE(near.AttachToLayer(&list, 2), 0);
    ASSERT_NE(far.AttachToLayer(&list, 3), 0);
    // A checked link is refused from the start when the child is on another layer than the parent.
    EXPECT_EQ(parent.AddLink(&far, link_flag::kChecked | link_flag::kMove), 0u);
    EXPECT_EQ(parent.AddLink(&near, link_flag::kChecked | link_flag::kMove), 1u);
    parent.MoveBy(5, 0);
    EXPECT_EQ(near.GetX(), 55);
    // Layers are compared again on each change: off its layer, the child stays at 55 while the
    // parent goes on to 60.
    near.DetachFromLayer();
    parent.MoveBy(5, 0);
    EXPECT_EQ(near.GetX(), 55);
}

TEST(Entity, UpdateSendsTheTransformOnlyWhenDirty)
{
    DisplayList list;
    list.Init(100, 100);
    Family f;
    Entity& never = f.Make(1);
    never.MoveBy(1, 0);
    never.Update();
    EXPECT_TRUE(never.IsDirty()); // never attached: nothing happens

    Entity& e = f.Make(2, 50, 50);
    ASSERT_NE(e.AttachToLayer(&list, 2), 0);
    e.SetSize(20, 20);
    e.Update();
    EXPECT_FALSE(e.IsDirty());
    // Update also works out the radius for the new size: halves of 10 give 14.14, stored as 14.
    EXPECT_EQ(e.GetState().radius, 14);
    EXPECT_EQ(e.TestDisplayFlags(), 1);
    // Far outside the 100 × 100 area even with the radius added, so the display test turns to 0
    // after the update.
    e.MoveTo(-100, -100);
    e.Update();
    EXPECT_EQ(e.TestDisplayFlags(), 0);
}

TEST(Entity, ReleaseUnlinksBothWaysAndLeavesTheLayer)
{
    DisplayList list;
    list.Init(100, 100);
    Family f;
    Entity& parent = f.Make(1);
    Entity& e = f.Make(2, 50, 50);
    Entity& child = f.Make(3);
    parent.AddLink(&e, link_flag::kMove);
    e.AddLink(&child, link_flag::kMove);
    int handle = e.AttachToLayer(&list, 2);
    ASSERT_NE(handle, 0);
    // `e` sits in the middle of the chain: its parent loses the link and its child loses the
    // parent, but the child itself is not released.
    e.Release();
    EXPECT_EQ(parent.GetLinkCount(), 0u);
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_EQ(e.IsAttached(), 0);
    EXPECT_EQ(list.GetItem(2, handle), 0);
}

TEST(Entity, KindsOtherThanPlaneNeedADrawRecordToAttach)
{
    DisplayList list;
    list.Init(100, 100);
    Entity sprite(EntityKind::Sprite, DefaultFreeObject);
    sprite.SetGeometry("", 10, 10, 4, 4, 0, 0, 1, 1.0);
    EXPECT_EQ(sprite.AttachToLayer(&list, 2), 0);
    EXPECT_EQ(sprite.IsAttached(), 0);
    auto record = std::make_unique<EntityDrawRecord>();
    record->kind = EntityKind::Sprite;
    record->data = std::make_unique<SpriteData>();
    record->data_size = 32;
    // The sprite takes ownership of the record and its data; with a record in place the same
    // AttachToLayer call succeeds.
    sprite.SetDrawRecord(std::move(record));
    EXPECT_NE(sprite.AttachToLayer(&list, 2), 0);
    sprite.Release(); // frees the sprite data with the record
    EXPECT_EQ(sprite.GetDrawRecord(), nullptr);
}
