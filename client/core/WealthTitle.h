#pragma once
// The wealth title that the player-details popup shows for an amount of silver.

#include <cstdint>
#include <string>

namespace client {

// One of twenty-one titles: "负债" below 0, "待业" below 100, then one title per doubling from
// 100 (100 × 2^k, k = 0 … 18), up to "世界首富" from 26214400.
std::string GetWealthTitle(std::int32_t silver);

} // namespace client
