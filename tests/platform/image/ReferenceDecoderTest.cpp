// Our decoders against pictures written and decoded by reference tools nobody here wrote.

#include "ReferencePictures.h"

#include "platform/image/ImageDecoder.h"

#include <gtest/gtest.h>

namespace platform::image::test {
namespace {

// What decode must produce for one reference picture: besides matching colours, the exact pixel
// layout and alpha flag are part of the expectation.
struct ReferenceCase
{
    const char* name;
    Format format;
    PixelKind kind;
    bool has_alpha;
    int tolerance; // per channel: JPEG's rounding, and 16 or 5-bit samples reduced to 8 bits
    // Compare colours multiplied by alpha: libtiff hands out premultiplied colours, which lose
    // precision where alpha is low.
    bool premultiplied = false;
};

// Lets GoogleTest print the case name for a parameter instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const ReferenceCase& c)
{
    return out << c.name;
}

// Works in place on four-byte pixels and leaves alpha alone. Adding 127 rounds to nearest: 200 at
// alpha 128 gives (25600 + 127) / 255 = 100. Alpha 255 changes nothing and alpha 0 gives 0. At
// alpha 2 both 100 and 150 become 1, which is the loss of precision the comparison has to allow
// for.
void premultiply(std::vector<std::uint8_t>& rgba)
{
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] * rgba[i + 3] + 127) / 255);
    }
}

class ReferenceDecoderTest : public ::testing::TestWithParam<ReferenceCase>
{
};

// Runs one picture through the whole chain: the tools write the file and its expected pixels,
// decode reads the file, and each frame is compared as RGBA. Checks that later lines depend on are
// fatal; the others let the remaining differences be reported too.
TEST_P(ReferenceDecoderTest, PixelsMatchTheReferenceDecoder)
{
    const ReferenceCase& c = GetParam();
    TempDir directory;
    const ReferencePicture reference = make_reference(c.name, directory);
    // Empty when the tools failed; make_reference has already reported the cause.
    ASSERT_FALSE(reference.file.empty());

    const DecodeResult result = decode(reference.file, c.format);
    ASSERT_TRUE(result) << result.reason;
    // Refers into result, which therefore has to live until the comparisons are done.
    const DecodedImage& picture = *result.image;
    EXPECT_EQ(broken_promise(picture), "");
    EXPECT_EQ(picture.width, reference.width);
    EXPECT_EQ(picture.height, reference.height);
    // Fatal because the loop below cuts one slice out of the reference for each decoded frame;
    // with more frames than the reference has, it would read past the end.
    ASSERT_EQ(picture.frames.size(), reference.frames);
    EXPECT_EQ(picture.kind, c.kind);
    EXPECT_EQ(picture.has_alpha, c.has_alpha);
    // The reference always has four bytes per pixel, whatever the kind of the decoded picture.
    // Widening the first factor makes the whole product use std::size_t.
    const std::size_t frame_bytes = std::size_t { reference.width } * reference.height * 4;
    ASSERT_EQ(reference.rgba.size(), frame_bytes * reference.frames);
    for (std::size_t f = 0; f < picture.frames.size(); ++f) {
        // Frames lie one after another without gaps: at 10 x 10 pixels, frame 1 covers bytes 400
        // to 799.
        const std::vector<std::uint8_t> expected(reference.rgba.begin() + std::ptrdiff_t(f * frame_bytes),
                                                 reference.rgba.begin() +
                                                     std::ptrdiff_t((f + 1) * frame_bytes));
        auto ours = to_rgba(picture, f);
        auto theirs = expected;
        if (c.premultiplied) {
            // Both sides have to go through the same rounding. Multiplying only one would compare
            // plain colours with premultiplied ones.
            premultiply(ours);
            premultiply(theirs);
        }
        EXPECT_EQ(compare_rgba(ours, theirs, picture.width, c.tolerance), "") << "frame " << f;
    }
}

