#pragma once
// JPEG through libjpeg-turbo: baseline and progressive; gray pictures become indexed with a gray
// palette, colour and CMYK pictures 32-bit opaque.

#include "platform/image/DecodeLimits.h"
#include "platform/image/DecodeResult.h"

#include <cstdint>
#include <span>

namespace platform::image {

DecodeResult read_jpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

} // namespace platform::image
