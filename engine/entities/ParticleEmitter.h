#pragma once
// A small particle emitter: a texture cut out of an image, a count of particles emitted at a fixed
// period, a spawn and an update function that move and fade each particle, and the area the
// particles cover (which the entity marks dirty). The particle entity owns one; the renderer
// draws its particles, each centred on base + offset with its alpha.

#include "engine/base/Rect.h"
#include "engine/pixels/ImageRes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct Particle
{
    std::int32_t x { 0 }; // offset moved by the update function
    std::int32_t y { 0 };
    std::int32_t base_x { 0 }; // spread from the spawn function plus the entity centre at emission
    std::int32_t base_y { 0 };
    double angle { 0.0 };
    double alpha { 1.0 };
    std::int32_t life { 0 }; // steps left
    std::int32_t a { 0 };    // default functions: velocity x, y; preset functions: speed, acceleration
    std::int32_t b { 0 };
    std::int32_t extra { 0 };
};

// The parameter block of the preset functions.
struct ParticlePresetParams
{
    std::int32_t x_spread { 10 };
    std::int32_t y_spread { 10 };
    std::int32_t life { 100 };
    std::int32_t speed { 10 };
    std::int32_t acceleration { 1 };
};

// spawn(parameters) gives a new particle; update(particle, parameters) is nonzero while it lives.
// parameters is nullptr when none were given.
using ParticleSpawnFunction = Particle (*)(const ParticlePresetParams* params);
using ParticleUpdateFunction = int (*)(Particle& particle, const ParticlePresetParams* params);

Particle SpawnParticleDefault(const ParticlePresetParams* params);
int UpdateParticleDefault(Particle& particle, const ParticlePresetParams* params);
Particle SpawnParticlePreset(const ParticlePresetParams* params);
int UpdateParticlePreset(Particle& particle, const ParticlePresetParams* params);

struct ParticleEmitter
{
    // More particles than this are never alive at once; emissions past it are dropped.
    static constexpr int kMaxLive = 4096;
    static constexpr std::int32_t kIdlePeriod = 1'000'000; // ms, for a period of 0 or less

    std::int32_t texture_width { 0 };
    std::int32_t texture_height { 0 };
    std::vector<std::uint32_t> texture; // BGRA, texture_width x texture_height
    std::vector<Particle> particles;    // in emission order
    std::unique_ptr<ParticlePresetParams> params;
    ParticleSpawnFunction spawn { SpawnParticleDefault };
    ParticleUpdateFunction update { UpdateParticleDefault };
    int armed { 0 };
    int finished { 0 };
    std::int32_t left { 0 }; // particles still to emit
    std::int32_t period { 10000 };
    std::uint32_t last_emission { 0 };
    int layer { 0 };
    std::uint32_t image_flags { 0 };

    int live() const { return static_cast<int>(particles.size()); }

    // Copies the rectangle of the image into the texture as 32-bit pixels, cut to the image's
    // first frame;
    // palette pictures are expanded through their palette. Clears the particles and the
    // emission and installs the default functions. False (empty texture) for a rectangle that
    // starts outside the image.
    bool SetTexture(const ImageView& image, int x, int y, int width, int height, std::uint32_t now);
    // count particles every period ms (period 0 or less: kIdlePeriod); a block replaces the old.
    void SetEmission(std::int32_t count, std::int32_t period, std::unique_ptr<ParticlePresetParams> block);
    void SetFunctions(ParticleSpawnFunction spawn_function, ParticleUpdateFunction update_function,
                      std::uint32_t now);
    void Start(int armed_value, std::uint32_t now);
    // Emits what is due at now around the centre, moves every particle, drops the dead ones and
    // answers the area covered (empty when no particle was there).
    Rect Step(std::uint32_t now, int centre_x, int centre_y);
};

} // namespace engine
