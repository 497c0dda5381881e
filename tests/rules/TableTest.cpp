#include "tests/rules/TableDriver.h"

#include <gtest/gtest.h>

using namespace rules;
using rules_test::HandEnd;
using rules_test::HandRecord;
using rules_test::ReadInt;
using rules_test::TableDriver;

namespace {

int SumAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    int total = 0;
    for (int c = 0; c < 4; ++c) {
        total += ReadInt(bytes, offset + 4 * static_cast<std::size_t>(c));
    }
    return total;
}

} // namespace

TEST(Table, SeededHandsPlayThrough)
{
    TableDriver table(1);
    int ends[5] = {};
    for (int hand = 0; hand < 60; ++hand) {
        const HandRecord r = table.PlayHand();
        ASSERT_NE(r.end, HandEnd::Stuck) << "hand " << hand;
        ++ends[static_cast<int>(r.end)];
        ASSERT_EQ(r.result.size(), 2164u + 4 * 172u);
        EXPECT_EQ(SumAt(r.result, 56), 0) << "deltas sum to zero";
        EXPECT_EQ(SumAt(r.result, 288), 0) << "score changes sum to zero";
        const int next = ReadInt(r.result, 692);
        if (r.end == HandEnd::Draw) {
            EXPECT_EQ(ReadInt(r.result, 0) & 2, 2);
            EXPECT_EQ(next, (r.banker + 3) % 4);
        } else {
            EXPECT_EQ(ReadInt(r.result, 680), r.winner);
            EXPECT_GT(ReadInt(r.result, 660 + 4 * r.winner), 0);
            EXPECT_EQ(next, r.winner == r.banker ? r.banker : (r.banker + 3) % 4);
            EXPECT_GT(ReadInt(r.result, 2164 + 172 * static_cast<std::size_t>(r.winner) + 140), 0);
        }
        EXPECT_EQ(table.logic().Banker(), next);
        EXPECT_EQ(ReadInt(r.result, 724), 4);
    }
    EXPECT_GT(ends[static_cast<int>(HandEnd::Discard)], 0);
    EXPECT_GT(ends[static_cast<int>(HandEnd::SelfDrawn)], 0);
    EXPECT_GT(ends[static_cast<int>(HandEnd::Draw)], 0);
}
