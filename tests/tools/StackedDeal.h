#pragma once
// Fixed deals for the test server's table: the plain wall (every id once, in card-array order) and
// a stacked one whose first hands and draws are the kinds a test names, for any banker. Kinds are
// numbered as the rules number them: 1-9, 11-19 and 21-29 the three suits, 31-37 the honours. A
// deal file of the server's format can be written from either.

#include "platform/Clock.h"
#include "rules/CGameLogic.h"
#include "tools/testserver/ServerLogic.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace servertest {

// Every id once, in card-array order; dice 1, 2, 3, 4 and banker 0.
inline testserver::FixedDeal plain_deal()
{
    testserver::FixedDeal deal;
    for (int id = 0; id < 136; ++id)
        deal.wall.push_back(id);
    deal.dice = { 1, 2, 3, 4 };
    deal.banker = 0;
    return deal;
}

// A deal whose first hands are these kinds (each chair 13, the banker 14): the wall from the start
// that dice 1, 2, 3, 4 give with this banker, the hands in the order of the deal, then `head` (the
// draws from the head of the wall, in play order), then the rest.
inline testserver::FixedDeal stacked(int banker, const std::array<std::vector<int>, 4>& kinds,
                                     const std::vector<int>& head = {})
{
    testserver::FixedDeal deal = plain_deal();
    deal.banker = banker;
    platform::FakeClock clock;
    testserver::ServerLogic probe({}, deal);
    probe.SetClock(clock);
    for (int c = 0; c < 4; ++c) {
        auto player = std::make_unique<rules::LogicPlayer>();
        player->user_id = 1 + c;
        probe.SeatPlayer(c, std::move(player));
    }
    rules::StartValues values;
    values.max_score = 1;
    int out = 0;
    if (probe.StartGame(&out, values, 1) != 1)
        ADD_FAILURE() << "the probe table did not start";
    const int start = probe.WallStart();

    std::array<int, 64> used {};
    std::vector<bool> taken(136, false);
    std::vector<std::int32_t> wall(136, -1);
    auto tile_of = [&](int kind) {
        const int n = used[static_cast<std::size_t>(kind)]++;
        const int id = kind >= 31 ? 108 + (kind - 31) + 7 * n : (kind / 10) * 36 + (kind % 10 - 1) + 9 * n;
        taken[static_cast<std::size_t>(id)] = true;
        return id;
    };
    int at = start;
    std::array<std::size_t, 4> next {};
    auto deal_to = [&](int chair, int count) {
        for (int i = 0; i < count; ++i)
            wall[static_cast<std::size_t>(at++ % 136)] =
                tile_of(kinds[static_cast<std::size_t>(chair)][next[static_cast<std::size_t>(chair)]++]);
    };
    for (int round = 0; round < 3; ++round)
        for (int k = 0, c = banker; k < 4; ++k, c = (c + 3) % 4)
            deal_to(c, 4);
    for (int k = 0, c = banker; k < 4; ++k, c = (c + 3) % 4)
        deal_to(c, c == banker ? 2 : 1);
    for (int kind : head)
        wall[static_cast<std::size_t>(at++ % 136)] = tile_of(kind);
    int filler = 0;
    for (std::int32_t& slot : wall) {
        if (slot >= 0)
            continue;
        while (taken[static_cast<std::size_t>(filler)])
            ++filler;
        slot = filler;
        taken[static_cast<std::size_t>(filler)] = true;
    }
    deal.wall = wall;
    return deal;
}

// The deal as the server's deal file ([Card] Total, Dice1-4, Banker).
inline void write_deal_file(const std::filesystem::path& file, const testserver::FixedDeal& deal)
{
    std::ofstream out(file);
    out << "[Card]\r\nTotal=";
    for (std::size_t i = 0; i < deal.wall.size(); ++i)
        out << (i ? "|" : "") << deal.wall[i];
    out << "\r\n";
    for (std::size_t i = 0; i < deal.dice.size(); ++i)
        out << "Dice" << i + 1 << "=" << deal.dice[i] << "\r\n";
    out << "Banker=" << deal.banker << "\r\n";
}

// Kinds whose banker (at chair 1 unless moved) holds a lone east and a lone red that no other chair
// holds, and throws one of them first; chair 0 holds `own`, by default a hand that claims neither.
inline const std::vector<int> kClaimsNoHonour { 1, 2, 3, 11, 12, 13, 21, 22, 23, 4, 5, 6, 14 };
inline const std::vector<int> kPongsEitherHonour { 31, 31, 35, 35, 1, 2, 3, 11, 12, 13, 21, 22, 23 };
inline std::array<std::vector<int>, 4> lone_honour_hands(int banker = 1, const std::vector<int>& own = kClaimsNoHonour)
{
    std::array<std::vector<int>, 4> hands { {
        own,
        { 2, 3, 4, 5, 6, 7, 14, 15, 16, 24, 25, 26, 31, 35 },
        { 1, 4, 7, 11, 17, 18, 21, 24, 27, 32, 33, 36, 37 },
        { 8, 9, 18, 19, 28, 29, 32, 33, 34, 34, 36, 37, 5 },
    } };
    std::swap(hands[1], hands[static_cast<std::size_t>(banker)]);
    return hands;
}

} // namespace servertest
