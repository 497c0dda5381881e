// Golden bytes for layouts the reference tools do not write: Targa origins and attribute bits,
// four-plane PCX, wireless bitmap headers.

#include "ReferencePictures.h"

#include "platform/image/ImageDecoder.h"

#include <gtest/gtest.h>

namespace platform::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes targa_header(std::uint8_t type, std::uint8_t width, std::uint8_t height, std::uint8_t depth,
                   std::uint8_t descriptor)
{
    Bytes h(18, 0);
    h[2] = type;
    h[12] = width;
    h[14] = height;
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

TEST(TgaReader, RightToLeftTopDownPixelsAreMirrored)
{
    Bytes file = targa_header(2, 2, 2, 24, 0x30);
    file.insert(file.end(), { 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4 });
    const auto result = decode(file, Format::Tga);
    ASSERT_TRUE(result) << result.reason;
    const Bytes expected = { 2, 2, 2, 255, 1, 1, 1, 255, 4, 4, 4, 255, 3, 3, 3, 255 };
    EXPECT_EQ(result.image->frames.front().pixels, expected);
}

TEST(TgaReader, SixteenBitAttributeBitIsAlphaWhenTheDescriptorCountsIt)
{
    Bytes file = targa_header(2, 2, 1, 16, 0x21);
    file.insert(file.end(), { 0x00, 0xfc, 0x1f, 0x00 }); // opaque red, transparent blue
    const auto with_alpha = decode(file, Format::Tga);
    ASSERT_TRUE(with_alpha) << with_alpha.reason;
    EXPECT_TRUE(with_alpha.image->has_alpha);
    EXPECT_EQ(with_alpha.image->frames.front().pixels, (Bytes { 0, 0, 255, 255, 255, 0, 0, 0 }));

    file[17] = 0x20; // no alpha bits: the attribute bit means nothing
    const auto without = decode(file, Format::Tga);
    ASSERT_TRUE(without);
    EXPECT_FALSE(without.image->has_alpha);
    EXPECT_EQ(without.image->frames.front().pixels, (Bytes { 0, 0, 255, 255, 255, 0, 0, 255 }));
}

TEST(PcxReader, FourPlanesOfOneBitMakeSixteenColourIndices)
{
    Bytes file(128, 0);
    file[0] = 10;
    file[1] = 5;
    file[2] = 1;
    file[3] = 1;  // bits per plane
    file[8] = 7;  // x max
    file[65] = 4; // planes
    file[66] = 1; // bytes per plane line
    for (int i = 0; i < 16; ++i)
        file[16 + i * 3] = static_cast<std::uint8_t>(i * 10); // red of entry i
    file.insert(file.end(), { 0xaa, 0xc1, 0xcc, 0xc1, 0xf0, 0x00 });
    const auto result = decode(file, Format::Pcx);
    ASSERT_TRUE(result) << result.reason;
    EXPECT_EQ(result.image->frames.front().pixels, (Bytes { 7, 6, 5, 4, 3, 2, 1, 0 }));
    EXPECT_EQ(result.image->palette[7].red, 70);
    EXPECT_EQ(test::broken_promise(*result.image), "");
}

TEST(WbmpReader, BitsAreWhiteOnBlackRowsPaddedToBytes)
{
    const Bytes file = { 0, 0, 3, 2, 0b10100000, 0b01000000 };
    const auto result = decode(file, Format::Wbmp);
    ASSERT_TRUE(result) << result.reason;
    EXPECT_EQ(result.image->frames.front().pixels, (Bytes { 1, 0, 1, 0, 1, 0 }));
    EXPECT_EQ(result.image->palette[1], (PaletteEntry { 255, 255, 255, 255 }));

    const Bytes refused[] = {
        { 1, 0, 3, 2, 0, 0 },                   // type 1
        { 0, 0x80, 3, 2, 0, 0 },                // extension headers
        { 0, 0, 3, 2, 0b10100000 },             // a row short
        { 0, 0, 0x8f, 0xff, 0xff, 0xff, 0x7f }, // a width beyond 32 bits
        { 0, 0, 0, 2 },                         // zero width
    };
    for (const auto& bytes : refused)
        EXPECT_FALSE(decode(bytes, Format::Wbmp));
}

} // namespace
} // namespace platform::image
