#pragma once
// TIFF through libtiff, read from memory: every page becomes a frame of 32-bit pixels (alpha kept
// when the page has it). Pages of different sizes sit at the top left of the largest size, the
// rest of the frame transparent.

#include "platform/image/DecodeLimits.h"
#include "platform/image/DecodeResult.h"

#include <cstdint>
#include <span>

namespace platform::image {

DecodeResult read_tiff(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

} // namespace platform::image
