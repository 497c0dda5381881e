/*
 * Draws image rectangles and particle textures into a 32-bit buffer by preparing a source, a
 * target and a style and handing them to one pixel loop. BlitImage refuses unusable input, cuts
 * the source rectangle to the image and then takes the palette or the 32-bit path. Each path
 * resamples first where the sizes differ, works out the top-left corner from the centre, and picks
 * the loop by angle and flags. DrawParticleImage goes straight to the loops, without a transform,
 * scaling or an item clip. A radius computed on the way is stored in the caller's transform.
 */
#include "engine/pixels/BlitImage.h"

#include "engine/base/EngineLog.h"
#include "engine/pixels/BlitGeometry.h"
#include "engine/pixels/PixelLoops.h"
#include "engine/pixels/Resample.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace engine {

namespace {

// The drawn source rectangle, or nothing when it does not start inside the image.
struct SourceRect
{
    int x, y, w, h;
};

// The source cut, the byte check and the loops' row count all use this value, so they agree even
// when it wraps: 700 frames of 100 rows give 70000 − 65536 = 4464 rows.
int TotalHeight(const ImageView& image)
{
    // The frames' total height is a 16-bit value.
    return image.frame_count > 1 ? static_cast<std::uint16_t>(image.height * image.frame_count)
                                 : image.height;
}

// Shrinks the caller's sizes in place: at sx 80 in an image 100 wide, a width of 50 becomes 20. A
// start at or past the edge leaves 0 or less and fails, as does a size that was not positive.
bool CutSource(const ImageView& image, int& sx, int& sy, int& sw, int& sh)
{
    if (sx < 0 || sy < 0)
        return false;
    sw = std::min(sw, image.width - sx);
    sh = std::min(sh, TotalHeight(image) - sy);
    return sw > 0 && sh > 0;
}

// The pixel bytes must cover every row the loops may read.
bool PixelsCoverImage(const ImageView& image)
{
    std::size_t need = static_cast<std::size_t>(image.width) * TotalHeight(image) * image.bytes_per_pixel();
    return image.pixels != nullptr && image.data_size >= need;
}

using PaletteTable = std::array<std::uint32_t, 256>;

// The palette as opaque pixel words; entries past its count are black.
PaletteTable ExpandPalette(const ImageView& image)
{
    // Entries are stored red, green, blue, while MakePixel takes blue first: 255, 128, 0 becomes
    // 0xFFFF8000. The caller must have checked that the palette is not null.
    PaletteTable table {};
    int count = std::min<int>(image.palette_count, 256);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* e = image.palette + 3 * i;
        table[static_cast<std::size_t>(i)] = MakePixel(e[2], e[1], e[0], 255);
    }
    // All 256 slots are filled, so an index byte beyond the palette's count still finds an entry.
    for (int i = count; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = 0xFF000000u;
    return table;
}

// Computes the radius once and keeps it in the transform; a positive value is not compared with
// the current size.
int RadiusOf(EntityTransform& t)
{
    if (t.radius <= 0)
        t.radius = static_cast<std::int32_t>(BoundingRadius(t.width, t.height));
    return t.radius;
}

Rect ClipFor(const PixelBuffer& d, const EntityTransform& t)
{
    return ClipRectForItem(d, t);
}

void BlitPaletteImage(PixelBuffer& d, EntityTransform& t, const ImageView& image, SourceRect src,
                      LoopStyle style)
{
    if (!image.palette) {
        WriteLogText("256color pic without rgbquad!");
        return;
    }
    // style points into this local table, so the loops must run before the function returns.
    PaletteTable palette = ExpandPalette(image);
    style.palette = palette.data();
    style.transparent = image.transparent;
    const int bpp = image.bytes_per_pixel();
    // Also fills in t.radius for a rotated item. The corner is half a size from the centre at
    // angle 0, else one radius away.
    Rect placement = TransformBounds(t);

    LoopSource s { image.pixels, image.width, TotalHeight(image), src.x, src.y, src.w, src.h };
    // Declared outside the branch because s may point into it until the loop has finished.
    ScaledPixels scaled;
    if (t.width != src.w || t.height != src.h) {
        // Scaled once into a copy, for rotated transforms too.
        scaled = ResamplePalette(image.pixels, bpp, image.width, TotalHeight(image), src.x, src.y, src.w,
                                 src.h, t.width, t.height);
        if (!scaled)
            return;
        // The copy holds just the wanted rectangle, so the source now starts at 0, 0 and its row
        // length is the scaled width.
        s = LoopSource { scaled.get(), t.width, t.height, 0, 0, t.width, t.height };
    }
    LoopTarget target { d.pixels, d.width, d.height, ClipFor(d, t), placement.left, placement.top };
    const bool alpha_plane = image.has_alpha();
    const std::uint32_t flags = t.flags;

    // Both flags are needed; an invert request on an image without a transparent key falls through
    // to the normal loops. The corner is moved to one radius from the centre even at angle 0,
    // replacing the half-size placement.
    if ((flags & display_flag::kInvertMask) && (image.flags & image_flag::kTransparent)) {
        int r = RadiusOf(t);
        target.x = t.view_x - r;
        target.y = t.view_y - r;
        BlitPaletteInvert(target, s, style, alpha_plane);
        return;
    }
    // With an alpha plane, any angle other than exactly 0 takes a rotated loop. kOpaqueMask counts
    // only unrotated and kSmooth only rotated.
    if (alpha_plane) {
        if (t.angle == 0.0)
            (flags & display_flag::kOpaqueMask) ? BlitPaletteAlphaMasked(target, s, style)
                                                : BlitPaletteAlpha(target, s, style);
        else
            (flags & display_flag::kSmooth) ? BlitPaletteAlphaSmooth(target, s, style)
                                            : BlitPaletteAlphaRotated(target, s, style);
        return;
    }
    // The cast drops the fraction, so angles between −1 and 1 degrees, such as 0.9, use the
    // unrotated loop.
    if (static_cast<int>(t.angle) == 0)
        BlitPalette(target, s, style);
    else
        (flags & display_flag::kSmooth) ? BlitPaletteSmooth(target, s, style)
                                        : BlitPaletteRotated(target, s, style);
}

void Blit32Image(PixelBuffer& d, EntityTransform& t, const ImageView& image, SourceRect src,
                 const LoopStyle& style)
{
    const bool unrotated = t.angle == 0.0;
    int left, top;
    if (unrotated) {
        left = t.view_x - (t.width + 1) / 2;
        top = t.view_y - (t.height + 1) / 2;
    } else {
        int r = RadiusOf(t);
        left = t.view_x - r;
        top = t.view_y - r;
    }
    LoopSource s { image.pixels, image.width, TotalHeight(image), src.x, src.y, src.w, src.h };
    const ResampleSource whole { .pixels = image.pixels,
                                 .bytes_per_pixel = 4,
                                 .stride = image.width,
                                 .rows = TotalHeight(image),
                                 .x = src.x,
                                 .y = src.y,
                                 .width = src.w,
                                 .height = src.h };
    const Rect clip = ClipFor(d, t);
    // True when each source pixel simply replaces the destination pixel: no mask, alpha channel,
    // key or fade.
    const bool copied = !(t.flags & display_flag::kInvertMask) && !image.has_alpha() &&
                        !(image.flags & image_flag::kTransparent) && style.alpha >= 1.0;
    // ResampleOnto is given no clip, so the whole target must fit inside it. With a clip 800 wide,
    // an item at left 700 and 200 wide ends at 900 and takes the resample-then-clip way below.
    if (unrotated && copied && (t.width != src.w || t.height != src.h) && clip.left <= left &&
        clip.top <= top && left + t.width <= clip.right && top + t.height <= clip.bottom) {
        // A plain copy that falls wholly inside the clip (the stretched table cloth): the
        // resampled pixels go straight to their place, as the copy below would put them.
        ResampleOnto(whole, t.width, t.height, d.pixels + static_cast<std::size_t>(top) * d.width + left,
                     d.width);
        return;
    }
    ScaledPixels scaled;
    // Unlike palette images, a rotated 32-bit image is not resampled here; its loop receives the
    // source rectangle at its own size.
    if (unrotated && (t.width != src.w || t.height != src.h)) {
        scaled = ResamplePixels(whole, t.width, t.height);
        if (!scaled)
            return;
        s = LoopSource { scaled.get(), t.width, t.height, 0, 0, t.width, t.height };
    }
    LoopTarget target { d.pixels, d.width, d.height, clip, left, top };
    const std::uint32_t flags = t.flags;

    if ((flags & display_flag::kInvertMask) && (image.flags & image_flag::kTransparent)) {
        // A rotated scan also at angle 0, centred like every rotated loop.
        int r = RadiusOf(t);
        target.x = t.view_x - r;
        target.y = t.view_y - r;
        BlitInvert32(target, s, style);
        return;
    }
    // An unrotated image already has the transform's size after the resampling above, so the size
    // test here can only stop a rotated one.
    if (image.has_alpha()) {
        // Rotated alpha images are never scaled.
        if (t.width != s.w || t.height != s.h)
            return;
        if (unrotated)
            (flags & display_flag::kOpaqueMask) ? BlitAlphaMasked32(target, s, style)
                                                : BlitAlpha32(target, s, style);
        else
            (flags & display_flag::kSmooth) ? BlitSmooth32(target, s, style)
                                            : BlitAlphaRotated32(target, s, style);
        return;
    }
    // BlitCopy32 takes no style and so can neither skip key pixels nor fade; either need selects
    // BlitKeyed32.
    if (static_cast<int>(t.angle) == 0) {
        // Below one degree a keyed image is drawn unrotated from the placement.
        if ((image.flags & image_flag::kTransparent) || style.alpha < 1.0)
            BlitKeyed32(target, s, style);
        else
            BlitCopy32(target, s);
    } else {
        (flags & display_flag::kSmooth) ? BlitSmooth32(target, s, style)
                                        : BlitKeyedRotated32(target, s, style);
    }
}

} // namespace

