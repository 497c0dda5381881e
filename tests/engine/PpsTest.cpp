/*
 * Builds picture files byte by byte for LoadPps, and sends pictures through WritePps and back.
 * Header, PaletteFile and AddFrame put each field at a fixed offset, so the reader is tested
 * against the layout and not just against the writer. LoadPps returns the decoded size in bytes,
 * or 0 for a file it refuses. Coded data that does not decode exactly is a milder case: the file
 * still loads, with zeroed pixels and a log line. The last tests cover the palette type and the
 * table from name hashes to file extensions.
 */
#include "engine/base/LogSink.h"
#include "engine/base/NameHash.h"
#include "engine/pictures/KindKeyTable.h"
#include "engine/pictures/Palette.h"
#include "engine/pictures/PpsReader.h"
#include "engine/pictures/PpsWriter.h"

#include "RecordingLog.h"

#include <gtest/gtest.h>
#include <numeric>

using namespace engine;

namespace {

using enginetest::RecordingLog;

// Writes x low byte first over four bytes that must already exist, as the vector is not grown:
// 0x1234 becomes 34 12 00 00.
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// A file header for a w × h picture of `frames` frames.
std::vector<std::uint8_t> Header(int method, std::uint32_t flags, int frames, int w, int h,
                                 std::uint32_t decoded, int palette_count = 0, std::uint32_t transparent = 0)
{
    // The header is 32 bytes long; the offsets not written below stay 0.
    std::vector<std::uint8_t> v(32, 0);
    v[0] = 'p';
    v[1] = 'p';
    v[2] = 's';
    v[3] = static_cast<std::uint8_t>(method);
    Put32(v, 4, flags);
    // 16-bit fields also go low byte first: 300 frames are stored as 0x2C, 0x01.
    v[8] = static_cast<std::uint8_t>(frames);
    v[9] = static_cast<std::uint8_t>(frames >> 8);
    v[10] = static_cast<std::uint8_t>(w);
    v[11] = static_cast<std::uint8_t>(w >> 8);
    v[12] = static_cast<std::uint8_t>(h);
    v[13] = static_cast<std::uint8_t>(h >> 8);
    Put32(v, 16, transparent);
    Put32(v, 20, decoded);
    v[28] = static_cast<std::uint8_t>(palette_count);
    v[29] = static_cast<std::uint8_t>(palette_count >> 8);
    return v;
}

// Appends one frame: a 20-byte header, then the two coded blocks with nothing between them. The
// block sizes at offsets 8 and 12 tell the reader where each block ends.
void AddFrame(std::vector<std::uint8_t>& v, std::uint16_t flags, std::uint32_t duration,
              const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second,
              std::uint32_t decoded)
{
    std::vector<std::uint8_t> f(20, 0);
    f[0] = static_cast<std::uint8_t>(flags);
    f[1] = static_cast<std::uint8_t>(flags >> 8);
    Put32(f, 4, duration);
    Put32(f, 8, static_cast<std::uint32_t>(first.size()));
    Put32(f, 12, static_cast<std::uint32_t>(second.size()));
    Put32(f, 16, decoded);
    v.insert(v.end(), f.begin(), f.end());
    v.insert(v.end(), first.begin(), first.end());
    v.insert(v.end(), second.begin(), second.end());
}

// A palette picture of 10 × 1 pixels, method 3, whose one frame is the given run-length bytes.
std::vector<std::uint8_t> PaletteFile(const std::vector<std::uint8_t>& coded, int pixels = 10)
{
    std::vector<std::uint8_t> v =
        Header(3, pps::kOwnPalette, 1, pixels, 1, static_cast<std::uint32_t>(pixels), 2);
    // Two palette entries of three bytes follow the header, so the frame header starts at 32 + 6 =
    // 38. The tests that patch single bytes count on this.
    v.insert(v.end(), { 1, 2, 3, 4, 5, 6 });
    AddFrame(v, pps::kFrameIndexed, 0, coded, {}, static_cast<std::uint32_t>(pixels));
    return v;
}

// Makes a picture with just the parts its flags call for, so that a round trip can compare every
// part.
ImageRes Sample(std::uint32_t flags, int w, int h, int frames)
{
    ImageRes image;
    image.width = static_cast<std::uint16_t>(w);
    image.height = static_cast<std::uint16_t>(h);
    image.frame_count = static_cast<std::uint16_t>(frames);
    image.flags = flags;
    image.transparent = 3;
    std::size_t n = static_cast<std::size_t>(w) * h * frames * BytesPerPixel(flags);
    image.pixels.resize(n);
    // Of every 97 bytes, the first 70 come from i / 70 and repeat over long stretches, while the
    // other 27 change from byte to byte. Bytes 0 to 69 are 0, and byte 70 is 70 * 31 % 251 = 162.
    for (std::size_t i = 0; i < n; ++i) // runs and noise, so both run kinds appear
        image.pixels[i] = static_cast<std::uint8_t>(i % 97 < 70 ? (i / 70) * 13 : (i * 31) % 251);
    // Noise in the fourth byte would give the picture an alpha that its flags deny, so it is made
    // opaque.
    if (!(flags & image_flag::kAlpha) && BytesPerPixel(flags) == 4)
        for (std::size_t i = 3; i < n; i += 4)
            image.pixels[i] = 255;
    if (flags & image_flag::kIndexed) {
        image.palette.resize(256 * 3);
        // The values wrap after 255, so entry 85 is 255, 0, 1.
        std::iota(image.palette.begin(), image.palette.end(), 0);
        image.palette_count = 256;
    }
    if (flags & image_flag::kNamedPalette) {
        std::string name = "牌面";
        std::copy(name.begin(), name.end(), image.palette_name.begin());
        image.palette_count = 40;
    }
    // Every frame gets a duration of its own (50, 100, 150), so swapped frames would show.
    if (flags & image_flag::kFrames)
        for (int f = 0; f < frames; ++f)
            image.durations.push_back(50 * (f + 1));
    if (flags & image_flag::kExtras) {
        image.extra_first = 0x1234;
        image.extra_second = 0xBEEF;
    }
    return image;
}

} // namespace

