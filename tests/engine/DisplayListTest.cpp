/*
 * Checks the display list by composing small scenes into memory surfaces and reading single pixels
 * back. AddScenePictures fills an image table, Scene attaches sprites that look their pictures up
 * in it, and Render composes what is dirty into the scene's target. Changes made to an attached
 * entity are passed on with Update before the next Render, which gives 0 for a drawn frame and -1
 * when nothing was dirty. Other tests need no picture and check view arithmetic, refresh
 * parameters and shape filling directly. The longest one drives two scenes through the same steps
 * and compares their frames.
 */
#include "engine/entities/DisplayList.h"
#include "SceneFixtures.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/ParticleEmitter.h"
#include "engine/text/TextCanvas.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using scene_fixtures::ImageTable;
using scene_fixtures::MakeImage;
using scene_fixtures::SolidImage;

namespace {

constexpr std::int32_t kCloth = 100;
constexpr std::int32_t kTiles = 101;
constexpr std::int32_t kDisc = 102;

// Pictures of the test scenes: a cloth with a checker, a strip of tiles, a round disc with alpha.
void AddScenePictures(ImageTable& images)
{
    images.Add(MakeImage(kCloth, 64, 48, 1, [](int x, int y) {
        // Squares of 8 pixels alternate by the parity of their column plus row: (3, 3) gives 0 + 0
        // and is dark, (11, 3) gives 1 + 0 and is light. The background test samples exactly these
        // two points.
        bool dark = ((x / 8) + (y / 8)) % 2 == 0;
        return dark ? MakePixel(0x20, 0x70, 0x20, 255) : MakePixel(0x30, 0x90, 0x30, 255);
    }));
    // 4 frames of 20×28 "tiles": ivory face, a coloured bar per frame, a key-coloured corner.
    images.Add(MakeImage(kTiles, 20, 28, 4, [](int x, int y) {
        // The callback sees the four frames as one strip 112 rows high, so y has to be split: y =
        // 30 is row 2 of frame 1.
        int frame = y / 28;
        int ly = y % 28;
        // Has to come before the border test, which also matches x == 0 and would paint the corner
        // grey.
        if (x == 0 && ly == 0)
            return 0u; // transparent corner pixel
        if (x == 0 || x == 19 || ly == 0 || ly == 27)
            return MakePixel(0x40, 0x40, 0x40, 255);
        // The bar covers x 5 to 14 and rows 9 to 19, so it includes the tile's centre at (10, 14).
        // Sampling the target at an entity's position therefore tells which frame was drawn.
        // MakePixel takes blue, green, red, alpha, which makes the bars red, green, blue and black
        // in frame order.
        if (ly > 8 && ly < 20 && x > 4 && x < 15) {
            static const std::uint32_t bars[4] = { MakePixel(0, 0, 200, 255), MakePixel(0, 160, 0, 255),
                                                   MakePixel(200, 0, 0, 255), MakePixel(0, 0, 0, 255) };
            return bars[frame];
        }
        return MakePixel(0xE0, 0xF0, 0xF8, 255);
    }));
    images.Add(MakeImage(kDisc, 24, 24, 1, [](int x, int y) {
        int dx = x - 12, dy = y - 12;
        int d2 = dx * dx + dy * dy;
        if (d2 > 144)
            return 0u;
        // Here d2 is at most 144, so alpha runs from 255 at the centre down to 111 at the rim and
        // fits the byte without wrapping.
        std::uint8_t a = static_cast<std::uint8_t>(255 - d2);
        return MakePixel(0x20, 0xC0, 0xF0, a);
    }));
}

// A display list with entities at fixed addresses.
struct Scene
{
    // Held by reference, so the table must outlive the scene. The tests declare it first.
    ImageTable& images;
    DisplayList list;
    // Holding pointers lets the vector grow without moving an entity, which keeps the references
    // returned by Sprite valid.
    std::vector<std::unique_ptr<Entity>> entities;
    PixelSurface target;
    // Starts at 1 because hit tests and GetCaptured answer 0 for no entity.
    std::int32_t next_id { 1 };

