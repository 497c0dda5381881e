// Decode speed of the picture readers on a 1024x768 picture, beside Qt's QImage::loadFromData and
// libpng's simplified API on the same bytes. Counters: pixels per second.

#include "platform/image/ImageDecoder.h"

#include <QBuffer>
#include <QImage>
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace {

using platform::image::Format;

// The scene, the Targa header and the pixel counter all take the size from these two constants, so
// the three stay in step only while every input is built from them.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A picture with smooth areas, edges and some noise, like game art.
QImage scene(bool alpha)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    // A fixed seed makes each call give the same noise, so the inputs differ in alpha and encoding
    // alone. The unsigned arithmetic wraps by definition.
    std::uint32_t noise = 1;
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The top three noise bits add 0 to 7 to a ramp that ends at 254, so the mask can wrap
            // bright pixels near the right edge: 254 + 7 = 261 becomes 5. The first pixel has
            // noise 1015568748, whose top bits are 1, so its red is 1.
            const int r = (x * 255 / kWidth + static_cast<int>(noise >> 29)) & 255;
            // Squares of 32 pixels alternate between a flat 200 and a vertical ramp, which gives
            // hard edges beside smooth areas.
            const int g = ((y / 32 + x / 32) % 2) ? 200 : (y * 255 / kHeight);
            const int b = (x ^ y) & 255;
            // Alpha steps through 0, 85, 170 and 255 in squares of 64 pixels. At x = 200, y = 70
            // the sum is 3 + 1 = 4, which wraps to 0, so the pixel is transparent.
            const int a = alpha ? ((x / 64 + y / 64) % 4) * 85 : 255;
            row[x] = qRgba(r, g, b, a);
        }
    }
    return image;
}

// Writes through a buffer in memory, so no file is involved, and copies the result into the vector
// type that all the readers here are given. A quality of -1 selects Qt's default.
std::vector<std::uint8_t> encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// An uncompressed 32-bit Targa, bottom-up, as paint programs write it.
std::vector<std::uint8_t> targa(const QImage& image)
{
    // The header is 18 bytes, and those left at zero mean no id text, no colour map and an origin
    // at 0, 0. Type 2 is uncompressed true colour. Sizes are little-endian: 1024 is stored as 0, 4
    // and 768 as 0, 3.
    std::vector<std::uint8_t> file(18, 0);
    file[2] = 2;
    file[12] = kWidth & 0xff;
    file[13] = kWidth >> 8;
    file[14] = kHeight & 0xff;
    file[15] = kHeight >> 8;
    file[16] = 32;
    // Eight alpha bits. The bit for a top-left origin stays clear, so the rows have to follow from
    // the last to the first, as the loop below writes them.
    file[17] = 8;
    for (int y = kHeight - 1; y >= 0; --y) {
        // On a little-endian machine a Format_ARGB32 row lies in memory as blue, green, red,
        // alpha, which is Targa's own order, so rows are copied as they are. The picture must have
        // four bytes per pixel and be kWidth by kHeight.
        const auto* row = image.constScanLine(y);
        file.insert(file.end(), row, row + kWidth * 4);
    }
    return file;
}

struct Inputs
{
    std::vector<std::uint8_t> png_rgba = encode(scene(true), "PNG");
    std::vector<std::uint8_t> png_palette =
        encode(scene(false).convertToFormat(QImage::Format_Indexed8), "PNG");
    std::vector<std::uint8_t> jpeg = encode(scene(false).convertToFormat(QImage::Format_RGB32), "JPG", 90);
    std::vector<std::uint8_t> bmp24 = encode(scene(false).convertToFormat(QImage::Format_RGB888), "BMP");
    std::vector<std::uint8_t> bmp8 = encode(scene(false).convertToFormat(QImage::Format_Indexed8), "BMP");
    std::vector<std::uint8_t> tga32 = targa(scene(true));
};

