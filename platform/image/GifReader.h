#pragma once
// GIF through giflib: every frame, composed onto what the previous frames and their disposal
// leave, with its delay; transparency and interlacing. The picture stays indexed while all frames
// share one colour table and one transparent index; otherwise it becomes 32-bit with alpha.

#include "platform/image/DecodeLimits.h"
#include "platform/image/DecodeResult.h"

#include <cstdint>
#include <span>

namespace platform::image {

DecodeResult read_gif(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

} // namespace platform::image