    Scene(ImageTable& table, int w, int h) : images(table), target(w, h)
    {
        list.SetImageLookup(images.Lookup());
        list.Init(w, h);
    }
    // The engine core releases entities before it forgets them.
    ~Scene()
    {
        for (auto& e : entities)
            e->Release();
    }

    // Places a sprite of the picture's full size with its centre at (x, y). The image id must be
    // in the table, since the looked-up picture is dereferenced at once. The scene keeps ownership
    // and the caller gets a reference.
    Entity& Sprite(int layer, int x, int y, std::int32_t image, int frame = 0, int z = 0)
    {
        auto e = std::make_unique<Entity>(EntityKind::Sprite, DefaultFreeObject);
        const ImageRes* picture = images.Lookup()(image);
        e->SetGeometry("", x, y, picture->width, picture->height, 0, z, 1, 1.0);
        e->SetId(next_id++);
        // This wrapper ends with the function while the entity is still drawn later, so the
        // picture and frame it sets have to live in the entity.
        SpriteEntity sprite(*e, images.Lookup());
        sprite.SetImage(image, 0, 0, picture->width, picture->height, kKeyColour);
        sprite.SetFrame(frame);
        e->AttachToLayer(&list, layer);
        entities.push_back(std::move(e));
        return *entities.back();
    }
    int Render(std::uint32_t now = 0)
    {
        // Refers to the target's own pixels, which is why tests can read the finished frame
        // through target.at.
        PixelBuffer buffer = target.buffer();
        return list.Render(now, buffer);
    }
};

} // namespace

TEST(DisplayList, NothingDirtyDrawsNothingAndReturnsMinusOne)
{
    ImageTable images;
    AddScenePictures(images);
    Scene s(images, 80, 60);
    s.Sprite(2, 40, 30, kTiles);
    EXPECT_EQ(s.Render(), 0);
    // A marker colour that no picture contains: if it survives, the second Render wrote nothing
    // there.
    s.target.fill(0x12345678);
    EXPECT_EQ(s.Render(), -1);
    EXPECT_EQ(s.target.at(40, 30), 0x12345678u);
}

TEST(DisplayList, AHostBufferOfAnotherSizeGetsAWholeNewFrame)
{
    ImageTable images;
    AddScenePictures(images);
    Scene s(images, 80, 60);
    s.Sprite(2, 40, 30, kTiles);
    s.Render();
    PixelSurface bigger(120, 90);
    bigger.fill(0x12345678);
    PixelBuffer buffer = bigger.buffer();
    EXPECT_EQ(s.list.Render(1, buffer), -1); // nothing dirty: no frame, whatever the size
    // Only a 2 by 2 corner is made dirty, so black at (110, 80) can come only from presenting the
    // whole new frame.
    s.list.InvalidateRect(0, 0, 2, 2);
    EXPECT_EQ(s.list.Render(2, buffer), 0);
    EXPECT_EQ(s.list.GetView().screen_width, 120);
    EXPECT_EQ(bigger.at(110, 80), 0xFF000000u); // presented everywhere, not only where items moved
    EXPECT_EQ(bigger.at(40, 30), MakePixel(0, 0, 200, 255));
}

TEST(DisplayList, HitTestsAskTheTopLayerFirst)
{
    ImageTable images;
    AddScenePictures(images);
    Scene s(images, 100, 80);
    // The z values favour low, 90 against 1, so a win for high must come from its layer. Tiles are
    // 20 wide: low spans x 40 to 60 and high 45 to 65, so x = 50 lies in both and x = 41 only in
    // low.
    Entity& low = s.Sprite(2, 50, 40, kTiles, 0, 90);
    Entity& high = s.Sprite(4, 55, 40, kTiles, 0, 1);
    low.SetHitTest(1);
    high.SetHitTest(1);
    EXPECT_EQ(s.list.HitTest(50, 40), high.GetId()); // layer 4 wins whatever the levels
    EXPECT_EQ(s.list.HitTest(41, 40), low.GetId());  // only layer 2 has an item there
    high.SetHitTest(0);
    EXPECT_EQ(s.list.HitTest(50, 40), low.GetId());
    // Capture takes the handle from the layer, while GetCaptured answers with the entity id. It
    // works here although high's hit testing has just been switched off.
    s.list.CaptureItem(high.GetHandle());
    EXPECT_EQ(s.list.GetCaptured(), high.GetId());
    s.list.ReleaseCapture(high.GetHandle());
    EXPECT_EQ(s.list.GetCaptured(), 0);
}

