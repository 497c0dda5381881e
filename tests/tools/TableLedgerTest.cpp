// The test lobby's ledger: what it learns from the game server's settlement lines, and what it
// refuses.

#include "tools/testlobby/TableLedger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using testlobby::TableLedger;

namespace {

// Builds the record a settle call rewrites in place. Only the two fields the ledger changes are
// set, so each test states its whole starting point in one call.
client::PlayerInfo Record(int score, int silver)
{
    client::PlayerInfo record;
    record.set_score(score);
    record.set_silver(silver);
    return record;
}

TEST(TableLedger, PointsAddUpOverHandsAndTheSilverHeldReplacesTheStartingSilver)
{
    TableLedger ledger;
    EXPECT_TRUE(ledger.learn("result 1 won 2 scores -2 -2 6 -2"));
    // The held figures are what each chair has after the hand: 19800 and 20600 are 20000 - 200 and
    // 20000 + 600.
    EXPECT_TRUE(ledger.learn("silver 1 base 100 changes -200 -200 600 -200 held 19800 19800 20600 19800"));
    // A drawn hand has no winner field and no silver line follows it here, yet it still counts
    // towards hands().
    EXPECT_TRUE(ledger.learn("result 2 drawn scores 0 0 0 0"));
    EXPECT_TRUE(ledger.learn("result 3 won 0 scores 9 -3 -3 -3"));
    EXPECT_TRUE(ledger.learn("silver 3 base 100 changes 900 -300 -300 -300 held 20700 19500 20300 19500"));
    EXPECT_EQ(ledger.hands(), 3);

    client::PlayerInfo seat = Record(5, 20000);
    ledger.settle(seat, 1);
    // Chair 1 brings 5 points and adds -2, 0 and -3 from the three hands, which gives 0. Its
    // silver is not summed: the 20000 it brought gives way to the last held figure, 19500.
    EXPECT_EQ(seat.score(), 5 - 2 + 0 - 3);
    EXPECT_EQ(seat.silver(), 19500);
    client::PlayerInfo winner = Record(0, 20000);
    ledger.settle(winner, 0);
    EXPECT_EQ(winner.score(), 7);
    EXPECT_EQ(winner.silver(), 20700);
    // A chair outside the table is left as it came.
    client::PlayerInfo outside = Record(4, 300);
    ledger.settle(outside, 4);
    ledger.settle(outside, -1);
    EXPECT_EQ(outside.score(), 4);
    EXPECT_EQ(outside.silver(), 300);
}

TEST(TableLedger, BeforeAnySilverLineTheSilverIsTheRecordsOwn)
{
    TableLedger ledger;
    // With a result line alone the ledger knows points but no held silver, so settle must add the
    // 3 and leave 12345 alone, not write a zero.
    ASSERT_TRUE(ledger.learn("result 1 won 3 scores -1 -1 -1 3"));
    client::PlayerInfo seat = Record(0, 12345);
    ledger.settle(seat, 3);
    EXPECT_EQ(seat.score(), 3);
    EXPECT_EQ(seat.silver(), 12345);
}

TEST(TableLedger, AHandCountsOnceAndMalformedLinesTeachNothing)
{
    TableLedger ledger;
    ASSERT_TRUE(ledger.learn("result 1 won 0 scores 3 -1 -1 -1"));
    ASSERT_TRUE(ledger.learn("silver 1 base 10 changes 30 -10 -10 -10 held 30 0 0 0"));
    // Each line must be refused as a whole. A repeat that was counted would show below as 6 points
    // or 60 silver, and a bad line applied up to its faulty field would shift chair 0 as well.
    for (const std::string line : {
             "result 1 won 0 scores 3 -1 -1 -1",                      // the same hand again
             "silver 1 base 10 changes 30 -10 -10 -10 held 60 0 0 0", // its silver again
             "result 2 won 4 scores 3 -1 -1 -1",                      // no chair 4
             "result 2 won -1 scores 3 -1 -1 -1",
             "result 2 lost 0 scores 3 -1 -1 -1",
             "result 2 won 0 scores 3 -1 -1",      // three chairs
             "result 2 won 0 scores 3 -1 -1 -1 7", // five
             "result 2 won 0 scores 3 -1 x -1",
             "result 0 drawn scores 0 0 0 0",                          // no hand 0
             "result 2 drawn scores 0 0 0 2000000000",                 // beyond any table's figure
             "silver 2 base 10 changes 30 -10 -10 -10 held 30 -5 0 0", // silver below nothing
             "silver 2 base 10 changes 30 -10 -10 -10",
             "silver 2 base 10 held 30 0 0 0",
             "hand 2 dealer 0",
             "",
         })
        EXPECT_FALSE(ledger.learn(line)) << line;
    // None of the refused lines for hand 2 may have opened that hand, so the count stays at 1.
    EXPECT_EQ(ledger.hands(), 1);
    client::PlayerInfo seat = Record(0, 20000);
    ledger.settle(seat, 0);
    EXPECT_EQ(seat.score(), 3);
    EXPECT_EQ(seat.silver(), 30);
}

TEST(TableLedger, HandsOfTheLargestFiguresSumWithoutWrappingAndSettleAtTheRecordsBounds)
{
    TableLedger ledger;
    // Three hands bring chair 0 to 3,000,000,000, beyond the 2,147,483,647 a record's score can
    // hold. The sum has to be kept wider than the record and cut to its bounds only in settle.
    for (int hand = 1; hand <= 3; ++hand)
        ASSERT_TRUE(
            ledger.learn("result " + std::to_string(hand) + " won 0 scores 1000000000 -1000000000 0 0"));
    client::PlayerInfo winner = Record(0, 0);
    ledger.settle(winner, 0);
    EXPECT_EQ(winner.score(), std::numeric_limits<std::int32_t>::max());
    client::PlayerInfo loser = Record(0, 0);
    ledger.settle(loser, 1);
    EXPECT_EQ(loser.score(), std::numeric_limits<std::int32_t>::min());
    // Hands that bring the sum back within an int are counted exactly.
    ASSERT_TRUE(ledger.learn("result 4 won 1 scores -1000000000 1000000000 0 0"));
    // Chair 0 now stands at 3,000,000,000 - 2,000,000,000 = 1,000,000,000. Had the sum been cut to
    // the bound after the third hand, it would be 147,483,647 here.
    ASSERT_TRUE(ledger.learn("result 5 won 1 scores -1000000000 1000000000 0 0"));
    client::PlayerInfo back = Record(-500, 0);
    ledger.settle(back, 0);
    EXPECT_EQ(back.score(), 1'000'000'000 - 500);
}

} // namespace
