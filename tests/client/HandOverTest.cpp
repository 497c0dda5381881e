/*
 * Checks the text line that hands a game its start values, the line built again from those values,
 * and the fixed-size report for the hall. Parsing splits the line at "|" into a result that is
 * empty on refusal, with a fault text for callers that pass a string. The relaunch test feeds the
 * built line back through the parser, so both sides must agree on field order and quoting. The
 * report tests compare raw bytes, which pins the layout.
 */
#include "client/core/HandOver.h"
#include "client/core/HallReport.h"

#include <gtest/gtest.h>

#include <string>

using client::HandOverValues;
using client::ParseHandOverLine;

TEST(HandOverLine, NineQuotedFieldsAreEnough)
{
    // The quotes round the whole line are not part of the first or last field. The second argument
    // is the port to use when the line gives none.
    auto values = ParseHandOverLine("\"1|h|2|3|4|5|6|7|0\"", 21296);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->game_id, 1);
    EXPECT_EQ(values->server_host, "h");
    EXPECT_EQ(values->room_id, 2);
    EXPECT_EQ(values->hall_wnd, 3);
    EXPECT_EQ(values->lobby_value, 4);
    EXPECT_EQ(values->user_id, 5);
    EXPECT_EQ(values->table_no, 6);
    EXPECT_EQ(values->chair_no, 7);
    EXPECT_EQ(values->look_on, 0);
    EXPECT_EQ(values->window_title, "");
    EXPECT_EQ(values->server_port, 21296);
}

TEST(HandOverLine, TooFewFieldsAreRefused)
{
    // Empty, only quotes, a lone quote, and one field short: look_on, the ninth field, is the last
    // one required.
    for (const char* line : { "", "\"\"", "1|h|2|3|4|5|6|7", "\"", "1" })
        EXPECT_FALSE(ParseHandOverLine(line, 21296)) << line;
    std::string fault;
    EXPECT_FALSE(ParseHandOverLine("1|h|2|3|4|5|6|7", 21296, &fault));
    EXPECT_EQ(fault, "the hand-over line has 8 fields, the lobby gives at least 9");
}

// A port beyond 16 bits would reach another port (99999 is 34463 on the wire): refused.
TEST(HandOverLine, APortOutsideOneTo65535IsRefused)
{
    struct Case
    {
        const char* port;
        int taken; // 0: refused
    };
    // A 0 is not refused but means the default port. 4294967297 is 2^32 + 1 and would turn into
    // port 1 if it were cut to 32 bits, so the range has to be checked on the full number.
    const Case cases[] = { { "65535", 65535 }, { "1", 1 }, { "0", 21296 }, { "65536", 0 }, { "99999", 0 },
                           { "-1", 0 },        { "4294967297", 0 } };
    for (const Case& c : cases) {
        std::string fault;
        // The port is the twelfth field, after has_table_data and the title.
        const auto values = ParseHandOverLine(std::string("9|h|2|3|4|5|6|1|0|0|t|") + c.port, 21296, &fault);
        if (c.taken) {
            ASSERT_TRUE(values) << c.port << ": " << fault;
            EXPECT_EQ(values->server_port, c.taken);
        } else {
            EXPECT_FALSE(values) << c.port;
            EXPECT_NE(fault.find("is not a port from 1 to 65535"), std::string::npos) << fault;
        }
    }
}