TEST(DisplayList, InitCentresTheViewAndClampsEvenSizes)
{
    DisplayList even;
    even.Init(100, 60);
    EXPECT_EQ(even.GetView().centre_x, 50);
    EXPECT_EQ(even.GetView().centre_y, 30);
    DisplayList odd;
    odd.Init(101, 61);
    // Odd sizes round the centre up: (101 + 1) / 2 = 51. That is one more than 101 / 2 = 50, so on
    // the scrolling layer screen x 10 becomes world x 11.
    EXPECT_EQ(odd.GetView().centre_x, 51);
    EXPECT_EQ(odd.ScreenToWorld(2, 10, 10).x, 11);
    EXPECT_EQ(odd.ScreenToWorld(4, 10, 10).x, 10); // screen layers do not scroll
}

TEST(DisplayList, RefreshModesSetTheirParameters)
{
    DisplayList list;
    EXPECT_EQ(list.RefreshParameters(), (std::array<int, 3> { 2, 512, 2 }));
    list.SetRefreshMode(4096);
    EXPECT_EQ(list.RefreshParameters(), (std::array<int, 3> { 1, 256, 8 }));
    list.SetRefreshMode(3);
    EXPECT_EQ(list.RefreshParameters(), (std::array<int, 3> { 1, 256, 8 }));
}

TEST(DisplayList, BackgroundModes)
{
    ImageTable images;
    AddScenePictures(images);
    Scene s(images, 64, 48);
    s.Render();
    EXPECT_EQ(s.target.at(10, 10), 0xFF000000u); // mode 4: opaque black fill

    // The return value tells success from refusal: 999999 here, 0 for the two refused calls at the
    // end.
    EXPECT_EQ(s.list.SetBackgroundImage(kCloth, 0, 0, 64, 48, DisplayList::kBackgroundCache), 999999);
    s.Render();
    EXPECT_EQ(s.target.at(3, 3), MakePixel(0x20, 0x70, 0x20, 255)); // stretched (here 1:1)
    EXPECT_EQ(s.target.at(11, 3), MakePixel(0x30, 0x90, 0x30, 255));

    s.list.SetBackgroundMode(5); // kind 1: only zeros
    s.Render();
    EXPECT_NE(s.target.at(3, 3), 0u); // nothing was dirty
    s.list.InvalidateAll();
    s.Render();
    EXPECT_NE(s.target.at(3, 3), 0u); // the cached background stays until it is redrawn
    // Both calls are needed: this one rebuilds the cached background, and InvalidateAll makes the
    // next Render present it. The steps above show that invalidating alone brings back the old
    // cache.
    s.list.RedrawBackgroundBuffer();
    s.list.InvalidateAll();
    s.Render();
    EXPECT_EQ(s.target.at(3, 3), 0u);

    s.list.SetBackgroundMode(0); // the picture grid: one cell of the picture
    s.list.RedrawBackgroundBuffer();
    s.list.InvalidateAll();
    s.Render();
    EXPECT_EQ(s.target.at(11, 3), MakePixel(0x30, 0x90, 0x30, 255));

    // The picture is 64 wide, so a source starting at x = 70 has no pixel in it.
    EXPECT_EQ(s.list.SetBackgroundImage(kCloth, 70, 0, 10, 10, 0), 0); // starts outside the picture
    EXPECT_EQ(s.list.SetBackgroundImage(999, 0, 0, 10, 10, 0), 0);     // no such picture
}

