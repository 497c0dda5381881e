/*
 * Checks the engine's small base helpers one by one: name hashes, GBK-aware text and path
 * functions, file reading, buffer growth, the block pool, plane geometry and the main window port.
 * The tests share no fixture. The log sink and the window port are global pointers that two tests
 * aim at local objects, so those tests must clear them before the objects go out of scope.
 */
#include "engine/base/BlockPool.h"
#include "engine/base/FilePaths.h"
#include "engine/base/GrowBuffer.h"
#include "engine/base/LogSink.h"
#include "engine/base/MainWindowPort.h"
#include "engine/base/NameHash.h"
#include "engine/base/PlaneGeometry.h"
#include "engine/base/TextFunctions.h"
#include "platform/Gbk.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace engine;

TEST(NameHash, KnownValues)
{
    EXPECT_EQ(HashRS(""), 0);
    // With no characters the JS hash is its bare starting value, the same number the next test
    // starts its hand calculation from.
    EXPECT_EQ(HashJS(""), 1315423911);
    EXPECT_EQ(HashBKDR31(""), 0u);
    EXPECT_EQ(HashRS("abc"), 822160044);
    EXPECT_EQ(HashJS("abc"), 446371745);
    // Each step multiplies by 31 and adds the byte: (97 · 31 + 98) · 31 + 99 = 96354.
    EXPECT_EQ(HashBKDR31("abc"), 96354u);
}

TEST(NameHash, HighBytesAreSignedForRsAndJsOnly)
{
    // One byte 0xB0: RS = -80 & mask, BKDR = 176; JS follows the signed formula by hand.
    const char text[] = "\xB0";
    // As a signed char 0xB0 is 176 - 256 = -80. The mask clears the top bit, so the result,
    // 0x7FFFFFB0, is not negative.
    EXPECT_EQ(HashRS(text), static_cast<std::int32_t>(static_cast<std::uint32_t>(-80) & 0x7fffffff));
    EXPECT_EQ(HashBKDR31(text), 176u);
    std::uint32_t h = 1315423911u;
    // Worked in unsigned arithmetic, where overflow wraps; in signed arithmetic it would be
    // undefined.
    h ^= (h << 5) + (h >> 2) + static_cast<std::uint32_t>(-80);
    EXPECT_EQ(HashJS(text), static_cast<std::int32_t>(h & 0x7fffffff));
}

TEST(TextFunctions, AsciiLowerLeavesDoubleByteCharactersAlone)
{
    char name[] = "ABC.PNG";
    AsciiLower(name);
    EXPECT_STREQ(name, "abc.png");
    // 0x81 0x41 is one GBK character whose trail byte is 'A'.
    char gbk[] = "X\x81\x41Y";
    // Lowering the trail byte 0x41 to 0x61 would turn the character into a different one.
    AsciiLower(gbk);
    EXPECT_STREQ(gbk, "x\x81\x41y");
    // A lead byte with no trail byte after it: the skip must not step over the terminating zero.
    char lone[] = "A\x81";
    AsciiLower(lone);
    EXPECT_STREQ(lone, "a\x81");
    std::string s = "\x81\x41Q";
    AsciiLower(s);
    EXPECT_EQ(s, "\x81\x41q");
}

