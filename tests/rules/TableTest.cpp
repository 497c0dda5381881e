/*
 * Plays sixty hands in a row on one seeded table and checks each hand's result record for its
 * size, its zero sums, the winner's fields and the next banker, which the table's logic must then
 * hold as well.
 */
#include "tests/rules/RecordAt.h"
#include "tests/rules/TableDriver.h"

#include <gtest/gtest.h>

using namespace rules;
using rules_test::HandEnd;
using rules_test::HandRecord;
using rules_test::RecordAt;
using rules_test::SeatResultAt;
using rules_test::TableDriver;

namespace {

int SumOfFour(const i32* values)
{
    return values[0] + values[1] + values[2] + values[3];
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
        const MJResultRecord result = RecordAt<MJResultRecord>(r.result);
        EXPECT_EQ(SumOfFour(result.card.base.deltas), 0) << "deltas sum to zero";
        EXPECT_EQ(SumOfFour(result.card.base.score_changes), 0) << "score changes sum to zero";
        const int next = result.next_banker;
        if (r.end == HandEnd::Draw) {
            EXPECT_EQ(result.card.base.kind & kResultDraw, kResultDraw);
            // Adding 3 modulo 4 steps one seat back without going negative: banker 2 gives 1, and
            // banker 0 gives 3.
            EXPECT_EQ(next, (r.banker + 3) % 4);
        } else {
            EXPECT_EQ(result.first_winner, r.winner);
            EXPECT_GT(result.winner_flags[r.winner], 0);
            EXPECT_EQ(next, r.winner == r.banker ? r.banker : (r.banker + 3) % 4);
            EXPECT_GT(SeatResultAt(r.result, r.winner).fan_total, 0);
        }
        EXPECT_EQ(table.logic().Banker(), next);
        EXPECT_EQ(result.variant_chair_count, 4);
    }
    // All three ends have to turn up in the sixty hands, or one of the branches above might never
    // have been checked.
    EXPECT_GT(ends[static_cast<int>(HandEnd::Discard)], 0);
    EXPECT_GT(ends[static_cast<int>(HandEnd::SelfDrawn)], 0);
    EXPECT_GT(ends[static_cast<int>(HandEnd::Draw)], 0);
}