TEST(DisplayList, FillShapeCoversTheItemRectangleOrTheRotatedSquare)
{
    PixelSurface surface(8, 8);
    PixelBuffer buffer = surface.buffer();
    EntityTransform t;
    t.view_x = t.x = 1;
    t.view_y = t.y = 1;
    t.width = t.height = 4; // [-1, 3) both ways, clipped to the buffer
    DisplayList::FillShape(buffer, t, MakeColourRef(255, 0, 0));
    t.view_x = t.x = 6;
    t.view_y = t.y = 6;
    t.width = t.height = 2;
    t.angle = 45; // radius 1: the square [5, 7)
    DisplayList::FillShape(buffer, t, MakeColourRef(0, 0, 255));
    // The channel orders differ: MakeColourRef takes red first, MakePixel takes blue first. The
    // same red is therefore (255, 0, 0) there and (0, 0, 255, 255) here.
    const std::uint32_t red = MakePixel(0, 0, 255, 255);
    const std::uint32_t blue = MakePixel(255, 0, 0, 255);
    // Every pixel is compared, so paint spilling outside either square fails as well.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint32_t expected = x < 3 && y < 3                       ? red
                                           : x >= 5 && x < 7 && y >= 5 && y < 7 ? blue
                                                                                : 0;
            EXPECT_EQ(surface.at(x, y), expected) << x << "," << y;
        }
}

TEST(DisplayList, AnInvalidatedRectangleOfOddSizeIsPresentedWhole)
{
    ImageTable images;
    Scene odd(images, 5, 3);
    odd.Render(); // the first frame presents the whole screen, last column and row included
    EXPECT_EQ(odd.target.at(4, 2), 0xFF000000u);
    EXPECT_EQ(odd.target.at(0, 0), 0xFF000000u);
    PixelSurface fresh(5, 3);
    // Resets the target to zeros, so that black pixels show exactly what the next frame presents.
    odd.target = fresh;
    // Right and bottom edges are exclusive, making this 3 columns by 1 row. Columns 0 and 4 and
    // row 1 must stay zero, which would expose a rectangle rounded up to an even size.
    odd.list.InvalidateRect(1, 0, 4, 1); // exactly columns 1 to 3 of row 0
    odd.Render();
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(odd.target.at(x, 0), x >= 1 && x <= 3 ? 0xFF000000u : 0u) << x;
    EXPECT_EQ(odd.target.at(2, 1), 0u);
}

TEST(DisplayList, WindowCopyModeStartsFromTheHostsPicture)
{
    ImageTable images;
    AddScenePictures(images);
    Scene s(images, 100, 80);
    s.list.SetBackgroundMode(1);
    s.Sprite(2, 50, 40, kTiles);
    // Must come before Render, because in mode 1 the pixels already in the target serve as the
    // background.
    s.target.fill(0xFF445566);
    s.list.InvalidateAll();
    s.Render();
    EXPECT_EQ(s.target.at(5, 5), 0xFF445566u);
    EXPECT_EQ(s.target.at(50, 40), MakePixel(0, 0, 200, 255));
}

TEST(DisplayList, ClipToViewTurnsWorldRectanglesIntoScreenRectangles)
{
    DisplayList list;
    list.Init(100, 80);
    list.SetWorldSize(300, 200);
    list.SetViewCentre(100, 60, 0); // view: world x 50..150, y 20..100
    // The view starts at world (50, 20), so the rectangle becomes -10, 10, 20, 40 on screen and
    // its left edge is cut to 0. The next one would start at 160 - 50 = 110, beyond the width of
    // 100, and gives 0.
    Rect r { 40, 30, 70, 60 };
    EXPECT_EQ(list.ClipToView(2, r), 1);
    EXPECT_EQ(r, (Rect { 0, 10, 20, 40 }));
    Rect outside { 160, 30, 170, 40 };
    EXPECT_EQ(list.ClipToView(2, outside), 0);
    Rect fixed { 40, 30, 70, 60 }; // layer 4 does not scroll
    EXPECT_EQ(list.ClipToView(4, fixed), 1);
    EXPECT_EQ(fixed, (Rect { 40, 30, 70, 60 }));
    EXPECT_EQ(list.WorldToScreen(2, 100, 60).x, 50);
}

