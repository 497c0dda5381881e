// The text entity (kind 4096) made by the core's factory: its canvas and draw record, the canvas
// operations, text through an attached or a temporary renderer (box glyphs), picture frames, and
// the canvas on screen through the display list.

#include "BoxGlyphs.h"
#include "CoreTestSupport.h"
#include "SceneFixtures.h"

#include "engine/core/GameCore.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/TextEntity.h"
#include "engine/text/RichTextRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace engine;
using namespace enginetest;

namespace {

// Drives a text entity from creation to screen: the core makes it, it gets a pixel canvas, canvas
// operations change that canvas, and the tests read the pixels back. TextEntity is a wrapper put
// around an Entity, so separate wrappers over one entity reach the same canvas. Colours go in as
// 0x00BBGGRR and are stored as 0xAARRGGBB, so 0x0000FF going in reads back as kRed. Glyphs come
// from an attached renderer or from the factory the fixture sets, and the last test renders the
// display list.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;

// GoogleTest builds this fixture anew for each test, so entities and pictures do not carry over
// from one to the next.
struct TextEntityTest : ::testing::Test
{
    // Members are built in the order declared: the clock takes `ticks` and the core takes the
    // clock, so these must stay ahead of what uses them.
    platform::FakeClock ticks { 1000 };
    EngineClock clock { ticks };
    RecordingLog log;
    GameCore core { clock };
    scene_fixtures::ImageTable images;

    TextEntityTest()
    {
        // The same 200 × 100 as the surface the on-screen test renders into.
        core.GetDisplayList().Init(200, 100);
        SetGlyphSourceFactory([] { return std::make_unique<BoxGlyphs>(); });
    }
    // The factory is set through a free function and outlives the fixture, so it is cleared here
    // to keep the box glyphs out of later tests.
    ~TextEntityTest() override { SetGlyphSourceFactory(nullptr); }

    // Makes a text entity at (100, 50) and gives it a canvas. Tests use the returned pointer
    // without deleting it.
    Entity* Make(int width, int height, ColourRef fill)
    {
        Entity* e = core.CreateEntity(4096, "text", 100, 50, 1, 1, 0.0, 1, 1, 1.0);
        TextEntity(*e).CreateCanvas(width, height, 0, fill);
        return e;
    }
    // A wrapper that can also look up pictures by number, which DrawImageFrame needs; the plain
    // TextEntity(*e) elsewhere is given no lookup.
    TextEntity View(Entity* e) { return TextEntity(*e, images.Lookup()); }
    // Rows lie one after another without padding, so in a canvas 100 wide (99, 39) is element 39 ·
    // 100 + 99 = 3999. Nothing checks the range: x and y must lie inside the canvas.
    static std::uint32_t At(const TextCanvas& c, int x, int y)
    {
        return c.pixels[static_cast<std::size_t>(y) * c.width + x];
    }
};

TEST_F(TextEntityTest, TheFactoryMakesTextEntitiesWithACanvasRecord)
{
    Entity* e = Make(100, 40, 0x00FF00);
    ASSERT_EQ(e->GetKind(), EntityKind::Text);
    const EntityDrawRecord* record = e->GetDrawRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(e->OwnsDrawRecord());
    EXPECT_EQ(record->kind, EntityKind::Text);
    EXPECT_EQ(record->data_size, TextEntity::kDataSize);
    EXPECT_EQ(record->image, 0);
    EXPECT_EQ(record->extra, 0);
    EXPECT_EQ(record->width, 100);
    EXPECT_EQ(record->height, 40);
    EXPECT_EQ(e->GetWidth(), 100);
    EXPECT_EQ(e->GetHeight(), 40);
    TextCanvas* c = TextEntity(*e).Canvas();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->byte_size, 100 * 40 * 4);
    EXPECT_EQ(c->key_colour, kKeyColour);
    EXPECT_EQ(c->blend_colour, kKeyColour);
    EXPECT_EQ(c->renderer, nullptr);
    EXPECT_STREQ(c->style.face, "宋体");
    // The default size fits half the canvas height, rounded down: 40 gives 20 here, and the 7 × 7
    // canvas below gives 3.
    EXPECT_EQ(c->style.size, 20);
    EXPECT_EQ(c->style.weight, 400);
    EXPECT_EQ(c->style.wrap, 1);
    EXPECT_EQ(c->style.colour, 0u);
    EXPECT_EQ(At(*c, 99, 39), kGreen);
    EXPECT_EQ(TextEntity(*Make(7, 7, 0)).Canvas()->style.size, 3);