// Indexed8 is one byte per pixel looked up in the picture's palette; Bgra32 is four bytes per
// pixel, blue first, with no palette. The short names keep each table row on one line.
constexpr auto I = PixelKind::Indexed8;
constexpr auto B = PixelKind::Bgra32;

// Depths up to 8 bits stay indexed, compressed or not, and deeper ones become Bgra32. The 16-bit
// rows allow a difference of 1 because 5-bit samples can be widened in more than one way: 3 of 31
// is 24.7 and rounds to 25, while repeating its bits gives 24.
INSTANTIATE_TEST_SUITE_P(Bmp, ReferenceDecoderTest,
                         ::testing::Values(ReferenceCase { "bmp1", Format::Bmp, I, false, 0 },
                                           ReferenceCase { "bmp4", Format::Bmp, I, false, 0 },
                                           ReferenceCase { "bmp8", Format::Bmp, I, false, 0 },
                                           ReferenceCase { "bmp8_rle", Format::Bmp, I, false, 0 },
                                           ReferenceCase { "bmp16_565", Format::Bmp, B, false, 1 },
                                           ReferenceCase { "bmp16_555", Format::Bmp, B, false, 1 },
                                           ReferenceCase { "bmp24", Format::Bmp, B, false, 0 },
                                           ReferenceCase { "bmp32_alpha", Format::Bmp, B, true, 0 }),
                         [](const auto& info) { return std::string(info.param.name); });

// An indexed picture can mark transparent pixels by transparent_index alone, so has_alpha stays
// false for the indexed rows. gif_offsets is the one expected as Bgra32 with alpha.
INSTANTIATE_TEST_SUITE_P(Gif, ReferenceDecoderTest,
                         ::testing::Values(ReferenceCase { "gif_transparent", Format::Gif, I, false, 0 },
                                           ReferenceCase { "gif_frames", Format::Gif, I, false, 0 },
                                           ReferenceCase { "gif_offsets", Format::Gif, B, true, 0 },
                                           ReferenceCase { "gif_interlaced", Format::Gif, I, false, 0 }),
                         [](const auto& info) { return std::string(info.param.name); });

// JPEG decoders may round differently in the inverse transform and the colour conversion, so exact
// equality is not asked for; the CMYK picture gets one step more. Grey comes out indexed, with its
// levels in the palette.
INSTANTIATE_TEST_SUITE_P(Jpeg, ReferenceDecoderTest,
                         ::testing::Values(ReferenceCase { "jpeg_progressive", Format::Jpeg, B, false, 2 },
                                           ReferenceCase { "jpeg_gray", Format::Jpeg, I, false, 2 },
                                           ReferenceCase { "jpeg_cmyk", Format::Jpeg, B, false, 3 }),
                         [](const auto& info) { return std::string(info.param.name); });

// Grey stays indexed even from 16 bits, where a difference of 1 is allowed: 0x12f0 is 18 when only
// the high byte is kept but 19 when rounded. An alpha channel turns grey into Bgra32. A palette
// with alpha stays indexed and gets a separate alpha plane, while png_rgb_trns has no palette
// index to mark and so needs real alpha.
INSTANTIATE_TEST_SUITE_P(Png, ReferenceDecoderTest,
                         ::testing::Values(ReferenceCase { "png_gray1", Format::Png, I, false, 0 },
                                           ReferenceCase { "png_gray2", Format::Png, I, false, 0 },
                                           ReferenceCase { "png_gray4", Format::Png, I, false, 0 },
                                           ReferenceCase { "png_gray8", Format::Png, I, false, 0 },
                                           ReferenceCase { "png_gray8_trns", Format::Png, I, false, 0 },
                                           ReferenceCase { "png_gray16", Format::Png, I, false, 1 },
                                           ReferenceCase { "png_gray_alpha", Format::Png, B, true, 0 },
                                           ReferenceCase { "png_palette", Format::Png, I, false, 0 },
                                           ReferenceCase { "png_palette4", Format::Png, I, false, 0 },
                                           ReferenceCase { "png_palette_trns", Format::Png, I, false, 0 },
                                           ReferenceCase { "png_palette_alpha", Format::Png, I, true, 0 },
                                           ReferenceCase { "png_rgb", Format::Png, B, false, 0 },
                                           ReferenceCase { "png_rgb_trns", Format::Png, B, true, 0 },
                                           ReferenceCase { "png_rgb16", Format::Png, B, false, 1 },
                                           ReferenceCase { "png_rgba", Format::Png, B, true, 0 },
                                           ReferenceCase { "png_rgba16", Format::Png, B, true, 1 },
                                           ReferenceCase { "png_interlaced", Format::Png, B, true, 0 }),
                         [](const auto& info) { return std::string(info.param.name); });

