#pragma once
// Conversions of 32-bit frame pixels to and from the other device depths: 16-bit 5-6-5 words and
// packed 3-byte blue, green, red triples (rows directly after each other). Pure functions over
// whole buffers; the output is sized by the function.

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// ((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3) per pixel.
std::vector<std::uint16_t> ToDepth16(std::span<const std::uint32_t> pixels);
// Blue, green, red of every pixel, 3 bytes each.
std::vector<std::uint8_t> ToDepth24(std::span<const std::uint32_t> pixels);
// A 16-bit word back to a pixel: ((c & 0xF800) << 8) | ((c & 0x07E0) << 5) | ((c & 0x001F) << 3), alpha 0.
std::vector<std::uint32_t> FromDepth16(std::span<const std::uint16_t> words);
// Packed triples back to pixels with alpha 0; a trailing partial triple is ignored.
std::vector<std::uint32_t> FromDepth24(std::span<const std::uint8_t> bytes);

} // namespace engine
