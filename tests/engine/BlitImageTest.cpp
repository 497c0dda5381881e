/*
 * Draws small generated pictures into memory surfaces and compares the resulting pixels with
 * values worked out by hand or by a plain per-pixel formula. In most blit tests Picture32 makes
 * the source, At places it by its centre, and Blit or BlitImage draws it on a fresh surface.
 * Numbered writes the source position into the blue byte, so a drawn pixel tells which source
 * pixel it came from. Two pieces of arithmetic recur: an unrotated picture of width w centred at
 * cx starts at cx - (w + 1) / 2, and blends multiply by an alpha of 0 to 255 and shift right by 8,
 * cutting the fraction. The later tests check resampling, point lists and particle images in the
 * same way.
 */
#include "engine/pixels/BlitImage.h"
#include "engine/base/LogSink.h"
#include "engine/entities/PointList.h"
#include "engine/pixels/BlitGeometry.h"
#include "engine/pixels/PixelRules.h"
#include "engine/pixels/Resample.h"

#include "RecordingLog.h"
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace engine;

namespace {

// A 4 × 4 (or w × h) 32-bit picture whose pixel (x, y) is made by `make`.
template <class Make> ImageRes Picture32(int w, int h, std::uint32_t flags, Make make)
{
    // `make` runs exactly once per pixel, row by row from the top left. Generators that carry
    // state, such as the pseudo-random one further down, depend on that order. The size is cast
    // before multiplying so that the byte count is not worked out in int.
    ImageRes image;
    image.width = static_cast<std::uint16_t>(w);
    image.height = static_cast<std::uint16_t>(h);
    image.flags = flags;
    image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = make(x, y);
            // The pixels are stored as bytes, so the 32-bit value is copied in with memcpy rather
            // than written through a cast pointer, which would break the aliasing rules.
            std::memcpy(&image.pixels[(static_cast<std::size_t>(y) * w + x) * 4], &p, 4);
        }
    return image;
}

// Distinct opaque colours: blue = 10 × x + y + 1.
std::uint32_t Numbered(int x, int y)
{
    // The blue byte is unique only while y stays below 10 and the sum fits in a byte: (0, 10) and
    // (1, 0) both give 11, and (36, 4) gives 365, which wraps to 109. Tests that decode a position
    // from blue must keep to small pictures.
    return MakePixel(static_cast<std::uint8_t>(10 * x + y + 1), 0x40, 0x80, 255);
}

// Builds a transform whose world and screen positions are the same, so a clip rectangle set on it
// is not shifted. A test of a scrolled view has to change x and y afterwards. The width and height
// are the drawn size, which may differ from the source rectangle's size.
EntityTransform At(int cx, int cy, int w, int h, double angle = 0.0, std::uint32_t flags = 0)
{
    EntityTransform t;
    t.view_x = t.x = cx;
    t.view_y = t.y = cy;
    t.width = w;
    t.height = h;
    t.angle = angle;
    t.flags = flags;
    return t;
}

// An 8 × 8 surface, opaque black unless told otherwise. The fill's alpha matters as much as its
// colour: over alpha 0 the blend takes the source colour unmixed, while over alpha 255 it mixes
// and loses a little to the shift.
struct Target
{
    explicit Target(std::uint32_t fill = 0xFF000000u) : surface(8, 8) { surface.fill(fill); }
    PixelBuffer buffer() { return surface.buffer(); }
    std::uint32_t at(int x, int y) const { return surface.at(x, y); }
    PixelSurface surface;
};

// Draws with the defaults that suit a 4 × 4 source. Passing kKeyColour as `back` means that there
// is no back colour to fade to, so the picture blends with the destination. The transform is taken
// by value, so a call can hand in At(...) directly.
void Blit(Target& target, EntityTransform t, const ImageRes& image, double alpha = 1.0,
          ColourRef back = kKeyColour, int sx = 0, int sy = 0, int sw = 4, int sh = 4)
{
    PixelBuffer b = target.buffer();
    BlitImage(b, t, image.view(), sx, sy, sw, sh, alpha, back);
}

// The palette twin of a picture: index 10 × x + y + 1 per pixel, palette entry i giving the
// colour of Numbered with that blue value, index 0 transparent where `hole` says.
ImageRes PaletteTwin(const ImageRes& truecolour, bool alpha_plane, int transparent_index)
{
    ImageRes image;
    image.width = truecolour.width;
    image.height = truecolour.height;
    // The twin carries kTransparent whatever the flags of the original, since a pixel with alpha 0
    // can only be expressed here through the transparent index.
    image.flags = image_flag::kIndexed | image_flag::kTransparent | (alpha_plane ? image_flag::kAlpha : 0);
    image.transparent = static_cast<std::uint32_t>(transparent_index);
    image.palette.assign(256 * 3, 0);
    image.palette_count = 256;
    // With an alpha plane each pixel takes two bytes, the index and then its alpha; without one it
    // is the index alone.
    int bpp = alpha_plane ? 2 : 1;
    std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    image.pixels.resize(n * bpp);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t p;
        std::memcpy(&p, &truecolour.pixels[i * 4], 4);
        // The blue value serves as the index, so two colours with equal blue would overwrite each
        // other's palette entry. The transparent index must also differ from every visible blue
        // value: 4 × 4 pictures from Numbered use 1 to 34, which leaves 0 and 200 free.
        std::uint8_t index = (p >> 24) == 0 ? static_cast<std::uint8_t>(transparent_index) : PixelBlue(p);
        image.pixels[i * bpp] = index;
        if (alpha_plane)
            image.pixels[i * bpp + 1] = PixelAlpha(p);
        image.palette[index * 3 + 0] = PixelRed(p);
        image.palette[index * 3 + 1] = PixelGreen(p);
        image.palette[index * 3 + 2] = PixelBlue(p);
    }
    return image;
}

