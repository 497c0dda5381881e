#pragma once
// What every test of the test server's table asks of a scripted player: a seat to enter, and a
// clean game (no fault, none of its own requests refused, the hand it kept equal to the final one).

#include "tests/tools/ScriptedPlayer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace servertest {

inline ScriptedPlayer::Identity seat(std::int32_t user, int chair)
{
    ScriptedPlayer::Identity id;
    id.user = user;
    id.chair = chair;
    return id;
}

inline void expect_clean(const ScriptedPlayer& player)
{
    for (const std::string& fault : player.faults)
        ADD_FAILURE() << fault;
    EXPECT_TRUE(player.refusals.empty()) << player.refusals.size() << " own requests refused, first "
                                         << (player.refusals.empty() ? 0 : player.refusals.front());
    EXPECT_EQ(player.kept_hands, player.final_hands);
}

} // namespace servertest
