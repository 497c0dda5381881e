// Malformed pictures: every reader, on truncated and corrupted copies of real files and on files
// whose sizes were enlarged, refuses or decodes within the bytes given, never crashing and never
// handing out a picture that breaks its promises.

#include "ReferencePictures.h"

#include "platform/image/ImageDecoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <map>

namespace platform::image::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The name selects the picture that make_reference produces and also becomes the test's name, so
// it must be unique within the suite and use only letters, digits and underscores.
struct DamageCase
{
    const char* name;
    Format format;
};

// GoogleTest finds this overload and prints the case name for a parameter instead of its raw
// bytes.
std::ostream& operator<<(std::ostream& out, const DamageCase& c)
{
    return out << c.name;
}

// Accepts either outcome, since damage to a pixel byte can leave a perfectly readable file. What
// is not accepted is a refusal without a reason or a picture that fails broken_promise. The text
// in what identifies the damage when a check fails.
void expect_safe(std::span<const std::uint8_t> bytes, Format format, const std::string& what)
{
    const auto result = decode(bytes, format);
    if (result) {
        EXPECT_EQ(broken_promise(*result.image), "") << what;
    } else {
        EXPECT_FALSE(result.reason.empty()) << what;
    }
}

class DamagedFileTest : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(DamagedFileTest, TruncatedAndCorruptedCopiesAreSafe)
{
    TempDir directory;
    const auto reference = make_reference(GetParam().name, directory);
    const Bytes& file = reference.file;
    // make_reference returns an empty file when the tools fail, and the modulo by file.size()
    // below would then divide by zero.
    ASSERT_FALSE(file.empty());
    const Format format = GetParam().format;
    // Spreads roughly 800 prefixes over a large file: 8000 bytes give a step of 10. Files under
    // 800 bytes would give 0 and loop forever, so the step is at least 1.
    const std::size_t step = std::max<std::size_t>(1, file.size() / 800);
    // Starts at length 0, so empty input is covered for each reader too.
    for (std::size_t length = 0; length < file.size(); length += step)
        expect_safe(std::span(file.data(), length), format, "length " + std::to_string(length));
    // The steps above can jump over the last bytes, where end markers and trailing data sit, so
    // the final 31 cut positions are tried one by one.
    for (std::size_t cut = 1; cut < 32 && cut < file.size(); ++cut)
        expect_safe(std::span(file.data(), file.size() - cut), format, "cut " + std::to_string(cut));

