/*
 * Pins down the text helpers and the wealth titles by tables of inputs and expected results. The
 * tests share no state, and edge inputs such as null, empty and oversized ones stand beside the
 * plain ones.
 */
#include "client/core/TextHelpers.h"
#include "client/core/WealthTitle.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace client;

TEST(TrimBlanks, TrimsBothEndsOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        { "  ab c  ", "ab c" }, { "    ", "" }, { "", "" }, { "x", "x" }, { " x", "x" },
    };
    for (auto [in, out] : cases) {
        char buffer[16];
        std::strcpy(buffer, in);
        EXPECT_STREQ(TrimBlanks(buffer), out);
        EXPECT_EQ(TrimBlanks(std::string_view(in)), out);
    }
    EXPECT_EQ(TrimBlanks(static_cast<char*>(nullptr)), nullptr);
}

TEST(SplitBars, CutsAtBarsUpToTheCount)
{
    char text[] = "a|b|c";
    char* fields[4] {};
    // With a limit of 2 the cutting stops early and rest points at what is left; once the text is
    // used up, as in the next case, it is null.
    char* rest = nullptr;
    EXPECT_EQ(SplitBars(text, fields, 2, &rest), 2);
    EXPECT_STREQ(fields[0], "a");
    EXPECT_STREQ(fields[1], "b");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "c");

    char all[] = "a||c";
    EXPECT_EQ(SplitBars(all, fields, 4, &rest), 3);
    EXPECT_STREQ(fields[1], "");
    EXPECT_STREQ(fields[2], "c");
    EXPECT_EQ(rest, nullptr);

    char empty[] = "";
    EXPECT_EQ(SplitBars(empty, fields, 4, &rest), 1);
    EXPECT_STREQ(fields[0], "");
    EXPECT_EQ(SplitBars(nullptr, fields, 4, &rest), 0);

    char gbk[] = "\x81\x7C|z"; // a '|' trail byte does not cut
    EXPECT_EQ(SplitBars(gbk, fields, 4, &rest), 2);
    EXPECT_STREQ(fields[0], "\x81\x7C");
}

TEST(ParseRgbString, ReadsThreeNumbersReusingTheLast)
{
    // Red is the low byte: 10 20 30 gives 0x1E140A. The low byte of a number is what counts, so
    // 256 257 -1 becomes 0, 1, 255, and a missing number repeats the one before, so 128 64 uses 64
    // twice.
    const std::pair<const char*, std::uint32_t> cases[] = {
        { "255 0 0", 0x0000FF },         { "10 20 30", 0x1E140A },   { "128 64", 0x404080 },
        { "1   2    3", 0x030201 },      { "256 257 -1", 0xFF0100 }, { "7", 0x070707 },
        { "99999999999 0 0", 0x0000FF },
    };
    for (auto [text, colour] : cases)
        EXPECT_EQ(ParseRgbString(text, 0x123456), colour) << text;
    EXPECT_EQ(ParseRgbString("", 0x123456), 0x123456u);
}

TEST(WealthTitle, ThresholdsDoubleFromOneHundred)
{
    // The limits are 100 times powers of two, tried on both sides: 819200 is 100 * 2^13 and
    // 26214400 is 100 * 2^18.
    const std::pair<std::int32_t, const char*> cases[] = {
        { -1, "负债" },
        { 0, "待业" },
        { 99, "待业" },
        { 100, "临时工" },
        { 199, "临时工" },
        { 200, "合同工" },
        { 819199, "副董事长" },
        { 819200, "董事长" },
        { 26214399, "超级大富豪" },
        { 26214400, "世界首富" },
        { 2147483647, "世界首富" },
    };
    for (auto [silver, title] : cases)
        EXPECT_EQ(GetWealthTitle(silver), title) << silver;
}