TEST(HandOverLine, TwelveFieldsWithTitleAndPort)
{
    struct Case
    {
        const char* line;
        int port;
        const char* title;
    };
    // In the last row, a split at every 0x7C byte would leave the title as 0x81 alone and put 0xB1
    // 0xED where the port belongs.
    const Case cases[] = {
        { "9|10.0.0.1|2|3|4|5|6|1|1|0|麻将一桌|4000", 4000, "麻将一桌" },
        { "9|10.0.0.1|2|3|4|5|6|1|1|0|t|0", 21296, "t" },
        // "表" is 0xB1 0xED and "|" trail bytes occur in e.g. 0x81 0x7C: the title must survive.
        { "9|h|2|3|4|5|6|1|1|0|\x81\x7C\xB1\xED|77", 77, "\x81\x7C\xB1\xED" },
    };
    for (const auto& c : cases) {
        auto values = ParseHandOverLine(c.line, 21296);
        ASSERT_TRUE(values) << c.line;
        EXPECT_EQ(values->server_port, c.port);
        EXPECT_EQ(values->window_title, c.title);
        EXPECT_EQ(values->chair_no, 1);
        EXPECT_EQ(values->look_on, 1);
        EXPECT_EQ(values->has_table_data, 0);
    }
}

TEST(HandOverLine, LongTextsAreCutAndExtraFieldsIgnored)
{
    std::string host(40, 'x');
    std::string title(200, 'y');
    std::string line = "1|" + host + "|2|3|4|5|6|7|0|0|" + title + "|99";
    // Adds 23 fields to the 12 the parser knows, 35 in all.
    for (int i = 12; i < 35; ++i) {
        line += '|';
        line += std::to_string(i);
    }
    auto values = ParseHandOverLine(line, 21296);
    ASSERT_TRUE(values);
    // Cutting the host to 31 bytes and the title to 127 shortens those fields only; the port
    // behind them is still read as 99.
    EXPECT_EQ(values->server_host, std::string(31, 'x'));
    EXPECT_EQ(values->window_title, std::string(127, 'y'));
    EXPECT_EQ(values->server_port, 99);
}

TEST(HandOverLine, RelaunchLineRoundTripsWithLookOnClearedAndFieldNineSet)
{
    auto values = ParseHandOverLine("7|srv|8|9|10|11|12|3|1|0|标题|5000", 21296);
    ASSERT_TRUE(values);
    std::string line = client::BuildRelaunchLine(*values);
    // Counted from zero, field eight (look_on) goes from 1 to 0 and field nine from 0 to 1; the
    // rest is unchanged and the quotes are put back.
    EXPECT_EQ(line, "\"7|srv|8|9|10|11|12|3|0|1|标题|5000\"");
    auto again = ParseHandOverLine(line, 21296);
    ASSERT_TRUE(again);
    // The line carries look_on as 0, so the original is brought to the same value before the
    // comparison.
    values->look_on = 0;
    EXPECT_EQ(*again, *values);
}

TEST(HallReport, GoldenBytesForBothKinds)
{
    client::HallReportFields fields { 0x01020304, 5, 6, 7, 2, 1, 0, 0x7FFFFFFF, 3 };
    auto bytes = client::BuildHallReport(fields);
    // Nine 32-bit fields in declaration order, low byte first: 0x01020304 becomes 4, 3, 2, 1.
    const std::uint8_t head[] = { 4, 3, 2, 1, 5, 0, 0, 0, 6, 0, 0,    0,    7,    0,    0, 0, 2, 0,
                                  0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 3, 0, 0, 0 };
    // The size must be right before the comparisons below, which read from the buffer without a
    // bound of their own.
    ASSERT_EQ(bytes.size(), 188u);
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), bytes.begin()));
    // The fields end at 9 × 4 = 36, and the other 152 bytes must be zero.
    EXPECT_TRUE(std::all_of(bytes.begin() + 36, bytes.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(client::HallReportKind(fields), 2u);

    fields = { 0, 5, -1, -1, 0, 0, 1, 9, 0 };
    bytes = client::BuildHallReport(fields);
    // A -1 is stored as four 0xFF bytes. These 32 bytes cover the first eight fields.
    const std::uint8_t failed[] = { 0, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0, 0, 0, 0, 0, 0, 0, 0, 1,    0,    0,    0,    9,    0,    0,    0 };
    EXPECT_TRUE(std::equal(std::begin(failed), std::end(failed), bytes.begin()));
    EXPECT_EQ(client::HallReportKind(fields), 5u);
}
