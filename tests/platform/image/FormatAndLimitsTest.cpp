/*
 * Pins down the small contracts around the decoders: which extensions map to a format, which
 * numbers the formats have, how refusals are reported and where the size limits lie. Most checks
 * are tables whose rows sit on both sides of a boundary, so a shifted limit or a looser comparison
 * fails on a named row. An empty string from check_picture_size means the size is allowed, and any
 * text is the reason for refusal.
 */
#include "platform/image/DecodeLimits.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/ImageFormat.h"

#include <gtest/gtest.h>

#include <utility>

namespace platform::image {
namespace {

TEST(ImageFormat, ExtensionsAreComparedExactlyInLowerCase)
{
    // The near misses matter as much as the matches: another case, a missing dot, a trailing space
    // and the longer spellings .jpeg and .tiff all give nullopt.
    const std::pair<const char*, std::optional<Format>> cases[] = {
        { ".bmp", Format::Bmp },   { ".gif", Format::Gif },  { ".jpg", Format::Jpeg },
        { ".png", Format::Png },   { ".ico", Format::Ico },  { ".tif", Format::Tiff },
        { ".tga", Format::Tga },   { ".pcx", Format::Pcx },  { ".wbmp", Format::Wbmp },
        { ".wmf", Format::Wmf },   { ".mng", Format::Mng },  { ".jpeg", std::nullopt },
        { ".tiff", std::nullopt }, { ".PNG", std::nullopt }, { "png", std::nullopt },
        { "", std::nullopt },      { ".pps", std::nullopt }, { ".png ", std::nullopt },
    };
    for (const auto& [extension, format] : cases)
        EXPECT_EQ(format_from_extension(extension), format) << '"' << extension << '"';
}

// Inserting or reordering enumerators without fixed values would shift these numbers and show up
// here.
TEST(ImageFormat, NumbersAreTheResourceFilesFormatCodes)
{
    EXPECT_EQ(static_cast<int>(Format::Bmp), 1);
    EXPECT_EQ(static_cast<int>(Format::Tga), 7);
    EXPECT_EQ(static_cast<int>(Format::Wbmp), 9);
    EXPECT_EQ(static_cast<int>(Format::Mng), 17);
}

TEST(ImageDecoder, FormatsWithoutADecoderAndEmptyInputAreRefusedWithAReason)
{
    const std::uint8_t bytes[] = { 0xd7, 0xcd, 0xc6, 0x9a, 0, 0 };
    for (const Format format : { Format::Wmf, Format::Mng }) {
        const auto result = decode(bytes, format);
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.reason.empty());
    }
    const auto empty = decode({}, Format::Png);
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty.reason.empty());
}

TEST(DecodeLimits, SizesAreCheckedWithoutOverflow)
{
    // Default limits, which the rows below probe. The pixel total counts all frames: 8192 x 8192
    // and 4096 x 4096 x 4 both make 67,108,864 and pass, while one more frame of either fails.
    // Sides and frames each stop at 65535, and a zero in any place is refused.
    const DecodeLimits standard;
    struct Case
    {
        std::uint64_t width, height, frames;
        bool allowed;
    };
    const Case cases[] = {
        { 1, 1, 1, true },       { 8192, 8192, 1, true },  { 8192, 8192, 2, false },
        { 4096, 4096, 4, true }, { 4096, 4096, 5, false }, { 0, 5, 1, false },
        { 5, 0, 1, false },      { 5, 5, 0, false },       { 65535, 1, 1, true },
        { 65536, 1, 1, false },  { 1, 65536, 1, false },   { 65535, 65535, 1, false },
        { 1, 1, 65535, true },   { 1, 1, 65536, false },   { 1, 1, UINT64_MAX, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check_picture_size(c.width, c.height, c.frames, standard).empty(), c.allowed)
            << c.width << "x" << c.height << "x" << c.frames;
    }
    // With the side and frame limits lifted, the product of three 32-bit values still does not wrap.
    const DecodeLimits open { UINT64_MAX, UINT32_MAX, UINT32_MAX };
    // In 64 bits this product would wrap to 3 * 2^32 - 1 and look acceptable.
    EXPECT_FALSE(check_picture_size(UINT32_MAX, UINT32_MAX, UINT32_MAX, open).empty());
    // (2^32 - 1)^2 is 2^64 - 2^33 + 1 and still fits in 64 bits, so one frame passes; doubling it
    // in the next check does not fit.
    EXPECT_TRUE(check_picture_size(UINT32_MAX, UINT32_MAX, 1, open).empty());
    EXPECT_FALSE(check_picture_size(UINT32_MAX, UINT32_MAX, 2, open).empty());
}

} // namespace
} // namespace platform::image