using enginetest::RecordingLog;

} // namespace

// The radius is built from half sizes rounded up: 4 × 4 gives sqrt(4 + 4) + 0.5 = 3.33, cut to 3.
// Without an angle the bounds have the drawn size, so width 5 at x = 10 runs from 10 - 3 = 7 to
// 12.
TEST(BlitGeometry, RadiusBoundsAndClip)
{
    EXPECT_EQ(static_cast<int>(BoundingRadius(4, 4)), 3);
    EXPECT_EQ(BoundingRadius(0, 4), 0.0);
    EXPECT_EQ(static_cast<int>(BoundingRadius(9, 5)), 6); // sqrt(25 + 9) + 0.5
    EntityTransform t = At(10, 10, 5, 4);
    EXPECT_EQ(TransformBounds(t), (Rect { 7, 8, 12, 12 }));
    t.angle = 30;
    EXPECT_EQ(TransformBounds(t), (Rect { 6, 6, 14, 14 }));
    // Working out the bounds of a rotated item also stores the radius in the transform: sqrt(9 +
    // 4) + 0.5 = 4.1, cut to 4. That is why the bounds are the square from 6 to 14 around the
    // centre.
    EXPECT_EQ(t.radius, 4);
    PixelSurface s(8, 8);
    t.flags = display_flag::kClipRect;
    t.clip = Rect { -5, 2, 6, 20 };
    EXPECT_EQ(ClipRectForItem(s.buffer(), t), (Rect { 0, 2, 6, 8 }));
    // A scrolled view: the item is at world (30, 40), screen (10, 10); the clip moves by (20, 30).
    t.x = 30;
    t.y = 40;
    t.clip = Rect { -20, -28, -15, -25 };
    EXPECT_EQ(ClipRectForItem(s.buffer(), t), (Rect { 0, 2, 5, 5 }));
    // With the clip flag off the rectangle left in `clip` is ignored and the whole buffer is the
    // limit.
    t.flags = 0;
    EXPECT_EQ(ClipRectForItem(s.buffer(), t), (Rect { 0, 0, 8, 8 }));
}

// Fixes the per-pixel arithmetic that the blit tests below build on. Since weights add up to 255
// but the shift divides by 256, even a full-alpha blend over an opaque pixel ends one step short.
TEST(PixelRules, OverFadeAndTheirEdges)
{
    std::uint32_t d = 0xFF000000u;
    pixel::Over(d, 0xFFFFFFFFu, 255);
    EXPECT_EQ(d, 0xFFFEFEFEu); // (255 × 255) >> 8 = 254
    d = 0x00123456u;
    pixel::Over(d, 0x80A0B0C0u, 77);
    EXPECT_EQ(d, 0x4DA0B0C0u); // a transparent destination takes the source colour, alpha a
    d = 0x20000000u;
    pixel::Over(d, 0xFF0000FFu, 16);
    EXPECT_EQ(PixelAlpha(d), 0x20); // the larger alpha stays
    EXPECT_EQ(PixelBlue(d), (255 * 16) >> 8);
    d = 0x00000000u;
    // Fading mixes the source with the back colour and not with the destination, so the empty
    // destination has no say: (200 × 127 + 100 × 128) >> 8 = 149, written opaque.
    pixel::FadeToBack(d, 0xFF0000C8u, 127, OpaquePixelOf(MakeColourRef(0, 0, 100)));
    EXPECT_EQ(PixelBlue(d), (200 * 127 + 100 * 128) >> 8);
    EXPECT_EQ(PixelAlpha(d), 255);
}

// A width of 4 centred at 4 starts at 4 - 2 = 2, so the picture covers 2 to 5 in both directions.
// The checks at 0 and 6 lie just off it and must keep the fill.
TEST(BlitImage, OpaqueAlphaPixelOverOpaqueDestinationGives254)
{
    ImageRes image = Picture32(4, 4, image_flag::kAlpha, [](int, int) { return 0xFFFFFFFFu; });
    Target target(0xFF000000u);
    Blit(target, At(4, 4, 4, 4), image);
    EXPECT_EQ(target.at(2, 2), 0xFFFEFEFEu);
    EXPECT_EQ(target.at(0, 0), 0xFF000000u);
    EXPECT_EQ(target.at(5, 5), 0xFFFEFEFEu);
    EXPECT_EQ(target.at(6, 6), 0xFF000000u);
}

TEST(BlitImage, OverATransparentDestinationTakesTheSourceColour)
{
    ImageRes image = Picture32(4, 4, image_flag::kAlpha, [](int, int) { return 0xC0336699u; });
    Target target(0x00000000u);
    Blit(target, At(4, 4, 4, 4), image, 0.5);
    // The global alpha 0.5 becomes 127, and 192 × 127 >> 8 = 95 is stored as the alpha. The colour
    // bytes arrive unscaled because there is nothing underneath to mix with.
    EXPECT_EQ(target.at(3, 3), 0x00336699u | (((0xC0u * 127) >> 8) << 24));
}

TEST(BlitImage, BackColourFadesTowardItWhateverTheDestination)
{
    ImageRes keyed = Picture32(4, 4, image_flag::kTransparent,
                               [](int x, int) { return x == 0 ? 0x00FF00FFu : 0xFF0000C8u; });
    ColourRef back = MakeColourRef(0, 0, 100); // blue 100
    // Two opposite fills show that neither the colour nor the alpha of the destination leaks into
    // the faded result.
    for (std::uint32_t fill : { 0x00000000u, 0xFFFFFFFFu }) {
        Target target(fill);
        Blit(target, At(4, 4, 4, 4), keyed, 0.5, back);
        EXPECT_EQ(target.at(3, 3), MakePixel((200 * 127 + 100 * 128) >> 8, 0, 0, 255));
        EXPECT_EQ(target.at(2, 3), fill); // a transparent pixel is skipped
    }
}

