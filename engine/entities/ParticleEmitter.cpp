/*
 * Emits textured particles over time, moves and fades them, and reports the area they covered.
 * SetTexture resets the whole emitter, and SetFunctions clears the remaining count, so the calls
 * belong in the order texture, functions, emission, start. Each Step then spawns what is due, runs
 * the update function on every particle and drops those for which it returns 0. The spawn and
 * update functions share one parameter block, which may be null.
 */
#include "engine/entities/ParticleEmitter.h"

#include "engine/base/EngineClock.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// rand() mod n + 1 for n other than 0 (the C library's generator, as the effects always used).
std::int32_t RandomUpTo(std::int32_t n)
{
    return std::rand() % n + 1;
}

// Gives one pixel as a 32-bit value with alpha in the top byte. Four-byte pixels are copied as
// they are; smaller ones hold a palette entry, followed by an alpha byte when there are two.
// Transparent pixels and entries outside the palette become 0. An opaque entry with palette bytes
// 10, 20, 30 gives 0xFF0A141E.
std::uint32_t PixelOf(const ImageView& image, std::size_t index)
{
    const int bpp = image.bytes_per_pixel();
    const std::uint8_t* p = image.pixels + index * static_cast<std::size_t>(bpp);
    if (bpp == 4) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    const std::uint8_t entry = p[0];
    const std::uint8_t alpha = bpp == 2 ? p[1] : 0xFF;
    if (((image.flags & image_flag::kTransparent) && entry == image.transparent) || alpha == 0)
        return 0;
    if (!image.palette || entry >= image.palette_count)
        return 0;
    const std::uint8_t* rgb = image.palette + entry * 3;
    return static_cast<std::uint32_t>(rgb[2]) | static_cast<std::uint32_t>(rgb[1]) << 8 |
           static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(alpha) << 24;
}

} // namespace

Particle SpawnParticleDefault(const ParticlePresetParams*)
{
    Particle p;
    p.alpha = 1.0;
    p.life = 100;
    // Gives a velocity from -5 to 4 per step on each axis.
    p.a = std::rand() % 10 - 5;
    p.b = std::rand() % 10 - 5;
    p.extra = std::rand() % 20;
    return p;
}

int UpdateParticleDefault(Particle& p, const ParticlePresetParams*)
{
    p.x += p.a;
    p.y += p.b;
    // Alpha is taken before the life drops, so a new particle with life 100 is still fully opaque
    // after its first update.
    p.alpha = p.life / 100.0;
    p.life -= 1;
    // A particle born with no life left ends here instead of counting down for ever.
    return p.life > 0 ? 1 : 0;
}

Particle SpawnParticlePreset(const ParticlePresetParams* params)
{
    const ParticlePresetParams p = params ? *params : ParticlePresetParams {};
    Particle particle;
    particle.alpha = 1.0;
    // The lower bound of 1 keeps the modulus from being zero; the life is then between 1 and the
    // given value.
    particle.life = RandomUpTo(std::max(p.life, 1));
    // A spread of 10 gives -5 to 4; a spread of 0 is skipped because it cannot be a modulus.
    if (p.x_spread != 0)
        particle.base_x = std::rand() % p.x_spread - p.x_spread / 2;
    if (p.y_spread != 0)
        particle.base_y = std::rand() % p.y_spread - p.y_spread / 2;
    if (p.speed != 0)
        particle.a = RandomUpTo(p.speed);
    if (p.acceleration != 0)
        particle.b = RandomUpTo(p.acceleration);
    return particle;
}

int UpdateParticlePreset(Particle& p, const ParticlePresetParams* params)
{
    const std::int32_t total = params ? std::max(params->life, 1) : 100;
    // The speed grows before the move: with speed 3 and acceleration 1, y falls by 4, then by 5.
    p.a += p.b;
    p.y -= p.a;
    // The divisor is the longest possible life, not the particle's own, so one born with 40 of 100
    // starts at alpha 0.4.
    p.alpha = static_cast<double>(p.life) / total;
    p.life -= 1;
    return p.life > 0 ? 1 : 0;
}

