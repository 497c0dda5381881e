// The core with its own entity map and display list: factory, cascading deletion, links,
// capture, deferred removal, and the entity effects on real entities.

#include "CoreTestSupport.h"

#include "engine/core/GameCore.h"
#include "engine/effects/EffectSteps.h"
#include "engine/effects/EntityEffects.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/ParticleEntity.h"
#include "engine/pixels/PixelBuffer.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// The order of the members matters: the engine clock holds on to the fake ticks and the core to
// the engine clock, so each must be built before its user and destroyed after it. The log is
// declared before the core so that it can still take lines while the core is torn down.
struct EngineCoreTest : ::testing::Test
{
    platform::FakeClock ticks { 1000 };
    EngineClock clock { ticks };
    RecordingLog log;
    GameCore core { clock };

    // The display list gets its size here, before any test attaches an entity to a layer.
    EngineCoreTest() { core.GetDisplayList().Init(200, 200); }

    Entity* Plane(int layer = 1, int x = 0, int y = 0)
    {
        Entity* e = core.CreateEntity(0, "plane", x, y, 10, 10, 0.0, 1, 1, 1.0);
        e->AttachToLayer(&core.GetDisplayList(), layer);
        return e;
    }
    // The core takes ownership of the control and the returned pointer only borrows it. The
    // optional counter lets a test see the destruction after the object is gone.
    RecordingControl* Control(int* destroyed = nullptr)
    {
        return static_cast<RecordingControl*>(
            core.RegisterControlObject(std::make_unique<RecordingControl>(destroyed)));
    }
    // Sets an absolute time and makes one pass. The ticks start at 1000, so an effect with
    // interval 30 is first due at 1030.
    void PassAt(std::uint32_t at)
    {
        ticks.set(at);
        core.RunApplies();
    }
    // The current tick becomes the start time, so call this at the moment the effect should begin,
    // not earlier.
    ApplyParams Params(int interval, int event_code = 0, int target = 0)
    {
        ApplyParams p;
        InitApplyParams(&p, ticks.now_ms(), interval, event_code, EventData {}, target);
        return p;
    }
};

TEST_F(EngineCoreTest, FactoryBuildsKnownKindsOnly)
{
    // An unknown kind is refused before an id is issued, so ids stay without gaps.
    EXPECT_EQ(core.CreateEntity(2, "", 0, 0, 1, 1, 0, 1, 0, 1.0), nullptr);
    Entity* plane = core.CreateEntity(0, "", 5, 6, 7, 8, 0, 1, 0, 1.0);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetId(), 1); // kind 2 issued no id
    EXPECT_EQ(plane->GetX(), 5);
    EXPECT_EQ(plane->GetWidth(), 7);
    // Creating an entity does not put it on a layer; AttachToLayer is a separate call, as in
    // Plane.
    EXPECT_EQ(plane->IsAttached(), 0);
    for (int kind : { 1, 16, 256, 512, 1024, 4096, 0x10000 }) {
        Entity* e = core.CreateEntity(kind, "", 0, 0, 1, 1, 0, 1, 0, 1.0);
        ASSERT_NE(e, nullptr) << kind;
        EXPECT_EQ(static_cast<int>(e->GetKind()), kind);
    }
    // The plane and the seven kinds of the loop; the refused one is not counted.
    EXPECT_EQ(core.GetEntityCount(), 8);
    EXPECT_EQ(core.FindEntity(plane->GetId()), plane);
}

TEST_F(EngineCoreTest, DeletingAParentDeletesOnlyChildrenLinkedForIt)
{
    Entity* parent = Plane();
    Entity* doomed = Plane();
    Entity* kept = Plane();
    // The id is copied now because the pointer dangles once the parent has taken this child with
    // it.
    const std::int32_t doomed_id = doomed->GetId();
    EXPECT_EQ(core.AddChild(parent->GetId(), doomed_id, link_flag::kDeleteWithParent), 1);
    // AddChild returns how many children the parent has afterwards, and 0 when it refuses. A child
    // linked only for moving outlives the parent and is left without one.
    EXPECT_EQ(core.AddChild(parent->GetId(), kept->GetId(), link_flag::kMove), 2);
    core.DeleteEntity(parent->GetId());
    EXPECT_EQ(core.FindEntity(doomed_id), nullptr);
    ASSERT_EQ(core.FindEntity(kept->GetId()), kept);
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_EQ(core.GetEntityCount(), 1);
}

