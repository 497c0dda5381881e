/*
 * Checks the particle emitter through its public state: the texture cut from a picture, the
 * period, the live particles and the rectangle that Step returns. Spawning and updating are
 * functions handed to the emitter, so a test can use the engine's own pairs or lambdas with a
 * known movement. Time is a plain argument of Step, which makes the number of emitted particles
 * exact without a clock.
 */
#include "engine/entities/ParticleEmitter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace engine;

namespace {

// A 4 x 3 truecolour picture whose pixel (x, y) is 0xFF000000 | y << 8 | x.
struct Picture
{
    // Owns the memory `view` points into; a copied Picture would still view the first one's bytes.
    std::vector<std::uint8_t> bytes;
    ImageView view;
    Picture()
    {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint32_t v = 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x);
                const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
                bytes.insert(bytes.end(), p, p + 4);
            }
        view.width = 4;
        view.height = 3;
        // Taken after the loop, because insert may move the vector's memory.
        view.pixels = bytes.data();
        view.data_size = bytes.size();
    }
};

TEST(ParticleEmitter, TextureIsCutToTheImage)
{
    Picture picture;
    ParticleEmitter e;
    // From (2, 1) only 4 - 2 = 2 columns and 3 - 1 = 2 rows are left of the 10 x 10 asked for.
    ASSERT_TRUE(e.SetTexture(picture.view, 2, 1, 10, 10, 500));
    EXPECT_EQ(e.texture_width, 2);
    EXPECT_EQ(e.texture_height, 2);
    EXPECT_EQ(e.texture[0], 0xFF000102u);
    // Index 3 is row 1, column 1 of the cut, so pixel (3, 2) of the picture.
    EXPECT_EQ(e.texture[3], 0xFF000203u);
    EXPECT_EQ(e.last_emission, 500u);
    EXPECT_EQ(e.period, 10000);
    EXPECT_EQ(e.left, 0);
    EXPECT_FALSE(e.SetTexture(picture.view, 4, 0, 1, 1, 0));
    EXPECT_FALSE(e.SetTexture(picture.view, -1, 0, 1, 1, 0));
    // A refused cut leaves no earlier texture behind.
    EXPECT_TRUE(e.texture.empty());

    // As a strip of three frames of one row each, the cut stops at the first frame's height.
    ImageView strip = picture.view;
    strip.height = 1;
    strip.frame_count = 3;
    ASSERT_TRUE(e.SetTexture(strip, 1, 0, 2, 3, 0));
    EXPECT_EQ(e.texture_height, 1);
    EXPECT_EQ(e.texture, (std::vector<std::uint32_t> { 0xFF000001u, 0xFF000002u }));
    EXPECT_FALSE(e.SetTexture(strip, 0, 1, 1, 1, 0)); // the second frame is outside the picture
}

TEST(ParticleEmitter, PaletteTexturesAreExpanded)
{
    const std::uint8_t indices[] = { 0, 1, 2, 1 };
    const std::uint8_t palette[] = { 10, 20, 30, 40, 50, 60, 70, 80, 90 };
    ImageView view;
    view.width = 2;
    view.height = 2;
    view.pixels = indices;
    view.data_size = sizeof indices;
    view.flags = image_flag::kIndexed | image_flag::kTransparent;
    view.transparent = 2;
    view.palette = palette;
    view.palette_count = 3;
    ParticleEmitter e;
    ASSERT_TRUE(e.SetTexture(view, 0, 0, 2, 2, 0));
    EXPECT_EQ(e.texture[0], 0xFF0A141Eu); // red 10, green 20, blue 30
    EXPECT_EQ(e.texture[2], 0u);          // the transparent index
}

TEST(ParticleEmitter, PeriodOfZeroOrLessIsIdle)
{
    ParticleEmitter e;
    e.SetEmission(5, 0, nullptr);
    EXPECT_EQ(e.period, ParticleEmitter::kIdlePeriod);
    // Tried apart from 0, since a check for 0 alone would let negative periods through.
    e.SetEmission(5, -3, nullptr);
    EXPECT_EQ(e.period, ParticleEmitter::kIdlePeriod);
}

