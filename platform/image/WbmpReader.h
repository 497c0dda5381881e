#pragma once
// Wireless bitmaps (type 0): one bit per pixel, 1 = white; an indexed picture of two entries.

#include "platform/image/DecodeLimits.h"
#include "platform/image/DecodeResult.h"

#include <cstdint>
#include <span>

namespace platform::image {

DecodeResult read_wbmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

} // namespace platform::image