TEST_F(EngineCoreTest, LinkRefusalsAreLogged)
{
    Entity* a = Plane();
    // A missing parent and a missing child are logged with different lines, so each is tried by
    // itself with the unused id 99.
    EXPECT_EQ(core.AddChild(99, a->GetId(), 0), 0);
    EXPECT_TRUE(log.Has("添加子实体错误，父体不存在"));
    EXPECT_EQ(core.AddChild(a->GetId(), 99, 0), 0);
    EXPECT_TRUE(log.Has("添加子实体错误，子体不存在"));
    core.RemoveChild(99, a->GetId());
    EXPECT_TRUE(log.Has("去除子实体错误，父体不存在"));
}

TEST_F(EngineCoreTest, CaptureMovesBetweenControlsOnTheTopLayer)
{
    RecordingControl* first = Control();
    RecordingControl* second = Control();
    // Layer 4 is the top layer here, and only controls whose entity lies there can take the
    // capture.
    core.BindControl(first->GetRecord(), Plane(4)->GetId(), 0);
    core.BindControl(second->GetRecord(), Plane(4)->GetId(), 0);
    core.CaptureOn(first->GetControlId());
    EXPECT_EQ(core.GetFocusEntity(), first->GetControlId());
    core.CaptureOn(second->GetControlId());
    EXPECT_EQ(core.GetFocusEntity(), second->GetControlId());
    core.CaptureOff(second->GetControlId());
    // Type 15 arrives when a control gains the capture and 16 when it loses it. The first control
    // sees 15, 16, 15 because the core remembers the earlier holder and gives the capture back.
    auto types = [](const RecordingControl* c) {
        std::vector<std::int32_t> t;
        for (const SeenEvent& e : c->seen)
            t.push_back(e.type);
        return t;
    };
    // The capture goes back to the first holder when the second lets go.
    EXPECT_EQ(types(first), (std::vector<std::int32_t> { 15, 16, 15 }));
    EXPECT_EQ(core.GetFocusEntity(), first->GetControlId());
    EXPECT_EQ(types(second), (std::vector<std::int32_t> { 15, 16 }));

    RecordingControl* low = Control();
    core.BindControl(low->GetRecord(), Plane(2)->GetId(), 0);
    core.CaptureOn(low->GetControlId()); // not on the top layer: nothing
    EXPECT_TRUE(low->seen.empty());
}