// Without kTransparent the pixels are copied whole, even those with alpha 0, so the alpha byte
// alone does not make a hole. Setting the flag on the same picture turns the diagonal into holes
// that keep the fill.
TEST(BlitImage, FullAlphaKeyedImageIsCopiedWithOrWithoutItsKey)
{
    ImageRes image = Picture32(4, 4, 0, [](int x, int y) { return x == y ? 0x00FF00FFu : Numbered(x, y); });
    Target plain(0xFF101010u);
    Blit(plain, At(4, 4, 4, 4), image);
    EXPECT_EQ(plain.at(2, 2), 0x00FF00FFu); // copied, alpha byte included
    EXPECT_EQ(plain.at(3, 2), Numbered(1, 0));
    image.flags = image_flag::kTransparent;
    Target keyed(0xFF101010u);
    Blit(keyed, At(4, 4, 4, 4), image);
    EXPECT_EQ(keyed.at(2, 2), 0xFF101010u);
    EXPECT_EQ(keyed.at(3, 2), Numbered(1, 0));
}

// An angle below one degree is treated differently by format. A keyed picture is copied straight
// but is still placed by the rotation radius, 4 - 3 = 1, instead of the usual 4 - 2 = 2. An alpha
// picture goes through the rotated scan.
TEST(BlitImage, HalfADegreeDrawsKeyedUnrotatedButAlphaRotated)
{
    ImageRes keyed = Picture32(4, 4, image_flag::kTransparent, Numbered);
    Target target(0xFF000000u);
    Blit(target, At(4, 4, 4, 4, 0.5), keyed);
    // Placed at the centre minus the radius 3, at source size.
    EXPECT_EQ(target.at(1, 1), Numbered(0, 0));
    EXPECT_EQ(target.at(4, 4), Numbered(3, 3));
    EXPECT_EQ(target.at(5, 5), 0xFF000000u);

    ImageRes alpha = Picture32(4, 4, image_flag::kAlpha, Numbered);
    Target rotated(0xFF000000u);
    Blit(rotated, At(4, 4, 4, 4, 0.5), alpha);
    // The rotated scan puts the picture one pixel further right and down.
    EXPECT_EQ(rotated.at(1, 1), 0xFF000000u);
    EXPECT_EQ(PixelBlue(rotated.at(2, 2)), (PixelBlue(Numbered(0, 0)) * 255) >> 8);
}

TEST(BlitImage, SourceYAddressesAFrameOfAStrip)
{
    ImageRes strip = Picture32(4, 60, image_flag::kAlpha, [](int, int y) {
        return MakePixel(static_cast<std::uint8_t>(y / 20), 0, 0, 255);
    });
    // The strip holds 60 rows of pixels, but `height` is the height of one frame. Source y runs
    // over the whole strip, so 40 selects the third frame, and target (3, 5) reads source row 40 +
    // 3 = 43, whose blue is 43 / 20 = 2.
    strip.height = 20;
    strip.frame_count = 3;
    PixelSurface s(8, 24);
    PixelBuffer b = s.buffer();
    EntityTransform t = At(4, 12, 4, 20);
    BlitImage(b, t, strip.view(), 0, 40, 4, 20, 1.0, kKeyColour);
    EXPECT_EQ(s.at(3, 5), MakePixel(2, 0, 0, 255));
}

TEST(BlitImage, ScaledTransformDoublesPixelsUnrotated)
{
    ImageRes image = Picture32(4, 4, 0, Numbered);
    PixelSurface s(8, 8);
    PixelBuffer b = s.buffer();
    // A drawn size of 8 over a source size of 4 gives a step of (4 << 10) / 8 = 512, so column x
    // reads (x × 512) >> 10 = x / 2.
    EntityTransform t = At(4, 4, 8, 8);
    BlitImage(b, t, image.view(), 0, 0, 4, 4, 1.0, kKeyColour);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(s.at(x, y), Numbered(x / 2, y / 2)) << x << "," << y;
}

// A scaled opaque copy lands the same whether it falls wholly inside the buffer and its clip (it
// is resampled into place) or is cut by them (it is resampled apart and copied).
TEST(BlitImage, AScaledCopyIsTheSameWhereverItIsCut)
{
    const ImageRes image = Picture32(3, 2, 0, Numbered);
    const auto draw = [&](int width, int cx, int cy, std::uint32_t flags, Rect clip) {
        PixelSurface s(width, 16);
        s.fill(0xFF000000u);
        PixelBuffer b = s.buffer();
        // The copy covers x from 8 - 6 = 2 to 12 and y from 8 - 4 = 4 to 10. It fits a surface 16
        // wide, while one 12 wide loses its last column.
        EntityTransform t = At(cx, cy, 11, 7, 0.0, flags);
        t.clip = clip;
        BlitImage(b, t, image.view(), 0, 0, 3, 2, 1.0, kKeyColour);
        return s;
    };
    const PixelSurface inside = draw(16, 8, 8, 0, {});
    const PixelSurface cut = draw(12, 8, 8, 0, {}); // by the buffer
    const PixelSurface clipped = draw(16, 8, 8, display_flag::kClipRect, Rect { 0, 0, 9, 16 }); // by the clip
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            drawn += inside.at(x, y) != 0xFF000000u;
            if (x < 12) {
                EXPECT_EQ(cut.at(x, y), inside.at(x, y)) << x << "," << y;
            }
            EXPECT_EQ(clipped.at(x, y), x < 9 ? inside.at(x, y) : 0xFF000000u) << x << "," << y;
        }
    EXPECT_EQ(drawn, 11 * 7);
    // (2, 4) .. (12, 10): source column (i · 3 / 11), row (j · 2 / 7) in ten-bit steps.
    EXPECT_EQ(inside.at(2, 4), Numbered(0, 0));
    // The last column is 10 with a step of 3072 / 11 = 279, and 2790 >> 10 = 2. The last row is 6
    // with a step of 2048 / 7 = 292, and 1752 >> 10 = 1.
    EXPECT_EQ(inside.at(12, 10), Numbered(2, 1));
}