TEST(PpsReader, RunLengthEdgeCasesFromTheFormat)
{
    ImageRes image;
    // The low two bits of a control byte give the kind of run and the other bits its length. 0x28
    // is kind 0, a repeat, with length 0x28 >> 2 = 10: the byte 7 fills all ten pixels.
    ASSERT_EQ(LoadPps(PaletteFile({ 0x28, 0x07 }), image), 10);
    EXPECT_EQ(image.pixels, std::vector<std::uint8_t>(10, 7));
    EXPECT_EQ(image.palette.size(), 256u * 3); // padded
    EXPECT_EQ(image.palette_count, 2);
    // The file stores six palette bytes: byte 5 is the last of them and byte 6 the first of the
    // padding.
    EXPECT_EQ(image.palette[5], 6);
    EXPECT_EQ(image.palette[6], 0);

    std::vector<std::uint8_t> out(64);
    // Kind 2 is a repeat with its length spread over two bytes, low byte first: 0x0102 >> 2 = 64.
    EXPECT_TRUE(UnpackRunLength(std::vector<std::uint8_t> { 0x02, 0x01, 0x55 }, out));
    EXPECT_EQ(out, std::vector<std::uint8_t>(64, 0x55));
    // Kind 3 is a literal block with a two-byte length: 0x0207 >> 2 = 129 bytes are copied as they
    // stand.
    std::vector<std::uint8_t> literal { 0x07, 0x02 };
    for (int i = 0; i < 129; ++i)
        literal.push_back(static_cast<std::uint8_t>(i));
    std::vector<std::uint8_t> copied(129);
    EXPECT_TRUE(UnpackRunLength(literal, copied));
    EXPECT_EQ(copied[128], 128);

    std::vector<std::uint8_t> pixel(3);
    // Here lengths count whole three-byte pixels. 0x04 is a repeat of one pixel and 0x05 a literal
    // block of one.
    EXPECT_TRUE(PpsUnpackPlane24(std::vector<std::uint8_t> { 0x04, 1, 2, 3 }, pixel));
    EXPECT_EQ(pixel, (std::vector<std::uint8_t> { 1, 2, 3 }));
    EXPECT_TRUE(PpsUnpackPlane24(std::vector<std::uint8_t> { 0x05, 4, 5, 6 }, pixel));
    EXPECT_EQ(pixel, (std::vector<std::uint8_t> { 4, 5, 6 }));
}