void BlitImage(PixelBuffer& destination, EntityTransform& transform, const ImageView& image, int sx, int sy,
               int sw, int sh, double alpha, ColourRef back_colour)
{
    // Written as a negated comparison so that a NaN alpha is refused too.
    if (!(alpha > 0) || destination.empty() || destination.bytes_per_pixel != 4)
        return;
    // Positions and sizes far outside any screen are refused before their sums could overflow.
    constexpr int kFar = 1 << 28;
    // A centre of up to 2^28 plus a size of up to 2^20 stays far below the 32-bit limit of 2^31 −
    // 1.
    if (!std::isfinite(transform.angle) || std::abs(transform.view_x) > kFar ||
        std::abs(transform.view_y) > kFar || transform.width > (1 << 20) || transform.height > (1 << 20))
        return;
    // The cut must come first, as it replaces the local sizes that go into src.
    if (!CutSource(image, sx, sy, sw, sh) || !PixelsCoverImage(image))
        return;
    // The palette pointer starts out null; the palette path sets it once the table is built.
    LoopStyle style { transform.angle, std::min(alpha, 1.0), back_colour, 256, nullptr };
    SourceRect src { sx, sy, sw, sh };
    if (image.is_palette())
        BlitPaletteImage(destination, transform, image, src, style);
    else
        Blit32Image(destination, transform, image, src, style);
}

