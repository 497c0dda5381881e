#pragma once
// Targa pictures: colour-mapped (8-bit indices), true-colour 15/16/24/32-bit and gray, uncompressed
// and run-length encoded, with the origin bits (top or bottom, left or right) honoured.

#include "platform/image/DecodeLimits.h"
#include "platform/image/DecodeResult.h"

#include <cstdint>
#include <span>

namespace platform::image {

DecodeResult read_tga(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

} // namespace platform::image