namespace {

// Counts pixels that differ from the fill. A pixel drawn in exactly the fill colour is not
// counted, so pictures used with it need colours that differ from the fill.
int CountChanged(const Target& t, std::uint32_t fill)
{
    int n = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            n += t.at(x, y) != fill;
    return n;
}

} // namespace

// Scaling together with rotation has three outcomes that callers must know. A 32-bit alpha picture
// is not drawn at all, a 32-bit keyed picture is rotated at its source size with the scale
// ignored, and a palette picture is scaled first and then rotated.
TEST(BlitImage, ScaledAndRotatedDependsOnTheFormat)
{
    ImageRes alpha = Picture32(4, 4, image_flag::kAlpha, Numbered);
    Target a(0xFF000000u);
    Blit(a, At(4, 4, 8, 8, 30), alpha);
    EXPECT_EQ(CountChanged(a, 0xFF000000u), 0);

    ImageRes keyed = Picture32(4, 4, image_flag::kTransparent, Numbered);
    PixelSurface big(16, 16);
    big.fill(0xFF000000u);
    PixelBuffer b = big.buffer();
    EntityTransform t = At(8, 8, 8, 8, 30);
    BlitImage(b, t, keyed.view(), 0, 0, 4, 4, 1.0, kKeyColour);
    std::set<std::uint32_t> colours;
    int keyed_pixels = 0;
    for (std::uint32_t p : big.pixels())
        if (p != 0xFF000000u) {
            ++keyed_pixels;
            colours.insert(p);
        }
    EXPECT_GT(keyed_pixels, 10);
    EXPECT_LE(keyed_pixels, 24); // about the source's 16 pixels, not the transform's 64

    ImageRes palette = PaletteTwin(keyed, false, 0);
    big.fill(0xFF000000u);
    EntityTransform tp = At(8, 8, 8, 8, 30);
    BlitImage(b, tp, palette.view(), 0, 0, 4, 4, 1.0, kKeyColour);
    int palette_pixels = 0;
    for (std::uint32_t p : big.pixels())
        palette_pixels += p != 0xFF000000u;
    EXPECT_GT(palette_pixels, 50); // resampled to 8 × 8, then rotated
}

TEST(BlitImage, RotatingBy90DegreesTransposesThePicture)
{
    // Output row r reads one source column and output column c one source row. The coefficients
    // are cut to 1023/1024 (pi is 3.14159 and cos and sin are truncated), so the centre line is
    // doubled; at -90° the scan square [-R, R) also misses one source row.
    ImageRes image = Picture32(4, 4, image_flag::kAlpha, Numbered);
    for (double angle : { 90.0, -90.0 }) {
        // The destination starts transparent so that blue arrives unmixed and can be decoded. Over
        // an opaque background the shift would lower it and point to the wrong source pixel.
        Target target(0x00000000u);
        Blit(target, At(4, 4, 4, 4, angle), image);
        std::map<int, int> column_of_row, row_of_column;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                std::uint32_t p = target.at(x, y);
                if (!p)
                    continue;
                // Undoes Numbered: a blue of 24 gives v = 23, which is source column 2 and row 3.
                int v = PixelBlue(p) - 1;
                int sx = v / 10, sy = v % 10;
                // emplace keeps the first value seen for a row, so the check that follows compares
                // every later pixel of that row with its first one. The same is done for the
                // columns.
                auto [it, fresh] = column_of_row.emplace(y, sx);
                EXPECT_EQ(it->second, sx) << "row " << y;
                auto [jt, fresh2] = row_of_column.emplace(x, sy);
                EXPECT_EQ(jt->second, sy) << "column " << x;
            }
        std::set<int> columns, rows;
        for (auto [r, c] : column_of_row)
            columns.insert(c);
        for (auto [c, r] : row_of_column)
            rows.insert(r);
        EXPECT_EQ(columns.size(), 4u);
        EXPECT_EQ(rows.size(), angle > 0 ? 4u : 3u);
        // Counter-clockwise: source x grows upwards for +90, downwards for -90.
        int top = column_of_row.begin()->second, bottom = column_of_row.rbegin()->second;
        // A quarter turn counter-clockwise brings the right edge of the picture to the top, so for
        // +90 the top row reads the highest source column.
        EXPECT_EQ(angle > 0 ? top > bottom : top < bottom, true);
    }
}