    // A fixed seed makes the damage identical on every run, so a failing position can be
    // reproduced.
    std::uint32_t seed = 12345;
    const auto next = [&] {
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. Its lowest bits
        // repeat after very few steps, so they are shifted out before use.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < 400; ++i) {
        // A fresh copy each time keeps the damage to one byte; it does not add up over the rounds.
        Bytes copy = file;
        // Mostly in the headers, where sizes and offsets live.
        const std::size_t at =
            (i % 2 == 0 ? next() % std::min<std::size_t>(file.size(), 160) : next() % file.size());
        static constexpr std::uint8_t kValues[] = { 0x00, 0xff, 0x7f, 0x80, 0x01 };
        // Every third round flips a single bit, which surely changes the byte; the others store an
        // extreme value that may equal the old one. As 2 and 3 share no factor, both kinds of
        // damage reach both regions: round 0 flips a bit near the start, round 3 anywhere.
        copy[at] =
            (i % 3 == 0) ? static_cast<std::uint8_t>(copy[at] ^ (1u << (next() % 8))) : kValues[next() % 5];
        expect_safe(copy, format, "byte " + std::to_string(at) + " := " + std::to_string(copy[at]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, DamagedFileTest,
    ::testing::Values(
        DamageCase { "bmp4", Format::Bmp }, DamageCase { "bmp8_rle", Format::Bmp },
        DamageCase { "bmp32_alpha", Format::Bmp }, DamageCase { "gif_offsets", Format::Gif },
        DamageCase { "gif_interlaced", Format::Gif }, DamageCase { "jpeg_progressive", Format::Jpeg },
        DamageCase { "png_palette_alpha", Format::Png }, DamageCase { "png_interlaced", Format::Png },
        DamageCase { "tiff_pages", Format::Tiff }, DamageCase { "tiff_palette_pages", Format::Tiff },
        DamageCase { "tiff_mono", Format::Tiff }, DamageCase { "tga32_rle", Format::Tga },
        DamageCase { "tga8_mapped_rle_top", Format::Tga }, DamageCase { "ico_bmp", Format::Ico },
        DamageCase { "ico_png", Format::Ico }, DamageCase { "wbmp", Format::Wbmp },
        DamageCase { "pcx8", Format::Pcx }, DamageCase { "pcx1", Format::Pcx }),
    [](const auto& info) { return std::string(info.param.name); });

// Stores the low size bytes, lowest first: 65000 is 0xfde8 and becomes e8 fd 00 00 with size 4.
// The size must not exceed 4, the width of the value. at() throws on a position outside the file,
// so a reference that is too short fails the test instead of being written past its end.
void put_le(Bytes& b, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

// The same with the highest byte first, for PNG and JPEG: 48 with size 2 becomes 00 30.
void put_be(Bytes& b, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
}

// The first chunk's type is at 12 and its 13 data bytes start at 16 with width and height. Its
// checksum covers type and data, 4 + 13 = 17 bytes, and is stored at 29. It has to be computed
// after both sizes are written, or the file could be refused for a bad checksum and the size would
// go untested.
void set_png_size(Bytes& png, std::uint32_t width, std::uint32_t height)
{
    put_be(png, 16, width, 4);
    put_be(png, 20, height, 4);
    put_be(png, 29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)), 4);
}

void set_jpeg_size(Bytes& jpeg, std::uint16_t width, std::uint16_t height)
{
    // Starts behind the two-byte start marker and stops early enough that the last byte written, i
    // + 8, lies inside the file.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        // Looks for the frame header of a baseline (c0) or progressive (c2) JPEG. Behind the
        // marker come a two-byte length and one byte of precision, so height is at i + 5 and
        // width, which comes second, at i + 7.
        if (jpeg[i] == 0xff && (jpeg[i + 1] == 0xc0 || jpeg[i + 1] == 0xc2)) {
            put_be(jpeg, i + 5, height, 2);
            put_be(jpeg, i + 7, width, 2);
            return;
        }
    }
    ADD_FAILURE() << "no frame header";
}

// Sets a tag of the first directory of a little-endian TIFF to a value that fits its field.
void set_tiff_tag(Bytes& tiff, std::uint16_t tag, std::uint32_t value)
{
    // Bytes 4 to 7 hold the offset of the first directory. The top byte is widened before its
    // shift because shifting it by 24 as an int could reach the sign bit.
    const std::size_t ifd = tiff[4] | (tiff[5] << 8) | (tiff[6] << 16) | (std::size_t { tiff[7] } << 24);
    const std::size_t count = tiff.at(ifd) | (tiff.at(ifd + 1) << 8);
    for (std::size_t i = 0; i < count; ++i) {
        // A directory is a two-byte count followed by 12-byte entries: tag (2), type (2), count
        // (4) and the value field (4), which therefore starts at entry + 8.
        const std::size_t entry = ifd + 2 + i * 12;
        if ((tiff.at(entry) | (tiff.at(entry + 1) << 8)) == tag) {
            const int type = tiff[entry + 2];
            // Type 3 is a 16-bit number and takes the first two bytes of the field; other types
            // are written as 32 bits. A larger value aimed at a 16-bit field would lose its upper
            // half.
            put_le(tiff, entry + 8, value, type == 3 ? 2 : 4);
            return;
        }
    }
    ADD_FAILURE() << "no tag " << tag;
}

// One edit of a reference picture. enlarge changes a copy of its bytes in place and leaves the
// file's length as it is, so the header promises more than the file holds.
struct SizeCase
{
    const char* what;
    const char* reference;
    Format format;
    std::function<void(Bytes&)> enlarge;
};

TEST(EnlargedSizes, PicturesBeyondTheLimitsOrTheirBytesAreRefused)
{
    const SizeCase cases[] = {
        { "BMP 65000 x 65000", "bmp24", Format::Bmp,
          [](Bytes& b) {
              // BMP keeps its width at 18 and its height at 22, four bytes each.
              put_le(b, 18, 65000, 4);
              put_le(b, 22, 65000, 4);
          } },
        { "BMP 8000 x 8000 in a small file", "bmp24", Format::Bmp,
          [](Bytes& b) {
              put_le(b, 18, 8000, 4);
              put_le(b, 22, 8000, 4);
          } },
        { "BMP 2^31 - 1 wide", "bmp8", Format::Bmp, [](Bytes& b) { put_le(b, 18, 0x7fffffff, 4); } },
        { "GIF screen 65535 x 65535", "gif_transparent", Format::Gif,
          [](Bytes& b) {
              // The GIF logical screen size follows the six-byte signature, two bytes per side.
              put_le(b, 6, 65535, 2);
              put_le(b, 8, 65535, 2);
          } },
        { "PNG 100000 x 100000", "png_rgb", Format::Png, [](Bytes& b) { set_png_size(b, 100000, 100000); } },
        { "PNG 9000 x 8000", "png_rgb", Format::Png, [](Bytes& b) { set_png_size(b, 9000, 8000); } },
        { "PNG 8000 x 8000 in a small file", "png_rgb", Format::Png,
          [](Bytes& b) { set_png_size(b, 8000, 8000); } },
        { "PNG 2^31 - 1 wide", "png_rgb", Format::Png, [](Bytes& b) { set_png_size(b, 0x7fffffff, 1); } },
        { "JPEG 65000 x 65000", "jpeg_progressive", Format::Jpeg,
          [](Bytes& b) { set_jpeg_size(b, 65000, 65000); } },
        { "JPEG 0 wide", "jpeg_progressive", Format::Jpeg, [](Bytes& b) { set_jpeg_size(b, 0, 48); } },
        { "TIFF 65000 x 65000", "tiff_palette", Format::Tiff,
          [](Bytes& b) {
              // Tags 256 and 257 are the width and height; 273, used in the next case, says where
              // the strips of pixel data are.
              set_tiff_tag(b, 256, 65000);
              set_tiff_tag(b, 257, 65000);
          } },
        { "TIFF strips beyond the file", "tiff_palette", Format::Tiff,
          [](Bytes& b) { set_tiff_tag(b, 273, 0x7ffffff0); } },
        { "TGA 65535 x 65535", "tga24", Format::Tga,
          [](Bytes& b) {
              put_le(b, 12, 65535, 2);
              put_le(b, 14, 65535, 2);
          } },
        { "TGA RLE 8000 x 8000 in a small file", "tga32_rle", Format::Tga,
          [](Bytes& b) {
              put_le(b, 12, 8000, 2);
              put_le(b, 14, 8000, 2);
          } },
        { "TGA colour map beyond the file", "tga8_mapped", Format::Tga,
          [](Bytes& b) { put_le(b, 5, 65535, 2); } },
        { "PCX 65535 x 65535", "pcx8", Format::Pcx,
          [](Bytes& b) {
              // PCX stores the last column and row, not the size: with a first column of 0, 65534
              // means 65535 pixels.
              put_le(b, 8, 65534, 2);
              put_le(b, 10, 65534, 2);
          } },
        { "PCX 8000 x 8000 in a small file", "pcx24", Format::Pcx,
          [](Bytes& b) {
              put_le(b, 8, 7999, 2);
              put_le(b, 10, 7999, 2);
              // The bytes per line have to grow with the width. Left at the old value they would
              // contradict it and give the reader a different ground for refusal.
              put_le(b, 66, 8000, 2);
          } },
        { "ICO of 65535 entries", "ico_png", Format::Ico, [](Bytes& b) { put_le(b, 4, 65535, 2); } },
        { "ICO entries beyond the file", "ico_bmp", Format::Ico,
          [](Bytes& b) {
              // Each 16-byte directory entry has its data size at offset 8. Added to an offset
              // such as 22 in 32 bits, 0xfffffff0 would wrap to 6 and seem to lie inside the file.
              for (std::size_t i = 0; i < b[4]; ++i)
                  put_le(b, 6 + i * 16 + 8, 0xfffffff0, 4);
          } },
        { "WBMP 2^28 wide", "wbmp", Format::Wbmp,
          [](Bytes& b) {
              // WBMP numbers carry 7 bits per byte, and a set top bit means more follow. The width
              // 81 80 80 80 00 is thus 1 followed by four groups of zeros, 2^28, and the height is
              // 5.
              const Bytes header = { 0, 0, 0x81, 0x80, 0x80, 0x80, 0x00, 0x05 };
              std::copy(header.begin(), header.end(), b.begin());
          } },
    };
    TempDir directory;
    // Several cases share a reference, png_rgb for one, and each make_reference call starts an
    // external process, so the originals are kept by name.
    std::map<std::string, Bytes> originals;
    for (const auto& c : cases) {
        if (!originals.contains(c.reference))
            originals[c.reference] = make_reference(c.reference, directory).file;
        // Must be a copy: enlarge edits in place and the cached original serves later cases.
        auto file = originals[c.reference];
        ASSERT_FALSE(file.empty()) << c.what;
        c.enlarge(file);
        const auto result = decode(file, c.format);
        EXPECT_FALSE(result) << c.what;
        EXPECT_FALSE(result.reason.empty()) << c.what;
    }
}

} // namespace
} // namespace platform::image::test

