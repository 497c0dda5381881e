#pragma once
// PNG through libpng: palette pictures (with tRNS) stay indexed, as do gray pictures of 8 bits or
// fewer (a gray palette); 16-bit samples are scaled to 8 with rounding; interlaced files too.

#include "platform/image/DecodeLimits.h"
#include "platform/image/DecodeResult.h"

#include <cstdint>
#include <span>

namespace platform::image {

DecodeResult read_png(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

} // namespace platform::image
