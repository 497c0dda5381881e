/*
 * Checks the typed wrappers that work on a plain Entity as a sprite, quad animation, clone, point
 * set or record list. A wrapper is made on the spot and thrown away; what it sets lives on in the
 * entity's draw record, so a second wrapper reads what the first one wrote. Lifetimes matter here
 * as much as values: who frees a frame list, what happens to a record that is replaced, and what
 * Release gives back. Some of those checks rest on ASan and not on an EXPECT. The sprite tests
 * share a fixture with a four-frame strip and a still picture.
 */
#include "engine/entities/EntityKinds.h"
#include "SceneFixtures.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/KeyFrames.h"

#include <gtest/gtest.h>

using namespace engine;
using scene_fixtures::ImageTable;
using scene_fixtures::MakeImage;

namespace {

constexpr std::int32_t kStrip = 40;
constexpr std::int32_t kStill = 41;

// A 100 × 100 display list and one 8 × 6 sprite in its middle, not yet attached and without a draw
// record. Members are destroyed in reverse order, so the entity goes before the list and the
// images.
struct KindsFixture : ::testing::Test
{
    ImageTable images;
    DisplayList list;
    Entity entity { EntityKind::Sprite, DefaultFreeObject };

    void SetUp() override
    {
        ImageRes strip = MakeImage(kStrip, 8, 6, 4, [](int, int y) { return MakePixel(0, 0, 0, 255) | y; });
        strip.flags |= image_flag::kFrames;
        // Frames start at 0, 100, 300 and 400 ms in a loop of 500 ms. The longer second frame
        // shows whether a lookup really uses this table or just divides the time evenly.
        strip.durations = { 100, 200, 100, 100 };
        images.Add(std::move(strip));
        images.Add(MakeImage(kStill, 8, 6, 1, [](int, int) { return 0xFFFFFFFFu; }));
        list.SetImageLookup(images.Lookup());
        list.Init(100, 100);
        entity.SetGeometry("", 50, 50, 8, 6, 0, 0, 1, 1.0);
        entity.SetId(1);
    }
    void TearDown() override { entity.Release(); }
    // Makes a new wrapper over the same entity on each call; nothing is lost in between, because
    // the data belongs to the entity's draw record.
    SpriteEntity Sprite() { return SpriteEntity(entity, images.Lookup()); }
};

} // namespace

TEST_F(KindsFixture, SpriteRecordCarriesTheFrameAndBackColour)
{
    // The last argument, the back colour, lands in the record's `extra`.
    Sprite().SetImageArgs(kStrip, 0, 0, 8, 6, 12345, 0x00ABCDEF);
    const EntityDrawRecord* record = entity.GetDrawRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(entity.OwnsDrawRecord());
    EXPECT_EQ(record->kind, EntityKind::Sprite);
    EXPECT_EQ(record->image, kStrip);
    EXPECT_EQ(record->data_size, 32);
    EXPECT_EQ(record->width, 8);
    EXPECT_EQ(record->extra, 0x00ABCDEF);
    EXPECT_EQ(Sprite().GetBackColour(), 0x00ABCDEFu);
    Sprite().SetBackColour(kKeyColour);
    EXPECT_EQ(Sprite().GetBackColour(), kKeyColour);
    const SpriteData* first = Sprite().Data();
    Sprite().SetImage(kStill, 0, 0, 8, 6, kKeyColour);
    EXPECT_EQ(Sprite().Data(), first); // later calls reuse the data
    EXPECT_EQ(Sprite().GetFrameCount(), 1);
}