TEST_F(EngineCoreTest, HandlerDeletingItsEntityStillSeesItUntilDeliveryReturns)
{
    int destroyed = 0;
    RecordingControl* control = Control(&destroyed);
    Entity* entity = Plane();
    const std::int32_t id = entity->GetId();
    // With this flag the control goes together with its entity, so one DeleteEntity has to destroy
    // both, although the control is just then handling an event.
    core.BindControl(control->GetRecord(), id, control_flag::kEntityReleases);
    // Starts at -1 so that the 0 checked below proves that the handler ran and could read the
    // entity.
    int x_after_delete = -1;
    control->on_event = [&](const GameEvent&) {
        // The entity leaves the map at once, but its memory is kept until SendEvent returns. A
        // handler may therefore finish with the pointer it holds, but it cannot look the entity up
        // again.
        core.DeleteEntity(id);
        x_after_delete = entity->GetX(); // the stored entity is not freed yet
        EXPECT_EQ(core.FindEntity(id), nullptr);
    };
    core.SendEvent(control->GetControlId(), 93, EventData {}, 0);
    EXPECT_EQ(x_after_delete, 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(core.GetEntityCount(), 0);
}

TEST_F(EngineCoreTest, MoveAndFadeOnRealEntities)
{
    Entity* e = Plane(1, 0, 0);
    ApplyParams move = Params(30);
    // Words 4 and 5 are the target and 7 the speed: 3 pixels per pass. The fade uses word 7 for
    // its own rate, so every effect needs its own parameters.
    move[4] = 10;
    move[5] = 0;
    move[7] = 300;
    core.AddApply(e->GetId(), std::move(move), ApplyMoveTo, 0, 0, 0, 2);
    ApplyParams fade = Params(30, 321);
    fade[7] = -30;
    fade[8] = 30;
    core.AddApply(e->GetId(), std::move(fade), ApplyFade, 0, 0, 0, 2);
    // The move reaches 10 on the fourth pass and ends on the fifth, which finds nothing left to
    // do. Five passes are therefore needed before no effect is left on the entity.
    const int xs[] = { 3, 6, 9, 10, 10 };
    const double alphas[] = { 0.7, 0.4, 0.3, 0.3, 0.3 };
    for (int i = 0; i < 5; ++i) {
        PassAt(1030 + 30 * static_cast<std::uint32_t>(i));
        EXPECT_EQ(e->GetX(), xs[i]) << i;
        EXPECT_NEAR(e->GetAlpha(), alphas[i], 1e-9) << i;
    }
    EXPECT_EQ(core.PopEvent().type, 321); // the fade ended on its fourth step
    EXPECT_EQ(core.HasApplyOn(e->GetId()), 0);
}

TEST_F(EngineCoreTest, ResizeOnARealEntity)
{
    Entity* e = Plane();
    ApplyParams p = Params(30);
    // Target 30 by 4 from 10 by 10, with steps of 10 and -3: 20 by 7, then 30 by 4. The third pass
    // finds the target met and must not go beyond it.
    p[7] = 30;
    p[8] = 4;
    p[9] = 10;
    p[10] = -3;
    core.AddApply(e->GetId(), std::move(p), ApplyResize, 0, 0, 0, 2);
    PassAt(1030);
    EXPECT_EQ(e->GetWidth(), 20);
    EXPECT_EQ(e->GetHeight(), 7);
    PassAt(1060);
    PassAt(1090);
    EXPECT_EQ(e->GetWidth(), 30);
    EXPECT_EQ(e->GetHeight(), 4);
}

TEST_F(EngineCoreTest, TargetDestroyedMidMoveEndsQuietly)
{
    Entity* e = Plane();
    const std::int32_t id = e->GetId();
    ApplyParams move = Params(30, 400);
    move[4] = 1000;
    move[7] = 300;
    core.AddApply(id, std::move(move), ApplyMoveTo, 0, 0, 0, 2);
    PassAt(1030);
    core.DestroyEntity(id); // as the end of another Apply with flag bit 0 does
    // The effect holds an id and not a pointer, so it finds its target gone, ends, and does not
    // post 400. An event type of 0 means the queue is empty.
    PassAt(1060);
    PassAt(1090);
    EXPECT_EQ(core.HasWork(), 0);
    EXPECT_EQ(core.PopEvent().type, 0);
}

TEST_F(EngineCoreTest, ParticleRunEndsWhenEverythingHasDied)
{
    ImageRes picture;
    picture.id = 77;
    picture.width = 4;
    picture.height = 4;
    picture.pixels.assign(4 * 4 * 4, 0xFF);
    // Finds the picture by id and returns null for others, which makes the first SetTexture fail.
    ImageLookup images = [&](std::int32_t id) { return id == 77 ? &picture : nullptr; };

    Entity* e = core.CreateEntity(0x10000, "", 50, 50, 4, 4, 0, 1, 1, 1.0);
    ParticleEntity particles(*e);
    EXPECT_FALSE(particles.SetTexture(images, 5, 0, 0, 2, 2));
    // The requested 8 by 8 does not fit: from offset 1 in a picture 4 wide only 3 columns are
    // left, so the texture width is cut to 3.
    ASSERT_TRUE(particles.SetTexture(images, 77, 1, 1, 8, 8));
    EXPECT_EQ(particles.Emitter()->texture_width, 3);
    ASSERT_GT(e->AttachToLayer(&core.GetDisplayList(), 2), 0);
    particles.SetFunctions(
        [](const ParticlePresetParams*) {
            Particle p;
            // A short life lets the last particles die soon after emission stops. The effect ends
            // when none is left alive, not when the last one is emitted.
            p.life = 3;
            return p;
        },
        UpdateParticleDefault);
    particles.SetEmission(2, 30, nullptr);
    particles.Start(1);
    core.AddApply(e->GetId(), Params(30, 555), ApplyParticles, 0, 0, 0, 2);
    std::uint32_t ended_at = 0;
    // The upper bound makes a run that does not end fail in the check below instead of hanging.
    for (std::uint32_t at = 1030; at < 2000 && !ended_at; at += 30) {
        PassAt(at);
        if (core.PopEvent().type == 555)
            ended_at = at;
    }
    EXPECT_NE(ended_at, 0u);
    EXPECT_EQ(particles.Emitter()->armed, 0);
    EXPECT_EQ(particles.Emitter()->live(), 0);
}

TEST_F(EngineCoreTest, FrameAnimationOfANonSpriteEndsAtOnce)
{
    Entity* e = Plane();
    ApplyParams p = Params(30, 600);
    // Frame mode 3 on an entity that is no sprite: the effect has nothing to show, so the first
    // pass ends it and still posts its event.
    p[7] = 3;
    core.AddApply(e->GetId(), std::move(p), ApplyFrames, 0, 0, 0, 2);
    PassAt(1030);
    EXPECT_EQ(core.PopEvent().type, 600);
}

TEST_F(EngineCoreTest, RenderedFrameShowsTheParticles)
{
    ImageRes picture;
    picture.id = 3;
    picture.width = 2;
    picture.height = 2;
    for (int i = 0; i < 4; ++i)
        for (std::uint8_t byte : { 0x10, 0x20, 0x30, 0xFF })
            picture.pixels.push_back(byte);
    Entity* e = core.CreateEntity(0x10000, "", 60, 40, 2, 2, 0, 1, 1, 1.0);
    ParticleEntity particles(*e);
    ASSERT_TRUE(particles.SetTexture([&](std::int32_t) { return &picture; }, 3, 0, 0, 2, 2));
    ASSERT_GT(e->AttachToLayer(&core.GetDisplayList(), 3), 0);
    particles.SetFunctions(
        [](const ParticlePresetParams*) {
            Particle p;
            p.life = 50;
            return p;
        },
        [](Particle& p, const ParticlePresetParams*) { return --p.life > 0 ? 1 : 0; });
    particles.SetEmission(1, 10, nullptr);
    particles.Start(1);
    // Stepped by hand and not through an effect, at the same time 1100 at which the frame is
    // rendered.
    particles.Step(1100);
    ASSERT_EQ(particles.Emitter()->live(), 1);
    PixelSurface screen(200, 200);
    PixelBuffer target = screen.buffer();
    ticks.set(1100);
    core.FrameDue();
    core.GetDisplayList().InvalidateAll();
    core.Render(target);
    // The mask drops the alpha byte so that only colours are compared. The second point lies away
    // from the emitter and must stay black.
    EXPECT_EQ(target.at(60, 40) & 0x00FFFFFFu, 0x302010u);
    EXPECT_EQ(target.at(100, 100) & 0x00FFFFFFu, 0u);
}

TEST_F(EngineCoreTest, CleanupReleasesEverything)
{
    int destroyed = 0;
    RecordingControl* control = Control(&destroyed);
    // Bound without the release flag, so the entity does not take the control with it. Cleanup has
    // to destroy the control itself, and exactly once.
    core.BindControl(control->GetRecord(), Plane()->GetId(), 0);
    Entity* emitter = core.CreateEntity(0x10000, "", 0, 0, 1, 1, 0, 1, 0, 1.0);
    ImageRes picture;
    picture.width = 2;
    picture.height = 2;
    picture.pixels.assign(16, 1);
    // Gives the emitter a texture, so that cleanup has more to release than bare entities.
    ParticleEntity(*emitter).SetTexture([&](std::int32_t) { return &picture; }, 1, 0, 0, 2, 2);
    core.Cleanup();
    EXPECT_EQ(core.GetEntityCount(), 0);
    EXPECT_EQ(core.GetControlCount(), 0);
    EXPECT_EQ(destroyed, 1);
}

} // namespace