TEST(DisplayList, ChangedAreaFramePresentsOnlyTheDirtyRectangles)
{
    ImageTable images;
    AddScenePictures(images);
    Scene s(images, 100, 80);
    Entity& tile = s.Sprite(2, 20, 20, kTiles);
    // Uses up the first frame, which presents the whole screen. Otherwise the move below would not
    // be limited to its own areas.
    s.Render();
    s.target.fill(0x11111111); // anything the frame does not present stays as it is
    tile.MoveTo(60, 40);
    tile.Update();
    EXPECT_EQ(s.Render(), 0);
    // The old area spans x 10 to 30 and the new one x 50 to 70, so they cannot merge into one
    // entry. The list can still be read after the frame is drawn.
    EXPECT_EQ(s.list.DirtyList().size(), 2u);
    EXPECT_EQ(s.target.at(20, 20), 0xFF000000u);               // old place: background again
    EXPECT_EQ(s.target.at(60, 40), MakePixel(0, 0, 200, 255)); // new place
    EXPECT_EQ(s.target.at(90, 5), 0x11111111u);                // untouched
}

TEST(DisplayList, ClonesTextsAndHiddenItems)
{
    ImageTable images;
    AddScenePictures(images);
    Scene s(images, 100, 80);
    Entity& source = s.Sprite(2, 20, 20, kTiles, 1);
    auto clone = std::make_unique<Entity>(EntityKind::Clone, DefaultFreeObject);
    clone->SetGeometry("", 70, 20, 1, 1, 0, 0, 1, 1.0);
    clone->SetId(50);
    // An entity cannot be its own source; the call refuses with 0.
    EXPECT_EQ(CloneEntity(*clone).SetSource(clone.get(), 1), 0);
    ASSERT_EQ(CloneEntity(*clone).SetSource(&source, 1), 1);
    clone->AttachToLayer(&s.list, 3);

    auto text = std::make_unique<Entity>(EntityKind::Text, nullptr);
    text->SetGeometry("", 50, 60, 4, 2, 0, 0, 1, 1.0);
    text->SetId(51);
    auto canvas = std::make_unique<TextCanvas>();
    canvas->width = 4;
    canvas->height = 2;
    // One value for each of the 4 × 2 pixels. The canvas is filled first because the record takes
    // ownership of it below.
    canvas->pixels.assign(8, MakePixel(9, 8, 7, 255));
    auto record = std::make_unique<EntityDrawRecord>();
    record->kind = EntityKind::Text;
    record->data = std::move(canvas);
    text->SetDrawRecord(std::move(record));
    text->AttachToLayer(&s.list, 4);

    s.Render();
    EXPECT_EQ(s.target.at(70, 20), MakePixel(0, 160, 0, 255)); // the clone draws the source's frame
    const std::uint32_t text_pixel = s.target.at(50, 60);
    // Text channels may be off by one, which leaves room for rounding while the text is blended.
    EXPECT_NEAR(PixelBlue(text_pixel), 9, 1);
    EXPECT_NEAR(PixelGreen(text_pixel), 8, 1);
    EXPECT_NEAR(PixelRed(text_pixel), 7, 1);
    source.Hide();
    source.Update();
    s.Render();
    EXPECT_EQ(s.target.at(20, 20), 0xFF000000u);
    EXPECT_EQ(s.target.at(70, 20), MakePixel(0, 160, 0, 255)); // still drawn from the hidden item
    text->FreeDrawRecord();                                    // frees the canvas
    // The clone is not in s.entities, so the scene's destructor does not release it. This has to
    // happen while the list still exists.
    clone->Release();
}