namespace platform::image::test {

// A GIF frame placed wholly to the right of its 2×2 canvas: its lines are read and dropped, and
// the picture comes out as the blank canvas (the fuzzer found the empty copy this used to make).
TEST(GifFrames, AFrameOutsideTheCanvasIsReadAndDropped)
{
    // Codes are 3 bits wide and packed from the low bit up: clear 4, pixel 0 and end 5 give 4 + (0
    // << 3) + (5 << 6) = 0x144, stored as 44 01.
    const Bytes gif = {
        'G',  'I', 'F',  '8',  '9',  'a',  2, 0, 2, 0,    0x00, 0, 0, // screen 2x2, no global table
        0x2C, 5,   0,    0,    0,    1,    0, 1, 0, 0x80,             // frame at x = 5, 1x1, local table
        0,    0,   0,    0xFF, 0xFF, 0xFF,                            // two colours
        2,    2,   0x44, 0x01, 0,                                     // LZW: clear, 0, end
        0x3B,
    };
    const auto result = decode(gif, Format::Gif);
    ASSERT_TRUE(result) << result.reason;
    EXPECT_EQ(result.image->width, 2u);
    // Among other things this requires the frame's reported area to lie inside the 2 x 2 canvas,
    // so the position x = 5 from the file must not be handed out as it stands.
    EXPECT_EQ(broken_promise(*result.image), "");
}

} // namespace platform::image::test

