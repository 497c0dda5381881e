/*
 * Checks that ByteReader and ByteWriter agree on one little-endian layout and keep to their
 * bounds. The reader tests walk a shared sample, first in order, then past its end, by seeking and
 * by fixed offsets. Sequential reads move the offset and can fail the reader for good, while the
 * lookups at an offset do neither. The writer tests compare the exact bytes, and one feeds them
 * back through a reader.
 */
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using platform::ByteReader;
using platform::ByteWriter;

namespace {

// Seven ascending bytes fill one u8, one u16 and one u32; the last four, from offset 7, read as
// 0xfeffffff, which is negative as an i32.
const std::vector<std::uint8_t> kSample { 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xff, 0xff, 0xff, 0xfe };

} // namespace

TEST(ByteReader, ReadsLittleEndianFieldsInOrder)
{
    ByteReader in(kSample);
    EXPECT_EQ(in.u8(), 0x01);
    EXPECT_EQ(in.u16(), 0x0302);
    EXPECT_EQ(in.u32(), 0x07060504u);
    EXPECT_EQ(in.offset(), 7u);
    EXPECT_EQ(in.i32(), static_cast<std::int32_t>(0xfeffffffu));
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_FALSE(in.failed_at());
}

// A read that does not fit fails the reader at the offset where it started: it consumes nothing,
// and no later read answers, not even one that would fit.
TEST(ByteReader, AShortReadFailsForGoodAndSaysWhere)
{
    struct Case
    {
        const char* name;
        std::function<void(ByteReader&)> short_read;
    };
    // Each case starts at offset 2 of a three-byte input, so one byte is left: the reads ask for
    // two or more, and the seek to 4 lies beyond the end.
    const Case cases[] = {
        { "u16", [](ByteReader& in) { EXPECT_EQ(in.u16(), 0); } },
        { "u32", [](ByteReader& in) { EXPECT_EQ(in.u32(), 0u); } },
        { "take", [](ByteReader& in) { EXPECT_TRUE(in.take(2).empty()); } },
        { "copy_to",
          [](ByteReader& in) {
              // The nines show that a failed copy leaves the target as it was, with no partial
              // byte.
              std::uint8_t out[2] { 9, 9 };
              EXPECT_FALSE(in.copy_to(out, 2));
              EXPECT_EQ(out[0], 9);
          } },
        { "skip", [](ByteReader& in) { EXPECT_FALSE(in.skip(2)); } },
        { "seek", [](ByteReader& in) { EXPECT_FALSE(in.seek(4)); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader in(kSample.data(), 3);
        in.u16();
        c.short_read(in);
        EXPECT_FALSE(in.ok());
        EXPECT_EQ(in.failed_at(), 2u);
        EXPECT_EQ(in.offset(), 2u);
        EXPECT_EQ(in.remaining(), 0u);
        EXPECT_TRUE(in.rest().empty());
        EXPECT_EQ(in.u8(), 0) << "one byte is left, but the reader has failed";
        // Seeking back does not revive a failed reader, though offset 0 lies within the input.
        EXPECT_FALSE(in.seek(0));
        EXPECT_EQ(in.u8(), 0);
        EXPECT_EQ(in.failed_at(), 2u) << "the first failure is kept";
    }
}

TEST(ByteReader, SeeksWithinTheInputAndTakesSpansOfIt)
{
    ByteReader in(kSample.data(), kSample.size());
    ASSERT_TRUE(in.seek(kSample.size())) << "the end itself is a place";
    EXPECT_EQ(in.remaining(), 0u);
    ASSERT_TRUE(in.seek(4));
    const auto part = in.take(3);
    ASSERT_EQ(part.size(), 3u);
    // The span points into the input itself and is no copy, so the input must outlive it.
    EXPECT_EQ(part.data(), kSample.data() + 4);
    EXPECT_EQ(in.rest().data(), kSample.data() + 7);
    EXPECT_TRUE(in.take(0).empty());
    EXPECT_TRUE(in.ok());
}

TEST(ByteReader, LooksAtOffsetsWithoutMovingOrFailing)
{
    const ByteReader in(kSample);
    EXPECT_EQ(in.i32_at(3), 0x07060504);
    EXPECT_EQ(in.i32_at(7), static_cast<std::int32_t>(0xfeffffffu));
    EXPECT_EQ(in.i32_at(8), 0) << "three bytes left";
    // Adding the four bytes of an i32 to this offset wraps to 2, which a plain sum check would
    // accept. In the same way 2 + SIZE_MAX below wraps to 1.
    EXPECT_EQ(in.i32_at(SIZE_MAX - 1), 0) << "an offset that would wrap";
    EXPECT_TRUE(in.has(0, kSample.size()));
    EXPECT_FALSE(in.has(1, kSample.size()));
    EXPECT_FALSE(in.has(2, SIZE_MAX));
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.offset(), 0u);
}

TEST(ByteReader, AnEmptyInputFailsTheFirstRead)
{
    ByteReader in;
    // Skipping nothing fits even an empty input, so the failure comes from the u16 after it, at
    // offset 0.
    EXPECT_TRUE(in.skip(0));
    EXPECT_EQ(in.u16(), 0);
    EXPECT_EQ(in.failed_at(), 0u);
}

TEST(ByteWriter, WritesWhatTheReaderReads)
{
    ByteWriter out;
    out.u8(0x01);
    out.u16(0x0302);
    out.u32(0xff070605u);
    out.i32(-2);
    // Text goes in as bare bytes, with no length or terminator; the two zeros after it come from
    // zeros(2).
    out.append(std::string_view("ab"));
    out.zeros(2);
    const std::vector<std::uint8_t> bytes = out.take();
    const std::vector<std::uint8_t> expected { 0x01, 0x02, 0x03, 0x05, 0x06, 0x07, 0xff, 0xfe,
                                               0xff, 0xff, 0xff, 'a',  'b',  0,    0 };
    EXPECT_EQ(bytes, expected);
    ByteReader in(bytes);
    EXPECT_EQ(in.u8(), 0x01);
    EXPECT_EQ(in.u16(), 0x0302);
    EXPECT_EQ(in.u32(), 0xff070605u);
    EXPECT_EQ(in.i32(), -2);
}

TEST(ByteWriter, WritesAtOffsetsOfALayoutAndGrowsIt)
{
    // The writer starts as eight zero bytes. Writing four bytes at 12 grows it to 16, and the gap
    // from 8 to 11 is filled with zeros.
    ByteWriter out(8);
    out.i32_at(4, 0x11223344);
    out.i32_at(12, -1);
    const std::vector<std::uint8_t> expected { 0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11,
                                               0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff };
    EXPECT_EQ(out.take(), expected);
}