TEST_F(KindsFixture, SpriteFramesWrapAndTime)
{
    SpriteEntity sprite = Sprite();
    sprite.SetImage(kStrip, 0, 0, 8, 6, kKeyColour);
    EXPECT_EQ(sprite.GetFrameCount(), 4);
    // Frame numbers wrap at the frame count: 5 mod 4 is 1. The result is the duration of the frame
    // now shown.
    EXPECT_EQ(sprite.SetFrame(5), 200); // frame 1
    EXPECT_EQ(sprite.GetFrame(), 1);
    EXPECT_EQ(sprite.Data()->source_y, 6);
    EXPECT_EQ(sprite.TotalDuration(), 500);
    // The range is half open: frames 1 and 2 count, 200 + 100, and frame 3 does not. Unlike
    // SetFrame this does not wrap, so a reversed range gives 0.
    EXPECT_EQ(sprite.DurationBetween(1, 3), 300);
    EXPECT_EQ(sprite.DurationBetween(3, 1), 0);
    EXPECT_EQ(sprite.DurationBetween(0, 4), 0);  // b past the last frame
    EXPECT_EQ(sprite.DurationBetween(-2, 2), 0); // a before the first frame
    // Times wrap at 500 ms: 650 becomes 150, inside frame 1 (100 to 299), and 950 becomes 450,
    // inside frame 3. The pair 299 and 300 pins the boundary: the moment a frame ends already
    // belongs to the next one.
    struct
    {
        std::uint32_t elapsed;
        int frame;
    } const times[] = { { 650, 1 }, { 950, 3 }, { 500, 0 }, { 299, 1 }, { 300, 2 } };
    for (const auto& t : times) {
        sprite.FrameAtTime(t.elapsed);
        EXPECT_EQ(sprite.GetFrame(), t.frame) << t.elapsed;
    }
    EXPECT_EQ(sprite.FrameAtTime(300), 0); // already showing frame 2
    // An elapsed time of 0 leaves frame 2 in place, as the step to frame 3 below shows, whereas a
    // full 500 ms did go to frame 0.
    EXPECT_EQ(sprite.FrameAtTime(0), 0);
    EXPECT_EQ(sprite.NextFrame(), 100);
    EXPECT_EQ(sprite.GetFrame(), 3);
    EXPECT_EQ(sprite.NextFrame(), 100);
    EXPECT_EQ(sprite.GetFrame(), 0);
}

TEST_F(KindsFixture, SpriteWithoutPictureAnswersZero)
{
    SpriteEntity sprite = Sprite();
    EXPECT_EQ(sprite.SetFrame(1), 0); // no data yet
    sprite.SetImage(0, 0, 0, 8, 6, kKeyColour);
    EXPECT_EQ(sprite.GetFrameCount(), 0);
    EXPECT_EQ(sprite.FrameDuration(0), 0);
    EXPECT_EQ(sprite.NextFrame(), 0);
    // Without a duration table a frame reports 100 ms, yet a single frame leaves nothing to step
    // through, so SetFrame and TotalDuration answer 0.
    sprite.SetImage(kStill, 0, 0, 8, 6, kKeyColour);
    EXPECT_EQ(sprite.FrameDuration(0), 100); // no duration table
    EXPECT_EQ(sprite.SetFrame(3), 0);
    EXPECT_EQ(sprite.TotalDuration(), 0); // one frame
}

TEST_F(KindsFixture, NextFrameUpdatesTheScreenOnlyWhenOnScreen)
{
    SpriteEntity sprite = Sprite();
    sprite.SetImage(kStrip, 0, 0, 8, 6, kKeyColour);
    ASSERT_NE(entity.AttachToLayer(&list, 2), 0);
    PixelSurface target(100, 100);
    PixelBuffer buffer = target.buffer();
    // Uses up the redraw that attaching caused. Render answers 0 when it drew and -1 when there
    // was nothing to do, so the next result depends on NextFrame alone.
    list.Render(0, buffer);
    sprite.NextFrame();
    EXPECT_EQ(list.Render(1, buffer), 0); // on screen: redrawn
    entity.Hide();
    entity.Update();
    // Hiding leaves an area to repaint. Without this call the last Render could draw for that
    // reason and not return -1.
    list.Render(2, buffer);
    sprite.NextFrame();
    EXPECT_EQ(list.Render(3, buffer), -1); // hidden: no update
    // The frame moves on even while hidden, from 0 to 1 to 2; just the screen update is left out.
    EXPECT_EQ(sprite.GetFrame(), 2);
}

