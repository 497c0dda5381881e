#pragma once
// Windows bitmaps: 1, 4 and 8-bit palette pictures (uncompressed, RLE8, RLE4), 16, 24 and 32-bit
// pictures (default layouts and bit fields), bottom-up and top-down; OS/2 core headers too.
// Palette pictures stay indexed. Every offset and size in the file is checked against its length.

#include "platform/image/DecodeLimits.h"
#include "platform/image/DecodeResult.h"

#include <cstdint>
#include <span>

namespace platform::image {

// A whole .bmp file (file header, info header, palette, pixels).
DecodeResult read_bmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

// An icon's bitmap: an info header whose height counts the colour rows and the 1-bit AND mask
// rows, the palette, the colour pixels, then the mask (bit 1 = transparent). Uncompressed only.
DecodeResult read_icon_dib(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

} // namespace platform::image
