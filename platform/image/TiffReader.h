#pragma once
// TIFF through libtiff, read from memory: every page becomes a frame. Palette and gray pages of 1
// to 8 bits stay indexed when all pages share their size and palette; every other picture becomes
// 32-bit (alpha kept when a page has it). Pages of different sizes sit at the top left of the
// largest size, the rest of the frame transparent.

#include "platform/image/DecodeLimits.h"
#include "platform/image/DecodeResult.h"

#include <cstdint>
#include <span>

namespace platform::image {

DecodeResult read_tiff(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

} // namespace platform::image
