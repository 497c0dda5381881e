// Every vector width of the row kernels against the per-pixel loops, their twins: random pictures
// with clear, opaque and partly clear pixels over random destinations, at odd sizes, cut by a
// clip, unrotated and at many angles, for every loop that runs on the kernels.

#include "engine/pixels/PixelLoops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace engine;

namespace {

class Random
{
public:
    explicit Random(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return (m_state >> 8) ^ (m_state << 13);
    }
    // A pixel whose alpha is 0, 255 or anything, in about equal shares.
    std::uint32_t pixel()
    {
        const std::uint32_t v = next();
        const std::uint32_t kind = v % 3;
        const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : (v >> 4) & 255;
        return (alpha << 24) | (next() & 0x00FFFFFFu);
    }

private:
    std::uint32_t m_state;
};

struct KernelScene
{
    int width { 48 };
    int height { 40 };
    std::vector<std::uint32_t> target;
    std::vector<std::uint8_t> source; // a picture larger than the drawn rectangle
    int stride { 0 };
    int rows { 0 };
    int bpp { 4 };
    std::vector<std::uint32_t> palette;
};

using Loop = std::function<void(const LoopTarget&, const LoopSource&, const LoopStyle&)>;

struct Case
{
    const char* name;
    int bpp;
    Loop loop;
    bool rotated;
};

// A picture of `stride` × (h + extra_rows) pixels.
KernelScene MakeKernelScene(Random& random, int bpp, int h, int stride, int extra_rows = 3)
{
    KernelScene scene;
    scene.bpp = bpp;
    scene.stride = stride;
    scene.rows = h + extra_rows;
    scene.target.resize(static_cast<std::size_t>(scene.width) * scene.height);
    for (auto& p : scene.target)
        p = random.pixel();
    scene.source.resize(static_cast<std::size_t>(scene.stride) * scene.rows * bpp);
    for (std::size_t i = 0; i < scene.source.size(); i += static_cast<std::size_t>(bpp)) {
        const std::uint32_t p = random.pixel();
        if (bpp == 4) {
            std::memcpy(&scene.source[i], &p, 4);
        } else {
            scene.source[i] = static_cast<std::uint8_t>(random.next() % 7 == 0 ? 3 : p); // index 3 is clear
            if (bpp == 2)
                scene.source[i + 1] = static_cast<std::uint8_t>(p >> 24);
        }
    }
    scene.palette.resize(256);
    for (auto& entry : scene.palette)
        entry = 0xFF000000u | (random.next() & 0x00FFFFFFu);
    return scene;
}

// Draws the source rectangle at (2, 1) of the scene's picture, or with `whole` the whole picture.
std::vector<std::uint32_t> Draw(const KernelScene& scene, const Case& c, int w, int h, const Rect& clip,
                                double angle, double alpha, ColourRef back, int bits, bool whole = false)
{
    std::vector<std::uint32_t> target = scene.target;
    LoopTarget t { target.data(), scene.width, scene.height, clip, 3, 2 };
    LoopSource s { scene.source.data(), scene.stride, scene.rows, whole ? 0 : 2, whole ? 0 : 1, w, h };
    LoopStyle style { angle, alpha, back, 3, scene.palette.data(), bits };
    c.loop(t, s, style);
    return target;
}

// The vector widths of the row kernels this processor runs.
std::vector<int> VectorWidthsHere()
{
    std::vector<int> widths;
    for (int bits : { 128, 256, 512 })
        if (bits <= WidestVectorBits())
            widths.push_back(bits);
    return widths;
}

} // namespace