TEST(BlitImage, PaletteImageDrawsLikeItsExpandedTwin)
{
    ImageRes keyed = Picture32(4, 4, image_flag::kTransparent,
                               [](int x, int y) { return (x + y) % 3 == 0 ? 0x00FF00FFu : Numbered(x, y); });
    ImageRes palette = PaletteTwin(keyed, false, 0);
    // The alphas run from 0 at (0, 0) to 240 at (3, 3), so the twin gets one pixel with the
    // transparent index and many partly visible ones in its alpha plane.
    ImageRes alpha = Picture32(4, 4, image_flag::kAlpha | image_flag::kTransparent, [](int x, int y) {
        return (Numbered(x, y) & 0x00FFFFFFu) | (static_cast<std::uint32_t>(40 * (x + y)) << 24);
    });
    ImageRes palette_alpha = PaletteTwin(alpha, true, 200);
    struct Case
    {
        double angle;
        std::uint32_t flags;
        double alpha;
        ColourRef back;
    } cases[] = {
        { 0, 0, 1.0, kKeyColour },
        { 0, 0, 0.6, kKeyColour },
        { 0, 0, 0.6, MakeColourRef(9, 99, 199) },
        { 45, 0, 1.0, kKeyColour },
        { -120, 0, 0.3, kKeyColour },
        { 0, display_flag::kOpaqueMask, 1.0, kKeyColour },
        { 30, display_flag::kInvertMask, 1.0, kKeyColour },
    };
    for (const Case& c : cases) {
        for (auto [truecolour, twin] :
             { std::pair { &keyed, &palette }, std::pair { &alpha, &palette_alpha } }) {
            // Both surfaces must start out identical, since whole surfaces are compared. The fill
            // has a different value in each colour byte, so a swapped channel would show.
            Target a(0xFF204060u), b(0xFF204060u);
            a.surface.at(1, 1) = b.surface.at(1, 1) = 0x00000000u; // a hole for the opaque mask
            Blit(a, At(4, 4, 4, 4, c.angle, c.flags), *truecolour, c.alpha, c.back);
            Blit(b, At(4, 4, 4, 4, c.angle, c.flags), *twin, c.alpha, c.back);
            EXPECT_EQ(a.surface.pixels(), b.surface.pixels()) << c.angle << " " << c.flags << " " << c.alpha;
        }
    }
}

TEST(BlitImage, SmoothLoopAtHalfADegreeFollowsTheFixedPointRule)
{
    // At 0.5°, C = 65533 and S = 571. Square pixel (3, 3) is the centre: fx = fy = 2.5 in 16.16,
    // so the four pixels (2..3, 2..3) are averaged with weights 64 each. Square pixel (1, 1)
    // samples (0, 0), a border pixel, as it is.
    ImageRes image = Picture32(4, 4, image_flag::kAlpha, [](int x, int y) {
        return MakePixel(static_cast<std::uint8_t>(16 * (4 * y + x)), 0, 0, 255);
    });
    Target target(0x00000000u);
    Blit(target, At(4, 4, 4, 4, 0.5, display_flag::kSmooth), image);
    // The four samples add up to 16 × 50 = 800, and 800 × 64 >> 8 = 200. The rotation square
    // starts at 4 - 3 = 1, which is the 1 added to the square coordinates below.
    std::uint32_t mean = (16 * 10 + 16 * 11 + 16 * 14 + 16 * 15) * 64 >> 8;
    EXPECT_EQ(target.at(1 + 3, 1 + 3), MakePixel(static_cast<std::uint8_t>(mean), 0, 0, 254));
    EXPECT_EQ(target.at(1 + 1, 1 + 1), MakePixel(0, 0, 0, 254));
    // alpha (255 × 255) >> 8 over a transparent destination
}

TEST(BlitImage, OpaqueMaskDrawsOnlyOverOpaquePixels)
{
    ImageRes image = Picture32(4, 4, image_flag::kAlpha, [](int, int) { return 0x80FFFFFFu; });
    Target target(0xFF000000u);
    // An alpha of 127 does not count as opaque, so this pixel stays untouched although it lies
    // under the picture.
    target.surface.at(3, 3) = 0x7F000000u;
    Blit(target, At(4, 4, 4, 4, 0, display_flag::kOpaqueMask), image);
    EXPECT_EQ(target.at(3, 3), 0x7F000000u);
    EXPECT_EQ(target.at(4, 4), MakePixel(127, 127, 127, 255)); // (255 × 128) >> 8
}

// The source only says where to act; its black is never written. Inversion flips all 32 bits,
// alpha included, so 0x00102030 becomes 0xFFEFDFCF. The two visible columns of four rows give the
// 8 inverted pixels.
TEST(BlitImage, InvertingMaskInvertsWhereTheSourceIsVisible)
{
    ImageRes image =
        Picture32(4, 4, image_flag::kTransparent, [](int x, int) { return x < 2 ? 0u : 0xFF000000u; });
    Target target(0x00102030u);
    Blit(target, At(4, 4, 4, 4, 0, display_flag::kInvertMask), image);
    int inverted = 0;
    for (std::uint32_t p : target.surface.pixels())
        if (p == 0xFFEFDFCFu)
            ++inverted;
        else
            EXPECT_EQ(p, 0x00102030u);
    EXPECT_EQ(inverted, 8);
}

TEST(BlitImage, ClipsToTheBufferAndTheClipRectangle)
{
    ImageRes image = Picture32(4, 4, 0, Numbered);
    Target edge(0xFF000000u);
    Blit(edge, At(0, 0, 4, 4), image); // top-left at (-2, -2)
    EXPECT_EQ(edge.at(0, 0), Numbered(2, 2));
    EXPECT_EQ(edge.at(1, 1), Numbered(3, 3));
    EXPECT_EQ(edge.at(2, 2), 0xFF000000u);

    Target clipped(0xFF000000u);
    EntityTransform t = At(4, 4, 4, 4, 0, display_flag::kClipRect);
    t.clip = Rect { 3, 3, 5, 8 };
    Blit(clipped, t, image);
    // The right and bottom edges of a clip are exclusive. The picture covers 2 to 5, so x keeps 3
    // and 4 while y keeps 3, 4 and 5.
    EXPECT_EQ(CountChanged(clipped, 0xFF000000u), 2 * 3);
    EXPECT_EQ(clipped.at(3, 3), Numbered(1, 1));

    Target rotated(0xFF000000u);
    EntityTransform r = At(7, 7, 4, 4, 45);
    Blit(rotated, r, image); // the rotation square runs past the buffer's edge
    EXPECT_GT(CountChanged(rotated, 0xFF000000u), 0);
}

