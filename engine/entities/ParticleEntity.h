#pragma once
// The particle-emitter kind of entity (0x10000). Like the other kinds it adds no fields: it is a
// view over a stored entity whose draw record holds the emitter. `ParticleEntity(e).Step(now)`.

#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/ParticleEmitter.h"

#include <cstdint>
#include <memory>

namespace engine {

class ParticleEntity
{
public:
    static constexpr std::int32_t kDataSize = 4;

    explicit ParticleEntity(Entity& entity) : m_entity(entity) {}

    // Replaces any emitter by a new one whose texture is the rectangle of the picture (found
    // through `images`), cut to the picture. False when the picture is missing.
    bool SetTexture(const ImageLookup& images, std::int32_t image, int x, int y, int width, int height);
    void SetEmission(std::int32_t count, std::int32_t period, std::unique_ptr<ParticlePresetParams> block);
    void SetFunctions(ParticleSpawnFunction spawn, ParticleUpdateFunction update);
    void Start(int armed);
    // One step at now (0 = the display list's frame time): emission, update and the dirty area.
    void Step(std::uint32_t now);
    ParticleEmitter* Emitter() const;

private:
    std::uint32_t FrameTime() const;

    Entity& m_entity;
};

} // namespace engine