    // A new canvas replaces the old; sizes of 0 do nothing, bad sizes are refused.
    TextEntity(*e).CreateCanvas(8, 6, 0, kKeyColour);
    EXPECT_EQ(TextEntity(*e).Canvas()->width, 8);
    // CreateCanvas sets the entity's own size too, unlike Resize, which leaves it as it was.
    EXPECT_EQ(e->GetWidth(), 8);
    TextEntity(*e).CreateCanvas(0, 6, 0, 0);
    TextEntity(*e).CreateCanvas(-3, 6, 0, 0);
    TextEntity(*e).CreateCanvas(TextEntity::kMaxSide + 1, 6, 0, 0);
    // Still 8: a refused call must leave the earlier canvas in place, not drop it first.
    EXPECT_EQ(TextEntity(*e).Canvas()->width, 8);
    EXPECT_TRUE(log.Has("文字平面尺寸错误:-3 x 6"));
}

TEST_F(TextEntityTest, PixelsOfColours)
{
    // The bytes are compared in memory order, blue, green, red, alpha, which is how 0xFFFF0000
    // lies on a little-endian machine.
    std::uint32_t p = TextEntity::ColourToPixel(0x0000FF, kKeyColour);
    unsigned char bytes[4];
    std::memcpy(bytes, &p, 4);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(PixelAlpha(TextEntity::ColourToPixel(kKeyColour, kKeyColour)), 0);

    Entity* e = Make(4, 3, kKeyColour);
    TextCanvas& c = *TextEntity(*e).Canvas();
    // A canvas filled with the key colour holds plain zeros, while a single pixel set to the key
    // keeps its rgb under alpha 0 (see KeyColouredPixelsBecomeTransparent).
    EXPECT_TRUE(std::all_of(c.pixels.begin(), c.pixels.end(), [](std::uint32_t q) { return q == 0; }));
    // Repaints the existing pixels as well as storing the colour; SetBackgroundColour below stores
    // its colour alone.
    TextEntity(*e).SetBackColour(0x0000FF);
    EXPECT_EQ(c.fill_colour, 0x0000FFu);
    EXPECT_EQ(At(c, 3, 2), kRed);
    TextEntity(*e).SetBackgroundColour(0x123456);
    EXPECT_EQ(c.blend_colour, 0x123456u);
    EXPECT_EQ(At(c, 3, 2), kRed); // nothing repainted
}