TEST(TextFunctions, ParseIntSaturatesLikeTheOriginalRunTime)
{
    // Leading blanks and one sign are accepted, reading stops at the first character that is not a
    // digit, and no digits give 0. Values out of range clamp: 4294967295 would become -1 if it
    // merely wrapped to 32 bits.
    struct Case
    {
        const char* text;
        std::int32_t value;
    } cases[] = {
        { "42", 42 },
        { "  -17xyz", -17 },
        { "+8", 8 },
        { "abc", 0 },
        { "", 0 },
        { "2147483647", INT_MAX },
        { "2147483648", INT_MAX },
        { "4294967295", INT_MAX },
        { "-2147483648", INT_MIN },
        { "-99999999999999999999", INT_MIN },
        { "\t\n 5", 5 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseInt(c.text), c.value) << c.text;
}

TEST(TextFunctions, StripQuotesAndSplitComma)
{
    EXPECT_EQ(StripQuotes("\"宋体\""), "宋体");
    EXPECT_EQ(StripQuotes("宋体"), "宋体");
    EXPECT_EQ(StripQuotes("a\"b"), "a\"b");
    // The cut runs from the first quote to the last, so the inner quote stays. A single quote, as
    // in the case before, leaves the text unchanged.
    EXPECT_EQ(StripQuotes("x\"a\"b\"c"), "a\"b");

    std::vector<std::string> parts;
    EXPECT_EQ(SplitComma("255,0,128", parts), 3);
    EXPECT_EQ(parts, (std::vector<std::string> { "255", "0", "128" }));
    parts.clear();
    // An empty field between commas counts, but nothing is added after a trailing comma. A leading
    // comma, further down, does give an empty first field.
    EXPECT_EQ(SplitComma("1,,2,", parts), 3);
    EXPECT_EQ(parts, (std::vector<std::string> { "1", "", "2" }));
    EXPECT_EQ(SplitComma("", parts), 0);
    // SplitComma appends and returns how many fields it added, so callers must clear the vector
    // between uses.
    EXPECT_EQ(parts.size(), 3u);
    parts.clear();
    EXPECT_EQ(SplitComma(",a", parts), 2);
    parts.clear();
    EXPECT_EQ(SplitComma("宋体,黑体", parts), 2);
    EXPECT_EQ(parts[1], "黑体");
}

TEST(FilePaths, ExtensionAndBaseNameSkipTrailBytes)
{
    // The dot in the folder name a.b must not count; the extension keeps its own dot and its case.
    EXPECT_EQ(GetFileExt("skins\\a.b\\button.PNG"), ".PNG");
    EXPECT_EQ(GetFileBaseName("skins\\a.b\\button.PNG"), "button");
    EXPECT_EQ(GetFileExt("dir/noext"), "");
    EXPECT_EQ(GetFileBaseName("dir/noext"), "noext");
    // 0x81 0x5C is one character whose trail byte is a backslash: not a separator.
    EXPECT_EQ(GetFileBaseName("d\\x\x81\x5Cy.pps"), "x\x81\x5Cy");
    EXPECT_EQ(ToFileSystemPath("a\\b/c"), "a/b/c");
    EXPECT_EQ(ToFileSystemPath("音乐.pps"), gbk::to_utf8("音乐.pps"));
}

TEST(FilePaths, ReadWholeFileAndExeDir)
{
    ASSERT_FALSE(GetExeDir().empty());
    EXPECT_EQ(GetExeDir().back(), '/');
    EXPECT_EQ(FileExists("test_engine"), 1);
    EXPECT_EQ(FileExists("no such file here"), 0);

    // The process id keeps test runs going on at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("quli-engine-read-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "data.bin").string();
    // The length is given because the literal contains a zero byte. The temporary stream closes at
    // the end of this statement, so the data is written before it is read back.
    std::ofstream(path, std::ios::binary) << std::string("ab\0cd", 5);
    auto bytes = ReadWholeFile(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, std::string("ab\0cd", 5));

    struct Recorder final : LogSink
    {
        // The view is copied into a string, so the line can still be read after the call.
        void write(std::string_view t) override { lines.emplace_back(t); }
        std::vector<std::string> lines;
    } log;
    SetLogSink(&log);
    // An empty path fails without a log line; the two failures below log one each, which makes the
    // two lines counted later.
    EXPECT_FALSE(ReadWholeFile(""));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(ReadWholeFile((dir / "missing").string()));
    EXPECT_FALSE(ReadWholeFile(dir.string())); // a directory is no file
    // Cleared before the ASSERT, which can leave the test early while the sink still points at a
    // local object.
    SetLogSink(nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "文件" + (dir / "missing").string() + " 打开失败!");
    std::filesystem::remove_all(dir);
}

TEST(GrowBuffer, DoublesOrGrowsByTheStepAndRefusesNonsense)
{
    std::uint32_t count = 10;
    auto buffer = std::make_unique<std::uint8_t[]>(40);
    for (int i = 0; i < 40; ++i)
        buffer[i] = static_cast<std::uint8_t>(i + 1);
    // A step of 0 doubles the count: 10 elements of 4 bytes become 20, or 80 bytes. The first 40
    // bytes keep their values and the new ones are zero.
    ASSERT_TRUE(GrowBuffer(buffer, 4, count, 0));
    EXPECT_EQ(count, 20u);
    EXPECT_EQ(buffer[39], 40);
    EXPECT_EQ(buffer[40], 0);
    EXPECT_EQ(buffer[79], 0);
    ASSERT_TRUE(GrowBuffer(buffer, 4, count, 5));
    EXPECT_EQ(count, 25u);
    ASSERT_TRUE(GrowBuffer(buffer, 4, count, -20)); // shrinking keeps what fits
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(buffer[19], 20);

    std::uint32_t empty = 0;
    std::unique_ptr<std::uint8_t[]> none;
    // Doubling 0 would stay at 0, so an empty buffer grows to one element.
    ASSERT_TRUE(GrowBuffer(none, 8, empty, 0));
    EXPECT_EQ(empty, 1u);
    EXPECT_FALSE(GrowBuffer(none, 0, empty, 0));
    // One element less five would be a negative count.
    EXPECT_FALSE(GrowBuffer(none, 8, empty, -5));
    std::uint32_t huge = 0x40000000;
    // Doubling gives 2^31 elements of 8 bytes, 2^34 bytes in all. The count passed in is far
    // larger than the real buffer, so the refusal must come before any copying; count and buffer
    // stay as they were.
    EXPECT_FALSE(GrowBuffer(none, 8, huge, 0));
    EXPECT_EQ(huge, 0x40000000u);
    EXPECT_TRUE(none);
}

TEST(BlockPool, BlocksCarryTheirFreeAreaHeader)
{
    BlockPool pool(16, 32);
    EXPECT_EQ(pool.block_size(), 768);
    EXPECT_EQ(pool.block_count(), 1);
    EXPECT_EQ(pool.bytes_allocated(), 768);
    ASSERT_NE(pool.first_block(), nullptr);
    // The header takes 8 of the 768 bytes. That is also why a block of 4 is refused below, while
    // blocks of 8 are asked for in the loop.
    EXPECT_EQ(BlockPool::FreeBytes(*pool.first_block()), 760);
    ASSERT_NE(pool.NewBlock(100), nullptr);
    EXPECT_EQ(pool.block_count(), 2);
    EXPECT_EQ(pool.first_block()->next->size, 100);
    EXPECT_EQ(pool.NewBlock(4), nullptr);
    // Freeing by recursion would need a stack frame per block, over 100000 deep.
    for (int i = 0; i < 100000; ++i) // a long chain frees without recursion
        pool.NewBlock(8);
    pool.FreeAll();
    EXPECT_EQ(pool.first_block(), nullptr);
    EXPECT_EQ(pool.block_count(), 0);
}

TEST(PlaneGeometry, SegmentIntersect)
{
    PointD at;
    EXPECT_EQ(SegmentIntersect(0, 0, 10, 10, 0, 10, 10, 0, &at), SegmentRelation::Cross);
    EXPECT_DOUBLE_EQ(at.x, 5);
    EXPECT_DOUBLE_EQ(at.y, 5);
    // Sharing just the end point (10, 0) is a touch, not a crossing. The last argument can be left
    // out when the point is not wanted.
    EXPECT_EQ(SegmentIntersect(0, 0, 10, 0, 10, 0, 20, 5), SegmentRelation::Touch);
    EXPECT_EQ(SegmentIntersect(0, 0, 10, 0, 5, 0, 20, 0), SegmentRelation::Touch); // overlapping
    EXPECT_EQ(SegmentIntersect(0, 0, 10, 0, 0, 1, 10, 1), SegmentRelation::Apart);
    EXPECT_EQ(SegmentIntersect(0, 0, 10, 0, 11, 0, 20, 0), SegmentRelation::Apart); // collinear, apart
}

TEST(PlaneGeometry, RotatePoint)
{
    // With y pointing down, a last argument of 1 turns counter-clockwise on screen and 0 turns
    // clockwise.
    EXPECT_EQ(RotatePoint({ 10, 0 }, 0, 0, 90, 1), (Point { 0, -10 }));
    EXPECT_EQ(RotatePoint({ 10, 0 }, 0, 0, 90, 0), (Point { 0, 10 }));
    EXPECT_EQ(RotatePoint({ 7, 3 }, 1, 1, 0, 1), (Point { 7, 3 }));
    // The offset from the centre (2, 5) is (10, 0); half a turn makes it (-10, 0), which gives
    // (-8, 5).
    EXPECT_EQ(RotatePoint({ 12, 5 }, 2, 5, 180, 1), (Point { -8, 5 }));
    PointD d = RotatePointD(10, 0, 0, 0, 90, 1);
    // Compared exactly: the floating-point cosine of 90 degrees is usually a tiny non-zero number,
    // and that residue must not show in the result.
    EXPECT_EQ(d.x, 0.0);
    EXPECT_EQ(d.y, -10.0);
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    EXPECT_EQ(RoundHalfAway(-0.4), 0);
    // Clamped, because converting a double outside the int range is undefined.
    EXPECT_EQ(RoundHalfAway(1e30), INT_MAX);
}

TEST(MainWindowPort, AnswersZeroWithoutAWindow)
{
    // Relies on no earlier test having left a port set.
    EXPECT_EQ(IsMainWindowVisible(), 0);
    struct Shown final : MainWindowPort
    {
        bool is_main_window_visible() const override { return true; }
    } shown;
    SetMainWindowPort(&shown);
    EXPECT_EQ(IsMainWindowVisible(), 1);
    SetMainWindowPort(nullptr);
}
