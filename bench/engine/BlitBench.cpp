// BlitImage per pixel loop, beside pixman and Qt's raster painter drawing the same pictures, and
// one full 1024 × 768 frame of a mahjong table: the cached cloth, about 150 tiles and 4 rotated
// plates. Rates are megapixels of drawn source per second.

#include "engine/pixels/BlitImage.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <pixman.h>
#include <vector>

using namespace engine;

namespace {

// Times the drawing of generated pictures into a 1024 × 768 target in memory. Picture makes the
// sources for every benchmark; BlitImage takes them as they are, while pixman and QPainter get the
// alpha and keyed ones through Premultiplied. The single-picture benchmarks move the target
// position a little each iteration and report through SetRate, whereas the full-frame pair draws
// the same Table at fixed positions and reports time per frame. Sources and targets are built
// before the loops, and ClobberMemory at the end of each pass keeps the compiler from dropping
// writes nobody reads.
constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
constexpr int kTile = 64;

// A picture with a soft round alpha edge and some transparent corners.
ImageRes Picture(int w, int h, std::uint32_t flags)
{
    ImageRes image;
    image.width = static_cast<std::uint16_t>(w);
    image.height = static_cast<std::uint16_t>(h);
    image.flags = flags;
    const int bpp = BytesPerPixel(flags);
    image.pixels.resize(static_cast<std::size_t>(w) * h * bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            // r is 0 at the centre, 1 at the middle of a side and about 1.41 in a corner. Alpha
            // falls from 255 at 0.9 to 0 at 1.1: in a 64 × 64 picture, x = 0 and y = 32 give r = 1
            // and alpha 127, while x = 0 and y = 0 give alpha 0.
            double r = std::sqrt(dx * dx + dy * dy);
            std::uint8_t a = r > 1.1 ? 0 : r > 0.9 ? static_cast<std::uint8_t>(255 * (1.1 - r) / 0.2) : 255;
            if (!(flags & image_flag::kAlpha))
                a = a ? 255 : 0;
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * w + x) * bpp];
            if (bpp == 4) {
                p[0] = static_cast<std::uint8_t>(x * 4);
                p[1] = static_cast<std::uint8_t>(y * 4);
                p[2] = 0x80;
                p[3] = a;
            } else {
                // Visible pixels use indices 1 to 200 and never 0, the index declared transparent
                // below; otherwise holes would appear inside the picture. With two bytes per pixel
                // the second one carries the alpha.
                p[0] = a ? static_cast<std::uint8_t>(1 + (x + y) % 200) : 0;
                if (bpp == 2)
                    p[1] = a;
            }
        }
    if (bpp != 4) {
        image.palette.resize(256 * 3);
        for (int i = 0; i < 256 * 3; ++i)
            image.palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
        image.palette_count = 256;
        image.transparent = 0;
    }
    return image;
}

struct Case
{
    std::uint32_t image_flags;
    double angle;
    std::uint32_t display_flags;
    double alpha;
    // Enlarges the drawn size only; the source stays 64 × 64.
    int scale;
};