// A negative source origin, an empty or negative size, and an alpha that is zero, negative or NaN
// draw nothing. A source rectangle that starts inside and runs past the picture is cut instead: 9
// × 9 at (2, 2) leaves 2 × 2, hence 4 changed pixels.
TEST(BlitImage, RefusesBadSourcesAndAlphas)
{
    ImageRes image = Picture32(4, 4, 0, Numbered);
    struct Case
    {
        int sx, sy, sw, sh;
        double alpha;
        int changed;
    } cases[] = {
        { 0, 0, 4, 4, 1.0, 16 },         { -1, 0, 4, 4, 1.0, 0 }, { 0, -2, 4, 4, 1.0, 0 },
        { 4, 0, 4, 4, 1.0, 0 },          { 0, 0, 4, 4, 0.0, 0 },  { 0, 0, 4, 4, -0.5, 0 },
        { 0, 0, -3, 4, 1.0, 0 },         { 2, 2, 9, 9, 1.0, 4 },  { 0, 0, 4, 4, 7.0, 16 },
        { 0, 0, 4, 4, std::nan(""), 0 },
    };
    for (const Case& c : cases) {
        Target target(0xFF000000u);
        // The drawn size follows the cut source size, so the valid cases are plain copies and the
        // count of changed pixels equals the source area left over.
        EntityTransform t =
            At(4, 4, std::min(c.sw, 4 - std::max(c.sx, 0)), std::min(c.sh, 4 - std::max(c.sy, 0)));
        PixelBuffer b = target.buffer();
        BlitImage(b, t, image.view(), c.sx, c.sy, c.sw, c.sh, c.alpha, kKeyColour);
        EXPECT_EQ(CountChanged(target, 0xFF000000u), c.changed) << c.sx << " " << c.sy << " " << c.alpha;
    }
    // Alpha above 1 draws as 1.
    Target over(0xFF000000u), one(0xFF000000u);
    ImageRes alpha = Picture32(4, 4, image_flag::kAlpha, [](int, int) { return 0x80FFFFFFu; });
    Blit(over, At(4, 4, 4, 4), alpha, 3.0);
    Blit(one, At(4, 4, 4, 4), alpha, 1.0);
    EXPECT_EQ(over.surface.pixels(), one.surface.pixels());
}

TEST(BlitImage, RefusesPicturesWhosePixelsAreShortOrWithoutPalette)
{
    ImageRes image = Picture32(4, 4, 0, Numbered);
    image.frame_count = 2; // claims 8 rows over 4 rows of bytes
    Target target(0xFF000000u);
    // Source row 4 lies inside the claimed two frames but starts exactly where the 64 bytes end,
    // so the call has to be refused on the real size of the pixel data and not on the header
    // fields.
    Blit(target, At(4, 4, 4, 4), image, 1.0, kKeyColour, 0, 4, 4, 4);
    EXPECT_EQ(CountChanged(target, 0xFF000000u), 0);

    ImageRes palette = PaletteTwin(image, false, 0);
    palette.palette.clear();
    // The log is set up after the first refusal, so the single line expected below belongs to the
    // picture without a palette.
    RecordingLog log;
    Blit(target, At(4, 4, 4, 4), palette);
    EXPECT_EQ(CountChanged(target, 0xFF000000u), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "256color pic without rgbquad!");
}

TEST(Resample, NearestNeighbourInTenBitSteps)
{
    std::uint32_t src[16];
    for (int i = 0; i < 16; ++i)
        src[i] = static_cast<std::uint32_t>(i);
    std::vector<std::uint32_t> doubled = ResampleImage(src, 4, 4, 0, 0, 4, 4, 8, 8);
    ASSERT_EQ(doubled.size(), 64u);
    // Output row 5 reads source row 2 and column 3 reads source column 1, both by the step of 512.
    EXPECT_EQ(doubled[8 * 5 + 3], 4u * 2 + 1);
    std::vector<std::uint32_t> thirds = ResampleImage(src, 4, 4, 1, 1, 3, 3, 2, 2);
    // xs = (3 << 10) / 2 = 1536: columns 1 + 0 and 1 + 1.
    EXPECT_EQ(thirds, (std::vector<std::uint32_t> { 5, 6, 9, 10 }));
    // The same size copies the sub-rectangle, not the first pixels of the picture.
    EXPECT_EQ(ResampleImage(src, 4, 4, 2, 1, 2, 2, 2, 2), (std::vector<std::uint32_t> { 6, 7, 10, 11 }));
    EXPECT_TRUE(ResampleImage(src, 4, 4, 0, 0, 4, 4, 0, 3).empty());
    // A rectangle that runs past the source is refused here, while BlitImage cuts it to the
    // picture. Callers of ResampleImage have to clip first.
    EXPECT_TRUE(ResampleImage(src, 4, 4, 2, 0, 4, 4, 4, 4).empty());             // outside the source
    EXPECT_TRUE(ResampleImage(src, 4, 4, 0, 0, 4, 4, 1 << 14, 1 << 14).empty()); // too large

    std::uint8_t pairs[8] = { 1, 10, 2, 20, 3, 30, 4, 40 }; // 2 × 2, index and alpha
    // Index and alpha move as one pair, so shrinking to a single pixel keeps the first pair and
    // mixes nothing.
    ScaledPixels one = ResamplePalette(pairs, 2, 2, 2, 0, 0, 2, 2, 1, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ((std::vector<std::uint8_t> { one[0], one[1] }), (std::vector<std::uint8_t> { 1, 10 }));
    EXPECT_FALSE(ResamplePalette(pairs, 3, 2, 2, 0, 0, 2, 2, 1, 1));
}

// Every size against the documented formula: growing (where rows are put together eight pixels at
// a time), shrinking (groups whose sources spread wider than eight), odd widths, and rectangles
// that end at the picture's last pixel, where no group may read past the picture.
TEST(Resample, EverySizeFollowsTheFormula)
{
    const int stride = 37, height = 23;
    std::vector<std::uint32_t> src(static_cast<std::size_t>(stride) * height);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint32_t>(i * 2654435761u);
    struct Case
    {
        int sx, sy, sw, sh, nw, nh;
    } cases[] = {
        { 0, 0, 37, 23, 74, 46 }, { 0, 0, 37, 23, 111, 30 }, { 5, 3, 9, 7, 64, 17 },
        { 29, 15, 8, 8, 16, 16 }, { 30, 20, 7, 3, 57, 9 },   { 0, 0, 37, 23, 17, 11 },
        { 0, 0, 37, 23, 33, 23 }, { 1, 1, 36, 22, 40, 5 },   { 36, 22, 1, 1, 13, 13 },
        { 0, 0, 37, 23, 1, 1 },
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> out =
            ResampleImage(src.data(), stride, height, c.sx, c.sy, c.sw, c.sh, c.nw, c.nh);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(c.nw) * c.nh);
        // The step is cut to whole 1/1024ths before it is multiplied, and the result can differ
        // from the exact ratio. For 37 columns grown to 111 the step is 341, so output column 3
        // reads (3 × 341) >> 10 = 0, where the exact ratio would give column 1.
        const std::int64_t xs = (std::int64_t { c.sw } << 10) / c.nw,
                           ys = (std::int64_t { c.sh } << 10) / c.nh;
        int wrong = 0;
        for (int j = 0; j < c.nh; ++j)
            for (int i = 0; i < c.nw; ++i) {
                const std::int64_t x = c.sx + std::min<std::int64_t>((i * xs) >> 10, c.sw - 1);
                const std::int64_t y = c.sy + std::min<std::int64_t>((j * ys) >> 10, c.sh - 1);
                wrong += out[static_cast<std::size_t>(j) * c.nw + i] !=
                         src[static_cast<std::size_t>(y * stride + x)];
            }
        EXPECT_EQ(wrong, 0) << c.sw << "x" << c.sh << " at " << c.sx << "," << c.sy << " to " << c.nw << "x"
                            << c.nh;
    }
}