TEST(EntityKinds, QuadAnimationTakesItsListAndFlags)
{
    Entity e(EntityKind::QuadAnim, FreeFunctionForKind(EntityKind::QuadAnim));
    QuadAnimEntity quad(e);
    FrameList empty;
    // The same number comes back for an empty list, a filled one and, further down, a null one, so
    // it cannot tell them apart.
    EXPECT_EQ(quad.SetAnimation(&empty, 1.0, 0), 999999);
    EXPECT_EQ(e.GetDrawRecord()->image, 0); // no keys: nothing to draw
    FrameList list;
    list.frame_width = 16;
    list.frame_height = 12;
    list.keys = { { 7, 0, 0, 40 }, { 7, 16, 0, 60 }, { 7, 32, 0, -10 } }; // a negative key counts 0
    EXPECT_EQ(quad.SetAnimation(&list, 2.0, frame_flag::kAdvancedWhenDrawn), 999999);
    const EntityDrawRecord* record = e.GetDrawRecord();
    EXPECT_EQ(record->kind, EntityKind::QuadAnim);
    EXPECT_EQ(record->data_size, 64);
    EXPECT_EQ(record->image, 7);
    EXPECT_EQ(record->width, 16);
    // The total is written into the caller's own list: 40 + 60 + 0.
    EXPECT_EQ(list.total, 100);
    FrameListState* state = quad.State();
    EXPECT_EQ(state->list, &list);
    EXPECT_EQ(state->current, 1);
    EXPECT_EQ(state->image, 0);
    EXPECT_DOUBLE_EQ(state->speed, 2.0);
    EXPECT_EQ(quad.IsPlaying(), 0);
    quad.Play();
    EXPECT_EQ(quad.IsPlaying(), 1);
    // Null leaves the current list in place and keeps the draw record, so `state` is still valid
    // afterwards.
    EXPECT_EQ(quad.SetAnimationRecord(nullptr, 1.0, 0), 999999);
    EXPECT_EQ(state->list, &list);
    // An owned list goes with the animation (ASan would report a leak or a double free).
    auto* owned = new FrameList(list);
    // SetAnimation replaces the whole draw record, so `state` must not be read after this call.
    quad.SetAnimation(owned, 1.0, frame_flag::kOwnsLists);
    e.Release();
}

// The animation frees the list it was handed, not the list it has moved on to along `next`
// (that one is its caller's), and frees an owned list that another list replaces. ASan reports a
// leak or a bad free when either goes wrong.
TEST(EntityKinds, QuadAnimationFreesOnlyTheListHandedOver)
{
    Entity e(EntityKind::QuadAnim, FreeFunctionForKind(EntityKind::QuadAnim));
    QuadAnimEntity quad(e);
    FrameList chained;
    chained.keys = { { 7, 0, 0, 50 } };
    SumKeyDurations(chained);
    auto* owned = new FrameList;
    owned->keys = { { 7, 0, 0, 40 } };
    owned->next = &chained;
    quad.SetAnimation(owned, 1.0, frame_flag::kPlaying | frame_flag::kOwnsLists);
    FrameListState* state = quad.State();
    // The step at 1000 starts the clock on the first key. By 1045 its 40 ms have run out, the list
    // has no further key, and playing follows `next`.
    ASSERT_EQ(StepKeyframes(*state, 1000), keyframe_result::kKey);
    ASSERT_EQ(StepKeyframes(*state, 1045), keyframe_result::kKey);
    ASSERT_EQ(state->list, &chained); // playing the caller's list now
    EXPECT_EQ(state->owned_list.get(), owned);

    // SetAnimationRecord swaps the list inside the existing record, which is why `state` can still
    // be read below.
    quad.SetAnimationRecord(new FrameList(chained), 1.0, frame_flag::kOwnsLists); // frees `owned`
    quad.SetAnimationRecord(&chained, 1.0, 0);                                    // frees the copy
    EXPECT_EQ(state->owned_list, nullptr);
    e.Release();
}