// The reset comes before the checks, so a refused rectangle also loses the previous texture,
// parameters and functions. The usable rows are the smaller of the image height and the full rows
// its data holds: 100 bytes at width 10 and 4 bytes per pixel give 2.
bool ParticleEmitter::SetTexture(const ImageView& image, int x, int y, int width, int height,
                                 std::uint32_t now)
{
    *this = ParticleEmitter {};
    last_emission = now;
    image_flags = image.flags;
    // The picture's height is one frame's: the cut never reaches into the frames below.
    const int rows = std::min<int>(
        image.height,
        static_cast<int>(image.data_size /
                         std::max<std::size_t>(static_cast<std::size_t>(image.width) *
                                                   static_cast<std::size_t>(image.bytes_per_pixel()),
                                               1)));
    if (x < 0 || y < 0 || x >= image.width || y >= rows || !image.pixels)
        return false;
    texture_width = std::clamp(width, 0, image.width - x);
    texture_height = std::clamp(height, 0, rows - y);
    texture.resize(static_cast<std::size_t>(texture_width) * static_cast<std::size_t>(texture_height));
    for (int row = 0; row < texture_height; ++row)
        for (int col = 0; col < texture_width; ++col)
            texture[static_cast<std::size_t>(row * texture_width + col)] = PixelOf(
                image, static_cast<std::size_t>(y + row) * image.width + static_cast<std::size_t>(x + col));
    return true;
}

// A null block keeps the parameters already set. The period ends up above 0, which Step relies on
// when it divides by it.
void ParticleEmitter::SetEmission(std::int32_t count, std::int32_t new_period,
                                  std::unique_ptr<ParticlePresetParams> block)
{
    left = std::max(count, 0);
    period = new_period > 0 ? new_period : kIdlePeriod;
    particles.clear();
    if (block)
        params = std::move(block);
}

void ParticleEmitter::SetFunctions(ParticleSpawnFunction spawn_function,
                                   ParticleUpdateFunction update_function, std::uint32_t now)
{
    spawn = spawn_function ? spawn_function : SpawnParticleDefault;
    update = update_function ? update_function : UpdateParticleDefault;
    particles.clear();
    left = 0;
    armed = 0;
    finished = 0;
    last_emission = now;
}

void ParticleEmitter::Start(int armed_value, std::uint32_t now)
{
    armed = armed_value;
    // Time that passed before the start must not count as due emissions.
    last_emission = now;
}

Rect ParticleEmitter::Step(std::uint32_t now, int centre_x, int centre_y)
{
    const std::uint32_t since = TicksSince(now, last_emission);
    if (since > static_cast<std::uint32_t>(period)) {
        last_emission = now;
        // With period 100 and 250 ms gone, two particles are due and the other 50 ms are dropped,
        // as the last emission is already set to now. When the live limit stops the loop, the
        // unspawned particles stay in the remaining count.
        std::uint32_t due = since / static_cast<std::uint32_t>(period);
        for (; due > 0 && left > 0 && live() < kMaxLive; --due) {
            left -= 1;
            Particle p = spawn(params.get());
            // The centre is added once, at emission, so later moves of the centre do not drag
            // existing particles along.
            p.base_x += centre_x;
            p.base_y += centre_y;
            particles.push_back(p);
        }
    }
    const bool any = !particles.empty();
    int min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;
    auto kept = particles.begin();
    // Bounds are taken before the update, so the area covers the positions held on entry to this
    // step, including particles that die in it. Survivors are moved forward in place, which keeps
    // the emission order.
    for (Particle& p : particles) {
        const int px = p.base_x + p.x;
        const int py = p.base_y + p.y;
        min_x = std::min(min_x, px);
        min_y = std::min(min_y, py);
        max_x = std::max(max_x, px);
        max_y = std::max(max_y, py);
        if (update(p, params.get()))
            *kept++ = p;
    }
    particles.erase(kept, particles.end());
    // Tests whether particles existed before the update, since the list may be empty by now while
    // their old area still has to be reported.
    if (!any)
        return Rect {};
    // Particles are centred on their positions, so half the texture is added on each side: x from
    // 100 to 120 with a width of 16 gives 92 to 128.
    return Rect { min_x - texture_width / 2, min_y - texture_height / 2, max_x + texture_width / 2,
                  max_y + texture_height / 2 };
}

} // namespace engine
