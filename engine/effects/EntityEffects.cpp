/*
 * Connects the effect step rules to live entities. Each callback reads the target's present state,
 * asks the matching rule for the next value, writes it back and calls Update so that the display
 * follows. Frame animation goes through a short-lived adapter around the sprite, while particles
 * run on flags kept in their emitter instead of the parameter words. A missing target finishes the
 * effect at once.
 */
#include "engine/effects/EntityEffects.h"

#include "engine/core/GameCore.h"
#include "engine/effects/EffectSteps.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/ParticleEntity.h"

namespace engine {

int ApplyMoveTo(Entity* target, ApplyParams* p, GameCore*, std::uint32_t)
{
    if (!target)
        return 1;
    // The position is read afresh at each step, so a move made by other code in between is carried
    // on from there.
    const EntityTransform state = target->GetState();
    std::optional<StepPoint> next = MoveTowards(StepPoint { state.x, state.y }, *p);
    if (!next)
        return 1;
    target->MoveTo(next->x, next->y);
    target->Update();
    return 0;
}

int ApplyFade(Entity* target, ApplyParams* p, GameCore*, std::uint32_t)
{
    if (!target)
        return 1;
    const FadeStep step = FadeTowards(target->GetAlpha(), *p);
    // Alpha may come with the finishing step too, which puts the entity exactly on the target; it
    // is absent when the fade step is 0.
    if (step.alpha) {
        target->SetAlpha(*step.alpha);
        target->Update();
    }
    return step.finished ? 1 : 0;
}

int ApplyResize(Entity* target, ApplyParams* p, GameCore*, std::uint32_t)
{
    if (!target)
        return 1;
    const EntityTransform state = target->GetState();
    std::optional<StepPoint> next = ResizeTowards(StepPoint { state.width, state.height }, *p);
    if (!next)
        return 1;
    target->SetSize(next->x, next->y);
    target->Update();
    return 0;
}

namespace {

// The frame operations of a stored sprite, its pictures found where its display list finds them.
class SpriteFramesOf final : public SpriteFrames
{
public:
    explicit SpriteFramesOf(Entity& entity) : m_sprite(entity, ImagesOf(entity)) {}
    bool HasImage() const override { return m_sprite.Data() && m_sprite.Data()->image != 0; }
    int GetFrame() const override { return m_sprite.GetFrame(); }
    int GetFrameCount() const override { return m_sprite.GetFrameCount(); }
    void SetFrame(int frame) override { m_sprite.SetFrame(frame); }
    int NextFrame() override { return m_sprite.NextFrame(); }
    int FrameAtTime(std::uint32_t elapsed) override { return m_sprite.FrameAtTime(elapsed); }

private:
    static ImageLookup ImagesOf(Entity& entity)
    {
        DisplayList* list = entity.GetDisplayList();
        // An entity in no display list still animates, with the default lookup for its pictures.
        // Otherwise the lambda holds the bare list pointer, so it must not outlive the list.
        if (!list)
            return DefaultImageLookup();
        return [list](std::int32_t id) { return list->LookupImage(id); };
    }

    SpriteEntity m_sprite;
};

} // namespace

int ApplyFrames(Entity* target, ApplyParams* p, GameCore* core, std::uint32_t now)
{
    // The kind is checked before the adapter treats the entity as a sprite.
    if (!target || target->GetKind() != EntityKind::Sprite)
        return 1;
    SpriteFramesOf sprite(*target);
    return StepFrames(sprite, *p, now, core ? core->GetFrameInterval() : 30);
}

int ApplyParticles(Entity* target, ApplyParams*, GameCore*, std::uint32_t now)
{
    ParticleEmitter* emitter = target ? ParticleEntity(*target).Emitter() : nullptr;
    if (!emitter)
        return 1; // nothing to run
    // Returning 0 keeps the effect waiting until the emitter is armed.
    if (!emitter->armed)
        return 0;
    // Set by an earlier call, so the finish comes one call after the emptying step. Clearing the
    // flag keeps a later run from ending at its first armed call.
    if (emitter->finished) {
        ParticleEntity(*target).Start(0);
        emitter->finished = 0;
        return 1;
    }
    ParticleEntity(*target).Step(now);
    // Both must be 0: particles may still be alive after the last emission, and none may be alive
    // between two emissions.
    if (emitter->live() == 0 && emitter->left == 0)
        emitter->finished = 1;
    return 0;
}

} // namespace engine