TEST_F(KindsFixture, ReplacingTheDrawRecordOfAnAttachedEntityReachesItsItem)
{
    Entity quad(EntityKind::QuadAnim, FreeFunctionForKind(EntityKind::QuadAnim));
    quad.SetGeometry("", 50, 50, 8, 6, 0, 0, 1, 1.0);
    quad.SetId(9);
    FrameList first;
    first.keys = { { kStrip, 0, 0, 50 } };
    QuadAnimEntity(quad).SetAnimation(&first, 1.0, 0);
    int handle = quad.AttachToLayer(&list, 2);
    ASSERT_NE(handle, 0);
    FrameList second = first;
    // The display item keeps a bare pointer to the draw record. Replacing the record while
    // attached must therefore update the item as well, or the next Render would read freed memory.
    QuadAnimEntity(quad).SetAnimation(&second, 1.0, 0); // frees the first record
    const DisplayItem* item = list.Layer(2)->FindItem(static_cast<std::uint32_t>(handle));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->draw_record, quad.GetDrawRecord());
    PixelSurface target(100, 100);
    PixelBuffer buffer = target.buffer();
    EXPECT_EQ(list.Render(0, buffer), 0); // draws through the new record (ASan: no stale read)
    quad.Release();
}

TEST(EntityKinds, ClonesRefuseClonesAndCopyTheSource)
{
    DisplayList list;
    list.Init(100, 100);
    Entity source(EntityKind::Plane, DefaultFreeObject);
    source.SetGeometry("", 20, 20, 30, 10, 15, 0, 1, 0.5);
    source.SetId(1);
    // Attached first, because the clone notes its source by handle and layer.
    source.AttachToLayer(&list, 2);
    Entity clone(EntityKind::Clone, DefaultFreeObject);
    clone.SetGeometry("", 60, 60, 1, 1, 0, 0, 1, 1.0);
    clone.SetId(2);
    Entity other(EntityKind::Clone, DefaultFreeObject);
    other.SetId(3);
    EXPECT_EQ(CloneEntity(clone).SetSource(nullptr, 1), 0);
    // A clone cannot be the source of another clone, so no chains or circles of clones can form. A
    // refused call leaves no draw record behind.
    EXPECT_EQ(CloneEntity(clone).SetSource(&other, 1), 0);
    EXPECT_EQ(clone.GetDrawRecord(), nullptr);
    // Size, angle and alpha are taken from the source, replacing the clone's 1 × 1, 0 and 1.0; the
    // position stays its own.
    ASSERT_EQ(CloneEntity(clone).SetSource(&source, 1), 1);
    EXPECT_EQ(CloneEntity(clone).Data()->handle, source.GetHandle());
    EXPECT_EQ(CloneEntity(clone).Data()->layer, 2);
    EXPECT_EQ(clone.GetWidth(), 30);
    EXPECT_DOUBLE_EQ(clone.GetAngle(), 15);
    EXPECT_DOUBLE_EQ(clone.GetAlpha(), 0.5);
    EXPECT_EQ(clone.GetX(), 60);
    clone.Release();
    source.Release();
}

TEST(EntityKinds, PointAndRecordListsReleaseWhatTheyHold)
{
    Entity points(EntityKind::Points, FreeFunctionForKind(EntityKind::Points));
    PointsEntity(points).Setup();
    const EntityDrawRecord* record = points.GetDrawRecord();
    EXPECT_EQ(record->kind, EntityKind::Points);
    EXPECT_EQ(record->data_size, 36);
    EXPECT_EQ(record->extra, 2);
    ASSERT_NE(PointsEntity(points).Data()->pool, nullptr);
    EXPECT_EQ(PointsEntity(points).Data()->head, nullptr);
    PointsEntity(points).Setup(); // releases the first one
    points.Release();

    static int released; // counted by the captureless free functions
    released = 0;        // from this run of the test on
    Entity records(EntityKind::RecordList, FreeFunctionForKind(EntityKind::RecordList));
    int a = 1, b = 2;
    const Kind512Record list[] = { { 0, &a, 0, [](void*) { ++released; } },
                                   { 0, &b, 0, [](void*) { ++released; } } };
    // Each record brings its own free function, called once on Release. The pointers lead to
    // locals, so the functions count and free nothing.
    Kind512Entity(records).Setup(list);
    EXPECT_EQ(records.GetDrawRecord()->kind, EntityKind::RecordList);
    EXPECT_EQ(Kind512Entity(records).Data()->records.size(), 2u);
    records.Release();
    EXPECT_EQ(released, 2);
}
