// The test server's table in this process: a player who leaves while a hand runs loses points and
// the silver they are worth at the hand's silver base, and the table-closed notice (211000) that
// the others get says so; a leave between hands takes nothing.
#include "tests/tools/InProcessTable.h"
#include "tests/tools/PlayerChecks.h"

#include "platform/ByteReader.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

testserver::TableOptions two_clients(std::uint64_t seed)
{
    testserver::TableOptions o;
    o.bots = 2; // chairs 0 and 1 wait for clients
    o.seed = seed;
    o.bot_delay_ms = 0;
    return o;
}

// Target and own user are the same id here, so the request names the leaver as the one who goes.
// The room, table and chair come from the player's identity too.
client::LeaveGameValues own_leave(const ScriptedPlayer& player)
{
    client::LeaveGameValues leave;
    leave.target_user = player.id().user;
    leave.room_id = player.id().room;
    leave.table_no = player.id().table;
    leave.own_chair = player.id().chair;
    leave.own_user = player.id().user;
    return leave;
}

// The table-closed notice the player got last.
std::optional<table::TableClosedNotice> closed_notice(const InProcessTable& t, const ScriptedPlayer& player)
{
    // Each match overwrites the one before, so the last notice sent wins, and the result stays
    // empty when none was sent. The search goes through the port's full record, which delivery
    // does not drain, so a notice counts even if the player has not been handed it yet.
    std::optional<table::TableClosedNotice> found;
    for (const auto& [session, notice] : t.port.sent) {
        if (session != t.session_of(player) || notice.id != table::game_notice::kTableClosed)
            continue;
        std::string refusal;
        found = table::TableClosedNotice::Parse(platform::ByteReader(notice.payload), {}, refusal);
    }
    return found;
}

struct Leaver
{
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* label;
    bool during_hand;
};

class LeavePenalty : public ::testing::TestWithParam<Leaver>
{
};

TEST_P(LeavePenalty, TheNoticeAndTheLeaversSilverTellTheSamePenalty)
{
    const Leaver& leaver_case = GetParam();
    InProcessTable t(two_clients(8));
    PlayerPolicy silent;
    silent.silent = true;
    ScriptedPlayer::Identity leaver_seat = seat(501, 0), stayer_seat = seat(502, 1);
    leaver_seat.silver = 30000;
    stayer_seat.silver = 50000;
    ScriptedPlayer& leaver = t.add_player(leaver_seat, silent);
    ScriptedPlayer& stayer = t.add_player(stayer_seat, silent);
    for (ScriptedPlayer* p : { &leaver, &stayer })
        ASSERT_EQ(p->Enter(), client::reply_code::kEnteredGame);
    // Stays 0 for a leave between hands, where the test returns before using it.
    int stake = 0;
    if (leaver_case.during_hand) {
        leaver.Ready();
        stayer.Ready();
        // The condition is checked after each round of deliveries and before the clock moves on,
        // so the leave below comes right after the deal, with the hand still running.
        ASSERT_TRUE(t.run_until([&] { return leaver.counts[table::game_notice::kNewRound] == 1; }))
            << "no hand was dealt";
        stake = leaver.config().GetSilverStake();
        ASSERT_GT(stake, 0) << "no silver base for the hand";
    }

    // The link steps the fake clock until the answer is there, for at most ten seconds of table
    // time. Without an answer the reply is a default one.
    EXPECT_EQ(
        t.link_of(leaver)
            .Request(client::request_id::kLeaveGame, BytesOf(client::LeaveGameBody(own_leave(leaver))), true)
            .code,
        table::game_reply::kDone);
    const auto notice = closed_notice(t, stayer);
    ASSERT_TRUE(notice) << "the other player got no table-closed notice";
    // The 0 is the leaver's chair, not its session, which is 1. Exactly one such line may exist,
    // so a leave reported twice fails.
    const auto left = t.port.events_starting("left 0 forced ");
    ASSERT_EQ(left.size(), 1u);
    if (!leaver_case.during_hand) {
        EXPECT_EQ(notice->forced, 0);
        EXPECT_EQ(notice->score_change, 0);
        EXPECT_EQ(notice->silver_change, 0);
        EXPECT_EQ(left.front(), "left 0 forced 0 penalty 0 0");
        return;
    }
    EXPECT_EQ(notice->forced, 1);
    EXPECT_LT(notice->score_change, 0);
    // Both changes are negative: 10 points lost at a base of 50, for instance, must show as -10
    // and -500.
    EXPECT_EQ(notice->silver_change, notice->score_change * stake)
        << "points " << notice->score_change << " at a silver base of " << stake;
    // The event line must repeat the notice's own numbers, which ties the server's record to what
    // the stayer was told.
    EXPECT_EQ(left.front(), "left 0 forced 1 penalty " + std::to_string(notice->score_change) + " " +
                                std::to_string(notice->silver_change));
}

INSTANTIATE_TEST_SUITE_P(Leaves, LeavePenalty,
                         ::testing::Values(Leaver { "DuringAHand", true }, Leaver { "BetweenHands", false }),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
