// Frames of a table-like scene: about 150 tiles over the cached, stretched table cloth at
// 1024×768. A changed-area frame (5 tiles moved) against a full repaint of the same scene.

#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace engine;

namespace {

// Builds one scene and renders it under four kinds of load. TableScene owns the pictures, the
// display list that draws them, the tiles and the target; its constructor renders once, so the
// timed loops start with everything already drawn. tick links the steps of a run: Frame passes it
// on as the time and advances it, and MoveFive derives its choice of tiles from it, so both
// five-tile benchmarks go through the same moves.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr std::int32_t kCloth = 1;
constexpr std::int32_t kTiles = 2;

ImageRes Picture(std::int32_t id, int w, int h, int frames, bool keyed)
{
    ImageRes image;
    image.id = id;
    image.width = static_cast<std::uint16_t>(w);
    image.height = static_cast<std::uint16_t>(h);
    image.frame_count = static_cast<std::uint16_t>(frames);
    image.flags = keyed ? image_flag::kTransparent : 0;
    image.pixels.resize(static_cast<std::size_t>(w) * h * frames * 4);
    // The 47 tile frames lie one below another, 2,820 rows for a height of 60, while the height
    // field holds a single frame. y % h therefore clears the same 2 × 2 corner in each frame, when
    // keyed.
    for (int y = 0; y < h * frames; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = MakePixel(static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y), 0x80,
                                        keyed && x < 2 && (y % h) < 2 ? 0 : 255);
            std::memcpy(&image.pixels[(static_cast<std::size_t>(y) * w + x) * 4], &p, 4);
        }
    return image;
}

struct TableScene
{
    std::map<std::int32_t, ImageRes> images;
    DisplayList list;
    std::vector<std::unique_ptr<Entity>> tiles;
    PixelSurface target { kWidth, kHeight };
    int tick { 0 };

    explicit TableScene(bool full_screen)
    {
        images[kCloth] = Picture(kCloth, 744, 710, 1, false);
        images[kTiles] = Picture(kTiles, 42, 60, 47, true);
        // The lookup captures this and hands out pointers into the map, so the scene must stay
        // where it is; map nodes do not move when others are inserted.
        ImageLookup lookup = [this](std::int32_t id) -> const ImageRes* {
            auto it = images.find(id);
            return it == images.end() ? nullptr : &it->second;
        };
        list.SetImageLookup(lookup);
        list.Init(kWidth, kHeight);
        list.SetBackgroundImage(kCloth, 0, 0, 744, 710, DisplayList::kBackgroundCache);
        list.SetFullScreenRefresh(full_screen ? 1 : 0);
        for (int i = 0; i < 150; ++i) {
            auto e = std::make_unique<Entity>(EntityKind::Sprite, DefaultFreeObject);
            // Every eleventh tile stands turned by 90 degrees, 14 of the 150.
            e->SetGeometry("", 60 + (i % 22) * 42, 80 + (i / 22) * 90, 42, 60, (i % 11 == 0) ? 90.0 : 0.0,
                           i % 3, 1, 1.0);
            e->SetId(i + 1);
            SpriteEntity sprite(*e, lookup);
            sprite.SetImage(kTiles, 0, 0, 42, 60, kKeyColour);
            sprite.SetFrame(i % 47);
            e->AttachToLayer(&list, 2);
            tiles.push_back(std::move(e));
        }
        Frame(); // the first frame draws everything
    }
    ~TableScene()
    {
        // Runs before any member is destroyed, so the tiles are released while the list and the
        // pictures still exist.
        for (auto& e : tiles)
            e->Release();
    }
    int Frame()
    {
        PixelBuffer buffer = target.buffer();
        return list.Render(static_cast<std::uint32_t>(tick++), buffer);
    }
    void MoveFive()
    {
        for (int k = 0; k < 5; ++k) {
            // At tick 1 this picks tiles 7, 38, 69, 100 and 131. Steps of 31 within 150 never meet
            // in five picks, so five different tiles move.
            Entity& e = *tiles[(tick * 7 + k * 31) % tiles.size()];
            e.MoveBy((tick % 2) ? 3 : -3, (k % 2) ? 2 : -2);
            e.Update();
        }
    }
};

void BM_FrameFiveMovedChangedArea(benchmark::State& state)
{
    TableScene scene(false);
    for (auto _ : state) {
        scene.MoveFive();
        benchmark::DoNotOptimize(scene.Frame());
    }
}
BENCHMARK(BM_FrameFiveMovedChangedArea)->Unit(benchmark::kMicrosecond);

void BM_FrameFiveMovedFullRepaint(benchmark::State& state)
{
    TableScene scene(true);
    for (auto _ : state) {
        scene.MoveFive();
        benchmark::DoNotOptimize(scene.Frame());
    }
}
BENCHMARK(BM_FrameFiveMovedFullRepaint)->Unit(benchmark::kMicrosecond);

// The whole screen invalidated in changed-area mode: every tile over the cloth is drawn again.
void BM_FullScreenInvalidated(benchmark::State& state)
{
    TableScene scene(false);
    for (auto _ : state) {
        scene.list.InvalidateAll();
        benchmark::DoNotOptimize(scene.Frame());
    }
}
BENCHMARK(BM_FullScreenInvalidated)->Unit(benchmark::kMicrosecond);

// The cloth alone, stretched from 744×710 to 1024×768 (the background cache refill).
void BM_ClothStretch(benchmark::State& state)
{
    TableScene scene(false);
    for (auto _ : state) {
        // Frame is not called in the loop, so this measures the refill alone.
        scene.list.RedrawBackgroundBuffer();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClothStretch)->Unit(benchmark::kMicrosecond);

} // namespace
