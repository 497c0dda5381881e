#pragma once
// The step callbacks of the timed effects that work on their target entity: each applies the
// step rule of EffectSteps.h to the entity and updates its display item. The core calls them only
// with a target that still exists.

#include "engine/core/ApplyParams.h"

#include <cstdint>

namespace engine {

class Entity;
class GameCore;

// Moves the entity's centre towards (w4, w5); the move carries the children linked for it.
int ApplyMoveTo(Entity* target, ApplyParams* p, GameCore* core, std::uint32_t now);
// Fades the entity's alpha towards w8 / 100 by w7 / 100 per step.
int ApplyFade(Entity* target, ApplyParams* p, GameCore* core, std::uint32_t now);
// Resizes the entity towards (w7, w8) by (w9, w10) per step.
int ApplyResize(Entity* target, ApplyParams* p, GameCore* core, std::uint32_t now);
// Animates the target sprite's frames (mode in w7, see EffectSteps.h); the next step waits for
// the shown frame's duration.
int ApplyFrames(Entity* target, ApplyParams* p, GameCore* core, std::uint32_t now);
// Runs the target's particle emitter: waits while it is not armed, steps it each frame, marks it
// finished when nothing is alive or left to emit, then disarms it and finishes.
int ApplyParticles(Entity* target, ApplyParams* p, GameCore* core, std::uint32_t now);

} // namespace engine