TEST(PointList, DrawsPointsInsideTheAreaAndBlends)
{
    // The points are linked through their last member and drawn from `a` on. `b` sits in the
    // middle so that skipping a point outside the area is seen not to end the walk to `c`.
    PointItem c { 5, 5, { 10, 20, 30 }, 128, nullptr };
    PointItem b { 99, 1, { 1, 1, 1 }, 255, &c }; // outside the area
    PointItem a { 2, 3, { 10, 20, 30 }, 255, &b };
    Target target(0x00646464u);
    PixelBuffer buffer = target.buffer();
    // The origin is subtracted from each point, so (2, 3) lands on (1, 2) and (5, 5) on (4, 4).
    DrawPointList(buffer, Point { 1, 1 }, Rect { 0, 0, 8, 8 }, &a, 1.0);
    EXPECT_EQ(target.at(1, 2), MakePixel(10, 20, 30, 255));
    // Unlike pixel::Over, a point mixes with the destination colour even where the destination
    // alpha is 0: (10 × 128 + 127 × 100) >> 8 = 54. The result is then stored as opaque.
    std::uint8_t blended = static_cast<std::uint8_t>((10 * 128 + 127 * 100) >> 8);
    EXPECT_EQ(PixelBlue(target.at(4, 4)), blended);
    EXPECT_EQ(PixelAlpha(target.at(4, 4)), 255);
    EXPECT_EQ(CountChanged(target, 0x00646464u), 2);

    Target faded(0x00646464u);
    PixelBuffer fb = faded.buffer();
    DrawPointList(fb, Point { 0, 0 }, Rect { 0, 0, 8, 8 }, &a, 0.5);
    // The point's own alpha is scaled by the global one before blending: 255 × 127 >> 8 = 126,
    // which gives (10 × 126 + 100 × 129) >> 8 = 55.
    std::uint32_t ga = 127, pa = (255 * ga) >> 8;
    EXPECT_EQ(PixelBlue(faded.at(2, 3)), (10 * pa + 100 * (255 - pa)) >> 8);
    DrawPointList(fb, Point { -100, -100 }, Rect { 0, 0, 8, 8 }, &a, 1.0); // lands outside the buffer
    DrawPointList(fb, Point { 0, 0 }, Rect { 0, 0, 8, 8 }, &a, 0.0);
    EXPECT_EQ(CountChanged(faded, 0x00646464u), 2);
}

// The position is the centre, so at 0.9 degrees source pixel (0, 0) lands on 4 - 2 = 2. A palette
// texture draws nothing here, although BlitImage accepts such pictures.
TEST(ParticleImage, CentredUnrotatedOrOnItsRotationSquare)
{
    ImageRes texture = Picture32(4, 4, image_flag::kAlpha, Numbered);
    Target target(0x00000000u);
    PixelBuffer b = target.buffer();
    DrawParticleImage(b, texture.view(), 4, 4, 0.9, 1.0);
    EXPECT_EQ(target.at(2, 2), Numbered(0, 0));
    Target turned(0x00000000u);
    PixelBuffer tb = turned.buffer();
    DrawParticleImage(tb, texture.view(), 4, 4, 45.0, 1.0);
    EXPECT_GT(CountChanged(turned, 0), 10);
    ImageRes palette = PaletteTwin(texture, false, 0);
    Target none(0x00000000u);
    PixelBuffer nb = none.buffer();
    DrawParticleImage(nb, palette.view(), 4, 4, 0.0, 1.0);
    EXPECT_EQ(CountChanged(none, 0), 0);
}