TEST(ParticleEmitter, StepEmitsWholePeriodsAndLosesTheRest)
{
    ParticleEmitter e;
    e.SetFunctions(SpawnParticleDefault, UpdateParticleDefault, 1000);
    e.SetEmission(10, 100, nullptr);
    e.Start(1, 1000);
    e.Step(1100, 0, 0); // exactly one period: not yet
    EXPECT_EQ(e.live(), 0);
    // The step at 1100 emitted nothing and left last_emission at 1000, so 250 / 100 gives 2
    // particles and 10 - 2 = 8 remain.
    e.Step(1250, 50, 60);
    EXPECT_EQ(e.live(), 2);
    EXPECT_EQ(e.left, 8);
    // The base moves to 1250 and not to 1200: the 50 left over are dropped, not carried into the
    // next step.
    EXPECT_EQ(e.last_emission, 1250u);
    EXPECT_EQ(e.particles[0].base_x, 50);
    EXPECT_EQ(e.particles[0].base_y, 60);
}

TEST(ParticleEmitter, DefaultParticleLivesAHundredStepsAndFades)
{
    std::srand(7);
    ParticleEmitter e;
    e.SetFunctions(SpawnParticleDefault, UpdateParticleDefault, 0);
    e.SetEmission(1, 10, nullptr);
    e.Step(11, 0, 0);
    ASSERT_EQ(e.live(), 1);
    // Starts at 1 because the step that spawns the particle also updates it.
    int steps = 1;
    // The bound of 200 keeps a particle that never ends from hanging the test.
    while (e.live() > 0 && steps < 200) {
        e.Step(11, 0, 0);
        ++steps;
    }
    EXPECT_EQ(steps, 100);
}

TEST(ParticleEmitter, DirtyAreaCoversParticlesWithHalfTheTexture)
{
    Picture picture;
    ParticleEmitter e;
    e.SetTexture(picture.view, 0, 0, 4, 3, 0);
    e.SetFunctions(
        [](const ParticlePresetParams*) {
            Particle p;
            p.life = 2;
            return p;
        },
        [](Particle& p, const ParticlePresetParams*) {
            p.x += 10;
            return --p.life > 0 ? 1 : 0;
        },
        0);
    e.SetEmission(1, 10, nullptr);
    // Half the texture is 4 / 2 = 2 and 3 / 2 = 1 in whole numbers, so the area is 100 ± 2 by 200
    // ± 1.
    EXPECT_EQ(e.Step(11, 100, 200), (Rect { 98, 199, 102, 201 }));  // taken before the update
    EXPECT_EQ(e.Step(12, 100, 200), (Rect { 108, 199, 112, 201 })); // the last step still covers it
    EXPECT_EQ(e.live(), 0);
    EXPECT_TRUE(e.Step(13, 100, 200).empty());
}

TEST(ParticleEmitter, PresetDefaultsStayInTheirRanges)
{
    std::srand(11);
    for (int i = 0; i < 500; ++i) {
        Particle p = SpawnParticlePreset(nullptr);
        ASSERT_GE(p.life, 1);
        ASSERT_LE(p.life, 100);
        ASSERT_GE(p.base_x, -5);
        ASSERT_LE(p.base_x, 4);
        ASSERT_GE(p.a, 1);
        ASSERT_LE(p.a, 10);
        ASSERT_EQ(p.b, 1);
        Particle moved = p;
        UpdateParticlePreset(moved, nullptr);
        EXPECT_EQ(moved.a, p.a + 1);
        EXPECT_EQ(moved.y, -(p.a + 1));
    }
}

TEST(ParticleEmitter, LifeOfZeroIsBounded)
{
    // Explicit zeros, unlike the null pointer above, which selects the defaults. Life still comes
    // out as 1, so the first update ends the particle.
    ParticlePresetParams zero { 0, 0, 0, 0, 0 };
    Particle p = SpawnParticlePreset(&zero);
    EXPECT_EQ(p.life, 1);
    EXPECT_EQ(UpdateParticlePreset(p, &zero), 0);
    Particle stillborn;
    stillborn.life = 0;
    EXPECT_EQ(UpdateParticleDefault(stillborn, nullptr), 0);
}

TEST(ParticleEmitter, LiveParticlesAreCapped)
{
    ParticleEmitter e;
    e.SetFunctions(SpawnParticleDefault, UpdateParticleDefault, 0);
    e.SetEmission(1'000'000, 1, nullptr);
    e.Step(100'000, 0, 0);
    EXPECT_EQ(e.live(), ParticleEmitter::kMaxLive);
    // Only particles really spawned are taken off the total; those the cap held back stay in
    // `left`.
    EXPECT_EQ(e.left, 1'000'000 - ParticleEmitter::kMaxLive);
}

} // namespace
