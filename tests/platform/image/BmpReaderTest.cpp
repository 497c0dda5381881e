// Bitmap details the reference tools do not write: RLE4 with deltas, top-down rows, unused alpha
// bytes, short palettes, and malformed headers.

#include "ReferencePictures.h"

#include "platform/image/ImageDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace platform::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as BMP headers store numbers. Indexing is unchecked, so both at and at + 1 must
// already exist in b.
void put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Splits the value into two little-endian halves, low half first: 5000 is 0x1388 and lands as 88
// 13 00 00.
void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, static_cast<std::uint16_t>(v));
    put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// A file with a 40-byte info header: file header (14), info header (40), palette, pixels.
Bytes bitmap(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression,
             const Bytes& palette, const Bytes& pixels, std::uint32_t colours_used = 0)
{
    // Header fields that are not written below stay zero.
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    // Pixels start straight after the palette: with 16 entries of 4 bytes that is 54 + 64 = 118.
    // Tests about a wrong offset overwrite this field afterwards.
    put32(b, 10, static_cast<std::uint32_t>(54 + palette.size()));
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(width));
    // The cast keeps the two's complement bits, so a height of -2 is stored as 0xfffffffe, which a
    // reader sees as a top-down picture.
    put32(b, 22, static_cast<std::uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, bits);
    put32(b, 30, compression);
    // Zero means the full palette for the depth, so a shorter palette needs its count passed here.
    put32(b, 46, colours_used);
    // Grown first and copied after: GCC 12 at -O3 misjudges vector::insert here.
    b.resize(54 + palette.size() + pixels.size());
    std::copy(palette.begin(), palette.end(), b.begin() + 54);
    std::copy(pixels.begin(), pixels.end(), b.begin() + 54 + static_cast<std::ptrdiff_t>(palette.size()));
    // Written last because the size is final only after the resize above.
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

// Builds 4-byte entries, blue, green, red and a zero. The grey level wraps at 256, so entry 1 is
// 16, entry 15 is 240 and entry 16 is 0 again; with 256 entries only the palette's length is
// meaningful.
Bytes grey_palette(int entries)
{
    Bytes p;
    for (int i = 0; i < entries; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 16);
        p.insert(p.end(), { v, v, v, 0 });
    }
    return p;
}

TEST(BmpReader, Rle4RunsAbsoluteRunsAndDeltasLandOnTheirPixels)
{
    // 6x3, rows stored bottom first.
    const Bytes stream = {
        0x04, 0x12,             // bottom row: 1 2 1 2
        0x00, 0x02, 0x01, 0x01, // delta: right 1, up 1 -> x = 5, middle row
        0x01, 0x30,             // 3 at x = 5
        0x00, 0x00,             // end of line
        0x00, 0x03, 0x45, 0x60, // absolute run: 4 5 6 (padded to a word)
        0x00, 0x01,             // end of bitmap
    };
    // Compression 2 is RLE4. A run repeats the two halves of its byte in turn, so 0x04 0x12 gives
    // 1 2 1 2 and leaves x at 4, which is where the delta starts counting.
    const auto result = decode(bitmap(6, 3, 4, 2, grey_palette(16), stream), Format::Bmp);
    ASSERT_TRUE(result) << result.reason;
    // Decoded rows run from the top down with one byte per index, although the stream starts at
    // the bottom. Pixels skipped by the delta or left over at an early end of line or bitmap are
    // index 0.
    const Bytes expected = {
        4, 5, 6, 0, 0, 0, // top row
        0, 0, 0, 0, 0, 3, // middle row
        1, 2, 1, 2, 0, 0, // bottom row
    };
    EXPECT_EQ(result.image->frames.front().pixels, expected);
    EXPECT_EQ(result.image->kind, PixelKind::Indexed8);
}

TEST(BmpReader, TopDownRowsReadLikeFlippedBottomUpRows)
{
    // Two 24-bit pixels take 6 bytes, and BMP rows are padded to a multiple of 4, hence the two
    // zeros. A reader that forgot the padding would start the second row at the wrong byte.
    const Bytes rows = {
        1, 2, 3, 4,  5,  6,  0, 0, // first row in the file, padded to 8 bytes
        7, 8, 9, 10, 11, 12, 0, 0,
    };
    const auto bottom_up = decode(bitmap(2, 2, 24, 0, {}, rows), Format::Bmp);
    const auto top_down = decode(bitmap(2, -2, 24, 0, {}, rows), Format::Bmp);
    // Fatal, because the lines below dereference both images.
    ASSERT_TRUE(bottom_up && top_down);
    // The file's blue, green, red order is kept and an opaque fourth byte is added to each pixel.
    const Bytes first_row_on_top = { 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255 };
    const Bytes first_row_below = { 7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255 };
    EXPECT_EQ(top_down.image->frames.front().pixels, first_row_on_top);
    EXPECT_EQ(bottom_up.image->frames.front().pixels, first_row_below);
}