TEST(PixelKernels, EveryVectorWidthDrawsWhatThePerPixelLoopsDraw)
{
    const std::vector<int> widths = VectorWidthsHere();
    if (widths.empty())
        GTEST_SKIP() << "no vector kernels on this processor";
    const Case cases[] = {
        { "keyed", 4, BlitKeyed32, false },
        { "alpha", 4, BlitAlpha32, false },
        { "keyed rotated", 4, BlitKeyedRotated32, true },
        { "alpha rotated", 4, BlitAlphaRotated32, true },
        { "smooth", 4, BlitSmooth32, true },
        { "invert", 4, BlitInvert32, true },
        { "palette rotated", 1, BlitPaletteRotated, true },
        { "palette smooth", 1, BlitPaletteSmooth, true },
        { "palette alpha rotated", 2, BlitPaletteAlphaRotated, true },
        { "palette alpha smooth", 2, BlitPaletteAlphaSmooth, true },
    };
    // Source rows a little longer than the picture, and once longer than 16-bit row offsets reach.
    struct Size
    {
        int w, h, stride;
    };
    const Size sizes[] = { { 37, 13, 42 }, { 5, 3, 10 },   { 1, 7, 6 },
                           { 33, 24, 38 }, { 17, 17, 22 }, { 9, 4, 1 << 15 } };
    const Rect clips[] = { { 0, 0, 48, 40 }, { 7, 5, 40, 31 } };
    // Square angles (a cosine or sine of 0 makes a coordinate constant along the row), near-square
    // ones (a step of one 1024th: the stretch moves by hundreds of columns a row), and the rest.
    const double angles[] = { 0, 0.1, 1.5, 30, 45, 89.9, 90, 137.2, 180, 270, 333.3 };
    const double alphas[] = { 1.0, 0.6 };
    const ColourRef backs[] = { kKeyColour, 0x204080 };
    Random random(4242);
    for (const Case& c : cases) {
        for (auto [w, h, stride] : sizes) {
            const KernelScene scene = MakeKernelScene(random, c.bpp, h, stride);
            for (const Rect& clip : clips)
                for (double alpha : alphas)
                    for (ColourRef back : backs)
                        for (double angle : c.rotated
                                                ? std::vector<double>(std::begin(angles), std::end(angles))
                                                : std::vector<double> { 0.0 }) {
                            const auto expected = Draw(scene, c, w, h, clip, angle, alpha, back, 0);
                            for (int bits : widths)
                                ASSERT_EQ(Draw(scene, c, w, h, clip, angle, alpha, back, bits), expected)
                                    << c.name << " " << w << "x" << h << " at " << angle << " alpha " << alpha
                                    << " back " << back << " clip " << clip.left << " with " << bits
                                    << " bits";
                        }
        }
    }
}

TEST(PixelKernels, SmoothRowsOfAWholePictureDrawWhatThePerPixelLoopDraws)
{
    // The picture's buffer ends with its last row, so that a read past its last column or row
    // (by a block on the picture's border, or by the lanes past a row's end) leaves the buffer.
    const std::vector<int> widths = VectorWidthsHere();
    if (widths.empty())
        GTEST_SKIP() << "no vector kernels on this processor";
    const Case smooth { "smooth", 4, BlitSmooth32, true };
    struct Size
    {
        int w, h;
    };
    const Size sizes[] = { { 37, 13 }, { 17, 17 }, { 2, 9 }, { 9, 2 }, { 24, 16 } };
    const Rect everything { 0, 0, 48, 40 };
    Random random(77);
    for (auto [w, h] : sizes) {
        const KernelScene scene = MakeKernelScene(random, 4, h, w, 0);
        for (double angle : { 0.1, 30.0, 90.0, 137.2, 180.0, 270.0, 333.3 })
            for (double alpha : { 1.0, 0.6 }) {
                const auto expected =
                    Draw(scene, smooth, w, h, everything, angle, alpha, kKeyColour, 0, true);
                for (int bits : widths)
                    ASSERT_EQ(Draw(scene, smooth, w, h, everything, angle, alpha, kKeyColour, bits, true),
                              expected)
                        << w << "x" << h << " at " << angle << " alpha " << alpha << " with " << bits
                        << " bits";
            }
    }
}
