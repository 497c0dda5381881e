// The engine object's facade: entity creation and its checks, the rotated hit test, the mouse
// refresh after showing, hiding and moving, buttons and mouse handlers, the timed-effect
// wrappers, frame rectangles, the colour key, GrowArray and the drawing planes.

#include "CoreTestSupport.h"
#include "EngineHostFixture.h"

#include "engine/core/ControlRecord.h"
#include "engine/effects/EffectSteps.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/TextEntity.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace engine;
using namespace enginetest;

namespace {

class EngineApiTest : public HostFixture
{
protected:
    EngineApiTest()
    {
        Start();
        scene->DebugCommand("/logon");
    }
    // The position is the centre of the square, not its corner: size 11 at 100 covers 95 to 105.
    // The entity is attached to a layer but has no control yet.
    Entity* Square(int x, int y, int size, int layer = 1)
    {
        Entity* e = scene->Core().CreateEntity(0, "", x, y, size, size, 0.0, 1, 1, 1.0);
        e->AttachToLayer(&scene->GetDisplayList(), layer);
        return e;
    }
    // A control on the entity whose enter and leave post 1002 and 1003 to the game.
    ControlRecord* Listened(Entity* e)
    {
        ControlRecord* record = scene->AllocControl(e->GetId(), 0);
        record->SetHandler(2, 1002, 0, nullptr);
        record->SetHandler(3, 1003, 0, nullptr);
        return record;
    }
    // Clearing first drops only what was delivered earlier. Events that are queued but not yet
    // pumped survive and are returned, so a test can act, then call this to see what the action
    // caused.
    std::vector<int> Pumped()
    {
        scene->events.clear();
        scene->PumpMessages();
        return scene->Codes();
    }
};

// Width and height are filled in separately: a width of 20 with a height of 0 gives 20 by 32. The
// new sprite is attached to its layer but not shown.
TEST_F(EngineApiTest, SpritesTakeTheMissingSizeFromTheirPicture)
{
    const std::int32_t image = Picture("wide", 64, 32, [](int, int) { return 0xFF102030u; });
    Entity* whole = scene->CreateSprite(1, 0, 0, image, 0, 0, 0, 0, "", kKeyColour);
    Entity* narrow = scene->CreateSprite(1, 0, 0, image, 0, 0, 20, 0, "", kKeyColour);
    EXPECT_EQ((std::pair { whole->GetWidth(), whole->GetHeight() }), (std::pair { 64, 32 }));
    EXPECT_EQ((std::pair { narrow->GetWidth(), narrow->GetHeight() }), (std::pair { 20, 32 }));
    EXPECT_EQ(whole->IsAttached(), 1);
    EXPECT_EQ(whole->GetLayer(), 1);
    EXPECT_EQ(whole->GetShown(), 0);

    // An unknown picture is logged, but the caller still gets an entity and not null.
    Entity* missing = scene->CreateSprite(1, 0, 0, 12345, 0, 0, 0, 0, "", kKeyColour);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(log.Has("创建精灵错误,图片12345不存在"));
}

TEST_F(EngineApiTest, TheRotatedHitTestTurnsTheCursorBack)
{
    Entity* e = Square(100, 100, 11);
    struct Case
    {
        double angle;
        int x, y;
        int inside;
    };
    // At 45 degrees the offset (6, 0) turns back to about 4.2 on both axes, inside the reach of 5.
    // The offset (4, 4) turns onto one axis with length 5.7 and falls outside, although it would
    // hit the unrotated square.
    for (const Case& c : { Case { 0, 105, 100, 1 }, Case { 0, 106, 100, 0 }, Case { 0, 100, 94, 0 },
                           Case { 90, 105, 100, 1 }, Case { 90, 106, 100, 0 }, Case { 90, 100, 105, 1 },
                           Case { 45, 106, 100, 1 }, Case { 45, 104, 104, 0 } }) {
        e->SetAngle(c.angle);
        MoveTo(c.x, c.y);
        EXPECT_EQ(scene->IsUnderMouse(e), c.inside) << c.angle << " at " << c.x << "," << c.y;
    }
}

TEST_F(EngineApiTest, ShowingHidingAndMovingRefreshTheControlUnderTheCursor)
{
    Entity* e = Square(50, 50, 20);
    e->Hide();
    e->Update();
    Listened(e);
    MoveTo(50, 50);
    Run(1);
    EXPECT_TRUE(Pumped().empty());

    scene->ShowEntity(e, 1); // under the still cursor: entered at once
    EXPECT_EQ(Pumped(), (std::vector<int> { 1002 }));
    // The result tells whether the entity is under the cursor after the move. Centred on 55 with
    // size 20 it still covers 50, so no leave is posted; the one 1003 below comes from the second
    // move.
    EXPECT_EQ(scene->MoveEntityTo(e, 55, 50), 1); // still under it
    EXPECT_EQ(scene->MoveEntityBy(e, 100, 0), 0); // away: left
    EXPECT_EQ(Pumped(), (std::vector<int> { 1003 }));
    // Moving it back under the cursor is left to the next cursor move.
    scene->MoveEntityTo(e, 50, 50);
    EXPECT_TRUE(Pumped().empty());
    // One pixel is enough: the cursor has to move for the control to be looked up again.
    MoveTo(51, 50);
    EXPECT_EQ(Pumped(), (std::vector<int> { 1002 }));
    scene->ShowEntity(e, 0);
    EXPECT_EQ(Pumped(), (std::vector<int> { 1003 }));

    // An entity that is not hit-testable never refreshes the mouse.
    Entity* plain = Square(50, 50, 20);
    // This square covers the same spot but has no control, so showing and hiding it must post
    // nothing, not even for the entity below.
    plain->Hide();
    plain->Update();
    scene->ShowEntity(plain, 1);
    scene->ShowEntity(plain, 0);
    EXPECT_TRUE(Pumped().empty());

    // A null entity is logged and otherwise ignored; the move reports 0, the same value as for not
    // being under the cursor.
    scene->ShowEntity(nullptr, 1);
    EXPECT_EQ(scene->MoveEntityTo(nullptr, 1, 1), 0);
    EXPECT_TRUE(log.Has("物体隐藏错误，一个不存在的物体"));
    EXPECT_TRUE(log.Has("物体移动错误，一个不存在的物体"));
}

TEST_F(EngineApiTest, EnablingAButtonFeedsItsAlphaAndItsFeedbackSlots)
{
    Entity* e = Square(10, 10, 10);
    ControlRecord* record = scene->AllocControl(e->GetId(), 0);
    scene->EnableButton(record, 0);
    EXPECT_DOUBLE_EQ(e->GetAlpha(), 0.8);
    // Disabling fills no feedback slot; the handlers appear when the button is enabled.
    EXPECT_EQ(record->GetHandler(8), nullptr);
    scene->EnableButton(record, 1);
    EXPECT_DOUBLE_EQ(e->GetAlpha(), 1.0);
    scene->EnableButton(record, 1); // never above 1.0
    EXPECT_DOUBLE_EQ(e->GetAlpha(), 1.0);
    for (auto [slot, code] : { std::pair { 8, 43 }, std::pair { 4, 39 }, std::pair { 5, 40 } })
        EXPECT_EQ(record->GetHandler(slot)->code, code);

    // A control without an entity has no alpha to change, and it gets no feedback handlers either.
    ControlRecord* unbound = scene->NewControl();
    scene->EnableButton(unbound, 1);
    EXPECT_EQ(unbound->GetHandler(8), nullptr);
}

TEST_F(EngineApiTest, ControlWrappersLogTheirRefusals)
{
    scene->ShowControl(nullptr, 1);
    scene->ShowControl(scene->NewControl(), 1);
    EXPECT_EQ(scene->MoveControl(nullptr, 1, 1), 0);
    scene->BT_SetBackColor(nullptr, 0);
    // A plain entity is enough to reach the kind check, because its control is valid and bound but
    // the entity is of the wrong kind for a back colour.
    Entity* plane = Square(0, 0, 4);
    scene->BT_SetBackColor(scene->AllocControl(plane->GetId(), 0), 0);
    // A state out of range must be refused before anything is stored; the last check looks at slot
    // 29 for a stray write.
    scene->SetMouseHandler(30, 1, 0);
    for (const char* line :
         { "控件操作（显示）错误，控件不存在", "控件操作（显示）错误，控件未与实体绑定",
           "控件移动错误，控件不存在", "BT_SetBackColor::error，控件不存在",
           "BT_SetBackColor::error,Object is not a BIT_SINGLE", "鼠标控件设置错误，不合理的状态值" })
        EXPECT_TRUE(log.Has(line)) << line;
    EXPECT_EQ(Mouse().GetRecord()->GetHandler(29), nullptr);
}

TEST_F(EngineApiTest, PendingEntitiesAreCancelledAndDeletedOneFrameLater)
{
    Entity* alive = Square(10, 10, 4);
    const std::int32_t id = alive->GetId();
    scene->AddPending(id);
    scene->AddPending(9999); // gone already: only the cancel command is queued
    // Taken before the flush so that only the difference counts: a cancel and a delete for the
    // living entity, and a cancel alone for 9999, which makes 3.
    const int pending = scene->Core().GetPendingCount();
    scene->FlushPending();
    EXPECT_TRUE(scene->GetPending().empty());
    EXPECT_EQ(scene->Core().GetPendingCount(), pending + 3);
    // The flush only queues commands, so the entity survives the first frame of 30 and is gone
    // after the second. Code that still holds the pointer has that one frame.
    Run(30);
    EXPECT_NE(scene->GetEntity(id), nullptr);
    Run(30);
    EXPECT_EQ(scene->GetEntity(id), nullptr);
}

TEST_F(EngineApiTest, AnUngroupedMoveEndsTheRunningMoveWithoutItsEvent)
{
    Entity* e = Square(0, 0, 4);
    // Speed 1 is slow enough that the move is still far from 300 when the second one starts.
    scene->ApplyMoveFade(e, 0, 300, 0, 1, 0, 0, 0.0, 0, 801, EventData {}, 0, 0);
    Run(90);
    const int x = e->GetX();
    EXPECT_GT(x, 0);
    // The second move aims at the x reached so far. If the first were still running, x would go on
    // growing and 801 could turn up; instead x stays and only 802 arrives.
    scene->ApplyMoveFade(e, 0, x, 100, 50, 0, 0, 0.0, 0, 802, EventData {}, 0, 0);
    Run(300);
    EXPECT_EQ(scene->Codes(), (std::vector<int> { 802 }));
    EXPECT_EQ((Point { e->GetX(), e->GetY() }), (Point { x, 100 }));
}

TEST_F(EngineApiTest, TheWrappersFillTheirParameterWords)
{
    Entity* e = Square(0, 0, 4);
    const Apply* apply = nullptr;
    // A new effect waits in the pending queue, so the queue is drained before the effect is looked
    // up by its id.
    auto activate = [&](int id) {
        scene->Core().DrainPending();
        apply = scene->Core().FindActiveApply(id);
        ASSERT_NE(apply, nullptr);
    };
    // Speed 3 is stored as 300 and growth 0.25 as 250, but the maximum 9 and the acceleration 2 go
    // in unscaled. The last argument sets the flag that deletes the target.
    activate(scene->ApplyMoveFade(e, 0, 40, 50, 3, 9, 2, 0.25, 0, 0, EventData {}, 0, 1));
    EXPECT_EQ(apply->params[7], 300);
    EXPECT_EQ(apply->params[8], 9);
    EXPECT_EQ(apply->params[9], 2);
    EXPECT_EQ(apply->params[10], 250);
    EXPECT_EQ(apply->params[3], 30);
    EXPECT_EQ(apply->flags & apply_flag::kDeleteTarget, apply_flag::kDeleteTarget);
    // In floating point -0.29 * 100 comes out just above -29, and cutting off the fraction would
    // give -28. The stored -29 shows that the value is rounded.
    activate(scene->ApplyScale(e, -0.29, 0.8, 0, 45, 0, EventData {}, 0, 0));
    EXPECT_EQ(apply->params[7], -29);
    EXPECT_EQ(apply->params[8], 80);
    EXPECT_EQ(apply->params[3], 45);
    // The size is set on the entity by the wrapper itself, before any frame has run.
    activate(scene->ApplyRotate(e, 10, 12, 40, 30, 3, 2, 0, 0, 0, EventData {}, 0));
    EXPECT_EQ((std::pair { e->GetWidth(), e->GetHeight() }), (std::pair { 10, 12 }));
    EXPECT_EQ(apply->params[7], 40);
    EXPECT_EQ(apply->params[10], 2);
    activate(scene->ApplyDelay(500, 5, EventData {}, 0, 0));
    EXPECT_EQ(apply->params[1], 500);
    EXPECT_EQ(apply->target_id, 0);

    // A refused effect has id 0: a null target, a frame mode that does not exist, or an unknown
    // group.
    EXPECT_EQ(scene->ApplyMove(nullptr, 0, 0, 0, 1, 0, 0, EventData {}, 0), 0);
    EXPECT_EQ(scene->ApplyGame(nullptr, 0, 0, 0, EventData {}), 0);
    EXPECT_EQ(scene->ApplyFrames(e, 4, 1, 0, 0, 0, EventData {}, 0), 0); // mode 4
    // A group that the event counter never issued is refused.
    EXPECT_EQ(scene->ApplyMove(e, 1 << 30, 1, 1, 1, 0, 0, EventData {}, 0), 0);
}

TEST_F(EngineApiTest, ACallbackWithoutIntervalPostsAtTheNextFramePass)
{
    Run(1);
    scene->ApplyCallback(0, 900, EventData {}, 0, 0);
    // An interval of 0 does not mean at once. At 30 in total the list is still empty, since the
    // event is queued in that pass and delivered later.
    Run(29);
    EXPECT_TRUE(scene->events.empty());
    Run(2); // the frame pass at 30 ms, its event pumped a tick later
    EXPECT_EQ(scene->Codes(), (std::vector<int> { 900 }));
}

TEST_F(EngineApiTest, FrameRectanglesLieOneBelowTheOther)
{
    const std::int32_t strip =
        Strip("four", 20, 32, 4, [](int, int y) { return 0xFF000000u | static_cast<std::uint32_t>(y); });
    // Frame numbers wrap in both directions: 5 of 4 frames is frame 1 at y 32, and -1 is the last
    // frame at y 96.
    const FrameRect r = scene->GetFrameRect(strip, 5);
    EXPECT_EQ(r.image, strip);
    EXPECT_EQ((std::tuple { r.x, r.y, r.width, r.height }), (std::tuple { 0, 32, 20, 32 }));
    EXPECT_EQ(scene->GetFrameRect(strip, -1).y, 96);
    EXPECT_EQ(scene->GetFrameRectByName("four", 2).y, 64);
    // An unknown picture gives a rectangle whose image is 0, which is what a caller has to test
    // for.
    EXPECT_EQ(scene->GetFrameRect(4242, 0).image, 0);
    EXPECT_EQ(scene->GetFrameRectByName("nothing", 0).image, 0);
}

TEST_F(EngineApiTest, TheColourKeyMakesItsColourTransparent)
{
    auto pixels = [](int x, int) -> std::uint32_t { return x == 0 ? 0xFF000000u : 0xFF336699u; };
    scene_fixtures::WritePng((dir / "keyed.png").string(),
                             std::vector<std::uint32_t> { pixels(0, 0), pixels(1, 0) }.data(), 2, 1);
    const std::int32_t untouched = scene->LoadImage("keyed.png", 0, "plain", kKeyColour, 1);
    // A real copy of the bytes, so that the comparison below would notice if loading the keyed
    // version changed the first picture.
    const std::vector<std::uint8_t> before = scene->GetImageInfo(untouched)->pixels;
    const std::int32_t keyed = scene->LoadImage("keyed.png", 0, "black", 0x000000, 1);
    const ImageRes* image = scene->GetImageInfo(keyed);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(scene->GetImageInfo(untouched)->pixels, before);
    EXPECT_TRUE(image->flags & image_flag::kTransparent);
    EXPECT_TRUE(image->flags & image_flag::kAlpha);
    // Pixels take four bytes with alpha last, so bytes 3 and 7 are the alpha of the first and
    // second pixel.
    EXPECT_EQ(image->pixels[3], 0);   // the black pixel
    EXPECT_EQ(image->pixels[7], 255); // the other one
}

TEST_F(EngineApiTest, GrowArrayDoublesOrStepsAndKeepsTheOldElements)
{
    unsigned count = 4;
    auto* old = static_cast<std::uint8_t*>(ResourceManager::Instance().NewMemRes(32, nullptr));
    for (int i = 0; i < 32; ++i)
        old[i] = static_cast<std::uint8_t>(i + 1);
    // A step of 0 doubles the count, here 4 to 8 elements of 8 bytes. The first 32 bytes are
    // carried over and the new half is zeroed. From here on only the returned pointer is used.
    auto* grown = static_cast<std::uint8_t*>(GrowArray(old, 8, &count, 0));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(count, 8u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(grown[i], i < 32 ? i + 1 : 0) << i;
    // A step above 0 is added instead: 8 + 3 gives 11.
    auto* stepped = static_cast<std::uint8_t*>(GrowArray(grown, 8, &count, 3));
    EXPECT_EQ(count, 11u);
    EXPECT_EQ(stepped[31], 32);
    // Doubling an empty array would leave it empty, so it starts with one element.
    unsigned empty = 0;
    void* first = GrowArray(nullptr, 8, &empty, 0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(empty, 1u);
    unsigned huge = 0x7FFFFFFF;
    // A refused growth returns null and leaves both the count and the old block alone, so the
    // block is still there to be freed below.
    EXPECT_EQ(GrowArray(stepped, 8, &huge, 0), nullptr);
    EXPECT_EQ(huge, 0x7FFFFFFFu);
    ResourceManager::Instance().FreeMemRes(stepped);
    ResourceManager::Instance().FreeMemRes(first);
}

TEST_F(EngineApiTest, PlanesDrawOnlyOnTextCanvases)
{
    const std::int32_t image = Picture("dot", 20, 20, [](int, int) { return 0xFF00FF00u; });
    const FrameRect source = scene->GetFrameRect(image, 0);
    Entity* plane = scene->CreateText(1, 50, 50, 60, 40, 0, "");
    // The picture lies wholly outside the canvas, so nothing is drawn and the result is 0 instead
    // of kDone.
    EXPECT_EQ(scene->DrawPlane(plane->GetId(), -100, -100, 0, 0, source, 0.0, 1.0, kKeyColour), 0);
    EXPECT_EQ(scene->DrawPlane(plane->GetId(), 10, 10, 0, 0, source, 0.0, 1.0, kKeyColour), GameBase::kDone);
    const TextCanvas* canvas = TextEntity(*plane).Canvas();
    // Pixels are stored row by row, 60 to a row, so the index is y * 60 + x.
    EXPECT_EQ(canvas->pixels[static_cast<std::size_t>(10 * 60 + 10)], 0xFF00FF00u);
    EXPECT_EQ(scene->DrawPlaneAt(plane->GetId(), 40, 20, 20, 20, source, 0.0, 1.0, kKeyColour),
              GameBase::kDone);
    // The area runs from 40 to 59 across and 20 to 39 down; (50, 30) is its middle.
    EXPECT_EQ(canvas->pixels[static_cast<std::size_t>(30 * 60 + 50)], 0xFF00FF00u);
    EXPECT_EQ(scene->WritePlane(plane->GetId(), 0, 0, "A", nullptr), GameBase::kDone);

    // Both a target of the wrong kind and an unknown id give 0, and both are logged as a missing
    // target.
    Entity* sprite = Square(0, 0, 4);
    EXPECT_EQ(scene->WritePlane(sprite->GetId(), 0, 0, "A", nullptr), 0);
    EXPECT_EQ(scene->DrawPlane(4444, 0, 0, 0, 0, source, 0.0, 1.0, kKeyColour), 0);
    EXPECT_TRUE(log.Has("写平面错误,目标不存在!"));
    EXPECT_TRUE(log.Has("画平面错误,目标不存在!"));
}

TEST_F(EngineApiTest, ViewGettersReadTheDisplayListsViewRecord)
{
    scene->GetDisplayList().SetWorldSize(800, 600);
    // The names run opposite to the values: the world getters give the screen size, and the view
    // getters give what SetWorldSize stored.
    EXPECT_EQ(scene->GetWorldWidth(), 400); // the screen
    EXPECT_EQ(scene->GetWorldHeight(), 300);
    EXPECT_EQ(scene->GetViewWidth(), 800); // the world
    EXPECT_EQ(scene->GetViewHeight(), 600);
    scene->InvalidateArea(600, 450);
    // InvalidateArea takes a point and makes it the centre of the view.
    EXPECT_EQ(scene->GetViewInfo().centre_x, 600);
    // Returns the mouse position, not a size.
    EXPECT_EQ(scene->GetLogicalSize(), (Point { Mouse().State().x, Mouse().State().y }));
}

} // namespace