// tiff_alpha is the only row compared premultiplied, and multiplying both sides is also why it
// allows a difference of 1. The two paged files check that every page arrives as a frame, in
// order.
INSTANTIATE_TEST_SUITE_P(Tiff, ReferenceDecoderTest,
                         ::testing::Values(ReferenceCase { "tiff_pages", Format::Tiff, B, false, 0 },
                                           ReferenceCase { "tiff_alpha", Format::Tiff, B, true, 1, true },
                                           ReferenceCase { "tiff_palette", Format::Tiff, I, false, 0 },
                                           ReferenceCase { "tiff_palette_pages", Format::Tiff, I, false, 0 },
                                           ReferenceCase { "tiff_gray", Format::Tiff, I, false, 0 },
                                           ReferenceCase { "tiff_mono", Format::Tiff, I, false, 0 }),
                         [](const auto& info) { return std::string(info.param.name); });

// Colour-mapped and plain grey pictures stay indexed, but grey with alpha is expected as Bgra32,
// not as indices with an alpha plane. tga16 has 5-bit samples, hence its tolerance.
INSTANTIATE_TEST_SUITE_P(Tga, ReferenceDecoderTest,
                         ::testing::Values(ReferenceCase { "tga24", Format::Tga, B, false, 0 },
                                           ReferenceCase { "tga32_rle", Format::Tga, B, true, 0 },
                                           ReferenceCase { "tga8_mapped", Format::Tga, I, false, 0 },
                                           ReferenceCase { "tga8_mapped_rle_top", Format::Tga, I, false, 0 },
                                           ReferenceCase { "tga_gray", Format::Tga, I, false, 0 },
                                           ReferenceCase { "tga_gray_alpha", Format::Tga, B, true, 0 },
                                           ReferenceCase { "tga16", Format::Tga, B, false, 1 }),
                         [](const auto& info) { return std::string(info.param.name); });

// Each icon reports alpha, the palette one included: it keeps its indices and carries alpha in the
// frame's separate plane.
INSTANTIATE_TEST_SUITE_P(Ico, ReferenceDecoderTest,
                         ::testing::Values(ReferenceCase { "ico_png", Format::Ico, B, true, 0 },
                                           ReferenceCase { "ico_bmp", Format::Ico, B, true, 0 },
                                           ReferenceCase { "ico_palette", Format::Ico, I, true, 0 }),
                         [](const auto& info) { return std::string(info.param.name); });

// None of these has alpha. Only pcx24 leaves the indexed layout, as its 24-bit colours need no
// palette.
INSTANTIATE_TEST_SUITE_P(Others, ReferenceDecoderTest,
                         ::testing::Values(ReferenceCase { "wbmp", Format::Wbmp, I, false, 0 },
                                           ReferenceCase { "pcx1", Format::Pcx, I, false, 0 },
                                           ReferenceCase { "pcx8", Format::Pcx, I, false, 0 },
                                           ReferenceCase { "pcx24", Format::Pcx, B, false, 0 }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace platform::image::test