TEST(BmpReader, The32BitFourthByteIsAlphaOnlyWithAnAlphaMaskThatIsUsed)
{
    // The fourth byte is 0x80 so that a reader copying it would differ from one that fills in 255.
    const Bytes pixel = { 10, 20, 30, 0x80 };
    const auto plain = decode(bitmap(1, 1, 32, 0, {}, pixel), Format::Bmp);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain.image->has_alpha);
    EXPECT_EQ(plain.image->frames.front().pixels, (Bytes { 10, 20, 30, 255 }));

    // Bit fields after a 40-byte header: red, green, blue and (alpha bit fields) alpha masks.
    const Bytes masks = { 0, 0, 0xff, 0, 0, 0xff, 0, 0, 0xff, 0, 0, 0, 0, 0, 0, 0xff };
    // Compression 6 is the bit field variant with a fourth mask for alpha.
    auto with_alpha = bitmap(1, 1, 32, 6, masks, pixel);
    const auto alpha = decode(with_alpha, Format::Bmp);
    ASSERT_TRUE(alpha) << alpha.reason;
    EXPECT_TRUE(alpha.image->has_alpha);
    EXPECT_EQ(alpha.image->frames.front().pixels, (Bytes { 10, 20, 30, 0x80 }));

    // Every alpha byte is 0 here despite the mask. Taken literally the picture would be invisible,
    // so the reader is expected to treat the channel as unused and make the pixels opaque.
    const auto unused = decode(bitmap(2, 1, 32, 6, masks, { 1, 2, 3, 0, 4, 5, 6, 0 }), Format::Bmp);
    ASSERT_TRUE(unused);
    EXPECT_FALSE(unused.image->has_alpha);
    EXPECT_EQ(unused.image->frames.front().pixels, (Bytes { 1, 2, 3, 255, 4, 5, 6, 255 }));
}

TEST(BmpReader, IndicesBeyondAShortPaletteGetEntries)
{
    // Three 8-bit pixels plus one padding byte. The palette has two entries and the header says
    // so, yet the last pixel uses index 200.
    const auto result = decode(bitmap(3, 1, 8, 0, grey_palette(2), { 0, 1, 200, 0 }, 2), Format::Bmp);
    ASSERT_TRUE(result) << result.reason;
    // The palette must grow to the highest index used plus one, 200 + 1, with opaque black in the
    // new entries. Otherwise a lookup through the pixel would run past its end.
    EXPECT_EQ(result.image->palette.size(), 201u);
    EXPECT_EQ(result.image->palette[1], (PaletteEntry { 16, 16, 16, 255 }));
    EXPECT_EQ(result.image->palette[200], (PaletteEntry { 0, 0, 0, 255 }));
    EXPECT_EQ(test::broken_promise(*result.image), "");
}

TEST(BmpReader, MalformedHeadersAreRefused)
{
    // Exactly the pixels of a 2 x 2 picture at 24 bits: two rows of 6 bytes padded to 8. A header
    // case at that size and depth therefore cannot be refused merely for lack of pixel bytes.
    const Bytes good_rows(8 * 2, 0);
    struct Case
    {
        const char* what;
        Bytes file;
    };
    auto offset_beyond = bitmap(2, 2, 24, 0, {}, good_rows);
    // The whole file is 54 + 16 = 70 bytes, so 5000 points far past its end, while the 20 used
    // next falls inside the info header.
    put32(offset_beyond, 10, 5000);
    auto offset_inside = bitmap(2, 2, 24, 0, {}, good_rows);
    put32(offset_inside, 10, 20);
    auto header_size = bitmap(2, 2, 24, 0, {}, good_rows);
    // Only 56 bytes follow the 14-byte file header, so an info header of 200 cannot fit.
    put32(header_size, 14, 200);
    auto planes = bitmap(2, 2, 24, 0, {}, good_rows);
    put16(planes, 26, 2);
    // INT32_MIN deserves its own case: it has no positive counterpart in 32 bits, so turning a
    // top-down height positive by plain negation would overflow.
    const Case cases[] = {
        { "truncated rows", bitmap(2, 2, 24, 0, {}, Bytes(9, 0)) },
        { "zero width", bitmap(0, 2, 24, 0, {}, good_rows) },
        { "zero height", bitmap(2, 0, 24, 0, {}, good_rows) },
        { "most negative height", bitmap(2, INT32_MIN, 24, 0, {}, good_rows) },
        { "negative width", bitmap(-2, 2, 24, 0, {}, good_rows) },
        { "huge", bitmap(60000, 60000, 24, 0, {}, good_rows) },
        { "64 Mpixel with a few bytes", bitmap(8192, 8192, 24, 0, {}, good_rows) },
        { "depth 7", bitmap(2, 2, 7, 0, {}, good_rows) },
        { "depth 64", bitmap(2, 2, 64, 0, {}, good_rows) },
        { "RLE8 at depth 4", bitmap(2, 2, 4, 1, grey_palette(16), good_rows) },
        { "bit fields at depth 24", bitmap(2, 2, 24, 3, {}, good_rows) },
        { "JPEG inside", bitmap(2, 2, 24, 4, {}, good_rows) },
        { "RLE stored top-down", bitmap(2, -2, 8, 1, grey_palette(256), { 0, 1 }) },
        { "palette of 1000 entries", bitmap(2, 2, 8, 0, grey_palette(16), good_rows, 1000) },
        { "palette beyond the file", bitmap(2, 2, 8, 0, {}, {}, 256) },
        { "pixel offset beyond the file", offset_beyond },
        { "pixel offset inside the headers", offset_inside },
        { "header size 200", header_size },
        { "two planes", planes },
        { "only the signature", Bytes { 'B', 'M' } },
        { "not a bitmap", Bytes(60, 'x') },
    };
    for (const auto& c : cases) {
        const auto result = decode(c.file, Format::Bmp);
        EXPECT_FALSE(result) << c.what;
        EXPECT_FALSE(result.reason.empty()) << c.what;
    }
}

} // namespace
} // namespace platform::image
