// Frames, delays and disposal of animated GIFs; multi-page TIFFs; the choice of an icon's entry.

#include "ReferencePictures.h"

#include "platform/image/ImageDecoder.h"

#include <gtest/gtest.h>

namespace platform::image::test {
namespace {

// GIF stores delays in hundredths of a second, so a stored 7 must come out as 70 ms.
TEST(GifReader, FramesCarryTheirDelaysAndDisposal)
{
    TempDir directory;
    const auto reference = make_reference("gif_frames", directory);
    const auto result = decode(reference.file, Format::Gif);
    ASSERT_TRUE(result) << result.reason;
    const auto& frames = result.image->frames;
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].delay_ms, 70u);
    EXPECT_EQ(frames[1].delay_ms, 120u);
    EXPECT_EQ(frames[2].delay_ms, 250u);
    EXPECT_EQ(frames[0].disposal, Disposal::Keep);
    EXPECT_EQ(frames[1].disposal, Disposal::Background);
    EXPECT_EQ(result.image->transparent_index, 0);
}

// Frame 1 covers columns 5 to 11 and rows 4 to 8. Its area is reported as stored, while to_rgba
// gives the whole picture as it looks at a given frame.
TEST(GifReader, FramesAtOffsetsAreComposedOntoTheWholePicture)
{
    TempDir directory;
    const auto reference = make_reference("gif_offsets", directory);
    const auto result = decode(reference.file, Format::Gif);
    ASSERT_TRUE(result) << result.reason;
    const auto& frames = result.image->frames;
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].area.left, 5u);
    EXPECT_EQ(frames[1].area.top, 4u);
    EXPECT_EQ(frames[1].area.width, 7u);
    EXPECT_EQ(frames[1].area.height, 5u);
    EXPECT_EQ(frames[2].area.left, 11u);
    EXPECT_EQ(frames[0].delay_ms, 100u);
    EXPECT_EQ(frames[1].delay_ms, 200u);
    EXPECT_EQ(frames[1].disposal, Disposal::Background);
    // The area frame 1 cleared shows as transparent in frame 2, the rest of frame 0 stays.
    const auto last = to_rgba(*result.image, 2);
    // The picture is 20 pixels wide with 4 bytes each, alpha last. Column 6, row 5 is byte (5 * 20
    // + 6) * 4 + 3 = 427; it lies inside frame 1 and left of frame 2, which starts at column 11.
    EXPECT_EQ(last[(5 * 20 + 6) * 4 + 3], 0);
    EXPECT_EQ(last[(0 * 20 + 0) * 4 + 3], 255);
}

// Decodes every prefix of the file, from no bytes to all of them. More bytes may never yield fewer
// frames, and a failed decode counts as zero.
TEST(GifReader, AFileCutShortKeepsItsWholeFrames)
{
    TempDir directory;
    const auto reference = make_reference("gif_frames", directory);
    std::size_t previous = 0;
    bool saw[4] = {};
    for (std::size_t length = 0; length <= reference.file.size(); ++length) {
        const std::span<const std::uint8_t> prefix(reference.file.data(), length);
        const auto result = decode(prefix, Format::Gif);
        const std::size_t frames = result ? result.image->frames.size() : 0;
        EXPECT_GE(frames, previous) << "length " << length;
        if (result) {
            // A partial result must meet the same conditions as a complete one; an empty string
            // means none is broken.
            EXPECT_EQ(broken_promise(*result.image), "") << "length " << length;
        }
        previous = frames;
        saw[std::min<std::size_t>(frames, 3)] = true;
    }
    // Each count from 0 to 3 must turn up, so frames appear one by one instead of all at the end.
    EXPECT_TRUE(saw[0] && saw[1] && saw[2] && saw[3]);
}

TEST(TiffReader, PagesBecomeFramesWithoutDelays)
{
    TempDir directory;
    const auto reference = make_reference("tiff_pages", directory);
    const auto result = decode(reference.file, Format::Tiff);
    ASSERT_TRUE(result) << result.reason;
    ASSERT_EQ(result.image->frames.size(), 3u);
    for (const auto& frame : result.image->frames) {
        EXPECT_FALSE(frame.delay_ms);
        EXPECT_EQ(frame.area.width, result.image->width);
    }
    // Differing pixels show that the pages were really read, not the first one repeated.
    EXPECT_NE(result.image->frames[0].pixels, result.image->frames[1].pixels);
}

// Offset field of directory entry `index` in an icon file.
std::size_t entry_offset_field(std::size_t index)
{
    // A 6-byte header precedes entries of 16 bytes, with the offset at byte 12 of each: entry 1
    // gives 6 + 16 + 12 = 34.
    return 6 + index * 16 + 12;
}

TEST(IcoReader, TheLargestEntryIsTakenAndABrokenOneGivesWayToTheNext)
{
    TempDir directory;
    const auto reference = make_reference("ico_png", directory);
    const auto best = decode(reference.file, Format::Ico);
    ASSERT_TRUE(best) << best.reason;
    EXPECT_EQ(best.image->width, 48u);

    auto broken = reference.file;
    // Low byte of the little-endian entry count, enough for fewer than 256 entries.
    const std::size_t count = broken[4];
    for (std::size_t i = 0; i < count; ++i) {
        // The first byte of an entry is its width. Every 48-pixel entry is spoiled, so no second
        // one of that size can step in.
        if (broken[6 + i * 16] == 48) {
            // Four FF bytes make an offset of 0xFFFFFFFF, far beyond the end of the file, while
            // the directory still promises a 48-pixel picture.
            for (int b = 0; b < 4; ++b)
                broken[entry_offset_field(i) + b] = 0xff;
        }
    }
    const auto next = decode(broken, Format::Ico);
    ASSERT_TRUE(next) << next.reason;
    // The next largest entry is used, and the broken one does not fail the whole file.
    EXPECT_EQ(next.image->width, 32u);
}

} // namespace
} // namespace platform::image::test