TEST(DisplayList, QuadAnimationsAdvanceWhenDrawnAndParticlesDrawAtTheirCentres)
{
    ImageTable images;
    AddScenePictures(images);
    Scene s(images, 100, 80);
    Entity quad(EntityKind::QuadAnim, FreeFunctionForKind(EntityKind::QuadAnim));
    quad.SetGeometry("", 30, 40, 20, 28, 0, 0, 1, 1.0);
    quad.SetId(70);
    FrameList list;
    list.frame_width = 20;
    list.frame_height = 28;
    list.keys = { { kTiles, 0, 28, 1000 } }; // the second frame of the strip: a green bar
    QuadAnimEntity(quad).SetAnimation(&list, 1.0, frame_flag::kPlaying | frame_flag::kAdvancedWhenDrawn);
    ASSERT_NE(quad.AttachToLayer(&s.list, 2), 0);

    Entity sparks(EntityKind::Particles, nullptr);
    sparks.SetGeometry("", 70, 40, 40, 40, 0, 0, 1, 1.0);
    sparks.SetId(71);
    auto emitter = std::make_unique<ParticleEmitter>();
    emitter->texture_width = 3;
    emitter->texture_height = 3;
    emitter->texture.assign(9, MakePixel(0, 0, 255, 255));
    emitter->layer = 2;
    // A particle is drawn at its base plus its offset: 70 - 10 = 60 and 70 + 10 = 80. With a 3
    // pixel texture neither reaches x = 70, which stays background. push_back copies p, so
    // changing x afterwards leaves the first particle alone.
    Particle p;
    p.base_x = 70;
    p.base_y = 40;
    p.x = -10;
    emitter->particles.push_back(p);
    p.x = 10;
    emitter->particles.push_back(p);
    auto record = std::make_unique<EntityDrawRecord>();
    record->kind = EntityKind::Particles;
    record->data = std::move(emitter);
    sparks.SetDrawRecord(std::move(record));
    ASSERT_NE(sparks.AttachToLayer(&s.list, 2), 0);

    s.Render(500);
    EXPECT_EQ(s.target.at(30, 40), MakePixel(0, 160, 0, 255));
    EXPECT_EQ(PixelRed(s.target.at(60, 40)), 255);
    EXPECT_EQ(PixelRed(s.target.at(80, 40)), 255);
    EXPECT_EQ(s.target.at(70, 40), 0xFF000000u);
    sparks.SetDrawRecord(nullptr); // frees the emitter
    quad.Release();
}

