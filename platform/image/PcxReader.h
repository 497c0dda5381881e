#pragma once
// PCX pictures (run-length encoded): 1-bit, 4-bit (one or four planes) and 8-bit palette
// pictures stay indexed; 24-bit (three planes) and 32-bit (four planes) become 32-bit.

#include "platform/image/DecodeLimits.h"
#include "platform/image/DecodeResult.h"

#include <cstdint>
#include <span>

namespace platform::image {

DecodeResult read_pcx(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

} // namespace platform::image
