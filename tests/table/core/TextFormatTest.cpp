// A number fitted into a width: whole when it fits, else its last digits dropped for "…" while
// the texts around it stay; never a digit cut in two.
#include "table/core/TextFormat.h"

#include <gtest/gtest.h>

namespace {

// 8 pixels a byte: a GBK character (two bytes) is 16 wide, as the table's 16-pixel font draws.
int eight_a_byte(std::string_view text)
{
    return static_cast<int>(text.size()) * 8;
}

TEST(FitNumberText, DropsTheLastDigitsForAnEllipsisUntilTheWholeFits)
{
    struct Case
    {
        const char* number;
        int room;
        const char* expected;
    };
    const Case cases[] = {
        { "100", 80, " 100 两" },                // 7 bytes, 56 pixels: fits
        { "2147483647", 112, " 2147483647 两" }, // exactly the room
        { "2147483647", 111, " 2147483… 两" },   // one pixel short: three digits give way
        { "2147483647", 64, " 21… 两" },
        { "-2147483648", 56, " -… 两" },
        { "2147483647", 10, " … 两" }, // nothing fits: the shortest form, no digit
        { "", 10, "  两" },            // no number: nothing to drop
    };
    for (const Case& c : cases)
        EXPECT_EQ(table::FitNumberText(" ", c.number, " 两", c.room, eight_a_byte), c.expected)
            << c.number << " in " << c.room;
}

} // namespace
