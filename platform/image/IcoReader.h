#pragma once
// Windows icons and cursors: the directory's largest entry, and of those the one with most colours,
// decoded from its bitmap (with its AND mask) or its embedded PNG. When that entry cannot be decoded
// the next best one is taken.

#include "platform/image/DecodeLimits.h"
#include "platform/image/DecodeResult.h"

#include <cstdint>
#include <span>

namespace platform::image {

DecodeResult read_ico(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

} // namespace platform::image