TEST(BlitImage, RowLoopOfAlphaPicturesMatchesThePixelRule)
{
    // Odd widths and every kind of source and destination alpha, against pixel::Over per pixel.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        std::uint32_t v = seed >> 8;
        int kind = static_cast<int>(v % 5);
        // About a fifth of the pixels are fully transparent and a fifth fully opaque; the rest
        // take an arbitrary alpha. The same generator fills the destination, so these kinds meet
        // in many combinations.
        std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : (v >> 8) & 255;
        return (alpha << 24) | ((v * 2654435761u) & 0x00FFFFFFu);
    };
    ImageRes image = Picture32(37, 13, image_flag::kAlpha, [&](int x, int y) {
        // The value is drawn before the branches, so each pixel uses up one step of the sequence
        // whatever its row does with it.
        std::uint32_t p = next();
        // Opaque and empty stretches as well, for the whole-block paths.
        if (y < 3)
            return p | 0xFF000000u;
        if (y == 3 && x < 20)
            return p & 0x00FFFFFFu;
        return p;
    });
    for (double alpha : { 1.0, 0.7, 0.01 }) {
        PixelSurface s(50, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 50; ++x)
                s.at(x, y) = next();
        PixelSurface expected = s;
        // The fraction is cut, so 0.7 gives 178 and 0.01 gives 2. At full alpha the scaling is
        // skipped below, because 255 × 255 >> 8 would turn an opaque pixel into 254.
        std::uint32_t ga = alpha >= 1.0 ? 255 : static_cast<std::uint32_t>(alpha * 255);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 37; ++x) {
                std::uint32_t p;
                std::memcpy(&p, &image.pixels[(static_cast<std::size_t>(y) * 37 + x) * 4], 4);
                // Only the source's own alpha decides whether a pixel is skipped. At a global
                // alpha of 2 a source alpha of 100 scales to 0, yet the rule is still applied, and
                // over a transparent destination it writes the source colour with alpha 0.
                if (p >> 24)
                    pixel::Over(expected.at(x + 5, y + 3), p, alpha >= 1.0 ? p >> 24 : ((p >> 24) * ga) >> 8);
            }
        PixelBuffer b = s.buffer();
        // The offsets 19 and 7 are the half sizes of 37 × 13 rounded up, so the picture starts at
        // (5, 3), where the expected surface was blended.
        EntityTransform t = At(5 + 19, 3 + 7, 37, 13);
        BlitImage(b, t, image.view(), 0, 0, 37, 13, alpha, kKeyColour);
        EXPECT_EQ(s.pixels(), expected.pixels()) << alpha;
    }
}

TEST(BlitImage, RowLoopOfKeyedPicturesCopiesEveryPixelButTheHoles)
{
    ImageRes image = Picture32(37, 5, image_flag::kTransparent, [](int x, int y) {
        return (x * 7 + y) % 5 == 0 ? 0x00FF00FFu : Numbered(x, y);
    });
    PixelSurface s(40, 8);
    // The fill has an alpha that neither the picture nor its holes use, so a copied hole or a
    // changed alpha byte would show in the comparison.
    s.fill(0x11223344u);
    PixelSurface expected = s;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 37; ++x)
            if ((x * 7 + y) % 5 != 0)
                expected.at(x + 1, y + 2) = Numbered(x, y);
    PixelBuffer b = s.buffer();
    EntityTransform t = At(1 + 19, 2 + 3, 37, 5);
    BlitImage(b, t, image.view(), 0, 0, 37, 5, 1.0, kKeyColour);
    EXPECT_EQ(s.pixels(), expected.pixels());
}

TEST(BlitImage, RotatedScanMatchesTheNearestSampleRuleAtEveryAngle)
{
    // Every pixel of the rotation square against the sampling rule evaluated directly.
    for (auto [w, h] : { std::pair { 4, 4 }, std::pair { 5, 3 }, std::pair { 1, 7 }, std::pair { 9, 2 } }) {
        ImageRes image = Picture32(w, h, image_flag::kAlpha, Numbered);
        for (double angle = 1.0; angle < 360.0; angle += 7.3) {
            // The expected value off the picture is 0, so the test relies on a new surface
            // starting as all zero. A transparent destination also keeps the drawn colours exact.
            PixelSurface s(24, 24);
            PixelBuffer b = s.buffer();
            EntityTransform t = At(12, 12, w, h, angle);
            BlitImage(b, t, image.view(), 0, 0, w, h, 1.0, kKeyColour);
            const int radius = static_cast<int>(BoundingRadius(w, h));
            const double theta = angle * 3.14159 / 180;
            const int c = static_cast<int>(std::cos(theta) * 1024),
                      sn = static_cast<int>(std::sin(theta) * 1024);
            for (int j = 0; j < 24; ++j)
                for (int i = 0; i < 24; ++i) {
                    int dx = i - (12 - radius) - radius, dy = j - (12 - radius) - radius;
                    int sx = (w + 1) / 2 + ((dx * c - dy * sn) >> 10);
                    // The negation sits outside the shift on purpose of the rounding: a right
                    // shift rounds down, so this form rounds up. With dx = 0, dy = 1 and c = 1023
                    // it gives -(-1023 >> 10) = 1, while 1023 >> 10 would give 0. Simplifying the
                    // signs would move rows.
                    int sy = (h + 1) / 2 - ((-dx * sn - dy * c) >> 10);
                    bool in_square =
                        i >= 12 - radius && i < 12 + radius && j >= 12 - radius && j < 12 + radius;
                    std::uint32_t expected = 0;
                    if (in_square && sx >= 0 && sx < w && sy >= 0 && sy < h)
                        expected = Numbered(sx, sy);
                    // ASSERT stops the test at the first wrong pixel, so one mistake in the scan
                    // does not flood the output for every size and angle.
                    ASSERT_EQ(s.at(i, j), expected)
                        << w << "x" << h << " at " << angle << ": " << i << "," << j;
                }
        }
    }
}
