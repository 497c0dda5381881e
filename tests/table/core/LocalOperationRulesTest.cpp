/*
 * Checks which kong the local player is offered, how reply codes to claims and discards are read,
 * and which timer watches the player before. The kong cases fill seat 3's records by hand, run the
 * search, then look at the candidate count it left in the table's kong choice, so the search has
 * to run before that check. The other cases call plain functions on values and share no state.
 */
#include "TableFixtures.h"

#include "table/core/LocalOperationRules.h"

#include <gtest/gtest.h>

using namespace table;
using namespace tabletest;

namespace {

class KongOption : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.config = &config;
        config.Block().summary.wild_card = -1;
        config.Block().summary.second_wild_card = -1;
        table.ClearTable();
    }
    // Writes a meld record straight into the row, past the placing methods, so nothing leaves the
    // concealed hand and the fields not named here take their defaults.
    void Meld(int index, TileId tile, int meld)
    {
        MJTile& r = table.Hand(3)[index];
        r = MJTile { .nTile = tile, .nFace = kFaceUp, .bUsed = 1, .nMeld = meld };
    }
    int Option() { return find_kong_option(table, table.ClaimChoice(ClaimKind::Kong)); }

    FakeHost host;
    TestConfig config { host };
    TestTable table { host };
};

} // namespace

TEST_F(KongOption, FourConcealedOrAPongWithItsFourthTileOfferAKong)
{
    table.SetHand(3, { T(0, 2), T(0, 2, 1), T(0, 2, 2), T(1, 9) }, T(0, 2, 3));
    EXPECT_EQ(Option(), 1);
    EXPECT_EQ(table.ClaimChoice(ClaimKind::Kong).count, 4);

    table.SetHand(3, { T(1, 9) }, T(2, 5, 3));
    Meld(17, T(2, 5), kMeldPong);
    Meld(16, T(2, 5, 1), kMeldPong);
    Meld(15, T(2, 5, 2), kMeldPong);
    EXPECT_EQ(Option(), 1) << "the drawn fourth tile upgrades the pong";
}

TEST_F(KongOption, AKongAlreadyLaidOffersNothing)
{
    // A kong on a discard keeps nMeld 0 and so is searched: all four candidates lie in the meld.
    // Walking only while the index is below the shrinking count would stop after two of them and
    // light 杠 with no kong to make.
    table.SetHand(3, { T(1, 9), T(1, 8) }, T(1, 1));
    for (int i = 0; i < 4; ++i) {
        Meld(17 - i, T(0, 6, i), kMeldNone);
    }
    EXPECT_EQ(Option(), 0);
    EXPECT_EQ(table.ClaimChoice(ClaimKind::Kong).count, 4);
}

TEST_F(KongOption, UpgradedKongsAndChowsAreNotSearched)
{
    // Three of the four matching tiles lie in a chow and in upgraded kong records. If the search
    // took in either kind, the count below would rise above 0.
    table.SetHand(3, { T(0, 4), T(1, 9) }, T(1, 8));
    Meld(17, T(0, 4, 1), kMeldChow);
    Meld(16, T(0, 4, 2), kMeldUpgradedKong);
    Meld(15, T(0, 4, 3), kMeldUpgradedKong);
    EXPECT_EQ(Option(), 0);
    EXPECT_EQ(table.ClaimChoice(ClaimKind::Kong).count, 0);
}

TEST(LocalReplies, ClaimAndDiscardCodes)
{
    EXPECT_EQ(classify_claim_reply(10), ClaimReply::Done);
    EXPECT_EQ(classify_claim_reply(210050), ClaimReply::Queued);
    for (const int code : { 0, 1, 1030, 1031, 10100, 229101, 229450 }) {
        EXPECT_EQ(classify_claim_reply(code), ClaimReply::Refused) << code;
        EXPECT_FALSE(is_discard_accepted(code)) << code;
    }
    EXPECT_TRUE(is_discard_accepted(10));
    EXPECT_FALSE(is_discard_accepted(210050)) << "only 10 takes the tile out of the hand";
    // 0x21 sets bits 0 and 5 but not bit 3, so other flags alone do not give the win option, while
    // a value with every bit set does.
    EXPECT_EQ(win_option_of(0x8), 1);
    EXPECT_EQ(win_option_of(0x21), 0);
    EXPECT_EQ(win_option_of(0xFFFFFFFF), 1);
}

TEST(LocalReplies, WatchTimersForThePlayerBefore)
{
    const WatchInputs base { .point_to = 0, .auto_action_seconds = 5, .claim_seconds = 8 };
    // Without an open claim window the claim time is added: 5 + 2 + 8 seconds, or 15000. The two
    // cases below drop the 8 and come to 7000.
    EXPECT_EQ(watch_timer_for(base), (WatchTimer { 10, (5 + 2 + 8) * 1000 }));
    WatchInputs open = base;
    open.claim_window = true;
    EXPECT_EQ(watch_timer_for(open), (WatchTimer { 10, (5 + 2) * 1000 })) << "the claim time is already over";
    WatchInputs drawn = base;
    drawn.seat0_has_drawn = true;
    EXPECT_EQ(watch_timer_for(drawn), (WatchTimer { 11, (5 + 2) * 1000 }));
    for (const int direction : { 2, 4, 6 }) {
        WatchInputs other = base;
        other.point_to = direction;
        EXPECT_FALSE(watch_timer_for(other)) << direction;
    }
}