// Renders the same scripted sequence into a changed-area list and a full-screen list and
// compares every frame pixel for pixel.
TEST(DisplayList, ChangedAreaFramesEqualFullRepaints)
{
    ImageTable images;
    AddScenePictures(images);
    constexpr int kW = 160, kH = 120;
    Scene partial(images, kW, kH);
    Scene full(images, kW, kH);
    full.list.SetFullScreenRefresh(1);
    for (Scene* s : { &partial, &full }) {
        s->list.SetWorldSize(kW * 2, kH * 2);
        s->list.SetBackgroundImage(kCloth, 0, 0, 64, 48, DisplayList::kBackgroundCache);
        s->list.SetWorldSize(kW * 2, kH * 2);
        s->list.SetBackgroundMode(0); // the grid scrolls with the view
        s->list.RedrawBackgroundBuffer();
        // Six columns 22 apart and two rows 32 apart leave gaps of 2 and 4 pixels between the 20
        // by 28 tiles. Small moves and turns soon make neighbours overlap, across layers 1 and 2
        // and three z values.
        for (int i = 0; i < 12; ++i)
            s->Sprite(i % 2 ? 2 : 1, 15 + (i % 6) * 22, 20 + (i / 6) * 32, kTiles, i % 4, i % 3);
        // The steps rely on this order: entities 0 to 11 are the grid, 12 is the disc and 13 the
        // tile on layer 3.
        s->Sprite(4, 130, 100, kDisc, 0, 5);
        s->Sprite(3, 100, 60, kTiles, 2, 1);
    }
    // Each step changes both scenes the same way.
    using Step = void (*)(Scene&, int);
    // Without captures the lambdas depend only on the scene and i, so both scenes receive
    // identical changes.
    const Step steps[] = {
        [](Scene& s, int i) { s.entities[i % 12]->MoveBy(7, -3); },
        [](Scene& s, int i) { s.entities[(i + 3) % 12]->SetAlpha(0.25 + 0.05 * (i % 10)); },
        [](Scene& s, int i) { i % 2 ? s.entities[(i + 5) % 12]->Hide() : s.entities[(i + 5) % 12]->Show(); },
        [](Scene& s, int i) { s.entities[(i + 1) % 12]->SetLayer(i % 5 - 2); },
        [](Scene& s, int i) { s.entities[12]->MoveBy(i % 3 - 1, 2 - i % 5); },
        [](Scene& s, int i) { s.entities[(i + 7) % 12]->RotateBy(15.0 * (i % 7)); },
        [](Scene& s, int i) { SpriteEntity(*s.entities[(i + 2) % 12], s.images.Lookup()).NextFrame(); },
        [](Scene& s, int i) {
            // With nine steps, this one runs at i = 7, 16, 25, 34, 43 and 52. Only 16 and 52 are
            // multiples of 4, so the view scrolls twice.
            if (i % 4 == 0)
                s.list.ScrollView(5, 3);
        },
        [](Scene& s, int i) { s.entities[13]->SetAlpha(i % 3 ? 1.0 : 0.0); },
    };
    for (int i = 0; i < 60; ++i) {
        for (Scene* s : { &partial, &full }) {
            steps[i % std::size(steps)](*s, i);
            // The setters act on the entities; Update hands the result to the list before the
            // frame is drawn.
            for (auto& e : s->entities)
                e->Update();
        }
        int a = partial.Render(i);
        int b = full.Render(i);
        ASSERT_EQ(a, b) << "step " << i;
        // The partial target keeps pixels from earlier frames, so an area wrongly left out of the
        // dirty list shows up as a difference. The assertion stops at the first one, since later
        // frames would only inherit it.
        ASSERT_EQ(partial.target.pixels(), full.target.pixels()) << "step " << i;
    }
}

// Composes a table-like scene and writes it as a PNG (QULI_DUMP_DIR, default the temp folder).
TEST(DisplayList, DumpsAComposedScene)
{
    ImageTable images;
    AddScenePictures(images);
    Scene s(images, 320, 240);
    s.list.SetBackgroundImage(kCloth, 0, 0, 64, 48, DisplayList::kBackgroundCache);
    // The spacing of 20 equals the tile width, so the 13 tiles stand edge to edge in a row from x
    // = 30 to 290.
    for (int i = 0; i < 13; ++i)
        s.Sprite(2, 40 + i * 20, 215, kTiles, i % 4);
    Entity& turned = s.Sprite(2, 60, 100, kTiles, 2);
    turned.SetAngle(90);
    Entity& faded = s.Sprite(2, 160, 100, kTiles, 1);
    faded.SetAlpha(0.5);
    Entity& smooth = s.Sprite(2, 260, 100, kTiles, 0);
    smooth.SetFlags(display_flag::kSmooth);
    smooth.SetAngle(30);
    s.Sprite(4, 160, 40, kDisc);
    // Angle, alpha and flags were set after the sprites had been attached, so they need an Update
    // before the only Render.
    for (auto& e : s.entities)
        e->Update();
    ASSERT_EQ(s.Render(), 0);
    const char* dir = std::getenv("QULI_DUMP_DIR");
    std::string path = std::string(dir ? dir : ::testing::TempDir()) + "/display-scene.png";
    ASSERT_TRUE(scene_fixtures::WritePng(path, s.target.data(), 320, 240)) << path;
    // The faded tile lies half over the cloth; the turned one lies across.
    EXPECT_NE(s.target.at(160, 100), MakePixel(0, 160, 0, 255));
    // Turning by 90 degrees about the centre leaves the centre pixel inside the bar, so it shows
    // the plain colour of frame 2.
    EXPECT_EQ(s.target.at(60, 100), MakePixel(200, 0, 0, 255));
}