namespace platform::image::test {
namespace {

// Small files whose headers promise pictures far beyond what the program uses: each is refused
// by the size check on its header, before a pixel is decoded.
TEST(PictureCaps, HeadersBeyondTheCapsAreRefusedBeforeDecoding)
{
    struct Case
    {
        const char* what;
        const char* reference;
        Format format;
        std::function<void(Bytes&)> enlarge;
        // Text that must occur in the refusal. Without it a file refused for some other cause,
        // such as missing data, would pass as well.
        const char* reason;
    };
    // The default DecodeLimits accept 8192 x 8192, as the DecodeLimits test shows, so expecting a
    // refusal here requires decode to apply tighter limits when none are passed.
    const Case cases[] = {
        { "TIFF 1024 x 65535", "tiff_palette", Format::Tiff,
          [](Bytes& b) {
              set_tiff_tag(b, 256, 1024);
              set_tiff_tag(b, 257, 65535);
          },
          "side too large" },
        { "PNG 8192 x 8192", "png_rgb", Format::Png, [](Bytes& b) { set_png_size(b, 8192, 8192); },
          "picture too large" },
        { "GIF screen 65535 x 1024", "gif_transparent", Format::Gif,
          [](Bytes& b) {
              put_le(b, 6, 65535, 2);
              put_le(b, 8, 1024, 2);
          },
          "side too large" },
        { "JPEG 8192 x 8192", "jpeg_progressive", Format::Jpeg,
          [](Bytes& b) { set_jpeg_size(b, 8192, 8192); }, "picture too large" },
    };
    TempDir directory;
    for (const auto& c : cases) {
        auto file = make_reference(c.reference, directory).file;
        ASSERT_FALSE(file.empty()) << c.what;
        c.enlarge(file);
        const auto result = decode(file, c.format);
        EXPECT_FALSE(result) << c.what;
        // Searches for the text instead of comparing all of it, so a reader may add its own words
        // around the shared reason.
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << c.what << ": " << result.reason;
    }
}

TEST(PictureCaps, TheProgramsCapsBoundSidesPixelsAndFrameStrips)
{
    struct Case
    {
        std::uint64_t width, height, frames;
        bool allowed;
    };
    // Three caps meet here. The total is 4096 x 4096 = 16,777,216 pixels, which 16384 x 1024 also
    // reaches exactly. A side may be 16384 at most. Height times frames may be 65535 at most:
    // 13107 x 5 is 65535 and passes, 13108 x 5 is 65540 and fails although both its side and its
    // pixel total are within their caps.
    const Case cases[] = {
        { 4096, 4096, 1, true },  { 4097, 4096, 1, false }, { 16384, 1024, 1, true },
        { 16385, 1, 1, false },   { 1, 16385, 1, false },   { 100, 13107, 5, true },
        { 100, 13108, 5, false }, { 1, 1, 65535, true },    { 1, 2, 65535, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check_picture_size(c.width, c.height, c.frames, kPictureLimits).empty(), c.allowed)
            << c.width << "x" << c.height << "x" << c.frames;
    }
}

} // namespace
} // namespace platform::image::test
