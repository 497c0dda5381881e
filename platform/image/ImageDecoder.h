#pragma once
// Decoding a picture held in memory, in the format its file extension names (ImageFormat.h).
// The bytes are only read, never kept; sizes in the file are checked against the bytes given and
// against the limits before pixel memory is taken.

#include "platform/image/DecodeLimits.h"
#include "platform/image/DecodeResult.h"
#include "platform/image/ImageFormat.h"

#include <cstdint>
#include <span>

namespace platform::image {

DecodeResult decode(std::span<const std::uint8_t> bytes, Format format,
                    const DecodeLimits& limits = kPictureLimits);

} // namespace platform::image
