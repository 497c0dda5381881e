#pragma once
// Reads ".pps" pictures into an ImageRes. Every size in the file is checked against the bytes
// given and against each other before anything is decoded:
//   - the magic "pps", at least one frame, width and height of at least 1, frames × height within
//     16 bits, a decoded size within kMaxDecodedBytes;
//   - a palette name or palette (≤ 256 entries) inside the input; the palette is padded to 256
//     zeroed entries;
//   - every frame header and its planes (A + B bytes) inside the input, each frame's decoded size
//     equal to width × height × the bytes per pixel its frame flags give, which must be the bytes
//     per pixel the file flags give the blitter; the header's total equal to their sum;
//   - the extra values inside the input.
// A file that fails any of these is refused (0) and the picture left empty. Inside a frame, a
// plane whose run-length or zlib data does not decode to exactly its size is logged and left
// zero; the picture still loads.

#include "engine/pictures/PpsFormat.h"
#include "engine/pixels/ImageRes.h"

#include <cstdint>
#include <span>

namespace engine {

// Fills `image` from the file bytes; the total decoded size, or 0 for a refused file.
std::int32_t LoadPps(std::span<const std::uint8_t> bytes, ImageRes& image);

// Frees what a picture holds (its own palette, durations, pixels) and zeroes it; a named
// palette it points to is not its own.
void FreePps(ImageRes& image);

// One plane's decoders; each writes exactly output.size() bytes or reports false (the output is
// then zeroed). Byte run-length, triplet run-length (a unit is one colour pixel's three bytes) and
// zlib.
bool UnpackRunLength(std::span<const std::uint8_t> coded, std::span<std::uint8_t> output);
bool PpsUnpackPlane24(std::span<const std::uint8_t> coded, std::span<std::uint8_t> output);
bool UnpackZlib(std::span<const std::uint8_t> coded, std::span<std::uint8_t> output);

} // namespace engine
