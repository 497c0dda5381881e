/*
 * Checks a growable byte queue and a CRC-32 by their visible results. The buffer tests append,
 * read and remove bytes and compare size, capacity and content, the longest of them against a
 * plain string that gets the same edits. The CRC tests start from known constants and then take
 * zlib's crc32 as the reference for many lengths and start offsets.
 */
#include "NetTestSupport.h"
#include "net/CNkbBuffer.h"
#include "net/CNkbCrc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace net;

TEST(CNkbBuffer, GrowsInWholeStepsAndNeverShrinks)
{
    CNkbBuffer b;
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetData(), nullptr);
    // One byte more than the 1024-byte step, so the capacity has to go to 2048.
    std::vector<std::uint8_t> bytes(1025, 7);
    EXPECT_EQ(b.Append(bytes.data(), bytes.size()), 1025u);
    EXPECT_EQ(b.GetCapacity(), 2048u);
    b.Consume(1025);
    b.Clear();
    EXPECT_EQ(b.GetCapacity(), 2048u);
    // Reserve returns 0 when the present 2048 bytes suffice, and otherwise the new capacity: 3000
    // rounded up to 3 * 1024 = 3072.
    EXPECT_EQ(b.Reserve(100), 0u);
    EXPECT_EQ(b.Reserve(3000), 3072u);

    CNkbBuffer fresh;
    // Clearing a buffer that never held a byte still allocates the first step.
    fresh.Clear();
    EXPECT_EQ(fresh.GetCapacity(), 1024u);
}

TEST(CNkbBuffer, ReadTakesWhatIsThereAndRefusesMoreThanCapacity)
{
    CNkbBuffer b;
    b.Append("abcd", 4);
    char out[10] = {};
    // The limit is the capacity, not the size. 5000 lies beyond it, so nothing is copied or
    // removed, while 10 lies within it and yields the four bytes there are.
    EXPECT_EQ(b.Read(out, 5000), 0u);
    EXPECT_EQ(b.GetSize(), 4u);
    EXPECT_EQ(b.Read(out, 10), 4u);
    EXPECT_EQ(std::string(out, 4), "abcd");
    EXPECT_EQ(b.GetSize(), 0u);
}

TEST(CNkbBuffer, FrontRemovalAppendAndPrependKeepOrder)
{
    CNkbBuffer b;
    std::string expected;
    // Interleave appends with front removals across many reallocation and compaction points.
    for (int i = 0; i < 2000; ++i) {
        std::string piece = std::to_string(i) + ",";
        b.Append(piece.data(), piece.size());
        expected += piece;
        // At i = 0 the piece "0," is exactly two bytes, so the buffer runs empty once and has to
        // fill again.
        if (i % 3 == 0) {
            b.Consume(2);
            expected.erase(0, 2);
        }
    }
    b.Prepend("<<", 2);
    expected = "<<" + expected;
    ASSERT_EQ(b.GetSize(), expected.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetData()), b.GetSize()), expected);
    EXPECT_EQ(b.GetCapacity() % 1024, 0u);
}

TEST(CNkbCrc32, StandardTableAndCheckValue)
{
    CNkbCrc32 crc;
    EXPECT_EQ(crc.TableEntry(1), 0x77073096u);
    EXPECT_EQ(crc.TableEntry(255), 0x2D02EF8Du);
    EXPECT_EQ(crc.Compute("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc.Compute(nullptr, 9), 0u);
    EXPECT_EQ(crc.Compute("1", 0), 0u);
    EXPECT_EQ(CNkbCrc32::Reflect(0x1, 8), 0x80u);
    EXPECT_EQ(CNkbCrc32::Reflect(0x3, 32), 0xC0000000u);
}

TEST(CNkbCrc32, MatchesZlibOnRandomBuffers)
{
    const CNkbCrc32& crc = CNkbCrc32::Shared();
    std::vector<std::uint8_t> data = nettest::random_bytes(70000, 42);
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        std::size_t offset = rng() % 64;
        // The first 100 rounds use 1 to 40 bytes, the rest up to 65000. With the largest offset,
        // 63, a range ends at 65063 at the latest, inside the 70000 bytes.
        std::size_t length = 1 + rng() % (i < 100 ? 40 : 65000);
        uLong expected = crc32(0L, data.data() + offset, static_cast<uInt>(length));
        ASSERT_EQ(crc.Compute(data.data() + offset, length), expected) << "length " << length;
    }
    // The byte-at-a-time update agrees with the fast path.
    std::uint32_t running = 0xFFFFFFFFu;
    // Update leaves the start value and the final inversion to its caller, hence the all-ones
    // start and the ~ below.
    crc.Update(data.data(), 1000, running);
    EXPECT_EQ(~running, crc.Compute(data.data(), 1000));
}

// Both ways of folding, whichever the processor would pick, against zlib: lengths around the
// folding's minimum and step, and offsets that leave the buffers unaligned.
TEST(CNkbCrc32, FoldingAndTablePathsBothMatchZlib)
{
    std::vector<CrcPath> paths { CrcPath::Tables };
    if (CNkbCrc32::BestPath() == CrcPath::Folding)
        paths.push_back(CrcPath::Folding);
    const CNkbCrc32& crc = CNkbCrc32::Shared();
    std::vector<std::uint8_t> data = nettest::random_bytes(5000, 77);
    for (CrcPath path : paths) {
        for (std::size_t length :
             { 1u, 15u, 16u, 63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 191u, 192u, 4095u, 4096u }) {
            for (std::size_t offset : { 0u, 1u, 7u }) {
                const uLong expected = crc32(0L, data.data() + offset, static_cast<uInt>(length));
                ASSERT_EQ(crc.Compute(path, data.data() + offset, length), expected)
                    << static_cast<int>(path) << " length " << length << " offset " << offset;
            }
        }
    }
    const std::vector<std::uint8_t> zeros(4096, 0);
    for (CrcPath path : paths)
        EXPECT_EQ(crc.Compute(path, zeros.data(), zeros.size()), crc32(0L, zeros.data(), 4096));
}