TEST(PpsReader, PlanesThatDoNotDecodeExactlyAreZeroedAndLogged)
{
    struct Case
    {
        std::vector<std::uint8_t> coded;
    } cases[] = {
        { { 0x2C, 0x07 } },       // 11 repeats into 10 bytes
        { { 0x24, 0x07 } },       // 9 repeats: short
        { { 0xFE, 0xFF, 0x01 } }, // 16383 repeats
        { { 0x29, 1, 2 } },       // literal block past the plane's data
        { { 0x02 } },             // the count byte missing
    };
    for (const Case& c : cases) {
        // A new log for each case, so that the line count below starts from nothing.
        RecordingLog log;
        ImageRes image;
        ASSERT_EQ(LoadPps(PaletteFile(c.coded), image), 10);
        // Pixels that did decode are wiped too: the nine sevens of the short case do not survive.
        EXPECT_EQ(image.pixels, std::vector<std::uint8_t>(10, 0));
        EXPECT_EQ(log.lines.size(), 1u);
    }
    // Filled with 9 beforehand, so the zeros below prove that the failure cleared the buffer.
    std::vector<std::uint8_t> out(8, 9);
    EXPECT_FALSE(UnpackZlib(std::vector<std::uint8_t> { 1, 2, 3 }, out));
    EXPECT_EQ(out, std::vector<std::uint8_t>(8, 0));
    // The stream itself is valid; it is refused because it yields 4 bytes where the plane needs
    // exactly 8.
    std::vector<std::uint8_t> packed = PackZlib(out.data(), 4); // 4 bytes into an 8-byte plane
    EXPECT_FALSE(UnpackZlib(packed, out));
}

TEST(PpsReader, RefusesInconsistentFiles)
{
    std::vector<std::uint8_t> good = PaletteFile({ 0x28, 0x07 });
    // Copies the good file and changes one byte, so a refusal can only come from that byte.
    auto with = [&](std::size_t at, std::uint8_t byte) {
        std::vector<std::uint8_t> v = good;
        v[at] = byte;
        return v;
    };
    // The file header announces a palette, but the frame's flags lack kFrameIndexed.
    std::vector<std::uint8_t> truecolour_frame_in_palette_file = Header(3, pps::kOwnPalette, 1, 10, 1, 10, 0);
    AddFrame(truecolour_frame_in_palette_file, 0, 0, { 0x28, 0x07 }, {}, 10);
    // 300 frames of height 300 make 90000 rows, more than 65535. The decoded size agrees with the
    // dimensions, so it is not what gets the file refused.
    std::vector<std::uint8_t> tall = Header(2, 0, 300, 1, 300, 300 * 300 * 4);
    std::vector<std::uint8_t> huge = Header(2, 0, 1, 4000, 4000, 4000u * 4000 * 4);
    std::vector<std::uint8_t> extras_missing = good;
    extras_missing[4] |= pps::kExtras;
    // The name field takes 32 bytes, but only 40 - 32 = 8 follow the header.
    std::vector<std::uint8_t> name_missing = Header(3, pps::kNamedPalette, 1, 1, 1, 1);
    name_missing.resize(40);
    // Offsets beyond the header are written as 32 + 6 + the field's place in the frame header: 16
    // is the decoded size, and 8 the size of the first block, raised to 3 where 2 bytes remain.
    // Setting byte 29 to 2 makes the palette count 2 + 2 * 256 = 514.
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        { "magic", with(2, 'x') },
        { "no frames", with(8, 0) },
        { "width 0", with(10, 0) },
        { "height 0", with(12, 0) },
        { "decoded size", with(20, 11) },
        { "palette over 256", with(29, 2) },
        { "frame decoded size", with(32 + 6 + 16, 11) },
        { "frame coded size past the end", with(32 + 6 + 8, 3) },
        { "frame format", truecolour_frame_in_palette_file },
        { "frames × height over 16 bits", tall },
        { "too large", huge },
        { "extras past the end", extras_missing },
        { "palette name past the end", name_missing },
        { "empty", {} },
    };
    for (const Case& c : cases) {
        RecordingLog log;
        ImageRes image;
        // The picture starts out filled, to show that a refusal clears the old pixels but keeps
        // the id.
        image.id = 77;
        image.pixels.assign(5, 1);
        EXPECT_EQ(LoadPps(c.bytes, image), 0) << c.what;
        EXPECT_TRUE(image.pixels.empty()) << c.what;
        EXPECT_EQ(image.id, 77);
    }
    // Cuts the good file at every length from 0 up to one byte short.
    for (std::size_t n = 0; n < good.size(); ++n) {
        RecordingLog log;
        ImageRes image;
        EXPECT_EQ(LoadPps(std::span(good.data(), n), image), 0) << "prefix " << n;
    }
}