void DrawParticleImage(PixelBuffer& destination, const ImageView& texture, int centre_x, int centre_y,
                       double angle, double alpha)
{
    constexpr int kFar = 1 << 28;
    if (!(alpha > 0) || destination.empty() || texture.is_palette() || !std::isfinite(angle) ||
        std::abs(centre_x) > kFar || std::abs(centre_y) > kFar)
        return;
    // A copy of the view limited to one frame, so the byte check asks for the first frame's rows
    // alone and the caller's view keeps its count.
    ImageView frame = texture;
    frame.frame_count = 1;
    if (!PixelsCoverImage(frame) || frame.width == 0 || frame.height == 0)
        return;
    LoopStyle style { angle, std::min(alpha, 1.0), kKeyColour, 256, nullptr };
    LoopSource s { frame.pixels, frame.width, frame.height, 0, 0, frame.width, frame.height };
    LoopTarget target { destination.pixels,
                        destination.width,
                        destination.height,
                        Rect { 0, 0, destination.width, destination.height },
                        0,
                        0 };
    // Here the fraction is dropped for alpha textures as well, so they too stay unrotated below
    // one degree, unlike in BlitImage.
    if (static_cast<int>(angle) == 0) {
        target.x = centre_x - (frame.width + 1) / 2;
        target.y = centre_y - (frame.height + 1) / 2;
        frame.has_alpha() ? BlitAlpha32(target, s, style) : BlitKeyed32(target, s, style);
    } else {
        // For a 64 × 64 texture the halves are 32, √2048 + 0.5 ≈ 45.75 truncates to 45, and a
        // centre at 100 puts the corner at 55.
        int r = static_cast<int>(BoundingRadius(frame.width, frame.height));
        target.x = centre_x - r;
        target.y = centre_y - r;
        frame.has_alpha() ? BlitAlphaRotated32(target, s, style) : BlitKeyedRotated32(target, s, style);
    }
}

} // namespace engine