void SetRate(benchmark::State& state, double pixels_per_iteration)
{
    // kIsRate divides by the elapsed time: 4,096 pixels over 1,000,000 iterations in 2 seconds
    // show as 2,048. The iteration count is final only after the loop, so callers do this last.
    state.counters["Mpix/s"] = benchmark::Counter(
        pixels_per_iteration * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_BlitImage(benchmark::State& state, Case c)
{
    ImageRes image = Picture(kTile, kTile, c.image_flags);
    PixelSurface screen(kScreenW, kScreenH);
    screen.fill(0xFF204060u);
    PixelBuffer buffer = screen.buffer();
    ImageView view = image.view();
    int x = 100;
    for (auto _ : state) {
        EntityTransform t;
        // x and y name the picture's centre, as the QPainter frame shows by subtracting half a
        // tile from the same numbers.
        t.view_x = t.x = x;
        t.view_y = t.y = 300;
        t.width = kTile * c.scale;
        t.height = kTile * c.scale;
        t.angle = c.angle;
        t.flags = c.display_flags;
        BlitImage(buffer, t, view, 0, 0, kTile, kTile, c.alpha, kKeyColour);
        // Steps of 7 visit different alignments in the target rows; x runs 100, 107 up to exactly
        // 800 and starts over. Even the doubled picture stays inside the screen, so no case
        // measures clipping.
        x = x >= 800 ? 100 : x + 7;
        benchmark::ClobberMemory();
    }
    SetRate(state, static_cast<double>(kTile) * kTile * c.scale * c.scale);
}

constexpr std::uint32_t kKeyed = image_flag::kTransparent;
constexpr std::uint32_t kAlpha32 = image_flag::kAlpha;
constexpr std::uint32_t kPal = image_flag::kIndexed | image_flag::kTransparent;
constexpr std::uint32_t kPalAlpha = image_flag::kIndexed | image_flag::kAlpha;

// The values are image flags, angle in degrees, display flags, overall alpha and scale. Pairs such
// as Keyed32 and Keyed32Fade differ in one value, here alpha 1.0 against 0.5, which isolates its
// cost.
BENCHMARK_CAPTURE(BM_BlitImage, Copy32, Case { 0, 0, 0, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, Keyed32, Case { kKeyed, 0, 0, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, Keyed32Fade, Case { kKeyed, 0, 0, 0.5, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, KeyedRotated32, Case { kKeyed, 30, 0, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, Alpha32, Case { kAlpha32, 0, 0, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, Alpha32Fade, Case { kAlpha32, 0, 0, 0.5, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, AlphaMasked32, Case { kAlpha32, 0, display_flag::kOpaqueMask, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, AlphaRotated32, Case { kAlpha32, 30, 0, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, Smooth32, Case { kAlpha32, 30, display_flag::kSmooth, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, Invert32, Case { kKeyed, 0, display_flag::kInvertMask, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, Alpha32Scaled2x, Case { kAlpha32, 0, 0, 1.0, 2 });
BENCHMARK_CAPTURE(BM_BlitImage, Palette, Case { kPal, 0, 0, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, PaletteRotated, Case { kPal, 30, 0, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, PaletteSmooth, Case { kPal, 30, display_flag::kSmooth, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, PaletteAlpha, Case { kPalAlpha, 0, 0, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, PaletteAlphaMasked, Case { kPalAlpha, 0, display_flag::kOpaqueMask, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, PaletteAlphaRotated, Case { kPalAlpha, 30, 0, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, PaletteAlphaSmooth, Case { kPalAlpha, 30, display_flag::kSmooth, 1.0, 1 });
BENCHMARK_CAPTURE(BM_BlitImage, PaletteInvert, Case { kPal, 30, display_flag::kInvertMask, 1.0, 1 });

// ---- References: the same 64 × 64 alpha picture, premultiplied as both libraries want it.

std::vector<std::uint32_t> Premultiplied(const ImageRes& image)
{
    std::vector<std::uint32_t> out(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Needs four-byte pixels. Products are divided with truncation: blue 80, green 40, red 128
        // at alpha 127 become 39, 19 and 63, packed as 0x7F3F1327. Alpha 0 clears the whole pixel,
        // which is how keyed pictures become transparent here.
        const std::uint8_t* p = &image.pixels[i * 4];
        std::uint32_t a = p[3];
        out[i] = (a << 24) | ((p[2] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[0] * a / 255);
    }
    return out;
}

struct PixmanPair
{
    PixmanPair(int w, int h)
    {
        ImageRes image = Picture(w, h, kAlpha32);
        source_pixels = Premultiplied(image);
        screen_pixels.assign(static_cast<std::size_t>(kScreenW) * kScreenH, 0xFF204060u);
        // pixman keeps the pointer and does not copy the pixels, so the vectors must be filled
        // before this and never resized afterwards. The last argument is the row length in bytes.
        source = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, source_pixels.data(), w * 4);
        screen =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenW, kScreenH, screen_pixels.data(), kScreenW * 4);
    }
    ~PixmanPair()
    {
        pixman_image_unref(source);
        pixman_image_unref(screen);
    }
    std::vector<std::uint32_t> source_pixels, screen_pixels;
    pixman_image_t* source;
    pixman_image_t* screen;
};

// mode 0: no transform; 1: rotated 30° nearest; 2: rotated 30° bilinear; 3: scaled 2× nearest.
void BM_Pixman(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    PixmanPair p(kTile, kTile);
    int out = kTile;
    if (mode == 1 || mode == 2) {
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        double r = 30 * M_PI / 180;
        // pixman maps target positions back to source positions, and each call is applied after
        // the earlier ones: centre to origin, turn, back again. Without the two shifts the picture
        // would turn about its top-left corner.
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-kTile / 2.0),
                                   pixman_double_to_fixed(-kTile / 2.0));
        pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(r)),
                                pixman_double_to_fixed(std::sin(r)));
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(kTile / 2.0),
                                   pixman_double_to_fixed(kTile / 2.0));
        pixman_image_set_transform(p.source, &t);
        pixman_image_set_filter(p.source, mode == 1 ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr,
                                0);
        out = 92; // the rotated picture's bounding square
    } else if (mode == 3) {
        pixman_transform_t t;
        // Halving enlarges, because the transform leads from target to source: target position 127
        // maps to 63.5, in the last source column.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_image_set_transform(p.source, &t);
        pixman_image_set_filter(p.source, PIXMAN_FILTER_NEAREST, nullptr, 0);
        out = 2 * kTile;
    }
    int x = 100;
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, p.source, nullptr, p.screen, 0, 0, 0, 0, x, 300, out, out);
        x = x >= 800 ? 100 : x + 7;
        benchmark::ClobberMemory();
    }
    // The rotated modes count the 4,096 pixels of the picture, not the 92 × 92 composited ones, to
    // match the other benchmarks.
    SetRate(state, mode == 3 ? 4.0 * kTile * kTile : static_cast<double>(kTile) * kTile);
}
BENCHMARK(BM_Pixman)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgNames({ "mode" });

// mode 0: unrotated; 1: rotated 30° without smoothing; 2: rotated 30° smooth; 3: scaled 2×.
void BM_QPainter(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    ImageRes image = Picture(kTile, kTile, kAlpha32);
    std::vector<std::uint32_t> pixels = Premultiplied(image);
    // The image borrows the vector's memory, so pixels must outlive source.
    QImage source(reinterpret_cast<const uchar*>(pixels.data()), kTile, kTile, kTile * 4,
                  QImage::Format_ARGB32_Premultiplied);
    QImage screen(kScreenW, kScreenH, QImage::Format_ARGB32_Premultiplied);
    screen.fill(0xFF204060u);
    // Opened once for the whole run, so its setup is not timed; it is declared after screen and
    // therefore closes before screen is destroyed.
    QPainter painter(&screen);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, mode == 2);
    int x = 100;
    for (auto _ : state) {
        if (mode == 0) {
            painter.drawImage(x, 300, source);
        } else if (mode == 3) {
            painter.drawImage(QRect(x, 300, 2 * kTile, 2 * kTile), source);
        } else {
            // Qt applies the last step first: the picture's centre moves to the origin, turns,
            // then lands at x, 300. Setting replaces the previous transform, so nothing
            // accumulates. In the unrotated modes x is the left edge instead.
            painter.setTransform(
                QTransform().translate(x, 300).rotate(-30).translate(-kTile / 2, -kTile / 2));
            painter.drawImage(0, 0, source);
        }
        x = x >= 800 ? 100 : x + 7;
        benchmark::ClobberMemory();
    }
    SetRate(state, mode == 3 ? 4.0 * kTile * kTile : static_cast<double>(kTile) * kTile);
}
BENCHMARK(BM_QPainter)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgNames({ "mode" });

// ---- A full frame: cloth copy, 150 tiles (42 × 60, keyed and alpha), 4 rotated plates.

struct Table
{
    Table()
        : cloth(Picture(kScreenW, kScreenH, 0)), tile(Picture(42, 60, kKeyed)),
          shadowed(Picture(42, 60, kAlpha32)), plate(Picture(236, 61, kAlpha32))
    {
        screen.resize(kScreenW, kScreenH);
    }
    ImageRes cloth, tile, shadowed, plate;
    PixelSurface screen;
};

void DrawTable(Table& table)
{
    PixelBuffer buffer = table.screen.buffer();
    // One block copy of 3,145,728 bytes; it needs the cloth to have exactly the screen's size and
    // pixel layout, and it erases the previous frame.
    std::memcpy(buffer.pixels, table.cloth.pixels.data(), table.cloth.pixels.size());
    for (int i = 0; i < 150; ++i) {
        EntityTransform t;
        // 22 tiles to a row, edge to edge: the last, i = 149, falls in column 17 of row 6, centred
        // at 774, 620.
        t.view_x = t.x = 60 + (i % 22) * 42;
        t.view_y = t.y = 80 + (i / 22) * 90;
        t.width = 42;
        t.height = 60;
        const ImageRes& image = i % 3 == 0 ? table.shadowed : table.tile;
        BlitImage(buffer, t, image.view(), 0, 0, 42, 60, 1.0, kKeyColour);
    }
    const double angles[] = { 90, 180, 270, 45 };
    for (int i = 0; i < 4; ++i) {
        EntityTransform t;
        t.view_x = t.x = 200 + 200 * i;
        t.view_y = t.y = 384;
        t.width = 236;
        t.height = 61;
        t.angle = angles[i];
        t.flags = i == 3 ? display_flag::kSmooth : 0;
        BlitImage(buffer, t, table.plate.view(), 0, 0, 236, 61, 1.0, kKeyColour);
    }
}

void BM_FullFrame(benchmark::State& state)
{
    Table table;
    for (auto _ : state) {
        DrawTable(table);
        benchmark::ClobberMemory();
    }
    // Thousandths of the frames per second, inverted: 500 frames in 1 second give 0.5, shown as 2
    // ms.
    state.counters["ms/frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_FullFrameQPainter(benchmark::State& state)
{
    Table table;
    // The same pictures as ours: two tiles in three keyed (alpha 0 or 255), the third with a soft
    // shadow.
    std::vector<std::uint32_t> tile = Premultiplied(table.tile), shadowed = Premultiplied(table.shadowed),
                               plate = Premultiplied(table.plate);
    QImage cloth(table.cloth.pixels.data(), kScreenW, kScreenH, QImage::Format_RGB32);
    QImage tile_image(reinterpret_cast<const uchar*>(tile.data()), 42, 60, 42 * 4,
                      QImage::Format_ARGB32_Premultiplied);
    QImage shadowed_image(reinterpret_cast<const uchar*>(shadowed.data()), 42, 60, 42 * 4,
                          QImage::Format_ARGB32_Premultiplied);
    QImage plate_image(reinterpret_cast<const uchar*>(plate.data()), 236, 61, 236 * 4,
                       QImage::Format_ARGB32_Premultiplied);
    QImage screen(kScreenW, kScreenH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Created anew in each pass, so begin and end belong to the measured frame, and end
        // finishes the drawing before the pass is over.
        QPainter painter(&screen);
        painter.drawImage(0, 0, cloth);
        for (int i = 0; i < 150; ++i)
            painter.drawImage(60 + (i % 22) * 42 - 21, 80 + (i / 22) * 90 - 30,
                              i % 3 == 0 ? shadowed_image : tile_image);
        const double angles[] = { 90, 180, 270, 45 };
        for (int i = 0; i < 4; ++i) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, i == 3);
            // The angles are negated to turn the same way as BlitImage; 118 and 30 are half the
            // plate's size, 61 / 2 rounded down.
            painter.setTransform(
                QTransform().translate(200 + 200 * i, 384).rotate(-angles[i]).translate(-118, -30));
            painter.drawImage(0, 0, plate_image);
            painter.resetTransform();
        }
        painter.end();
        benchmark::ClobberMemory();
    }
}
// The painter hands parts of a large drawing to its pool of threads: their time counts too.
BENCHMARK(BM_FullFrameQPainter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