TEST_F(TextEntityTest, SinglePixelsBordersAndReplacement)
{
    Entity* e = Make(4, 3, 0x000000);
    TextEntity t(*e);
    TextCanvas& c = *t.Canvas();
    const std::vector<std::uint32_t> before = c.pixels;
    // x = 4 is one past the row. Without a range check it would land on element 4, the first pixel
    // of the next row, so the whole buffer is compared afterwards.
    EXPECT_EQ(t.SetPixel(4, 0, 0x0000FF), kRed); // outside: the value, but nothing written
    t.SetPixel(-1, 0, 0x0000FF);
    t.SetPixel(0, 3, 0x0000FF);
    EXPECT_EQ(c.pixels, before);
    t.SetPixel(1, 1, 0x0000FF);
    EXPECT_EQ(At(c, 1, 1), kRed);

    t.DrawBorder(0x00FF00);
    // One letter per pixel: G for the border, R for the pixel set above, x for untouched black. In
    // a 4 × 3 canvas a one-pixel border leaves just (1, 1) and (2, 1) inside.
    const char* expected[] = { "GGGG", "GRxG", "GGGG" };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const char want = expected[y][x];
            const std::uint32_t pixel = At(c, x, y);
            EXPECT_EQ(pixel, want == 'G' ? kGreen : want == 'R' ? kRed : 0xFF000000u) << x << "," << y;
        }
    // The return value is the new colour as a pixel: 0xFF0000 going in is blue, hence 0xFF0000FF.
    EXPECT_EQ(t.ReplaceColour(0x00FF00, 0xFF0000), 0xFF0000FFu);
    EXPECT_EQ(At(c, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(At(c, 1, 1), kRed);

    // With a single pixel the four edges fall on the same spot, and drawing must still stay inside
    // the canvas.
    Entity* one = Make(1, 1, 0);
    TextEntity(*one).DrawBorder(0x0000FF);
    EXPECT_EQ(At(*TextEntity(*one).Canvas(), 0, 0), kRed);
}

TEST_F(TextEntityTest, ResamplingScalesTheCanvasOnly)
{
    Entity* e = Make(4, 2, 0x000000);
    TextEntity t(*e);
    t.SetPixel(2, 0, 0x0000FF);
    t.SetPixel(3, 0, 0x0000FF);
    const std::vector<std::uint32_t> before = t.Canvas()->pixels;
    // A zero side, the present size and a side over the limit must each leave the pixels as they
    // were.
    t.ResampleCanvas(0, 10);
    t.ResampleCanvas(4, 2);
    t.ResampleCanvas(TextEntity::kMaxSide + 1, 2);
    EXPECT_EQ(t.Canvas()->pixels, before);
    t.Resize(8, 4);
    const TextCanvas& c = *t.Canvas();
    EXPECT_EQ(c.width, 8);
    EXPECT_EQ(c.height, 4);
    EXPECT_EQ(c.byte_size, 8 * 4 * 4);
    EXPECT_EQ(e->GetDrawRecord()->width, 8);
    EXPECT_EQ(e->GetWidth(), 4); // the entity keeps its size
    // Each target pixel matches the source pixel at half its coordinates, rounded down: (4, 1)
    // reads (2, 0), which is red, and (3, 1) reads (1, 0), which is black. The edge stays sharp,
    // with no blended column.
    EXPECT_EQ(At(c, 4, 1), kRed);
    EXPECT_EQ(At(c, 3, 1), 0xFF000000u);
}

TEST_F(TextEntityTest, TextWithAnAttachedRendererLeavesItsStyleAlone)
{
    RichTextRenderer shared;
    shared.Create(std::make_unique<BoxGlyphs>());
    shared.SetFont(12, 700, "黑体", 0, 0);
    shared.SetColour(0x00FF00);
    Entity* e = Make(60, 20, kKeyColour);
    TextEntity t(*e);
    // With 0 the canvas keeps its own style; the renderer lends its glyphs but not its font or
    // colour.
    t.SetRenderer(&shared, 0);
    t.SetTextColour(0x0000FF);
    t.DrawText(0, 0, "ab");
    const TextCanvas& c = *t.Canvas();
    // Canvas style: size 10, so 5-pixel cells in red on transparent black.
    EXPECT_EQ(BoxesIn(c.pixels, c.width, c.height),
              (std::vector<Box> { { 1, 1, 4, 9, kRed }, { 6, 1, 4, 9, kRed } }));
    // Drawing used the canvas's red at size 10, so these checks fail if that style is left behind
    // in the shared renderer.
    EXPECT_EQ(shared.Style().colour, 0x00FF00u);
    EXPECT_EQ(shared.Style().size, 12);
    EXPECT_STREQ(shared.Style().face, "黑体");

    t.SetRenderer(&shared, 1); // the canvas takes the renderer's style
    EXPECT_EQ(c.style.size, 12);
    EXPECT_EQ(c.style.weight, 700);
}

TEST_F(TextEntityTest, TextWithoutARendererUsesATemporaryOne)
{
    Entity* e = Make(60, 20, 0xFFFFFF);
    TextEntity t(*e);
    t.SetFont(8, 400, "宋体");
    t.SetTextColour(0x0000FF);
    t.DrawText(2, 3, "中");
    const TextCanvas& c = *t.Canvas();
    const std::uint32_t red_over_white = MakePixel(0, 0, 254, 255); // (255 · 255) >> 8
    // At size 8 this double-byte character fills a cell 8 wide starting at (2, 3). Its box begins
    // one pixel in and covers (3, 4) to (9, 10), so both corners are checked, then a pixel just
    // outside each.
    EXPECT_EQ(At(c, 3, 4), red_over_white);
    EXPECT_EQ(At(c, 9, 10), red_over_white);
    EXPECT_EQ(At(c, 10, 4), 0xFFFFFFFFu);
    EXPECT_EQ(At(c, 2, 3), 0xFFFFFFFFu);
}

TEST_F(TextEntityTest, KeyColouredPixelsBecomeTransparent)
{
    Entity* e = Make(4, 1, 0x000000);
    TextEntity t(*e);
    t.SetPixel(1, 0, kKeyColour);       // written with alpha 0 already
    // Written straight into the buffer because SetPixel would store the key colour with alpha 0,
    // leaving nothing for MakeKeyTransparent to change.
    t.Canvas()->pixels[2] = 0xFFFF00FF; // key rgb, opaque
    t.MakeKeyTransparent();
    EXPECT_EQ(t.Canvas()->pixels[1], 0x00FF00FFu);
    EXPECT_EQ(t.Canvas()->pixels[2], 0x00FF00FFu);
    EXPECT_EQ(t.Canvas()->pixels[0], 0xFF000000u);
}

TEST_F(TextEntityTest, FitToTextScalesTheOldContent)
{
    Entity* e = Make(10, 10, 0x0000FF);
    TextEntity t(*e);
    // The font must be set before FitToText, since the new canvas size is measured with it.
    t.SetFont(16, 400, "宋体");
    t.FitToText("abc");
    const TextCanvas& c = *t.Canvas();
    EXPECT_EQ(c.width, 24); // three 8-pixel cells
    EXPECT_EQ(c.height, 16);
    EXPECT_EQ(At(c, 23, 15), kRed); // the red fill, scaled; no text drawn
}

TEST_F(TextEntityTest, PictureFramesIntoTheCanvas)
{
    // A 4 × 2 picture: left half green, right half red.
    images.Add(scene_fixtures::MakeImage(7, 4, 2, 1, [](int x, int) { return x < 2 ? kGreen : kRed; }));
    Entity* e = Make(8, 4, 0x000000);
    TextEntity t = View(e);
    // Picture 7, from x 2, y 0, 2 × 2 in size: the red half. Drawn at its own size at (1, 1), it
    // covers (1, 1) to (2, 2), and (3, 1) stays black.
    const FrameRect half { 7, 2, 0, 2, 2, nullptr };
    t.DrawImageFrame(1, 1, &half, 2, 2, 0.0, 1.0, kKeyColour);
    const TextCanvas& c = *t.Canvas();
    EXPECT_EQ(At(c, 1, 1), kRed);
    EXPECT_EQ(At(c, 2, 2), kRed);
    EXPECT_EQ(At(c, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(c, 3, 1), 0xFF000000u);

    const FrameRect whole { 7, 0, 0, 4, 2, nullptr };
    // A target size of 0 × 0 takes the canvas size. The 4 × 2 picture doubles to 8 × 4, so the
    // colours meet between x = 3 and x = 4.
    t.DrawImageFrame(0, 0, &whole, 0, 0, 0.0, 1.0, kKeyColour); // stretched over the canvas
    EXPECT_EQ(At(c, 0, 0), kGreen);
    EXPECT_EQ(At(c, 3, 3), kGreen);
    EXPECT_EQ(At(c, 4, 0), kRed);
    EXPECT_EQ(At(c, 7, 3), kRed);

    const std::vector<std::uint32_t> before = c.pixels;
    const FrameRect none { 0, 0, 0, 4, 2, nullptr };
    const FrameRect missing { 99, 0, 0, 4, 2, nullptr };
    // Picture numbers 0 and 99 were not added, so there is nothing to draw. The next two calls
    // miss the canvas by position: x = 8 is its width, and a frame 2 wide at -3 ends before column
    // 0.
    t.DrawImageFrame(0, 0, &none, 0, 0, 0.0, 1.0, kKeyColour);
    t.DrawImageFrame(0, 0, &missing, 0, 0, 0.0, 1.0, kKeyColour);
    t.DrawImageFrame(8, 0, &whole, 2, 2, 0.0, 1.0, kKeyColour);  // right of the canvas
    t.DrawImageFrame(-3, 0, &whole, 2, 2, 0.0, 1.0, kKeyColour); // left of it
    t.DrawImageFrame(0, 0, nullptr, 0, 0, 0.0, 1.0, kKeyColour);
    EXPECT_EQ(c.pixels, before);
}

TEST_F(TextEntityTest, TheCanvasShowsOnScreen)
{
    Entity* e = Make(10, 10, 0x0000FF);
    e->AttachToLayer(&core.GetDisplayList(), 2);
    TextEntity t(*e);
    t.SetPixel(0, 0, 0x00FF00);
    t.MakeKeyTransparent(); // the change reaches the display
    PixelSurface screen(200, 100);
    PixelBuffer target = screen.buffer();
    core.Render(target);
    // The blitter's Over gives 254 for a full channel at alpha 255.
    EXPECT_EQ(screen.at(100, 50) & 0xFFFFFFu, 0xFE0000u); // centre of the canvas
    EXPECT_EQ(screen.at(95, 45) & 0xFFFFFFu, 0x00FE00u);  // its top-left pixel
    EXPECT_EQ(screen.at(120, 50) & 0xFFFFFFu, 0u);
}

} // namespace