const Inputs& inputs()
{
    // Built on the first call and kept. The benchmarks call inputs() while passing arguments,
    // before the timed loop starts, so encoding is not measured.
    static const Inputs all;
    return all;
}

void count_pixels(benchmark::State& state)
{
    // The cast comes first so that the whole product is computed as a double. Hundred iterations
    // make 78,643,200 pixels, which kIsRate then divides by the elapsed time.
    state.counters["pixels/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kWidth * kHeight, benchmark::Counter::kIsRate);
}

void ours(benchmark::State& state, const std::vector<std::uint8_t>& bytes, Format format)
{
    for (auto _ : state) {
        // The result lives for one pass, so creating and releasing it are part of the measured
        // time.
        auto result = platform::image::decode(bytes, format);
        if (!result)
            state.SkipWithError(result.reason.c_str());
        benchmark::DoNotOptimize(result);
    }
    count_pixels(state);
}

void qt(benchmark::State& state, const std::vector<std::uint8_t>& bytes, const char* format)
{
    for (auto _ : state) {
        QImage image;
        if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), format))
            state.SkipWithError("Qt could not read the picture");
        benchmark::DoNotOptimize(image);
    }
    count_pixels(state);
}

// libpng's simplified API, straight to BGRA.
void libpng_simplified(benchmark::State& state, const std::vector<std::uint8_t>& bytes)
{
    // Kept across passes: the first resize allocates and later ones find the size unchanged, so
    // this reference hardly pays for its output memory.
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        png_image image;
        // libpng needs the structure cleared and the version set before the first call.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
        // The order matters: the begin call fills in width, height and the file's own format, so
        // BGRA must be set after it, and PNG_IMAGE_SIZE depends on all three. Here it gives 1024 *
        // 768 * 4 = 3,145,728 bytes.
        image.format = PNG_FORMAT_BGRA;
        pixels.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError("libpng could not read the picture");
        benchmark::DoNotOptimize(pixels.data());
    }
    count_pixels(state);
}

void BM_Png_Rgba_Ours(benchmark::State& s)
{
    ours(s, inputs().png_rgba, Format::Png);
}
void BM_Png_Rgba_LibpngSimplified(benchmark::State& s)
{
    libpng_simplified(s, inputs().png_rgba);
}
void BM_Png_Rgba_Qt(benchmark::State& s)
{
    qt(s, inputs().png_rgba, "PNG");
}
void BM_Png_Palette_Ours(benchmark::State& s)
{
    ours(s, inputs().png_palette, Format::Png);
}
void BM_Png_Palette_LibpngSimplified(benchmark::State& s)
{
    libpng_simplified(s, inputs().png_palette);
}
void BM_Png_Palette_Qt(benchmark::State& s)
{
    qt(s, inputs().png_palette, "PNG");
}
void BM_Jpeg_Ours(benchmark::State& s)
{
    ours(s, inputs().jpeg, Format::Jpeg);
}
void BM_Jpeg_Qt(benchmark::State& s)
{
    qt(s, inputs().jpeg, "JPG");
}
void BM_Bmp24_Ours(benchmark::State& s)
{
    ours(s, inputs().bmp24, Format::Bmp);
}
void BM_Bmp24_Qt(benchmark::State& s)
{
    qt(s, inputs().bmp24, "BMP");
}
void BM_Bmp8_Ours(benchmark::State& s)
{
    ours(s, inputs().bmp8, Format::Bmp);
}
void BM_Bmp8_Qt(benchmark::State& s)
{
    qt(s, inputs().bmp8, "BMP");
}
void BM_Tga32_Ours(benchmark::State& s)
{
    ours(s, inputs().tga32, Format::Tga);
}

} // namespace

BENCHMARK(BM_Png_Rgba_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Rgba_LibpngSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Rgba_Qt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Palette_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Palette_LibpngSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Palette_Qt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Qt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp24_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp24_Qt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp8_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp8_Qt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tga32_Ours)->Unit(benchmark::kMillisecond);