TEST(PpsReader, NamedPaletteWithoutTransparentFlagHasNoTransparentIndex)
{
    std::vector<std::uint8_t> v = Header(1, pps::kNamedPalette, 1, 2, 1, 2, 16, 5);
    std::vector<std::uint8_t> name(32, 'n');
    v.insert(v.end(), name.begin(), name.end()); // no NUL inside the field
    AddFrame(v, pps::kFrameIndexed, 0, { 9, 8 }, {}, 2);
    ImageRes image;
    ASSERT_EQ(LoadPps(v, image), 2);
    // 256 lies above every 8-bit index, so no pixel can match it, although the header names index
    // 5.
    EXPECT_EQ(image.transparent, 256u);
    // All 32 bytes of the field are 'n'. The last one is given up for the terminator, leaving 31
    // characters.
    EXPECT_EQ(image.palette_name[30], 'n');
    EXPECT_EQ(image.palette_name[31], '\0');
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t> { 9, 8 }));
    v[4] |= pps::kTransparentIndex;
    ASSERT_EQ(LoadPps(v, image), 2);
    EXPECT_EQ(image.transparent, 5u);
}

TEST(PpsWriter, RoundTripsEveryMethodAndPixelFormat)
{
    const std::uint32_t formats[] = {
        image_flag::kIndexed | image_flag::kTransparent,
        image_flag::kIndexed | image_flag::kAlpha | image_flag::kFrames,
        image_flag::kNamedPalette | image_flag::kExtras,
        image_flag::kTransparent | image_flag::kFrames,
        image_flag::kAlpha | image_flag::kExtras | image_flag::kFrames,
    };
    const pps::Method methods[] = { pps::Method::Raw, pps::Method::Rle, pps::Method::RleZlib,
                                    pps::Method::Zlib, pps::Method::Mixed };
    // Five formats, five methods and both zlib_first settings make 50 round trips.
    for (std::uint32_t flags : formats)
        for (pps::Method method : methods)
            for (bool zlib_first : { false, true }) {
                ImageRes image = Sample(flags, 37, 11, 3);
                std::vector<std::uint8_t> bytes = WritePps(image, PpsWriteOptions { method, zlib_first });
                ImageRes back;
                ASSERT_EQ(LoadPps(bytes, back), image.data_size())
                    << flags << " " << static_cast<int>(method);
                EXPECT_EQ(back.pixels, image.pixels) << flags << " " << static_cast<int>(method);
                EXPECT_EQ(back.flags, image.flags);
                EXPECT_EQ(back.frame_count, 3);
                EXPECT_EQ(back.width, 37);
                EXPECT_EQ(back.height, 11);
                EXPECT_EQ(back.palette_count, image.palette_count);
                EXPECT_EQ(back.durations, image.durations);
                EXPECT_EQ(back.extra_first, image.extra_first);
                EXPECT_EQ(back.extra_second, image.extra_second);
                if (flags & image_flag::kIndexed) {
                    EXPECT_EQ(back.palette, image.palette);
                }
                // Only the name and the count are compared, as the sample holds no colours of its
                // own for a named palette.
                if (flags & image_flag::kNamedPalette) {
                    EXPECT_STREQ(back.palette_name.data(), "牌面");
                }
            }
}

TEST(PpsWriter, UndecodedMethodLeavesZeroFramesAndBadPicturesWriteNothing)
{
    ImageRes image = Sample(image_flag::kAlpha, 4, 4, 2);
    ImageRes back;
    // 4 x 4 pixels, 2 frames and 4 bytes a pixel make 128. The load reports success although no
    // pixel was decoded.
    ASSERT_EQ(LoadPps(WritePps(image, { pps::Method::Undecoded, false }), back), 128);
    EXPECT_EQ(back.pixels, std::vector<std::uint8_t>(128, 0));
    // One byte fewer than the dimensions call for is enough for the writer to refuse.
    image.pixels.pop_back();
    EXPECT_TRUE(WritePps(image).empty());
    ImageRes empty;
    EXPECT_TRUE(WritePps(empty).empty());
}

TEST(PpsWriter, HeaderBytesFollowTheLayout)
{
    // Neither a frame count nor durations are set; the expected bytes show what is written then:
    // one frame, with a duration of 100.
    ImageRes image;
    image.width = 2;
    image.height = 1;
    image.flags = image_flag::kIndexed | image_flag::kTransparent;
    image.transparent = 1;
    image.pixels = { 0, 1 };
    image.palette = { 10, 20, 30, 40, 50, 60 };
    image.palette_count = 2;
    std::vector<std::uint8_t> bytes = WritePps(image, { pps::Method::Raw, false });
    const std::vector<std::uint8_t> golden = {
        'p', 'p', 's', 1,  0x05, 0,  0, 0, 1, 0, 2, 0, 1, 0, 0, 0, // magic, method, flags, frames, w, h
        1,   0,   0,   0,  2,    0,  0, 0, 0, 0, 0, 0, 2, 0, 0, 0, // transparent, decoded size, count
        10,  20,  30,  40, 50,   60,                               // palette
        1,   0,   0,   0,  100,  0,  0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, // frame header
        0,   1,                                                                // pixels
    };
    // Fixed bytes catch a layout change made in reader and writer alike, which a round trip would
    // miss.
    EXPECT_EQ(bytes, golden);
}

TEST(Palette, LoadSetAndNearestColour)
{
    std::vector<std::uint8_t> grey = { 0, 0, 0, 120, 120, 120 };
    Palette p;
    ASSERT_TRUE(p.Load(WriteStoredPalette("灰", grey.data(), 2)));
    EXPECT_EQ(p.Name(), "灰");
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.NearestColour(MakeColourRef(100, 100, 100)), 1);
    // 60 is equally far from 0 and 120; the lower index wins the tie.
    EXPECT_EQ(p.NearestColour(MakeColourRef(60, 60, 60)), 0);
    EXPECT_EQ(p.NearestColour(MakeColourRef(120, 120, 120)), 1);
    std::vector<std::uint8_t> bw = { 0, 0, 0, 255, 255, 255 };
    p.Set(bw, 2, "bw");
    // The same colour gave 1 before Set. Now it is 100 away from black and 155 from white, so the
    // answer must come from the new entries.
    EXPECT_EQ(p.NearestColour(MakeColourRef(100, 100, 100)), 0);
    EXPECT_EQ(p.GetPalette()[3], 255);

    std::vector<std::uint8_t> stored = WriteStoredPalette("x", grey.data(), 2);
    stored.pop_back();
    Palette short_one;
    EXPECT_FALSE(short_one.Load(stored));
    EXPECT_EQ(short_one.count, 0);
    EXPECT_FALSE(short_one.Load({}));

    std::vector<std::uint8_t> many(300 * 3, 7);
    // A stored palette is a 32-byte name, a 16-bit count with its low byte first, then the
    // colours: 34 bytes before the first entry.
    std::vector<std::uint8_t> big(34, 0);
    big[32] = 300 & 0xff;
    big[33] = 300 >> 8;
    big.insert(big.end(), many.begin(), many.end());
    Palette clipped;
    ASSERT_TRUE(clipped.Load(big));
    EXPECT_EQ(clipped.count, 256);
    // The count of 999 exceeds both the 300 entries given and the limit; the name is cut from 40
    // characters to 31.
    p.Set(many, 999, std::string(40, 'a'));
    EXPECT_EQ(p.count, 256);
    EXPECT_EQ(p.Name().size(), 31u);
}

TEST(KindKeyTable, MatchesByHashRs)
{
    EXPECT_EQ(KindKeyToExtension(HashRS("jpg")), "jpg");
    // Keys are hashes of the exact spelling, so a dot makes a different key. An unknown key gives
    // an empty string.
    EXPECT_EQ(KindKeyToExtension(HashRS(".jpg")), "");
    EXPECT_EQ(KindKeyToExtension(HashRS(".wbmp")), ".wbmp");
    EXPECT_EQ(KindKeyToExtension(HashRS(".pps")), ".pps");
    EXPECT_EQ(KindKeyToExtension(12345), "");
}
